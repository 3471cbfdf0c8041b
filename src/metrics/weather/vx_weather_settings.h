#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "src/framework/settings/vx_settings_key.h"

namespace settings {
// Seconds after which a current weather is fetched again.
VX_SETTING(std::int32_t, weatherRefreshInterval);
// The weather service's key and address; their defaults come from the bundle's information
// entries "VXWeatherServiceAPIKey" and "VXWeatherServiceBaseURL".
VX_SETTING(std::optional<std::string>, weatherServiceAPIKey);
VX_SETTING(std::optional<std::string>, weatherServiceBaseURL);
}  // namespace settings
