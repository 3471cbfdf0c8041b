/*
 * Wraps the kit's own decision on whether its like control is disabled, and decides whether the
 * app may offer that control. A static initialiser installs the wrapper, and the kit's query then
 * runs between the begin and the end of the override. The offer rests on reachability, two
 * settings and the kit's like dialog.
 */
#include "src/sharing/social/vxs_like_control_override.h"

#include "platform/facebook/facebook.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/reachability/vx_internet_reachability_module.h"
#include "src/framework/settings/vx_settings.h"
#include "src/sharing/social/vxs_facebook_kit.h"

namespace {

namespace fb = platform::facebook;

bool overriddenDisabledQuery(const fb::LikeActionController::Query& original) {
  fb::Settings::beginIsPlatformCompatibilityEnabledOverride();
  bool disabled = original();
  // Must follow the query directly, or the override would stay in force for later reads of the
  // mode.
  fb::Settings::endIsPlatformCompatibilityEnabledOverride();
  return disabled;
}

// Before start-up and before any other thread uses the kit.
const bool kLikeOverrideInstalled = [] {
  VXSLikeControlOverride::install();
  return true;
}();

}  // namespace

void VXSLikeControlOverride::install() {
  fb::LikeActionController::setDisabledQueryWrapper(&overriddenDisabledQuery);
}

bool VXSLikeControlOverride::likeControlIsDisabled() {
  return fb::LikeActionController::isDisabled();
}

bool isFBLikeControlAllowed() {
  (void)kLikeOverrideInstalled;
  auto reachability = VXInternetReachabilityModule::sharedModule();
  // A missing reachability module counts as no internet.
  if (!reachability || !reachability->isInternetReachable())
    return false;
  auto settings = VXSettings::settings();
  if (settings->get(settings::facebookLikeButtonTapped))
    return false;
  if (!settings->get(settings::showFacebookLikeDialog))
    return false;
  return VXSFacebookKit::shared()->likeDialogIsAvailable();
}
