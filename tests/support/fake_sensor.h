#pragma once

#include <cstdint>
#include <memory>

#include "src/framework/common/vx_notification_helpers.h"
#include "src/session/sensor/vx_sensor.h"

namespace kv::test {

// A wheel (speed) sensor that posts its readings and status as the sensor subsystem does.
class FakeSpeedSensor {
 public:
  FakeSpeedSensor() { sensor->setSensorType(VXSensorTypeSpeed); }

  void setStatus(std::uint64_t status) {
    sensor->setSensorStatus(status);
    notifications::postNotificationName(kNotifySensorStatusChangedForSensor,
                                        platform::Value(sensor));
  }
  // Revolutions per minute and the accumulated revolution counter.
  void read(float rpm, std::int64_t revolutions, float signal = 0.8f) {
    sensor->setCurrentSensorValue(rpm);
    sensor->setSignalStrength(signal);
    sensor->setAdditionalSensorValues({{"accumWheelRevolutions", platform::Value(revolutions)}});
    notifications::postNotificationName(kNotifyNewDataForSensor, platform::Value(sensor));
  }

  std::shared_ptr<VXSensor> sensor = std::make_shared<VXSensor>();
};

// A heart-rate strap that posts its readings (beats per minute) and status as the sensor
// subsystem does.
class FakeHeartRateSensor {
 public:
  FakeHeartRateSensor() { sensor->setSensorType(VXSensorTypeHeartRate); }

  void setStatus(std::uint64_t status) {
    sensor->setSensorStatus(status);
    notifications::postNotificationName(kNotifySensorStatusChangedForSensor,
                                        platform::Value(sensor));
  }
  void read(float bpm, float signal = 0.9f) {
    sensor->setCurrentSensorValue(bpm);
    sensor->setSignalStrength(signal);
    notifications::postNotificationName(kNotifyNewDataForSensor, platform::Value(sensor));
  }

  std::shared_ptr<VXSensor> sensor = std::make_shared<VXSensor>();
};

}  // namespace kv::test
