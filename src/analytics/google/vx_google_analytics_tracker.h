#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Class-method front of the web-analytics client (all through its default tracker, the first
// one created). Main thread only.
class VXGoogleAnalyticsTracker {
 public:
  VXGoogleAnalyticsTracker() = delete;

  static void startWithTrackingId(const std::string& trackingId, const std::string& appName);
  static void setAppName(const std::string& appName);
  static void trackScreenView(const std::string& screenName);
  static void trackEventWithCategory(const std::string& category,
                                     const std::string& action,
                                     const std::optional<std::string>& label,
                                     const std::optional<std::int64_t>& value);
};
