/*
 * Checks the geometry of the route search area: its width for a sport type, the region built
 * around a location, and the growth after an empty page. The width in metres goes into the region
 * together with the screen size, and the region's corners are then written to the search filter.
 * The checks need no map or server, as they call static functions with plain values.
 */
#include "src/routes/screens/vx_routes_search_box.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/location/location.h"

namespace kv::test {
namespace {

double metresBetween(double lat1, double lon1, double lat2, double lon2) {
  return platform::Location(lat1, lon1).distanceFromLocation(platform::Location(lat2, lon2));
}

TEST(RouteSearchBox, WidthBySportTypeAndFactor) {
  struct Case {
    std::int64_t type;
    float width;
  };
  // Covers the three widths, with -1 and 54 falling to the 20 km default; the factor scales
  // linearly, so type 9 at factor 4 gives 120 km.
  for (const Case& c : {Case{1, 10000}, Case{7, 10000}, Case{9, 30000}, Case{53, 30000},
                        Case{3, 20000}, Case{-1, 20000}, Case{54, 20000}}) {
    EXPECT_FLOAT_EQ(VXRoutesSearchBox::boundingBoxDistanceForSportType(c.type, 1), c.width)
        << c.type;
    EXPECT_FLOAT_EQ(VXRoutesSearchBox::boundingBoxDistanceForSportType(c.type, 4), c.width * 4);
  }
  VXRoutesSearchParameter filter;
  // A filter without sport types yields -1, which the width function above maps to 20 km.
  EXPECT_EQ(VXRoutesSearchBox::sportTypeOfFilter(filter), -1);
  filter.sportTypes = std::vector<std::int64_t>{18};
  EXPECT_EQ(VXRoutesSearchBox::sportTypeOfFilter(filter), 18);
}

TEST(RouteSearchBox, RunningOnAPortraitScreenSpansTenByFifteenKilometres) {
  // The 10 km apply to the screen's width, and the height follows its shape: 10000 * 480 / 320 =
  // 15000 metres.
  const auto region = VXRoutesSearchBox::regionAroundLocation(
      {48.2, 16.37}, VXRoutesSearchBox::boundingBoxDistanceForSportType(1, 1), {320, 480});
  const double eastWest =
      metresBetween(48.2, region.southwest.longitude, 48.2, region.northeast.longitude);
  const double northSouth =
      metresBetween(region.southwest.latitude, 16.37, region.northeast.latitude, 16.37);
  EXPECT_NEAR(eastWest, 10000, 60);
  EXPECT_NEAR(northSouth, 15000, 60);
  VXRoutesSearchParameter filter;
  VXRoutesSearchBox::applyRegionToFilter(region, filter);
  // The region has southwest and northeast corners but the filter northwest and southeast, so each
  // filter corner takes its latitude from one and its longitude from the other.
  EXPECT_DOUBLE_EQ(filter.nwLocation.latitude, region.northeast.latitude);
  EXPECT_DOUBLE_EQ(filter.nwLocation.longitude, region.southwest.longitude);
  EXPECT_DOUBLE_EQ(filter.seLocation.latitude, region.southwest.latitude);
  EXPECT_DOUBLE_EQ(filter.seLocation.longitude, region.northeast.longitude);
}

TEST(RouteSearchBox, EdgesWrapAtTheDateLineAndStopAtThePoles) {
  // Half of 30 km is about 0.135 degrees at the equator: 179.95 + 0.135 = 180.085, which wraps to
  // about -179.92.
  const auto wrapped = VXRoutesSearchBox::regionAroundLocation({0, 179.95}, 30000, {320, 320});
  EXPECT_NEAR(wrapped.northeast.longitude, -179.92, 0.01);
  EXPECT_NEAR(wrapped.southwest.longitude, 179.82, 0.01);
  const auto west = VXRoutesSearchBox::regionAroundLocation({0, -179.95}, 30000, {320, 320});
  EXPECT_NEAR(west.southwest.longitude, 179.92, 0.01);
  // The box is 45 km high, so its upper edge would lie about 0.2 degrees further north, beyond 90;
  // latitude is cut off there instead of wrapping.
  const auto polar = VXRoutesSearchBox::regionAroundLocation({89.99, 10}, 30000, {320, 480});
  EXPECT_DOUBLE_EQ(polar.northeast.latitude, 90);
  EXPECT_LT(polar.southwest.latitude, 89.99);
  const auto southern = VXRoutesSearchBox::regionAroundLocation({-89.95, 10}, 30000, {320, 480});
  EXPECT_DOUBLE_EQ(southern.southwest.latitude, -90);
}

TEST(RouteSearchBox, EmptyPagesGrowTheBoxTwiceWhereAllowed) {
  std::int32_t factor = 1;
  std::vector<std::int32_t> factors;
  // Each result is fed back in: 1 gives 2, 2 gives 4, and 4 gives 0, which means no further growth
  // and ends the loop.
  while ((factor = VXRoutesSearchBox::enlargedFactorAfterEmptyPage(factor, true)) != 0)
    factors.push_back(factor);
  EXPECT_EQ(factors, (std::vector<std::int32_t>{2, 4}));
  // The map shows the box the user chose: no growing there.
  EXPECT_EQ(VXRoutesSearchBox::enlargedFactorAfterEmptyPage(1, false), 0);
}

}  // namespace
}  // namespace kv::test
