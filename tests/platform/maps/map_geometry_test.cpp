/*
 * Checks the pure functions that convert between coordinates, map points, metres, regions, zoom
 * scales and tile ranges, along with the rect arithmetic beneath them. Most tests run a table of
 * inputs with expected values or convert there and back, and no state is shared between them. Map
 * points start at the world's top left corner: x grows eastwards from the 180th meridian and y
 * grows southwards from the Mercator limit. Bad input is covered too, and the answer depends on
 * the function: NaN, a null rect, an empty range or zero.
 */
#include "platform/maps/map_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace platform {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Longitude maps linearly to x: 90 gives (90 + 180) / 360 = 0.75 of the world's width. 540 wraps
// to the 180th meridian and lands on x 0, not on the full width, and -270 wraps to 90.
TEST(MapGeometryTest, KnownMapPoints) {
  struct Case {
    Coordinate2D coordinate;
    MapPoint expected;
  } cases[] = {
      {{0, 0}, {kMapWorldSize / 2, kMapWorldSize / 2}},
      {{0, -180}, {0, kMapWorldSize / 2}},
      {{kMapMaxLatitude, 0}, {kMapWorldSize / 2, 0}},
      {{-kMapMaxLatitude, 90}, {kMapWorldSize * 0.75, kMapWorldSize}},
      // Past the Mercator limit latitudes are clamped; longitudes wrap.
      {{89.9, 0}, {kMapWorldSize / 2, 0}},
      {{-90, 0}, {kMapWorldSize / 2, kMapWorldSize}},
      {{0, 540}, {0, kMapWorldSize / 2}},
      {{0, -270}, {kMapWorldSize * 0.75, kMapWorldSize / 2}},
  };
  for (const auto& c : cases) {
    MapPoint p = mapPointForCoordinate(c.coordinate);
    EXPECT_NEAR(p.x, c.expected.x, 1e-3) << c.coordinate.latitude << "," << c.coordinate.longitude;
    EXPECT_NEAR(p.y, c.expected.y, 1e-3) << c.coordinate.latitude << "," << c.coordinate.longitude;
  }
}

// The longitudes stop short of 180 because the meridian itself has two names, 180 and -180, and
// need not come back with the sign it went in with.
TEST(MapGeometryTest, RoundTripsAtLatitudes) {
  for (double lat : {0.0, 60.0, -60.0, 85.0, -85.0}) {
    for (double lon : {-179.5, -13.4, 0.0, 8.55, 179.9}) {
      Coordinate2D back = coordinateForMapPoint(mapPointForCoordinate({lat, lon}));
      EXPECT_NEAR(back.latitude, lat, 1e-9) << lat << "," << lon;
      EXPECT_NEAR(back.longitude, lon, 1e-9) << lat << "," << lon;
    }
  }
}

// One bad component spoils the whole point: with a NaN latitude x is NaN as well, although the
// longitude is fine.
TEST(MapGeometryTest, NonFiniteCoordinatesGiveNaNPoints) {
  for (Coordinate2D c : {Coordinate2D{kNaN, 0}, Coordinate2D{0, INFINITY}}) {
    MapPoint p = mapPointForCoordinate(c);
    EXPECT_TRUE(std::isnan(p.x) && std::isnan(p.y));
  }
  EXPECT_TRUE(std::isnan(coordinateForMapPoint({kNaN, 0}).latitude));
  EXPECT_TRUE(std::isnan(metersBetweenMapPoints({kNaN, 0}, {0, 0})));
}

TEST(MapGeometryTest, MetersBetweenMatchesGeodesic) {
  // Reference lengths on the WGS84 ellipsoid.
  struct Case {
    Coordinate2D a, b;
    double meters;
  } cases[] = {
      {{0, 0}, {0, 1}, 111319.491},
      {{0, 0}, {1, 0}, 110574.389},
      // The geodesic is a little shorter than the 55799.979 m of the parallel.
      {{60, 0}, {60, 1}, 55799.470},
      {{-60, 10}, {-60, 11}, 55799.470},
      {{47.0, 8.0}, {47.0, 8.0}, 0},
  };
  for (const auto& c : cases) {
    double m = metersBetweenMapPoints(mapPointForCoordinate(c.a), mapPointForCoordinate(c.b));
    // A centimetre is tight enough to tell the geodesic from the parallel, which differ by about
    // half a metre at 60 degrees.
    EXPECT_NEAR(m, c.meters, 0.01) << c.a.latitude << "," << c.a.longitude;
  }
}

