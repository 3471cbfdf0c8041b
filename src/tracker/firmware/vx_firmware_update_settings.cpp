#include "src/tracker/firmware/vx_firmware_update_settings.h"

#include "src/framework/settings/vx_settings.h"

void VXFirmwareUpdateRegisterSettingsDefaults() {
  // The application area the tracker's bootloader leaves free.
  VXSettings::defaults()->set(settings::maximumFirmwareImageSize, std::int64_t{256 * 1024});
}
