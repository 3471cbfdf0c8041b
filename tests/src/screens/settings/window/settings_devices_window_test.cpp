// The second half of the settings in the built app's window: a stored logged-in user with the
// simulated sensors opens Settings from the drawer, then heart rate and its zones, live tracking,
// the tracker, the smart watches and the CASIO help, coming back to the list each time; a switch
// changed on a screen is still changed when the screen is opened again from the list.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/app_window.h"
#include "tests/support/homes/logged_in_home.h"
#include "tests/support/server_double.h"
#include "tests/support/temp_dir.h"

namespace kv::test {
namespace {

// The switch's track left of its knob: the tint when on, light when off.
bool switchLooksOn(const WindowGrab& grab, int x, int y) {
  const std::uint32_t p = grab.at(x, y);
  const int r = static_cast<int>((p >> 16) & 0xFF);
  const int g = static_cast<int>((p >> 8) & 0xFF);
  const int b = static_cast<int>(p & 0xFF);
  return g > r + 40 && g > b + 40;
}

class SettingsDevicesWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (auto reason = AppWindow::unavailableReason(); !reason.empty())
      GTEST_SKIP() << reason;
    server.setFallback([](const RecordedRequest&) { return Reply::withStatus(404); });
    seedLoggedInHome(dir.path() / "home");
  }
  // Opens a screen from a row, waits until it stands still. A click that lands while a loaded
  // machine still finishes the last transition is dropped by the app; then the row is clicked
  // again (only while nothing happened, so a slow click is never doubled).
  void open(AppWindow& app, double x, double y, const std::string& screen) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      app.click(x, y);
      if (app.waitForScreen(screen, std::chrono::seconds(20)))
        break;
      ASSERT_TRUE(app.waitForStillWindow());
    }
    ASSERT_TRUE(app.waitForScreen(screen)) << app.screens();
    ASSERT_TRUE(app.waitForStillWindow());
  }
  // The bar's back button, then the screen below stands still; clicked again as above.
  void back(AppWindow& app, const std::string& screen) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      app.click(20, 42);
      if (app.waitForScreenGone(screen, std::chrono::seconds(20)))
        break;
      ASSERT_TRUE(app.waitForStillWindow());
    }
    ASSERT_TRUE(app.waitForScreenGone(screen)) << app.screens();
    ASSERT_TRUE(app.waitForStillWindow());
  }
  TempDir dir;
  ServerDouble server;
};

TEST_F(SettingsDevicesWindowTest, HeartRateZonesLiveTrackingTrackerAndWatchesOpenAndComeBack) {
  auto app = std::make_unique<AppWindow>(
      dir.path() / "home",
      std::vector<std::string>{"--server", server.url(""), "--simulate-sensors"});
  ASSERT_TRUE(app->waitForWindow()) << app->process().errors();
  ASSERT_TRUE(app->waitForScreen("VXMainPageViewController")) << app->screens();
  ASSERT_TRUE(app->waitForStillWindow());
  // The drawer button, then Settings: the item above More Apps at the bottom of the menu.
  app->click(18, 42);
  ASSERT_TRUE(app->waitForScreen("VXDrawerViewController")) << app->screens();
  ASSERT_TRUE(app->waitForStillWindow());
  app->click(100, 547);
  ASSERT_TRUE(app->waitForScreen("VXSettingsMainViewController")) << app->screens();
  ASSERT_TRUE(app->waitForScreenGone("VXDrawerViewController")) << app->screens();
  ASSERT_TRUE(app->waitForStillWindow());

  // Heart rate, and its zones below it.
  {
    SCOPED_TRACE("heart rate");
    open(*app, 150, 396, "VXSettingsHeartRateViewController");
    open(*app, 150, 161, "VXSettingsHeartRateZoneViewController");
    back(*app, "VXSettingsHeartRateZoneViewController");
    back(*app, "VXSettingsHeartRateViewController");
  }

  // Live tracking: cheering switched off stays off when the screen opens again.
  {
    SCOPED_TRACE("live tracking");
    open(*app, 150, 271, "VXSettingsLiveTrackingViewController");
    auto before = app->waitForStillWindow();
    ASSERT_TRUE(before);
    const bool wasOn = switchLooksOn(*before, 322, 101);
    app->click(330, 101);
    auto after = app->waitForStillWindow();
    ASSERT_TRUE(after);
    EXPECT_NE(switchLooksOn(*after, 322, 101), wasOn);
    back(*app, "VXSettingsLiveTrackingViewController");
    open(*app, 150, 271, "VXSettingsLiveTrackingViewController");
    auto again = app->waitForStillWindow();
    ASSERT_TRUE(again);
    EXPECT_NE(switchLooksOn(*again, 322, 101), wasOn);
    back(*app, "VXSettingsLiveTrackingViewController");
  }

  // The tracker.
  {
    SCOPED_TRACE("tracker");
    open(*app, 150, 351, "VXSettingsTarvoViewController");
    back(*app, "VXSettingsTarvoViewController");
  }

  // The smart watches: the CASIO switch on, the help, and the switch still on when reopened.
  {
    SCOPED_TRACE("smart watch");
    open(*app, 150, 441, "VXSettingsSmartWatchViewController");
    auto before = app->waitForStillWindow();
    ASSERT_TRUE(before);
    EXPECT_FALSE(switchLooksOn(*before, 322, 189));
    EXPECT_TRUE(switchLooksOn(*before, 322, 420));  // Pebble, on by default
    app->click(330, 189);
    auto after = app->waitForStillWindow();
    ASSERT_TRUE(after);
    EXPECT_TRUE(switchLooksOn(*after, 322, 189));
    open(*app, 150, 234, "VXSettingsCasioViewController");
    back(*app, "VXSettingsCasioViewController");
    back(*app, "VXSettingsSmartWatchViewController");
    open(*app, 150, 441, "VXSettingsSmartWatchViewController");
    auto again = app->waitForStillWindow();
    ASSERT_TRUE(again);
    EXPECT_TRUE(switchLooksOn(*again, 322, 189));
    back(*app, "VXSettingsSmartWatchViewController");
  }
  EXPECT_TRUE(app->waitForScreen("VXSettingsMainViewController")) << app->screens();
  app->close();
  EXPECT_EQ(app->waitForExit(), 0) << app->process().errors();
}

}  // namespace
}  // namespace kv::test
