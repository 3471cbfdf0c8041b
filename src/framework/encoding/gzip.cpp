/*
 * Compresses a buffer with a single zlib call and inflates a stream step by step into a growing
 * buffer, up to a limit set by the caller. The overloads taking Data forward to the pointer
 * versions, which hold the logic. Failures are returned as errors of the compression domain, and
 * partial output is dropped. Once inflateInit has succeeded, each way out of the inflating
 * function must pass inflateEnd, or zlib's state leaks.
 */
#include "src/framework/encoding/gzip.h"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <string>

namespace {

// Most output room offered to one inflate call: 131072 bytes, which also fits zlib's 32-bit
// avail_out.
constexpr std::size_t kInflateWindow = 0x20000;

platform::Error compressionError(VXCompressionErrorCode code, std::string description) {
  return platform::Error(kVXCompressionErrorDomain, code, std::move(description));
}

}  // namespace

platform::Result<platform::Data> compressedDataWithBytes(const std::uint8_t* bytes,
                                                         std::size_t length) {
  if (!bytes && length > 0)
    return compressionError(VXCompressionErrorFailed, "No input bytes");
  // uLong is only 32 bits wide on some platforms, where the casts below would silently cut a
  // longer length.
  if (length > std::numeric_limits<uLong>::max()) {
    return compressionError(VXCompressionErrorFailed, "Input too large to compress");
  }
  // compressBound gives the worst-case size, so compress cannot run out of room. outLength goes in
  // as the capacity and comes back as the bytes used, hence the resize at the end.
  uLongf outLength = compressBound(static_cast<uLong>(length));
  platform::Data out(outLength);
  // Gives zlib a valid address when the input is empty and its pointer null; empty input still
  // yields a complete stream.
  static const Bytef kEmpty = 0;
  const int ret =
      compress(out.data(), &outLength, bytes ? bytes : &kEmpty, static_cast<uLong>(length));
  if (ret != Z_OK) {
    return compressionError(VXCompressionErrorFailed,
                            "compress failed (" + std::to_string(ret) + ")");
  }
  out.resize(outLength);
  return out;
}

platform::Result<platform::Data> compressedDataWithData(const platform::Data& data) {
  return compressedDataWithBytes(data.data(), data.size());
}

platform::Result<platform::Data> dataWithCompressedBytes(const std::uint8_t* bytes,
                                                         std::size_t length,
                                                         std::size_t maxOutputLength) {
  if (length == 0 || !bytes) {
    return compressionError(VXCompressionErrorTruncated, "No compressed bytes");
  }
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) {
    return compressionError(VXCompressionErrorFailed, "inflateInit failed");
  }
  // One byte beyond the limit tells "exactly at the limit" from "over it".
  const std::size_t cap = maxOutputLength < std::numeric_limits<std::size_t>::max()
                              ? maxOutputLength + 1
                              : maxOutputLength;
  platform::Data out;
  std::size_t remaining = length;
  const std::uint8_t* next = bytes;
  int ret = Z_OK;
  // Each round refills the input if it is used up, adds output room, inflates and trims. Only the
  // end of the stream leaves the loop normally.
  while (ret != Z_STREAM_END) {
    // zlib counts in 32 bits; feed very large inputs in pieces.
    if (stream.avail_in == 0 && remaining > 0) {
      const auto piece = static_cast<uInt>(std::min<std::size_t>(remaining, 1u << 30));
      stream.next_in = const_cast<Bytef*>(next);
      stream.avail_in = piece;
      next += piece;
      remaining -= piece;
    }
    const std::size_t before = out.size();
    // The spare byte is used up and the stream has not ended. With a limit of 100 the cap is 101,
    // so a stream of exactly 100 bytes still has room to report its end.
    if (before >= cap) {
      inflateEnd(&stream);
      return compressionError(
          VXCompressionErrorTooLarge,
          "Inflated data exceeds " + std::to_string(maxOutputLength) + " bytes");
    }
    const std::size_t window = std::min(kInflateWindow, cap - before);
    out.resize(before + window);
    stream.next_out = out.data() + before;
    stream.avail_out = static_cast<uInt>(window);
    ret = inflate(&stream, Z_NO_FLUSH);
    // Cuts off the part inflate left unfilled, so out.size() counts real bytes and the next round
    // appends right after them.
    out.resize(before + (window - stream.avail_out));
    // A stream that asks for a preset dictionary is rejected too, as there is none to supply.
    if (ret == Z_NEED_DICT || ret == Z_DATA_ERROR || ret == Z_STREAM_ERROR || ret == Z_MEM_ERROR) {
      const std::string message = stream.msg ? stream.msg : "inflate error " + std::to_string(ret);
      inflateEnd(&stream);
      return compressionError(VXCompressionErrorCorrupt, "Corrupt compressed data: " + message);
    }
    // Z_BUF_ERROR means no progress was possible. The window holds at least one byte here, so with
    // all input consumed the stream must be incomplete.
    if (ret == Z_BUF_ERROR && stream.avail_in == 0 && remaining == 0) {
      inflateEnd(&stream);
      return compressionError(VXCompressionErrorTruncated, "Compressed data is cut short");
    }
  }
  inflateEnd(&stream);
  // Catches a stream that ends on the spare byte itself: 101 bytes under a limit of 100 finish the
  // loop without meeting the check inside it.
  if (out.size() > maxOutputLength) {
    return compressionError(VXCompressionErrorTooLarge,
                            "Inflated data exceeds " + std::to_string(maxOutputLength) + " bytes");
  }
  return out;
}

platform::Result<platform::Data> dataWithCompressedData(const platform::Data& data,
                                                        std::size_t maxOutputLength) {
  return dataWithCompressedBytes(data.data(), data.size(), maxOutputLength);
}
