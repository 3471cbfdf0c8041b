#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/error.h"
#include "src/database/traces/vx_trace_objects.h"

inline constexpr const char* kVXPolylineErrorDomain = "com.kestravon.ios.database.polyline";
enum VXPolylineErrorCode : std::int64_t {
  VXPolylineErrorEmpty = 1,  // no text, or no points
  // A character outside the format, an endless number, one cut off by the end of the text,
  // or a latitude without its longitude.
  VXPolylineErrorMalformed = 2,
  VXPolylineErrorInvalidLocation = 3,  // a point off the globe
  VXPolylineErrorTooLong = 4,          // more points than the caller takes
};

// The most points a decoded polyline may have unless the caller says otherwise: a route of
// 1,000 km with a point every 10 m.
inline constexpr std::size_t kVXPolylineMaximumPoints = 100000;

// The Encoded Polyline Algorithm Format at precision 5 (units of 0.00001
// degree), latitude before longitude.
class VXGoogleMapsPolylineEncoder {
 public:
  // Points with only latitude and longitude set; never part of a track. A text longer than
  // maximumPoints could be is refused before it is read.
  static platform::Result<std::vector<std::shared_ptr<VXTraceLocation>>> decodePolylineOfGoogleMaps(
      std::string_view text,
      std::size_t maximumPoints = kVXPolylineMaximumPoints);

  // Each coordinate is rounded to whole units before the differences are taken,
  // so every decoder gets each point back within half a unit, however long the
  // track. Takes any range of (smart) pointers to points with latitude() and
  // longitude().
  template <typename Range>
  static platform::Result<std::string> encodePolylineForGoogleMaps(const Range& points) {
    Encoder encoder;
    for (const auto& point : points) {
      if (!encoder.add(point->latitude(), point->longitude()))
        return invalidLocationError();
    }
    return encoder.finish();
  }

  static bool isValidLocation(float latitude, float longitude) {
    return latitude >= -90.0f && latitude <= 90.0f && longitude > -180.0f &&
           longitude <= 180.0f;  // NaN fails every comparison
  }
  template <typename Point>
  static bool isValidLocation(const Point& point) {
    return isValidLocation(point.latitude(), point.longitude());
  }

 private:
  class Encoder {
   public:
    bool add(float latitude, float longitude);
    platform::Result<std::string> finish();

   private:
    std::string text_;
    std::int64_t previousLatitude_ = 0;
    std::int64_t previousLongitude_ = 0;
    bool any_ = false;
  };
  static platform::Error invalidLocationError();
};
