/*
 * Parses, builds and prints Bluetooth UUIDs, held as 16 bytes, most significant first, whatever
 * length they came in. Text is decoded to bytes and passed to fromBytes, which widens 2- and
 * 4-byte values onto a shared base. data and UUIDString go the other way and give the shortest
 * form, so a short UUID and its full spelling print alike.
 */
#include "platform/bluetooth/bluetooth_uuid.h"

#include <cctype>
#include <cstdio>

namespace platform {
namespace {

// Short UUIDs replace the first four bytes; the other twelve mark a UUID as based.
constexpr std::array<std::uint8_t, 16> kBase = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                                0x80, 0x00, 0x00, 0x80, 0x5F, 0x9B, 0x34, 0xFB};

int hexValue(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  return -1;
}

std::optional<std::vector<std::uint8_t>> hexBytes(std::string_view hex) {
  if (hex.size() % 2 != 0)
    return std::nullopt;
  std::vector<std::uint8_t> out;
  for (size_t i = 0; i < hex.size(); i += 2) {
    int hi = hexValue(hex[i]);
    int lo = hexValue(hex[i + 1]);
    if (hi < 0 || lo < 0)
      return std::nullopt;
    out.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
  }
  return out;
}

}  // namespace

std::optional<BluetoothUUID> BluetoothUUID::fromString(std::string_view text) {
  if (text.size() == 4 || text.size() == 8) {
    auto bytes = hexBytes(text);
    if (!bytes)
      return std::nullopt;
    return fromBytes(*bytes);
  }
  if (text.size() != 36)
    return std::nullopt;
  std::string hex;
  for (size_t i = 0; i < text.size(); ++i) {
    // Dashes must stand at these four places and nowhere else, which leaves 32 digits, or 16
    // bytes, for fromBytes.
    bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash != (text[i] == '-'))
      return std::nullopt;
    if (!dash)
      hex.push_back(text[i]);
  }
  auto bytes = hexBytes(hex);
  if (!bytes)
    return std::nullopt;
  return fromBytes(*bytes);
}

// Malformed text yields a default-constructed UUID, so use fromString where bad input must be told
// apart.
BluetoothUUID BluetoothUUID::withString(std::string_view text) {
  return fromString(text).value_or(BluetoothUUID());
}

BluetoothUUID BluetoothUUID::from32(std::uint32_t value) {
  BluetoothUUID uuid;
  uuid.bytes_ = kBase;
  uuid.bytes_[0] = static_cast<std::uint8_t>(value >> 24);
  uuid.bytes_[1] = static_cast<std::uint8_t>(value >> 16);
  uuid.bytes_[2] = static_cast<std::uint8_t>(value >> 8);
  uuid.bytes_[3] = static_cast<std::uint8_t>(value);
  return uuid;
}

BluetoothUUID BluetoothUUID::from16(std::uint16_t value) {
  return from32(value);
}

std::optional<BluetoothUUID> BluetoothUUID::fromBytes(const std::vector<std::uint8_t>& bytes) {
  // For example, {0x18, 0x0F} becomes 0x180F, stored as 00 00 18 0F and the base's tail.
  if (bytes.size() == 2)
    return from16(static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]));
  if (bytes.size() == 4)
    return from32(static_cast<std::uint32_t>(bytes[0]) << 24 |
                  static_cast<std::uint32_t>(bytes[1]) << 16 |
                  static_cast<std::uint32_t>(bytes[2]) << 8 | bytes[3]);
  if (bytes.size() != 16)
    return std::nullopt;
  BluetoothUUID uuid;
  std::copy(bytes.begin(), bytes.end(), uuid.bytes_.begin());
  return uuid;
}

bool BluetoothUUID::isBased() const {
  return std::equal(bytes_.begin() + 4, bytes_.end(), kBase.begin() + 4);
}

std::vector<std::uint8_t> BluetoothUUID::data() const {
  if (isBased()) {
    // A 32-bit value that fits in 16 bits shortens to two bytes, matching what from16 gives.
    if (bytes_[0] == 0 && bytes_[1] == 0)
      return {bytes_[2], bytes_[3]};
    return {bytes_.begin(), bytes_.begin() + 4};
  }
  return {bytes_.begin(), bytes_.end()};
}

std::string BluetoothUUID::UUIDString() const {
  auto d = data();
  std::string out;
  char buf[3];
  for (size_t i = 0; i < d.size(); ++i) {
    // The index counts bytes, not digits, giving 8-4-4-4-12 groups; short forms get no dashes.
    if (d.size() == 16 && (i == 4 || i == 6 || i == 8 || i == 10))
      out.push_back('-');
    std::snprintf(buf, sizeof buf, "%02X", d[i]);
    out += buf;
  }
  return out;
}

// Keeps all 16 bytes even for based UUIDs, and uses lower case, unlike UUIDString.
std::string BluetoothUUID::fullString() const {
  std::string out;
  char buf[3];
  for (size_t i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10)
      out.push_back('-');
    std::snprintf(buf, sizeof buf, "%02x", bytes_[i]);
    out += buf;
  }
  return out;
}

}  // namespace platform
