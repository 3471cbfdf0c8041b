#pragma once

#include <memory>
#include <optional>

#include "platform/foundation/object.h"
#include "platform/location/location.h"
#include "src/framework/filters/filter.h"
#include "src/framework/filters/filter_chain.h"

class VXDatabaseLocation;

// A fix with the session's distance and duration at that fix.
struct VXInternalLocation {
  platform::Location gpsLocation;
  double sessionDistanceInMeter = 0;
  double sessionDurationInMilliseconds = 0;

  static VXInternalLocation locationFromCLLocation(const platform::Location& fix,
                                                   const VXDatabaseLocation& stored);
};

// Blends the speed from distance over session time with the platform's GPS speed: below the
// lower bound the first, above the upper the second, weighted in between.
class VXHybridSpeed {
 public:
  float speedFromLocation(const VXInternalLocation& location);

  bool useDistanceFromSession = false;
  double lowerBoundSTSpeedOnly = 2.777777910232544;
  double upperBoundGPSSpeedOnly = 5.555555820465088;
  std::optional<VXInternalLocation> lastLocation;
};

// One speed per accepted fix: the hybrid speed smoothed by a chain of filters that levels
// anything below 2 km/h to 0.
class VXSpeedCalculator : public platform::Object {
 public:
  // The device's platform code picks the chain (the oldest phones get a plain average).
  explicit VXSpeedCalculator(unsigned platformType);
  VXSpeedCalculator();

  float speedFromLocation(const VXInternalLocation& location);
  // Resets the filters; the hybrid speed keeps its last input.
  void reset();
  void setUseDistanceFromSession(bool use) { hybridSpeed_.useDistanceFromSession = use; }
  void setSpeedLowerBound(double lower, double upper) {
    hybridSpeed_.lowerBoundSTSpeedOnly = lower;
    hybridSpeed_.upperBoundGPSSpeedOnly = upper;
  }
  const VXFilterChain& filterChain() const { return *filterChain_; }
  const VXHybridSpeed& hybridSpeed() const { return hybridSpeed_; }

 private:
  std::shared_ptr<VXFilterChain> filterChain_ = std::make_shared<VXFilterChain>();
  VXHybridSpeed hybridSpeed_;
};
