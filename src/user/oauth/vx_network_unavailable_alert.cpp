#include "src/user/oauth/vx_network_unavailable_alert.h"

#include "platform/ui/controls/image_view.h"
#include "src/framework/localization/vx_localization.h"
#include "src/framework/reachability/vx_internet_reachability_module.h"

namespace {

std::string mainText(const std::string& key) {
  auto localization = VXLocalization::sharedLocalization();
  return localization ? localization->localizedStringWithKey(key, key) : key;
}

}  // namespace

std::shared_ptr<VXAlertView> VXMakeNetworkUnavailableAlert(
    std::weak_ptr<VXAlertViewDelegate> delegate) {
  auto image = platform::graphics::Image::imageNamed("img_error_alert.jpg");
  if (!image)
    return nullptr;
  auto header = std::make_shared<platform::ui::ImageView>(image);
  return VXAlertView::make(header, std::move(delegate), mainText("Network unavailable"),
                           mainText("Please check your internet connection or try again later"),
                           mainText("Okay"), std::nullopt);
}

bool VXIsInternetOffline() {
  auto module = VXInternetReachabilityModule::sharedModule();
  return module && !module->isInternetReachable();
}