TEST(MapGeometryTest, MetersPerMapPointShrinksWithLatitude) {
  // At the equator the world's width is the equator's length.
  EXPECT_NEAR(metersPerMapPointAtLatitude(0) * kMapWorldSize, 40075016.686, 0.01);
  // Half as long at 60 degrees on a sphere, a little more on the ellipsoid.
  EXPECT_NEAR(metersPerMapPointAtLatitude(60) / metersPerMapPointAtLatitude(0), 0.50126, 0.00002);
  // Latitudes beyond the Mercator limit are clamped to it, so 89 degrees gives the scale of the
  // limit.
  EXPECT_DOUBLE_EQ(metersPerMapPointAtLatitude(89), metersPerMapPointAtLatitude(kMapMaxLatitude));
  EXPECT_DOUBLE_EQ(mapPointsPerMeterAtLatitude(45) * metersPerMapPointAtLatitude(45), 1.0);
  // Short distances measured both ways agree.
  MapPoint a = mapPointForCoordinate({60, 10});
  // Moving in x alone keeps the latitude, so a single scale holds for the whole distance.
  MapPoint b{a.x + 1000, a.y};
  EXPECT_NEAR(metersBetweenMapPoints(a, b), 1000 * metersPerMapPointAtLatitude(60), 0.01);
}

TEST(MapGeometryTest, RegionOf700MetresRoundTrips) {
  for (double lat : {0.0, 47.37, -60.0}) {
    CoordinateRegion region = coordinateRegionMakeWithDistance({lat, 8.54}, 700, 700);
    MapRect rect = mapRectForCoordinateRegion(region);
    // Width is measured along the middle, because a map point's length changes with latitude and
    // the top and bottom edges of the rect would give other lengths.
    double midY = rect.midY();
    EXPECT_NEAR(metersBetweenMapPoints({rect.minX(), midY}, {rect.maxX(), midY}), 700, 1) << lat;
    EXPECT_NEAR(metersBetweenMapPoints({rect.midX(), rect.minY()}, {rect.midX(), rect.maxY()}), 700,
                1)
        << lat;
    CoordinateRegion back = coordinateRegionForMapRect(rect);
    EXPECT_NEAR(back.center.latitude, lat, 1e-6);
    EXPECT_NEAR(back.center.longitude, 8.54, 1e-9);
    EXPECT_NEAR(back.span.latitudeDelta, region.span.latitudeDelta, 1e-9);
    EXPECT_NEAR(back.span.longitudeDelta, region.span.longitudeDelta, 1e-9);
  }
}

// Negative and non-finite spans count as zero, and spans larger than the world are cut to its
// size.
TEST(MapGeometryTest, BadRegionSpansAreLimited) {
  struct Case {
    CoordinateSpan span;
    MapSize expected;
  } cases[] = {
      {{0, 0}, {0, 0}},
      {{-5, -5}, {0, 0}},
      {{kNaN, INFINITY}, {0, 0}},
      {{1000, 1000}, {kMapWorldSize, kMapWorldSize}},
  };
  for (const auto& c : cases) {
    MapRect r = mapRectForCoordinateRegion({{0, 0}, c.span});
    // A zero-sized rect is still a place on the map and so not null; it takes a centre that is no
    // number to make the result null.
    EXPECT_FALSE(mapRectIsNull(r));
    EXPECT_NEAR(r.size.width, c.expected.width, 1e-3) << c.span.latitudeDelta;
    EXPECT_NEAR(r.size.height, c.expected.height, 1e-3) << c.span.latitudeDelta;
  }
  EXPECT_TRUE(mapRectIsNull(mapRectForCoordinateRegion({{kNaN, 0}, {1, 1}})));
  // A region across the 180th meridian starts near the east edge.
  MapRect across = mapRectForCoordinateRegion({{0, 179.5}, {1, 2}});
  EXPECT_TRUE(mapRectSpans180thMeridian(across));
}

