/*
 * Turns sensor-kit readings into values on shared VXSensor objects and announces them. When the
 * kit reports data, hardwareConnectorHasData looks up the primary connection per kit code and
 * calls the matching intake method, which marks the sensor connected, copies the reading in and
 * posts it. Wheel and crank readings first pass a gate that drops a repeated count, and one-shot
 * timers bring speed, cadence and heart rate back to zero when fresh readings stop. These methods
 * share the last counts, the timers and the sensors as plain fields, so calls must stay on one
 * thread. The object must be owned by a shared_ptr, as create returns it, because the timers take
 * a weak reference to it.
 */
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/notification_center.h"
#include "platform/sensorkit/hardware_connector.h"
#include "platform/sensorkit/sensor_connection.h"
#include "src/session/sensor/vx_sensor.h"
#include "src/session/vx_session_aware_object.h"

namespace platform {
// A forward declaration is enough here because the timers are held through shared_ptr; code that
// calls a timer needs the full type.
class Timer;
}

// Kit sensor-type codes (the kit's own numbers).
inline constexpr std::uint32_t kVXKitCodeBikeSpeed = 2;
inline constexpr std::uint32_t kVXKitCodeBikeCadence = 4;
// One connection under this code feeds two sensors, speedSensor_ and cadenceSensor_.
inline constexpr std::uint32_t kVXKitCodeBikeSpeedCadence = 8;
inline constexpr std::uint32_t kVXKitCodeFootpod = 16;
inline constexpr std::uint32_t kVXKitCodeHeartrate = 32;
inline constexpr std::uint32_t kVXKitCodeDisplay = 0x800000;

