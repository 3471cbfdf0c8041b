#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/foundation/date.h"
#include "platform/foundation/error.h"
#include "platform/foundation/value.h"
#include "platform/graphics/bitmap.h"

namespace platform::graphics {

class Image;

inline constexpr const char* kImageErrorDomain = "platform.graphics.image";
enum ImageErrorCode { kImageErrorUnknownFormat = 1, kImageErrorCorrupt = 2, kImageErrorEncode = 3 };

struct DecodedImage {
  Bitmap bitmap;
  int exifOrientation = 1;  // 1..8 as stored in the file
};

// Decoders and encoders; bitmaps are premultiplied ARGB8888.
Result<DecodedImage> decodePng(const Data& data);
// With minimumSide > 0 a JPEG is decoded scaled down, in eighths, to the smallest
// size whose sides stay at least minimumSide (the transform does the scaling):
// far quicker for thumbnails, and close to a full decode scaled down.
Result<DecodedImage> decodeJpeg(std::span<const std::uint8_t> data, int minimumSide = 0);
// By signature.
Result<DecodedImage> decodeImage(std::span<const std::uint8_t> data, int minimumSide = 0);
Result<Data> encodePng(const Bitmap& bitmap);
// Quality 0..1. Alpha is dropped (transparent pixels turn black).
Result<Data> encodeJpeg(const Bitmap& bitmap, double quality);

// Location of a geotagged photo.
struct GpsMetadata {
  double latitude = 0;             // degrees, south negative
  double longitude = 0;            // degrees, west negative
  std::optional<double> altitude;  // metres, below sea level negative
  std::optional<double> dop;       // the fix's horizontal accuracy
  std::optional<Date> timestamp;   // written as UTC time and date stamps
};

// The image as JPEG with an EXIF block holding the GPS information.
Result<Data> encodeJpegWithGps(const Bitmap& bitmap, double quality, const GpsMetadata& gps);

// The phone's image representations; empty data when encoding fails.
Data PNGRepresentation(const Image& image);
Data JPEGRepresentation(const Image& image, double quality);

}  // namespace platform::graphics
