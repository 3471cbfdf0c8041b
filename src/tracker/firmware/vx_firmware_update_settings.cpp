#include "src/tracker/firmware/vx_firmware_update_settings.h"

#include "src/framework/settings/vx_settings.h"

void VXFirmwareUpdateRegisterSettingsDefaults() {
  // The application area the tracker's bootloader leaves free.
  VXSettings::defaults()->set(settings::maximumFirmwareImageSize, std::int64_t{256 * 1024});
  // Between the radio's protocol stack (below 0x18000) and the bootloader (from 0x3C000).
  VXSettings::defaults()->set(settings::firmwareApplicationStartAddress, std::int64_t{0x18000});
  VXSettings::defaults()->set(settings::firmwareApplicationEndAddress, std::int64_t{0x3C000});
}
