/*
 * Adapts the calorie and fluid-loss calculations to the interface the session import calls,
 * turning dynamic values into plain numbers on the way in and an optional estimate into a value on
 * the way out.
 */
#include "src/metrics/vx_metrics_session_calculator.h"

#include <memory>
#include <optional>

#include "src/metrics/calories/vx_calories_calculation.h"
#include "src/metrics/hydration/vx_hydration_calculation.h"

namespace {

// Anything but a number gives nullopt, which leaves it to the caller whether a gap counts as 0 or
// stays unknown.
std::optional<double> calculatorNumber(const platform::Value& value) {
  if (!value.isNumber())
    return std::nullopt;
  return value.doubleValue();
}

}  // namespace

void VXMetricsSessionCalculator::install() {
  setSharedCalculator(std::make_shared<VXMetricsSessionCalculator>());
}

float VXMetricsSessionCalculator::caloriesForAvgSpeedInMeterPerSeconds(float metresPerSecond,
                                                                       float timeInSeconds,
                                                                       float weightInKg,
                                                                       std::int64_t sportType,
                                                                       bool isMale) const {
  return VXCaloriesCalculation::caloriesForAvgSpeedInMeterPerSeconds(metresPerSecond, timeInSeconds,
                                                                     weightInKg, sportType, isMale);
}

platform::Value VXMetricsSessionCalculator::dehydrationForSportType(
    std::int64_t sportType,
    const platform::Value& calories,
    const platform::Value& duration,
    const platform::Value& temperature,
    const platform::Value& humidity,
    const platform::Value& maxElevation) const {
  // Temperature and humidity are passed on as optionals, because 0 would be a real reading: a null
  // temperature must not look like 0 degrees.
  const auto volume = VXHydrationCalculation::dehydrationForSportType(
      sportType, calculatorNumber(calories).value_or(0), calculatorNumber(duration).value_or(0),
      calculatorNumber(temperature), calculatorNumber(humidity),
      calculatorNumber(maxElevation).value_or(0));
  // No estimate becomes a null value, which stays distinct from an estimate of 0.
  return volume ? platform::Value(*volume) : platform::Value();
}
