#pragma once

#include <cstdint>
#include <optional>

#include "platform/foundation/value.h"
#include "src/network/objects/response.h"

// Auto-pause part of the server settings ("autoPause").
struct VXNetworkServerSideSettingsAutoPause {
  std::optional<bool> allowed;
  std::optional<std::int32_t> minGpsAccuracyEnter;
  std::optional<std::int32_t> minGpsAccuracyExit;
};

// Live-tracking part of the server settings ("liveTracking").
struct VXNetworkServerSideSettingsLiveTracking {
  std::optional<std::int32_t> maxNumberOfLocations;
  std::optional<std::int32_t> updateInterval;
};

// Filters, thresholds and switches the server may tune; a field is set only when the
// server sent its key.
struct VXNetworkServerSideSettings {
  std::optional<std::int32_t> adRequestInterval;
  std::optional<VXNetworkServerSideSettingsAutoPause> autoPause;
  std::optional<float> elevationServiceCanyonThreshold;
  std::optional<std::int32_t> elevationServiceRefreshRate;
  std::optional<bool> enableCrossPromoScreen;
  std::optional<float> flatGradientZoneBorderHigh;
  std::optional<float> flatGradientZoneBorderLow;
  std::optional<std::int32_t> goodGpsAccuracy;
  std::optional<bool> goodGpsModuleQuality;
  std::optional<std::int32_t> gpsLostTimeout;
  std::optional<std::int32_t> hrmDongleNoiseThreshold;
  std::optional<std::int32_t> invalidSpeedGuardInterval;
  std::optional<VXNetworkServerSideSettingsLiveTracking> liveTracking;
  std::optional<float> maxAverageFilterDistanceFactor;
  std::optional<std::int32_t> maxGeoImageSize;
  std::optional<std::int32_t> maxGpsPositionAge;
  std::optional<std::int32_t> maxValidGpsAccuracy;
  std::optional<std::int32_t> maxValidGpsVerticalAccuracy;
  std::optional<bool> showRateDialog;
  std::optional<float> speedFilterForInvalidAcceleration;
  std::optional<bool> useKestravonElevationService;
  std::optional<std::int32_t> weatherCacheTimeout;
  std::optional<bool> showFacebookLikeDialog;
};

// GET /settings/apps.
class VXNSettingsSuccessResponse : public VXNSuccessResponse {
 public:
  VXNSettingsSuccessResponse(std::int64_t httpStatusCode, platform::Value responseDictionary);

  // Replaces `settings` with the settings parsed from `dictionary` (null gives all unset).
  void parseResponse(const platform::Value& dictionary);

  VXNetworkServerSideSettings settings;
};
