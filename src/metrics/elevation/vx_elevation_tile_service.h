#pragma once

#include <optional>
#include <string>

#include "platform/foundation/url.h"
#include "src/framework/settings/vx_settings_key.h"

// Where the terrain tiles come from: the setting elevationTileServiceBaseURL, by default the
// maker's tile service.
namespace settings {
VX_SETTING(std::optional<std::string>, elevationTileServiceBaseURL);
}

inline constexpr const char* kVXElevationTileServiceURLString = "https://elevation.kestravon.com";
// The tile service marks its own answers with this header, so a portal page or proxy error of
// the right size is never taken for a tile.
inline constexpr const char* kVXElevationTileMarkerHeader = "X-Kestravon-Tile";
inline constexpr const char* kVXElevationTileMarkerValue = "srtm";

// The base address to download from: https anywhere, plain http only to this machine (the
// signing headers never cross a network in clear). nullopt for anything else.
std::optional<platform::URL> VXElevationTileServiceBaseURL();
