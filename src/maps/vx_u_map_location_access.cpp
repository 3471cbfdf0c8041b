/*
 * Keeps one location manager in a function-local static and reads the latest fix through it.
 */
#include "src/maps/vx_u_map_location_access.h"

namespace {

std::shared_ptr<platform::LocationManager>& mapLocationManagerSlot() {
  static std::shared_ptr<platform::LocationManager> manager;
  return manager;
}

}  // namespace

std::shared_ptr<platform::LocationManager> VXUMapLocationAccess::sharedManager() {
  auto& manager = mapLocationManagerSlot();
  // After reset, the next call creates a manager and requests authorization again.
  if (!manager) {
    manager = platform::LocationManager::create();
    manager->requestWhenInUseAuthorization();
  }
  return manager;
}

std::optional<platform::Location> VXUMapLocationAccess::lastKnownLocation() {
  // May create the manager, so even this read can trigger the authorization request.
  auto manager = sharedManager();
  if (auto fix = manager->location())
    return fix;
  return platform::LocationServices::shared().lastLocation();
}

void VXUMapLocationAccess::reset() {
  mapLocationManagerSlot().reset();
}
