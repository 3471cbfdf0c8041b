#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// What the libraries below the usage analytics report to them. The analytics implement it; the
// app hands their tracker to VXAnalyticsTracking once at start-up.
class VXAnalyticsTracker {
 public:
  virtual ~VXAnalyticsTracker() = default;
  // Web analytics: a view of a named screen.
  virtual void trackScreenView(const std::string& screenName) = 0;
  // Web analytics: one event with a category, an action and an optional label and value.
  virtual void trackEventWithCategory(const std::string& category,
                                      const std::string& action,
                                      const std::optional<std::string>& label,
                                      const std::optional<std::int64_t>& value) = 0;
  // Session analytics: a screen tagged by name (a screen that tags its own pages).
  virtual void tagScreen(const std::string& screenName) = 0;
  // The user the custom dimensions describe changed: both services' dimensions, or only the
  // session analytics' ones.
  virtual void updateCustomDimensions() = 0;
  virtual void updateSessionCustomDimensions() = 0;
};

// The one front the screens, the shell and the services call to report to the usage analytics.
// Until the app handed a tracker over, the reports go nowhere. Main thread.
class VXAnalyticsTracking {
 public:
  VXAnalyticsTracking() = delete;

  static void trackScreenView(const std::string& screenName);
  static void trackEventWithCategory(const std::string& category,
                                     const std::string& action,
                                     const std::optional<std::string>& label,
                                     const std::optional<std::int64_t>& value);
  static void tagScreen(const std::string& screenName);
  static void updateCustomDimensions();
  static void updateSessionCustomDimensions();

  // The tracker the app handed over, or null.
  static std::shared_ptr<VXAnalyticsTracker> tracker();
  // Called once by the app's start-up (tests hand in theirs, and null after).
  static void setTracker(std::shared_ptr<VXAnalyticsTracker> tracker);
};
