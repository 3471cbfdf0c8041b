#pragma once

#include <cstdint>

#include "src/framework/settings/vx_settings_key.h"

// Settings keys of the tracker.
namespace settings {
// Seconds from GMT the app last wrote to the tracker (absent reads 0).
VX_SETTING(std::int64_t, lastSetTarvoSecondsFromGMT);
// Initial-connect selection may also pick trackers bound to an account.
VX_SETTING(bool, canConnectToAssignedDevices);
VX_SETTING(std::int32_t, keepRecentMinutes);
// Seconds of collecting advertisements before the initial-connect selection.
VX_SETTING(double, secondsToWaitForInitialConnect);
// Weakest accepted signal strength, dBm.
VX_SETTING(std::int32_t, maximumSignalStrength);
}  // namespace settings

// Registers the built-in defaults of the keys above.
void VXTarvoRegisterSettingsDefaults();
