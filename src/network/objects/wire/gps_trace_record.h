#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/foundation/error.h"
#include "platform/foundation/value.h"

// Errors of the binary trace layouts.
inline constexpr const char* kVXTraceDataErrorDomain = "VXTraceDataErrorDomain";
enum VXTraceDataErrorCode {
  VXTraceDataErrorTruncated = 1,  // fewer bytes than the record count announces
};

// The count prefix shared by every binary trace: a big-endian signed 32-bit number of
// records, then that many records of `recordSize` bytes. A count of 0 or below means no
// records; a buffer shorter than the count needs is an error, never a shorter trace.
platform::Result<std::size_t> traceRecordCount(std::span<const std::uint8_t> trace,
                                               std::size_t recordSize);

// One record of a GPS trace (layout version 1), the same bytes in the trace files and in
// the server's "gpsData" traces. Big-endian, 38 bytes, no padding.
struct VXGPSTraceRecord {
  static constexpr std::size_t kSize = 38;

  std::int64_t unixTimestamp = 0;  // ms since 1970
  float longitude = 0;
  float latitude = 0;
  float altitude = 0;                   // metres
  std::uint8_t verticalAccuracy = 0;    // whole metres, 0..255
  std::uint8_t horizontalAccuracy = 0;  // whole metres, 0..255
  float speedKmh = 0;
  std::int32_t sessionDuration = 0;       // ms
  std::int32_t sessionDistance = 0;       // whole metres
  std::int16_t sessionElevationGain = 0;  // metres
  std::int16_t sessionElevationLoss = 0;  // metres

  // An accuracy in metres as the record's byte: rounded half away from zero and clamped
  // to 0..255 (NaN gives 0).
  static std::uint8_t accuracyByte(float metres);

  void appendTo(platform::Data& out) const;
  // Reads one record from exactly kSize bytes.
  static VXGPSTraceRecord fromBytes(std::span<const std::uint8_t> record);

  bool operator==(const VXGPSTraceRecord&) const = default;
};

// Count prefix and records, in order.
platform::Data encodeGPSTrace(std::span<const VXGPSTraceRecord> records);
platform::Result<std::vector<VXGPSTraceRecord>> decodeGPSTrace(std::span<const std::uint8_t> trace);
