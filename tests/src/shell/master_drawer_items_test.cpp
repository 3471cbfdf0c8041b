/*
 * Checks that the drawer's items build the right screens from what their host gives them. An item
 * makes its screen when its viewCreationBlock is called, so a test takes an item, calls the block
 * and looks at the controller on top of the result. What the host supplies, such as the drawer
 * button and the profile screen, is held by the fixture and recognised by pointer. Where a screen
 * cannot be made, a not-available screen with the right title is expected.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/ui/navigation_controller.h"
#include "platform/ui/nib_registry.h"
#include "src/routes/screens/vx_routes_main_view_controller.h"
#include "src/shell/vx_master_drawer_items.h"
#include "src/shell/vx_not_available_view_controller.h"
#include "src/shell/vx_shell_screens.h"
#include "tests/src/shell/shell_fixture.h"

namespace {

using platform::ui::BarButtonItem;
using platform::ui::NavigationController;
using platform::ui::ViewController;

// Does nothing when called; the test merely checks that the routes screen was given this very
// object.
struct RecordingRoutesDelegate : VXRoutesMainViewControllerDelegate {
  void routesMainViewControllerOnLoginButtonTapped(VXRoutesMainViewController&,
                                                   platform::ui::Button&) override {}
};

// A scene for the storyboard test that notes each context type it is given, so that "set to 0" can
// be told from "not set".
class RecordingContextScreen : public ViewController, public VXContextTypeScreen {
 public:
  void setContextType(long type) override { contextTypes.push_back(type); }
  std::vector<long> contextTypes;
};

// The drawer's items made on their own, with a host that records what they take from it.
class MasterDrawerItemsTest : public kv::test::ShellTest {
 protected:
  // Each call makes separate items that share the fixture's button, profile and delegate. Without
  // a profile the host's function stays empty, which is the case the first test wants.
  std::shared_ptr<VXMasterDrawerItems> makeItems(bool withProfile) {
    VXMasterDrawerHost host;
    host.drawerButton = drawerButton;
    // Counts how often a white button is asked for. The function captures the fixture, so the
    // items must not call it after the test has ended.
    host.makeUntintedDrawerButton = [this] {
      ++untintedButtons;
      return std::make_shared<BarButtonItem>("white", platform::ui::BarButtonItemStyle::Plain,
                                             [](BarButtonItem&) {});
    };
    if (withProfile)
      host.makeProfileScreen = [this] { return profile; };
    host.routesDelegate = routesDelegate;
    // The host is moved from here and must not be used afterwards.
    return VXMasterDrawerItems::create(std::move(host));
  }
  // Looks through a navigation controller to the screen it shows and returns a bare screen as it
  // is. A null screen comes back as null, since the cast then fails too.
  static std::shared_ptr<ViewController> topOf(const std::shared_ptr<ViewController>& screen) {
    auto nav = std::dynamic_pointer_cast<NavigationController>(screen);
    return nav ? nav->topViewController() : screen;
  }

  // One object for every set of items, so comparing pointers proves that a screen shows the host's
  // own button and not a similar one.
  std::shared_ptr<BarButtonItem> drawerButton =
      std::make_shared<BarButtonItem>("drawer",
                                      platform::ui::BarButtonItemStyle::Plain,
                                      [](BarButtonItem&) {});
  std::shared_ptr<ViewController> profile = std::make_shared<ViewController>();
  std::shared_ptr<RecordingRoutesDelegate> routesDelegate =
      std::make_shared<RecordingRoutesDelegate>();
  int untintedButtons = 0;
};

TEST_F(MasterDrawerItemsTest, ScreensComeFromTheHostOrStandInUnderTheSectionsTitle) {
  auto items = makeItems(false);
  ASSERT_EQ(items->menu()->drawerItems().size(), 11u);
  // Without a profile screen the hidden row opens the stand-in, named and with the drawer
  // button.
  auto profileScreen = topOf(items->userDataDrawerItem->viewCreationBlock());
  ASSERT_TRUE(std::dynamic_pointer_cast<VXNotAvailableViewController>(profileScreen));
  EXPECT_EQ(profileScreen->title(), "Profile");
  EXPECT_EQ(profileScreen->navigationItem()->leftBarButtonItem(), drawerButton);
  // A second set of items, this time with a profile function; its result must be the fixture's
  // controller itself.
  EXPECT_EQ(topOf(makeItems(true)->userDataDrawerItem->viewCreationBlock()), profile);

  // Routes answer to the host's delegate and show its drawer button.
  auto routes = std::dynamic_pointer_cast<VXRoutesMainViewController>(
      topOf(items->routesDrawerItem->viewCreationBlock()));
  // Guards the reads below, as the cast gives null for a screen of another class.
  ASSERT_TRUE(routes);
  // The screen holds its delegate weakly; the fixture's reference keeps it alive.
  EXPECT_EQ(routes->delegate.lock(), routesDelegate);
  EXPECT_EQ(routes->navigationItem()->leftBarButtonItem(), drawerButton);
  // Neither making the items nor opening the profile and routes screens has asked for the white
  // button.
  EXPECT_EQ(untintedButtons, 0);
}

TEST_F(MasterDrawerItemsTest, AStoryboardScreenGetsItsContextAndTheDrawerButtonWhereAsked) {
  auto items = makeItems(false);
  platform::ui::StoryboardDescription board;
  // The scene that is used when the caller passes an empty scene name, as the first two calls
  // below do.
  board.initialScene = "root";
  // Set anew whenever the scene is built, so it refers to the screen of the latest call.
  std::shared_ptr<RecordingContextScreen> made;
  board.scenes["root"] = [&made] {
    made = std::make_shared<RecordingContextScreen>();
    return made;
  };
  platform::ui::NibRegistry::shared().registerStoryboard("ItemsTestBoard", board);

  auto screen = items->storyboardScreen("ItemsTestBoard", "", "Plans", true, true);
  ASSERT_TRUE(made);
  EXPECT_EQ(topOf(screen), made);
  EXPECT_TRUE(std::dynamic_pointer_cast<NavigationController>(screen));
  // Exactly one call, with 0: a list of another length or value fails.
  EXPECT_EQ(made->contextTypes, std::vector<long>{0});
  EXPECT_EQ(made->navigationItem()->leftBarButtonItem(), drawerButton);

  // The result is not needed, because building the scene has already put the new screen into made.
  // The checks below thus look at a fresh screen and not at the one that got a context above.
  items->storyboardScreen("ItemsTestBoard", "", "Plans", false, false);
  EXPECT_TRUE(made->contextTypes.empty());
  EXPECT_FALSE(made->navigationItem()->leftBarButtonItem());

  // A storyboard that is not there, or a scene it lacks, stands in under the given title.
  for (auto [name, scene] : {std::pair{"NoSuchBoard", ""}, std::pair{"ItemsTestBoard", "none"}}) {
    auto missing = topOf(items->storyboardScreen(name, scene, "Plans", true, true));
    // Both flags are true in these calls as well, and the missing board or scene still leads to a
    // usable screen. The name in the message tells which of the two rows failed.
    ASSERT_TRUE(std::dynamic_pointer_cast<VXNotAvailableViewController>(missing)) << name;
    EXPECT_EQ(missing->title(), "Plans");
  }
}

}  // namespace
