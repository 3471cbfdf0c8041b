#pragma once

#include <memory>
#include <optional>

#include "platform/location/location.h"
#include "platform/location/location_manager.h"

// The maps' one location manager: made on first use, asking for "when in use"
// authorization once. Main thread.
class VXUMapLocationAccess {
 public:
  static std::shared_ptr<platform::LocationManager> sharedManager();
  // The location services' last fix, none before the first.
  static std::optional<platform::Location> lastKnownLocation();
  // Tests: forget the manager.
  static void reset();
};
