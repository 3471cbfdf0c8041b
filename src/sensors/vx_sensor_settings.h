#pragma once

#include <cstdint>

#include "src/framework/appsettings/vx_shared_settings.h"  // kestravonDongleEnabled
#include "src/framework/settings/vx_settings_key.h"

class VXSettings;

// Settings of the sensor subsystem.
namespace settings {
// Whether the audio-jack receiver is used, kestravonDongleEnabled, is declared with the shared
// keys (src/framework/appsettings/vx_shared_settings.h), as the classic import writes it too.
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
