/*
 * Declares the module that owns the current speed and the constants naming a sample's source.
 * Speeds from GPS and from a wheel sensor meet in one entry point, and state such as the last
 * wheel count carries over from one sensor reading to the next. Once startup has finished, the
 * module registers as a transformer so that it can handle the speed trace of uploads.
 */
#pragma once

#include <cstdint>
#include <memory>

#include "platform/foundation/notification_center.h"
#include "src/session/sensor/vx_sensor.h"
#include "src/session/vx_distance_module.h"
#include "src/session/vx_session_aware_object.h"

// These values are stored with each sample as its source type, so changing them would change the
// meaning of recorded data.
inline constexpr std::int64_t VXSpeedSourceTypeGPS = 1;
inline constexpr std::int64_t VXSpeedSourceTypeSpeedSensor = 2;

// Holds the session's current speed, stores every speed sample, takes speed and distance from
// a wheel sensor and pauses the session (trigger 2) while the wheel stands still.
class VXSpeedModule : public VXSessionAwareObject {
  VX_MODULE(VXSpeedModule, VX_DEPENDENCY(distanceModule))

 public:
  VXSpeedModule();
  ~VXSpeedModule() override;

  bool checkForCorrectConfiguration() override;
  void frameworkDidFinishStartup() override { registerSelfAsTransformer(); }

  // The single entry of a speed sample (m/s, source type, signal strength).
  void newSpeedData(float speed, std::int64_t type, float signalStrength);
  float currentSpeed() const { return currentSpeed_; }
  // Seconds per metre; 0 while standing.
  float currentPace() const { return currentSpeed_ > 0 ? 1.0f / currentSpeed_ : 0.0f; }
  const std::shared_ptr<VXSensor>& activeSensor() const { return activeSensor_; }
  // While this is true, newSpeedData ignores everything but the wheel sensor.
  bool isSpeedSensorConnected() const { return activeSensor_ && activeSensor_->isConnected(); }
  bool sessionAutoPausedBySensorSpeed() const { return sessionAutoPausedBySensorSpeed_; }
  std::int64_t lastWheelRevolutions() const { return lastWheelRevolutions_; }

  void notifiedNewDataForSensor(const std::shared_ptr<VXSensor>& sensor);
  void notifiedSensorStatusChangedForSensor(const std::shared_ptr<VXSensor>& sensor);

  // Transformer: the speed trace.
  void writeDatabaseObject(const std::shared_ptr<VXDatabaseSession>& database,
                           VXNetworkSession& network) override;
  void writeDatabaseObject(const std::shared_ptr<VXDatabaseSession>& database,
                           VXNetworkSession& network,
                           const VXSessionTransformationOptions& options) override;
  void writeNetworkObject(const VXNetworkSession& network,
                          const std::shared_ptr<VXDatabaseSession>& database) override;

  void sessionDidStart(const platform::Notification& n) override;
  void sessionDidResumeOld(const platform::Notification& n) override;
  void sessionWillPause(const platform::Notification& n) override;
  void sessionDidStop(const platform::Notification& n) override;
  void sessionDidReset(const platform::Notification& n) override;

  // Not owned, so it is locked at each use; if it is gone, wheel distance is dropped while speed
  // still works.
  std::weak_ptr<VXDistanceModule> distanceModule;

 private:
  // 0 until a first count arrives, and then no distance is added.
  std::int64_t lastWheelRevolutions_ = 0;
  // True from a pause requested for a still wheel until a positive speed or a session reset.
  bool sessionAutoPausedBySensorSpeed_ = false;
  float currentSpeed_ = 0;
  std::shared_ptr<VXSensor> activeSensor_;
};
