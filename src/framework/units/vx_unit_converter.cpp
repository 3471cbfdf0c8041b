/*
 * Turns stored numbers into the texts a user reads: durations, paces, heights, angles, ages and
 * dates. Durations, paces, heights and angles first become whole numbers through roundToInt or
 * truncToInt, are split by division and remainder, and are printed into stack buffers. Texts with
 * words take their wording from vxLocalized and their count from vxFormatInt. Nothing is kept
 * between calls, though the age text depends on the current time.
 */
#include "src/framework/units/vx_unit_converter.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/foundation/date_formatter.h"
#include "src/framework/units/vx_text_format.h"

namespace {

constexpr std::int32_t kMaxInt = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMinInt = std::numeric_limits<std::int32_t>::min();

// Whole seconds of milliseconds, rounded in single precision.
std::int32_t wholeSeconds(std::int32_t ms) {
  // 1499 ms gives 1 and 1500 ms gives 2. A float holds every whole number only up to 16,777,216,
  // about 4.7 hours in ms, so longer durations may already be rounded slightly before the
  // division.
  return VXUnitConverter::roundToInt(static_cast<float>(ms) / 1000.0f);
}

std::string shortDateText(std::int64_t seconds,
                          platform::DateFormatter::Style dateStyle,
                          platform::DateFormatter::Style timeStyle) {
  platform::DateFormatter formatter;
  formatter.setDateStyle(dateStyle);
  formatter.setTimeStyle(timeStyle);
  return formatter.stringFromDate(platform::Date(static_cast<double>(seconds)));
}

}  // namespace

std::int32_t VXUnitConverter::truncToInt(double x) {
  // NaN compares false with both limits below, so it needs its own test before the cast.
  if (std::isnan(x))
    return 0;
  // Casting a double outside the 32-bit range is undefined behaviour, so both ends are clamped
  // first. Infinities end here too.
  if (x >= static_cast<double>(kMaxInt))
    return kMaxInt;
  if (x <= static_cast<double>(kMinInt))
    return kMinInt;
  return static_cast<std::int32_t>(x);
}

std::int32_t VXUnitConverter::roundToInt(double x) {
  return truncToInt(std::round(x));
}

std::int32_t VXUnitConverter::roundToInt(float x) {
  return truncToInt(static_cast<double>(std::round(x)));
}

std::int32_t VXUnitConverter::meterPerSecondToSecondsPerKilometer(float x) {
  // Without this test the quotient would be infinite and saturate to 2147483647 seconds.
  if (x == 0.0f)
    return 0;
  return roundToInt(1000.0f / x);
}

std::int32_t VXUnitConverter::meterPerSecondToSecondsPerMile(float x) {
  if (x == 0.0f)
    return 0;
  float perKm = 1000.0f / x;
  // The division stays in single precision and only the mile factor is applied in double: 2.5 m/s
  // is 400 s per km, then 643.7, so 644 s per mile.
  return roundToInt(static_cast<double>(perKm) * 1.609344);
}

std::optional<double> VXUnitConverter::mlToOz(std::optional<double> ml) {
  if (!ml)
    return std::nullopt;
  return *ml * 0.033814;
}

std::optional<double> VXUnitConverter::ozToMl(std::optional<double> oz) {
  if (!oz)
    return std::nullopt;
  return *oz / 0.033814;
}

std::string VXUnitConverter::clockText(std::int32_t s) {
  char buf[64];
  // 3599 gives "59:59" and 3600 gives "01:00:00".
  if (s >= 3600)
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", s / 3600, (s / 60) % 60, s % 60);
  else
    std::snprintf(buf, sizeof buf, "%02d:%02d", (s / 60) % 60, s % 60);
  return buf;
}

std::string VXUnitConverter::stringFromDuration(std::int32_t ms) {
  return clockText(wholeSeconds(ms));
}

std::string VXUnitConverter::hhmmssStringFromDuration(std::int32_t ms) {
  std::int32_t s = wholeSeconds(ms);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", s / 3600, (s / 60) % 60, s % 60);
  return buf;
}

std::string VXUnitConverter::hhmmStringFromDuration(std::int32_t ms) {
  // Rounds from milliseconds to minutes in one step. Going through whole seconds would round
  // twice: 89,999 ms is 1 minute here, but as 90 s it would become 2.
  std::int32_t m = roundToInt(static_cast<float>(ms) / 60000.0f);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%02d:%02d", m / 60, m % 60);
  return buf;
}

std::string VXUnitConverter::mmssStringFromDuration(std::int32_t ms) {
  std::int32_t s = wholeSeconds(ms);
  char buf[64];
  // 3,725,000 ms gives "62:05".
  std::snprintf(buf, sizeof buf, "%02d:%02d", s / 60, s % 60);
  return buf;
}

std::string VXUnitConverter::meterPerSecondToPaceString(float mps, bool isMetric) {
  if (mps == 0.0f)
    return "00:00";
  // At 3 m/s the metric pace is 333 s, shown as "05:33".
  std::int32_t pace =
      isMetric ? meterPerSecondToSecondsPerKilometer(mps) : meterPerSecondToSecondsPerMile(mps);
  return clockText(pace);
}

