#pragma once

#include <cstdint>

#include "platform/graphics/geometry.h"
#include "platform/location/location.h"
#include "src/maps/vx_u_map_types.h"
#include "src/routes/vx_routes_search_parameter.h"

// The area a route search looks in: a box around a place whose east-west width depends on the
// sport type (walkers search nearer than skiers) and grows 1, 2, 4 times after empty pages, with
// the height following the shape of the area that shows the results.
class VXRoutesSearchBox {
 public:
  VXRoutesSearchBox() = delete;

  // Metres east-west for the sport type (-1: all types), times the factor.
  static float boundingBoxDistanceForSportType(std::int64_t sportType, std::int32_t factor);
  // The sport type a filter searches for: its first, or -1.
  static std::int64_t sportTypeOfFilter(const VXRoutesSearchParameter& filter);
  // The box around the centre, `width` metres east-west and as much north-south as the
  // container's shape asks. Longitudes past 180 wrap round; latitudes stop at the poles.
  static VXUMapRegion regionAroundLocation(const platform::Coordinate2D& centre,
                                           float width,
                                           platform::graphics::Size container);
  // The filter's corners for the region.
  static void applyRegionToFilter(const VXUMapRegion& region, VXRoutesSearchParameter& filter);
  // After an empty first page: the next factor when the box may grow once more, else 0.
  static std::int32_t enlargedFactorAfterEmptyPage(std::int32_t factor, bool mayResize);
};
