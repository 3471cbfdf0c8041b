#include "src/screens/training/vx_training_plan_progress.h"

#include <algorithm>

#include "platform/foundation/calendar.h"
#include "src/database/objects/vx_database_training_plan.h"

VXTrainingDayClass VXClassifyTrainingDay(const VXDatabaseTrainingPlanDay& day, platform::Date now) {
  if (day.accomplishedAt())
    return VXTrainingDayClass::Completed;
  // A day is missed once it has passed: on its own day (stored at noon) the user can still train.
  if (auto scheduled = day.scheduledAt();
      scheduled && *scheduled < now &&
      !platform::Calendar::current().isDateInSameDay(*scheduled, now))
    return VXTrainingDayClass::Missed;
  return VXTrainingDayClass::Remaining;
}

// A plan stored without training days has no progress to show: 0 rather than a division by 0.
float VXTrainingPlanProgress(int remainingDays, std::int64_t sumTrainingDays) {
  if (sumTrainingDays <= 0)
    return 0;
  const float fraction =
      1.0f - static_cast<float>(remainingDays) / static_cast<float>(sumTrainingDays);
  return std::clamp(fraction, 0.0f, 1.0f);
}
