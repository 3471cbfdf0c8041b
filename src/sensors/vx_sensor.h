#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/foundation/object.h"
#include "platform/foundation/value.h"
#include "src/sensors/vx_sensor_hardware_info.h"

// Posted on the main queue with the sensor as user object whenever it delivers a value.
inline constexpr const char* kNotifyNewDataForSensor = "kNotifyNewDataForSensor";
// Posted on the main queue with the sensor as user object when its status changes.
inline constexpr const char* kNotifySensorStatusChangedForSensor =
    "kNotifySensorStatusChangedForSensor";

inline constexpr std::uint64_t VXSensorTypeHeartRate = 0;
inline constexpr std::uint64_t VXSensorTypeSpeed = 1;
inline constexpr std::uint64_t VXSensorStatusConnected = 2;

// A fitness sensor: its kind, status and latest reading.
class VXSensor : public platform::Object {
 public:
  std::uint64_t sensorType() const { return sensorType_; }
  void setSensorType(std::uint64_t type) { sensorType_ = type; }
  std::uint64_t sensorStatus() const { return sensorStatus_; }
  void setSensorStatus(std::uint64_t status) { sensorStatus_ = status; }
  bool isConnected() const { return sensorStatus_ == VXSensorStatusConnected; }
  // Beats per minute for a heart-rate sensor, wheel revolutions per minute for a speed sensor.
  float currentSensorValue() const { return currentSensorValue_; }
  void setCurrentSensorValue(float value) { currentSensorValue_ = value; }
  float signalStrength() const { return signalStrength_; }
  void setSignalStrength(float strength) { signalStrength_ = strength; }
  // A speed sensor keeps "accumWheelRevolutions" here.
  const platform::Dictionary& additionalSensorValues() const { return additionalSensorValues_; }
  void setAdditionalSensorValues(platform::Dictionary values) {
    additionalSensorValues_ = std::move(values);
  }
  // The accumulated wheel revolutions; nullopt when the sensor reports none.
  std::optional<std::int64_t> accumWheelRevolutions() const;
  // nullptr until the source knows the hardware.
  const std::shared_ptr<VXSensorHardwareInfo>& hardwareInfo() const { return hardwareInfo_; }
  void setHardwareInfo(std::shared_ptr<VXSensorHardwareInfo> info) {
    hardwareInfo_ = std::move(info);
  }

 private:
  std::uint64_t sensorType_ = VXSensorTypeHeartRate;
  std::uint64_t sensorStatus_ = 0;
  float currentSensorValue_ = 0;
  float signalStrength_ = 0;
  platform::Dictionary additionalSensorValues_;
  std::shared_ptr<VXSensorHardwareInfo> hardwareInfo_;
};
