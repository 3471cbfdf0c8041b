#pragma once

#include <memory>
#include <mutex>
#include <string>

// What the shared screens send to web analytics: a view of a named screen, on
// every appearance.
class VXScreenViewTracking {
 public:
  virtual ~VXScreenViewTracking() = default;
  virtual void trackScreenView(const std::string& screenName) = 0;
};

// The web-analytics tracker the app registered, if any. Until one is, screen
// views go nowhere.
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
