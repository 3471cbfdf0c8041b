#pragma once

#include <memory>

#include "src/database/classic/vx_classic_migration_settings.h"
#include "src/framework/settings/vx_settings_key.h"
#include "src/session/vx_session_start_parameters.h"

class VXDatabaseWorkout;

// Workout types.
inline constexpr std::int64_t VXWorkoutTypeNone = -1;
inline constexpr std::int64_t VXWorkoutTypeDistance = 0;
inline constexpr std::int64_t VXWorkoutTypeDuration = 1;
inline constexpr std::int64_t VXWorkoutTypeDistanceAndDuration = 2;
inline constexpr std::int64_t VXWorkoutTypePace = 3;
inline constexpr std::int64_t VXWorkoutTypeCalories = 4;
inline constexpr std::int64_t VXWorkoutTypeInterval = 100;
inline constexpr std::int64_t VXWorkoutTypeGhostRun = 200;

// Item types (a goal workout's item type equals its workout type).
inline constexpr std::int64_t VXWorkoutItemTypeNone = -1;
inline constexpr std::int64_t VXWorkoutItemTypeDistance = 0;
inline constexpr std::int64_t VXWorkoutItemTypeDuration = 1;
inline constexpr std::int64_t VXWorkoutItemTypeDistanceAndDuration = 2;
inline constexpr std::int64_t VXWorkoutItemTypePace = 3;
inline constexpr std::int64_t VXWorkoutItemTypeCalories = 4;

// Constraint types.
inline constexpr std::int64_t VXWorkoutConstraintTypeUnknown = -1;
inline constexpr std::int64_t VXWorkoutConstraintTypeDuration = 1;
inline constexpr std::int64_t VXWorkoutConstraintTypePace = 2;
inline constexpr std::int64_t VXWorkoutConstraintTypeSpeedZone = 3;

// Intensities.
inline constexpr std::int64_t VXWorkoutIntensityNone = -1;
inline constexpr std::int64_t VXWorkoutIntensitySlow = 0;
inline constexpr std::int64_t VXWorkoutIntensitySteady = 1;
inline constexpr std::int64_t VXWorkoutIntensityFast = 2;
inline constexpr std::int64_t VXWorkoutIntensityWarmUp = 3;
inline constexpr std::int64_t VXWorkoutIntensityCoolDown = 4;
inline constexpr std::int64_t VXWorkoutIntensityActiveBreak = 5;
inline constexpr std::int64_t VXWorkoutIntensityRaceDistance = 6;
inline constexpr std::int64_t VXWorkoutIntensityRaceDuration = 7;
inline constexpr std::int64_t VXWorkoutIntensityWalk = 8;
inline constexpr std::int64_t VXWorkoutIntensityComfortable = 9;
inline constexpr std::int64_t VXWorkoutIntensityTestRace = 10;

// Posted on the main thread with the payload under "userObject": the progress record, the
// current item index (int) and whether the workout succeeded (bool).
inline constexpr const char* kNotifyVXWorkoutModuleWorkoutProgressChanged =
    "kNotifyVXWorkoutModuleWorkoutProgressChanged";
inline constexpr const char* kNotifyVXWorkoutModuleWorkoutItemIndexChanged =
    "kNotifyVXWorkoutModuleWorkoutItemIndexChanged";
inline constexpr const char* kNotifyVXWorkoutModuleWorkoutDone =
    "kNotifyVXWorkoutModuleWorkoutDone";

// The workout chosen for the next session, and whether a ghost run is still being built for it.
inline const VXSessionStartKey<std::shared_ptr<VXDatabaseWorkout>> kStartKeySelectedWorkout{
    "selectedWorkout"};
inline const VXSessionStartKey<bool> kStartKeyIsLoadingGhostRun{"isLoadingGhostRun"};

namespace settings {
// Interval speed zones in m/s; adjacent zones share their bound (the medium zone's keys are
// declared with the classic import, which also writes them).
VX_SETTING(float, slowLowBoundSpeed);
VX_SETTING(float, slowHighBoundSpeed);
VX_SETTING(float, fastLowBoundSpeed);
VX_SETTING(float, fastHighBoundSpeed);
// The workout cues are spoken.
VX_SETTING(bool, vfbSayWorkout);
VX_SETTING(bool, vfbSayWorkoutIntervalTargets);
}  // namespace settings
