#pragma once

#include <memory>
#include <mutex>
#include <string>

// What screens below the analytics send about themselves. The analytics implement both and
// register them when they start; until then the reports go nowhere.

// Web analytics: a view of a named screen, on every appearance.
class VXScreenViewTracking {
 public:
  virtual ~VXScreenViewTracking() = default;
  virtual void trackScreenView(const std::string& screenName) = 0;

  static std::shared_ptr<VXScreenViewTracking> sharedTracker() {
    std::lock_guard lock(slot().mutex);
    return slot().tracker;
  }
  static void setSharedTracker(std::shared_ptr<VXScreenViewTracking> tracker) {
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

// Session analytics: a screen tagged by name (a screen that tags its own pages).
class VXScreenTagging {
 public:
  virtual ~VXScreenTagging() = default;
  virtual void tagScreen(const std::string& screenName) = 0;

  static std::shared_ptr<VXScreenTagging> sharedTagging() {
    std::lock_guard lock(slot().mutex);
    return slot().tagging;
  }
  static void setSharedTagging(std::shared_ptr<VXScreenTagging> tagging) {
    std::lock_guard lock(slot().mutex);
    slot().tagging = std::move(tagging);
  }

 private:
  struct Slot {
    std::mutex mutex;
    std::shared_ptr<VXScreenTagging> tagging;
  };
  static Slot& slot() {
    static Slot s;
    return s;
  }
};
