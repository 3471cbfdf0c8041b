#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/error.h"
#include "platform/foundation/value.h"
#include "src/database/traces/vx_trace_protocols.h"

inline constexpr const char* kVXTraceErrorDomain = "com.kestravon.ios.database.trace";
enum VXTraceErrorCode : std::int64_t {
  VXTraceErrorTruncated = 1,       // fewer bytes than the count says, or no count at all
  VXTraceErrorUnknownKind = 2,     // a suffix that names no trace kind
  VXTraceErrorInvalidBase64 = 3,   // text that is no Base64
  VXTraceErrorObjectCreation = 4,  // the point class could not make an object
  VXTraceErrorNotOnDisk = 5,       // rows not cleared: their trace file does not hold them
  VXTraceErrorFileHoldsMore = 6,   // rows not written: their trace file holds more records
};

// The series kinds and their file suffixes.
enum class VXTraceKind { Location, Elevation, Speed, HeartRate, Route };
inline constexpr const char* kVXLocationTraceSuffix = "location_trace";
inline constexpr const char* kVXElevationTraceSuffix = "elevation_trace";
inline constexpr const char* kVXSpeedTraceSuffix = "speed_trace";
inline constexpr const char* kVXHeartRateTraceSuffix = "heartrate_trace";
inline constexpr const char* kVXRouteTraceSuffix = "route_trace";
// The lowest and highest elevation a point on the ground can have, with room to spare: a
// route point's elevation outside (or not finite) reads as none.
inline constexpr float kVXLowestElevation = -12000.0f;
inline constexpr float kVXHighestElevation = 12000.0f;

const char* VXTraceSuffixForKind(VXTraceKind kind);
platform::Result<VXTraceKind> VXTraceKindForSuffix(std::string_view suffix);
// Bytes of one record: 38, 25, 22, 18 and 20.
std::size_t VXTraceRecordSize(VXTraceKind kind);

// Binary traces: a big-endian int32 record count, then that many fixed-size
// big-endian records. The encoders take any range of (smart) pointers to points
// that answer the kind's accessors, stored rows and trace values alike; the
// decoders make every point with T::createObject(). A decoder never returns part
// of a trace: a count beyond the bytes is an error before any point is made.
class VXFTraceConverter {
 public:
  template <typename Range>
  static platform::Data dataForGPSTrace(const Range& points) {
    return encode(points, VXTraceKind::Location, &appendLocationRecord);
  }
  template <typename Range>
  static platform::Data dataForElevationTrace(const Range& points) {
    return encode(points, VXTraceKind::Elevation, &appendElevationRecord);
  }
  template <typename Range>
  static platform::Data dataForSpeedTrace(const Range& points) {
    return encode(points, VXTraceKind::Speed, &appendSpeedRecord);
  }
  template <typename Range>
  static platform::Data dataForHeartRateTrace(const Range& points) {
    return encode(points, VXTraceKind::HeartRate, &appendHeartRateRecord);
  }

  template <typename T>
  static platform::Result<std::vector<std::shared_ptr<T>>> decodeGPSTraceData(
      const platform::Data& data) {
    return decode<T>(data, VXTraceKind::Location, &readLocationRecord);
  }
  template <typename T>
  static platform::Result<std::vector<std::shared_ptr<T>>> decodeElevationTraceData(
      const platform::Data& data) {
    return decode<T>(data, VXTraceKind::Elevation, &readElevationRecord);
  }
  template <typename T>
  static platform::Result<std::vector<std::shared_ptr<T>>> decodeSpeedTraceData(
      const platform::Data& data) {
    return decode<T>(data, VXTraceKind::Speed, &readSpeedRecord);
  }
  template <typename T>
  static platform::Result<std::vector<std::shared_ptr<T>>> decodeHeartRateTraceData(
      const platform::Data& data) {
    return decode<T>(data, VXTraceKind::HeartRate, &readHeartRateRecord);
  }
  template <typename T>
  static platform::Result<std::vector<std::shared_ptr<T>>> decodeRouteGPSTraceData(
      const platform::Data& data) {
    return decode<T>(data, VXTraceKind::Route, &readRouteRecord);
  }

