/*
 * Formats Intel HEX records as text, newline included, so that tests can join them and close the
 * result with the end record.
 */
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace kv::test {

// One Intel HEX record of the given type at the (16-bit) address, with its checksum.
inline std::string intelHexRecord(unsigned address,
                                  unsigned type,
                                  const std::vector<std::uint8_t>& payload) {
  unsigned sum =
      static_cast<unsigned>(payload.size()) + ((address >> 8) & 0xFF) + (address & 0xFF) + type;
  char field[16];
  std::snprintf(field, sizeof field, ":%02X%04X%02X", static_cast<unsigned>(payload.size()),
                address & 0xFFFF, type);
  std::string out = field;
  for (auto b : payload) {
    std::snprintf(field, sizeof field, "%02X", b);
    out += field;
    sum += b;
  }
  // Makes all bytes of the record add up to 0 modulo 256. A sum of 0x01 gives FF; a sum of 0x00
  // gives 0x100, which the outer mask cuts to 00.
  std::snprintf(field, sizeof field, "%02X\n", (0x100u - (sum & 0xFFu)) & 0xFFu);
  return out + field;
}

inline const std::string kIntelHexEnd = ":00000001FF\n";

}  // namespace kv::test
