/*
 * Turns integers and floating-point numbers into big-endian bytes and back, for the trace records
 * and the traces the server sends. Writers either return a new buffer or append to the caller's,
 * and give the same bytes for the same value. Readers take either a whole buffer, which may be too
 * short, or a raw pointer, which must have enough bytes behind it.
 */
#include "src/database/traces/converter.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

// Emits the low width bytes of value, highest first: 0x0102 with width 2 is shifted by 8, then by
// 0, and appends 01 02. width must not exceed 8, since shifting a 64-bit value by 64 or more is
// undefined.
void appendBigEndian(platform::Data& out, std::uint64_t value, int width) {
  for (int shift = (width - 1) * 8; shift >= 0; shift -= 8)
    out.push_back(static_cast<std::uint8_t>(value >> shift));
}

platform::Data bigEndian(std::uint64_t value, int width) {
  platform::Data out;
  out.reserve(width);
  appendBigEndian(out, value, width);
  return out;
}

// Short input reads as if padded with zero bytes.
std::uint64_t readPadded(const platform::Data& data, int width) {
  std::uint8_t bytes[8] = {};
  // The copy fills the buffer from the front, so missing bytes are the low-order ones: a lone 01
  // read with width 2 gives 0x0100, not 1. Bytes past width are ignored.
  std::memcpy(bytes, data.data(), std::min<size_t>(data.size(), width));
  return Converter::readBigEndian(bytes, width);
}

}  // namespace

platform::Data Converter::dataForInt8(std::int8_t value) {
  return bigEndian(static_cast<std::uint8_t>(value), 1);
}
// Negative values travel as two's complement: -2 becomes 0xFFFE and is written as FF FE, which
// shortForData() casts back to -2.
platform::Data Converter::dataForShort(std::int16_t value) {
  return bigEndian(static_cast<std::uint16_t>(value), 2);
}
platform::Data Converter::dataForInt(std::int32_t value) {
  return bigEndian(static_cast<std::uint32_t>(value), 4);
}
platform::Data Converter::dataForLongLong(std::int64_t value) {
  return bigEndian(static_cast<std::uint64_t>(value), 8);
}
// Stores the bit pattern, so no precision is lost: 1.0f is 0x3F800000 and is written as 3F 80 00
// 00.
platform::Data Converter::dataForFloat(float value) {
  return bigEndian(std::bit_cast<std::uint32_t>(value), 4);
}
platform::Data Converter::dataForDouble(double value) {
  return bigEndian(std::bit_cast<std::uint64_t>(value), 8);
}

std::int8_t Converter::int8ForData(const platform::Data& data) {
  return static_cast<std::int8_t>(readPadded(data, 1));
}
std::uint8_t Converter::uint8ForData(const platform::Data& data) {
  return static_cast<std::uint8_t>(readPadded(data, 1));
}
std::int16_t Converter::shortForData(const platform::Data& data) {
  return static_cast<std::int16_t>(readPadded(data, 2));
}
std::int32_t Converter::intForData(const platform::Data& data) {
  return static_cast<std::int32_t>(readPadded(data, 4));
}
std::int64_t Converter::longLongForData(const platform::Data& data) {
  return static_cast<std::int64_t>(readPadded(data, 8));
}
float Converter::floatForData(const platform::Data& data) {
  return std::bit_cast<float>(static_cast<std::uint32_t>(readPadded(data, 4)));
}
double Converter::doubleForData(const platform::Data& data) {
  return std::bit_cast<double>(readPadded(data, 8));
}

void Converter::appendInt8(platform::Data& out, std::int8_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
}
void Converter::appendShort(platform::Data& out, std::int16_t value) {
  appendBigEndian(out, static_cast<std::uint16_t>(value), 2);
}
void Converter::appendInt(platform::Data& out, std::int32_t value) {
  appendBigEndian(out, static_cast<std::uint32_t>(value), 4);
}
void Converter::appendLongLong(platform::Data& out, std::int64_t value) {
  appendBigEndian(out, static_cast<std::uint64_t>(value), 8);
}
void Converter::appendFloat(platform::Data& out, float value) {
  appendBigEndian(out, std::bit_cast<std::uint32_t>(value), 4);
}
void Converter::appendDouble(platform::Data& out, double value) {
  appendBigEndian(out, std::bit_cast<std::uint64_t>(value), 8);
}

// No length is passed, so four bytes must be readable at the pointer; the zero padding of
// floatForData() does not apply here.
float Converter::floatAt(const std::uint8_t* bytes) {
  return std::bit_cast<float>(static_cast<std::uint32_t>(readBigEndian(bytes, 4)));
}
double Converter::doubleAt(const std::uint8_t* bytes) {
  return std::bit_cast<double>(readBigEndian(bytes, 8));
}
