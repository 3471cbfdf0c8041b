#include "src/framework/reachability/vx_internet_reachability_module.h"

#include "src/framework/common/vx_notification_helpers.h"

VXInternetReachabilityModule::VXInternetReachabilityModule() {
  registerNotifications();
  internetReach = VXReachability::reachabilityForInternetConnection();
  if (internetReach)
    internetReach->startNotifer();
  updateInterfaceWithReachability(internetReach);
}

VXInternetReachabilityModule::~VXInternetReachabilityModule() {
  notifications::removeObserver(this);
}

void VXInternetReachabilityModule::registerNotifications() {
  notifications::addObserver(
      this, kNetworkReachabilityChangedNotification,
      [this](const platform::Notification& notification) { reachabilityChanged(notification); });
}

void VXInternetReachabilityModule::testInternetReachability() {
  updateInterfaceWithReachability(internetReach);
}

void VXInternetReachabilityModule::reachabilityChanged(const platform::Notification& notification) {
  if (auto reachability = std::dynamic_pointer_cast<VXReachability>(notification.object))
    updateInterfaceWithReachability(reachability);
}

void VXInternetReachabilityModule::updateInterfaceWithReachability(
    const std::shared_ptr<VXReachability>& reachability) {
  if (!reachability || reachability != internetReach)
    return;
  switch (reachability->currentReachabilityStatus()) {
    case VXNetworkStatusNone:
      notifyInternetReachabilityDidChanged(false);
      break;
    case VXNetworkStatusWiFi:
    case VXNetworkStatusMobile:
      notifyInternetReachabilityDidChanged(true);
      break;
  }
}

void VXInternetReachabilityModule::notifyInternetReachabilityDidChanged(bool reachable) {
  if (reachable == isInternetReachable_.load())
    return;
  isInternetReachable_.store(reachable);
  notifications::postNotificationName(kNotifyInternetReachabilityChanged,
                                      platform::Value(reachable));
}
