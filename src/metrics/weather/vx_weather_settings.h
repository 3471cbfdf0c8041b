#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "src/framework/appsettings/vx_shared_settings.h"
#include "src/framework/settings/vx_settings_key.h"

namespace settings {
// weatherRefreshInterval (seconds after which a current weather is fetched again) is
// shared: the server's tuning answer writes it too.
// The weather service's key and address. Neither has a default: weather is off (nothing is
// asked, the position stays on the device) until both are configured.
VX_SETTING(std::optional<std::string>, weatherServiceAPIKey);
VX_SETTING(std::optional<std::string>, weatherServiceBaseURL);
}  // namespace settings
