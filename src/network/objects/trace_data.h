#pragma once

#include <cstdint>
#include <optional>

#include "platform/foundation/value.h"
#include "src/network/objects/network_object.h"
#include "src/network/objects/session_side_objects.h"

// One series of a session as it travels: the binary trace records (the same big-endian
// records as the trace files) with their layout version, count and summary values.
struct VXNetworkTraceData : VXNetworkObject {
  // The raw record bytes; the JSON carries them as Base64 text.
  std::optional<platform::Data> traceData;
  std::optional<std::int32_t> traceVersion;  // 1 for the app's own traces
  std::optional<std::int32_t> traceCount;
  std::optional<float> avg;  // in the kind's unit (bpm, km/h, ...)
  std::optional<float> max;
  // Whether the server holds a trace of this kind; unset when it did not say.
  std::optional<bool> traceAvailable;
};

struct VXNetworkLocationTraceData : VXNetworkTraceData {
  // The session's start position, degrees.
  std::optional<float> longitude;
  std::optional<float> latitude;
};

struct VXNetworkHeartRateTraceData : VXNetworkTraceData {
  std::optional<VXNetworkZoneData> heartRateZone1;
  std::optional<VXNetworkZoneData> heartRateZone2;
  std::optional<VXNetworkZoneData> heartRateZone3;
  std::optional<VXNetworkZoneData> heartRateZone4;
  std::optional<VXNetworkZoneData> heartRateZone5;
  std::optional<VXNetworkZoneData> heartRateZoneNone;  // totals outside every zone
  std::optional<VXNetworkSensorHardwareInfo> heartRateSensorHardwareInfo;
};

struct VXNetworkCadenceTraceData : VXNetworkTraceData {
  std::optional<std::int32_t> totalCrankRevolutions;
  std::optional<VXNetworkZoneData> cadenceZone1;
  std::optional<VXNetworkZoneData> cadenceZone2;
  std::optional<VXNetworkZoneData> cadenceZone3;
  std::optional<VXNetworkZoneData> cadenceZone4;
  std::optional<VXNetworkZoneData> cadenceZoneNone;
  std::optional<VXNetworkSensorHardwareInfo> cadenceSensorHardwareInfo;
};

struct VXNetworkSpeedTraceData : VXNetworkTraceData {
  std::optional<VXNetworkSensorHardwareInfo> speedSensorHardwareInfo;
};

struct VXNetworkStepTraceData : VXNetworkTraceData {
  std::optional<std::int32_t> totalSteps;
  std::optional<float> stepLength;  // metres
  std::optional<VXNetworkSensorHardwareInfo> strideSensorHardwareInfo;
};

struct VXNetworkElevationTraceData : VXNetworkTraceData {
  std::optional<bool> isRefined;  // carried unchanged
};

// One decoded GPS location of a trace.
struct VXNetworkLocation {
  float latitude = 0;
  float longitude = 0;
  float altitude = 0;                 // metres
  float sessionSpeed = 0;             // metres per second
  std::int64_t unixTimestamp = 0;     // ms since 1970
  std::int64_t gpsUnixTimestamp = 0;  // not carried by the trace
  std::int32_t sessionDuration = 0;   // ms
  float sessionDistance = 0;          // metres
  std::int32_t sessionElevationGain = 0;
  std::int32_t sessionElevationLoss = 0;
  float gpsVerticalAccuracy = 0;    // metres, -1 when the fix had none
  float gpsHorizontalAccuracy = 0;  // metres, -1 when the fix had none
};
