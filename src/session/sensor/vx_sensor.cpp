/*
 * Reads the wheel count from a sensor's loosely typed extra values and turns status codes into
 * text.
 */
#include "src/session/sensor/vx_sensor.h"

#include <cmath>

std::optional<std::int64_t> VXSensor::accumWheelRevolutions() const {
  auto it = additionalSensorValues_.find("accumWheelRevolutions");
  if (it == additionalSensorValues_.end() || !it->second.isNumber())
    return std::nullopt;
  // NaN and infinity have no integer value, so they count as no reading.
  if (it->second.isReal() && !std::isfinite(it->second.doubleValue()))
    return std::nullopt;
  return it->second.integerValue();
}

std::string VXSensor::stringForSensorStatus(int status) {
  switch (status) {
    case 0:
      return "not connected";
    case 1:
      return "listening";
    case 2:
      return "connected";
    default:
      return "unknown status";
  }
}
