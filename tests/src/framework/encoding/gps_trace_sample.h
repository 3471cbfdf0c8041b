#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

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

// A trace's bytes as a decoder of GPS traces meets them: whether it reads them, and how many
// records it finds.
struct GPSTraceFraming {
  const char* name;
  std::vector<std::uint8_t> bytes;
  bool ok;
  std::size_t records;
};

// The count prefix and the records behind it: a negative count reads as none, bytes after the
// last record are ignored, a cut prefix or record and a count beyond the bytes are refused.
inline std::vector<GPSTraceFraming> gpsTraceFramings() {
  const platform::Data one = encodeGPSTrace(std::vector{sampleGPSTraceRecord()});
  platform::Data oneAndASpareByte = one;
  oneAndASpareByte.push_back(7);
  platform::Data cut = encodeGPSTrace(std::vector{sampleGPSTraceRecord(), sampleGPSTraceRecord()});
  cut.pop_back();
  return {
      {"count 0", {0, 0, 0, 0}, true, 0},
      {"negative count", {0xFF, 0xFF, 0xFF, 0xFF, 1, 2}, true, 0},
      {"one record", one, true, 1},
      {"one record and a spare byte", oneAndASpareByte, true, 1},
      {"empty", {}, false, 0},
      {"prefix cut", {0, 0, 1}, false, 0},
      {"last record one byte short", cut, false, 0},
      {"largest count without records", {0x7F, 0xFF, 0xFF, 0xFF}, false, 0},
  };
}

}  // namespace kv::test
