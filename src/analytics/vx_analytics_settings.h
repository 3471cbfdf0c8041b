#pragma once

#include <optional>
#include <string>

#include "src/framework/settings/vx_settings_key.h"

namespace settings {
// The id the install-attribution service assigned to the app; start-up puts the
// production value in the app defaults. Nothing is configured without it.
VX_SETTING(std::optional<std::string>, adXClientId);
}  // namespace settings

// Boolean user default: the first launch found the previous app generation's data.
inline constexpr const char* kUpdatedFromKestravonVersionBelow40DefaultsKey =
    "kUpdatedFromKestravonVersionBelow40DefaultsKey";
