/*
 * Computes the bounding box of a location list in one pass.
 */
#include "src/maps/vx_u_map_helper.h"

#include <algorithm>

VXUMapRegion VXUMapHelper::regionForLocationArray(const VXUMapLocationArray& locations) {
  // Starts inverted so the first valid location sets all four edges: latitudes 10 and 20 give 20
  // and 10.
  float maxLat = -90, maxLon = -180, minLat = 90, minLon = 180;
  for (const auto& location : locations) {
    if (!location)
      continue;
    float lat = location->latitude(), lon = location->longitude();
    if (!VXUMapCoordinateIsValid(lat, lon))
      continue;
    maxLat = std::max(maxLat, lat);
    maxLon = std::max(maxLon, lon);
    minLat = std::min(minLat, lat);
    minLon = std::min(minLon, lon);
  }
  return {{maxLat, maxLon}, {minLat, minLon}};
}
