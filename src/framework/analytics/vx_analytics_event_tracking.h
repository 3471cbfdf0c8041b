#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

// What flows send to web analytics: one event with a category, an action and an optional label
// and value.
class VXAnalyticsEventTracking {
 public:
  virtual ~VXAnalyticsEventTracking() = default;
  virtual void trackEventWithCategory(const std::string& category,
                                      const std::string& action,
                                      const std::optional<std::string>& label,
                                      const std::optional<std::int64_t>& value) = 0;
};

// The event tracker the app registered, if any. Until one is, callers only log their events.
class VXAnalyticsEvents {
 public:
  static std::shared_ptr<VXAnalyticsEventTracking> sharedTracker() {
    std::lock_guard lock(slot().mutex);
    return slot().tracker;
  }
  static void setSharedTracker(std::shared_ptr<VXAnalyticsEventTracking> tracker) {
    std::lock_guard lock(slot().mutex);
    slot().tracker = std::move(tracker);
  }

 private:
  struct Slot {
    std::mutex mutex;
    std::shared_ptr<VXAnalyticsEventTracking> tracker;
  };
  static Slot& slot() {
    static Slot s;
    return s;
  }
};
