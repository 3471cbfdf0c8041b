#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/date.h"
#include "src/database/core/vx_database_object.h"
#include "src/database/objects/vx_database_session_extras.h"
#include "src/database/traces/vx_database_series_infos.h"

// What the user and the weather service add to a session.
class VXDatabaseAdditionalSessionInfo
    : public VXDatabaseObjectClass<VXDatabaseAdditionalSessionInfo> {
 public:
  static constexpr const char* kClassName = "VXDatabaseAdditionalSessionInfo";
  using VXDatabaseObjectClass::VXDatabaseObjectClass;

  std::string sessionObjectId() const { return stringValue("sessionObjectId"); }
  void setSessionObjectId(const std::string& id) {
    setValue("sessionObjectId", platform::Value(id));
  }
  platform::Value temperature() const { return value("temperature", "temperatureInCelcius"); }
  void setTemperature(const platform::Value& v) {
    setValue("temperature", "temperatureInCelcius", v);
  }
  platform::Value humidityInPercent() const { return value("humidityInPercent"); }
  void setHumidityInPercent(const platform::Value& v) { setValue("humidityInPercent", v); }
  platform::Value windSpeedInKph() const { return value("windSpeedInKph"); }
  void setWindSpeedInKph(const platform::Value& v) { setValue("windSpeedInKph", v); }
  platform::Value windDirectionInDegrees() const { return value("windDirectionInDegrees"); }
  void setWindDirectionInDegrees(const platform::Value& v) {
    setValue("windDirectionInDegrees", v);
  }
  std::string note() const { return stringValue("note"); }
  void setNote(const std::string& n) { setValue("note", platform::Value(n)); }
  std::int64_t feeling() const { return int64Value("feeling"); }
  void setFeeling(std::int64_t v) { setValue("feeling", platform::Value(v)); }
  std::int64_t weather() const { return int64Value("weather"); }
  void setWeather(std::int64_t v) { setValue("weather", platform::Value(v)); }
  std::int64_t surface() const { return int64Value("surface"); }
  void setSurface(std::int64_t v) { setValue("surface", platform::Value(v)); }
};

// Whether a session was tracked live and how many friends followed and cheered.
class VXDatabaseLiveTrackingInfo : public VXDatabaseObjectClass<VXDatabaseLiveTrackingInfo> {
 public:
  static constexpr const char* kClassName = "VXDatabaseLiveTrackingInfo";
  using VXDatabaseObjectClass::VXDatabaseObjectClass;

  std::string sessionObjectId() const { return stringValue("sessionObjectId"); }
  void setSessionObjectId(const std::string& id) {
    setValue("sessionObjectId", platform::Value(id));
  }
  platform::Value liveTrackingEnabled() const { return value("liveTrackingEnabled"); }
  void setLiveTrackingEnabled(const platform::Value& v) { setValue("liveTrackingEnabled", v); }
  platform::Value numberOfFriends() const { return value("numberOfFriends"); }
  void setNumberOfFriends(const platform::Value& v) { setValue("numberOfFriends", v); }
  platform::Value numberOfCheers() const { return value("numberOfCheers"); }
  void setNumberOfCheers(const platform::Value& v) { setValue("numberOfCheers", v); }
};

