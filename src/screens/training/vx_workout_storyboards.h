#pragma once

// Registers the workout screens' layouts: the live workout page's nib and the storyboard
// "WorkoutStoryboard" (the workout menu, the goal type chooser and the goal
// workout lists). Once per process;
// later calls do nothing.
void VXRegisterWorkoutScreens();

inline constexpr const char* kVXWorkoutStoryboardName = "WorkoutStoryboard";
