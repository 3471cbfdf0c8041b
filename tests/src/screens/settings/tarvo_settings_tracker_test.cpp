// The tracker's settings page with the real viewer module and the simulated tracker: what the
// user changes on the page reaches the connected tracker.

#include <gtest/gtest.h>

#include "platform/ui/navigation_controller.h"
#include "platform/ui/window.h"
#include "src/screens/settings/vx_settings_heart_rate_view_controller.h"
#include "src/screens/settings/vx_settings_notifications.h"
#include "src/screens/settings/vx_settings_storyboards.h"
#include "src/screens/settings/vx_settings_tarvo_view_controller.h"
#include "src/tracker/tarvo/vx_tarvo_protocol.h"
#include "src/uikit/cells/vx_label_cells.h"
#include "src/uikit/stylesheet/vx_kestravon_style_sheet.h"
#include "tests/src/tracker/modules/tarvo_module_fixture.h"
#include "tests/support/app_appearance.h"
#include "tests/support/bundled_fonts.h"

namespace kv::test {
namespace {

using platform::ui::IndexPath;

// The simulated peer and the viewer module are set up outside this class; the fixture adds a
// window with the settings page and a log of connection labels. Page, module and peer run in one
// process, so the tests pump the loop after each step to let a change travel from page to peer.
class TarvoSettingsTrackerTest : public TarvoModuleTest {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(useBundledFonts()); }
  void SetUp() override {
    TarvoModuleTest::SetUp();
    kv::test::useAppAppearance();
    VXRegisterSettingsScreens2();
    VXSettingsTarvoEnvironment environment;
    // Fixed answers for Bluetooth support and size class keep the page's content from depending on
    // the machine that runs the test. They must be in place before the page is created.
    environment.isBTLESupported = [] { return true; };
    environment.deviceSizeClass = [] { return 2; };
    VXSettingsTarvoViewController::setEnvironment(environment);
    // The callback captures this and appends to labels, so TearDown clears the token first, before
    // the page and the window go away.
    labelToken = platform::NotificationCenter::defaultCenter().addObserver(
        kNotifySettingsTarvoViewModeConnectionToggleChanged, nullptr,
        [this](const platform::Notification& n) {
          labels.push_back(notifications::userObject(n).stringValue());
        });
  }
  void TearDown() override {
    labelToken = {};
    if (window) {
      // The window lets go of the navigation controller before either pointer is reset, and the
      // pump below runs work still queued by the page while its test environment is still set.
      window->setRootViewController(nullptr);
      window->setHidden(true);
    }
    navigation.reset();
    window.reset();
    pump(0.5);
    VXSettingsTarvoViewController::setEnvironment({});
    kv::test::dropAppAppearance();
    TarvoModuleTest::TearDown();
  }
  // Returns null when the storyboard is missing or the scene has another class, so callers assert
  // the result. The navigation controller and window are kept in members because the page must
  // outlive this call.
  std::shared_ptr<VXSettingsTarvoViewController> showTarvo() {
    auto board = platform::ui::Storyboard::storyboardWithName(kVXSettingsStoryboardName);
    auto screen = std::dynamic_pointer_cast<VXSettingsTarvoViewController>(
        board ? board->instantiateViewControllerWithIdentifier(
                    VXSettingsTarvoViewController::kSceneName)
              : nullptr);
    if (!screen)
      return nullptr;
    navigation = std::make_shared<platform::ui::NavigationController>(screen);
    window = std::make_shared<platform::ui::Window>(platform::graphics::Rect(0, 0, 375, 667));
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
    pump(0.5);
    return screen;
  }
  void tapSwitch(VXSettingsTarvoViewController& screen, int section, int row) {
    auto& table = *screen.tableView();
    const auto index = IndexPath::forRow(row, section);
    // The row is scrolled into place and laid out before its cell is asked for, as a row outside
    // the visible area may have no cell. A failed ASSERT leaves only this helper; the calling test
    // runs on.
    table.scrollToRowAtIndexPath(index, platform::ui::TableViewScrollPosition::None, false);
    window->layoutIfNeeded();
    auto cell = std::dynamic_pointer_cast<VXLabelSwitchCell>(table.cellForRowAtIndexPath(index));
    ASSERT_TRUE(cell);
    auto toggle = cell->enabledSwitch.lock();
    ASSERT_TRUE(toggle);
    // The tap needs window coordinates, hence the conversion; a switch at x 300 with width 50 is
    // tapped at x 325.
    auto frame = toggle->convertRectToView(toggle->bounds(), nullptr);
    platform::ui::TouchSynthesizer(*window).tap(
        {frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2});
    pump(0.5);
  }
  // The last viewer-mode layout the tracker received.
  std::optional<VXTarvoViewerModeConfiguraton> lastLayout() {
    // Nothing is decoded here: the request is rebuilt from the current settings and compared byte
    // for byte with the last one received. An empty result means either that no request came or
    // that the last one differs from the settings.
    const auto* request = peer.last(49);
    if (!request)
      return std::nullopt;
    // The module sends exactly what the settings say; compare against that.
    auto expected = viewer->viewerModeConfigurationFromSettings();
    if (*request != VXTarvoProtocol::setViewerModeConfigurationRequest(expected).data())
      return std::nullopt;
    return expected;
  }

