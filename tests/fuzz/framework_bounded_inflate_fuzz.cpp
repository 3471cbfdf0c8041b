// Inflating arbitrary bytes with a limit chosen by the first two bytes: the
// answer never exceeds the limit, a stream cut short or damaged is an error,
// and what inflates compresses and inflates back to itself.
#include <cstddef>

#include "src/framework/encoding/gzip.h"
#include "tests/fuzz/fuzz_support.h"

int kvFuzz_framework_bounded_inflate(const std::uint8_t* data, std::size_t size) {
  if (size < 2)
    return 0;
  const std::size_t limit = (static_cast<std::size_t>(data[0]) << 8 | data[1]) * 4;
  const std::uint8_t* stream = data + 2;
  const std::size_t length = size - 2;
  const auto inflated = dataWithCompressedBytes(stream, length, limit);
  if (!inflated.ok()) {
    const auto code = inflated.error().code;
    kv::fuzz::check(code == VXCompressionErrorCorrupt || code == VXCompressionErrorTruncated ||
                        code == VXCompressionErrorTooLarge,
                    "unexpected error code");
    return 0;
  }
  kv::fuzz::check(inflated->size() <= limit, "inflated past the limit");
  // Dropping the stream's last byte (a checksum byte, or one after the end)
  // must not give other bytes.
  if (length > 0) {
    const auto shorter = dataWithCompressedBytes(stream, length - 1, limit);
    kv::fuzz::check(!shorter.ok() || *shorter == *inflated, "a shorter stream inflates otherwise");
  }
  const auto compressed = compressedDataWithData(*inflated);
  kv::fuzz::check(compressed.ok(), "inflated bytes do not compress");
  const auto again = dataWithCompressedData(*compressed, inflated->size());
  kv::fuzz::check(again.ok() && *again == *inflated, "round trip changed the bytes");
  return 0;
}
