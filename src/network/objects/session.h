#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/foundation/error.h"
#include "platform/foundation/value.h"
#include "src/network/objects/live_tracking.h"
#include "src/network/objects/network_object.h"
#include "src/network/objects/session_side_objects.h"
#include "src/network/objects/trace_data.h"
#include "src/network/objects/training_plan.h"

// One sport session as it travels between the app and the server: built from a stored
// session for the upload, the sync and live tracking, or read from the server's session
// JSON. Every field is independent and may be unset.
struct VXNetworkSession : VXNetworkObject {
  std::uint64_t globalSessionId = 0;  // 0 while the server has given none
  std::optional<std::string> globalRouteId;
  bool manuallyEntered = false;
  std::int64_t updatedOnServerAt = 0;  // ms since 1970
  std::int64_t deletedOnServerAt = 0;  // ms since 1970; 0 when not deleted
  std::int64_t sportType = 0;
  std::optional<std::int32_t> calories;  // kcal
  std::int64_t startUnixTimestamp = 0;   // ms since 1970
  std::int64_t endUnixTimestamp = 0;     // ms since 1970
  std::int64_t duration = 0;             // ms in motion
  std::int32_t pause = 0;                // ms paused; written, never read
  float distance = 0;                    // metres
  std::int32_t upwardInMeter = 0;
  std::int32_t downwardInMeter = 0;
  std::optional<std::int32_t> gpsElevationGain;
  std::optional<std::int32_t> gpsElevationLoss;
  std::optional<VXNetworkAdditionalSessionInfo> additionalInfo;
  std::optional<bool> liveTrackingEnabled;
  std::optional<VXNetworkCheeringSummary> cheeringSummary;
  float wheelCircumference = 0;  // metres (millimetres on the wire)
  std::optional<VXNetworkLocationTraceData> locationTraceData;
  std::optional<VXNetworkHeartRateTraceData> heartRateTraceData;
  std::optional<VXNetworkCadenceTraceData> cadenceTraceData;
  std::optional<VXNetworkSpeedTraceData> speedTraceData;
  std::optional<VXNetworkStepTraceData> stepTraceData;
  std::optional<VXNetworkElevationTraceData> elevationTraceData;
  std::optional<VXNetworkWorkout> workout;
  // Grade zones and their borders: written into the upload, never read.
  std::optional<VXNetworkZoneData> gradeZoneDownward;
  std::optional<VXNetworkZoneData> gradeZoneFlat;
  std::optional<VXNetworkZoneData> gradeZoneUpward;
  std::optional<float> flatGradeZoneBorderLow;
  std::optional<float> flatGradeZoneBorderHigh;
  std::optional<float> downwardGradeZoneBorderLow;
  std::optional<float> upwardGradeZoneBorderHigh;
  // Free-form values of other components ("humidity", "storyRunKey", ...).
  std::optional<platform::Dictionary> extendedData = platform::Dictionary();
  std::optional<std::string> identifier;  // the stored session's object id, "clientId"
  std::optional<std::string> encodedTrace;
  std::optional<std::vector<VXNetworkGeoImage>> geoImages;
  std::optional<std::vector<VXNetworkRecord>> records;

  // Older plain-integer views of `calories` and the additional info. The getters create
  // an empty additional info when there is none.
  std::int32_t kCal() const { return calories.value_or(0); }
  void setKCal(std::int32_t kCal) { calories = kCal; }
  std::optional<std::string> note();
  void setNote(std::optional<std::string> note);
  std::optional<std::int32_t> temperature();
  void setTemperature(std::optional<std::int32_t> temperature);
  // 0-based: the id minus 1, so -1 when unset.
  std::int32_t weather();
  void setWeather(std::int32_t weather);
  std::int32_t surface();
  void setSurface(std::int32_t surface);
  std::int32_t feeling();
  void setFeeling(std::int32_t feeling);

  // The session JSON of the load and sync answers; nullptr when `dictionary` is no
  // JSON object. Never fails otherwise: what is missing or malformed stays unset.
  static std::shared_ptr<VXNetworkSession> networkSessionFromResponseDictionary(
      const platform::Value& dictionary);
  // Trace readers; a null argument gives the empty trace object.
  static VXNetworkLocationTraceData parseLocationData(const platform::Value* dictionary);
  static VXNetworkHeartRateTraceData parseHeartRateData(const platform::Value* dictionary);
  static VXNetworkStepTraceData parseStepRateData(const platform::Value* dictionary);
  static VXNetworkCadenceTraceData parseCadenceData(const platform::Value* dictionary);
  static VXNetworkSpeedTraceData parseSpeedData(const platform::Value* dictionary);
  static VXNetworkElevationTraceData parseElevationData(const platform::Value* dictionary);
  static void parseGeneralTraceData(VXNetworkTraceData& trace, const platform::Value& dictionary);
  static VXNetworkZoneData zoneDataForDictionary(const platform::Value& dictionary);
  static VXNetworkSensorHardwareInfo sensorHardwareInfoForDictionary(
      const platform::Value& dictionary);

  // The locations of a GPS trace, in record order. A buffer shorter than its record count
  // needs is an error, never a shorter list.
  static platform::Result<std::vector<VXNetworkLocation>> decodeGPSTraceData(
      std::span<const std::uint8_t> trace);
  // The `length` bytes at `position`, advancing it; nullopt (position unchanged) when
  // they are not all there.
  static std::optional<platform::Data> readData(std::span<const std::uint8_t> data,
                                                std::uint32_t& position,
                                                std::int32_t length);

 private:
  VXNetworkAdditionalSessionInfo& internalAdditionalInfo();
};
