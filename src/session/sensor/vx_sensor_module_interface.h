#pragma once

#include <memory>

#include "src/session/sensor/vx_sensor.h"

// What the session modules need of the sensor module: the heart-rate sensor of each of its
// listeners (the sensor kit's and the audio-jack receiver's), nullptr when it has none.
class VXSensorModuleInterface {
 public:
  virtual ~VXSensorModuleInterface() = default;
  virtual std::shared_ptr<VXSensor> wahooListenerHeartrateSensor() const = 0;
  virtual std::shared_ptr<VXSensor> kestravonListenerHeartrateSensor() const = 0;
};
