#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

// What the shared screens send to web analytics: a view of a named screen, on
// every appearance.
class VXScreenViewTracking {
 public:
  virtual ~VXScreenViewTracking() = default;
  virtual void trackScreenView(const std::string& screenName) = 0;
};

// The web-analytics tracker the app registered, if any. Until one is, screen
// views go nowhere. startWithTrackingId creates the web tracker and registers it
// here and as the shared event tracker (vx_analytics_event_tracking.h).
class VXGoogleAnalyticsTracker {
 public:
  static std::shared_ptr<VXScreenViewTracking> sharedInstance() {
    std::lock_guard lock(slot().mutex);
    return slot().tracker;
  }
  static void setSharedInstance(std::shared_ptr<VXScreenViewTracking> tracker) {
    std::lock_guard lock(slot().mutex);
    slot().tracker = std::move(tracker);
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

 private:
  struct Slot {
    std::mutex mutex;
    std::shared_ptr<VXScreenViewTracking> tracker;
  };
  static Slot& slot() {
    static Slot s;
    return s;
  }
};
