#pragma once

#include <optional>
#include <string>

#include "src/framework/settings/vx_settings_key.h"

// Settings of the watches; pebbleSupportEnabled is with the app's settings
// (src/framework/appsettings/vx_kestravon_settings.h) and isMetric with the units.
namespace settings {
VX_SETTING(bool, casioBacklightEnabled);
// The app's name on the Casio display.
VX_SETTING(std::optional<std::string>, casioAppName);
}  // namespace settings

// A watch connected; user object 0 for a Pebble watch, 1 for the Casio display.
inline constexpr const char* kNotifySmartWatchConnected = "kNotifySmartWatchConnected";
// Start or pause pressed on a watch; object the watch's handler or module.
inline constexpr const char* kNotifySmartWatchControlEvent = "kNotifySmartWatchControlEvent";
// Stop pressed on the Casio display; object the handler.
inline constexpr const char* kNotifySmartWatchControlEventStop =
    "kNotifySmartWatchControlEventStop";
