/*
 * Sets the built-in values of four tracker settings; lastSetTarvoSecondsFromGMT gets none here, so
 * its absent value still counts.
 */
#include "src/tracker/tarvo/vx_tarvo_settings.h"

#include "src/framework/settings/vx_settings.h"

void VXTarvoRegisterSettingsDefaults() {
  auto defaults = VXSettings::defaults();
  defaults->set(settings::canConnectToAssignedDevices, false);
  defaults->set(settings::keepRecentMinutes, 2);
  defaults->set(settings::secondsToWaitForInitialConnect, 3.0);
  defaults->set(settings::maximumSignalStrength, -97);
}
