#pragma once

#include "platform/foundation/value.h"
#include "src/framework/settings/vx_settings_key.h"

// Settings the Activity screen reads that no service declares: the social networks' answers to
// the permission requests, numbers holding booleans, null while never asked.
namespace settings {
VX_SETTING(platform::Value, facebookWritePermissionGranted);
VX_SETTING(platform::Value, facebookReadPermissionGranted);
VX_SETTING(platform::Value, twitterPermissionGranted);
}  // namespace settings
