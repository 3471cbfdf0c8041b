/*
 * Builds the table of callbacks through which the root controller reaches other modules. The
 * lambdas capture nothing and look their module up on each call, so defaults() can run before
 * those modules exist. Where a lookup is tested for null, a missing module turns the call into a
 * silent no-op.
 */
#include "src/shell/vx_master_services.h"

#include "platform/ui/screen.h"
#include "src/framework/analytics/vx_analytics_tracking.h"
#include "src/network/client/vx_network_engine.h"
#include "src/rules/engine/vx_rule_engine.h"
#include "src/rules/features/vx_feature_presentation_helper.h"
#include "src/session/sync/vx_session_sync_module.h"
#include "src/session/vx_gps_module.h"
#include "src/tracker/modules/vx_tarvo_viewer_module.h"
#include "src/user/vx_user_module.h"

VXMasterServices VXMasterServices::defaults() {
  VXMasterServices s;
  s.reportRuleEvent = [](const std::string& event) {
    VXRuleEngine::defaultEngine()->reportEvent(event);
  };
  // Both arguments are empty, so the caller learns nothing of the outcome through this callback.
  s.requestMe = [] {
    if (auto users = VXUserModule::sharedModule())
      users->requestMeWithCompletion({}, {});
  };
  s.checkAndConnectTarvo = [] {
    if (auto tracker = VXTarvoViewerModule::sharedModule())
      tracker->checkAndConnectTarvo();
  };
  s.startSyncAfterDelay = [](double seconds) {
    if (auto sync = VXSessionSyncModule::sharedModule())
      sync->startSyncAfterDelay(seconds);
  };
  s.enableGPS = [] {
    if (auto gps = VXGPSModule::sharedModule())
      gps->enableGPS();
  };
  // A missing GPS module gives the same nullopt as a module without a location, so callers have
  // one case to handle.
  s.mostRecentLocation = []() -> std::optional<platform::Location> {
    auto gps = VXGPSModule::sharedModule();
    return gps ? gps->mostRecentLocation() : std::nullopt;
  };
  s.cancelAllRequests = [] {
    if (auto engine = VXNetworkEngine::defaultEngine())
      engine->cancelAllRequests();
  };
  s.setUserAuthenticationFailedBlock = [](std::function<void()> block) {
    if (auto engine = VXNetworkEngine::defaultEngine())
      engine->setUserAuthenticationFailedBlock(std::move(block));
  };
  // The callback has no parameter for the tracker's fourth argument, which is therefore passed as
  // nullopt.
  s.trackEvent = [](const std::string& category, const std::string& action,
                    const std::optional<std::string>& label) {
    VXAnalyticsTracking::trackEventWithCategory(category, action, label, std::nullopt);
  };
  s.updateCustomDimensions = [] { VXAnalyticsTracking::updateCustomDimensions(); };
  s.shouldDisplayFeatures = [] {
    return VXFeaturePresentationHelper::shouldDisplayFeaturesForCurrentVersion();
  };
  s.screenWidth = [] { return platform::ui::Screen::mainScreen().bounds().width(); };
  return s;
}
