#pragma once

#include <cstdint>

// The energy estimate of an activity from its average speed, time, the athlete's weight and
// sex and the sport type. Stateless; any thread.
class VXCaloriesCalculation {
 public:
  VXCaloriesCalculation() = delete;

  // Kilocalories (speed m/s, time s, weight kg); 0 when the inputs give no number.
  static float caloriesForAvgSpeedInMeterPerSeconds(float metresPerSecond,
                                                    float timeInSeconds,
                                                    float weightInKg,
                                                    std::int64_t sportType,
                                                    bool isMale);
  // Rounded half away from zero into what a session stores (32 bits); 0 for no number.
  static std::int32_t roundedCalories(float kcal);
};
