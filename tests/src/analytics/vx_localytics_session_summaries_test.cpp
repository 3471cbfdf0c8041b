/*
 * Plays notifications into the session-aware analytics handlers and checks the summary events that
 * the fake client records. A test installs source callbacks, posts the start, stop, delete or
 * background notifications an app run would produce, and reads back the event with its attributes
 * as strings. Order matters: what is posted before a start is treated differently from what
 * follows it, and closing the after-session screen ends a collected activity. The sources, the
 * settings and the main bundle are shared state, so they have to be set before the notification
 * that reads them.
 */
#include <filesystem>
#include <fstream>

#include "platform/foundation/app_home.h"
#include "platform/foundation/application.h"
#include "platform/foundation/bundle.h"
#include "src/analytics/summaries/vx_localytics_session_aware_events_handler.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/appsettings/vx_shared_settings.h"
#include "src/screens/activity/vx_activity_notifications.h"
#include "src/screens/history/vx_history_notifications.h"
#include "src/session/vx_session_constants.h"
#include "src/voice/vx_voice_notifications.h"
#include "tests/src/analytics/summaries_fixture.h"
#include "tests/support/temp_dir.h"

namespace kv::test {
namespace {

using platform::Value;

// The raw values are picked to give checkable attributes. Distance is in metres (5400 becomes
// "5.4"), duration in milliseconds (1,800,000 becomes "30" minutes), and speed in metres per
// second (3.0 * 3.6 = 10.8 km/h, inside "10-12"). Humidity is left unset on purpose for the
// missing-value check.
std::shared_ptr<VXAnalyticsSession> runSession() {
  auto session = std::make_shared<VXAnalyticsSession>();
  session->sportType = 1;
  session->distance = 5400;
  session->duration = 30 * 60 * 1000;
  session->calories = 350;
  session->avgSpeed = 3.0f;
  session->maxSpeed = 5.0f;
  session->avgPace = 0.333f;
  session->hasAdditionalInfo = true;
  session->weather = 2;
  session->feeling = 1;
  session->windSpeedInKph = Value(12);
  session->numberOfCheers = Value(2);
  session->numberOfFriends = Value(1);
  return session;
}

// Every test here starts with a finished-looking session and sources that report auto pause as
// supported, so the auto pause setting alone decides between "On" and "Off".
class ActivitySummaryTest : public SummariesTest {
 protected:
  void SetUp() override {
    SummariesTest::SetUp();
    session = runSession();
    VXAnalyticsSources sources;
    // The callback reads the member at call time, so a test may replace the session after set-up.
    // It holds the fixture's address and is valid only while the fixture lives.
    sources.currentSession = [this] { return session; };
    sources.autoPauseSupportedForCurrentDevice = [] { return true; };
    sources.autoPauseSupportedForSportType = [](std::int64_t type) { return type == 1; };
    sources.musicIsPlaying = [] { return true; };
    VXAnalyticsSources::setShared(std::move(sources));
  }
  // The source is announced before the start, and the summary must still keep it, unlike a display
  // change posted that early. Text that is no known source constant is accepted too and ends up as
  // "Unknown".
  void start(const char* source) {
    post(kNotifyUserStartedSessionWithSource, withUserObject(source));
    post(kNotifySessionDidStart);
  }
  // The stop carries the session itself, the screen's closing carries it under "session" in a
  // dictionary. Both steps are needed to play a normal end; discarding an activity takes the
  // delete notification instead.
  void stopAndClose() {
    post(kNotifySessionDidStop, withUserObject(Value(session)));
    finish("VXAfterSessionViewController", Value::dictionary({{"session", Value(session)}}));
  }

