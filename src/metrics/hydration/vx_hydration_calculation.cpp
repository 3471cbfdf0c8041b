/*
 * Estimates a session's fluid loss in two stages. The sport id is looked up in a table to get a
 * type, and the type decides whether fixed values or the session's own weather supply temperature
 * and humidity. These then enter one formula together with the hourly calories, the duration and
 * the highest elevation. Missing weather is replaced by defaults and extreme weather is bounded
 * before the formula sees it.
 */
#include "src/metrics/hydration/vx_hydration_calculation.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Types of sport ids 1 to 78.
constexpr std::array<std::uint8_t, 78> kDehydrationTypes = {
    5, 5, 5, 5, 2, 5, 5, 5, 5, 5,  // 1-10
    5, 1, 5, 1, 1, 1, 2, 3, 5, 5,  // 11-20
    5, 5, 2, 5, 1, 1, 1, 1, 5, 5,  // 21-30
    1, 5, 5, 1, 2, 5, 5, 2, 0, 0,  // 31-40
    0, 5, 5, 5, 2, 1, 5, 5, 0, 3,  // 41-50
    1, 2, 5, 4, 5, 0, 0, 5, 0, 5,  // 51-60
    5, 5, 1, 1, 1, 1, 5, 5, 1, 1,  // 61-70
    4, 2, 1, 1, 5, 5, 1, 1,        // 71-78
};

// A value that is no number counts as missing.
std::optional<double> finiteOrNone(std::optional<double> value) {
  return value && std::isfinite(*value) ? value : std::nullopt;
}

// The floor of -15 °C keeps the formula's 1.8 * t + 32 at 5 or more; below about -17.8 °C it would
// turn negative and burned calories would lower the volume. There is no upper bound.
float sessionTemperatureOf(std::optional<double> temperature) {
  const float t = static_cast<float>(
      finiteOrNone(temperature).value_or(VXHydrationCalculation::kDefaultTemperature));
  return std::max(t, -15.0f);
}

float sessionHumidityOf(std::optional<double> humidity) {
  const float h =
      static_cast<float>(finiteOrNone(humidity).value_or(VXHydrationCalculation::kDefaultHumidity));
  return std::clamp(h, 3.0f, 100.0f);
}

}  // namespace

std::uint64_t VXHydrationCalculation::dehydrationTypeForSportType(std::int64_t sportType) {
  // Ids start at 1 and the table at index 0, so id 12 reads entry 11, which is type 1. An id
  // outside the table gets 0, which the switches below treat like 5.
  if (sportType < 1 || sportType > static_cast<std::int64_t>(kDehydrationTypes.size()))
    return 0;
  return kDehydrationTypes[static_cast<std::size_t>(sportType - 1)];
}

float VXHydrationCalculation::temperatureForType(std::uint64_t type,
                                                 std::optional<double> sessionTemperature) {
  const float session = sessionTemperatureOf(sessionTemperature);
  switch (type) {
    case 1:
      return 19;
    case 2:
      return std::max(session, 19.0f);
    case 3:
      return 26;
    case 4:
      return 10;
    default:
      return session;
  }
}

float VXHydrationCalculation::humidityForType(std::uint64_t type,
                                              std::optional<double> sessionHumidity,
                                              std::optional<double> sessionTemperature) {
  switch (type) {
    case 1:
      return 40;
    // Belongs together with the 19 °C minimum in temperatureForType: below 19 °C both values are
    // replaced. A session at 10 °C and 80 % counts as 19 °C and 40 %, one at 25 °C and 60 % stays
    // as it is.
    case 2:
      // Compared with the temperature as given: a missing one counts as 0.
      return finiteOrNone(sessionTemperature).value_or(0) < 19 ? 40.0f
                                                               : sessionHumidityOf(sessionHumidity);
    case 3:
      return 65;
    case 4:
      return 55;
    default:
      return sessionHumidityOf(sessionHumidity);
  }
}

float VXHydrationCalculation::altitudeAdditionForSessionWithDurationInMinutes(float minutes,
                                                                              float maxElevation) {
  // One sample at 2000 m is enough for the whole duration to count: 90 minutes add 90 ml. A NaN
  // elevation fails the comparison and adds nothing.
  return maxElevation >= kAltitudeAdditionElevation ? minutes : 0.0f;
}

std::optional<double> VXHydrationCalculation::dehydrationForSportType(
    std::int64_t sportType,
    double calories,
    double durationMillis,
    std::optional<double> temperature,
    std::optional<double> humidity,
    double maxElevation) {
  // Also false for NaN.
  if (!(durationMillis >= 1))
    return std::nullopt;
  const std::uint64_t type = dehydrationTypeForSportType(sportType);
  const float minutes = static_cast<float>(durationMillis) / 1000.0f / 60.0f;
  const float t = temperatureForType(type, temperature);
  const float h = humidityForType(type, humidity, temperature);
  const float addition =
      altitudeAdditionForSessionWithDurationInMinutes(minutes, static_cast<float>(maxElevation));
  const float kcalPerHour = static_cast<float>(calories) / minutes * 60.0f;
  // The hourly rate is scaled back by the duration, so the calorie part depends on total calories
  // and only the humidity part grows with time. One hour, 600 kcal, 19 °C and 40 % give (1600 +
  // 66.2 * 600) / 49, about 843 ml.
  const double volume =
      addition + (static_cast<double>(h * h) + (1.8 * t + 32) * kcalPerHour) / 49 * (minutes / 60);
  // Catches calories that are NaN or infinite, which would otherwise be stored as a volume.
  if (!std::isfinite(volume))
    return std::nullopt;
  return volume;
}
