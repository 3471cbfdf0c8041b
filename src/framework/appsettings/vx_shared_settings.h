#pragma once

#include <cstdint>

#include "platform/foundation/value.h"
#include "src/framework/settings/vx_settings_key.h"

// Keys that belong to other subsystems but are written here: by the app's
// defaults at launch and by the server's tuning answer. Declared once, so the
// writers and the subsystems that read them share one spelling and one type;
// those subsystems use these declarations instead of their own.
namespace settings {
// Auto pause.
VX_SETTING(bool, autoPauseEnabled);
VX_SETTING(std::int32_t, minGpsAccuracyEnter);
VX_SETTING(std::int32_t, minGpsAccuracyExit);
// Voice coaching.
VX_SETTING(bool, vfbEnabled);
// Map view: an integer number.
VX_SETTING(platform::Value, currentMapZoomState);

// GPS filtering and elevation, tuned by the server.
VX_SETTING(float, elevationServiceCanyonThreshold);
VX_SETTING(std::int32_t, elevationServiceRefreshRate);
VX_SETTING(float, flatGradeZoneBorderHigh);
VX_SETTING(float, flatGradeZoneBorderLow);
VX_SETTING(std::int32_t, goodGPSAccuracy);
VX_SETTING(std::int32_t, gpsLostTimeout);
VX_SETTING(float, maxGpsPositionAge);
VX_SETTING(std::int32_t, maxValidGPSAccuracy);
VX_SETTING(std::int32_t, maxValidGpsVerticalAccuracy);
VX_SETTING(float, speedFilterForInvalidAcceleration);
VX_SETTING(bool, useKestravonElevationService);
// Heart-rate receiver.
VX_SETTING(std::int32_t, hrmDongleNoiseThreshold);
// Sensors: the audio-jack receiver is used (also carried over by the classic import).
VX_SETTING(bool, kestravonDongleEnabled);
// Live tracking.
VX_SETTING(std::int32_t, liveTrackingMaxNumberOfLocationsToSend);
VX_SETTING(std::int32_t, liveTrackingUpdateInterval);
// Weather: seconds after which a current weather is fetched again.
VX_SETTING(std::int32_t, weatherRefreshInterval);
}  // namespace settings
