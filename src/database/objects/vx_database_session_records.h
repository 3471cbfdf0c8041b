#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "src/database/core/vx_database_object.h"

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
  std::int32_t duration() const {
    return int32Value("duration");
  }
  void setDuration(std::int32_t v) {
    setValue("duration", platform::Value(v));
  }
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

  static Ptr sessionWithGlobalId(std::int64_t globalId);

  // Info records, found or created by the session's identifier and bound to its saves.
  std::shared_ptr<VXDatabaseAdditionalSessionInfo> additionInfo();
  std::shared_ptr<VXDatabaseLiveTrackingInfo> liveTrackingInfo();

 private:
  std::map<std::string, std::shared_ptr<VXDatabaseObject>> infoCache_;
};
