/*
 * Holds one process-wide calculator behind a mutex and routes the static estimate calls to it.
 * setSharedCalculator swaps the pointer; calories and dehydration fetch it through
 * sharedCalculator and call the matching virtual method, or return the error when it is empty.
 */
#include "src/database/classic/vx_session_metrics_calculator.h"

#include <mutex>

namespace {

struct Installed {
  std::mutex mutex;
  std::shared_ptr<VXSessionMetricsCalculator> calculator;
};

Installed& installed() {
  // Created on first use and not deleted, so calls made during static destruction still find a
  // live mutex.
  static auto* i = new Installed();
  return *i;
}

platform::Error notAvailable() {
  return platform::Error(kVXSessionMetricsErrorDomain, VXSessionMetricsErrorNotAvailable,
                         "Session metrics are not available");
}

}  // namespace

std::shared_ptr<VXSessionMetricsCalculator> VXSessionMetricsCalculator::sharedCalculator() {
  auto& i = installed();
  std::lock_guard lock(i.mutex);
  return i.calculator;
}

void VXSessionMetricsCalculator::setSharedCalculator(
    std::shared_ptr<VXSessionMetricsCalculator> calculator) {
  auto& i = installed();
  std::lock_guard lock(i.mutex);
  i.calculator = std::move(calculator);
}

platform::Result<float> VXSessionMetricsCalculator::calories(float metresPerSecond,
                                                             float timeInSeconds,
                                                             float weightInKg,
                                                             std::int64_t sportType,
                                                             bool isMale) {
  // This local pointer keeps the calculator alive if another thread replaces it meanwhile. The
  // lock is already released here, so estimates may run in several threads at once.
  auto calculator = sharedCalculator();
  if (!calculator)
    return notAvailable();
  return calculator->caloriesForAvgSpeedInMeterPerSeconds(metresPerSecond, timeInSeconds,
                                                          weightInKg, sportType, isMale);
}

platform::Result<platform::Value> VXSessionMetricsCalculator::dehydration(
    std::int64_t sportType,
    const platform::Value& calories,
    const platform::Value& duration,
    const platform::Value& temperature,
    const platform::Value& humidity,
    const platform::Value& maxElevation) {
  auto calculator = sharedCalculator();
  if (!calculator)
    return notAvailable();
  // A null value from the calculator passes through as a success, distinct from the error above.
  return calculator->dehydrationForSportType(sportType, calories, duration, temperature, humidity,
                                             maxElevation);
}
