#pragma once

#include <cstdint>

#include "platform/foundation/value.h"

// Single numbers to big-endian bytes and back; every field of the binary trace
// records goes through here. Floats travel as their IEEE 754 bit patterns.
class Converter {
 public:
  static platform::Data dataForInt8(std::int8_t value);
  static platform::Data dataForShort(std::int16_t value);
  static platform::Data dataForInt(std::int32_t value);
  static platform::Data dataForLongLong(std::int64_t value);
  static platform::Data dataForFloat(float value);
  static platform::Data dataForDouble(double value);

  // The value from the first bytes of the data; further bytes are ignored and
  // missing ones read as zero.
  static std::int8_t int8ForData(const platform::Data& data);
  static std::uint8_t uint8ForData(const platform::Data& data);
  static std::int16_t shortForData(const platform::Data& data);
  static std::int32_t intForData(const platform::Data& data);
  static std::int64_t longLongForData(const platform::Data& data);
  static float floatForData(const platform::Data& data);
  static double doubleForData(const platform::Data& data);

  // The same conversions on raw memory for the record codecs, which check the
  // length of a whole trace before reading any field.
  static void appendInt8(platform::Data& out, std::int8_t value);
  static void appendShort(platform::Data& out, std::int16_t value);
  static void appendInt(platform::Data& out, std::int32_t value);
  static void appendLongLong(platform::Data& out, std::int64_t value);
  static void appendFloat(platform::Data& out, float value);
  static void appendDouble(platform::Data& out, double value);

  static std::uint64_t readBigEndian(const std::uint8_t* bytes, int width) {
    std::uint64_t v = 0;
    for (int i = 0; i < width; ++i)
      v = (v << 8) | bytes[i];
    return v;
  }
  static std::int16_t shortAt(const std::uint8_t* bytes) {
    return static_cast<std::int16_t>(readBigEndian(bytes, 2));
  }
  static std::int32_t intAt(const std::uint8_t* bytes) {
    return static_cast<std::int32_t>(readBigEndian(bytes, 4));
  }
  static std::int64_t longLongAt(const std::uint8_t* bytes) {
    return static_cast<std::int64_t>(readBigEndian(bytes, 8));
  }
  static float floatAt(const std::uint8_t* bytes);
  static double doubleAt(const std::uint8_t* bytes);
};