std::string VXUnitConverter::stringForTimeInSeconds(std::int32_t seconds,
                                                    const std::string& hourStr,
                                                    const std::string& minuteStr,
                                                    const std::string& secondStr) {
  std::int32_t h = seconds / 3600;
  std::int32_t m = (seconds / 60) % 60;
  std::int32_t s = seconds % 60;
  std::string text;
  if (seconds >= 3600)
    text = vxFormatInt(hourStr, h);
  if (m >= 1) {
    if (!text.empty())
      text += ' ';
    text += vxFormatInt(minuteStr, m);
  }
  // Seconds appear below one hour, or when nothing else was written, so 0 still yields a text.
  // 3605 gives the hour text alone.
  if ((h == 0 && s >= 1) || text.empty()) {
    if (!text.empty())
      text += ' ';
    text += vxFormatInt(secondStr, s);
  }
  return text;
}

std::string VXUnitConverter::largeStringForTimeInSeconds(std::int32_t seconds) {
  std::int32_t m = (seconds / 60) % 60;
  std::int32_t s = seconds % 60;
  // The hour count is 1 from 3600 up to 7199, which selects the singular key. The minute and
  // second keys go by the remainders, so 3660 takes the singular minute.
  bool oneHour = seconds >= 3600 && seconds <= 7199;
  return stringForTimeInSeconds(seconds, vxLocalized(oneHour ? "%d hour" : "%d hours"),
                                vxLocalized(m == 1 ? "%d minute" : "%d minutes"),
                                vxLocalized(s == 1 ? "%d second" : "%d seconds"));
}

std::string VXUnitConverter::mediumStringForTimeInSeconds(std::int32_t seconds) {
  bool oneHour = seconds >= 3600 && seconds <= 7199;
  return stringForTimeInSeconds(seconds, vxLocalized(oneHour ? "%d hr" : "%d hrs"),
                                vxLocalized("%d min"), vxLocalized("%d sec"));
}

std::string VXUnitConverter::creationStringForDate(platform::Date date) {
  double t = platform::Date::now().timeIntervalSince(date);
  if (t < 0)
    return vxLocalized("in the future!");
  if (t < 60)
    return vxLocalized("< 1 minute ago");
  // Part minutes are dropped: 119 s counts as 1 minute.
  std::int64_t m = static_cast<std::int64_t>(t / 60);
  struct Row {
    std::int64_t upTo;  // last minute count of the row
    const char* key;
    std::int64_t per;  // 0: the text has no count
  };
  // The rows must stay in ascending order, since the first one whose limit holds m wins. 150
  // minutes passes 119, stops at 1439 and gives 150 / 60 = 2 hours. A month counts as 30 days
  // (43200 minutes) and a year as 12 of those; weeks run until day 35, where "1 month ago" takes
  // over.
  static constexpr Row kRows[] = {
      {1, "1 minute ago", 0},     {59, "%d minutes ago", 1},
      {119, "1 hour ago", 0},     {1439, "%d hours ago", 60},
      {2879, "1 day ago", 0},     {10079, "%d days ago", 1440},
      {20159, "1 week ago", 0},   {50399, "%d weeks ago", 10080},
      {86399, "1 month ago", 0},  {518399, "%d months ago", 43200},
      {1036799, "1 year ago", 0},
  };
  for (const Row& row : kRows) {
    // A per of 0 is tested before the division and selects the text without a count.
    if (m <= row.upTo)
      return row.per ? vxFormatInt(vxLocalized(row.key), m / row.per) : vxLocalized(row.key);
  }
  return vxFormatInt(vxLocalized("%d years ago"), m / 518400);
}

std::string VXUnitConverter::stringForHeight(float cm, bool inMetricFormat) {
  char buf[96];
  if (inMetricFormat) {
    std::snprintf(buf, sizeof buf, "%.0f ", static_cast<double>(cm));
    return buf + vxLocalized("cm", "unit cm (centimeter)");
  }
  // Inches come from the rounded total, so 182.5 cm is 71.85, then 72 inches, leaving 0 inches and
  // 6 feet rather than 5 feet 12.
  std::int32_t totalInches = roundToInt(cm * 0.39370078f);
  std::int32_t inches = totalInches % 12;
  // Taking the inches off leaves a value close to a whole number, which must be rounded, not cut:
  // 180 cm gives 5.906 - 0.917 = 4.989, so 5 feet.
  std::int32_t feet = roundToInt(cm * 0.0328084f - static_cast<float>(inches) / 12.0f);
  std::snprintf(buf, sizeof buf, "%d' %d''", feet, inches);
  return buf;
}

std::string VXUnitConverter::displayStringForDegree(double degree) {
  std::int32_t d = truncToInt(degree);
  // The fraction is carried down by 60 twice: 48.2082 leaves 12.492 minutes, and 0.492 of a minute
  // is 29.5 seconds.
  float f = static_cast<float>((degree - d) * 60.0);
  std::int32_t m = truncToInt(static_cast<double>(f));
  float s = (f - static_cast<float>(m)) * 60.0f;
  char buf[96];
  std::snprintf(buf, sizeof buf, "%d\u00b0 %d' %.1f''", d, m, static_cast<double>(s));
  return buf;
}

std::string VXUnitConverter::getShortDateAndTimeStringFromUnixTimestampSeconds(
    std::int64_t seconds) {
  return shortDateText(seconds, platform::DateFormatter::Style::Short,
                       platform::DateFormatter::Style::Short);
}

std::string VXUnitConverter::getShortDateStringFromUnixTimestampSeconds(std::int64_t seconds) {
  return shortDateText(seconds, platform::DateFormatter::Style::Short,
                       platform::DateFormatter::Style::None);
}

std::string VXUnitConverter::getShortTimeStringFromUnixTimestampSeconds(std::int64_t seconds) {
  return shortDateText(seconds, platform::DateFormatter::Style::None,
                       platform::DateFormatter::Style::Short);
}
