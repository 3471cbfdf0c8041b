#pragma once

#include <cstdint>

#include "platform/foundation/value.h"
#include "src/framework/appsettings/vx_shared_settings.h"  // kestravonDongleEnabled
#include "src/framework/settings/vx_settings_key.h"

// Settings the classic import reads and writes.
namespace settings {
VX_SETTING(platform::Value, kestravonClassicMigrationVersion);
VX_SETTING(bool, isKestravonClassicUser);
VX_SETTING(bool, shouldDeleteAllInvalidElevationTiles);
// Set before the stores are emptied and cleared when a run ends: a run the app did not
// finish may empty the stores again, a finished one never.
VX_SETTING(bool, classicImportRunning);
// Old user ids whose password reached the secret store and still has to be cleared from the
// old file; written with the version, so a run killed before the clearing finishes it later.
VX_SETTING(platform::Value, classicImportPasswordsToClear);
VX_SETTING(float, mediumHighBoundSpeed);
VX_SETTING(float, mediumLowBoundSpeed);
VX_SETTING(std::int32_t, currentColoredTraceType);
VX_SETTING(std::int32_t, currentMapSourceType);
VX_SETTING(bool, vfbPauseMusic);
VX_SETTING(bool, vfbSayHeartrateZoneEvents);
}  // namespace settings
