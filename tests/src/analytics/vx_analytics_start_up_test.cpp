/*
 * Checks which calls start-up makes on the session, web and attribution clients, and in what
 * order. startTracking configures the clients and opens the session; finishStartUp then reports
 * the launch, after which posted screens reach the trackers. Start-up leaves trackers, handlers
 * and sources behind for the whole process, so the fixture takes them down before its base class
 * drops the clients.
 */
#include "src/analytics/vx_analytics_start_up.h"

#include <algorithm>

#include "platform/foundation/application.h"
#include "platform/foundation/user_defaults.h"
#include "src/analytics/attribution/vx_adx_attribution_handler.h"
#include "src/analytics/google/vx_google_analytics_helper.h"
#include "src/analytics/hub/vx_localytics_handler.h"
#include "src/analytics/vx_screen_trackers.h"
#include "src/analytics/vx_usage_analytics_tracker.h"
#include "src/uikit/controllers/vx_ui_common_helper.h"
#include "tests/src/analytics/analytics_fixture.h"

namespace kv::test {
namespace {

class StartUpTest : public AnalyticsTest {
 protected:
  void SetUp() override {
    AnalyticsTest::SetUp();
    // The mark left by one start suppresses the default dimensions of the next, so each test has
    // to begin without it.
    platform::UserDefaults::standardUserDefaults()->removeObjectForKey(
        kLocalyticsDefaultCustomDimensionsAlreadySetKey);
  }
  void TearDown() override {
    VXLocalyticsScreenTracker::defaultTracker()->stopScreenTracking();
    VXGoogleAnalyticsScreenTracker::defaultTracker()->stopScreenTracking();
    VXAdXAttributionHandler::enableTracking(false);
    VXLocalyticsHandler::setSharedHandler(nullptr);
    VXGoogleAnalyticsHelper::setSharedInstance(nullptr);
    // A test's sources can refer to its locals, as the one reading active does. Empty ones replace
    // them before the base class runs the main loop until idle.
    VXAnalyticsSources::setShared({});
    AnalyticsTest::TearDown();
  }
  // The clients' calls in order, dimensions folded into one entry per run.
  std::vector<std::string> calls() const {
    std::vector<std::string> list;
    for (const auto& call : fake.calls()) {
      std::string text = call.client + "." + call.call;
      if (call.call == "event")
        text += ":" + call.fields["name"].stringValue();
      // Only dimension calls are folded, and only when they follow each other on the same client.
      // Any other repeated call stays in the list, so a second upload in a row would show up as a
      // difference.
      if (!list.empty() && list.back() == text && call.call == "dimension")
        continue;
      list.push_back(text);
    }
    return list;
  }
  static VXAnalyticsStartUp::Configuration configuration() {
    return {"UA-1", "ios.kestravon.pro", "app-key", nullptr, std::nullopt};
  }
};

TEST_F(StartUpTest, LaunchCallsRunInStartUpOrder) {
  auto config = configuration();
  // This error is what puts "web.send" into the list below, between the session upload and the
  // attribution calls. Code 3 comes out with the label "errorSelectingSessions".
  config.migrationError = platform::Error("import", 3);
  VXAnalyticsStartUp::startTracking(config, {});
  EXPECT_EQ(calls(),
            (std::vector<std::string>{"web.tracker", "session.dimension", "session.integrate",
                                      "session.setHttpsEnabled", "session.setLoggingEnabled",
                                      "session.open", "session.upload", "web.send",
                                      "attribution.setURLScheme", "attribution.setAppleId",
                                      "attribution.setIsUpgrade", "attribution.appOpen"}));
  for (const auto& call : fake.calls())
    if (call.client == "web" && call.call == "send") {
      EXPECT_EQ(call.fields["&ec"].stringValue(), "debug");
      EXPECT_EQ(call.fields["&el"].stringValue(), "errorSelectingSessions");
    }

  fake.clear();
  // The launch option that is present decides the Mechanism attribute: the local notification key
  // gives "Local Notification".
  VXAnalyticsStartUp::finishStartUp(platform::Value::dictionary(
      {{platform::kUIApplicationLaunchOptionsLocalNotificationKey, platform::Value(true)}}));
  EXPECT_EQ(calls(), (std::vector<std::string>{"session.dimension", "session.event:App Launch"}));
  EXPECT_EQ(events().back()["attributes"]["Mechanism"].stringValue(), "Local Notification");
  auto web = platform::analytics::Services::webAnalytics()->defaultTracker();
  // Setting a web dimension leaves no entry in the list of calls, so the value is read from the
  // tracker. The start was given empty sources, hence no user and "logged_out".
  EXPECT_EQ(web->get(platform::analytics::customDimensionField(4)), "logged_out");

  // Screens are tracked from now on.
  fake.clear();
  post(kNotifyVXViewControllerDidAppear,
       platform::Value::dictionary({{"userObject", "VXSomeViewController"},
                                    {kVXViewControllerLocalyticsScreenNameKey, "Some"},
                                    {kVXViewControllerScreenNameKey, "some"}}));
  // One appearance feeds both trackers: the web client gets a send, the session client a trigger
  // and a screen.
  EXPECT_EQ(calls(), (std::vector<std::string>{"web.send", "session.trigger", "session.screen"}));

  // And the pages that screens below the analytics tag themselves, through the tracker the app
  // hands them.
  fake.clear();
  VXUsageAnalyticsTracker().tagScreen("Story Running - Welcome");
  // A page tagged this way goes to the session client only, so there is no "web.send" as there was
  // for the posted screen.
  EXPECT_EQ(calls(), (std::vector<std::string>{"session.trigger", "session.screen"}));
}

TEST_F(StartUpTest, DefaultDimensionsOnlyOnTheFirstStart) {
  VXAnalyticsStartUp::startTracking(configuration(), {});
  // Dropping the shared handler lets the second start open a session again, as a new launch would.
  // The mark in the user defaults stays, so the dimensions are not set a second time.
  VXLocalyticsHandler::setSharedHandler(nullptr);
  fake.clear();
  VXAnalyticsStartUp::startTracking(configuration(), {});
  const auto list = calls();
  EXPECT_EQ(std::count(list.begin(), list.end(), "session.dimension"), 0);
  EXPECT_EQ(std::count(list.begin(), list.end(), "session.open"), 1);
}

TEST_F(StartUpTest, SessionSourceKeepsAnalyticsOpenInTheBackground) {
  bool active = true;
  VXAnalyticsSources sources;
  // Captured by reference: setting active to false below changes the answer without another start.
  sources.sessionIsActive = [&active] { return active; };
  VXAnalyticsStartUp::startTracking(configuration(), std::move(sources));
  fake.clear();
  post(platform::kUIApplicationDidEnterBackgroundNotification);
  // While a session is active, going to the background must neither send the summary nor close the
  // analytics session. The same notification does both once active is false.
  EXPECT_TRUE(session().empty());
  active = false;
  post(platform::kUIApplicationDidEnterBackgroundNotification);
  EXPECT_EQ(session(),
            (std::vector<std::string>{"event:Session Summary", "upload", "close", "upload"}));
}

TEST_F(StartUpTest, ForegroundReportsTheOpenThroughTheSameAttributionHandler) {
  VXAnalyticsStartUp::startTracking(configuration(), {});
  const auto handler = VXAdXAttributionHandler::defaultHandler();
  fake.clear();
  VXAnalyticsStartUp::applicationWillEnterForeground();
  // The handler must be the same object as before, so returning to the foreground may not build a
  // new one. The summary below then holds the open and its event, each once.
  EXPECT_EQ(VXAdXAttributionHandler::defaultHandler(), handler);
  EXPECT_EQ(fake.summary("attribution"), (std::vector<std::string>{"appOpen", "event:app_opened"}));
}

}  // namespace
}  // namespace kv::test
