// The second half of the settings in the built app's window: a stored logged-in user with the
// simulated sensors opens Settings from the drawer, then heart rate and its zones, live tracking,
// the tracker, the smart watches and the CASIO help, coming back to the list each time; a switch
// changed on a screen is still changed when the screen is opened again from the list.
#include "tests/src/screens/settings/window/settings_window_fixture.h"

namespace kv::test {
namespace {

using SettingsDevicesWindowTest = SettingsWindowFixture;

TEST_F(SettingsDevicesWindowTest, HeartRateZonesLiveTrackingTrackerAndWatchesOpenAndComeBack) {
  auto app = openSettings({"--server", server.url(""), "--simulate-sensors"});
  ASSERT_TRUE(app);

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
    // The click is handled a moment later: wait for the switch itself to turn.
    EXPECT_TRUE(app->waitUntil([&] {
      auto now = app->grab();
      return now && switchLooksOn(*now, 322, 101) != wasOn;
    }));
    ASSERT_TRUE(app->waitForStillWindow());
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
    EXPECT_TRUE(app->waitUntil([&] {
      auto now = app->grab();
      return now && switchLooksOn(*now, 322, 189);
    }));
    ASSERT_TRUE(app->waitForStillWindow());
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
  quit(std::move(app));
}

}  // namespace
}  // namespace kv::test
