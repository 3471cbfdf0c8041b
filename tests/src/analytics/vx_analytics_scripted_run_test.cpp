// A whole run against the local back end: start, one recorded session, one
// settings visit, termination; then the local log is read back.
#include <fstream>
#include <map>
#include <sstream>

#include "platform/analytics/analytics_local.h"
#include "platform/analytics/event_log.h"
#include "platform/foundation/application.h"
#include "platform/foundation/json.h"
#include "platform/foundation/user_defaults.h"
#include "src/analytics/attribution/vx_adx_attribution_handler.h"
#include "src/analytics/google/vx_google_analytics_helper.h"
#include "src/analytics/hub/vx_localytics_handler.h"
#include "src/analytics/vx_analytics_settings.h"
#include "src/analytics/vx_analytics_start_up.h"
#include "src/analytics/vx_screen_trackers.h"
#include "src/framework/settings/vx_settings.h"
#include "src/screens/activity/vx_activity_notifications.h"
#include "src/session/vx_session_constants.h"
#include "src/uikit/controllers/vx_ui_common_helper.h"
#include "tests/support/temp_dir.h"

namespace kv::test {
namespace {

using platform::Value;

void post(const std::string& name, Value userInfo = {}) {
  platform::NotificationCenter::defaultCenter().post(
      platform::Notification{name, nullptr, nullptr, std::move(userInfo)});
}

Value userObject(Value object) {
  return Value::dictionary({{"userObject", std::move(object)}});
}

// Notifications reach the handlers, the handlers call the clients, and the three local clients
// write to one shared log. The file therefore keeps the calls of all three in a single order,
// which the checks on the last two calls depend on.
TEST(AnalyticsScriptedRun, TheLocalLogHoldsTheDocumentedEventsAndNoKeys) {
  VXSettings::clearAll();
  // An earlier start in the same user defaults may have left this mark, and then the default
  // dimensions would be skipped.
  platform::UserDefaults::standardUserDefaults()->removeObjectForKey(
      kLocalyticsDefaultCustomDimensionsAlreadySetKey);
  TempDir dir("kv-analytics-run");
  auto log = std::make_shared<platform::analytics::EventLog>((dir / "events.jsonl").string());
  using namespace platform::analytics;
  // The clients have to be in place before startTracking, which already makes calls on them.
  Services::setSessionClient(std::make_shared<LocalSessionClient>(log));
  Services::setWebAnalytics(std::make_shared<LocalWebAnalytics>(log));
  Services::setAttributionClient(std::make_shared<LocalAttributionClient>(log));
  // Given before the start, so that the id is there when attribution is configured. The last loop
  // then checks that it did not end up in the log.
  VXSettings::settings()->set(settings::adXClientId, std::string("client-id-7731"));

  auto session = std::make_shared<VXAnalyticsSession>();
  session->sportType = 1;
  // Distance is in metres and duration in milliseconds, so this is 5.4 km in 30 minutes.
  session->distance = 5400;
  session->duration = 1800000;
  VXAnalyticsSources sources;
  bool running = false;
  // The lambda refers to the local flag, so changing running below changes the answer at once. The
  // sources must be replaced before the test returns, as setShared({}) does further down.
  sources.sessionIsActive = [&running] { return running; };
  sources.currentSession = [session] { return session; };
  VXAnalyticsStartUp::startTracking(
      {"UA-70523864-2", "ios.kestravon.pro", "app-key-a0b1c2d3", nullptr, std::nullopt},
      std::move(sources));
  VXAnalyticsStartUp::finishStartUp(Value());

  // A session from the main page, closed on the after-session screen.
  post(kNotifyUserStartedSessionWithSource, userObject(kStartSessionSourceTypeMainView));
  // The flag changes before the notification is posted, so a handler that asks the sources while
  // handling it sees the state being announced. The stop below keeps the same order.
  running = true;
  post(kNotifySessionDidStart);
  post(platform::kUIApplicationDidEnterBackgroundNotification);  // stays open while running
  post(platform::kUIApplicationWillEnterForegroundNotification);
  running = false;
  post(kNotifySessionDidStop, userObject(Value(session)));
  // The session travels a second time here, as an additional parameter of the finished screen and
  // under its own "session" key.
  post(kNotifyVXViewControllerFinished,
       Value::dictionary({{"userObject", "VXAfterSessionViewController"},
                          {kVXViewControllerAdditionalTrackingParametersKey,
                           Value::dictionary({{"session", Value(session)}})}}));

  // A settings visit that switches the voice coach off.
  post(kNotifyVXViewControllerDidAppear,
       Value::dictionary({{"userObject", "VXSettingsMainViewController"},
                          {kVXViewControllerScreenNameKey, "settings"},
                          {kVXViewControllerLocalyticsScreenNameKey, "Settings"}}));
  // The change has to fall between the screen's appearance and its finish; the summary of the
  // visit then reports "Voice Coach Changed" as "Yes".
  VXSettings::settings()->setObject(Value(false), "vfbEnabled");
  post(kNotifyVXViewControllerFinished, userObject("VXSettingsMainViewController"));

  post(platform::kUIApplicationWillTerminateNotification);

  // There is no fixture here, so the test undoes the process-wide state itself. What calls the
  // clients is stopped first, and the clients are dropped last.
  VXLocalyticsScreenTracker::defaultTracker()->stopScreenTracking();
  VXGoogleAnalyticsScreenTracker::defaultTracker()->stopScreenTracking();
  VXLocalyticsHandler::setSharedHandler(nullptr);
  VXGoogleAnalyticsHelper::setSharedInstance(nullptr);
  VXAdXAttributionHandler::enableTracking(false);
  VXAnalyticsSources::setShared({});
  Services::reset();

  // The log object is still held at this point, so the read relies on its entries having reached
  // the file already.
  std::ifstream in(log->path());
  std::vector<std::string> calls;
  std::map<std::string, Value> events;
  std::string line;
  std::string all;
  while (std::getline(in, line)) {
    all += line + "\n";
    auto entry = platform::JSONSerialization::JSONObjectWithData(line);
    // Ends the test on a line that is not JSON, before the entry is dereferenced.
    ASSERT_TRUE(entry) << line;
    const std::string call =
        (*entry)["client"].stringValue() + "." + (*entry)["call"].stringValue();
    // Events are kept by name, so a later one replaces an earlier one of the same name; the checks
    // ask only whether a name occurred.
    if (call == "session.event")
      events[(*entry)["name"].stringValue()] = *entry;
    // Equal calls in a row become one entry. A log ending in close, upload, upload still ends in
    // close, upload here, so the checks below compare the last two different calls.
    if (calls.empty() || calls.back() != call)
      calls.push_back(call);
  }
  for (const char* name : {"App Launch", "Activity Summary", "Settings Summary"})
    EXPECT_TRUE(events.count(name)) << name << "\n" << all;
  EXPECT_FALSE(events.count("Session Summary"));  // termination sends none
  EXPECT_NE(all.find("Mainscreen"), std::string::npos);
  EXPECT_NE(all.find("\"Voice Coach Changed\":\"Yes\""), std::string::npos) << all;
  EXPECT_NE(all.find("\"Settings\""), std::string::npos);  // the screen tag
  EXPECT_EQ(calls.back(), "session.upload");
  EXPECT_EQ(calls[calls.size() - 2], "session.close");
  // The whole text is searched rather than chosen fields, so a key written by any call of any
  // client would be found.
  for (const char* secret : {"app-key-a0b1c2d3", "UA-70523864-2", "client-id-7731"})
    EXPECT_EQ(all.find(secret), std::string::npos) << secret;
}

}  // namespace
}  // namespace kv::test
