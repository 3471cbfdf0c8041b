/*
 * Turns the JSON answer of the weather service into an observation and sorts its condition word
 * into a weather class. The fields are read one after another, and a helper that meets an unusable
 * value throws a local exception. That exception is caught before parse returns, so callers see
 * only an error, nullopt or an observation that may have gaps.
 */
#include "src/metrics/weather/vx_weather.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <stdexcept>

#include "platform/foundation/json.h"
#include "platform/foundation/value.h"

namespace {

struct VXWeatherTypeError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

const platform::Value* member(const platform::Value& object, const char* key) {
  const auto& value = object[key];
  return value.isNull() ? nullptr : &value;
}

// The finite check matters for rounded as well: NaN would pass its range comparison and reach the
// integer cast.
double number(const platform::Value& value, const char* key) {
  if (!value.isNumber() || value.isBool() || !std::isfinite(value.doubleValue()))
    throw VXWeatherTypeError(std::string("\"") + key + "\" is not a number");
  return value.doubleValue();
}

// The bound keeps the cast defined, since a double beyond the 64-bit range has no valid
// conversion. Halves go away from zero: 21.5 gives 22 and -0.5 gives -1.
std::int64_t rounded(double value) {
  if (std::fabs(value) > 1e15)
    throw VXWeatherTypeError("a value out of range");
  return static_cast<std::int64_t>(std::round(value));
}

}  // namespace

// Matches whole words only, already in lower case and without spaces. Night is no result here, as
// it depends on the sun and not on the condition.
std::int64_t VXWeather::weatherEnumForCondition(std::string_view condition) {
  for (std::string_view c :
       {"clear", "hazy", "mostlysunny", "partlysunny", "sunny", "partlycloudy"})
    if (condition == c)
      return VXWeatherConditionSunny;
  for (std::string_view c : {"cloudy", "fog", "mostlycloudy"})
    if (condition == c)
      return VXWeatherConditionCloudy;
  for (std::string_view c : {"rain", "tstorms", "tstorm"})
    if (condition == c)
      return VXWeatherConditionRainy;
  for (std::string_view c : {"flurries", "sleet", "snow"})
    if (condition == c)
      return VXWeatherConditionSnowy;
  return VXWeatherConditionUndefined;
}

platform::Result<std::optional<VXWeather>> VXWeather::parse(std::string_view body,
                                                            platform::Date now) {
  auto json = platform::JSONSerialization::JSONObjectWithData(body);
  if (!json)
    return json.error();
  if (!json->isDictionary())
    return platform::Error("com.kestravon.ios.framework.weather", 1,
                           "The weather answer is not an object");
  const auto& observation = (*json)["current_observation"];
  if (!observation.isDictionary())
    return std::optional<VXWeather>();
  VXWeather weather;
  try {
    if (auto v = member(observation, "temp_c"))
      weather.tempInCelsius = rounded(number(*v, "temp_c"));
    if (auto v = member(observation, "temp_f"))
      weather.tempInFahrenheit = rounded(number(*v, "temp_f"));
    // The type check runs before the comparison, so a text here fails the whole answer while -1
    // just leaves the field empty.
    if (auto v = member(observation, "wind_mph"); v && number(*v, "wind_mph") >= 0)
      weather.windSpeedInMph = v->doubleValue();
    if (auto v = member(observation, "wind_kph"); v && number(*v, "wind_kph") >= 0)
      weather.windSpeedInKph = v->doubleValue();
    if (auto v = member(observation, "wind_degrees")) {
      const double degrees = number(*v, "wind_degrees");
      // Truncated first, so 359.7 becomes 359 and not 360; rounded then only adds the range check
      // and the conversion.
      if (degrees >= 0)
        weather.windDirectionInDegrees = rounded(std::trunc(degrees));
    }
    if (auto v = member(observation, "icon")) {
      if (!v->isString())
        throw VXWeatherTypeError("\"icon\" is not a text");
      std::string condition;
      // "Partly Cloudy" becomes "partlycloudy", the form the class lookup expects. The cast to
      // unsigned char is needed because tolower is undefined for negative char values.
      for (char c : v->asString())
        if (c != ' ')
          condition.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
      weather.conditionString = condition;
      weather.condition = weatherEnumForCondition(condition);
    }
    if (auto v = member(observation, "relative_humidity")) {
      if (!v->isString())
        throw VXWeatherTypeError("\"relative_humidity\" is not a text");
      std::string digits = v->asString();
      std::erase(digits, '%');
      std::size_t used = 0;
      long long value = -1;
      try {
        // "65%" has become "65" by now. A text such as "N/A" makes stoll throw a standard
        // exception, which the outer handler would not catch, hence the translation.
        value = std::stoll(digits, &used);
      } catch (const std::exception&) {
        throw VXWeatherTypeError("\"relative_humidity\" is not a percentage");
      }
      if (value >= 0)
        weather.humidityInPercent = value;
    }
  } catch (const VXWeatherTypeError& e) {
    return platform::Error("com.kestravon.ios.framework.weather", 2, e.what());
  }
  weather.forecastDate = now;
  return std::optional<VXWeather>(std::move(weather));
}
