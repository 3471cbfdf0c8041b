#pragma once

#include "src/framework/appsettings/vx_shared_settings.h"
#include "src/framework/settings/vx_settings_key.h"

// Settings the session recording owns besides the shared GPS and auto-pause keys.
namespace settings {
// Speak system events (low battery) during a session.
VX_SETTING(bool, vfbSaySystemEvents);
// Metres per wheel revolution of the speed sensor.
VX_SETTING(float, wheelCircumferenceInMeter);
// Pause the session when the wheel stands still.
VX_SETTING(bool, autoPauseSessionUsingSpeedSensor);
}  // namespace settings
