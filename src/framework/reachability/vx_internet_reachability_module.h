#pragma once

#include <atomic>
#include <memory>

#include "platform/foundation/notification_center.h"
#include "src/framework/core/vx_framework_module.h"
#include "src/framework/reachability/vx_reachability.h"

// Posted with the new answer (a bool under "userObject") whenever it changes.
inline constexpr const char* kNotifyInternetReachabilityChanged =
    "kNotifyInternetReachabilityChanged";

// Answers whether the internet can be reached at all by watching the default
// route. Changes arrive and are posted on the main thread; isInternetReachable()
// may be read from any thread.
class VXInternetReachabilityModule : public VXFrameworkModule {
  VX_MODULE(VXInternetReachabilityModule)

 public:
  // Registers for the watcher notifications, starts watching the default
  // route and evaluates it once (posting YES when the internet is reachable).
  VXInternetReachabilityModule();
  ~VXInternetReachabilityModule() override;

  bool setSharedModule(const std::shared_ptr<VXFrameworkModule>& instance) override {
    return setSharedInstance(instance);
  }

  bool isInternetReachable() const { return isInternetReachable_.load(); }
  // Stores the answer without posting.
  void setIsInternetReachable(bool reachable) { isInternetReachable_.store(reachable); }
  void testInternetReachability();
  void updateInterfaceWithReachability(const std::shared_ptr<VXReachability>& reachability);
  void reachabilityChanged(const platform::Notification& notification);
  void registerNotifications();

  std::shared_ptr<VXReachability> internetReach;

 private:
  void notifyInternetReachabilityDidChanged(bool reachable);

  std::atomic<bool> isInternetReachable_{false};
};
