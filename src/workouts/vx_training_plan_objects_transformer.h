#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "src/network/objects/training_plan.h"

class VXDatabaseTrainingPlan;
class VXDatabaseTrainingPlanCategory;
class VXDatabaseTrainingPlanDay;
class VXDatabaseTrainingPlanWorkout;
class VXDatabaseTrainingPlanWorkoutItemConstraint;
class VXDatabaseUserTrainingPlan;
class VXDatabaseWorkoutItem;
class VXDatabaseWorkoutItemConstraint;

// Stores the server's training plans in the calling thread's context and turns a stored user
// plan back into its server form. Stored user plans are never updated from the server.
class VXTrainingPlanObjectsTransformer {
 public:
  // The plan constraints of the plan being built, by their server id.
  using PlanConstraints =
      std::map<std::int64_t, std::shared_ptr<VXDatabaseTrainingPlanWorkoutItemConstraint>>;

  // New plans go to the user with this objectId (the one who asked for them).
  static void transformNetworkTrainingPlansToDatabaseUserTrainingPlans(
      const std::vector<VXNetworkTrainingPlan>& plans,
      const std::string& userObjectId);
  static void transformNetworkTrainingPlanCategoriesToDatabaseTrainingPlanCategories(
      const std::vector<VXNetworkTrainingPlanCategory>& categories);
  static std::vector<VXNetworkTrainingPlan> networkTrainingPlansForDatabaseUserTrainingPlans(
      const std::vector<std::shared_ptr<VXDatabaseUserTrainingPlan>>& plans);

  static std::shared_ptr<VXDatabaseTrainingPlanCategory>
  createDatabaseObjectForNetworkTrainingPlanCategory(const VXNetworkTrainingPlanCategory& c);
  static std::shared_ptr<VXDatabaseTrainingPlan> createDatabaseObjectForNetworkTrainingPlan(
      const VXNetworkTrainingPlan& plan);
  static std::shared_ptr<VXDatabaseUserTrainingPlan> createDatabaseObjectForUserNetworkTrainingPlan(
      const VXNetworkTrainingPlan& plan);
  static std::shared_ptr<VXDatabaseTrainingPlanWorkoutItemConstraint>
  createDatabaseObjectForTrainingPlanNetworkTrainingIntervalConstraint(
      const VXNetworkTrainingIntervalConstraint& constraint);
  static std::shared_ptr<VXDatabaseTrainingPlanDay> createDatabaseObjectForNetworkTrainingPlanDay(
      const VXNetworkTrainingDay& day);
  static std::shared_ptr<VXDatabaseTrainingPlanWorkout>
  createDatabaseObjectForTrainingPlanNetworkWorkout(const VXNetworkWorkout& workout);
  // Every repetition of a group as separate items: group by group in ascending number, each
  // group's first run followed by deep copies.
  static std::vector<std::shared_ptr<VXDatabaseWorkoutItem>>
  createDatabaseObjectsForNetworkWorkoutItems(const std::vector<VXNetworkWorkoutItem>& items,
                                              const PlanConstraints& constraints);
  static std::shared_ptr<VXDatabaseWorkoutItem> createDatabaseObjectForNetworkWorkoutItem(
      const VXNetworkWorkoutItem& item);
  static std::shared_ptr<VXDatabaseWorkoutItemConstraint>
  createDatabaseObjectFromDatabaseTrainingPlanIntervalConstraint(
      const VXDatabaseTrainingPlanWorkoutItemConstraint& constraint);
  static VXNetworkTrainingPlan createNetworkObjectFromDatabaseUserTrainingPlan(
      const VXDatabaseUserTrainingPlan& plan);

  static std::int64_t dbItemIntensityForNetworkItemIntensity(std::int64_t intensity);
  static std::int64_t dbConstraintTypeForNetworkConstraintType(std::int64_t type);
  static std::int64_t dbItemTypeForNetworkItemBase(std::uint64_t base);

 private:
  static void storeCategories(const std::vector<VXNetworkTrainingPlanCategory>& categories);
  static void storeUserPlans(const std::vector<VXNetworkTrainingPlan>& plans,
                             const std::string& userObjectId);
  // The fields of the day or plan workout written into the stored object (created when nullptr).
  static std::shared_ptr<VXDatabaseTrainingPlanDay> writeDay(
      std::shared_ptr<VXDatabaseTrainingPlanDay> stored,
      const VXNetworkTrainingDay& day);
  static std::shared_ptr<VXDatabaseTrainingPlanWorkout> writePlanWorkout(
      std::shared_ptr<VXDatabaseTrainingPlanWorkout> stored,
      const VXNetworkWorkout& workout);
};
