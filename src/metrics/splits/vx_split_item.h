#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/object.h"
#include "src/database/traces/vx_trace_protocols.h"
#include "src/framework/formatters/vx_formatter_protocol.h"

// One split of a session: a fixed distance or span of session time with its values. Fields
// start at their "unset" markers. Filled by one thread at a time.
class VXSplitItem : public platform::Object {
 public:
  bool isFastestSplit = false;
  bool isSlowestSplit = false;
  float splitDistance = 0;           // m
  float overallDistance = 0;         // m, session distance at the split end
  std::int32_t splitDuration = 0;    // ms
  std::int32_t overallDuration = 0;  // ms, session duration at the split end
  float elevation = static_cast<float>(kUndefinedValue);
  float elevationGain = 0;
  float elevationLoss = 0;
  float pace = 0;   // s/m, 0 when standing
  float speed = 0;  // m/s
  std::int32_t heartRate = -1;
  std::int32_t heartRateZone = -1337;
  std::int32_t heartRateTraceIndex = -1;
  std::int32_t cadence = -1;
  std::int32_t cadenceZone = -1337;
  std::int32_t cadenceTraceIndex = -1;
  std::int32_t splitCrankRevolutions = -1;
  float grade = -1337.0f;  // degrees
  std::int32_t gradeZone = -1337;
  // The index of the location that completed the split (for an interpolated split point the
  // location after it), and the previous split's end index.
  std::int64_t endGpsTraceIndex = 0;
  std::int64_t startGpsTraceIndex = 0;
  // The real or interpolated split point; for the running split the last location.
  std::shared_ptr<VXSessionLocationProtocol> referenceLocation;

  bool hasElevation() const { return elevation != static_cast<float>(kUndefinedValue); }
  bool hasHeartRate() const { return heartRate != -1; }
  bool hasCadence() const { return cadence != -1; }
  bool hasGrade() const { return grade != -1337.0f; }

  std::int32_t gpsTraceIndex() const { return static_cast<std::int32_t>(endGpsTraceIndex); }
  void setGpsTraceIndex(std::int32_t index) { endGpsTraceIndex = index; }

  std::string description() const;
};
