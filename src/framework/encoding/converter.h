#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/foundation/value.h"

// Big-endian codec of single values: the one place that gives the binary trace records
// their byte order. Trace encoders and decoders build and read every field through it,
// the trace files and the server's traces alike.
class Converter {
 public:
  static platform::Data dataForInt8(std::int8_t value);
  static platform::Data dataForShort(std::int16_t value);
  static platform::Data dataForInt(std::int32_t value);
  static platform::Data dataForLongLong(std::int64_t value);
  static platform::Data dataForFloat(float value);
  static platform::Data dataForDouble(double value);

  // Appending forms of the writers, for encoders that fill one buffer.
  static void appendInt8(platform::Data& out, std::int8_t value);
  static void appendShort(platform::Data& out, std::int16_t value);
  static void appendInt(platform::Data& out, std::int32_t value);
  static void appendLongLong(platform::Data& out, std::int64_t value);
  static void appendFloat(platform::Data& out, float value);
  static void appendDouble(platform::Data& out, double value);

  // Readers take the value from the first bytes; further bytes are ignored and
  // missing ones read as zero (callers slice exactly one field).
  static std::int8_t int8ForData(std::span<const std::uint8_t> data);
  static std::uint8_t uint8ForData(std::span<const std::uint8_t> data);
  static std::int16_t shortForData(std::span<const std::uint8_t> data);
  static std::int32_t intForData(std::span<const std::uint8_t> data);
  static std::int64_t longLongForData(std::span<const std::uint8_t> data);
  static float floatForData(std::span<const std::uint8_t> data);
  static double doubleForData(std::span<const std::uint8_t> data);

  // The same on raw memory, for record codecs that checked a whole trace's length first.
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
