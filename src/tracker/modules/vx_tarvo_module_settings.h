#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "src/framework/settings/vx_settings_key.h"

// Settings keys of the tracker modules.
namespace settings {
// The user wants the tracker connected.
VX_SETTING(bool, shouldConnectToTarvo);
// A connection has ever completed on this phone.
VX_SETTING(bool, hasEverConnectedToTarvo);
// Bluetooth-off alerts shown since the last completed connection.
VX_SETTING(std::int32_t, tarvoViewerShownBluetoothAlerts);

// Viewer mode: which values the tracker shows and in which order.
VX_SETTING(bool, tarvoViewerDurationEnabled);
VX_SETTING(bool, tarvoViewerDistanceEnabled);
VX_SETTING(bool, tarvoViewerCurrentPaceEnabled);
VX_SETTING(bool, tarvoViewerAveragePaceEnabled);
VX_SETTING(bool, tarvoViewerAverageSpeedEnabled);
VX_SETTING(bool, tarvoViewerHeartRateEnabled);
VX_SETTING(bool, tarvoViewerCaloriesEnabled);
VX_SETTING(std::uint64_t, tarvoViewerDurationIndex);
VX_SETTING(std::uint64_t, tarvoViewerDistanceIndex);
VX_SETTING(std::uint64_t, tarvoViewerCurrentPaceIndex);
VX_SETTING(std::uint64_t, tarvoViewerAveragePaceIndex);
VX_SETTING(std::uint64_t, tarvoViewerAverageSpeedIndex);
VX_SETTING(std::uint64_t, tarvoViewerHeartRateIndex);
VX_SETTING(std::uint64_t, tarvoViewerCaloriesIndex);
VX_SETTING(bool, tarvoViewerDisplayAlwaysOn);
VX_SETTING(bool, tarvoViewerSessionSummaryEnabled);

// The web page that leads to the companion app's download, used when the app is not
// installed (nil: the page on the maker's web site).
VX_SETTING(std::optional<std::string>, kestravonLumeoWebPageURLString);
}  // namespace settings
