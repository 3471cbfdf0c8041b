/*
 * Passes the energy estimate on to the sport types helper and turns a float result into a 32-bit
 * count, clamping what does not fit.
 */
#include "src/metrics/calories/vx_calories_calculation.h"

#include <cmath>
#include <limits>

#include "src/framework/sporttypes/vx_sport_types_helper.h"

float VXCaloriesCalculation::caloriesForAvgSpeedInMeterPerSeconds(float metresPerSecond,
                                                                  float timeInSeconds,
                                                                  float weightInKg,
                                                                  std::int64_t sportType,
                                                                  bool isMale) {
  return VXSportTypesHelper::kCalForAvgSpeedInMeterPerSeconds(metresPerSecond, timeInSeconds,
                                                              weightInKg, sportType, isMale);
}

std::int32_t VXCaloriesCalculation::roundedCalories(float kcal) {
  // NaN fails both range checks below and would reach the cast, whose result is undefined for it.
  if (std::isnan(kcal))
    return 0;
  const float rounded = std::round(kcal);
  // As a float the maximum 2147483647 becomes 2147483648, so equality must clamp too: casting that
  // value would overflow.
  if (rounded >= static_cast<float>(std::numeric_limits<std::int32_t>::max()))
    return std::numeric_limits<std::int32_t>::max();
  if (rounded <= static_cast<float>(std::numeric_limits<std::int32_t>::min()))
    return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(rounded);
}