  // The Base64 forms the server sends (none for elevation).
  template <typename T>
  static platform::Result<std::vector<std::shared_ptr<T>>> decodeGPSTraces(std::string_view text) {
    auto data = dataForBase64String(text);
    if (!data)
      return data.error();
    return decodeGPSTraceData<T>(*data);
  }
  template <typename T>
  static platform::Result<std::vector<std::shared_ptr<T>>> decodeSpeedTrace(std::string_view text) {
    auto data = dataForBase64String(text);
    if (!data)
      return data.error();
    return decodeSpeedTraceData<T>(*data);
  }
  template <typename T>
  static platform::Result<std::vector<std::shared_ptr<T>>> decodeHeartRateTraces(
      std::string_view text) {
    auto data = dataForBase64String(text);
    if (!data)
      return data.error();
    return decodeHeartRateTraceData<T>(*data);
  }
  template <typename T>
  static platform::Result<std::vector<std::shared_ptr<T>>> decodeRouteGPSTraces(
      std::string_view text) {
    auto data = dataForBase64String(text);
    if (!data)
      return data.error();
    return decodeRouteGPSTraceData<T>(*data);
  }

  // Standard alphabet with padding; line breaks and spaces are skipped, any
  // other character outside the alphabet is an error.
  static platform::Result<platform::Data> dataForBase64String(std::string_view text);

  // The record count of a trace after checking that its bytes hold that many
  // records (bytes beyond them are ignored); a count of 0 or below counts as 0.
  static platform::Result<std::int32_t> recordCountOfTrace(const platform::Data& data,
                                                           VXTraceKind kind);

  // The slice at the position, which advances by the length; empty and the
  // position unchanged when the slice would run past the end.
  static platform::Data readData(const platform::Data& data,
                                 std::int32_t& position,
                                 std::int32_t length);

  // One record each; the readers read exactly VXTraceRecordSize(kind) bytes.
  static void appendLocationRecord(platform::Data& out, const VXSessionLocationProtocol& p);
  static void appendElevationRecord(platform::Data& out, const VXSessionElevationProtocol& p);
  static void appendSpeedRecord(platform::Data& out, const VXSessionSpeedProtocol& p);
  static void appendHeartRateRecord(platform::Data& out, const VXSessionHeartRateProtocol& p);
  static void readLocationRecord(const std::uint8_t* record, VXSessionLocationProtocol& p);
  static void readElevationRecord(const std::uint8_t* record, VXSessionElevationProtocol& p);
  static void readSpeedRecord(const std::uint8_t* record, VXSessionSpeedProtocol& p);
  static void readHeartRateRecord(const std::uint8_t* record, VXSessionHeartRateProtocol& p);
  static void readRouteRecord(const std::uint8_t* record, VXRouteLocationProtocol& p);

 private:
  static void appendCount(platform::Data& out, std::size_t count);

  template <typename Range, typename Point>
  static platform::Data encode(const Range& points,
                               VXTraceKind kind,
                               void (*append)(platform::Data&, const Point&)) {
    platform::Data out;
    const auto count = static_cast<std::size_t>(std::size(points));
    out.reserve(4 + count * VXTraceRecordSize(kind));
    appendCount(out, count);
    for (const auto& point : points)
      append(out, *point);
    return out;
  }

  template <typename T, typename Point>
  static platform::Result<std::vector<std::shared_ptr<T>>> decode(const platform::Data& data,
                                                                  VXTraceKind kind,
                                                                  void (*read)(const std::uint8_t*,
                                                                               Point&)) {
    auto count = recordCountOfTrace(data, kind);
    if (!count)
      return count.error();
    const std::size_t size = VXTraceRecordSize(kind);
    std::vector<std::shared_ptr<T>> points;
    points.reserve(static_cast<std::size_t>(*count));
    for (std::int32_t i = 0; i < *count; ++i) {
      std::shared_ptr<T> point = T::createObject();
      if (!point)
        return platform::Error(kVXTraceErrorDomain, VXTraceErrorObjectCreation,
                               "The trace point could not be created.");
      read(data.data() + 4 + static_cast<std::size_t>(i) * size, *point);
      points.push_back(std::move(point));
    }
    return points;
  }
};
