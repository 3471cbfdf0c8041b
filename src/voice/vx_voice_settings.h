#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/value.h"
#include "src/database/classic/vx_classic_migration_settings.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/appsettings/vx_shared_settings.h"
#include "src/framework/settings/vx_settings_key.h"
#include "src/framework/units/vx_unit_settings.h"

// Settings of the voice coach and the music player (vfbEnabled, vfbPauseMusic, isMetric and
// nowPlayingSelected are declared with their other writers).
namespace settings {
VX_SETTING(std::int32_t, vfbVoiceId);
VX_SETTING(bool, vfbShortFeedbackEnabled);
VX_SETTING(bool, vfbSessionSummaryEnabled);
VX_SETTING(float, vfbTimeBetweenFeedback);
VX_SETTING(float, vfbDistanceBetweenFeedback);
VX_SETTING(bool, vfbPlayBeepOnDistanceInterval);
VX_SETTING(bool, vfbSayDistance);
VX_SETTING(bool, vfbSayTime);
VX_SETTING(bool, vfbSayPace);
VX_SETTING(bool, vfbSaySpeed);
VX_SETTING(bool, vfbSayKCal);
VX_SETTING(bool, vfbSayHeartrate);
// Where voice packs are downloaded from (an https address ending in "/"); unset: packs are
// not available.
VX_SETTING(std::optional<std::string>, vfbVoicePackBaseURL);

// Music.
VX_SETTING(bool, musicPlayerShuffleModeOn);
// Persistent ids, unsigned 64-bit numbers; null when unset.
VX_SETTING(platform::Value, powerSongId);
VX_SETTING(platform::Value, selectedCollectionId);
// 0 playlist, 1 album; null when unset.
VX_SETTING(platform::Value, collectionType);
}  // namespace settings
