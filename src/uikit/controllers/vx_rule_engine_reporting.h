#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

// What the shared screens tell the rule engine: a screen was shown for the first
// time (the engine counts the event "screen." followed by the name). The engine
// (VXRuleEngine, in the rules library above) implements it; the app's start-up hands
// down how to reach it, and until then screens report nowhere.
class VXRuleEngineReporting {
 public:
  using Source = std::function<std::shared_ptr<VXRuleEngineReporting>()>;

  virtual ~VXRuleEngineReporting() = default;
  virtual void reportScreen(const std::string& screenName) = 0;

  // Where shared screens report now; nullptr when no engine registered.
  static std::shared_ptr<VXRuleEngineReporting> current() {
    Source source;
    {
      std::lock_guard lock(slot().mutex);
      source = slot().source;
    }
    return source ? source() : nullptr;
  }
  static Source source() {
    std::lock_guard lock(slot().mutex);
    return slot().source;
  }
  static void setSource(Source source) {
    std::lock_guard lock(slot().mutex);
    slot().source = std::move(source);
  }

 private:
  struct Slot {
    std::mutex mutex;
    Source source;
  };
  static Slot& slot() {
    static Slot s;
    return s;
  }
};
