#pragma once

#include <cstdint>

#include "src/database/classic/vx_session_metrics_calculator.h"

// The calorie and fluid-loss calculations of this subsystem, for the import of the previous app
// generation's sessions. Start-up installs it with install().
class VXMetricsSessionCalculator : public VXSessionMetricsCalculator {
 public:
  static void install();

  float caloriesForAvgSpeedInMeterPerSeconds(float metresPerSecond,
                                             float timeInSeconds,
                                             float weightInKg,
                                             std::int64_t sportType,
                                             bool isMale) const override;
  // Missing or non-numeric calories, duration or elevation count as 0, so they give no value
  // (duration) or the estimate without them.
  platform::Value dehydrationForSportType(std::int64_t sportType,
                                          const platform::Value& calories,
                                          const platform::Value& duration,
                                          const platform::Value& temperature,
                                          const platform::Value& humidity,
                                          const platform::Value& maxElevation) const override;
};
