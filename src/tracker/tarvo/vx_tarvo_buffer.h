#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The byte buffer of every tracker payload: fixed-width little-endian integers
// appended at the end and read back through a cursor. A read past the end gives
// 0 and leaves the cursor where it was, so callers check lengths first.
class VXTarvoBuffer {
 public:
  using Bytes = std::vector<std::uint8_t>;

  VXTarvoBuffer() = default;
  explicit VXTarvoBuffer(Bytes data) : data_(std::move(data)) {}

  void putByte(std::int32_t value);
  void put2Bytes(std::int32_t value);
  void put3Bytes(std::int32_t value);  // low 24 bits
  void put4Bytes(std::int64_t value);  // low 32 bits
  void putData(const Bytes& data);

  std::uint8_t getByte();
  std::uint16_t get2Bytes();
  std::uint32_t get3Bytes();
  std::uint32_t get4Bytes();
  std::int8_t getSignedByte();
  std::int16_t get2SignedBytes();
  std::int32_t get3SignedBytes();
  std::int32_t get4SignedBytes();
  // The rest from the cursor; the cursor moves to the end.
  Bytes getData();

  bool hasMoreBytes() const { return readPosition_ < data_.size(); }
  bool hasAtLeastBytesLeft(std::int32_t n) const;
  // The whole content from byte 0, whatever has been read.
  const Bytes& data() const { return data_; }
  std::uint64_t readPosition() const { return readPosition_; }
  size_t length() const { return data_.size(); }

 private:
  // The value of width bytes at the cursor (advancing it), or 0 when they are not all there.
  std::uint64_t take(size_t width);
  Bytes data_;
  std::uint64_t readPosition_ = 0;
};
