/*
 * Writes a start value for each of six sensor settings into the layer the caller passes.
 */
#include "src/sensors/vx_sensor_settings.h"

#include "src/framework/appsettings/vx_shared_settings.h"
#include "src/framework/settings/vx_settings.h"

void VXSensorSettingsWriteDefaults(VXSettings& defaults) {
  defaults.set(settings::kestravonDongleEnabled, false);
  // Zero is a coded strap here, as uncoded is -1.
  defaults.set(settings::pairedKestravonSensorCode, 0);
  defaults.set(settings::wahooBTLEEnabled, false);
  defaults.set(settings::btleHeartRateEnabled, false);
  defaults.set(settings::wahooDisplayEnabled, false);
  defaults.set(settings::hrmDongleNoiseThreshold, kVXDefaultHrmDongleNoiseThreshold);
}
