#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/foundation/error.h"
#include "platform/foundation/value.h"

// Compression in the zlib format (RFC 1950 around deflate), not the gzip file
// format: request bodies are compressed with it and responses inflated.

inline constexpr const char* kVXCompressionErrorDomain = "VXCompressionErrorDomain";
enum VXCompressionErrorCode {
  VXCompressionErrorFailed = 1,     // zlib refused to compress
  VXCompressionErrorCorrupt = 2,    // not a zlib stream, or damaged
  VXCompressionErrorTruncated = 3,  // the stream ends before its end marker
  VXCompressionErrorTooLarge = 4,   // inflates to more than the caller allows
};

// zlib-compressed bytes at the default level.
platform::Result<platform::Data> compressedDataWithBytes(const std::uint8_t* bytes,
                                                         std::size_t length);
platform::Result<platform::Data> compressedDataWithData(const platform::Data& data);

// The inflated bytes of one complete zlib stream. Damaged or cut-short input is
// an error (never the bytes decoded so far), and so is output beyond
// maxOutputLength bytes. Bytes after the end of the stream are ignored.
platform::Result<platform::Data> dataWithCompressedBytes(const std::uint8_t* bytes,
                                                         std::size_t length,
                                                         std::size_t maxOutputLength);
platform::Result<platform::Data> dataWithCompressedData(const platform::Data& data,
                                                        std::size_t maxOutputLength);
