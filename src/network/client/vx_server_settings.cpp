#include "src/network/client/vx_server_settings.h"

#include <cstdint>
#include <optional>
#include <string_view>

#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/settings/vx_settings.h"
#include "src/network/client/vx_network_engine.h"

namespace {

// Several tuned keys belong to subsystems that declare them themselves; they
// are written by name with the type those subsystems read.
template <typename T>
void writeNamed(VXSettings& store, std::string_view key, const std::optional<T>& value) {
  if (value)
    store.setObject(platform::Value(*value), key);
}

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
    if (!out.get(settings::autoPauseAllowed))
      out.setObject(false, "autoPauseEnabled");
    writeNamed(out, "minGpsAccuracyEnter", s.autoPause->minGpsAccuracyEnter);
    writeNamed(out, "minGpsAccuracyExit", s.autoPause->minGpsAccuracyExit);
  }
  writeNamed(out, "elevationServiceCanyonThreshold", s.elevationServiceCanyonThreshold);
  writeNamed(out, "elevationServiceRefreshRate", s.elevationServiceRefreshRate);
  writeKey(out, settings::enableCrossPromoScreen, s.enableCrossPromoScreen);
  writeNamed(out, "flatGradeZoneBorderHigh", s.flatGradientZoneBorderHigh);
  writeNamed(out, "flatGradeZoneBorderLow", s.flatGradientZoneBorderLow);
  writeNamed(out, "goodGPSAccuracy", s.goodGpsAccuracy);
  writeKey(out, settings::goodGpsModuleQuality, s.goodGpsModuleQuality);
  writeNamed(out, "gpsLostTimeout", s.gpsLostTimeout);
  writeNamed(out, "hrmDongleNoiseThreshold", s.hrmDongleNoiseThreshold);
  writeKey(out, settings::invalidSpeedGuardInterval, s.invalidSpeedGuardInterval);
  if (s.liveTracking) {
    writeNamed(out, "liveTrackingMaxNumberOfLocationsToSend", s.liveTracking->maxNumberOfLocations);
    writeNamed(out, "liveTrackingUpdateInterval", s.liveTracking->updateInterval);
  }
  writeKey(out, settings::maxAverageFilterDistanceFactor, s.maxAverageFilterDistanceFactor);
  writeKey(out, settings::maxGeoImageSize, s.maxGeoImageSize);
  // Whole seconds, kept as a float.
  if (s.maxGpsPositionAge)
    out.setObject(platform::Value(static_cast<float>(*s.maxGpsPositionAge)), "maxGpsPositionAge");
  writeNamed(out, "maxValidGPSAccuracy", s.maxValidGpsAccuracy);
  writeNamed(out, "maxValidGpsVerticalAccuracy", s.maxValidGpsVerticalAccuracy);
  writeKey(out, settings::showRateDialog, s.showRateDialog);
  writeNamed(out, "speedFilterForInvalidAcceleration", s.speedFilterForInvalidAcceleration);
  writeNamed(out, "useKestravonElevationService", s.useKestravonElevationService);
  writeNamed(out, "weatherRefreshInterval", s.weatherCacheTimeout);
  writeKey(out, settings::showFacebookLikeDialog, s.showFacebookLikeDialog);
}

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
