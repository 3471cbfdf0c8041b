#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// A random (version 4) RFC 4122 UUID; text is upper case as the phone writes it
// ("E621E1F8-C36C-495A-93FC-0C247A3E6E5F").
class UUID {
 public:
  UUID();  // a new random UUID
  explicit UUID(const std::array<std::uint8_t, 16>& bytes) : bytes_(bytes) {}
  // Accepts either case; nullopt for anything else.
  static std::optional<UUID> fromString(std::string_view text);

  std::string UUIDString() const;
  const std::array<std::uint8_t, 16>& bytes() const { return bytes_; }
  bool operator==(const UUID&) const = default;

 private:
  std::array<std::uint8_t, 16> bytes_{};
};

// Shorthand for UUID().UUIDString().
std::string newUUIDString();

}  // namespace platform
