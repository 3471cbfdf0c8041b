// The route views and rows, shown in a window, let the run loop go idle and stay
// idle.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/ui/lists/table_view.h"
#include "platform/ui/window.h"
#include "src/routes/screens/vx_range_slider.h"
#include "src/routes/screens/vx_route_cells.h"
#include "src/routes/screens/vx_route_elevation_view.h"
#include "src/routes/screens/vx_route_information_view.h"
#include "src/routes/screens/vx_routes_list_view_controller.h"
#include "tests/src/routes/screens/routes_screens_fixture.h"
#include "tests/src/routes/screens/routes_screens_module_fixture.h"
#include "tests/support/idle_probe.h"

namespace kv::test {
namespace {

using platform::graphics::EdgeInsets;
using platform::graphics::Rect;

class RouteViewsIdleTest : public RoutesScreensTest {
 protected:
  // Needs show() to have run: it dereferences the fixture's window, which is null until then.
  void expectIdle() { expectSettles(clock, *window, 4); }
};

TEST_F(RouteViewsIdleTest, AListOfRoutesGoesIdleOnceItsMapsHaveCome) {
  server.get("/maps/*", Reply::bytes(squarePng(0xffb0c4de), "image/png"));
  auto routes = std::vector<RoutePtr>{listedRoute("a", "Along the river"),
                                      listedRoute("b", "Hill loop", 4.5)};
  auto list = std::make_shared<VXRoutesListViewController>(EdgeInsets{}, EdgeInsets{}, true,
                                                           std::string("b"));
  // The lambda owns its copy of the routes and ignores its argument, so whichever list is asked
  // for gets the same two rows.
  list->getCurrentRoutesList = [routes](std::int64_t) { return routes; };
  show(list);
  // Both rows' static maps have come (the served square is 8 points wide).
  ASSERT_TRUE(waitFor([&] {
    for (int row = 1; row <= 2; ++row) {
      auto cell = std::dynamic_pointer_cast<VXRouteCell>(
          list->tableView->cellForRowAtIndexPath(platform::ui::IndexPath{0, row}));
      auto image = cell ? cell->traceImageView.lock() : nullptr;
      // An image wider than 20 points can't be the served 8-point square, so the wait goes on
      // until both rows hold theirs. A row without a cell or image view yet also counts as not
      // ready.
      if (!image || !image->image() || image->image()->size().width > 20)
        return false;
    }
    return true;
  }));
  expectIdle();
}

TEST_F(RouteViewsIdleTest, TheRouteViewsGoIdle) {
  auto root = std::make_shared<platform::ui::ViewController>();
  show(root);
  auto view = root->view();
  auto elevation = std::make_shared<VXRouteElevationView>(Rect(10, 10, 300, 100));
  // Five elevations make five points, at 0, 10, 20, 30 and 40 m along the route.
  elevation->setGpsTrace(routeTraceWithElevations({10, 40, 25, 60, 30}));
  view->addSubview(elevation);
  auto slider = std::make_shared<VXRangeSlider>(Rect(0, 120, 320, 40));
  slider->minimumValue = 0;
  slider->maximumValue = 100;
  slider->selectedMinimumValue = 20;
  slider->selectedMaximumValue = 80;
  view->addSubview(slider);
  if (auto info =
          VXRouteInformationView::routeInformationViewWithType(VXRouteInformationViewTypeFlagged)) {
    info->setFrame(Rect(0, 170, 375, 260));
    view->addSubview(info);
  }
  if (auto small = VXRouteSmallInfoView::loadFromNib()) {
    small->setFrame(Rect(0, 440, 375, 80));
    view->addSubview(small);
  }
  auto none = std::make_shared<VXNoRouteCell>();
  // The frames are stacked without overlap and end at 530 + 44 = 574, inside the window's height
  // of 667, so each view is really on screen.
  none->setFrame(Rect(0, 530, 375, 44));
  view->addSubview(none);
  // One check covers all the views together; a failure doesn't tell which of them kept the loop
  // busy.
  expectIdle();
}

}  // namespace
}  // namespace kv::test
