/*
 * Gives the two training-plan requests their fixed paths, the POST method and their bodies, one
 * built from the caller's parameters and the other from a constant id range.
 */
#include "src/network/client/requests/vx_server_request_training_plans.h"

#include <string>

VXServerRequestActiveTrainingPlans::VXServerRequestActiveTrainingPlans(
    const VXNActiveTrainingPlansRequestParameters& parameters)
    : VXTypedServerRequest("/users/me/trainingplans/details", "POST", parameters.requestBody()) {}

namespace {

platform::Value catalogueBody() {
  platform::Array ids;
  // Both ends are included and ids are sent as strings: "-1", "0" up to "78", 80 entries.
  for (std::int32_t id = -1; id <= VXServerRequestAvailableTrainingPlans::kHighestSportTypeId;
       ++id) {
    ids.emplace_back(std::to_string(id));
  }
  return platform::Dictionary{{"sportTypeIds", std::move(ids)}};
}

}  // namespace

VXServerRequestAvailableTrainingPlans::VXServerRequestAvailableTrainingPlans()
    : VXTypedServerRequest("/products/list/trainingplans/category", "POST", catalogueBody()) {}
