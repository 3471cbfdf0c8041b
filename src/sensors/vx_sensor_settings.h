#pragma once

#include <cstdint>

#include "src/framework/settings/vx_settings_key.h"

class VXSettings;

// Settings of the sensor subsystem.
namespace settings {
// The audio-jack receiver is used.
VX_SETTING(bool, kestravonDongleEnabled);
// Strap code of the paired receiver strap: -1 uncoded, 0 to 15 coded.
VX_SETTING(std::int32_t, pairedKestravonSensorCode);
// The kit's Bluetooth LE radio is on.
VX_SETTING(bool, wahooBTLEEnabled);
VX_SETTING(bool, wahooDisplayEnabled);
VX_SETTING(bool, btleHeartRateEnabled);
// The receiver's noise threshold, hrmDongleNoiseThreshold, is declared with the keys the server
// tunes (src/framework/appsettings/vx_shared_settings.h).
}  // namespace settings

inline constexpr std::int32_t kVXDefaultHrmDongleNoiseThreshold = 10000;

// Writes the six built-in defaults into the given (defaults) layer.
void VXSensorSettingsWriteDefaults(VXSettings& defaults);
