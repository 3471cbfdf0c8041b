#pragma once

#include <memory>
#include <mutex>

// What the session sync needs of the route module: the route sync of the current user. The
// route module registers itself here when it starts; until then sharedRouteSync() is null and
// callers report the route sync as not available.
class VXRouteSyncService {
 public:
  virtual ~VXRouteSyncService() = default;
  virtual void syncRoutesForCurrentUser() = 0;

  static std::shared_ptr<VXRouteSyncService> sharedRouteSync() {
    std::lock_guard lock(slot().mutex);
    return slot().service.lock();
  }
  // Held weakly: the module's life decides.
  static void setSharedRouteSync(const std::shared_ptr<VXRouteSyncService>& service) {
    std::lock_guard lock(slot().mutex);
    slot().service = service;
  }

 private:
  struct Slot {
    std::mutex mutex;
    std::weak_ptr<VXRouteSyncService> service;
  };
  static Slot& slot() {
    static Slot s;
    return s;
  }
};
