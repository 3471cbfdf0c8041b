#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "src/workouts/vx_ghost_run_voice_feedback.h"
#include "src/workouts/vx_workout_progress_calculator.h"

class VXDatabaseWorkout;

// Races the user against a past session cut into splits (one item per split, its time limit a
// duration constraint). The ghost moves only forward: its split and the sums at the split's
// start persist between ticks.
class VXWorkoutProgressGhostRunCalculator : public VXWorkoutProgressCalculator {
 public:
  float calculateCurrentProgress(const Item& item, const Session& session) override;
  float calculateGhostProgress(const Item& item, const Session& session) override;
  float calculateCurrentUserValue(const Item& item, const Session& session) override;
  float calculateRemainingUserValue(const Item& item, float userValue, const Session& s) override;
  float calculateSecondaryCurrentUserValue(const Item& item, const Session& session) override;
  float calculateSecondaryRemainingUserValue(const Item& item,
                                             float secondaryValue,
                                             const Session& session) override;
  bool checkWorkoutSuccess(const Item& item, const Session& session) override;
  bool shouldPlayWorkoutSuccessVFB() override { return true; }

  void setTotalWorkoutValuesForWorkout(const VXDatabaseWorkout& workout);
  static std::int64_t targetDurationForWorkoutItem(const Item& item);

  // Applied to the race commentary when it is made (tests fix the numbers).
  void setRandomSource(VXGhostRunVoiceFeedback::RandomSource source);

  std::size_t currentGhostWorkoutItemIndex = 0;
  std::int64_t durationToCurrentGhostWorkoutItem = 0;
  float distanceToCurrentGhostWorkoutItem = 0;
  float totalDistanceOfCurrentWorkout = -1.0f;
  float totalConstraintsDurationOfCurrentWorkout = -1.0f;
  std::shared_ptr<VXGhostRunVoiceFeedback> ghostRunVoicFeedback;

 private:
  // The splits as (distance, time limit), read once from the workout.
  struct Split {
    float distance;
    std::int64_t duration;
  };
  void loadSplits(const Item& item);

  std::shared_ptr<VXDatabaseWorkout> workout_;
  std::vector<Split> splits_;
  bool splitsLoaded_ = false;
  VXGhostRunVoiceFeedback::RandomSource random_;
};

// The 50 m split workout of a past session (type 200, one type-2 item per split with its time as
// duration constraint), inserted in the calling thread's context and not saved; nullptr when
// the session has no split.
std::shared_ptr<VXDatabaseWorkout> createGhostRunWorkoutBasedOnSession(
    const std::shared_ptr<VXDatabaseSession>& session);
// The same for a session looked up by its object id in the calling thread's context, for
// callers on a background queue whose session belongs to another context.
std::shared_ptr<VXDatabaseWorkout> createGhostRunWorkoutBasedOnSessionObjectId(
    const std::string& sessionObjectId);
