/*
 * Makes the analytics calls for three moments of the app's life: launch, end of start-up and
 * return to the foreground. The sources are installed before any tracker or the hub starts, so
 * reads made from then on reach the app's answers. The attribution handler is shared by launch and
 * foreground and is set up by whichever report comes first.
 */
#include "src/analytics/vx_analytics_start_up.h"

#include "src/analytics/attribution/vx_adx_attribution_handler.h"
#include "src/analytics/google/vx_google_analytics_helper.h"
#include "src/analytics/google/vx_google_analytics_tracker.h"
#include "src/analytics/hub/vx_localytics_handler.h"
#include "src/analytics/localytics/vx_localytics_tracker.h"
#include "src/analytics/vx_screen_trackers.h"

namespace {

void reportAdXAppOpen() {
  // Configured once; later opens report through the same handler.
  if (!VXAdXAttributionHandler::defaultHandler())
    VXAdXAttributionHandler::enableTracking(true);
  // Looked up again because enabling may leave no handler, for instance without a client id; the
  // report is then skipped.
  if (auto handler = VXAdXAttributionHandler::defaultHandler())
    handler->reportAppOpen();
}

}  // namespace

void VXAnalyticsStartUp::startTracking(const Configuration& configuration,
                                       VXAnalyticsSources sources) {
  VXAnalyticsSources::setShared(std::move(sources));
  VXGoogleAnalyticsTracker::startWithTrackingId(configuration.googleAnalyticsTrackingId,
                                                configuration.googleAnalyticsAppName);
  auto helper = VXGoogleAnalyticsHelper::sharedInstance();
  VXGoogleAnalyticsScreenTracker::defaultTracker()->startScreenTracking();
  VXLocalyticsHandler::registerDefaultEventsHandlerClasses();
  auto hub = VXLocalyticsHandler::sharedHandler();
  // The lambda asks the shared sources at each call instead of keeping a copy, so a later
  // setShared takes effect here too. Without a source the answer is false.
  hub->setSessionIsActive(
      [] { return analytics_sources::ask(VXAnalyticsSources::shared().sessionIsActive); });
  hub->setLaunchURLSource(configuration.launchURLSource);
  // Starts after the handler classes, the session-active answer and the URL source are in place,
  // so the hub has them from the beginning.
  hub->startTracking(configuration.localyticsAppKey);
  VXLocalyticsScreenTracker::defaultTracker()->startScreenTracking();
  if (configuration.migrationError)
    helper->reportMigrationError(*configuration.migrationError);
  reportAdXAppOpen();
}

void VXAnalyticsStartUp::finishStartUp(const platform::Value& launchOptions) {
  VXGoogleAnalyticsHelper::sharedInstance()->updateCustomDimensions();
  auto hub = VXLocalyticsHandler::sharedHandler();
  hub->updateCustomDimensions();
  hub->trackAppLaunchWithOptions(launchOptions);
}

void VXAnalyticsStartUp::applicationWillEnterForeground() {
  reportAdXAppOpen();
  if (auto handler = VXAdXAttributionHandler::defaultHandler())
    handler->sendEvent("app_opened");
}