// Drives the sensor kit for ANT+ and Bluetooth LE sensors: one VXSensor per activated type,
// a kit connection per type with retries, statuses from the kit's connector and connection
// states, pairing of connected devices, data intake with time-outs. Main thread: the kit calls
// it on the main run loop, and every notification is posted through the main queue.
class VXWahooSensorListener : public VXSessionAwareObject,
                              public platform::HardwareConnectorDelegate,
                              public platform::SensorConnectionDelegate {
 public:
  static constexpr int kMaxConnectionRetries = 5;
  static constexpr double kRetryDelay = 1.0;
  static constexpr double kDataPollInterval = 2.0;
  // Seconds without a new wheel revolution before the speed is set to zero. At 3 s, a wheel
  // turning slower than 20 rpm can time out between two revolutions.
  static constexpr double kSpeedTimeout = 3.0;
  // The same rule for the crank: a shorter time-out shows a stop sooner but makes slow pedalling
  // read as zero, and 3 s puts that limit at 20 rpm.
  static constexpr double kCadenceTimeout = 3.0;
  // Counted from the last heart-rate reading of whatever value, not from the last change, so a
  // steady pulse does not time out.
  static constexpr double kHeartrateTimeout = 10.0;
  // Beat events more than 5 s apart (in 1/1024 s) make a reading stale.
  static constexpr std::uint16_t kStaleBeatGap = 5120;
  // An unpaired sensor does not join a session older than this (ms).
  static constexpr std::int64_t kUnpairedSensorSessionLimit = 180000;

  // Uses the process's kit connector unless one is given.
  static std::shared_ptr<VXWahooSensorListener> create(
      std::shared_ptr<platform::HardwareConnector> connector = nullptr);
  ~VXWahooSensorListener() override;
  std::string className() const override { return "VXWahooSensorListener"; }

  // These getters share ownership and can return null; the data methods test the same fields
  // before using them.
  std::shared_ptr<VXSensor> heartrateSensor() const { return heartrateSensor_; }
  std::shared_ptr<VXSensor> speedSensor() const { return speedSensor_; }
  std::shared_ptr<VXSensor> cadenceSensor() const { return cadenceSensor_; }
  std::shared_ptr<VXSensor> strideSensor() const { return strideSensor_; }
  std::shared_ptr<VXSensor> displaySensor() const { return displaySensor_; }
  bool listenForHeartrateSensor() const { return listenForHeartrateSensor_; }
  bool listenForSpeedSensor() const { return listenForSpeedSensor_; }
  bool listenForCadenceSensor() const { return listenForCadenceSensor_; }
  bool listenForStrideSensor() const { return listenForStrideSensor_; }
  bool listenForDisplaySensor() const { return listenForDisplaySensor_; }
  // Chooses the intake path for bike data: when true the combined connection is read, when false
  // the separate speed and cadence connections are.
  bool useCombinedSpeedCadenceSensor() const { return useCombinedSpeedCadenceSensor_; }
  const std::shared_ptr<platform::HardwareConnector>& connector() const { return connector_; }
  // Failed connection requests per kit code.
  const std::map<std::uint32_t, int>& failedSensorConnectionRequest() const {
    return failedSensorConnectionRequest_;
  }

  // Each runs once.
  void activateHeartrateSensor();
  void activateSpeedSensor();
  void activateCadenceSensor();
  void activateStrideSensor();
  void activateDisplaySensor();

  // Starts once: a connector that already has a delegate is left alone.
  void startListening();
  void stopListening();
  void connectSensors();
  void connectToSensorOfType(std::uint32_t kitCode);
  void reconnectAfterDelayToSensorOfType(std::uint32_t kitCode);
  void sensorStatusChangedTo(const std::shared_ptr<VXSensor>& sensor, std::uint64_t status);
  void updateAllSensorsWithStatus(std::uint64_t status);
  void resetPairedSensorsOfType(std::uint64_t sensorType);
  void resetPairedSensors();
  void disconnectAllPairedSensorsOfType(std::uint32_t kitCode);
  void disconnectAllPairedSensors();
  void removeAllPairedSensorsOfType(std::uint32_t kitCode);

  std::shared_ptr<platform::SensorConnection> wahooSensorConnectionForSensor(
      const std::shared_ptr<VXSensor>& sensor) const;
  // Callers must handle null: the intake methods look the connection up again for themselves and
  // return when there is none.
  std::shared_ptr<platform::SensorConnection> getPrimarySensorConnection(
      std::uint32_t kitCode) const;
  bool isSensorPairedOfType(std::uint32_t kitCode) const;
  bool isAntPlusDongleConnected() const;
  bool isDongleConnected() const { return isAntPlusDongleConnected(); }
  bool isBTLEEnabled() const;
  bool hasDeviceBTLESupport() const;
  bool isCommunicationHardwareConnected() const;
  // 1 while the kit's Bluetooth LE radio is on, else 0.
  std::uint64_t sensorStatusNotConnected() const;

  // Data intake.
  void newHeartrateDataInHardwareConnector();
  // Needs both the listen flag and the sensor; without either it returns before the status or the
  // connection is touched. The heart-rate, cadence and stride methods begin the same way.
  void newSpeedDataInHardwareConnector();
  void newCadenceDataInHardwareConnector();
  // Unlike the single-sensor methods, this updates status and device id on whichever of the two
  // sensors exists, and tests the listen flags only before passing on each half of the reading.
  void newSpeedCadenceDataInHardwareConnector();
  void newStrideDataInHardwareConnector();
  // Gate for wheel readings: sensorCount is compared with the previous count, and an equal one is
  // neither stored in the sensor nor posted. sensorTime is recorded but has no part in that
  // decision.
  void notifyObserversWithCurrentWheelRPM(std::uint16_t rpm,
                                          std::uint64_t accumWheelRevolutions,
                                          double sensorTime,
                                          std::uint64_t sensorCount,
                                          float signalStrength);
  // Skips the repeated-count test. speedTimeout needs this entry because its zero speed comes with
  // an unchanged revolution total.
  void notifyObserversAfterChecksWithCurrentWheelRPM(std::uint16_t rpm,
                                                     std::uint64_t accumWheelRevolutions,
                                                     float signalStrength);
  // The parameter order differs from the wheel version: the accumulated total is last here and
  // second there. It has the same type as sensorCount, so swapping the two compiles silently.
  void notifyObserversWithCurrentCrankRPM(std::uint8_t rpm,
                                          double sensorTime,
                                          std::uint64_t sensorCount,
                                          float signalStrength,
                                          std::uint64_t accumCrankRev);
  void notifyObserversAfterChecksWithCurrentCrankRPM(std::uint8_t rpm,
                                                     float signalStrength,
                                                     std::uint64_t accumCrankRev);
  // Each reset cancels the pending timer of its kind and starts a new full interval, so at most
  // one per kind is tracked.
  void resetSpeedTimeoutTimer();
  void resetCadenceTimeoutTimer();
  void resetHeartRateTimeoutTimer();
  void speedTimeout();
  void cadenceTimeout();
  void heartrateTimeout();
  // Drops the description objects rather than emptying them; the next reading that applies
  // hardware information creates a new one. A null sensor or an unlisted code is ignored.
  void clearSensorHardwareInfosForType(std::uint32_t kitCode);
  void clearSensorHardwareInfos();

  // Bluetooth LE: min(|e| / 100, 1.28) of the signal efficiency e; ANT+: e as reported.
  static float getSensorSignalStrength(const platform::SensorConnection& connection);
  static float signalStrengthFor(bool btle, float efficiency);
  // The beat event at beatTime is stale after the one at lastTime (same count, or > 5 s apart
  // across the 16-bit wrap).
  static bool isStaleHeartbeat(std::uint64_t count,
                               std::uint16_t beatTime,
                               std::uint64_t lastCount,
                               std::uint16_t lastTime);
  // Edits the given object in place, so whoever shares it sees the new text.
  static void setBTLEHardwareInfo(VXSensorHardwareInfo& info, const platform::BTLECommonData& data);
  static void setANTPlusHardwareInfo(VXSensorHardwareInfo& info,
                                     const platform::ANTCommonData& data);
  // Kit code of a sensor type (0 above 4); sensor technology of a kit network type.
  static std::uint32_t wfSensorTypeForESensorType(std::uint64_t sensorType);
  static std::uint64_t sensorTechnologyForWFNetworkType(int networkType);
  static std::string stringForWFSensorConnectionStatus(int status);
  static std::string stringForWFSensorType(std::uint32_t kitCode);
  static std::string stringForWFHardwareConnectorState(std::optional<std::uint32_t> state);

  // Kit callbacks.
  void hardwareConnectorConnectedSensor(
      platform::HardwareConnector& connector,
      const std::shared_ptr<platform::SensorConnection>& connection) override;
  void hardwareConnectorStateChanged(platform::HardwareConnector& connector,
                                     std::uint32_t state) override;
  void hardwareConnectorHasData(platform::HardwareConnector& connector) override;
  void connectionStateChanged(platform::SensorConnection& connection,
                              platform::SensorConnectionStatus status) override;

  void sessionDidReset(const platform::Notification& notification) override;
  void didEnterBackground();
  void willEnterForeground();

 private:
  explicit VXWahooSensorListener(std::shared_ptr<platform::HardwareConnector> connector);
  std::shared_ptr<VXSensor> makeSensor(std::uint64_t type);
  void postOnMainQueue(const char* name, platform::Value userObject);
  void postNewData(const std::shared_ptr<VXSensor>& sensor);
  void registerNotifications();
  void unregisterNotifications();
  void notifiedWahooBTLEEnabledChanged(bool enabled);
  void notifiedBtleHeartRateEnabledChanged(bool enabled);
  void notifiedWahooDisplayEnabledChanged(bool enabled);
  void applyHeartRateSensorHardwareInfo(platform::SensorConnection& connection,
                                        const platform::SensorData& data);
  // Needs both halves of a combined reading; with only speed or only cadence present, neither
  // description is touched.
  void applySpeedCadenceSensorHardwareInfo(const platform::SensorData& data);
  void applyAntHardwareInfo(const std::shared_ptr<VXSensor>& sensor,
                            const platform::SensorData& data);
  // Takes the timer field by reference because it replaces the field's value, and returns the new
  // timer as well.
  std::shared_ptr<platform::Timer> restartTimer(std::shared_ptr<platform::Timer>& timer,
                                                double seconds,
                                                void (VXWahooSensorListener::*fire)());
  std::string retryKey(std::uint32_t kitCode) const;

  std::shared_ptr<platform::HardwareConnector> connector_;
  std::shared_ptr<VXSensor> heartrateSensor_, speedSensor_, cadenceSensor_, strideSensor_,
      displaySensor_;
  bool listenForHeartrateSensor_ = false;
  bool listenForSpeedSensor_ = false;
  bool listenForCadenceSensor_ = false;
  bool listenForStrideSensor_ = false;
  bool listenForDisplaySensor_ = false;
  bool useCombinedSpeedCadenceSensor_ = false;
  // Beat count and beat time of the previous reading, updated together even for a stale one, so
  // that the next beat is judged against its direct predecessor.
  std::uint64_t lastHeartrateSensorCount_ = 0;
  std::uint16_t lastHeartrateSensorTime_ = 0;
  // Starts at 0, so a first reading whose count is 0 is taken as a repeat and not posted. The
  // cadence and stride counts behave alike.
  std::uint64_t lastSpeedSensorCount_ = 0;
  double lastSpeedSensorTime_ = 0;
  std::uint64_t lastCadenceSensorCount_ = 0;
  double lastCadenceSensorTime_ = 0;
  std::uint64_t lastStrideSensorCount_ = 0;
  double lastStrideSensorTime_ = 0;
  // Null while no time-out is pending: each time-out method clears its own timer after use. Stride
  // has no timer.
  std::shared_ptr<platform::Timer> speedTimeoutTimer_, cadenceTimeoutTimer_,
      heartrateTimeoutTimer_;
  bool reEnableBtleWhenEnterForeground_ = false;
  bool started_ = false;
  std::map<std::string, std::uint32_t> currentStateOfHardwareConnectors_;
  std::map<std::uint32_t, int> failedSensorConnectionRequest_;
  std::vector<platform::ObserverToken> applicationTokens_;
};
