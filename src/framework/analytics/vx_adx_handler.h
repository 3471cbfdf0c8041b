#pragma once

#include <memory>
#include <mutex>
#include <string>

// The install-attribution service: named events without data. The analytics subsystem
// registers its handler here; until one is registered, defaultHandler() is null and callers
// report the attribution as not available.
class VXAdXHandler {
 public:
  virtual ~VXAdXHandler() = default;
  virtual void sendEvent(const std::string& event) = 0;

  static std::shared_ptr<VXAdXHandler> defaultHandler() {
    std::lock_guard lock(slot().mutex);
    return slot().handler;
  }
  static void setDefaultHandler(std::shared_ptr<VXAdXHandler> handler) {
    std::lock_guard lock(slot().mutex);
    slot().handler = std::move(handler);
  }

 private:
  struct Slot {
    std::mutex mutex;
    std::shared_ptr<VXAdXHandler> handler;
  };
  static Slot& slot() {
    static Slot s;
    return s;
  }
};
