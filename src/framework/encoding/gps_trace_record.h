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
  // An accuracy the fix did not have; the location service reports it as negative.
  static constexpr float kInvalidAccuracy = -1.0f;
  // Its byte. Valid accuracies take 0..254 whole metres.
  static constexpr std::uint8_t kInvalidAccuracyByte = 0xFF;
  static constexpr std::uint8_t kMaxAccuracyByte = 0xFE;

  std::int64_t unixTimestamp = 0;  // ms since 1970
  float longitude = 0;
  float latitude = 0;
  float altitude = 0;            // metres
  float verticalAccuracy = 0;    // metres, kInvalidAccuracy for none
  float horizontalAccuracy = 0;  // metres, kInvalidAccuracy for none
  float speedKmh = 0;
  std::int32_t sessionDuration = 0;       // ms
  std::int32_t sessionDistance = 0;       // whole metres
  std::int16_t sessionElevationGain = 0;  // metres
  std::int16_t sessionElevationLoss = 0;  // metres

  // A negative or NaN accuracy is invalid and writes 0xFF; any other is rounded half
  // away from zero and clamped to 0..254, so that a poor fix never reads as invalid.
  static std::uint8_t accuracyByte(float metres);
  // 0xFF reads as kInvalidAccuracy, every other byte as whole metres. Files written
  // before the invalid byte existed stay readable: their accuracies under 128 m match.
  static float accuracyMetres(std::uint8_t byte);

  void appendTo(platform::Data& out) const;
  // Reads one record from the kSize bytes at `record`.
  static VXGPSTraceRecord fromBytes(const std::uint8_t* record);

  bool operator==(const VXGPSTraceRecord&) const = default;
};

// Count prefix and records, in order.
platform::Data encodeGPSTrace(std::span<const VXGPSTraceRecord> records);
platform::Result<std::vector<VXGPSTraceRecord>> decodeGPSTrace(std::span<const std::uint8_t> trace);
