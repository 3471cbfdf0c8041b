#include "src/uikit/views/vx_pointing_view.h"

#include <gtest/gtest.h>

#include "platform/ui/render.h"
#include "tests/src/uikit/uikit_test_util.h"

namespace {

using platform::graphics::Color;
using platform::graphics::Path;
using platform::graphics::Point;
using platform::graphics::Rect;

Point tipOf(const Path& p) {
  return p.elements().size() > 2 ? p.elements()[2].points[0] : Point{-1, -1};
}

// Within a millionth of a point (the timing curve's end is not exactly 1).
::testing::AssertionResult near(Point a, Point b) {
  if (std::abs(a.x - b.x) < 1e-6 && std::abs(a.y - b.y) < 1e-6)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "(" << a.x << ", " << a.y << ") is not (" << b.x << ", " << b.y << ")";
}

class PointingViewTest : public kv::test::UikitTest {};

// The open tip of each direction, for a view 100 x 40 with a pointer of 8.
TEST_F(PointingViewTest, PathsOfEachDirection) {
  VXPointingView view(Rect(0, 0, 100, 40));
  view.setPointerHeight(8);
  struct Case {
    long direction;
    Point closed, open;
  };
  const Case cases[] = {
      {VXPointingView::Down, {50, 40}, {50, 48}},
      {VXPointingView::Up, {50, 0}, {50, -8}},
      {VXPointingView::Left, {0, 20}, {-8, 20}},
      {VXPointingView::Right, {100, 20}, {108, 20}},
      {7, {50, 40}, {50, 48}},  // any other value points down
  };
  for (const auto& c : cases) {
    view.setPointingDirection(c.direction);
    view.showPointerWithDuration(0);
    settle();
    EXPECT_TRUE(near(tipOf(view.pointingLayer()->presented<Path>("path", Path())), c.open))
        << c.direction;
    view.hidePointerWithDuration(0);
    settle();
    EXPECT_TRUE(near(tipOf(view.pointingLayer()->presented<Path>("path", Path())), c.closed))
        << c.direction;
  }
}

// Shown over 0.3 s on the clock: the tip grows out of the right edge in the
// view's colour and stays there; hiding folds it back.
TEST_F(PointingViewTest, ShowingAndHidingAnimateThePointer) {
  auto host = std::make_shared<platform::ui::View>(Rect(0, 0, 140, 60));
  host->setBackgroundColor(Color::whiteColor());
  auto view = std::make_shared<VXPointingView>(Rect(10, 10, 100, 40));
  view->setBackgroundColor(Color::redColor());
  view->setPointingDirection(VXPointingView::Right);
  view->setPointerHeight(8);
  host->addSubview(view);
  EXPECT_FALSE(view->isShowingPointer());
  view->showPointerWithDuration(0.3);
  EXPECT_TRUE(view->isShowingPointer());
  clock.advance(0.15);
  platform::RunLoop::main().runUntilIdle();
  EXPECT_NEAR(tipOf(view->pointingLayer()->presented<Path>("path", Path())).x, 104, 1e-6);
  settle();
  EXPECT_TRUE(near(tipOf(view->pointingLayer()->presented<Path>("path", Path())), {108, 20}));
  auto fill = view->pointingLayer()->presented<Color>("fillColor", Color::clearColor());
  EXPECT_NEAR(fill.rgbaComponents().r, 1, 1e-6);
  EXPECT_NEAR(fill.rgbaComponents().a, 1, 1e-6);
  auto picture = platform::ui::snapshotLayer(*host->layer(), 1)->bitmap();
  // The tip, 6 points right of the view's edge, is red; above it is the ground.
  EXPECT_EQ(picture.pixel(115, 30), platform::graphics::argb(255, 255, 0, 0));
  EXPECT_EQ(picture.pixel(115, 14), platform::graphics::argb(255, 255, 255, 255));
  view->hidePointerWithDuration(0.3);
  settle();
  EXPECT_FALSE(view->isShowingPointer());
  picture = platform::ui::snapshotLayer(*host->layer(), 1)->bitmap();
  EXPECT_EQ(picture.pixel(115, 30), platform::graphics::argb(255, 255, 255, 255));
}

}  // namespace
