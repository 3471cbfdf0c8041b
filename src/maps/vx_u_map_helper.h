#pragma once

#include "src/maps/vx_u_map_types.h"

class VXUMapHelper {
 public:
  // The box around the locations: northeast (largest latitude and longitude),
  // then southwest. Locations that are not numbers are left out; without any
  // the box stays inverted: (-90, -180) and (90, 180).
  static VXUMapRegion regionForLocationArray(const VXUMapLocationArray& locations);
};
