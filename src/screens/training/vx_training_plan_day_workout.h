#pragma once

#include <memory>

class VXDatabaseTrainingPlanCategory;
class VXDatabaseTrainingPlanDay;
class VXDatabaseTrainingPlanWorkout;
class VXDatabaseWorkout;

// The day's first plan workout, its workout and the plan's category.
struct VXTrainingPlanDayWorkout {
  std::shared_ptr<VXDatabaseTrainingPlanWorkout> planWorkout;
  std::shared_ptr<VXDatabaseWorkout> workout;
  std::shared_ptr<VXDatabaseTrainingPlanCategory> category;
};
VXTrainingPlanDayWorkout VXTrainingPlanDayWorkoutOf(
    const std::shared_ptr<VXDatabaseTrainingPlanDay>& day);
