/*
 * Sends screen views and events through the default tracker of the web-analytics client. The
 * tracker is looked up anew on every call, so calls made before a client or tracker exists are
 * dropped, not queued.
 */
#include "src/analytics/google/vx_google_analytics_tracker.h"

#include "platform/analytics/analytics_clients.h"

namespace {

using platform::analytics::Services;

std::shared_ptr<platform::analytics::WebTracker> defaultTracker() {
  auto web = Services::webAnalytics();
  return web ? web->defaultTracker() : nullptr;
}

}  // namespace

// The tracker is created before the name is set, because setAppName writes to the default tracker
// and does nothing without one.
void VXGoogleAnalyticsTracker::startWithTrackingId(const std::string& trackingId,
                                                   const std::string& appName) {
  if (auto web = Services::webAnalytics())
    web->trackerWithTrackingId(trackingId);
  setAppName(appName);
}

void VXGoogleAnalyticsTracker::setAppName(const std::string& appName) {
  if (auto tracker = defaultTracker())
    tracker->set(platform::analytics::kGAIAppName, appName);
}

void VXGoogleAnalyticsTracker::trackScreenView(const std::string& screenName) {
  auto tracker = defaultTracker();
  if (!tracker)
    return;
  tracker->set(platform::analytics::kGAIScreenName, screenName);
  tracker->send(platform::analytics::createScreenView());
  // A field set on the tracker stays for later hits, so the name is cleared to keep following
  // events from being tied to this screen.
  tracker->set(platform::analytics::kGAIScreenName, std::nullopt);
}

void VXGoogleAnalyticsTracker::trackEventWithCategory(const std::string& category,
                                                      const std::string& action,
                                                      const std::optional<std::string>& label,
                                                      const std::optional<std::int64_t>& value) {
  auto tracker = defaultTracker();
  if (!tracker)
    return;
  auto hit = platform::analytics::createEvent(category, action, label, value);
  // An event that could not be built comes back empty and is not sent.
  if (!hit.empty())
    tracker->send(hit);
}
