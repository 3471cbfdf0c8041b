#pragma once

#include <cstdint>

#include "src/framework/settings/vx_settings_key.h"

// Settings keys of the tracker's firmware update.
namespace settings {
// Largest firmware image (bytes) the update sends to a tracker.
VX_SETTING(std::int64_t, maximumFirmwareImageSize);
}  // namespace settings

// Registers the built-in defaults of the keys above.
void VXFirmwareUpdateRegisterSettingsDefaults();