  std::shared_ptr<platform::ui::NavigationController> navigation;
  std::shared_ptr<platform::ui::Window> window;
  platform::ObserverToken labelToken;
  std::vector<std::string> labels;
};

TEST_F(TarvoSettingsTrackerTest, ChangesOnThePageReachTheConnectedTracker) {
  ASSERT_TRUE(connectAndShowViewer());
  auto screen = showTarvo();
  ASSERT_TRUE(screen);
  EXPECT_EQ(labels, (std::vector<std::string>{"Tarvo Connected"}));
  ASSERT_EQ(screen->tableView()->numberOfSections(), 3);
  // No promotion for an owner.
  EXPECT_FALSE(screen->upsellingCard.controller() &&
               screen->upsellingCard.controller()->parentViewController());

  // Distance off: the tracker gets a layout without it.
  const int before = peer.count(49);
  tapSwitch(*screen, 1, 1);
  ASSERT_GT(peer.count(49), before);
  auto layout = lastLayout();
  ASSERT_TRUE(layout);
  // Position 0 means the value is not shown; the others count from 1, so duration and current pace
  // move up to 1 and 2.
  EXPECT_EQ(layout->viewerPositionDistance, 0);
  EXPECT_EQ(layout->viewerPositionDuration, 1);
  EXPECT_EQ(layout->viewerPositionCurrentPace, 2);

  // Calories to the top: it becomes the tracker's first value.
  const int beforeMove = peer.count(49);
  // The move goes straight to the page's table method instead of a drag. Calories goes from row 5
  // to row 0 and takes position 1, which pushes duration from 1 to 2.
  screen->tableViewMoveRowAtIndexPathToIndexPath(*screen->tableView(), IndexPath::forRow(5, 1),
                                                 IndexPath::forRow(0, 1));
  pump(0.5);
  ASSERT_GT(peer.count(49), beforeMove);
  layout = lastLayout();
  ASSERT_TRUE(layout);
  EXPECT_EQ(layout->viewerPositionCalories, 1);
  EXPECT_EQ(layout->viewerPositionDuration, 2);

  // Display always on off.
  tapSwitch(*screen, 2, 1);
  // No count is compared this time: an outdated request would differ from one built with the new
  // setting, and lastLayout would come back empty.
  layout = lastLayout();
  ASSERT_TRUE(layout);
  EXPECT_FALSE(layout->displayAlwaysOn);

  // Switching the connection off stops the service, which drops the link at once: the switch's
  // own refresh reports the disconnection, later ones the deactivated connection.
  labels.clear();
  tapSwitch(*screen, 0, 0);
  EXPECT_FALSE(VXSettings::settings()->get(settings::shouldConnectToTarvo));
  // Both outcomes count as a dropped link: the module has no device left, or it still has one that
  // is not connected.
  ASSERT_TRUE(pumpUntil(
      [&] { return !viewer->currentDevice() || !viewer->currentDevice()->isConnected(); }, 10));
  // This call is the later refresh that gives the second label. The exact comparison below also
  // fails if the wait itself added a label.
  screen->updateGeneralSwitchState();
  EXPECT_EQ(labels, (std::vector<std::string>{"Tarvo Disconnected", "Connection Deactivated"}));
}

}  // namespace
}  // namespace kv::test
