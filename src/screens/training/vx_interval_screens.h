#pragma once

inline constexpr const char* kVXIntervalStoryboardName = "IntervalStoryboard";
// Posted after Reset put the interval speed zones back to their defaults.
inline constexpr const char* kNotifyIntervalWorkoutZonesReset = "kNotifyIntervalWorkoutZonesReset";

// Registers the storyboard "IntervalStoryboard" and the nibs of its cells. Once per process.
void VXRegisterIntervalScreens();
