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
  const std::vector<std::shared_ptr<VXDatabaseLocation>>& locations();
  std::uint64_t locationsCount() const;
  std::int32_t locationTraceCount() const;
  // The first and the latest point: the rows while they exist, else the ends
  // of the trace file.
  std::shared_ptr<VXSessionLocationProtocol> startLocation();
  std::shared_ptr<VXSessionLocationProtocol> lastLocation();

  void addElevation(const std::shared_ptr<VXDatabaseElevation>& elevation);
  const std::vector<std::shared_ptr<VXDatabaseElevation>>& elevations();
  std::uint64_t elevationsCount() const;
  std::int32_t elevationTraceCount() const;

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
  platform::Status clearTraceDataFromDatabase();
  void deleteAllTraceFiles();
  platform::Status deleteObject();

 private:
  VXTraceSeries<VXDatabaseLocation, VXDatabaseLocationTrace> locations_;
  VXTraceSeries<VXDatabaseElevation, VXDatabaseElevationTrace> elevations_;
};

class VXDatabaseSpeedInfo : public VXDatabaseObjectClass<VXDatabaseSpeedInfo> {
 public:
  static constexpr const char* kClassName = "VXDatabaseSpeedInfo";
  VXDatabaseSpeedInfo(const VXDatabaseClass& cls, platform::coredata::ManagedObjectPtr object);
  VXDatabaseSpeedInfo(const VXDatabaseClass& cls, NSDictionaryProxyPtr proxy);

  std::string sessionObjectId() const { return stringValue("sessionObjectId"); }
  void setSessionObjectId(const std::string& id) {
    setValue("sessionObjectId", platform::Value(id));
  }
  std::shared_ptr<VXDatabaseSession> weakSession() const { return weakSession_.lock(); }
  void setWeakSession(std::weak_ptr<VXDatabaseSession> session) {
    weakSession_ = std::move(session);
  }

  // Metres per second over the session's duration; 0 without a session or time.
  float avgSpeed() const;
  // Seconds per metre; 0 while there is no average speed.
  float avgPace() const;

  void addSpeed(const std::shared_ptr<VXDatabaseSpeed>& speed);
  const std::vector<std::shared_ptr<VXDatabaseSpeed>>& speeds();
  std::uint64_t speedsCount() const;
  std::int32_t speedTraceCount() const;

  std::shared_ptr<VXDatabaseSpeedTrace> speedTrace();
  std::optional<platform::Data> speedTraceData() const;
  platform::Status writeSpeedTraceToDisk();
  platform::Status addSpeedTraceData(const platform::Data& data, std::uint64_t traceObjectCount);
  std::optional<platform::Data> speedTraceOfLocationsInRange(std::int64_t startIndex,
                                                             std::uint64_t maxCount,
                                                             std::uint64_t& count);
  platform::Status clearTraceDataFromDatabase();
  void deleteAllTraceFiles();
  platform::Status deleteObject();

 private:
  std::weak_ptr<VXDatabaseSession> weakSession_;
  VXTraceSeries<VXDatabaseSpeed, VXDatabaseSpeedTrace> speeds_;
};

class VXDatabaseHeartRateInfo : public VXDatabaseObjectClass<VXDatabaseHeartRateInfo> {
 public:
  static constexpr const char* kClassName = "VXDatabaseHeartRateInfo";
  VXDatabaseHeartRateInfo(const VXDatabaseClass& cls, platform::coredata::ManagedObjectPtr object);
  VXDatabaseHeartRateInfo(const VXDatabaseClass& cls, NSDictionaryProxyPtr proxy);

  std::string sessionObjectId() const { return stringValue("sessionObjectId"); }
  void setSessionObjectId(const std::string& id) {
    setValue("sessionObjectId", platform::Value(id));
  }
  std::shared_ptr<VXDatabaseSession> weakSession() const { return weakSession_.lock(); }
  void setWeakSession(std::weak_ptr<VXDatabaseSession> session) {
    weakSession_ = std::move(session);
  }

  void addHeartRate(const std::shared_ptr<VXDatabaseHeartRate>& heartRate);
  const std::vector<std::shared_ptr<VXDatabaseHeartRate>>& heartRates();
  std::uint64_t heartRatesCount() const;
  std::int32_t heartRateTraceCount() const;

  std::shared_ptr<VXDatabaseHeartRateTrace> heartRateTrace();
  platform::Status writeHeartRateTraceToDisk();
  platform::Status addHeartRateTraceData(const platform::Data& data,
                                         std::uint64_t traceObjectCount);
  std::optional<platform::Data> heartRateTraceDataOfHeartRatesInRange(std::int64_t startIndex,
                                                                      std::uint64_t maxCount,
                                                                      std::uint64_t& count);
  platform::Status clearTraceDataFromDatabase();
  void deleteAllTraceFiles();
  platform::Status deleteObject();

 private:
  std::weak_ptr<VXDatabaseSession> weakSession_;
  VXTraceSeries<VXDatabaseHeartRate, VXDatabaseHeartRateTrace> heartRates_;
};
