#pragma once

#include <memory>
#include <mutex>
#include <string>

// What the shared screens tell the rule engine: a screen was shown for the first
// time (the engine counts the event "screen." followed by the name).
class VXRuleEngineReporting {
 public:
  virtual ~VXRuleEngineReporting() = default;
  virtual void reportScreen(const std::string& screenName) = 0;
};

// The rule engine the app registered, if any. Until one is, screens report to
// nobody.
class VXRuleEngine {
 public:
  static std::shared_ptr<VXRuleEngineReporting> defaultEngine() {
    std::lock_guard lock(slot().mutex);
    return slot().engine;
  }
  static void setDefaultEngine(std::shared_ptr<VXRuleEngineReporting> engine) {
    std::lock_guard lock(slot().mutex);
    slot().engine = std::move(engine);
  }

 private:
  struct Slot {
    std::mutex mutex;
    std::shared_ptr<VXRuleEngineReporting> engine;
  };
  static Slot& slot() {
    static Slot s;
    return s;
  }
};
