#pragma once

#include <cstdint>
#include <memory>
#include <random>

#include "platform/foundation/object.h"
#include "src/session/sensor/vx_sensor.h"

namespace platform {
class Timer;
}

// A development source: one sensor that connects and then delivers wandering (or fixed)
// values without hardware, from seeded randomness so runs repeat. Main run loop.
class VXSimulatorSensorListener : public platform::Object {
 public:
  static constexpr int kRandomWalk = 0;
  static constexpr int kFixedValues = 1;

  static std::shared_ptr<VXSimulatorSensorListener> create(std::uint64_t sensorType,
                                                           std::uint32_t seed = 1);
  ~VXSimulatorSensorListener() override;
  std::string className() const override { return "VXSimulatorSensorListener"; }

  // Listening after 1 s, connected 2 s later, the mean value 1 s after that, then a value
  // every 2 s.
  void startListening();
  const std::shared_ptr<VXSensor>& sensor() const { return sensor_; }
  int simulatorType() const { return simulatorType_; }
  void setSimulatorType(int type) { simulatorType_ = type; }
  float minValue() const { return minValue_; }
  float maxValue() const { return maxValue_; }

  void beginBeatttt();
  void setAverageSensorValue();
  void generateHeartBeatttt();
  void nextRoll();
  void rollAdditionalValues();

 private:
  VXSimulatorSensorListener(std::uint64_t sensorType, std::uint32_t seed);
  void after(double seconds, void (VXSimulatorSensorListener::*step)());
  void postStatus();

  std::shared_ptr<VXSensor> sensor_;
  bool directionIsUp_ = true;
  float minValue_ = 0;
  float maxValue_ = 0;
  std::int64_t additionalValue_ = 0;
  int simulatorType_ = kRandomWalk;
  std::mt19937 random_;
  std::shared_ptr<platform::Timer> timer_;
};
