/*
 * Collects a training day's first workout and its plan's category into one struct. Whatever can't
 * be found stays null: a null day, a day without workouts or a day without a plan.
 */
#include "src/screens/training/vx_training_plan_day_workout.h"

#include "src/database/objects/vx_database_training_plan.h"
#include "src/database/objects/vx_database_workout.h"

VXTrainingPlanDayWorkout VXTrainingPlanDayWorkoutOf(
    const std::shared_ptr<VXDatabaseTrainingPlanDay>& day) {
  VXTrainingPlanDayWorkout out;
  if (!day)
    return out;
  const auto workouts = day->workouts();
  if (!workouts.empty()) {
    out.planWorkout = workouts.front();
    out.workout = out.planWorkout->workout();
  }
  if (auto plan = day->trainingPlan())
    out.category = plan->category();
  return out;
}
