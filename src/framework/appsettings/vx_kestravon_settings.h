#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/value.h"
#include "src/framework/settings/vx_settings_key.h"
#include "src/framework/units/vx_unit_settings.h"

// The app's own settings keys (isMetric, isCelsius and weightUnit come with the
// unit settings). Keys of other subsystems live in their own headers.
namespace settings {
VX_SETTING(std::int32_t, adRequestInterval);
VX_SETTING(bool, enableCrossPromoScreen);
VX_SETTING(bool, goodGpsModuleQuality);
VX_SETTING(std::int32_t, invalidSpeedGuardInterval);
VX_SETTING(float, maxAverageFilterDistanceFactor);
VX_SETTING(std::int32_t, maxGeoImageSize);
VX_SETTING(bool, showRateDialog);
VX_SETTING(bool, showFacebookLikeDialog);
VX_SETTING(bool, liveTrackingEnabled);
VX_SETTING(bool, indoorModeEnabled);
VX_SETTING(bool, autoPauseAllowed);
VX_SETTING(bool, countdownOnStartEnabled);
VX_SETTING(platform::Value, orientationMode);
VX_SETTING(platform::Value, splitBase);
VX_SETTING(bool, sessionDetailPaceTableAlreadyMoved);
VX_SETTING(std::int64_t, currentSportType);
VX_SETTING(std::int64_t, currentManualSportType);
VX_SETTING(std::int64_t, currentHistoryViewFilterType);
VX_SETTING(bool, showShareViewAutomatically);
VX_SETTING(bool, hasCreatedDefaultWorkouts);
VX_SETTING(bool, nowPlayingSelected);
VX_SETTING(std::optional<std::string>, enterpriseServer);
VX_SETTING(std::optional<std::string>, kestravonWebsiteURLString);
VX_SETTING(std::int32_t, numberOfAppLaunches);
VX_SETTING(bool, localNotificationsEnabled);
VX_SETTING(bool, didConnectToHeartRateMonitor);
VX_SETTING(bool, liveTrackingCheeringEnabled);
VX_SETTING(bool, liveTrackingShareToSocialNetworks);
VX_SETTING(bool, liveTrackingIntroductionAlreadyShown);
VX_SETTING(bool, pebbleSupportEnabled);
VX_SETTING(bool, intervalIntensityTargetIsSpeed);
VX_SETTING(bool, facebookLikeButtonTapped);
VX_SETTING(bool, shouldUpdateHealthKit);
VX_SETTING(std::optional<std::string>, lastRatedAppVersion);
VX_SETTING(std::optional<std::string>, lastCrossPromoUsedAppVersion);
VX_SETTING(std::optional<std::string>, lastFeaturePresentationVersion);

// Identifiers and the signing secret handed to the server client. They are
// settings so that no credential is spelled out in the code that uses them.
VX_SETTING(std::optional<std::string>, serverAppSecret);
VX_SETTING(std::optional<std::string>, serverAppUidFullEdition);
VX_SETTING(std::optional<std::string>, serverAppUidBasicEdition);
}  // namespace settings

// Production addresses written by the defaults.
inline constexpr const char* kVXProductionServerURLString =
    "https://www.kestravon.com/webapps/services";
inline constexpr const char* kVXProductionWebsiteURLString = "https://www.kestravon.com/";
// Environment variable that supplies the signing secret of a build.
inline constexpr const char* kVXAppSecretEnvironmentVariable = "KESTRAVON_APP_SECRET";

// Writes the app defaults layer at launch. A store build also forces the two
// production addresses into the user layer.
void setDefaultSettings(bool runningFromStore = false);