TEST(MapGeometryTest, RectOperations) {
  MapRect a = mapRectMake(0, 0, 100, 100);
  MapRect b = mapRectMake(50, 60, 100, 100);
  MapRect far = mapRectMake(500, 500, 10, 10);
  // The overlap runs from 50 to 100 in x and from 60 to 100 in y, hence 50 by 40.
  EXPECT_EQ(mapRectIntersection(a, b), mapRectMake(50, 60, 50, 40));
  EXPECT_TRUE(mapRectIsNull(mapRectIntersection(a, far)));
  EXPECT_EQ(mapRectUnion(a, b), mapRectMake(0, 0, 150, 160));
  // The null rect is neutral in a union, so one can be built up starting from null.
  EXPECT_EQ(mapRectUnion(mapRectNull(), b), b);
  EXPECT_TRUE(mapRectIntersectsRect(a, b));
  EXPECT_FALSE(mapRectIntersectsRect(a, mapRectMake(100, 0, 10, 10)));  // touching edges only
  EXPECT_TRUE(mapRectContainsPoint(a, {0, 0}));
  // A rect owns its top and left edges but not its right and bottom ones, so x 100 is outside.
  EXPECT_FALSE(mapRectContainsPoint(a, {100, 50}));
  // For a rect inside another, shared edges are allowed: 10 + 90 ends exactly at 100.
  EXPECT_TRUE(mapRectContainsRect(a, mapRectMake(10, 10, 90, 90)));
  EXPECT_FALSE(mapRectContainsRect(a, b));
  EXPECT_TRUE(mapRectIsEmpty(mapRectMake(1, 1, 0, 5)));
  EXPECT_TRUE(mapRectIsEmpty(mapRectNull()));
  EXPECT_TRUE(mapRectContainsRect(mapRectWorld(), mapRectForCoordinateRegion({{10, 10}, {5, 5}})));
  // The inset is taken off both sides: the width is 100 - 2 * 10 = 80, the height 100 - 2 * 20 =
  // 60.
  EXPECT_EQ(mapRectInset(a, 10, 20), mapRectMake(10, 20, 80, 60));
  EXPECT_EQ(mapRectOffset(a, 5, -5), mapRectMake(5, -5, 100, 100));
}

TEST(MapGeometryTest, ZoomScaleAndRoadWidth) {
  // Level 0 shows the world in one 256-point tile.
  EXPECT_DOUBLE_EQ(zoomScaleForTileLevel(0) * kMapWorldSize, kMapTileSize);
  struct Case {
    double level;
    double roadScreenPoints;
  } cases[] = {{2, 2}, {8, 3}, {16, 5}, {20, 6}, {30, 8}};
  for (const auto& c : cases) {
    double z = zoomScaleForTileLevel(c.level);
    EXPECT_DOUBLE_EQ(tileLevelForZoomScale(z), c.level);
    // Road widths come in map points; multiplying by the scale turns them into points on screen,
    // which is what the table lists.
    EXPECT_DOUBLE_EQ(roadWidthAtZoomScale(z) * z, c.roadScreenPoints) << c.level;
  }
  // Scales that are zero, negative or NaN give a width of zero instead of an infinite or
  // meaningless one.
  EXPECT_EQ(roadWidthAtZoomScale(0), 0);
  EXPECT_EQ(roadWidthAtZoomScale(-1), 0);
  EXPECT_EQ(roadWidthAtZoomScale(kNaN), 0);
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

TEST(MapTilesTest, TilesARectMeets) {
  // Level 3 has 2^3 = 8 tiles along each side, numbered 0 to 7.
  double size = kMapWorldSize / 8;  // level 3
  struct Case {
    MapRect rect;
    // Both ends are inclusive. A rect from 1.5 to 2.5 tiles meets columns 1 and 2, while one
    // ending exactly on a tile's border does not count the next tile.
    long minX, minY, maxX, maxY;
  } cases[] = {
      {mapRectMake(0, 0, size, size), 0, 0, 0, 0},                        // exactly one
      {mapRectMake(size * 1.5, size * 2.5, size, size), 1, 2, 2, 3},      // four
      {mapRectMake(-size, -size, size * 20, size * 20), 0, 0, 7, 7},      // clamped to the world
      {mapRectMake(size * 7.9, size * 7.9, size * 5, size * 5), 7, 7, 7, 7},
  };
  for (const auto& c : cases) {
    MapTileRange r = mapTilesInRect(c.rect, 3);
    EXPECT_EQ(r.minX, c.minX);
    EXPECT_EQ(r.minY, c.minY);
    EXPECT_EQ(r.maxX, c.maxX);
    EXPECT_EQ(r.maxY, c.maxY);
  }
  EXPECT_TRUE(mapTilesInRect(mapRectNull(), 3).empty());
  EXPECT_TRUE(mapTilesInRect(mapRectMake(NAN, 0, 1, 1), 3).empty());
  // A rect wholly outside the world gives an empty range; it is not clamped onto the nearest edge
  // tile.
  EXPECT_TRUE(mapTilesInRect(mapRectMake(kMapWorldSize + 5, 0, 10, 10), 3).empty());
  // The whole world at this level is 8 * 8 tiles.
  EXPECT_EQ(mapTilesInRect(mapRectWorld(), 3).count(), 64);
  EXPECT_EQ(mapRectForTile(3, 2, 5), mapRectMake(2 * size, 5 * size, size, size));
}

}  // namespace
}  // namespace platform