// The stored record of one session.
class VXDatabaseSession : public VXDatabaseObjectClass<VXDatabaseSession> {
 public:
  static constexpr const char* kClassName = "VXDatabaseSession";
  using VXDatabaseObjectClass::VXDatabaseObjectClass;

#define VX_INT64_PROPERTY(name, setter)  \
  std::int64_t name() const {            \
    return int64Value(#name);            \
  }                                      \
  void setter(std::int64_t v) {          \
    setValue(#name, platform::Value(v)); \
  }
  VX_INT64_PROPERTY(startUnixTimestamp, setStartUnixTimestamp)
  VX_INT64_PROPERTY(endUnixTimestamp, setEndUnixTimestamp)
  VX_INT64_PROPERTY(updatedUnixTimestamp, setUpdatedUnixTimestamp)
  VX_INT64_PROPERTY(updatedOnServerUnixTimestamp, setUpdatedOnServerUnixTimestamp)
  VX_INT64_PROPERTY(deletedUnixTimestamp, setDeletedUnixTimestamp)
  VX_INT64_PROPERTY(deletedOnServerUnixTimestamp, setDeletedOnServerUnixTimestamp)
  VX_INT64_PROPERTY(globalId, setGlobalId)
  VX_INT64_PROPERTY(sportType, setSportType)
#undef VX_INT64_PROPERTY
  // Active time in milliseconds.
  std::int64_t duration() const {
    return int64Value("duration");
  }
  void setDuration(std::int64_t v) {
    setValue("duration", platform::Value(v));
  }
  // The duration as the trace records hold it (32-bit milliseconds): held at their largest
  // beyond 24 days rather than wrapped round.
  std::int32_t traceDuration() const;
  std::int32_t calories() const {
    return int32Value("calories");
  }
  void setCalories(std::int32_t v) {
    setValue("calories", platform::Value(v));
  }
  float distance() const {
    return floatValue("distance");
  }
  void setDistance(float v) {
    setValue("distance", platform::Value(v));
  }
  bool manuallyEntered() const {
    return boolValue("manuallyEntered");
  }
  void setManuallyEntered(bool v) {
    setValue("manuallyEntered", platform::Value(v));
  }
  bool invalid() const {
    return boolValue("invalid");
  }
  void setInvalid(bool v) {
    setValue("invalid", platform::Value(v));
  }
  bool shouldReUpload() const {
    return boolValue("shouldReUpload");
  }
  void setShouldReUpload(bool v) {
    setValue("shouldReUpload", platform::Value(v));
  }
  platform::Value dehydration() const {
    return value("dehydration");
  }
  void setDehydration(const platform::Value& v) {
    setValue("dehydration", v);
  }

  // Paused time in milliseconds: end (or now while running) minus start minus duration.
  std::int32_t pause() const;
  bool isUploadedToServer() const {
    return globalId() > 0;
  }
  bool isCompleted() const {
    return endUnixTimestamp() > 0;
  }
  void markForUpload();
  void markForReUpload();
  void markAsDeleted();
  bool isMarkedAsDeleted() const {
    return !value("deletedUnixTimestamp").isNull();
  }
  std::string description() const;

  std::string debugDescription() const {
    return description();
  }
  std::int32_t manualCalories() const {
    return calories();
  }
  void setManualCalories(std::int32_t v) {
    setCalories(v);
  }
  void updateUpdatedUnixTimestamp() {
    markForUpload();
  }

  platform::Date startDate() const {
    return platform::Date::fromMillis(startUnixTimestamp());
  }
  platform::Date endDate() const {
    return platform::Date::fromMillis(endUnixTimestamp());
  }
  // The userId of the list the session is in; empty when it is in none.
  std::string userObjectId() const;
  const platform::coredata::ManagedObjectPtr& coreDataSession() const {
    return coreDataObject();
  }

  // The first session with the server id; nullptr when none has it.
  static platform::Result<Ptr> sessionWithGlobalId(std::int64_t globalId);

  // Info records, found (or created) in the calling thread's context by the session's identifier,
  // bound to this wrapper's saves and kept for its life. Created ones are listed as children
  // (deleted with the session) except the additional info, which the session's deletion finds
  // by identifier. nullptr when the records cannot be read (logged): nothing is created then,
  // so a store error never makes a second record.
  std::shared_ptr<VXDatabaseAdditionalSessionInfo> additionInfo();
  // The additional info when the session has one; nothing is created (for readers: a record
  // made by a reader in a worker's context would sit there unsaved beside the one the user's
  // edit makes).
  std::shared_ptr<VXDatabaseAdditionalSessionInfo> storedAdditionInfo();
  std::shared_ptr<VXDatabaseLiveTrackingInfo> liveTrackingInfo();
  std::shared_ptr<VXDatabaseGeoImageInfo> geoImageInfo();
  std::shared_ptr<VXDatabaseRecordsInfo> recordsInfo();
  std::shared_ptr<VXDatabaseRouteInfo> routeInfo();
  std::shared_ptr<VXDatabaseStoryRunInfo> storyRunInfo();
  std::shared_ptr<VXDatabaseLocationInfo> locationInfo();
  std::shared_ptr<VXDatabaseSpeedInfo> speedInfo();
  std::shared_ptr<VXDatabaseHeartRateInfo> heartRateInfo();

  // Deletes the session with its listed children and its additional info (the note, weather and
  // temperature the user gave it, reachable from nothing else). A training plan's workout is
  // not listed and stays with its plan. Nothing goes when the additional info cannot be read.
  platform::Status deleteObject() override;

  // Never created here: nullptr when the session has none.
  platform::Result<std::shared_ptr<VXDatabaseWorkout>> workout();
  // Releases the old workout (its session identifier cleared and saved) and binds the new one;
  // a workout of no training plan is listed, so it goes with the session. Nothing changes when
  // the old workout cannot be looked up.
  platform::Status setWorkout(const std::shared_ptr<VXDatabaseWorkout>& workout);

 private:
  // The last record of T for this session, or a new one (listed as a child, saved at once)
  // unless create is off; then bound to this wrapper's saves, pointed back at it, and cached.
  template <typename T, bool kBackReference>
  std::shared_ptr<T> infoLookup(bool listed, bool saveWhenCreated, bool create = true);

  std::map<std::string, std::shared_ptr<platform::Object>> infoCache_;
};

// A user's list of sessions with the dates of its last syncs.
class VXDatabaseSessionInfo : public VXDatabaseObjectClass<VXDatabaseSessionInfo> {
 public:
  static constexpr const char* kClassName = "VXDatabaseSessionInfo";
  using VXDatabaseObjectClass::VXDatabaseObjectClass;

  std::string userId() const { return stringValue("userId"); }
  void setUserId(const std::string& id) { setValue("userId", platform::Value(id)); }
  std::optional<platform::Date> lastLocalSyncDate() const { return date("lastLocalSyncDate"); }
  void setLastLocalSyncDate(std::optional<platform::Date> d) { setDate("lastLocalSyncDate", d); }
  std::optional<platform::Date> lastServerSyncDate() const { return date("lastServerSyncDate"); }
  void setLastServerSyncDate(std::optional<platform::Date> d) { setDate("lastServerSyncDate", d); }
  const platform::coredata::ManagedObjectPtr& sessionInfo() const { return coreDataObject(); }

  // The session must live in this list's context.
  void addSession(const VXDatabaseSession& session);
  void removeSession(const VXDatabaseSession& session);
  // In no defined order.
  std::vector<VXDatabaseSession::Ptr> sessions() const;

 private:
  std::optional<platform::Date> date(std::string_view key) const;
  void setDate(std::string_view key, std::optional<platform::Date> d);
};
