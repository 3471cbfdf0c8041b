#pragma once

#include <cstdint>
#include <optional>

// The fluid an athlete loses in a session, from the calories per hour, the air temperature and
// humidity that count where the sport is done, the duration and the altitude. Stateless; any
// thread.
class VXHydrationCalculation {
 public:
  VXHydrationCalculation() = delete;

  static constexpr float kDefaultTemperature = 19;           // °C
  static constexpr float kDefaultHumidity = 40;              // %
  static constexpr float kAltitudeAdditionElevation = 2000;  // m

  // Millilitres; none for a duration under 1 ms or when the inputs give no number. Temperature
  // in °C and humidity in % are optional (a value that is no number counts as missing).
  static std::optional<double> dehydrationForSportType(std::int64_t sportType,
                                                       double calories,
                                                       double durationMillis,
                                                       std::optional<double> temperature,
                                                       std::optional<double> humidity,
                                                       double maxElevation);
  // 0 and 5 outdoors with the session's weather, 1 indoors, 2 outdoors at least 19 °C, 3 in
  // water, 4 on ice.
  static std::uint64_t dehydrationTypeForSportType(std::int64_t sportType);
  static float temperatureForType(std::uint64_t type, std::optional<double> sessionTemperature);
  static float humidityForType(std::uint64_t type,
                               std::optional<double> sessionHumidity,
                               std::optional<double> sessionTemperature);
  // One millilitre a minute from 2000 m up.
  static float altitudeAdditionForSessionWithDurationInMinutes(float minutes, float maxElevation);
};
