#pragma once

#include <optional>

#include "platform/foundation/value.h"
#include "src/network/objects/session.h"

// The session upload object: the body of the upload call and one element of a sync
// request's "uploadSessions". Summary numbers travel as text, traces as Base64 text of
// their binary records; what is unset is left out.
class VXSessionUploadHelper {
 public:
  static platform::Value dictionaryForSession(const VXNetworkSession& session);

  // Each kind's trace object; null for an unset trace.
  static platform::Value buildLocationTraceData(
      const std::optional<VXNetworkLocationTraceData>& trace);
  static platform::Value buildHeartRateTraceData(
      const std::optional<VXNetworkHeartRateTraceData>& trace);
  static platform::Value buildStepRateTraceData(const std::optional<VXNetworkStepTraceData>& trace);
  static platform::Value buildCadenceTraceData(
      const std::optional<VXNetworkCadenceTraceData>& trace);
  static platform::Value buildSpeedTraceData(const std::optional<VXNetworkSpeedTraceData>& trace);
  static platform::Value buildElevationTraceData(
      const std::optional<VXNetworkElevationTraceData>& trace);

  // "trace", "count", "version", "avg", "max", each when set.
  static void setGeneralTraceData(const VXNetworkTraceData& trace, platform::Value& dictionary);
  // A trace's zone object without its "name"; null for an unset zone.
  static platform::Value dictionaryForZoneData(const std::optional<VXNetworkZoneData>& zone);
  // Empty for an unset sensor.
  static platform::Value dictionaryForSensorInfo(
      const std::optional<VXNetworkSensorHardwareInfo>& sensor);
};
