#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/date.h"

// Stored units (metres, m/s, kg, cm, ml, °C, milliseconds) to what the user
// sees and back, plus plain duration, pace, height, angle and date texts.
// Conversions run in single precision with the factors below, so results match
// what the watch displays and the server computed from the same numbers.
// Rounding takes halves away from zero. Stateless; any thread.
class VXUnitConverter {
 public:
  VXUnitConverter() = delete;

  static float mpsToKph(float x) { return x * 3.6f; }
  static float mpsToMph(float x) { return x * 2.2369363f; }
  static float kphToMps(float x) { return x * 0.2777778f; }
  static float mphToMps(float x) { return x * 0.44704f; }
  static float meterToFeet(float x) { return x * 3.28084f; }
  static float meterToYards(float x) { return x * 1.0936133f; }
  static float yardsToMeter(float x) { return x * 0.9144f; }
  static float meterToMiles(float x) { return x * 3.28084f / 5280.0f; }
  static float milesToMeter(float x) { return x * 5280.0f / 3.28084f; }
  static float pacePerMeterToPacePerMile(float x) { return x * 5280.0f / 3.28084f; }
  static float pacePerKMToMeterPerSeconds(float x) { return 1000.0f / x; }
  // Whole seconds per km; a speed of 0 gives 0.
  static std::int32_t meterPerSecondToSecondsPerKilometer(float x);
  // Whole seconds per mile; a speed of 0 gives 0.
  static std::int32_t meterPerSecondToSecondsPerMile(float x);

  static float lbToKg(float x) { return x * 0.45359236f; }
  static float kgToLb(float x) { return x / 0.45359236f; }
  static float stToKg(float x) { return x / 0.15747304f; }
  static float kgToSt(float x) { return x * 0.15747304f; }
  static float feetToCm(float x) { return x * 30.48f; }
  static float cmToInch(float x) { return x * 0.39370078f; }
  static float inchToCm(float x) { return x * 2.54f; }
  static float temperatureCtoF(float x) { return x * 1.8f + 32.0f; }
  static float temperatureFtoC(float x) { return (x - 32.0f) * 0.5555556f; }

  // US fluid ounces, double precision; nullopt stays nullopt.
  static std::optional<double> mlToOz(std::optional<double> ml);
  static std::optional<double> ozToMl(std::optional<double> oz);

  // "mm:ss" below one hour, "hh:mm:ss" from one hour, of milliseconds.
  static std::string stringFromDuration(std::int32_t ms);
  static std::string hhmmssStringFromDuration(std::int32_t ms);
  // Rounded to whole minutes.
  static std::string hhmmStringFromDuration(std::int32_t ms);
  // Minutes are not wrapped at 60.
  static std::string mmssStringFromDuration(std::int32_t ms);
  // Pace per km (metric) or per mile as a clock text; 0 m/s gives "00:00".
  static std::string meterPerSecondToPaceString(float mps, bool isMetric);

  // "1 hour 1 minute": the formats take one integer each. Seconds are never
  // shown next to hours.
  static std::string stringForTimeInSeconds(std::int32_t seconds,
                                            const std::string& hourStr,
                                            const std::string& minuteStr,
                                            const std::string& secondStr);
  static std::string largeStringForTimeInSeconds(std::int32_t seconds);
  static std::string mediumStringForTimeInSeconds(std::int32_t seconds);
  // "5 minutes ago", by the installed clock.
  static std::string creationStringForDate(platform::Date date);

  // "180 cm" or "5' 11''".
  static std::string stringForHeight(float cm, bool inMetricFormat);
  // "48° 12' 29.5''".
  static std::string displayStringForDegree(double degree);

  // Short styles of the current locale and default time zone.
  static std::string getShortDateAndTimeStringFromUnixTimestampSeconds(std::int64_t seconds);
  static std::string getShortDateStringFromUnixTimestampSeconds(std::int64_t seconds);
  static std::string getShortTimeStringFromUnixTimestampSeconds(std::int64_t seconds);

  // Nearest whole number, halves away from zero, saturated to 32 bits (NaN gives 0).
  static std::int32_t roundToInt(float x);
  static std::int32_t roundToInt(double x);
  // Toward zero, saturated to 32 bits (NaN gives 0).
  static std::int32_t truncToInt(double x);
  // "[hh:]mm:ss" of whole seconds: hours only from one hour.
  static std::string clockText(std::int32_t seconds);
};
