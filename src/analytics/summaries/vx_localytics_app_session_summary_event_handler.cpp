/*
 * Counts what happens during one use of the app and reports it as a single event when the app goes
 * to the background. The notifications bound in registerNotifications feed two counters, and
 * sendLocalyticsEvent copies them into dict_ together with freshly read states. Coming to the
 * foreground runs initializeDictionary, which starts the counts again.
 */
#include "src/analytics/summaries/vx_localytics_app_session_summary_event_handler.h"

#include "platform/foundation/application.h"
#include "src/analytics/buckets/vx_localytics_helper.h"
#include "src/analytics/localytics/vx_localytics_tracker.h"
#include "src/analytics/vx_analytics_sources.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/settings/vx_settings.h"
#include "src/screens/history/vx_history_notifications.h"
#include "src/session/vx_session_constants.h"

namespace {

// Cheering alone gives "Cheering Only Enabled", while both settings together give the combined
// text. The test for both has to come before the single ones, or the combined text would not be
// reached.
std::string appSessionLiveTrackingLabel() {
  auto store = VXSettings::settings();
  const bool cheering = store->get(settings::liveTrackingCheeringEnabled);
  const bool sharing = store->get(settings::liveTrackingShareToSocialNetworks);
  return cheering && sharing ? "Cheering and Social Sharing Enabled"
         : cheering          ? "Cheering Only Enabled"
         : sharing           ? "Social Sharing Enabled"
                             : "Both Disabled";
}

}  // namespace

std::shared_ptr<VXLocalyticsAppSessionSummaryEventHandler>
VXLocalyticsAppSessionSummaryEventHandler::create() {
  // Registration needs shared_from_this(), which works only once a shared_ptr owns the object, so
  // it can't happen in a constructor.
  auto handler = std::make_shared<VXLocalyticsAppSessionSummaryEventHandler>();
  handler->initializeDictionary();
  handler->registerNotifications();
  return handler;
}

void VXLocalyticsAppSessionSummaryEventHandler::initializeDictionary() {
  numberOfActivitiesPerformed_ = 0;
  numberOfPastActivitiesViewed_ = 0;
  dict_ = platform::Value::dictionary({
      {"Activities Performed", "0"},
      {"Past Activities Viewed", "0"},
      {"Heart Rate Monitor Connected", "No"},
      {"Partner Account Connected", "None"},
      {"LIVE Tracking Status", appSessionLiveTrackingLabel()},
  });
}

// Settings and connections may have changed since initializeDictionary, so they are read again at
// the moment of sending.
void VXLocalyticsAppSessionSummaryEventHandler::sendLocalyticsEvent() {
  const auto& sources = VXAnalyticsSources::shared();
  dict_.set("Activities Performed", std::to_string(numberOfActivitiesPerformed_));
  dict_.set("Past Activities Viewed", std::to_string(numberOfPastActivitiesViewed_));
  dict_.set(
      "Heart Rate Monitor Connected",
      VXLocalyticsHelper::yesNoString(analytics_sources::ask(sources.heartRateSensorConnected)));
  const auto user = analytics_sources::currentUser();
  dict_.set("Partner Account Connected",
            user && user->loggedIn && user->myFitnessPalConnected ? "MyFitnessPal" : "None");
  dict_.set("LIVE Tracking Status", appSessionLiveTrackingLabel());
  VXLocalyticsTracker::trackEventWithName("Session Summary", dict_, true);
}

void VXLocalyticsAppSessionSummaryEventHandler::registerNotifications() {
  // The weak reference keeps the callbacks from holding the handler alive; a callback that comes
  // after the handler's end does nothing.
  std::weak_ptr<VXLocalyticsAppSessionSummaryEventHandler> weak =
      std::static_pointer_cast<VXLocalyticsAppSessionSummaryEventHandler>(shared_from_this());
  auto& center = platform::NotificationCenter::defaultCenter();
  // Takes plain function pointers, so the lambdas passed here can't capture and get the handler as
  // an argument instead.
  auto on = [&](const char* name, void (*call)(VXLocalyticsAppSessionSummaryEventHandler&,
                                               const platform::Notification&)) {
    tokens_.push_back(
        center.addObserver(name, nullptr, [weak, call](const platform::Notification& note) {
          if (auto self = weak.lock())
            call(*self, note);
        }));
  };
  on(platform::kUIApplicationDidEnterBackgroundNotification, [](auto& self, const auto&) {
    if (!analytics_sources::ask(VXAnalyticsSources::shared().sessionIsActive))
      self.sendLocalyticsEvent();
  });
  on(platform::kUIApplicationWillEnterForegroundNotification,
     [](auto& self, const auto&) { self.initializeDictionary(); });
  // Adds up over the app use: posts of 5 and 8 give 13. VXLocalyticsHistoryEventsHandler keeps
  // just the latest number of the same notification.
  on(kNotifyHistoryDidUpdateNumberOfShownSessions, [](auto& self, const auto& note) {
    const auto& count = note.userInfo["userObject"];
    if (count.isNumber())
      self.numberOfPastActivitiesViewed_ += count.intValue();
  });
  on(kNotifySessionDidStop, [](auto& self, const auto&) { ++self.numberOfActivitiesPerformed_; });
}
