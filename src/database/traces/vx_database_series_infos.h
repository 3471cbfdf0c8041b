#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/error.h"
#include "src/database/core/vx_database_object.h"
#include "src/database/traces/vx_database_trace.h"
#include "src/database/traces/vx_database_trace_points.h"
#include "src/database/traces/vx_trace_series.h"

class VXDatabaseSensorHardwareInfo;
class VXDatabaseSession;

// The series records of a session, each tied to it by sessionObjectId. Rows
// grow while the session records; at stop each series is written to its trace
// file and the rows are cleared. Clearing refuses while a series' file does not
// hold all its rows, so a failed write never loses a run.

class VXDatabaseLocationInfo : public VXDatabaseObjectClass<VXDatabaseLocationInfo> {
 public:
  static constexpr const char* kClassName = "VXDatabaseLocationInfo";
  VXDatabaseLocationInfo(const VXDatabaseClass& cls, platform::coredata::ManagedObjectPtr object);
  VXDatabaseLocationInfo(const VXDatabaseClass& cls, NSDictionaryProxyPtr proxy);

  std::string sessionObjectId() const { return stringValue("sessionObjectId"); }
  void setSessionObjectId(const std::string& id) {
    setValue("sessionObjectId", platform::Value(id));
  }

  void addLocation(const std::shared_ptr<VXDatabaseLocation>& location);
  std::vector<std::shared_ptr<VXDatabaseLocation>> locations();
  // The locations from index first on.
  std::vector<std::shared_ptr<VXDatabaseLocation>> locationsFrom(std::size_t first);
  std::uint64_t locationsCount() const;
  std::uint64_t locationTraceCount() const;
  // The first and the latest point; addLocation() sets them and they stay
  // stored after the rows moved to the trace file. nullptr while unset.
  std::shared_ptr<VXDatabaseLocation> startLocation();
  void setStartLocation(const std::shared_ptr<VXDatabaseLocation>& location);
  std::shared_ptr<VXDatabaseLocation> lastLocation();
  void setLastLocation(const std::shared_ptr<VXDatabaseLocation>& location);

  // The track as encoded-polyline text, as the server sends it; empty when unset.
  std::string locationEncodedTrace() const { return stringValue("locationEncodedTrace"); }
  void setLocationEncodedTrace(const std::string& text);
  // Session totals in metres.
  float elevationGain() const { return floatValue("elevationGain"); }
  void setElevationGain(float metres) { setValue("elevationGain", platform::Value(metres)); }
  float elevationLoss() const { return floatValue("elevationLoss"); }
  void setElevationLoss(float metres) { setValue("elevationLoss", platform::Value(metres)); }
  bool locationTraceAvailableOnServer() const {
    return boolValue("locationTraceAvailableOnServer");
  }
  void setLocationTraceAvailableOnServer(bool available) {
    setValue("locationTraceAvailableOnServer", platform::Value(available));
  }
  bool elevationTraceAvailableOnServer() const {
    return boolValue("elevationTraceAvailableOnServer");
  }
  void setElevationTraceAvailableOnServer(bool available) {
    setValue("elevationTraceAvailableOnServer", platform::Value(available));
  }

  void addElevation(const std::shared_ptr<VXDatabaseElevation>& elevation);
  std::vector<std::shared_ptr<VXDatabaseElevation>> elevations();
  // The elevation rows as points with the rows' values, read in one pass; nullopt when the rows
  // are not all stored rows of this info's context (read elevations() then).
  std::optional<std::vector<VXTraceElevation>> elevationPoints();
  std::uint64_t elevationsCount() const;
  std::uint64_t elevationTraceCount() const;

  std::shared_ptr<VXDatabaseLocationTrace> locationTrace();
  std::shared_ptr<VXDatabaseElevationTrace> elevationTrace();
  std::optional<platform::Data> elevationTraceData() const;

