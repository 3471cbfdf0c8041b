/*
 * Parses the app settings sent by the server into a struct of optional fields. The constructor
 * hands the stored body to parseResponse, which can also be called later with another dictionary.
 * Top-level keys map one to one to fields, while the two nested parts are created only when at
 * least one of their known keys is present.
 */
#include "src/network/objects/server_side_settings.h"

#include <utility>

#include "src/network/objects/parsing.h"

using network::boolFrom;
using network::floatFrom;
using network::int32From;
using network::objectForKey;

VXNSettingsSuccessResponse::VXNSettingsSuccessResponse(std::int64_t httpStatusCode,
                                                       platform::Value responseDictionary)
    : VXNSuccessResponse(httpStatusCode, std::move(responseDictionary)) {
  parseResponse(this->responseDictionary);
}

void VXNSettingsSuccessResponse::parseResponse(const platform::Value& dictionary) {
  // The settings are collected in a local value and assigned at the end, so nothing from an
  // earlier parse remains: a key missing from the new dictionary becomes unset again.
  VXNetworkServerSideSettings s;
  // Gives a null pointer for a missing key, which the readers turn into an unset field.
  auto get = [&](std::string_view key) { return objectForKey(dictionary, key); };

  s.adRequestInterval = int32From(get("adRequestInterval"));
  s.elevationServiceCanyonThreshold = floatFrom(get("elevationServiceCanyonThreshold"));
  s.elevationServiceRefreshRate = int32From(get("elevationServiceRefreshRate"));
  s.enableCrossPromoScreen = boolFrom(get("enableCrossPromoScreen"));
  s.flatGradientZoneBorderLow = floatFrom(get("flatGradientZoneBorderLow"));
  s.flatGradientZoneBorderHigh = floatFrom(get("flatGradientZoneBorderHigh"));
  s.goodGpsAccuracy = int32From(get("goodGpsAccuracy"));
  s.goodGpsModuleQuality = boolFrom(get("goodGpsModuleQuality"));
  s.gpsLostTimeout = int32From(get("gpsLostTimeout"));
  s.hrmDongleNoiseThreshold = int32From(get("hrmDongleNoiseThreshold"));
  s.invalidSpeedGuardInterval = int32From(get("invalidSpeedGuardInterval"));
  s.maxAverageFilterDistanceFactor = floatFrom(get("maxAverageFilterDistanceFactor"));
  s.maxGeoImageSize = int32From(get("maxGeoImageSize"));
  s.maxGpsPositionAge = int32From(get("maxGpsPositionAge"));
  s.maxValidGpsAccuracy = int32From(get("maxValidGpsAccuracy"));
  s.maxValidGpsVerticalAccuracy = int32From(get("maxValidGpsVerticalAccuracy"));
  s.showRateDialog = boolFrom(get("showRateDialog"));
  s.speedFilterForInvalidAcceleration = floatFrom(get("speedFilterForInvalidAcceleration"));
  s.useKestravonElevationService = boolFrom(get("useKestravonElevationService"));
  s.weatherCacheTimeout = int32From(get("weatherCacheTimeout"));
  s.showFacebookLikeDialog = boolFrom(get("showFacebookLikeDialog"));

  const platform::Value& autoPause = dictionary["autoPause"];
  const auto* allowed = objectForKey(autoPause, "allowed");
  const auto* enter = objectForKey(autoPause, "minGpsAccuracyEnter");
  const auto* exit = objectForKey(autoPause, "minGpsAccuracyExit");
  // An empty "autoPause" object, or one with unknown keys only, leaves the whole part unset.
  if (allowed || enter || exit) {
    VXNetworkServerSideSettingsAutoPause part;
    part.allowed = boolFrom(allowed);
    // The two accuracies only make sense as a pair.
    if (enter && exit) {
      // With only minGpsAccuracyEnter 20 sent, the part exists but both accuracies stay unset;
      // with 20 and 40 sent, both are kept.
      part.minGpsAccuracyEnter = int32From(enter);
      part.minGpsAccuracyExit = int32From(exit);
    }
    s.autoPause = part;
  }

  const platform::Value& liveTracking = dictionary["liveTracking"];
  const auto* interval = objectForKey(liveTracking, "updateInterval");
  const auto* maxLocations = objectForKey(liveTracking, "maxNumberOfLocations");
  // Unlike the accuracies above, these two values are independent: an updateInterval of 30 alone
  // is kept, and maxNumberOfLocations stays unset.
  if (interval || maxLocations) {
    VXNetworkServerSideSettingsLiveTracking part;
    part.updateInterval = int32From(interval);
    part.maxNumberOfLocations = int32From(maxLocations);
    s.liveTracking = part;
  }

  settings = std::move(s);
}
