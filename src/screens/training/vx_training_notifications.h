#pragma once

// Names the training-plan and interval screens post; each value is its name.

// Asks the session setup to close (no object, no user object).
inline constexpr const char* kNotifyDismissSessionSetup = "kNotifyDismissSessionSetup";
inline constexpr const char* kNotifyTrainigPlanUserDetailViewedWithObject =
    "kNotifyTrainigPlanUserDetailViewedWithObject";
inline constexpr const char* kNotifyIntervalDetailShownWithOptions =
    "kNotifyIntervalDetailShownWithOptions";
inline constexpr const char* kNotifyIntervalWorkoutCreated = "kNotifyIntervalWorkoutCreated";
inline constexpr const char* kNotifyIntervalWorkoutEdited = "kNotifyIntervalWorkoutEdited";
inline constexpr const char* kNotifyIntervalWorkoutDeleted = "kNotifyIntervalWorkoutDeleted";
