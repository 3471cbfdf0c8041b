#pragma once

#include <cstdint>

#include "src/network/client/requests/vx_typed_server_request.h"
#include "src/network/objects/training_plan.h"

// The training-plan requests. A 204 answer gives an empty result, never none.

// POST /users/me/trainingplans/details: the user's plans and loose training activities.
class VXServerRequestActiveTrainingPlans
    : public VXTypedServerRequest<VXNTrainingPlanDetailsSuccessResponse> {
 public:
  explicit VXServerRequestActiveTrainingPlans(
      const VXNActiveTrainingPlansRequestParameters& parameters);
};

// POST /products/list/trainingplans/category: the plan catalogue for every sport.
class VXServerRequestAvailableTrainingPlans
    : public VXTypedServerRequest<VXNTrainingPlanCategorySuccessResponse> {
 public:
  // The highest id of the sport-type catalogue; the body asks for -1 up to it.
  static constexpr std::int32_t kHighestSportTypeId = 78;

  VXServerRequestAvailableTrainingPlans();
};
