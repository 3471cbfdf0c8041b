#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/object.h"
#include "platform/foundation/value.h"
#include "src/session/sensor/vx_sensor_hardware_info.h"
#include "src/session/sensor/vx_sensor_notifications.h"

// ESensorType: what a sensor measures.
inline constexpr std::uint64_t VXSensorTypeHeartRate = 0;
inline constexpr std::uint64_t VXSensorTypeSpeed = 1;
inline constexpr std::uint64_t VXSensorTypeCadence = 2;
inline constexpr std::uint64_t VXSensorTypeStride = 3;
inline constexpr std::uint64_t VXSensorTypeWatchDisplay = 4;

// ESensorStatus.
inline constexpr std::uint64_t VXSensorStatusNotConnected = 0;
inline constexpr std::uint64_t VXSensorStatusListening = 1;
inline constexpr std::uint64_t VXSensorStatusConnected = 2;

// ESensorTechnology.
inline constexpr std::uint64_t VXSensorTechnologyUnknown = 0;
inline constexpr std::uint64_t VXSensorTechnologyBTLE = 1;
inline constexpr std::uint64_t VXSensorTechnologyAudioJack = 2;
inline constexpr std::uint64_t VXSensorTechnologyANTPlus = 3;

// Keys of additionalSensorValues.
inline constexpr const char* kAdditionalSensorValuesKeyAccumulatedWheelRevolutions =
    "accumWheelRevolutions";
inline constexpr const char* kAdditionalSensorValuesKeyAccumulatedCrankRevolutions =
    "accumCrankRevolutions";

// A fitness sensor: its kind, status and latest reading. Its source keeps one per sensor and
// posts the same object with every notification, so observers may hold it.
class VXSensor : public platform::Object {
 public:
  std::string className() const override { return "VXSensor"; }

  std::uint64_t sensorType() const { return sensorType_; }
  void setSensorType(std::uint64_t type) { sensorType_ = type; }
  std::uint64_t sensorStatus() const { return sensorStatus_; }
  void setSensorStatus(std::uint64_t status) { sensorStatus_ = status; }
  bool isConnected() const { return sensorStatus_ == VXSensorStatusConnected; }
  // Beats per minute, wheel or crank revolutions per minute, or the accumulated strides.
  float currentSensorValue() const { return currentSensorValue_; }
  void setCurrentSensorValue(float value) { currentSensorValue_ = value; }
  float signalStrength() const { return signalStrength_; }
  void setSignalStrength(float strength) { signalStrength_ = strength; }
  // The kit connection's device number; nullopt for the receiver.
  const std::optional<int>& deviceId() const { return deviceId_; }
  void setDeviceId(std::optional<int> id) { deviceId_ = id; }
  // Speed: "accumWheelRevolutions"; cadence: "accumCrankRevolutions"; stride: "distance",
  // "speed" and "cadence".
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
  std::uint64_t sensorTechnology() const { return sensorTechnology_; }
  void setSensorTechnology(std::uint64_t technology) { sensorTechnology_ = technology; }

  static std::string stringForSensorStatus(int status);

 private:
  std::uint64_t sensorType_ = VXSensorTypeHeartRate;
  float currentSensorValue_ = 0;
  std::uint64_t sensorStatus_ = VXSensorStatusNotConnected;
  float signalStrength_ = 0;
  std::optional<int> deviceId_;
  platform::Dictionary additionalSensorValues_;
  std::shared_ptr<VXSensorHardwareInfo> hardwareInfo_;
  std::uint64_t sensorTechnology_ = VXSensorTechnologyUnknown;
};
