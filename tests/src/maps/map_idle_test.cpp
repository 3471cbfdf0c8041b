// The map view with its traces, and the colored trace legends, shown in a window
// let the run loop go idle and stay idle.
#include <gtest/gtest.h>

#include <memory>

#include "platform/ui/controls/label.h"
#include "platform/ui/window.h"
#include "src/maps/coloredtraces/vx_map_colored_trace_range_views.h"
#include "src/maps/vx_u_map_view.h"
#include "tests/src/maps/maps_test_util.h"
#include "tests/support/idle_probe.h"

namespace {

namespace gfx = platform::graphics;

// Shared frame for the idle tests: show() puts a view into a visible key window, and the test then
// lets that window settle. The window is a member so that it outlives show() and can still be
// hidden after the test body.
class MapIdleTest : public maps_test::MapsTest {
 protected:
  void show(const std::shared_ptr<platform::ui::View>& view) {
    window = std::make_shared<platform::ui::Window>(gfx::Rect(0, 0, 375, 667));
    window->addSubview(view);
    window->makeKeyAndVisible();
  }
  void TearDown() override {
    // A failed ASSERT before show() ends the test body early and leaves the window null, yet gtest
    // still calls TearDown.
    if (window)
      window->setHidden(true);
    window.reset();
  }
  std::shared_ptr<platform::ui::Window> window;
};

TEST_F(MapIdleTest, AMapWithTracesGoesIdle) {
  auto delegate = std::make_shared<maps_test::RecordingMapDelegate>();
  auto view = std::make_shared<VXUMapView>(gfx::Rect(0, 0, 375, 500));
  view->setDelegate(delegate);
  // The remaining steps make no sense without a working map source, so a failure here stops the
  // test.
  ASSERT_TRUE(view->changeMapSourceType(0));
  view->zoomToRegion({{47.40, 8.56}, {47.36, 8.52}});
  auto session = std::make_shared<VXUMapTraceModel>();
  session->setLocationArray(maps_test::runNorth(50, 20));
  session->setShowColoredTrace(true);
  // One colour for each of the 50 locations in the session trace.
  session->setColoredTraceColorArray(
      std::make_shared<VXUMapColorArray>(50, gfx::Color::redColor()));
  view->setSessionTrace(session);
  auto route = std::make_shared<VXUMapTraceModel>();
  // The second trace starts at 47.37, 8.545, inside the region zoomed to above, so the map has an
  // added trace to draw beside the session trace.
  route->setLocationArray(maps_test::runNorth(30, 30, 47.37, 8.545));
  view->addTrace(route);
  // The window comes last, so traces, colours and region are all in place before the map is first
  // shown.
  show(view);
  kv::test::expectSettles(clock, *window, 6);
}

TEST_F(MapIdleTest, TheColoredTraceLegendsGoIdle) {
  auto root = std::make_shared<platform::ui::View>(gfx::Rect(0, 0, 375, 667));
  auto indicator =
      std::make_shared<VXMapColoredTraceRangeIndicatorView>(gfx::Rect(10, 20, 355, 60));
  indicator->leftLabel()->setText("4:30");
  indicator->rightLabel()->setText("6:10");
  indicator->coloredTraceTypeLabel()->setText("Pace");
  root->addSubview(indicator);
  auto range =
      std::make_shared<VXUValueRangeView>(gfx::Rect(10, 100, 355, VXUValueRangeView::kHeight));
  range->setLeftText("80");
  range->setCenterText("Heart rate");
  range->setRightText("180");
  root->addSubview(range);
  show(root);
  kv::test::expectSettles(clock, *window, 4);
}

}  // namespace
