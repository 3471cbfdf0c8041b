/*
 * Computes the rectangle a route search covers. The sport type and a factor give a width,
 * regionAroundLocation turns it into corners around a point, and applyRegionToFilter writes those
 * into the filter. After an empty page the factor can grow for another try.
 */
#include "src/routes/screens/vx_routes_search_box.h"

#include <algorithm>

#include "platform/location/region.h"

float VXRoutesSearchBox::boundingBoxDistanceForSportType(std::int64_t sportType,
                                                         std::int32_t factor) {
  float width = 20000;
  switch (sportType) {
    case 1:
    case 2:
    case 6:
    case 7:
      width = 10000;
      break;
    case 9:
    case 10:
    case 13:
    case 18:
    case 29:
    case 53:
      width = 30000;
      break;
    default:
      break;
  }
  return width * static_cast<float>(factor);
}

std::int64_t VXRoutesSearchBox::sportTypeOfFilter(const VXRoutesSearchParameter& filter) {
  // Only the first sport type counts; -1 for none falls into the default width of 20000.
  return filter.sportTypes && !filter.sportTypes->empty() ? filter.sportTypes->front() : -1;
}

VXUMapRegion VXRoutesSearchBox::regionAroundLocation(const platform::Coordinate2D& centre,
                                                     float width,
                                                     platform::graphics::Size container) {
  // The box takes the container's shape: 100 by 200 with a width of 10000 gives a height of 20000.
  // A container without width gives a square.
  const double aspect = container.width > 0 ? container.height / container.width : 1;
  const auto region = platform::coordinateRegionMakeWithDistance(
      centre, static_cast<double>(width) * aspect, static_cast<double>(width));
  // A box reaching past a pole would ask the server for latitudes that do not exist.
  const double north = std::min(90.0, centre.latitude + region.span.latitudeDelta / 2);
  const double south = std::max(-90.0, centre.latitude - region.span.latitudeDelta / 2);
  double east = centre.longitude + region.span.longitudeDelta / 2;
  double west = centre.longitude - region.span.longitudeDelta / 2;
  // Past the 180th meridian the longitude wraps, 180.1 to -179.9, so west may exceed east.
  if (east > 180)
    east -= 360;
  if (west < -180)
    west += 360;
  VXUMapRegion out;
  out.northeast = {north, east};
  out.southwest = {south, west};
  return out;
}

void VXRoutesSearchBox::applyRegionToFilter(const VXUMapRegion& region,
                                            VXRoutesSearchParameter& filter) {
  filter.nwLocation = {region.northeast.latitude, region.southwest.longitude};
  filter.seLocation = {region.southwest.latitude, region.northeast.longitude};
}

// Starting at 1, the factor goes 2, 4, then 0, which means no further enlargement.
std::int32_t VXRoutesSearchBox::enlargedFactorAfterEmptyPage(std::int32_t factor, bool mayResize) {
  return mayResize && factor <= 3 ? factor * 2 : 0;
}
