#pragma once

#include "src/database/classic/vx_classic_migration_settings.h"
#include "src/framework/appsettings/vx_shared_settings.h"
#include "src/framework/settings/vx_settings_key.h"
#include "src/framework/units/vx_unit_settings.h"

// The map's settings. currentMapSourceType and currentColoredTraceType
// (integers, unset reads 0) and currentMapZoomState (a number, app default 1)
// are declared with the settings that the import and the launch write.
namespace settings {
// Distance markers shown on the maps.
VX_SETTING(bool, mapMarkersEnabled);
}  // namespace settings

// The built-in default of currentColoredTraceType: pace.
inline constexpr int kVXDefaultColoredTraceType = 2;
