/*
 * Finds a zone by the first border above the value: borders 100, 120, 140 put 120 in zone 1.
 */
#include "src/session/zones/vx_f_base_zones_helper.h"

std::vector<double> VXFBaseZonesHelper::zonesForSession(const std::shared_ptr<VXDatabaseSession>&) {
  return {};
}

int VXFBaseZonesHelper::zoneForValue(float value, std::span<const double> borders) {
  for (std::size_t i = 0; i < borders.size(); ++i) {
    if (borders[i] > value)
      return static_cast<int>(i) - 1;
  }
  return -1;
}
