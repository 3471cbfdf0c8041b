// A weather service answer of any bytes: an error or an observation whose values keep their
// physical ranges, never a crash.
#include <string_view>

#include "src/metrics/weather/vx_weather.h"
#include "tests/fuzz/fuzz_support.h"

int kvFuzz_metrics_weather_answer(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  auto parsed = VXWeather::parse(body, platform::Date(1700000000));
  if (!parsed || !*parsed)
    return 0;
  const VXWeather& weather = **parsed;
  kv::fuzz::check(!weather.windSpeedInKph || *weather.windSpeedInKph >= 0, "negative wind");
  kv::fuzz::check(!weather.windSpeedInMph || *weather.windSpeedInMph >= 0, "negative wind");
  kv::fuzz::check(!weather.humidityInPercent || *weather.humidityInPercent >= 0,
                  "negative humidity");
  kv::fuzz::check(weather.condition >= VXWeatherConditionUndefined &&
                      weather.condition <= VXWeatherConditionSnowy,
                  "class outside the table");
  kv::fuzz::check(weather.conditionString.find(' ') == std::string::npos, "space in condition");
  return 0;
}
