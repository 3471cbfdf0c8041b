/*
 * Creates random UUIDs and converts them to and from their 36-character text, with the 16 raw
 * bytes as the only state.
 */
#include "platform/foundation/uuid.h"

#include <openssl/rand.h>

#include <random>

#include "platform/foundation/text.h"

namespace platform {

namespace {

bool isDashPosition(size_t i) {
  return i == 8 || i == 13 || i == 18 || i == 23;
}

}  // namespace

UUID::UUID() {
  // When OpenSSL's generator reports failure, each byte comes from std::random_device instead.
  if (RAND_bytes(bytes_.data(), static_cast<int>(bytes_.size())) != 1) {
    std::random_device rd;
    for (auto& b : bytes_)
      b = static_cast<std::uint8_t>(rd());
  }
  // Only the high four bits are replaced: 0xAB becomes 0x4B.
  bytes_[6] = static_cast<std::uint8_t>((bytes_[6] & 0x0F) | 0x40);  // version 4
  bytes_[8] = static_cast<std::uint8_t>((bytes_[8] & 0x3F) | 0x80);  // RFC 4122 variant
}

std::optional<UUID> UUID::fromString(std::string_view text) {
  // The fixed length keeps text[i + 1] in range and leaves 32 digits besides the dashes, which
  // fill the 16 bytes exactly.
  if (text.size() != 36)
    return std::nullopt;
  std::array<std::uint8_t, 16> bytes{};
  size_t out = 0;
  for (size_t i = 0; i < text.size();) {
    if (isDashPosition(i)) {
      if (text[i] != '-')
        return std::nullopt;
      ++i;
      continue;
    }
    int hi = text::hexDigitValue(text[i]), lo = text::hexDigitValue(text[i + 1]);
    if (hi < 0 || lo < 0 || isDashPosition(i + 1))
      return std::nullopt;
    bytes[out++] = static_cast<std::uint8_t>(hi << 4 | lo);
    i += 2;
  }
  return UUID(bytes);
}

std::string UUID::UUIDString() const {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  out.reserve(36);
  for (size_t i = 0; i < bytes_.size(); ++i) {
    // Counted in bytes, two digits each: byte 4 starts at digit 8, where the first dash belongs.
    if (i == 4 || i == 6 || i == 8 || i == 10)
      out.push_back('-');
    out.push_back(digits[bytes_[i] >> 4]);
    out.push_back(digits[bytes_[i] & 0xF]);
  }
  return out;
}

std::string newUUIDString() {
  return UUID().UUIDString();
}

}  // namespace platform
