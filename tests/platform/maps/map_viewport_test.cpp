#include "platform/maps/map_viewport.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/maps/map_view.h"

namespace platform::maps {
namespace {

const graphics::Size kViewSize{400, 300};
const graphics::Rect kViewBounds(0, 0, 400, 300);

TEST(MapViewportTest, PointsAndMapPointsRoundTripAtAnyHeading) {
  const MapPoint center = mapPointForCoordinate({47.37, 8.54});
  for (double heading : {0.0, 30.0, 90.0, 200.0}) {
    MapViewport v;
    v.set(center, zoomScaleForTileLevel(15), heading, kViewSize);
    EXPECT_EQ(v.pointForMapPoint(center, kViewBounds).x, 200);
    for (Point p : {Point{0, 0}, Point{400, 300}, Point{123.5, 17.25}}) {
      Point back = v.pointForMapPoint(v.mapPointForPoint(p, kViewBounds), kViewBounds);
      EXPECT_NEAR(back.x, p.x, 1e-6) << heading;
      EXPECT_NEAR(back.y, p.y, 1e-6) << heading;
    }
  }
  // Turned a quarter clockwise, what lies east of the centre shows above it.
  MapViewport v;
  v.set(center, 1.0 / 64, 90, kViewSize);
  Point east = v.pointForMapPoint({center.x + 640, center.y}, kViewBounds);
  EXPECT_NEAR(east.x, 200, 1e-6);
  EXPECT_NEAR(east.y, 140, 1e-6);
}

TEST(MapViewportTest, ClampsZoomToTheLevelsAndTheViewToTheWorld) {
  const double outermost = std::exp2(MapView::kMinimumLevel - 20);
  const double innermost = std::exp2(MapView::kMaximumLevel - 20);
  struct Case {
    double zoom, expected;
  } cases[] = {{0, outermost},    {-1, outermost},  {NAN, outermost}, {INFINITY, outermost},
               {1e-9, outermost}, {1e3, innermost}, {0.01, 0.01}};
  for (const Case& c : cases)
    EXPECT_EQ(MapViewport::clampZoom(c.zoom), c.expected) << c.zoom;

  MapViewport v;
  const double zoom = 1.0 / 1024;
  v.set({0, kMapWorldSize}, zoom, 0, kViewSize);  // past the south-west corner
  EXPECT_EQ(v.center().x, 200 / zoom);
  EXPECT_EQ(v.center().y, kMapWorldSize - 150 / zoom);
  // A centre that is no place keeps the camera's; a heading that is none is north.
  v.set({NAN, 5}, zoom, NAN, kViewSize);
  EXPECT_EQ(v.center().x, 200 / zoom);
  EXPECT_EQ(v.heading(), 0);
  // Wider than the world: centred on it.
  v.set({10, 10}, outermost, 0, {2000, 300});
  EXPECT_EQ(v.center().x, kMapWorldSize / 2);
}

TEST(MapViewportTest, RegionThatFitsShowsAllOfTheRegionAtTheViewsAspect) {
  MapViewport v;
  v.set({kMapWorldSize / 2, kMapWorldSize / 2}, 1.0 / 4096, 0, kViewSize);
  const CoordinateRegion region{{47.37, 8.54}, {0.02, 0.05}};
  auto camera = v.cameraForRegion(region, kViewSize);
  ASSERT_TRUE(camera);
  v.set(camera->first, camera->second, 0, kViewSize);
  MapRect wanted = mapRectForCoordinateRegion(region);
  MapRect shown = v.visibleMapRect(kViewSize);
  EXPECT_TRUE(mapRectContainsRect(shown, wanted));
  EXPECT_NEAR(shown.width() / shown.height(), 400.0 / 300.0, 1e-9);
  // The fitted region holds the asked one and takes the view's aspect.
  CoordinateRegion fitted = v.regionThatFits(region, kViewSize);
  EXPECT_GE(fitted.span.longitudeDelta, region.span.longitudeDelta);
  EXPECT_GE(fitted.span.latitudeDelta, region.span.latitudeDelta);
  MapRect fittedRect = mapRectForCoordinateRegion(fitted);
  EXPECT_NEAR(fittedRect.width() / fittedRect.height(), 400.0 / 300.0, 1e-6);
  EXPECT_FALSE(v.cameraForRegion({{NAN, 0}, {1, 1}}, kViewSize));
  // A view without a size keeps its zoom, and has no metres per point.
  EXPECT_EQ(v.zoomToShow(1000, 1000, {0, 0}), v.zoom());
  EXPECT_EQ(v.metersPerPoint({0, 300}), 0);
  EXPECT_GT(v.metersPerPoint(kViewSize), 0);
}

}  // namespace
}  // namespace platform::maps
