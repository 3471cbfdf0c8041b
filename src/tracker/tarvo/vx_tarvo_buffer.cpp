/*
 * Writes integers to the byte vector lowest byte first and reads them back in the same order. The
 * put methods share putLittleEndian and the integer getters share take, which alone checks bounds
 * and moves the cursor for them. Writing never touches the cursor, so appended bytes become
 * readable after those already there.
 */
#include "src/tracker/tarvo/vx_tarvo_buffer.h"

namespace {

void putLittleEndian(VXTarvoBuffer::Bytes& data, std::uint64_t value, size_t width) {
  for (size_t i = 0; i < width; ++i)
    data.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

}  // namespace

void VXTarvoBuffer::putByte(std::int32_t value) {
  putLittleEndian(data_, static_cast<std::uint32_t>(value), 1);
}

void VXTarvoBuffer::put2Bytes(std::int32_t value) {
  putLittleEndian(data_, static_cast<std::uint32_t>(value), 2);
}

void VXTarvoBuffer::put3Bytes(std::int32_t value) {
  // Higher bits are cut off, so -2 is stored as FE FF FF.
  putLittleEndian(data_, static_cast<std::uint32_t>(value), 3);
}

void VXTarvoBuffer::put4Bytes(std::int64_t value) {
  putLittleEndian(data_, static_cast<std::uint64_t>(value), 4);
}

void VXTarvoBuffer::putData(const Bytes& data) {
  data_.insert(data_.end(), data.begin(), data.end());
}

std::uint64_t VXTarvoBuffer::take(size_t width) {
  // All or nothing: with one byte left, a two-byte read consumes none. The 0 returned looks the
  // same as a stored 0.
  if (readPosition_ + width > data_.size())
    return 0;
  std::uint64_t value = 0;
  for (size_t i = 0; i < width; ++i)
    value |= static_cast<std::uint64_t>(data_[readPosition_ + i]) << (8 * i);
  readPosition_ += width;
  return value;
}

std::uint8_t VXTarvoBuffer::getByte() {
  return static_cast<std::uint8_t>(take(1));
}

std::uint16_t VXTarvoBuffer::get2Bytes() {
  return static_cast<std::uint16_t>(take(2));
}

std::uint32_t VXTarvoBuffer::get3Bytes() {
  return static_cast<std::uint32_t>(take(3));
}

std::uint32_t VXTarvoBuffer::get4Bytes() {
  return static_cast<std::uint32_t>(take(4));
}

std::int8_t VXTarvoBuffer::getSignedByte() {
  return static_cast<std::int8_t>(take(1));
}

std::int16_t VXTarvoBuffer::get2SignedBytes() {
  return static_cast<std::int16_t>(take(2));
}

std::int32_t VXTarvoBuffer::get3SignedBytes() {
  auto value = static_cast<std::uint32_t>(take(3));
  // Bit 23 is the sign of a 24-bit value; copying it into the top byte turns FFFFFE into FFFFFFFE,
  // which is -2.
  if (value & 0x800000u)
    value |= 0xFF000000u;
  return static_cast<std::int32_t>(value);
}

std::int32_t VXTarvoBuffer::get4SignedBytes() {
  return static_cast<std::int32_t>(take(4));
}

VXTarvoBuffer::Bytes VXTarvoBuffer::getData() {
  Bytes rest(data_.begin() + static_cast<std::ptrdiff_t>(readPosition_), data_.end());
  readPosition_ = data_.size();
  return rest;
}

bool VXTarvoBuffer::hasAtLeastBytesLeft(std::int32_t n) const {
  // Signed 64-bit operands keep a negative n from wrapping into a huge count.
  return static_cast<std::int64_t>(data_.size()) >=
         static_cast<std::int64_t>(readPosition_) + static_cast<std::int64_t>(n);
}
