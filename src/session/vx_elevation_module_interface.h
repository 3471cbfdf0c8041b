#pragma once

#include "platform/location/location.h"
#include "src/framework/core/vx_framework_module.h"

class VXDatabaseLocation;

// What the GPS module needs of the elevation module. The container injects the module
// registered as "VXElevationModule"; without one every elevation is unknown (-32768).
class VXElevationModuleInterface : public VXFrameworkModule {
 public:
  static constexpr const char* kClassName = "VXElevationModule";
  static constexpr float kUndefinedElevation = -32768.0f;

  // A fix outside the session (or rejected for its accuracy).
  virtual void calculateElevationForCLLocation(const platform::Location& fix) = 0;
  // The elevation of a stored location of the running session; updates the session's gain and
  // loss.
  virtual float calculateElevationForLocation(VXDatabaseLocation& location,
                                              const platform::Location& fix) = 0;
  virtual float currentElevation() const = 0;
};
