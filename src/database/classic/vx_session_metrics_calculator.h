#pragma once

#include <cstdint>
#include <memory>

#include "platform/foundation/error.h"
#include "platform/foundation/value.h"

inline constexpr const char* kVXSessionMetricsErrorDomain = "com.kestravon.ios.database.metrics";
enum VXSessionMetricsErrorCode : std::int64_t {
  VXSessionMetricsErrorNotAvailable = 1,  // no calculator installed
};

// The calorie and fluid-loss estimates of the session-metrics subsystem. That subsystem builds on
// this one, so it installs its calculations here at start-up; until then the calls answer
// "not available".
class VXSessionMetricsCalculator {
 public:
  virtual ~VXSessionMetricsCalculator() = default;

  // Kilocalories of an activity.
  virtual float caloriesForAvgSpeedInMeterPerSeconds(float metresPerSecond,
                                                     float timeInSeconds,
                                                     float weightInKg,
                                                     std::int64_t sportType,
                                                     bool isMale) const = 0;
  // Fluid loss in millilitres; null when it cannot be estimated. Calories in kcal, duration in
  // milliseconds, temperature in °C, humidity in percent, elevation in metres; each may be null.
  virtual platform::Value dehydrationForSportType(std::int64_t sportType,
                                                  const platform::Value& calories,
                                                  const platform::Value& duration,
                                                  const platform::Value& temperature,
                                                  const platform::Value& humidity,
                                                  const platform::Value& maxElevation) const = 0;

  static std::shared_ptr<VXSessionMetricsCalculator> sharedCalculator();
  // nullptr removes it.
  static void setSharedCalculator(std::shared_ptr<VXSessionMetricsCalculator> calculator);

  // Through the installed calculator; the not-available error without one.
  static platform::Result<float> calories(float metresPerSecond,
                                          float timeInSeconds,
                                          float weightInKg,
                                          std::int64_t sportType,
                                          bool isMale);
  static platform::Result<platform::Value> dehydration(std::int64_t sportType,
                                                       const platform::Value& calories,
                                                       const platform::Value& duration,
                                                       const platform::Value& temperature,
                                                       const platform::Value& humidity,
                                                       const platform::Value& maxElevation);
};
