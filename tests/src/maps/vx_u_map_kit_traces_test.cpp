/*
 * Checks how trace models handed to a map view become overlays and annotations on the map
 * underneath. The fixture builds a view with a recording delegate, picks source 0 and zooms to a
 * fixed region; the tests then change the models or the view and read the outcome back from the
 * map. Overlays are looked up by model id, and stacking is judged by their position in the map's
 * overlay list. A flag changed on a model has to reach its overlay or markers with no further call
 * on the view.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "src/maps/mapkit/vx_u_map_kit_map_view_strategy.h"
#include "src/maps/vx_u_map_view.h"
#include "tests/src/maps/maps_test_util.h"

namespace {

namespace maps = platform::maps;
namespace gfx = platform::graphics;

class MapTracesTest : public maps_test::MapsTest {
 protected:
  MapTracesTest() {
    // The delegate has to be in place first: without one, changeMapSourceType returns false.
    view->setDelegate(delegate);
    EXPECT_TRUE(view->changeMapSourceType(0));
    view->zoomToRegion({{47.40, 8.56}, {47.36, 8.52}});
  }
  VXUMapKitMapViewStrategy& strategy() {
    return dynamic_cast<VXUMapKitMapViewStrategy&>(*view->currentMapViewStrategy());
  }
  maps::MapView& map() { return *strategy().mapKitMapView(); }
  bool onMap(const maps::AnnotationPtr& a) {
    auto all = map().annotations();
    return std::find(all.begin(), all.end(), a) != all.end();
  }
  // An overlay that is not on the map gives the size of the list, so an index below the size means
  // present and one equal to it means gone.
  size_t overlayIndex(const maps::OverlayPtr& o) {
    auto all = map().overlays();
    return size_t(std::find(all.begin(), all.end(), o) - all.begin());
  }
  VXUMapTraceModelPtr coloredTrace() {
    auto trace = std::make_shared<VXUMapTraceModel>();
    trace->setLocationArray(maps_test::runNorth(50, 20));
    trace->setShowColoredTrace(true);
    trace->setColoredTraceColorArray(
        std::make_shared<VXUMapColorArray>(50, gfx::Color::redColor()));
    return trace;
  }
  VXUMapTraceModelPtr route(double lon = 8.545) {
    auto trace = std::make_shared<VXUMapTraceModel>();
    trace->setLocationArray(maps_test::runNorth(30, 30, 47.37, lon));
    trace->setShowStartMarker(false);
    trace->setHighlighted(true);
    return trace;
  }

  std::shared_ptr<maps_test::RecordingMapDelegate> delegate =
      std::make_shared<maps_test::RecordingMapDelegate>();
  std::shared_ptr<VXUMapView> view = std::make_shared<VXUMapView>(gfx::Rect(0, 0, 320, 480));
};

TEST_F(MapTracesTest, RouteBeneathTheSessionTraceUntilHighlighted) {
  auto session = std::make_shared<VXUMapTraceModel>();
  session->setLocationArray(maps_test::runNorth(40, 20));
  view->setSessionTrace(session);
  auto r = route();
  // route() returns a highlighted model, so the flag is cleared before the trace is added.
  r->setHighlighted(false);
  view->addTrace(r);
  auto sessionOverlay = strategy().traceForModelId(session->modelId());
  auto routeOverlay = strategy().traceForModelId(r->modelId());
  ASSERT_TRUE(sessionOverlay && routeOverlay);
  EXPECT_LT(overlayIndex(routeOverlay), overlayIndex(sessionOverlay));
  EXPECT_EQ(routeOverlay->lineWidthModifier(), 1.0f);
  r->setLineWidthModifier(1.4f);
  // The flag alone lifts the overlay above the session trace; width and colour are then read from
  // the same overlay object fetched earlier, so it is updated and not replaced.
  r->setHighlighted(true);
  EXPECT_GT(overlayIndex(routeOverlay), overlayIndex(sessionOverlay));
  EXPECT_EQ(routeOverlay->lineWidthModifier(), 1.4f);
  EXPECT_EQ(routeOverlay->traceColor(), r->highlightedTraceColor());
  EXPECT_EQ(strategy().observedModelCount(), 2u);
}

TEST_F(MapTracesTest, DimmingStaysWhileAColoredTraceIsShown) {
  auto session = coloredTrace();
  view->setSessionTrace(session);
  auto dim = strategy().coloredTraceOverlay();
  ASSERT_TRUE(dim);
  EXPECT_TRUE(std::dynamic_pointer_cast<MapKitColoredTrace>(
      strategy().traceForModelId(session->modelId())));
  // Index 0 puts the dimming below all other overlays, so it fades the map and not the coloured
  // line.
  EXPECT_EQ(overlayIndex(dim), 0u);
  EXPECT_DOUBLE_EQ(map().rendererForOverlay(dim)->alpha(), 0.5);

  // Removing a route used to take the dimming from under the colored trace.
  auto r = route();
  view->addTrace(r);
  view->removeTrace(r);
  EXPECT_LT(overlayIndex(dim), map().overlays().size());
  view->removeTrace(session);
  EXPECT_EQ(overlayIndex(dim), map().overlays().size());  // no colored trace left
  view->setSessionTrace(coloredTrace());
  EXPECT_EQ(strategy().coloredTraceOverlay(), dim);  // made once, put back
  EXPECT_LT(overlayIndex(dim), map().overlays().size());
}

TEST_F(MapTracesTest, EmptyTracesMakeNoOverlayAndMarkersFollowTheFlags) {
  auto empty = std::make_shared<VXUMapTraceModel>();
  empty->setLocationArray(std::make_shared<VXUMapLocationArray>());
  view->addTrace(empty);
  EXPECT_FALSE(strategy().traceForModelId(empty->modelId()));
  EXPECT_TRUE(map().overlays().empty());

  auto session = std::make_shared<VXUMapTraceModel>();
  session->setShowEndMarker(true);
  session->setLocationArray(maps_test::runNorth(300, 10));  // 3 km
  view->setSessionTrace(session);
  view->setShowDistanceMarkers(true);
  EXPECT_TRUE(onMap(session->startMarker()));
  EXPECT_TRUE(onMap(session->endMarker()));
  // Annotations are ordered start, end, then distance markers, so the last one is the farthest
  // distance marker.
  EXPECT_TRUE(onMap(session->annotations().back()));
  session->setShowStartMarker(false);
  EXPECT_FALSE(onMap(session->startMarker()));
  EXPECT_TRUE(onMap(session->endMarker()));
  EXPECT_TRUE(onMap(session->annotations().back()));
  session->setShowStartMarker(true);
  EXPECT_TRUE(onMap(session->startMarker()));

  // Markers on: taken off the routes; off: the routes keep theirs.
  auto r = route();
  r->setShowDistanceMarkers(true);
  view->addTrace(r);
  // The view's flag is still on from above, so it goes off and on again to apply the rule while a
  // route is on the map.
  view->setShowDistanceMarkers(false);
  view->setShowDistanceMarkers(true);
  EXPECT_FALSE(r->showDistanceMarkers());

  auto gps = maps_test::deliverOneFix(47.38, 8.54);
  map().setShowsUserLocation(true);
  map().updateUserLocation();
  // The user's position is an annotation of the map too, but it has to survive this call.
  view->removeAllAnnotations();
  auto left = map().annotations();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_TRUE(std::dynamic_pointer_cast<maps::UserLocation>(left[0]));
}

TEST_F(MapTracesTest, LivePointsRedrawOnlyWhatChanged) {
  view->setUpdateTraceWithNewLocations(true);
  // In the free state the map does not follow new locations, so map moves add no redraws of their
  // own.
  view->setMapZoomState(kVXUMapZoomStateFree);
  auto session = std::make_shared<VXUMapTraceModel>();
  session->setLocationArray(maps_test::runNorth(2, 20));
  view->setSessionTrace(session);
  auto overlay = strategy().traceForModelId(session->modelId());
  ASSERT_TRUE(overlay);
  map().setDrawsTilesOnCallingThread(true);
  ASSERT_TRUE(map().waitForTiles(10));
  auto renderer = map().rendererForOverlay(overlay);
  ASSERT_TRUE(renderer);
  std::vector<std::optional<platform::MapRect>> invalidated;
  auto original = [&](std::optional<platform::MapRect> r) { invalidated.push_back(r); };
  // Set after the first tiles are done, so the list holds just the requests made by the two
  // updates below.
  renderer->setInvalidationHandler(original);

  view->locationUpdated(maps_test::location(47.3769 + 20.5 / 111195.0, 8.5417, 20.5, 10000));
  EXPECT_TRUE(invalidated.empty());  // within 1 m: dropped, nothing redrawn
  EXPECT_EQ(overlay->pointCount(), 2u);
  // 60 m lies 40 m beyond the last drawn point at 20 m, so it is kept and only that new segment is
  // redrawn.
  view->locationUpdated(maps_test::location(47.3769 + 60 / 111195.0, 8.5417, 60, 20000));
  ASSERT_EQ(invalidated.size(), 1u);
  ASSERT_TRUE(invalidated[0]);
  // The 40 m between the two points, enlarged by one line width on each side.
  platform::MapPoint a = platform::mapPointForCoordinate({47.3769 + 20 / 111195.0, 8.5417});
  platform::MapPoint b = platform::mapPointForCoordinate({47.3769 + 60 / 111195.0, 8.5417});
  double width = platform::roadWidthAtZoomScale(map().zoomScale());
  // Map points grow southward, so the southern point a has the larger y and the difference is
  // positive.
  EXPECT_NEAR(invalidated[0]->height(), (a.y - b.y) + 2 * width, 5.0);  // float degrees
  EXPECT_NEAR(invalidated[0]->width(), 2 * width, 1.0);
  EXPECT_EQ(overlay->pointCount(), 3u);
  // The model keeps the location that the overlay dropped: 2 + 2 locations against 2 + 1 drawn
  // points.
  EXPECT_EQ(session->locationCount(), 4u);
}

}  // namespace
