/*
 * Tells whether the device is offline and builds the alert that says so.
 */
#include "src/user/oauth/vx_network_unavailable_alert.h"

#include "platform/graphics/image.h"
#include "src/framework/reachability/vx_internet_reachability_module.h"

std::shared_ptr<VXAlertView> VXMakeNetworkUnavailableAlert(
    std::weak_ptr<VXAlertViewDelegate> delegate) {
  // The loaded picture is dropped; the lookup only tests that it exists.
  if (!platform::graphics::Image::imageNamed("img_error_alert.jpg"))
    return nullptr;
  return VXAlertHelper::networkUnavailableAlertWithDelegate(std::move(delegate));
}

bool VXIsInternetOffline() {
  auto module = VXInternetReachabilityModule::sharedModule();
  // Without a module the answer is false, so logins proceed.
  return module && !module->isInternetReachable();
}
