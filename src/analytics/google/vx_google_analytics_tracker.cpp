#include "platform/analytics/analytics_clients.h"
#include "src/analytics/vx_screen_trackers.h"
#include "src/analytics/vx_screen_view_tracking.h"
#include "src/framework/analytics/vx_analytics_event_tracking.h"

namespace {

using platform::analytics::Services;

// What the screens and flows reach through the registered trackers.
class WebTrackerFront : public VXScreenViewTracking, public VXAnalyticsEventTracking {
 public:
  void trackScreenView(const std::string& screenName) override {
    if (VXGoogleAnalyticsScreenTracker::defaultTracker()->consumeFallbackView(screenName))
      return;
    VXGoogleAnalyticsTracker::trackScreenView(screenName);
  }
  void trackEventWithCategory(const std::string& category,
                              const std::string& action,
                              const std::optional<std::string>& label,
                              const std::optional<std::int64_t>& value) override {
    VXGoogleAnalyticsTracker::trackEventWithCategory(category, action, label, value);
  }
};

std::shared_ptr<platform::analytics::WebTracker> defaultTracker() {
  auto web = Services::webAnalytics();
  return web ? web->defaultTracker() : nullptr;
}

}  // namespace

void VXGoogleAnalyticsTracker::startWithTrackingId(const std::string& trackingId,
                                                   const std::string& appName) {
  if (auto web = Services::webAnalytics())
    web->trackerWithTrackingId(trackingId);
  setAppName(appName);
  auto front = std::make_shared<WebTrackerFront>();
  setSharedInstance(front);
  VXAnalyticsEvents::setSharedTracker(front);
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
  if (!hit.empty())
    tracker->send(hit);
}
