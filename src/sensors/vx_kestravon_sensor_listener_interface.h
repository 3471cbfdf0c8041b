#pragma once

#include <memory>

#include "src/session/sensor/vx_sensor.h"

// What the sensor module and the heart-rate device locator use of the audio-jack receiver's
// listener; the receiver's listener implements it.
class VXKestravonSensorListenerInterface {
 public:
  virtual ~VXKestravonSensorListenerInterface() = default;
  // The receiver as a heart-rate sensor of technology 2.
  virtual std::shared_ptr<VXSensor> heartrateSensor() const = 0;
  virtual void startListening() = 0;
  // Starts a strap pairing; its end stores the strap code and reports the sensor connected.
  virtual void startPairing() = 0;
  // The audio route names a headset (the receiver or headphones).
  virtual bool isKestravonDongleOrHeadsetPluggedIn() const = 0;
};
