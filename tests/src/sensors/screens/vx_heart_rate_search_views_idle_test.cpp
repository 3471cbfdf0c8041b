// The heart-rate search views at rest, shown in a window, let the run loop go idle
// and stay idle; the search animation ends with the search.
#include <gtest/gtest.h>

#include <memory>

#include "platform/ui/window.h"
#include "src/sensors/screens/vx_heart_rate_search_views.h"
#include "tests/src/uikit/uikit_test_util.h"
#include "tests/support/idle_probe.h"

namespace kv::test {
namespace {

using platform::graphics::Rect;

class HeartRateSearchViewsIdleTest : public UikitTest {};

TEST_F(HeartRateSearchViewsIdleTest, TheViewsAtRestGoIdle) {
  auto root = std::make_shared<platform::ui::ViewController>();
  show(root);
  auto view = root->view();
  view->addSubview(VXHeartRateSearchStartView::make(Rect(0, 0, 375, 160)));
  auto connected = VXHeartRateSearchSuccessfulView::make(Rect(0, 160, 375, 160));
  // A positive value puts the view in its resting form, with "72 bpm" shown and no waiting pulse
  // running.
  connected->updateHeatrateLabelWithHeatrate(72);
  view->addSubview(connected);
  view->addSubview(VXHeartRateSearchErrorView::make(Rect(0, 320, 375, 160)));
  view->addSubview(VXDongleAlertHeaderView::make(Rect(0, 480, 270, 100)));
  view->addSubview(VXDongleAlertButtonView::make(Rect(0, 580, 270, 80)));
  expectSettles(clock, *window, 4);
}

TEST_F(HeartRateSearchViewsIdleTest, TheSearchAnimationEndsWithTheSearch) {
  auto root = std::make_shared<platform::ui::ViewController>();
  show(root);
  auto search = VXHeartRateSearchView::make(Rect(0, 100, 375, 270));
  root->view()->addSubview(search);
  search->startAnimation();
  passesUntilIdle(clock, *window);
  // An empty result means that the loop stayed idle, so here some text is expected. This shows
  // that the probe notices the ring animation; without it, the idle check after the stop would
  // also pass for a search that never animated.
  EXPECT_NE(staysIdleFor(clock, *window, 5), "") << "the rings light up while it searches";
  search->stopAnimation();
  // Stopping lets the ring cycle under way finish, so the loop is first given time to become idle.
  // Only then must it stay idle for 60 seconds.
  auto idle = passesUntilIdle(clock, *window);
  ASSERT_TRUE(idle) << "still busy: " << idle.busy;
  EXPECT_EQ(staysIdleFor(clock, *window, 60), "");
}

}  // namespace
}  // namespace kv::test