  // Both series, then a save; the first failure is returned.
  platform::Status writeTracesToDisk();
  platform::Status writeLocationTraceToDisk();
  platform::Status writeElevationTraceToDisk();
  platform::Status addLocationTraceData(const platform::Data& data, std::uint64_t traceObjectCount);
  platform::Status addElevationTraceData(const platform::Data& data,
                                         std::uint64_t traceObjectCount);
  std::optional<platform::Data> locationTraceOfLocationsInRange(std::int64_t startIndex,
                                                                std::uint64_t maxCount,
                                                                std::uint64_t& count);
  std::optional<platform::Data> elevationTraceOfElevationsInRange(std::int64_t startIndex,
                                                                  std::uint64_t maxCount,
                                                                  std::uint64_t& count);
  // Clears each series whose file holds its rows; the error names one that does not.
  // The start and the last point stay stored.
  platform::Status clearTraceDataFromDatabase();
  void deleteAllTraceFiles();
  platform::Status deleteObject() override;

 private:
  std::shared_ptr<VXDatabaseLocation> endPoint(const char* relation,
                                               std::shared_ptr<VXDatabaseLocation>& kept);
  void setEndPoint(const char* relation,
                   std::shared_ptr<VXDatabaseLocation>& kept,
                   const std::shared_ptr<VXDatabaseLocation>& location);

  std::shared_ptr<VXDatabaseLocation> startLocation_;
  std::shared_ptr<VXDatabaseLocation> lastLocation_;
  VXTraceSeries<VXDatabaseLocation, VXDatabaseLocationTrace> locations_;
  VXTraceSeries<VXDatabaseElevation, VXDatabaseElevationTrace> elevations_;
};

// What the speed and heart-rate infos share: the session they belong to, by its record id and,
// while the session holds them, as the live object; and the sensor of their samples.
template <typename T>
class VXDatabaseSensorSeriesInfo : public VXDatabaseObjectClass<T> {
 public:
  using VXDatabaseObjectClass<T>::VXDatabaseObjectClass;

  std::string sessionObjectId() const { return this->stringValue("sessionObjectId"); }
  void setSessionObjectId(const std::string& id) {
    this->setValue("sessionObjectId", platform::Value(id));
  }
  std::shared_ptr<VXDatabaseSession> weakSession() const { return weakSession_.lock(); }
  void setWeakSession(std::weak_ptr<VXDatabaseSession> session) {
    weakSession_ = std::move(session);
  }
  // The sensor of the samples; it is saved and deleted with this info.
  std::shared_ptr<VXDatabaseSensorHardwareInfo> sensorHardwareInfo() const;
  void setSensorHardwareInfo(const std::shared_ptr<VXDatabaseSensorHardwareInfo>& sensor);

 private:
  std::weak_ptr<VXDatabaseSession> weakSession_;
};

class VXDatabaseSpeedInfo : public VXDatabaseSensorSeriesInfo<VXDatabaseSpeedInfo> {
 public:
  static constexpr const char* kClassName = "VXDatabaseSpeedInfo";
  VXDatabaseSpeedInfo(const VXDatabaseClass& cls, platform::coredata::ManagedObjectPtr object);
  VXDatabaseSpeedInfo(const VXDatabaseClass& cls, NSDictionaryProxyPtr proxy);

  // Highest speed of the session in metres per second; addSpeed() raises it.
  float maxSpeed() const { return floatValue("maxSpeed"); }
  void setMaxSpeed(float speed) { setValue("maxSpeed", platform::Value(speed)); }
  bool speedTraceAvailableOnServer() const { return boolValue("speedTraceAvailableOnServer"); }
  void setSpeedTraceAvailableOnServer(bool available) {
    setValue("speedTraceAvailableOnServer", platform::Value(available));
  }

  // Metres per second over the session's duration; 0 without a session or time.
  float avgSpeed() const;
  // Seconds per metre; 0 while there is no average speed.
  float avgPace() const;

  // Raises maxSpeed when the point is faster.
  void addSpeed(const std::shared_ptr<VXDatabaseSpeed>& speed);
  std::vector<std::shared_ptr<VXDatabaseSpeed>> speeds();
  std::uint64_t speedsCount() const;
  std::uint64_t speedTraceCount() const;

