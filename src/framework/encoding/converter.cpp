/*
 * Converts fixed-width numbers to and from big-endian bytes. Signed integers and floating-point
 * values first become unsigned integers of the same width, so one pair of templates handles the
 * byte order for the multi-byte types. The append methods extend a buffer, the dataFor methods
 * wrap them to return a new one, and the ForData methods reverse the process on a span that may be
 * too short or too long.
 */
#include "src/framework/encoding/converter.h"

#include <bit>

namespace {

// U must be unsigned so the shifts bring in zeros. The highest byte goes first: 0x0102 is appended
// as 0x01, then 0x02.
template <typename U>
void appendBigEndian(platform::Data& out, U bits) {
  for (int shift = static_cast<int>(sizeof(U) * 8) - 8; shift >= 0; shift -= 8)
    out.push_back(static_cast<std::uint8_t>(bits >> shift));
}

// Reads from the front and ignores bytes beyond sizeof(U). Missing bytes count as zeros at the low
// end, so a lone 0x01 read as 16 bits gives 0x0100, or 256, not 1; empty data gives 0.
template <typename U>
U bigEndianBits(std::span<const std::uint8_t> data) {
  U bits = 0;
  for (std::size_t i = 0; i < sizeof(U); ++i)
    bits = static_cast<U>((bits << 8) | (i < data.size() ? data[i] : 0));
  return bits;
}

// T is deduced from both the function and the value, so the two must agree exactly.
template <typename T>
platform::Data single(void (*append)(platform::Data&, T), T value) {
  platform::Data out;
  out.reserve(sizeof(T));
  append(out, value);
  return out;
}

}  // namespace

void Converter::appendInt8(platform::Data& out, std::int8_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
}
void Converter::appendShort(platform::Data& out, std::int16_t value) {
  appendBigEndian(out, static_cast<std::uint16_t>(value));
}
void Converter::appendInt(platform::Data& out, std::int32_t value) {
  appendBigEndian(out, static_cast<std::uint32_t>(value));
}
void Converter::appendLongLong(platform::Data& out, std::int64_t value) {
  appendBigEndian(out, static_cast<std::uint64_t>(value));
}
// The bit pattern is stored, not a rounded number, so negative zero and fractions survive the
// round trip.
void Converter::appendFloat(platform::Data& out, float value) {
  appendBigEndian(out, std::bit_cast<std::uint32_t>(value));
}
void Converter::appendDouble(platform::Data& out, double value) {
  appendBigEndian(out, std::bit_cast<std::uint64_t>(value));
}

platform::Data Converter::dataForInt8(std::int8_t value) {
  return single(&Converter::appendInt8, value);
}
platform::Data Converter::dataForShort(std::int16_t value) {
  return single(&Converter::appendShort, value);
}
platform::Data Converter::dataForInt(std::int32_t value) {
  return single(&Converter::appendInt, value);
}
platform::Data Converter::dataForLongLong(std::int64_t value) {
  return single(&Converter::appendLongLong, value);
}
platform::Data Converter::dataForFloat(float value) {
  return single(&Converter::appendFloat, value);
}
platform::Data Converter::dataForDouble(double value) {
  return single(&Converter::appendDouble, value);
}

std::int8_t Converter::int8ForData(std::span<const std::uint8_t> data) {
  return static_cast<std::int8_t>(bigEndianBits<std::uint8_t>(data));
}
std::uint8_t Converter::uint8ForData(std::span<const std::uint8_t> data) {
  return bigEndianBits<std::uint8_t>(data);
}
std::int16_t Converter::shortForData(std::span<const std::uint8_t> data) {
  return static_cast<std::int16_t>(bigEndianBits<std::uint16_t>(data));
}
std::int32_t Converter::intForData(std::span<const std::uint8_t> data) {
  return static_cast<std::int32_t>(bigEndianBits<std::uint32_t>(data));
}
std::int64_t Converter::longLongForData(std::span<const std::uint8_t> data) {
  return static_cast<std::int64_t>(bigEndianBits<std::uint64_t>(data));
}
float Converter::floatForData(std::span<const std::uint8_t> data) {
  return std::bit_cast<float>(bigEndianBits<std::uint32_t>(data));
}
double Converter::doubleForData(std::span<const std::uint8_t> data) {
  return std::bit_cast<double>(bigEndianBits<std::uint64_t>(data));
}

// A bare pointer carries no length, so there is no zero filling as in floatForData: the caller
// must supply 4 bytes. The cast narrows the result to the width bit_cast needs for a float.
float Converter::floatAt(const std::uint8_t* bytes) {
  return std::bit_cast<float>(static_cast<std::uint32_t>(readBigEndian(bytes, 4)));
}
double Converter::doubleAt(const std::uint8_t* bytes) {
  return std::bit_cast<double>(readBigEndian(bytes, 8));
}
