/*
 * Forwards usage reports to the analytics backends and keeps no state of its own. A call goes
 * straight to one backend or two, except a screen view, which is first offered to the screen
 * tracker and may end there.
 */
#include "src/analytics/vx_usage_analytics_tracker.h"

#include "src/analytics/google/vx_google_analytics_helper.h"
#include "src/analytics/google/vx_google_analytics_tracker.h"
#include "src/analytics/hub/vx_localytics_handler.h"
#include "src/analytics/localytics/vx_localytics_tracker.h"
#include "src/analytics/vx_screen_trackers.h"

void VXUsageAnalyticsTracker::trackScreenView(const std::string& screenName) {
  // This check has to come first: a true result means the view is already accounted for, and
  // sending it again would count one appearance twice.
  if (VXGoogleAnalyticsScreenTracker::defaultTracker()->consumeFallbackView(screenName))
    return;
  VXGoogleAnalyticsTracker::trackScreenView(screenName);
}

void VXUsageAnalyticsTracker::trackEventWithCategory(const std::string& category,
                                                     const std::string& action,
                                                     const std::optional<std::string>& label,
                                                     const std::optional<std::int64_t>& value) {
  VXGoogleAnalyticsTracker::trackEventWithCategory(category, action, label, value);
}

void VXUsageAnalyticsTracker::tagScreen(const std::string& screenName) {
  VXLocalyticsTracker::trackScreen(screenName);
}

void VXUsageAnalyticsTracker::updateCustomDimensions() {
  VXGoogleAnalyticsHelper::sharedInstance()->updateCustomDimensions();
  VXLocalyticsHandler::sharedHandler()->updateCustomDimensions();
}

// Refreshes the hub's dimensions without touching the web helper, which updateCustomDimensions
// also updates.
void VXUsageAnalyticsTracker::updateSessionCustomDimensions() {
  VXLocalyticsHandler::sharedHandler()->updateCustomDimensions();
}
