#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "src/framework/analytics/vx_screen_tracking.h"

// The web-analytics tracker the app registered, if any. Until one is, screen
// views go nowhere. startWithTrackingId creates the web tracker and registers it
// here and as the shared event tracker (src/framework/analytics/vx_analytics_event_tracking.h).
class VXGoogleAnalyticsTracker {
 public:
  // The screens' slot (VXScreenViewTracking::sharedTracker).
  static std::shared_ptr<VXScreenViewTracking> sharedInstance() {
    return VXScreenViewTracking::sharedTracker();
  }
  static void setSharedInstance(std::shared_ptr<VXScreenViewTracking> tracker) {
    VXScreenViewTracking::setSharedTracker(std::move(tracker));
  }

  // Class-method front of the web-analytics client (all through its default
  // tracker, the first one created). Main thread only.
  static void startWithTrackingId(const std::string& trackingId, const std::string& appName);
  static void setAppName(const std::string& appName);
  static void trackScreenView(const std::string& screenName);
  static void trackEventWithCategory(const std::string& category,
                                     const std::string& action,
                                     const std::optional<std::string>& label,
                                     const std::optional<std::int64_t>& value);
};