  std::shared_ptr<VXAnalyticsSession> session;
};

TEST_F(ActivitySummaryTest, ASessionFromTheMainPageIsSentOnceWhenTheAfterScreenCloses) {
  // Has to be on before the start for the "On" below; the restart test leaves it alone and gets
  // "Off" from the same sources.
  VXSettings::settings()->set(settings::autoPauseEnabled, true);
  post(kNotifyMainViewSessionStatsSwitched);  // before the start: dropped
  start(kStartSessionSourceTypeMainView);
  post(kNotifyMainViewSetMapFullScreen);
  stopAndClose();
  const auto summary = onlyEvent("Activity Summary");
  EXPECT_EQ(summary["Activity Initiated From"].stringValue(), "Mainscreen");
  EXPECT_EQ(summary["Updated Display"].stringValue(), "No");
  EXPECT_EQ(summary["Viewed Full Map During Activity"].stringValue(), "Yes");
  EXPECT_EQ(summary["Auto Pause Status"].stringValue(), "On");
  EXPECT_EQ(summary["Sport Type"].stringValue(), "Running");
  EXPECT_EQ(summary["Distance Raw"].stringValue(), "5.4");
  EXPECT_EQ(summary["Distance Bucketed"].stringValue(), "1-5");
  EXPECT_EQ(summary["Duration Raw"].stringValue(), "30");
  EXPECT_EQ(summary["Average Speed (km/h)"].stringValue(), "10-12");
  // Music is reported as playing, but that does not count as a powersong: the power song
  // notification has to arrive, as in the discard test.
  EXPECT_EQ(summary["Powersong Used"].stringValue(), "No");
  EXPECT_EQ(summary["Workout Type"].stringValue(), "Basic");
  EXPECT_EQ(summary["Weather"].stringValue(), "Cloudy");
  EXPECT_EQ(summary["Mood"].stringValue(), "Awesome");
  EXPECT_EQ(summary["Wind"].stringValue(), "12");
  // A value the session lacks is sent as the text "(null)" and the attribute is not left out.
  // Wind, which is set to 12, shows the other case.
  EXPECT_EQ(summary["Humidity"].stringValue(), "(null)");
  EXPECT_EQ(summary["Received Cheers"].stringValue(), "Yes");
  EXPECT_EQ(summary["Widget Viewed"].stringValue(), "No");
  // Without the live-value files every position is "unknown".
  for (const char* key : {"Position 1", "Position 2", "Position 3", "Position 4"})
    EXPECT_EQ(summary[key].stringValue(), "unknown");
  // The upload has to be the last session call, after the event was recorded.
  EXPECT_EQ(fake.summary("session").back(), "upload");
  // A second close without a new session sends nothing.
  fake.clear();
  finish("VXAfterSessionViewController");
  EXPECT_TRUE(eventsNamed("Activity Summary").empty());
}

TEST_F(ActivitySummaryTest, DiscardingTheRunningActivitySendsTheDeletedSummary) {
  start("somewhere");
  post(kNotifyVXMusicPlayerPowerSongDidPlay);
  // No stop and no after screen are involved: the delete notification by itself sends the event
  // and ends tracking.
  post(kNotifySessionWillDelete, withUserObject(Value(session)));
  const auto deleted = onlyEvent("Deleted Activity Summary");
  EXPECT_EQ(deleted["Activity Initiated From"].stringValue(), "Unknown");
  EXPECT_EQ(deleted["Powersong Used"].stringValue(), "Yes");
  EXPECT_EQ(deleted["Sport Type"].stringValue(), "Running");
  // These keys must be missing altogether from the deleted summary, not present with "No".
  for (const char* key :
       {"Live Tracking Status", "Updated Display", "Viewed Full Map During Activity"})
    EXPECT_FALSE(deleted.contains(key)) << key;
  EXPECT_FALSE(hub->sessionHandler()->trackingStarted());
}

TEST_F(ActivitySummaryTest, AnOldSessionAfterARestartIsCollectedLikeANewOne) {
  // No start notification is posted in this test. State 1 must leave tracking off, and state 3
  // must turn it on by itself.
  post(kNotifySessionModuleStateChanged, withUserObject(Value(std::int64_t{1})));
  EXPECT_FALSE(hub->sessionHandler()->trackingStarted());
  post(kNotifySessionModuleStateChanged, withUserObject(Value(std::int64_t{3})));
  EXPECT_TRUE(hub->sessionHandler()->trackingStarted());
  stopAndClose();
  const auto summary = onlyEvent("Activity Summary");
  // Lower case here means that no source was ever announced; an announced but unrecognised source
  // gives "Unknown" with a capital.
  EXPECT_EQ(summary["Activity Initiated From"].stringValue(), "unknown");
  EXPECT_EQ(summary["Auto Pause Status"].stringValue(), "Off");  // auto pause off
}

// A title is found in two steps: the visible file in the documents directory maps a position to a
// name, and the catalogue in the bundle maps that name to a title. For example, position 0 gives
// "duration", which gives "Duration".
TEST_F(ActivitySummaryTest, LiveValueTitlesComeFromBothFiles) {
  TempDir bundleDir;
  // Kept so that the shared bundle can be put back at the end. The checks use EXPECT, which does
  // not leave the test on failure, so the restore is still reached.
  const auto previous = platform::Bundle::mainBundle();
  {
    // The inner block closes the stream, which flushes the text to disk before the file is read.
    std::ofstream catalogue(bundleDir / kAvailableSessionStatsPlist);
    catalogue << R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>availableSessionStats</key><array>
<dict><key>name</key><string>pace</string><key>properties</key><dict><key>title</key><string>Pace</string></dict></dict>
<dict><key>name</key><string>duration</string><key>properties</key><dict><key>title</key><string>Duration</string></dict></dict>
</array></dict></plist>)";
  }
  platform::Bundle::setMainBundle(std::make_shared<platform::Bundle>(bundleDir.path().string()));
  // An output stream does not create missing directories, so without this the visible file could
  // not be written.
  std::filesystem::create_directories(platform::documentsDirectory());
  const std::string visiblePath = platform::documentsDirectory() + "/" + kVisibleSessionStatsPlist;
  // Missing visible file: four times "unknown".
  EXPECT_EQ(VXLocalyticsSessionAwareEventsHandler::sessionStatNames(),
            (std::map<std::int64_t, std::string>{
                {0, "unknown"}, {1, "unknown"}, {2, "unknown"}, {3, "unknown"}}));
  {
    std::ofstream visible(visiblePath);
    visible << R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>visibleSessionStats</key><dict>
<key>0</key><string>duration</string><key>2</key><string>pace</string><key>3</key><string>pace</string>
</dict></dict></plist>)";
  }
  // Position 1 has no entry in the file and stays out of the map; the "unknown" filler is for an
  // unreadable file as a whole. The same name may be used twice, as at 2 and 3.
  EXPECT_EQ(VXLocalyticsSessionAwareEventsHandler::sessionStatNames(),
            (std::map<std::int64_t, std::string>{{0, "Duration"}, {2, "Pace"}, {3, "Pace"}}));
  // A damaged visible file reads like a missing one.
  {
    // Opening the stream truncates the file, so the broken text fully replaces the good list.
    std::ofstream visible(visiblePath);
    visible << "<plist><dict><key>visibleSessionStats";
  }
  EXPECT_EQ(VXLocalyticsSessionAwareEventsHandler::sessionStatNames().at(0), "unknown");
  platform::Bundle::setMainBundle(previous);
}

