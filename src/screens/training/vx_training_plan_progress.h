#pragma once

#include <cstdint>

#include "platform/foundation/date.h"

class VXDatabaseTrainingPlanDay;

// A training day is completed once accomplished, missed once its scheduled instant has passed,
// and remaining otherwise.
enum class VXTrainingDayClass { Completed, Missed, Remaining };
VXTrainingDayClass VXClassifyTrainingDay(const VXDatabaseTrainingPlanDay& day, platform::Date now);
// The share of the plan that is behind the user, 0…1: 1 − remaining / sumTrainingDays; a plan
// without training days shows none.
float VXTrainingPlanProgress(int remainingDays, std::int64_t sumTrainingDays);
