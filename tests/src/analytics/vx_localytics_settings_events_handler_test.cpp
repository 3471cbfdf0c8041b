/*
 * Checks the single "Settings Summary" event that describes one visit to the settings screen. The
 * screen's appearance creates a handler with starting values, setting writes and notifications
 * during the visit alter them, and closing the screen sends the result. Settings written before
 * the appearance form the state that later changes are compared with, so the order of writes and
 * appearance decides what a test proves. The settings store is shared, and values written in one
 * visit are still there in the next one of the same test.
 */
#include "src/analytics/summaries/vx_localytics_settings_events_handler.h"

#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/screens/settings/vx_settings_notifications.h"
#include "src/sensors/watch/vx_smart_watch_settings.h"
#include "src/user/partners/vx_partner_accounts_view_controller.h"
#include "tests/src/analytics/summaries_fixture.h"

namespace kv::test {
namespace {

using platform::Value;

class SettingsSummaryTest : public SummariesTest {
 protected:
  // Writes under the raw key, the same string the handler has to recognise, so a test can run
  // through a list of keys.
  void write(const char* key, Value value) {
    VXSettings::settings()->setObject(std::move(value), key);
  }
  // Runs one complete visit; the changes have to happen between appearance and closing to be
  // collected. It expects exactly one summary since the last clear, so a test with several visits
  // clears the fake before each further one.
  Value visit(const std::function<void()>& changes) {
    appear("VXSettingsMainViewController");
    changes();
    finish("VXSettingsMainViewController");
    return onlyEvent("Settings Summary");
  }
};

TEST_F(SettingsSummaryTest, AVisitWithoutChangesSendsTheCreationValues) {
  VXAnalyticsSources sources;
  // Installed before the visit because the connection state is taken up when the handler is
  // created.
  sources.pebbleWatchConnected = [] { return true; };
  VXAnalyticsSources::setShared(std::move(sources));
  const auto summary = visit([] {});
  // The event is complete even when nothing happened: all 30 attributes are present with their
  // starting values, not just changed ones.
  EXPECT_EQ(summary.asDictionary().size(), 30u);
  EXPECT_EQ(summary["Units Changed"].stringValue(), "No");
  EXPECT_EQ(summary["LIVE Tracking Changed"].stringValue(), "No Change");
  EXPECT_EQ(summary["Heart Rate Monitor Connected"].stringValue(), "No Monitor Connected");
  EXPECT_EQ(summary["Smartwatch Pebble"].stringValue(), "Is Connected");
  EXPECT_EQ(summary["Smartwatch Casio"].stringValue(), "Is Disconnected");
  EXPECT_EQ(summary["Tarvo Duration Toggle"].stringValue(), "No Change");
  EXPECT_EQ(summary["Tarvo Metric Set To First Place"].stringValue(), "Unknown");
  EXPECT_EQ(summary["Uses Healthkit"].stringValue(), "No");
  // A second visit starts from new values.
  fake.clear();
  EXPECT_EQ(visit([] {})["Units Changed"].stringValue(), "No");
}

TEST_F(SettingsSummaryTest, EveryVoiceKeyCountsAsAVoiceCoachChange) {
  for (const char* key :
       {"vfbEnabled", "vfbVoiceId", "vfbTimeBetweenFeedback", "vfbDistanceBetweenFeedback",
        "vfbPlayBeepOnDistanceInterval", "vfbSayDistance", "vfbSayTime", "vfbSayPace",
        "vfbSaySpeed", "vfbSayKCal", "vfbSayHeartrate", "vfbSayWorkout",
        "vfbSayHeartrateZoneEvents", "vfbSessionSummaryEnabled", "vfbShortFeedbackEnabled",
        "vfbSaySystemEvents", "vfbPauseMusic"}) {
    SCOPED_TRACE(key);
    fake.clear();
    const auto summary = visit([&] {
      // Writing both values guarantees that at least one write differs from what was stored,
      // whatever the key held before.
      write(key, Value(false));
      write(key, Value(true));
    });
    EXPECT_EQ(summary["Voice Coach Changed"].stringValue(), "Yes");
    // Guards against a voice key being counted under another setting as well.
    EXPECT_EQ(summary["Units Changed"].stringValue(), "No");
  }
}

// The handler has to combine the two options in either order, and a repeated write of one option
// must not be taken for the other. Each case writes false, so later cases write a value that is
// already stored and still expect a change.
TEST_F(SettingsSummaryTest, LiveTrackingPairsAndSwitchesByOrder) {
  struct Case {
    std::vector<const char*> keys;
    const char* expected;
  };
  const Case cases[] = {
      {{"liveTrackingCheeringEnabled", "liveTrackingShareToSocialNetworks"}, "Both Changed"},
      {{"liveTrackingShareToSocialNetworks", "liveTrackingCheeringEnabled"}, "Both Changed"},
      {{"liveTrackingCheeringEnabled", "liveTrackingCheeringEnabled"}, "Cheering Changed"},
      {{"liveTrackingShareToSocialNetworks"}, "Social Sharing Changed"},
  };
  for (const auto& c : cases) {
    fake.clear();
    const auto summary = visit([&] {
      for (const char* key : c.keys)
        write(key, Value(false));
    });
    EXPECT_EQ(summary["LIVE Tracking Changed"].stringValue(), c.expected);
  }
}

TEST_F(SettingsSummaryTest, WatchesMonitorsAccountsAndHealth) {
  const auto summary = visit([&] {
    write("pebbleSupportEnabled", Value(true));  // nothing until the watch connects
    // The kind of watch is passed as a number, and 0 leads to the Pebble attribute. This
    // notification, not the support setting above, marks it as connected.
    post(kNotifySmartWatchConnected, withUserObject(Value(std::int64_t{0})));
    write("wahooDisplayEnabled", Value(false));
    // The number selects the monitor text; 3 gives "Third Party Heart Rate Monitor".
    post(kNotifySettingsHeartRateMonitorConnected, withUserObject(Value(std::int64_t{3})));
    post(kNotifyVXPartnerAccountsVCConnectionChanged);
    post(kNotifySettingsSocialAccountConnected);
    post(kNotifySettingsRatedApp);
    VXSettings::settings()->set(settings::shouldUpdateHealthKit, true);
    VXSettings::settings()->set(settings::showShareViewAutomatically, false);
  });
  EXPECT_EQ(summary["Smartwatch Changed"].stringValue(), "Yes");
  // "Changed To" marks something that happened during the visit, while "Is" in the visit without
  // changes gives the state found on entry.
  EXPECT_EQ(summary["Smartwatch Pebble"].stringValue(), "Changed To Connected");
  EXPECT_EQ(summary["Smartwatch Casio"].stringValue(), "Changed To Disconnected");
  EXPECT_EQ(summary["Heart Rate Monitor Connected"].stringValue(),
            "Third Party Heart Rate Monitor");
  EXPECT_EQ(summary["Partner Account Changed"].stringValue(), "Yes");
  EXPECT_EQ(summary["Social Sharing Changed"].stringValue(), "Account Connected");
  EXPECT_EQ(summary["Rated App"].stringValue(), "Yes");
  // No invitation is posted, so this attribute shows that its neighbours' changes do not spill
  // over.
  EXPECT_EQ(summary["Invited Friends"].stringValue(), "No");
  EXPECT_EQ(summary["Uses Healthkit"].stringValue(), "Yes");
  EXPECT_EQ(summary["Social Sharing Screen Changed"].stringValue(), "Sharing Screen Deactivated");
}

TEST_F(SettingsSummaryTest, TrackerTogglesAndMetricOrder) {
  const char* positions[] = {"tarvoViewerDurationIndex",     "tarvoViewerDistanceIndex",
                             "tarvoViewerCurrentPaceIndex",  "tarvoViewerAveragePaceIndex",
                             "tarvoViewerAverageSpeedIndex", "tarvoViewerHeartRateIndex",
                             "tarvoViewerCaloriesIndex"};
  // Gives each field its own place before the visit: duration 0, distance 1, current pace 2, and
  // so on to calories 6. Places count from 0, so index 2 is the third place.
  for (int i = 0; i < 7; ++i)
    write(positions[i], Value(std::int64_t{i}));
  // Starting states for the toggles. They have to be written before the appearance, or the flips
  // below would have nothing to be compared with.
  write("tarvoViewerDurationEnabled", Value(true));
  write("tarvoViewerDistanceEnabled", Value(false));
  appear("VXSettingsMainViewController");
  write("tarvoViewerDurationEnabled", Value(false));
  write("tarvoViewerDistanceEnabled", Value(true));
  write("tarvoViewerCaloriesEnabled", Value(true));
  write("tarvoViewerCaloriesEnabled", Value(false));
  // Calories was switched on and off again before this, so its net state is unchanged and it
  // reports "No Change".
  post(kNotifySettingsTarvoViewModeTogglesChanged);
  // Only fields below the third place move: the places stay.
  write(positions[6], Value(std::int64_t{5}));
  post(kNotifySettingsTarvoViewModeOrderChanged);
  // Looks into the open visit without sending anything. The cast is unchecked, so the screen name
  // must be the one the settings handler is registered for.
  auto places = [&] {
    const auto& d = hub->currentEventsHandler("VXSettingsMainViewController");
    return std::static_pointer_cast<VXLocalyticsSettingsEventsHandler>(d)->dict();
  };
  EXPECT_EQ(places()["Tarvo Metric Set To Third Place"].stringValue(), "Pace");
  // Two fields at place one and none at place three.
  write(positions[2], Value(std::int64_t{0}));
  // The indexes are now 0, 1, 0, 3, 4, 5, 5: duration and current pace share the first place and
  // the third is empty. Distance is still alone at 1, but an order with gaps or doubles in the top
  // three makes all three places "Unknown".
  post(kNotifySettingsTarvoViewModeOrderChanged);
  finish("VXSettingsMainViewController");
  const auto summary = onlyEvent("Settings Summary");
  EXPECT_EQ(summary["Tarvo Settings Changed"].stringValue(), "Yes");
  EXPECT_EQ(summary["Tarvo Duration Toggle"].stringValue(), "Deactivated");
  EXPECT_EQ(summary["Tarvo Distance Toggle"].stringValue(), "Activated");
  EXPECT_EQ(summary["Tarvo Calories Toggle"].stringValue(), "No Change");
  EXPECT_EQ(summary["Tarvo Changed Metrics Order"].stringValue(), "Yes");
  for (const char* place : {"Tarvo Metric Set To First Place", "Tarvo Metric Set To Second Place",
                            "Tarvo Metric Set To Third Place"})
    EXPECT_EQ(summary[place].stringValue(), "Unknown");
}

}  // namespace
}  // namespace kv::test
