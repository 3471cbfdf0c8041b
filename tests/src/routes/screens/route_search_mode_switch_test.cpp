/*
 * Puts two bare child controllers under a VXRoutesSearchModeSwitch and checks the start mode, a
 * flip, and a second start. The fade needs the run loop, so its outcome is checked only after time
 * has been let pass. The chosen mode is kept in the shared user defaults, and that is how a second
 * switch learns of it.
 */
#include "src/routes/screens/vx_routes_search_mode_switch.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/foundation/user_defaults.h"
#include "tests/src/routes/screens/routes_screens_module_fixture.h"

namespace kv::test {
namespace {

using RouteSearchModeSwitchTest = RoutesScreensTest;

TEST_F(RouteSearchModeSwitchTest, FlipsBetweenMapAndListAndRemembersTheChoice) {
  auto host = std::make_shared<platform::ui::ViewController>();
  auto container = std::make_shared<platform::ui::View>(platform::graphics::Rect(0, 0, 375, 600));
  auto list = std::make_shared<platform::ui::ViewController>();
  auto map = std::make_shared<platform::ui::ViewController>();
  auto modes = std::make_shared<VXRoutesSearchModeSwitch>();
  modes->start(host, container, list, map);
  // Nothing remembered: the map.
  EXPECT_FALSE(modes->isShowingListSearch);
  EXPECT_EQ(modes->currentChildViewController, map);
  EXPECT_EQ(map->parentViewController(), host.get());

  int finished = 0;
  modes->flip([&] { ++finished; });
  modes->flip([&] { ++finished; });  // while fading: ignored
  runFor(1.0);
  EXPECT_EQ(finished, 1);
  EXPECT_FALSE(modes->isTransitioning);
  EXPECT_EQ(modes->currentChildViewController, list);
  EXPECT_EQ(list->view()->superview(), container.get());
  // The child that leaves is detached on both levels, its view from the container and its
  // controller from the host, so it can be added again later.
  EXPECT_EQ(map->view()->superview(), nullptr);
  EXPECT_EQ(map->parentViewController(), nullptr);
  EXPECT_TRUE(platform::UserDefaults::standardUserDefaults()->boolForKey(
      VXRoutesSearchModeSwitch::kListVisibleKey));

  // The next start shows the list at once.
  auto again = std::make_shared<VXRoutesSearchModeSwitch>();
  again->start(host, container, list, map);
  EXPECT_TRUE(again->isShowingListSearch);
  EXPECT_EQ(again->currentChildViewController, list);
}

}  // namespace
}  // namespace kv::test
