// The training-plan readers, the deepest structure of the protocol, on arbitrary bodies.
#include "src/network/objects/training_plan.h"
#include "tests/fuzz/fuzz_support.h"

// Builds the plan details from the decoded body, then descends through plans, days and workouts to
// check the order of the items and their constraints. The category reader gets the same body
// afterwards.
int kvFuzz_network_training_plans_reader(const std::uint8_t* data, std::size_t size) {
  platform::Value body = kv::fuzz::jsonBody(data, size);
  auto details = VXNTrainingPlanDetailsSuccessResponse::create(200, body);
  kv::fuzz::check(details != nullptr, "no response for 200");
  for (const auto& plan : details->trainingPlans) {
    for (const auto& day : plan.trainingDays) {
      for (const auto& workout : day.workouts) {
        // Starting at 1 lets empty and single-item lists pass. Equal neighbours are allowed: 1, 2,
        // 2 passes, 2, 1 does not.
        for (size_t i = 1; i < workout.workoutItems.size(); ++i) {
          kv::fuzz::check(
              workout.workoutItems[i - 1].sortOrder <= workout.workoutItems[i].sortOrder,
              "intervals not sorted");
        }
        for (const auto& item : workout.workoutItems) {
          for (const auto& constraint : item.constraints) {
            kv::fuzz::check(constraint != nullptr, "null constraint");
          }
        }
      }
    }
  }
  VXNTrainingPlanCategorySuccessResponse::create(200, body);
  return 0;
}
