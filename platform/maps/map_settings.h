#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/foundation/error.h"

namespace platform::map_settings {

// Settings (standard user defaults) of the map stand-in. Tile servers, their
// keys and notices are never built in: a map without a template shows a plain
// background.
// Base map templates per map type (standard, satellite, hybrid).
inline constexpr const char* kStandardTemplate = "mapTilesTemplateStandard";
inline constexpr const char* kSatelliteTemplate = "mapTilesTemplateSatellite";
inline constexpr const char* kHybridTemplate = "mapTilesTemplateHybrid";
// The notice the attribution label shows under base tiles.
inline constexpr const char* kAttribution = "mapTilesAttribution";
// Substituted for "{apikey}" in any template. A secret: kept in the secret store under this
// name (see platform/secrets/service_keys.h), never in the preferences.
inline constexpr const char* kAPIKey = "mapTilesAPIKey";
// Disk cache of downloaded tiles in Caches.
inline constexpr const char* kCacheMaxAgeDays = "mapTilesCacheMaxAgeDays";
inline constexpr const char* kCacheMaxBytes = "mapTilesCacheMaxBytes";
// Web tile sources the app offers (OpenCycleMap and OpenStreetMap servers).
inline constexpr const char* kOpenCycleMapTemplate = "mapTilesTemplateOpenCycleMap";
inline constexpr const char* kOpenStreetMapTemplate = "mapTilesTemplateOpenStreetMap";

inline constexpr double kDefaultCacheMaxAgeDays = 7;
inline constexpr std::int64_t kDefaultCacheMaxBytes = 200ll << 20;
inline constexpr const char* kDefaultOpenCycleMapTemplate =
    "https://tile.thunderforest.com/cycle/{z}/{x}/{y}.png?apikey={apikey}";
inline constexpr const char* kDefaultOpenStreetMapTemplate =
    "https://tile.openstreetmap.org/{z}/{x}/{y}.png";
// Public tile servers ask clients to name themselves.
inline constexpr const char* kUserAgent = "Kestravon/1.0 (sport tracker; map tiles)";

// The base map template of a map type (0 standard, 1 satellite, 2 hybrid):
// the run's override (--map-tiles) first, then the setting; empty for none.
std::string baseTemplateForMapType(int mapType);
// The run's template for every map type; empty drops it. Not stored.
void setBaseTemplateOverride(std::string tmpl);
std::string attribution();
// The key from the secret store, read once and then kept for the run (every tile asks).
std::string apiKey();
// Keeps the key in the secret store (empty removes it) and uses it from now on.
Status setAPIKey(std::string_view key);
// Reads the key again on next use (a new app home).
void forgetCachedAPIKey();
double cacheMaxAgeSeconds();
std::int64_t cacheMaxBytes();
// Templates of the two web sources, falling back to the defaults above.
std::string openCycleMapTemplate();
std::string openStreetMapTemplate();

}  // namespace platform::map_settings
