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
    open(*app, "Heart Rate", "VXSettingsHeartRateViewController");
    open(*app, "Heart Rate Zones", "VXSettingsHeartRateZoneViewController");
    back(*app, "VXSettingsHeartRateZoneViewController");
    back(*app, "VXSettingsHeartRateViewController");
  }

  // Live tracking: cheering switched over stays so when the screen opens again.
  {
    SCOPED_TRACE("live tracking");
    open(*app, "LIVE Tracking", "VXSettingsLiveTrackingViewController");
    const bool wasOn = switchOn(*app, "Allow Cheering");
    ASSERT_TRUE(app->clickControl("Allow Cheering", "switch")) << app->report();
    EXPECT_NE(switchOn(*app, "Allow Cheering"), wasOn);
    back(*app, "VXSettingsLiveTrackingViewController");
    open(*app, "LIVE Tracking", "VXSettingsLiveTrackingViewController");
    EXPECT_NE(switchOn(*app, "Allow Cheering"), wasOn);
    back(*app, "VXSettingsLiveTrackingViewController");
  }

  // The tracker.
  {
    SCOPED_TRACE("tracker");
    open(*app, "Kestravon Tarvo", "VXSettingsTarvoViewController");
    back(*app, "VXSettingsTarvoViewController");
  }

  // The smart watches: the CASIO switch on, the help, and the switch still on when reopened.
  {
    SCOPED_TRACE("smart watch");
    open(*app, "Connect Smartwatch", "VXSettingsSmartWatchViewController");
    EXPECT_FALSE(switchOn(*app, "Enable CASIO Watch"));
    EXPECT_TRUE(switchOn(*app, "Enable Pebble Watch"));  // on by default
    ASSERT_TRUE(app->clickControl("Enable CASIO Watch", "switch")) << app->report();
    EXPECT_TRUE(switchOn(*app, "Enable CASIO Watch"));
    open(*app, "How to use your STB-1000", "VXSettingsCasioViewController");
    back(*app, "VXSettingsCasioViewController");
    back(*app, "VXSettingsSmartWatchViewController");
    open(*app, "Connect Smartwatch", "VXSettingsSmartWatchViewController");
    EXPECT_TRUE(switchOn(*app, "Enable CASIO Watch"));
    back(*app, "VXSettingsSmartWatchViewController");
  }
  EXPECT_TRUE(app->waitForScreen("VXSettingsMainViewController")) << app->screens();
  quit(std::move(app));
}

}  // namespace
}  // namespace kv::test