  std::shared_ptr<VXDatabaseSpeedTrace> speedTrace();
  std::optional<platform::Data> speedTraceData() const;
  platform::Status writeSpeedTraceToDisk();
  platform::Status addSpeedTraceData(const platform::Data& data, std::uint64_t traceObjectCount);
  std::optional<platform::Data> speedTraceOfLocationsInRange(std::int64_t startIndex,
                                                             std::uint64_t maxCount,
                                                             std::uint64_t& count);
  platform::Status clearTraceDataFromDatabase();
  void deleteAllTraceFiles();
  platform::Status deleteObject() override;

 private:
  VXTraceSeries<VXDatabaseSpeed, VXDatabaseSpeedTrace> speeds_;
};

class VXDatabaseHeartRateInfo : public VXDatabaseSensorSeriesInfo<VXDatabaseHeartRateInfo> {
 public:
  static constexpr const char* kClassName = "VXDatabaseHeartRateInfo";
  VXDatabaseHeartRateInfo(const VXDatabaseClass& cls, platform::coredata::ManagedObjectPtr object);
  VXDatabaseHeartRateInfo(const VXDatabaseClass& cls, NSDictionaryProxyPtr proxy);

  // Beats per minute as the heart-rate service writes them (-1 when it had none).
  float avgHeartRate() const { return floatValue("avgHeartRate"); }
  void setAvgHeartRate(float bpm) { setValue("avgHeartRate", platform::Value(bpm)); }
  std::int32_t maxHeartRate() const { return int32Value("maxHeartRate"); }
  void setMaxHeartRate(std::int32_t bpm) { setValue("maxHeartRate", platform::Value(bpm)); }
  // The six borders of the five zones in force for the session.
#define VX_ZONE_BORDER(name, setter)       \
  std::int32_t name() const {              \
    return int32Value(#name);              \
  }                                        \
  void setter(std::int32_t bpm) {          \
    setValue(#name, platform::Value(bpm)); \
  }
  VX_ZONE_BORDER(heartRateZoneBegin, setHeartRateZoneBegin)
  VX_ZONE_BORDER(heartRateZone12, setHeartRateZone12)
  VX_ZONE_BORDER(heartRateZone23, setHeartRateZone23)
  VX_ZONE_BORDER(heartRateZone34, setHeartRateZone34)
  VX_ZONE_BORDER(heartRateZone45, setHeartRateZone45)
  VX_ZONE_BORDER(heartRateZoneEnd, setHeartRateZoneEnd)
#undef VX_ZONE_BORDER
  bool heartRateTraceAvailableOnServer() const {
    return boolValue("heartRateTraceAvailableOnServer");
  }
  void setHeartRateTraceAvailableOnServer(bool available) {
    setValue("heartRateTraceAvailableOnServer", platform::Value(available));
  }

  // Raises maxHeartRate when the point's rate is higher.
  void addHeartRate(const std::shared_ptr<VXDatabaseHeartRate>& heartRate);
  std::vector<std::shared_ptr<VXDatabaseHeartRate>> heartRates();
  std::uint64_t heartRatesCount() const;
  std::uint64_t heartRateTraceCount() const;

  std::shared_ptr<VXDatabaseHeartRateTrace> heartRateTrace();
  platform::Status writeHeartRateTraceToDisk();
  platform::Status addHeartRateTraceData(const platform::Data& data,
                                         std::uint64_t traceObjectCount);
  std::optional<platform::Data> heartRateTraceDataOfHeartRatesInRange(std::int64_t startIndex,
                                                                      std::uint64_t maxCount,
                                                                      std::uint64_t& count);
  platform::Status clearTraceDataFromDatabase();
  void deleteAllTraceFiles();
  platform::Status deleteObject() override;

 private:
  VXTraceSeries<VXDatabaseHeartRate, VXDatabaseHeartRateTrace> heartRates_;
};

// Both are built once, with the series infos.
extern template class VXDatabaseSensorSeriesInfo<VXDatabaseSpeedInfo>;
extern template class VXDatabaseSensorSeriesInfo<VXDatabaseHeartRateInfo>;
