#pragma once

#include <memory>

#include "platform/foundation/object.h"

class VXDatabaseWorkoutItem;

// The running workout's state as the screens show it; four of its fields survive a restart.
class VXWorkoutProgress : public platform::Object {
 public:
  bool isWorkoutDone() const { return workoutDone; }
  bool isWorkoutSuccess() const { return workoutSuccess; }

  // The user's progress in the current item; capped at 1 except for endless (pace) items.
  float userProgress = 0;
  // The comparison runner's (ghost or time limit) progress, 0 to 1.
  float ghostProgress = 0;
  int currentWorkoutItemIndex = 0;
  float currentUserValue = 0;
  float currentRemainingValue = 0;
  float currentSecondaryUserValue = 0;
  float currentSecondaryRemainingValue = 0;
  // Interval workouts: the session distance (m) or duration (ms) where the current item began.
  float lastWorkoutItemTargetValue = 0;
  bool workoutDone = false;
  bool workoutSuccess = false;
  std::shared_ptr<VXDatabaseWorkoutItem> currentWorkoutItem;
};
