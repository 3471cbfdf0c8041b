/*
 * Checks how the section switcher moves between the app's sections and what it hands to a screen
 * on the way. The fixture wires a drawer, its items and the switcher together, and registers an
 * activity and a history screen that record the calls they get. A switcher call goes through an
 * item, whose kept controller becomes the drawer's main one. Screens are built when their section
 * is first opened, so the fixture's pointers to them are null until then.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/ui/navigation_controller.h"
#include "platform/ui/nib_registry.h"
#include "src/routes/screens/vx_routes_main_view_controller.h"
#include "src/shell/vx_master_section_switcher.h"
#include "src/shell/vx_shell_pages.h"
#include "src/shell/vx_shell_screens.h"
#include "src/uikit/controllers/vx_kestravon_base_view_controller.h"
#include "tests/src/shell/shell_fixture.h"

namespace {

using platform::Value;
using platform::ui::NavigationController;
using platform::ui::ViewController;

// Notes the object of every preparation, including null, so the number of entries is the number of
// times it was prepared.
class SwitcherHistoryScreen : public VXKestravonBaseViewController {
 public:
  void prepareForAppearanceWithObject(const std::shared_ptr<platform::Object>& object) override {
    objects.push_back(object);
  }
  std::vector<std::shared_ptr<platform::Object>> objects;
};

// Notes what the switcher tells the activity screen. One showMain adds one entry to each list, so
// equal positions belong to the same call.
class SwitcherActivityPage : public VXKestravonBaseViewController, public VXActivityPage {
 public:
  void showSessionSetupWithTransitionType(unsigned type) override { types.push_back(type); }
  void setInitialyLoaded(bool loaded) override { loadedFlags.push_back(loaded); }
  std::vector<unsigned> types;
  std::vector<bool> loadedFlags;
};

// The switcher tests never use the login button, so this just gives the host a delegate.
struct SwitcherRoutesDelegate : VXRoutesMainViewControllerDelegate {
  void routesMainViewControllerOnLoginButtonTapped(VXRoutesMainViewController&,
                                                   platform::ui::Button&) override {}
};

// The switcher on a drawer of its own, shown in the window.
class MasterSectionSwitcherTest : public kv::test::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    platform::ui::StoryboardDescription mainBoard;
    mainBoard.initialScene = "main";
    mainBoard.scenes["main"] = [this] {
      // Keeps the page itself, because what the drawer later shows is the navigation controller
      // around it.
      activity = std::make_shared<SwitcherActivityPage>();
      return std::make_shared<NavigationController>(activity);
    };
    // Both registrations must be in place before a test opens these sections, since the screens
    // are looked up at that moment.
    platform::ui::NibRegistry::shared().registerStoryboard("MainScreen", mainBoard);
    VXShellScreens::registerScreen(VXShellScreens::kHistory, [this] {
      history = std::make_shared<SwitcherHistoryScreen>();
      return history;
    });
    VXMasterDrawerHost host;
    host.drawerButton = std::make_shared<platform::ui::BarButtonItem>(
        "drawer", platform::ui::BarButtonItemStyle::Plain, [](platform::ui::BarButtonItem&) {});
    host.routesDelegate = routesDelegate;
    // The host is moved into the items and is not used again.
    items = VXMasterDrawerItems::create(std::move(host));
    drawer = std::make_shared<VXDrawer>();
    // The items' menu becomes the sliding panel. No main controller is set, so no section is on
    // screen until a test calls the switcher.
    drawer->setDrawerViewController(items->menu());
    switcher = std::make_unique<VXMasterSectionSwitcher>(drawer, items);
    show(drawer);
  }

  std::shared_ptr<SwitcherRoutesDelegate> routesDelegate =
      std::make_shared<SwitcherRoutesDelegate>();
  std::shared_ptr<VXMasterDrawerItems> items;
  std::shared_ptr<VXDrawer> drawer;
  // Declared after the drawer and the items, so it is destroyed before them.
  std::unique_ptr<VXMasterSectionSwitcher> switcher;
  std::shared_ptr<SwitcherActivityPage> activity;
  std::shared_ptr<SwitcherHistoryScreen> history;
  int mainOpened = 0;
};

TEST_F(MasterSectionSwitcherTest, TheActivityAndHistoryGetTheirObjectBeforeTheyAreShown) {
  switcher->showMain(0);
  // The second call finds the page already built.
  switcher->showMain(2);
  ASSERT_TRUE(activity);
  // Both calls are in one page's list, so the second did not build a new one, whose list would
  // hold just the 2.
  EXPECT_EQ(activity->types, (std::vector<unsigned>{0, 2}));
  // False for the first showing and true once the page was there already.
  EXPECT_EQ(activity->loadedFlags, (std::vector<bool>{false, true}));
  // The item keeps the navigation controller, and the drawer shows that same one.
  EXPECT_EQ(drawer->mainViewController(), items->mainDrawerItem->viewController);

  auto session = addSession(5000, 1700000000000);
  switcher->showHistory(Value(session));
  // Only a session is a history's object.
  switcher->showHistory(Value(3));
  ASSERT_TRUE(history);
  // Two entries in one list also show that the same history screen served both calls.
  EXPECT_EQ(history->objects, (std::vector<std::shared_ptr<platform::Object>>{session, nullptr}));
  EXPECT_EQ(drawer->mainViewController(), items->historyDrawerItem->viewController);
}

TEST_F(MasterSectionSwitcherTest,
       ARoutePickedOnTheRoutesOpensTheActivityThenTheRoutesGoToTheirList) {
  // Merely counts. It does not switch sections, so the routes controller can be examined before
  // and after.
  auto openMain = [this] { ++mainOpened; };
  // Routes not on screen: nothing happens.
  switcher->leaveRoutesForMain(openMain);
  EXPECT_EQ(mainOpened, 0);
  switcher->select(items->routesDrawerItem);
  settle(1);
  auto routes =
      std::dynamic_pointer_cast<NavigationController>(items->routesDrawerItem->viewController);
  ASSERT_TRUE(routes);
  // A second screen above the list, pushed without animation so that the count is 2 at once.
  routes->pushViewController(std::make_shared<ViewController>(), false);
  ASSERT_EQ(routes->viewControllers().size(), 2u);
  switcher->leaveRoutesForMain(openMain);
  // The callback has run by the time the call returns, while the return to the list waits for the
  // settling below.
  EXPECT_EQ(mainOpened, 1);
  // The list comes back once the activity screen has taken over.
  EXPECT_EQ(routes->viewControllers().size(), 2u);
  settle(1);
  // Back to the list alone; the pushed screen is gone.
  EXPECT_EQ(routes->viewControllers().size(), 1u);
}

// The callback depends on which section is on screen. With the activity showing,
// leaveStoryRunForMain must not run it; with the story run showing, it must.
TEST_F(MasterSectionSwitcherTest, AStoryPickedElsewhereLeavesTheShownSectionAlone) {
  auto openMain = [this] { ++mainOpened; };
  switcher->showMain(0);
  switcher->leaveStoryRunForMain(openMain);
  EXPECT_EQ(mainOpened, 0);
  switcher->select(items->storyRunDrawerItem);
  // Follows select without settling, so the switcher already counts the story run as shown. The
  // total of 1 comes from this call alone.
  switcher->leaveStoryRunForMain(openMain);
  EXPECT_EQ(mainOpened, 1);
}

}  // namespace
