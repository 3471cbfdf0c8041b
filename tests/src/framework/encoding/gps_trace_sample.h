#pragma once

#include <cstdint>

#include "src/framework/encoding/gps_trace_record.h"

namespace kv::test {

// One fix with every field set: a valid vertical and an invalid horizontal accuracy, 36 km/h,
// and elevations whose bytes tell high from low (0x0012 and 0xFFFE).
inline VXGPSTraceRecord sampleGPSTraceRecord() {
  VXGPSTraceRecord r;
  r.unixTimestamp = 1700000000123;
  r.longitude = 16.4f;
  r.latitude = 48.2f;
  r.altitude = 171.5f;
  r.verticalAccuracy = 5;
  r.horizontalAccuracy = VXGPSTraceRecord::kInvalidAccuracy;
  r.speedKmh = 36.0f;
  r.sessionDuration = 60000;
  r.sessionDistance = 1500;
  r.sessionElevationGain = 0x0012;
  r.sessionElevationLoss = static_cast<std::int16_t>(0xFFFE);
  return r;
}

}  // namespace kv::test
