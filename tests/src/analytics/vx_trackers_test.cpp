/*
 * Checks which calls the Localytics and Google Analytics trackers make on their clients, and in
 * which order. Screen names reach them either through the view controller appearance notification,
 * which the two screen trackers listen to, or through direct tracker calls. The fake records both
 * clients, and the tests read the session calls and the web hits separately. The screen trackers
 * are shared objects, so they are started and stopped around each fixture test, and the main run
 * loop has to drain before a repeated view counts as new. The last test swaps the fake for a
 * client that writes to a file.
 */
#include <fstream>
#include <sstream>

#include "platform/analytics/analytics_local.h"
#include "platform/analytics/event_log.h"
#include "platform/foundation/application.h"
#include "src/analytics/google/vx_google_analytics_tracker.h"
#include "src/analytics/localytics/vx_localytics_tracker.h"
#include "src/analytics/vx_screen_trackers.h"
#include "src/analytics/vx_usage_analytics_tracker.h"
#include "src/uikit/controllers/vx_ui_common_helper.h"
#include "tests/src/analytics/analytics_fixture.h"
#include "tests/support/temp_dir.h"

namespace kv::test {
namespace {

using platform::Value;

class TrackersTest : public AnalyticsTest {
 protected:
  // The fake is cleared last so that calls made while starting up do not show in the tests' lists.
  void SetUp() override {
    AnalyticsTest::SetUp();
    VXGoogleAnalyticsTracker::startWithTrackingId("UA-test", "ios.kestravon.pro");
    VXLocalyticsScreenTracker::defaultTracker()->startScreenTracking();
    VXGoogleAnalyticsScreenTracker::defaultTracker()->startScreenTracking();
    fake.clear();
  }
  // The default trackers outlive the fixture. Without stopping them they would go on reacting to
  // notifications in later tests, so they stop before the base class tears down.
  void TearDown() override {
    VXLocalyticsScreenTracker::defaultTracker()->stopScreenTracking();
    VXGoogleAnalyticsScreenTracker::defaultTracker()->stopScreenTracking();
    AnalyticsTest::TearDown();
  }
  // A web hit without a screen name is listed as "-", so an unexpected hit makes the comparison
  // fail and does not go unnoticed.
  std::vector<std::string> webScreens() const {
    std::vector<std::string> list;
    for (const auto& call : fake.calls())
      if (call.client == "web" && call.call == "send")
        list.push_back(call.fields["&cd"].isString() ? call.fields["&cd"].stringValue() : "-");
    return list;
  }
};

// The Google name wins over the general screen name for the web view, and the general name is used
// when there is none. Localytics reacts to its own name alone: "History" by itself gives no
// session call, and "Loc" gives a trigger followed by a screen tag but no web view.
TEST_F(TrackersTest, AppearanceNamesBecomeOneScreenTagAndOneScreenView) {
  struct Case {
    const char* screen;
    const char* localytics;
    const char* google;
    std::vector<std::string> sessionCalls;
    std::vector<std::string> views;
  };
  const Case cases[] = {
      {"History", nullptr, nullptr, {}, {"History"}},
      {"History", nullptr, "GA History", {}, {"GA History"}},
      {nullptr, "Loc", nullptr, {"trigger:Loc", "screen:Loc"}, {}},
      {nullptr, nullptr, nullptr, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.screen ? c.screen : "-");
    fake.clear();
    Value info = withUserObject("VXSomeViewController");
    // Absent names are left out of the dictionary, which is how a screen without that name
    // announces itself.
    if (c.screen)
      info.set(kVXViewControllerScreenNameKey, c.screen);
    if (c.localytics)
      info.set(kVXViewControllerLocalyticsScreenNameKey, c.localytics);
    if (c.google)
      info.set(kVXViewControllerGoogleAnalyticsScreenNameKey, c.google);
    post(kNotifyVXViewControllerDidAppear, info);
    EXPECT_EQ(session(), c.sessionCalls);
    EXPECT_EQ(webScreens(), c.views);
    // Draining the loop ends the period in which a repeated view is dropped, so one case cannot
    // influence the next.
    platform::RunLoop::main().runUntilIdle();
  }
}

TEST_F(TrackersTest, AppScreenSendingItsOwnViewCountsOnce) {
  // The app screens announce themselves, then send a view of their general name.
  post(kNotifyVXViewControllerDidAppear,
       Value::dictionary({{"userObject", "VXHistoryViewController"},
                          {kVXViewControllerScreenNameKey, "History"}}));
  // Same name and same run loop turn as the appearance, so this view is dropped.
  VXUsageAnalyticsTracker().trackScreenView("History");
  EXPECT_EQ(webScreens(), std::vector<std::string>{"History"});
  // A later, separate view of the same name is sent.
  platform::RunLoop::main().runUntilIdle();
  VXUsageAnalyticsTracker().trackScreenView("History");
  EXPECT_EQ(webScreens(), (std::vector<std::string>{"History", "History"}));
}

// Values set on a Google Analytics tracker stay for later hits. If the screen field were not
// cleared after the view, the event below would be reported under "Settings".
TEST_F(TrackersTest, ScreenViewClearsTheScreenFieldBeforeLaterEvents) {
  VXGoogleAnalyticsTracker::trackScreenView("Settings");
  VXUsageAnalyticsTracker().trackEventWithCategory("cat", "act", std::nullopt, 3);
  const auto calls = fake.calls();
  // ASSERT stops the test here, as the indexing below needs both hits.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].fields["&cd"].stringValue(), "Settings");
  // The app name is the second argument given to the tracker in SetUp.
  EXPECT_EQ(calls[0].fields["&an"].stringValue(), "ios.kestravon.pro");
  EXPECT_FALSE(calls[1].fields.contains("&cd"));
}

TEST_F(TrackersTest, TrackScreenWithoutNameStillUploadsWhenAsked) {
  // A null name must not produce a screen tag, but it does not cancel the requested upload. The
  // second call asks for none and leaves no trace.
  VXLocalyticsTracker::trackScreen(Value(), true);
  VXLocalyticsTracker::trackScreen(Value(), false);
  EXPECT_EQ(session(), std::vector<std::string>{"upload"});
}

// The four calls add to one list, so the order is checked across them too. The HTTPS and logging
// switches have to be set before the session opens, and the final resume must be the last entry,
// with no upload after it.
TEST_F(TrackersTest, SessionLifecycleCallsInOrder) {
  VXLocalyticsTracker::startLocalyticsTrackingWithAppKey("key-from-settings", false);
  VXLocalyticsTracker::stopLocalyticsTracking();
  VXLocalyticsTracker::resumeLocalyticsTracking();
  VXLocalyticsTracker::resumeLocalyticsTrackingWithoutUpload();
  EXPECT_EQ(session(),
            (std::vector<std::string>{"integrate", "setHttpsEnabled", "setLoggingEnabled", "open",
                                      "upload", "close", "upload", "resume", "upload", "resume"}));
}

// Known launch keys are tried in a fixed order of priority, not in the dictionary's sorted order:
// with URL, annotation and source application together, the URL decides. Annotation likewise beats
// location. If no key is known, the first one in sorted order is reported under its own name, so
// "SomethingElse" comes before "ZZZ". Null and empty options both mean "Direct".
TEST_F(TrackersTest, LaunchMechanismByTableRowOrder) {
  using namespace platform;
  struct Case {
    Value options;
    std::string mechanism;
  };
  const Case cases[] = {
      {Value(), "Direct"},
      {Value(Dictionary{}), "Direct"},
      // Sorted, "Annotation" and "SourceApplication" come before "URL".
      {Value::dictionary({{kUIApplicationLaunchOptionsURLKey, "kestravon://x"},
                          {kUIApplicationLaunchOptionsAnnotationKey, "a"},
                          {kUIApplicationLaunchOptionsSourceApplicationKey, "com.other"}}),
       "Protocol Handler"},
      {Value::dictionary({{kUIApplicationLaunchOptionsAnnotationKey, "a"},
                          {kUIApplicationLaunchOptionsLocationKey, true}}),
       "Annotation Key"},
      {Value::dictionary({{kUIApplicationLaunchOptionsLocationKey, true}}), "Location Event"},
      {Value::dictionary({{"SomethingElse", 1}, {"ZZZ", 2}}), "SomethingElse"},
  };
  for (const auto& c : cases) {
    fake.clear();
    VXLocalyticsTracker::trackAppLaunchWithOptions(c.options);
    const auto list = events();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["name"].stringValue(), "App Launch");
    EXPECT_EQ(list[0]["attributes"]["Mechanism"].stringValue(), c.mechanism);
  }
}

TEST_F(TrackersTest, RemoteNotificationLaunchResumesAndHandsOverThePayload) {
  // The launch event is still sent for a push launch; the session is resumed next, and the payload
  // is handed over last.
  VXLocalyticsTracker::trackAppLaunchWithOptions(
      Value::dictionary({{platform::kUIApplicationLaunchOptionsRemoteNotificationKey,
                          Value::dictionary({{"a", 1}})}}));
  EXPECT_EQ(session(), (std::vector<std::string>{"event:App Launch", "resume", "payload"}));
}

// Uses no fixture, so it installs its own session client and has to remove it again itself.
TEST(TrackersLogTest, EventsReachTheLocalLogWithAttributesButNoKey) {
  TempDir dir("kv-analytics-log");
  auto log = std::make_shared<platform::analytics::EventLog>((dir / "events.jsonl").string());
  platform::analytics::Services::setSessionClient(
      std::make_shared<platform::analytics::LocalSessionClient>(log));
  VXLocalyticsTracker::startLocalyticsTrackingWithAppKey("secret-app-key", false);
  VXLocalyticsTracker::trackEventWithName("Share", Value::dictionary({{"Type", "mail"}}));
  // Takes the client out before the file is read and leaves no file-writing client behind for
  // other tests. The test's own pointer keeps the log object alive for the path below.
  platform::analytics::Services::reset();
  std::ifstream in(log->path());
  std::stringstream text;
  text << in.rdbuf();
  // The quotes are part of the search, so the name has to appear as a complete JSON string.
  EXPECT_NE(text.str().find("\"Share\""), std::string::npos);
  EXPECT_NE(text.str().find("\"mail\""), std::string::npos);
  // The key is passed to the start call above, yet it must not turn up anywhere in the file.
  EXPECT_EQ(text.str().find("secret-app-key"), std::string::npos);
}

}  // namespace
}  // namespace kv::test
