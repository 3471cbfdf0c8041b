/*
 * Asks an engine for the server's tuning values and copies them into the stored settings. A
 * successful answer goes from the request callback to the save function, which passes its fields
 * one by one through a template helper. Auto-pause and the noise threshold get extra checks on the
 * way. Saving needs no engine, so it can also be called on its own.
 */
#include "src/network/client/vx_server_settings.h"

#include <cstdint>
#include <optional>

#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/appsettings/vx_shared_settings.h"
#include "src/framework/settings/vx_settings.h"
#include "src/network/client/vx_network_engine.h"

namespace {

// T is the type the key stores and V the type the server object holds, so the cast converts where
// they differ. An unset value never reaches the store, which leaves the earlier setting in force.
template <typename T, typename V>
void writeKey(VXSettings& store, const VXSettingsKey<T>& key, const std::optional<V>& value) {
  if (value)
    store.set(key, static_cast<T>(*value));
}

}  // namespace

void saveServerSideSettings(const VXNetworkServerSideSettings& s) {
  auto store = VXSettings::settings();
  VXSettings& out = *store;
  writeKey(out, settings::adRequestInterval, s.adRequestInterval);
  if (s.autoPause) {
    writeKey(out, settings::autoPauseAllowed, s.autoPause->allowed);
    // Reads the flag back from the store, so this must follow the write above: if the group came
    // without the flag, the value stored earlier decides. An allowed auto-pause leaves the enabled
    // setting as it is; nothing here switches it on.
    if (!out.get(settings::autoPauseAllowed))
      out.set(settings::autoPauseEnabled, false);
    writeKey(out, settings::minGpsAccuracyEnter, s.autoPause->minGpsAccuracyEnter);
    writeKey(out, settings::minGpsAccuracyExit, s.autoPause->minGpsAccuracyExit);
  }
  writeKey(out, settings::elevationServiceCanyonThreshold, s.elevationServiceCanyonThreshold);
  writeKey(out, settings::elevationServiceRefreshRate, s.elevationServiceRefreshRate);
  writeKey(out, settings::enableCrossPromoScreen, s.enableCrossPromoScreen);
  writeKey(out, settings::flatGradeZoneBorderHigh, s.flatGradientZoneBorderHigh);
  writeKey(out, settings::flatGradeZoneBorderLow, s.flatGradientZoneBorderLow);
  writeKey(out, settings::goodGPSAccuracy, s.goodGpsAccuracy);
  writeKey(out, settings::goodGpsModuleQuality, s.goodGpsModuleQuality);
  writeKey(out, settings::gpsLostTimeout, s.gpsLostTimeout);
  // A threshold of 0 or less makes every sample a pulse, one above the 16-bit range none:
  // such a value keeps the one the receiver uses now.
  if (s.hrmDongleNoiseThreshold && *s.hrmDongleNoiseThreshold > 0 &&
      *s.hrmDongleNoiseThreshold <= 32767)
    writeKey(out, settings::hrmDongleNoiseThreshold, s.hrmDongleNoiseThreshold);
  writeKey(out, settings::invalidSpeedGuardInterval, s.invalidSpeedGuardInterval);
  if (s.liveTracking) {
    writeKey(out, settings::liveTrackingMaxNumberOfLocationsToSend,
             s.liveTracking->maxNumberOfLocations);
    writeKey(out, settings::liveTrackingUpdateInterval, s.liveTracking->updateInterval);
  }
  writeKey(out, settings::maxAverageFilterDistanceFactor, s.maxAverageFilterDistanceFactor);
  writeKey(out, settings::maxGeoImageSize, s.maxGeoImageSize);
  // Whole seconds, kept as a float.
  writeKey(out, settings::maxGpsPositionAge, s.maxGpsPositionAge);
  writeKey(out, settings::maxValidGPSAccuracy, s.maxValidGpsAccuracy);
  writeKey(out, settings::maxValidGpsVerticalAccuracy, s.maxValidGpsVerticalAccuracy);
  writeKey(out, settings::showRateDialog, s.showRateDialog);
  writeKey(out, settings::speedFilterForInvalidAcceleration, s.speedFilterForInvalidAcceleration);
  writeKey(out, settings::useKestravonElevationService, s.useKestravonElevationService);
  // The server's cache timeout becomes the app's refresh interval.
  writeKey(out, settings::weatherRefreshInterval, s.weatherCacheTimeout);
  writeKey(out, settings::showFacebookLikeDialog, s.showFacebookLikeDialog);
}

// The callbacks capture nothing, so they depend on no local of this call when the answer arrives.
// A null response is skipped.
void retrieveAndSaveServerSettings(VXNetworkEngine& engine) {
  engine.requestServerSettings(
      [](const std::shared_ptr<VXNSettingsSuccessResponse>& response) {
        if (response)
          saveServerSideSettings(response->settings);
      },
      [](const std::shared_ptr<VXNErrorResponse>&) {});
}

void retrieveAndSaveServerSettings() {
  retrieveAndSaveServerSettings(*VXNetworkEngine::defaultEngine());
}
