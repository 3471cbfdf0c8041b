/*
 * Checks how a trace controller turns recorded locations into traces on a map, run against a real
 * map view with a recording delegate behind it. The fixture builds the map, each test hands it to
 * the controller before giving it data, and the results are read back from the map's model: the
 * session trace in a slot of its own, the routes in a list. A table drives the session cases; the
 * later tests add routes beside a session and ask for the views of the pins.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/graphics/image.h"
#include "src/maps/controller/vx_map_options_model.h"
#include "src/maps/controller/vx_map_traces.h"
#include "src/maps/vx_map_view_settings.h"
#include "src/metrics/splits/vx_split_calculator_model.h"
#include "src/metrics/splits/vx_split_item.h"
#include "tests/src/maps/maps_test_util.h"

namespace map_traces_test {

namespace gfx = platform::graphics;

class TracesTest : public maps_test::MapsTest {
 protected:
  // The delegate goes in before the source type is chosen, since it is the one that says which
  // sources are supported; its list contains 0, so the change must succeed.
  std::shared_ptr<VXUMapView> mapView() {
    auto map = std::make_shared<VXUMapView>(gfx::Rect(0, 0, 320, 480));
    map->setDelegate(screen);
    EXPECT_TRUE(map->changeMapSourceType(0));
    return map;
  }
  // Splits with one item: enough for a colored trace.
  static std::shared_ptr<VXSplitCalculatorModel> oneSplit() {
    auto splits = std::make_shared<VXSplitCalculatorModel>(0, 1000.0f);
    splits->splitItems.push_back(std::make_shared<VXSplitItem>());
    return splits;
  }

  std::shared_ptr<maps_test::RecordingMapDelegate> screen =
      std::make_shared<maps_test::RecordingMapDelegate>();
  VXColoredTraceSessionValues values{2.9f, 150, 165};
};

// How each map shows a session: which pins, how wide, and whether colored.
TEST_F(TracesTest, EachUsageDrawsTheSessionItsWay) {
  struct Case {
    int usage, coloredTraceType;
    bool allowed, withSplits;
    bool onMap, endPin, colored;
    float width;
  };
  // Color needs four things at once: the session-detail usage, a type other than 0, the permission
  // flag and splits. The first row has them all; the second fails on type 0, the third on the
  // flag, the fourth on the missing splits. The route row expects no trace, so its width of 0 is
  // not compared.
  const Case cases[] = {
      {kVXMapUsageSessionDetail, 2, true, true, true, true, true, 1.4f},
      {kVXMapUsageSessionDetail, 0, true, true, true, true, false, 1.4f},
      {kVXMapUsageSessionDetail, 2, false, true, true, true, false, 1.4f},  // no splits to color by
      {kVXMapUsageSessionDetail, 2, true, false, true, true, false, 1.4f},
      {kVXMapUsageLiveSession, 2, true, false, true, false, false, 1.0f},
      {kVXMapUsageRouteDetail, 2, true, true, false, false, false, 0},
  };
  VXSettings::settings()->set(settings::mapMarkersEnabled, true);
  for (const auto& c : cases) {
    auto map = mapView();
    VXMapTraces traces(c.usage);
    traces.setMapView(map);
    traces.setActiveColor(gfx::Color::redColor());
    auto splits = c.withSplits ? oneSplit() : nullptr;
    traces.showSession(maps_test::runNorth(50), splits, values, c.coloredTraceType, c.allowed);
    auto trace = map->model()->sessionTrace;
    EXPECT_EQ(trace != nullptr, c.onMap) << c.usage;
    // The controller keeps the splits it was given even when the usage draws no session trace.
    EXPECT_EQ(traces.splits(), splits);
    if (!trace)
      continue;
    EXPECT_FALSE(trace->startMarker()->hidden());
    EXPECT_EQ(!trace->endMarker()->hidden(), c.endPin) << c.usage;
    EXPECT_EQ(trace->showColoredTrace(), c.colored) << c.usage << " " << c.coloredTraceType;
    EXPECT_EQ(trace->lineWidthModifier(), c.width) << c.usage;
    EXPECT_EQ(trace->simpleTraceColor(), gfx::Color::redColor());
    if (c.colored) {
      EXPECT_EQ(map->coloredTraceType(), c.coloredTraceType);
    }
  }
}

TEST_F(TracesTest, RoutesLeaveTheDistanceMarkersToTheSession) {
  VXSettings::settings()->set(settings::mapMarkersEnabled, true);
  auto map = mapView();
  VXMapTraces traces(kVXMapUsageRouteDetail);
  traces.setMapView(map);
  // With no session trace on the map yet, the route carries the distance markers itself.
  auto alone = traces.addRoute(*maps_test::runNorth(20), gfx::Color::greenColor());
  EXPECT_TRUE(alone->showDistanceMarkers());
  EXPECT_TRUE(alone->highlighted());
  EXPECT_EQ(alone->highlightedTraceColor(), gfx::Color::greenColor());
  EXPECT_TRUE(alone->startMarker()->hidden());
  EXPECT_TRUE(alone->endMarker()->hidden());

  // On this usage showSession draws nothing, as the table above expects, but showLocations does
  // put a session trace on the map.
  traces.showLocations(maps_test::runNorth(30));
  auto plain = map->model()->sessionTrace;
  ASSERT_TRUE(plain);
  EXPECT_FALSE(plain->showDistanceMarkers());
  EXPECT_FALSE(plain->endMarker()->hidden());
  auto beside = traces.addRoute(*maps_test::runNorth(20), gfx::Color::greenColor());
  EXPECT_FALSE(beside->showDistanceMarkers());
  // The session trace is not counted here: the list holds the two routes.
  EXPECT_EQ(map->model()->traces.size(), 2u);
  traces.removeTrace(alone);
  // Asserted, because the next line indexes the list.
  ASSERT_EQ(map->model()->traces.size(), 1u);
  EXPECT_EQ(map->model()->traces[0], beside);
}

TEST_F(TracesTest, PinsAreSmallPicturesAboveTheTrace) {
  auto map = mapView();
  VXMapTraces traces(kVXMapUsageSessionDetail);
  traces.setMapView(map);
  traces.showLocations(maps_test::runNorth(30));
  auto trace = map->model()->sessionTrace;
  for (const auto& pin : {trace->startMarker(), trace->endMarker()}) {
    auto view = VXMapTraces::viewForAnnotation(*map, pin);
    ASSERT_TRUE(view->image());
    EXPECT_EQ(view->image()->size(), gfx::Size(12, 12));
    EXPECT_EQ(view->layer()->zPosition(), 1.0);
    EXPECT_EQ(pin->anchorPoint(), gfx::Point(0.5, 1.0));  // the pin's foot on the spot
  }
  // A marker of no trace gets a plain view.
  auto stray =
      std::make_shared<VXUMapAnnotation>(kVXUMapAnnotationStart, platform::Coordinate2D{47.3, 8.5});
  auto view = VXMapTraces::viewForAnnotation(*map, stray);
  EXPECT_FALSE(view->image());
  EXPECT_EQ(view->layer()->zPosition(), 0);
}

}  // namespace map_traces_test
