#pragma once

// Registers the workout screens' layouts: the live workout page's nib, the storyboard
// "WorkoutStoryboard" (the workout menu, the goal type chooser and the goal workout lists),
// "IntervalStoryboard", "TrainingPlanStoryboard" and the ghost-run selection's nib. Once per
// process; later calls do nothing.
void VXRegisterWorkoutScreens();

inline constexpr const char* kVXWorkoutStoryboardName = "WorkoutStoryboard";
