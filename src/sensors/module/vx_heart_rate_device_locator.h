#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/foundation/notification_center.h"
#include "platform/foundation/object.h"
#include "src/session/sensor/vx_sensor.h"

class VXHeartRateDeviceLocator;

// Kind of a connected heart-rate device.
using VXHeartRateDeviceType = std::uint64_t;
inline constexpr VXHeartRateDeviceType VXHeartRateDeviceTypeKestravonReceiver = 0;
inline constexpr VXHeartRateDeviceType VXHeartRateDeviceTypeAntPlus = 1;
inline constexpr VXHeartRateDeviceType VXHeartRateDeviceTypeKestravonBluetooth = 2;
inline constexpr VXHeartRateDeviceType VXHeartRateDeviceTypeBluetooth = 3;
inline constexpr VXHeartRateDeviceType VXHeartRateDeviceTypeNone = 4;

using VXHeartRateDeviceLocatorState = std::uint64_t;
inline constexpr VXHeartRateDeviceLocatorState VXHeartRateDeviceLocatorStateIdle = 0;
inline constexpr VXHeartRateDeviceLocatorState VXHeartRateDeviceLocatorStateSearching = 1;

// The locator's reports; a method left alone means the delegate does not take that report.
class VXHeartRateDeviceLocatorDelegate {
 public:
  virtual ~VXHeartRateDeviceLocatorDelegate() = default;
  virtual void heartRateDeviceLocatorDidFindHeartRateDevice(VXHeartRateDeviceLocator&,
                                                            VXHeartRateDeviceType) {}
  virtual void heartRateDeviceLocatorNoDeviceFoundTimeoutReached(VXHeartRateDeviceLocator&) {}
  virtual void heartRateDeviceLocatorDidFindUncodedHeartRateDevice(VXHeartRateDeviceLocator&) {}
  // The value: an integer 0 for an implausible receiver value, else the float value.
  virtual void heartRateDeviceLocatorHeartRateDeviceHasNewHeartrate(VXHeartRateDeviceLocator&,
                                                                    VXHeartRateDeviceType,
                                                                    const platform::Value&) {}
  // Something is plugged into the audio jack and no sensor is connected: ask the user, then
  // answer with continueKestravonDongleSearch. Returns false when the delegate does not ask.
  virtual bool heartRateDeviceLocatorHeadphonesOrKestravonDongleConnected(
      VXHeartRateDeviceLocator&) {
    return false;
  }
  virtual void heartRateDeviceLocatorStateChanged(VXHeartRateDeviceLocator&,
                                                  VXHeartRateDeviceLocatorState) {}
};

// Runs one search for a heart-rate device over the sensor module's two sources and reports what
// it finds; forwards the values of a connected heart-rate sensor. Main thread.
class VXHeartRateDeviceLocator : public platform::Object {
 public:
  static constexpr double kReceiverQuestionDelay = 5.0;
  static constexpr double kNoDeviceTimeout = 30.0;
  static constexpr float kMinReceiverHeartRate = 30;
  static constexpr float kMaxReceiverHeartRate = 240;

  // Observes the sensor notifications for its whole life and adopts a connected sensor.
  static std::shared_ptr<VXHeartRateDeviceLocator> create();
  ~VXHeartRateDeviceLocator() override;
  std::string className() const override { return "VXHeartRateDeviceLocator"; }

  void startSensorSearch();
  void stopSensorSearch();
  // Both search settings off; state and connected sensor stay.
  void resetAllConnections();
  // The user's answer to the receiver question.
  void continueKestravonDongleSearch(bool useReceiver);
  VXHeartRateDeviceType connectedSensorType() const;
  bool isConnectedSensorAKestravonSensor() const;

  const std::optional<int>& currentKestravonDongleChannel() const {
    return currentKestravonDongleChannel_;
  }
  const std::shared_ptr<VXSensor>& connectedSensor() const { return connectedSensor_; }
  VXHeartRateDeviceLocatorState currentState() const { return currentState_; }
  std::shared_ptr<VXHeartRateDeviceLocatorDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<VXHeartRateDeviceLocatorDelegate> delegate) {
    delegate_ = std::move(delegate);
  }

  static VXHeartRateDeviceType deviceTypeForSensor(const std::shared_ptr<VXSensor>& sensor);

 private:
  VXHeartRateDeviceLocator() = default;
  void setCurrentState(VXHeartRateDeviceLocatorState state);
  void reset();
  void checkForAlreadyConnectedSensor();
  void startBtleDeviceSearch();
  void stopBtleDeviceSearch();
  void startKestravonDongleDeviceSearch();
  void stopKestravonDongleDeviceSearch();
  void askIfDongleConnected();
  void scheduleTimeout();
  void sendOutTimeOutReachedError();
  void notifySensorStatusChangedForSensor(const std::shared_ptr<VXSensor>& sensor);
  void notifyNewDataForSensor(const std::shared_ptr<VXSensor>& sensor);
  void notifyDongleConnected();
  void registerNotifications();
  void registerSearchNotifications();
  void unregisterSearchNotifications();

  std::weak_ptr<VXHeartRateDeviceLocatorDelegate> delegate_;
  VXHeartRateDeviceLocatorState currentState_ = VXHeartRateDeviceLocatorStateIdle;
  std::optional<int> currentKestravonDongleChannel_;
  std::shared_ptr<VXSensor> connectedSensor_;
  platform::ObserverToken statusToken_, dataToken_, pluggedToken_;
};
