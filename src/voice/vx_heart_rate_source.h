#pragma once

#include <cstdint>

// What the voice coach needs of the heart-rate module: the current heart rate in beats per
// minute, 0 without a sensor value.
class VXCurrentHeartRateSource {
 public:
  virtual ~VXCurrentHeartRateSource() = default;
  virtual std::int32_t currentHeartrate() const = 0;
};
