#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A Bluetooth attribute UUID as the phone's framework keeps it: 16-bit and
// 32-bit forms are short for the 128-bit UUID built on the Bluetooth base UUID
// (0000xxxx-0000-1000-8000-00805F9B34FB), and compare equal to it.
class BluetoothUUID {
 public:
  BluetoothUUID() = default;
  // "180D", "0000180D", "6E400001-B5A3-F393-E0A9-E50E24DCCA9E" (either case);
  // nullopt for any other text.
  static std::optional<BluetoothUUID> fromString(std::string_view text);
  // For constants the code spells out; an invalid text is a programming error
  // and gives the all-zero UUID.
  static BluetoothUUID withString(std::string_view text);
  static BluetoothUUID from16(std::uint16_t value);
  static BluetoothUUID from32(std::uint32_t value);
  // 2, 4 or 16 bytes, most significant first (the phone's byte order); nullopt otherwise.
  static std::optional<BluetoothUUID> fromBytes(const std::vector<std::uint8_t>& bytes);

  // The shortest form: 2 or 4 bytes when built on the base UUID, else 16.
  std::vector<std::uint8_t> data() const;
  // Upper-case text of the shortest form ("180D", "6E400001-B5A3-…").
  std::string UUIDString() const;
  // Always the full lower-case 128-bit text, as BlueZ writes UUIDs.
  std::string fullString() const;
  const std::array<std::uint8_t, 16>& bytes128() const { return bytes_; }

  bool operator==(const BluetoothUUID& other) const = default;
  bool operator<(const BluetoothUUID& other) const { return bytes_ < other.bytes_; }

 private:
  bool isBased() const;
  std::array<std::uint8_t, 16> bytes_{};
};

}  // namespace platform
