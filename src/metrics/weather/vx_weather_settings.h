#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "src/framework/appsettings/vx_shared_settings.h"
#include "src/framework/settings/vx_settings_key.h"

namespace settings {
// weatherRefreshInterval (seconds after which a current weather is fetched again) is
// shared: the server's tuning answer writes it too.
// The weather service's key and address; their defaults come from the bundle's information
// entries "VXWeatherServiceAPIKey" and "VXWeatherServiceBaseURL".
VX_SETTING(std::optional<std::string>, weatherServiceAPIKey);
VX_SETTING(std::optional<std::string>, weatherServiceBaseURL);
}  // namespace settings
