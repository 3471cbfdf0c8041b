#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/date.h"
#include "platform/foundation/error.h"
#include "platform/foundation/object.h"

// Weather classes: the session's weather value and the server's weather id.
enum : std::int64_t {
  VXWeatherConditionUndefined = 0,
  VXWeatherConditionSunny = 1,
  VXWeatherConditionCloudy = 2,
  VXWeatherConditionRainy = 3,
  VXWeatherConditionSnowy = 4,
  VXWeatherConditionNight = 5,
};

// One observation of the weather service; every value may be missing.
struct VXWeather {
  std::optional<std::int64_t> tempInCelsius;
  std::optional<std::int64_t> tempInFahrenheit;
  std::optional<std::int64_t> humidityInPercent;
  std::optional<double> windSpeedInMph;
  std::optional<double> windSpeedInKph;
  std::optional<std::int64_t> windDirectionInDegrees;
  std::string conditionString;  // lower case, no spaces
  std::int64_t condition = VXWeatherConditionUndefined;
  std::optional<platform::Date> forecastDate;

  static std::int64_t weatherEnumForCondition(std::string_view condition);
  // The service's answer. No "current_observation" object: nullopt. A value of the wrong type
  // makes the whole answer unreadable (an error); negative winds and humidities are left out.
  static platform::Result<std::optional<VXWeather>> parse(std::string_view body,
                                                          platform::Date now);
};

// A finished request: where, the place's name, and the weather there.
struct VXWeatherForecast {
  double latitude = 0;
  double longitude = 0;
  std::string locality;
  std::string countryCode;
  std::optional<VXWeather> currentWeather;
};

// A forecast as a notification's user object.
class VXWeatherForecastObject : public platform::Object {
 public:
  explicit VXWeatherForecastObject(VXWeatherForecast f) : forecast(std::move(f)) {}
  VXWeatherForecast forecast;
};
