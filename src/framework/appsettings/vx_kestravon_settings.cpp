/*
 * Fills the app defaults layer with starting values: the unit settings follow the current locale,
 * the others written here are constants. Nothing is read back first, so a second call overwrites
 * the same keys. It ends with setServiceIdentifierDefaults, which adds the identifiers found in
 * the bundle.
 */
#include "src/framework/appsettings/vx_kestravon_settings.h"

#include <cstdlib>

#include "platform/foundation/locale.h"
#include "src/framework/appsettings/vx_service_identifiers.h"
#include "src/framework/appsettings/vx_shared_settings.h"
#include "src/framework/settings/vx_settings.h"

void setDefaultSettings(bool runningFromStore) {
  auto defaults = VXSettings::appDefaults();
  const bool metric = platform::Locale::current().usesMetricSystem();
  defaults->set(settings::currentSportType, 1);
  defaults->set(settings::currentManualSportType, 1);
  defaults->set(settings::isMetric, metric);
  defaults->set(settings::isCelsius, metric);
  // Derived from the same flag as isMetric and isCelsius, so the three defaults agree: a metric
  // locale gives true, true and 0, any other gives false, false and 1.
  defaults->set(settings::weightUnit, metric ? 0u : 1u);
  defaults->set(settings::splitBase, platform::Value(0u));
  defaults->set(settings::sessionDetailPaceTableAlreadyMoved, false);
  defaults->set(settings::currentHistoryViewFilterType, 3);
  defaults->set(settings::autoPauseEnabled, false);
  defaults->set(settings::countdownOnStartEnabled, true);
  defaults->set(settings::liveTrackingEnabled, false);
  defaults->set(settings::liveTrackingCheeringEnabled, true);
  defaults->set(settings::liveTrackingShareToSocialNetworks, true);
  defaults->set(settings::liveTrackingIntroductionAlreadyShown, false);
  defaults->set(settings::vfbEnabled, true);
  defaults->set(settings::autoPauseAllowed, true);
  defaults->set(settings::showShareViewAutomatically, true);
  defaults->set(settings::intervalIntensityTargetIsSpeed, false);
  defaults->set(settings::pebbleSupportEnabled, true);
  defaults->set(settings::showFacebookLikeDialog, false);
  defaults->set(settings::facebookLikeButtonTapped, false);
  defaults->set(settings::shouldUpdateHealthKit, false);
  defaults->set(settings::nowPlayingSelected, false);
  defaults->set(settings::currentMapZoomState, platform::Value(1));
  defaults->set(settings::enterpriseServer, std::string(kVXProductionServerURLString));
  defaults->set(settings::kestravonWebsiteURLString, std::string(kVXProductionWebsiteURLString));
  if (runningFromStore) {
    // Replaces whatever server and website addresses the user layer held, on every call with the
    // flag set. Without the flag a stored address is left alone.
    auto user = VXSettings::settings();
    user->set(settings::enterpriseServer, std::string(kVXProductionServerURLString));
    user->set(settings::kestravonWebsiteURLString, std::string(kVXProductionWebsiteURLString));
  }
  defaults->set(settings::localNotificationsEnabled, true);
  // This zero goes into the defaults layer only, so running this at launch does not reset a count
  // stored in the user layer.
  defaults->set(settings::numberOfAppLaunches, 0);

  // The service identifiers and the server's client ids of the two editions. The signing
  // secret is no default: the server client reads it as a service key (VXServiceKey).
  setServiceIdentifierDefaults();
}
