#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/foundation/date.h"
#include "platform/foundation/notification_center.h"
#include "src/database/objects/vx_database_user.h"
#include "src/session/sensor/vx_sensor.h"
#include "src/session/sensor/vx_sensor_module_interface.h"
#include "src/session/vx_session_aware_object.h"
#include "src/user/vx_user_module.h"

class VXDatabaseHeartRateInfo;

// Posted on the main queue after every heart-rate reading; user object: the current heart rate
// (an integer, 0 when there is none).
inline constexpr const char* kNotifyHeartrateNewData = "kNotifyHeartrateNewData";

// Turns the heart-rate sensor's readings into the running session's heart-rate values: the
// current heart rate (the mean of the last 5 s of plausible readings), a stored point at most
// every 5 s, the time-weighted average and the maximum, the user's zones copied into the session
// and a spoken cue when the zone changes. Main thread, except that readings may come from
// another thread into the locked short-term buffer.
class VXHeartRateModule : public VXSessionAwareObject {
  VX_MODULE(VXHeartRateModule, VX_DEPENDENCY(userModule))

 public:
  static constexpr std::int32_t kMinValidHeartRate = 31;
  static constexpr std::int32_t kMaxValidHeartRate = 239;
  static constexpr std::int64_t kShortTermWindowMillis = 5000;
  static constexpr double kSaveInterval = 5.0;           // s between stored points
  static constexpr double kZoneFeedbackInterval = 10.0;  // s between spoken zone changes

  VXHeartRateModule();
  ~VXHeartRateModule() override;

  std::weak_ptr<VXUserModule> userModule;
  // Set by whoever owns the sensor module; only read when a session stops.
  std::weak_ptr<VXSensorModuleInterface> sensorModule;

  bool checkForCorrectConfiguration() override;
  void frameworkDidFinishStartup() override;

  std::int32_t currentHeartrate() const { return currentHeartrate_; }
  bool isSensorConnected() const { return activeSensor_ && activeSensor_->isConnected(); }
  const std::shared_ptr<VXSensor>& activeSensor() const { return activeSensor_; }
  const VXHeartRateZones& zones() const { return zones_; }
  VXHeartRateZones updateHeartRateZonesForUser(const std::shared_ptr<VXDatabaseUser>& user);
  VXHeartRateZones updateHeartRateZonesForCurrentUser();
  // The zones become the user's displayable ones; all 0 without a user.
  void onUserLogin(const std::shared_ptr<VXDatabaseUser>& user);

  // The session values (saved with the module states).
  std::int32_t maxHeartrate() const { return maxHeartrate_; }
  float sumHeartrate() const { return sumHeartrate_; }
  float averageHeartrate() const { return averageHeartrate_; }
  std::int32_t prevDisplayAvgHeartrateDuration() const { return prevDisplayAvgHeartrateDuration_; }
  std::int32_t invalidDuration() const { return invalidDuration_; }
  const std::optional<platform::Date>& lastSavedHeartRateTimestamp() const {
    return lastSavedHeartRateTimestamp_;
  }
  std::int32_t lastHRZone() const { return lastHRZone_; }
  platform::Date lastVFBTimestamp() const { return lastVFBTimestamp_; }

  void notifyNewDataForSensor(const std::shared_ptr<VXSensor>& sensor);
  void notifySensorStatusChangedForSensor(const std::shared_ptr<VXSensor>& sensor);
  // Drops readings older than 5 s; the truncated mean of the rest, 0 when none is left.
  std::int32_t getShortTermAverageHeartRate();
  void saveCurrentHeartRateAndCalculateAvgAndMaxHR();
  void checkZoneSwitchingVoiceFeedback();
  void resetSessionData();
  // 1 to 5, each zone up to and including its upper border (zone 1 from its lower one); -1
  // outside.
  static std::int32_t zoneForHeartRate(std::int32_t heartRate, const VXHeartRateZones& zones);

  // Transformer: the heart-rate trace with its zones, average and maximum.
  void writeDatabaseObject(const std::shared_ptr<VXDatabaseSession>& database,
                           VXNetworkSession& network) override;
  void writeDatabaseObject(const std::shared_ptr<VXDatabaseSession>& database,
                           VXNetworkSession& network,
                           const VXSessionTransformationOptions& options) override;
  void writeNetworkObject(const VXNetworkSession& network,
                          const std::shared_ptr<VXDatabaseSession>& database) override;
  void writeAdditionalInfoFromNetworkObject(
      const VXNetworkSession& network,
      const std::shared_ptr<VXDatabaseSession>& database) override;

  void sessionWillStart(const platform::Notification& n) override;
  void sessionDidStart(const platform::Notification& n) override;
  void sessionDidResumeOld(const platform::Notification& n) override;
  void sessionWillStop(const platform::Notification& n) override;
  void sessionDidStop(const platform::Notification& n) override;
  void sessionDidReset(const platform::Notification& n) override;

 private:
  struct Reading {
    std::int64_t unixTimestamp;  // ms of the clock's steady time
    std::int32_t heartRate;
  };

  // Adds one stored interval, ending at session duration `duration`, to the session values.
  void accountStoredPoint(std::int32_t heartRate, std::int32_t duration);
  void writeSessionValues(VXDatabaseHeartRateInfo& info) const;
  // The values of the points the session already stored, after a restart of the app.
  void rebuildSessionDataFromStoredPoints();
  void recordSensorHardwareInfo(VXDatabaseHeartRateInfo& info);
  std::shared_ptr<VXDatabaseUser> currentUser() const;

  std::int32_t currentHeartrate_ = 0;
  std::int32_t maxHeartrate_ = 0;
  std::int32_t lastHRZone_ = 0;
  float sumHeartrate_ = 0;
  float averageHeartrate_ = 0;
  std::int32_t prevDisplayAvgHeartrateDuration_ = 0;
  std::int32_t invalidDuration_ = 0;
  std::shared_ptr<VXSensor> activeSensor_;
  platform::Date lastVFBTimestamp_{0.0};
  std::optional<platform::Date> lastSavedHeartRateTimestamp_;
  VXHeartRateZones zones_{};
  std::mutex bufferMutex_;
  std::vector<Reading> shortTermAverageBuffer_;
};
