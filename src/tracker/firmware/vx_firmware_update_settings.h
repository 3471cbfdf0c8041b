#pragma once

#include <cstdint>

#include "src/framework/settings/vx_settings_key.h"

// Settings keys of the tracker's firmware update.
namespace settings {
// Largest firmware image (bytes) the update sends to a tracker.
VX_SETTING(std::int64_t, maximumFirmwareImageSize);
// The tracker's application area in its flash: an image must start at its first address
// (the bootloader writes the application there) and end before its end address.
VX_SETTING(std::int64_t, firmwareApplicationStartAddress);
VX_SETTING(std::int64_t, firmwareApplicationEndAddress);
}  // namespace settings

// Registers the built-in defaults of the keys above.
void VXFirmwareUpdateRegisterSettingsDefaults();
