#pragma once

#include "src/framework/settings/vx_settings_key.h"

// Settings the social library writes (no built-in default: they read NO until written).
namespace settings {
VX_SETTING(bool, twitterPermissionGranted);
VX_SETTING(bool, facebookReadPermissionGranted);
VX_SETTING(bool, facebookWritePermissionGranted);
// The share screen's remembered choice per network; the share handler writes YES into the
// built-in defaults.
VX_SETTING(bool, facebookShareEnabled);
VX_SETTING(bool, twitterShareEnabled);
}  // namespace settings
