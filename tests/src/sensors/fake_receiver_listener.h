/*
 * Stands in for the audio-jack receiver, so that tests can play its status changes, heart beats
 * and plugging in by hand. The calls made by the code under test are merely counted, while the
 * test's own calls change the state first and then post the matching notification.
 */
#pragma once

#include <memory>

#include "src/framework/common/vx_notification_helpers.h"
#include "src/sensors/vx_kestravon_sensor_listener_interface.h"

namespace kv::test {

// The audio-jack receiver as the module and the locator see it: a heart-rate sensor of
// technology 2, a headset flag and a pairing counter.
class FakeReceiverListener : public VXKestravonSensorListenerInterface {
 public:
  FakeReceiverListener() {
    sensor->setSensorTechnology(VXSensorTechnologyAudioJack);
    sensor->setSignalStrength(1);
  }
  std::shared_ptr<VXSensor> heartrateSensor() const override { return sensor; }
  void startListening() override { ++starts; }
  void startPairing() override { ++pairings; }
  bool isKestravonDongleOrHeadsetPluggedIn() const override { return plugged; }

  // The status is written before the post because observers get the sensor itself and read the
  // status from it.
  void setStatus(std::uint64_t status) {
    sensor->setSensorStatus(status);
    notifications::postNotificationName(kNotifySensorStatusChangedForSensor,
                                        platform::Value(sensor));
  }
  void beat(float bpm) {
    sensor->setCurrentSensorValue(bpm);
    notifications::postNotificationName(kNotifyNewDataForSensor, platform::Value(sensor));
  }
  void plugIn() {
    // Setting this flag directly, without plugIn, gives a receiver that was plugged in beforehand
    // and announces nothing.
    plugged = true;
    notifications::postNotificationName(kNotifyKestravonDongleOrHeadphonesConnected);
  }

  std::shared_ptr<VXSensor> sensor = std::make_shared<VXSensor>();
  bool plugged = false;
  int starts = 0;
  int pairings = 0;
};

}  // namespace kv::test
