#pragma once

#include "src/framework/analytics/vx_analytics_tracking.h"

// The analytics' side of the reports the libraries below them send (VXAnalyticsTracking): web
// views and events go to the web tracker, screen tags to the session analytics, dimension
// updates to the web helper and the hub. The app hands one to VXAnalyticsTracking at start-up.
// Main thread.
class VXUsageAnalyticsTracker : public VXAnalyticsTracker {
 public:
  // A screen's own view of the name the web screen tracker sent for the same appearance counts
  // once.
  void trackScreenView(const std::string& screenName) override;
  void trackEventWithCategory(const std::string& category,
                              const std::string& action,
                              const std::optional<std::string>& label,
                              const std::optional<std::int64_t>& value) override;
  void tagScreen(const std::string& screenName) override;
  void updateCustomDimensions() override;
  void updateSessionCustomDimensions() override;
};