class AppUseSummaryTest : public SummariesTest {};

TEST_F(AppUseSummaryTest, CountsActivitiesAndViewedSessionsUntilTheBackground) {
  // Captured by reference, so flipping this variable later changes what the installed source
  // reports.
  bool active = false;
  VXAnalyticsSources sources;
  sources.sessionIsActive = [&active] { return active; };
  VXAnalyticsSources::setShared(std::move(sources));
  // Live tracking as a whole is off, yet the expected status still names the two sub-options that
  // are on.
  VXSettings::settings()->set(settings::liveTrackingEnabled, false);
  VXSettings::settings()->set(settings::liveTrackingCheeringEnabled, true);
  VXSettings::settings()->set(settings::liveTrackingShareToSocialNetworks, true);
  post(kNotifySessionDidStop);
  post(kNotifySessionDidStop);
  post(kNotifyHistoryDidUpdateNumberOfShownSessions, withUserObject(Value(std::int64_t{3})));
  post(platform::kUIApplicationDidEnterBackgroundNotification);
  const auto summary = onlyEvent("Session Summary");
  EXPECT_EQ(summary["Activities Performed"].stringValue(), "2");
  EXPECT_EQ(summary["Past Activities Viewed"].stringValue(), "3");
  EXPECT_EQ(summary["LIVE Tracking Status"].stringValue(), "Cheering and Social Sharing Enabled");
  EXPECT_EQ(summary["Partner Account Connected"].stringValue(), "None");

  // During a session nothing goes out, and the foreground starts again from 0.
  fake.clear();
  // This stop would make the next count at least 1. The final "0" therefore proves that the
  // foreground notification cleared it.
  post(kNotifySessionDidStop);
  active = true;
  post(platform::kUIApplicationDidEnterBackgroundNotification);
  EXPECT_TRUE(eventsNamed("Session Summary").empty());
  post(platform::kUIApplicationWillEnterForegroundNotification);
  active = false;
  post(platform::kUIApplicationDidEnterBackgroundNotification);
  EXPECT_EQ(onlyEvent("Session Summary")["Activities Performed"].stringValue(), "0");
}

}  // namespace
}  // namespace kv::test
