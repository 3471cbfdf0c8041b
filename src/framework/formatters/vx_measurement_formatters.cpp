/*
 * Turns distances, durations, paces, speeds, elevations, heights, grades and climb rates into
 * display text. Each formatter reads a plain number from the value, rejects or replaces what it
 * cannot show, converts to the metric or imperial unit, and then prints through the inherited
 * number formatter or snprintf. The style picks the fraction digits or the layout, and the unit
 * flag decides in most of them whether a unit word follows. Number style and fraction digits are
 * state of the formatter object, so they have to be set before stringFromNumber() is called.
 */
#include "src/framework/formatters/vx_measurement_formatters.h"

#include <cmath>
#include <cstdio>
#include <numbers>

#include "src/framework/units/vx_text_format.h"
#include "src/framework/units/vx_unit_converter.h"

namespace {

using Style = platform::NumberFormatter::Style;
using Value = platform::Value;

constexpr double kMilesPerMeter = 0.000621371192;
constexpr double kFeetPerMeter = 3.2808399;

// Strips blanks from both ends; a string of nothing but blanks becomes empty. The duration text
// relies on this when a larger part is joined to an empty rest.
std::string trimSpaces(const std::string& s) {
  size_t begin = s.find_first_not_of(' ');
  if (begin == std::string::npos)
    return {};
  size_t end = s.find_last_not_of(' ');
  return s.substr(begin, end - begin + 1);
}

std::string countAndWord(std::int64_t count, const std::string& word) {
  return std::to_string(count) + " " + word;
}

}  // namespace

// Distance

VXDistanceFormatter::VXDistanceFormatter(std::int32_t style,
                                         bool isMetric,
                                         const std::optional<platform::Locale>& locale,
                                         bool usingUnit)
    : VXNumberFormatterBase(style, isMetric, locale, usingUnit) {
  setNumberStyle(Style::Decimal);
  setUsesGroupingSeparator(true);
}

namespace {

// Whether a distance reads in the large unit: the small unit shows whole metres or feet, so a
// distance that rounds to 1,000 m or 5,280 ft is one kilometre or one mile (a mile stored in
// single precision lies a hair below 5,280 ft).
bool distanceInLargeUnit(double metres, bool metric) {
  // 999.5 m rounds to 1000 and counts as large, while 999.4 m stays in metres. Without the
  // rounding, a distance just under the limit could be printed as 1,000 m instead of 1 km.
  return metric ? std::round(metres) >= 1000 : std::round(metres * kFeetPerMeter) >= 5280;
}

}  // namespace

std::optional<std::string> VXDistanceFormatter::unit(const Value& value) const {
  double d = value.doubleValue();
  bool large = showInLargeUnitOnly_ || distanceInLargeUnit(d, metric_);
  if (metric_)
    return large ? vxLocalized("km", "unit km (kilometer)") : vxLocalized("m", "unit m (meter)");
  return large ? vxLocalized("mi", "unit mi (miles)") : vxLocalized("ft", "unit ft (feet)");
}

std::optional<std::string> VXDistanceFormatter::stringForObjectValue(const Value& value) {
  double d = value.doubleValue();
  // A negative distance has no text, so callers must be ready for nullopt.
  if (d < 0)
    return std::nullopt;
  bool large = showInLargeUnitOnly_ || distanceInLargeUnit(d, metric_);
  // The small-unit flag wins when both flags are set.
  bool useLarge = large && !showInSmallUnitOnly_;
  double shown =
      metric_ ? (useLarge ? d * 0.001 : d) : (useLarge ? d * kMilesPerMeter : d * kFeetPerMeter);

  // Metres and feet are shown whole under styles 1 and 2, which the rounded threshold in
  // distanceInLargeUnit() depends on. With style 2, 1500 m reads 1.50 in kilometres; in imperial
  // it is about 4921 ft, below 5280, and stays in feet without decimals.
  if (style_ == 2 || style_ == 1)
    setExactFractionDigits(useLarge ? style_ : 0);
  else if (style_ == 0)
    setMaximumFractionDigits(0);

  std::string text;
  // The cap is in kilometres or miles, and 0 means that there is none.
  double cap = 0;
  if (metric_) {
    cap = static_cast<double>(maxDistance_) * 0.001;
  } else {
    // A limit of 1,000,000 m is 621 whole miles, so the cap becomes 6 * 100 + 100 = 700 miles. A
    // limit under 100 miles leaves the cap at 0.
    std::int64_t miles =
        static_cast<std::int64_t>(static_cast<double>(maxDistance_) * kMilesPerMeter);
    // Imperial caps are whole hundreds of miles above the metric cap.
    if (miles / 100 != 0)
      cap = static_cast<double>(miles / 100 * 100 + 100);
  }
  // The cap is compared only with a distance in the large unit, because metres or feet would be
  // measured against kilometres or miles. The cap itself is printed with the same fraction digits
  // as a normal distance.
  if (cap != 0 && shown > cap && useLarge)
    text = "> " + stringFromNumber(cap);
  else
    text = stringFromNumber(shown);

  // The word follows useLarge, the same choice that scaled the number, so the two agree even when
  // the small unit is forced.
  if (unit_) {
    text += ' ';
    if (metric_)
      text +=
          useLarge ? vxLocalized("km", "unit km (kilometer)") : vxLocalized("m", "unit m (meter)");
    else
      text += useLarge ? vxLocalized("mi", "unit mi (miles)") : vxLocalized("ft", "unit ft (feet)");
  }
  return text;
}

// Duration

VXDurationFormatter::VXDurationFormatter(std::int32_t style,
                                         bool isMetric,
                                         const std::optional<platform::Locale>& locale,
                                         bool usingUnit)
    : VXNumberFormatterBase(style, isMetric, locale, usingUnit) {}

// Splits seconds into hours, minutes and seconds: 3725 gives h = 1, m = (3725 - 3600) / 60 = 2 and
// s = 3725 % 60 = 5. The hours are multiplied back in 64 bits so that the product cannot overflow.
// Both callers handle negative input themselves.
VXDurationFormatter::Parts VXDurationFormatter::split(std::int32_t v) {
  std::int32_t h = VXUnitConverter::truncToInt(std::floor(static_cast<float>(v) / 3600.0f));
  std::int32_t m = static_cast<std::int32_t>((static_cast<std::int64_t>(v) - 3600LL * h) / 60);
  return {h, m, v % 60};
}

std::optional<std::vector<std::int64_t>> VXDurationFormatter::components(const Value& value) const {
  std::int32_t v = value.intValue();
  if (v < 0)
    return std::nullopt;
  auto [h, m, s] = split(v);
  return std::vector<std::int64_t>{h, m, s};
}

std::optional<std::string> VXDurationFormatter::stringForObjectValue(const Value& value) {
  std::int32_t v = value.intValue();
  // Negative durations get a zero-like placeholder in the three known styles. With another style
  // they fall through to the switch, whose default returns an empty text.
  if (v < 0) {
    if (style_ == 0)
      return "00:00";
    if (style_ == 1)
      return "00:00:00";
    if (style_ == 2)
      return "0 " + vxLocalized("seconds");
  }
  auto [h, m, s] = split(v);
  char buf[64];
  switch (style_) {
    case 0:
      // Hours appear only when there are some, and are not padded: 125 gives 02:05, 3725 gives
      // 1:02:05 and 36000 gives 10:00:00.
      if (h >= 1)
        std::snprintf(buf, sizeof buf, h < 10 ? "%01d:%02d:%02d" : "%02d:%02d:%02d", h, m, s);
      else
        std::snprintf(buf, sizeof buf, "%02d:%02d", m, s);
      return std::string(buf);
    case 1:
      // Hours are kept even when zero, so 125 gives 00:02:05.
      std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", h, m, s);
      return std::string(buf);
    case 2: {
      std::string text;
      // The text grows from the smallest part to the largest, each one put in front of the rest.
      // Zero seconds are left out unless the whole duration is zero, which would otherwise give an
      // empty text.
      if (s > 0 || v == 0)
        text = countAndWord(s, vxLocalized(s == 1 ? "second" : "seconds"));
      // For 120 seconds the rest is still empty, so the joined text ends in a blank that
      // trimSpaces() removes.
      if (m >= 1)
        text = trimSpaces(countAndWord(m, vxLocalized(m == 1 ? "minute" : "minutes")) + " " + text);
      if (h >= 1)
        text = trimSpaces(countAndWord(h, vxLocalized(h == 1 ? "hour" : "hours")) + " " + text);
      return text;
    }
    default:
      return std::string();
  }
}

// Pace

VXPaceFormatter::VXPaceFormatter(std::int32_t style,
                                 bool isMetric,
                                 const std::optional<platform::Locale>& locale,
                                 bool usingUnit)
    : VXNumberFormatterBase(style, isMetric, locale, usingUnit) {}

namespace {

// Minutes and seconds of a pace in seconds per metre; nullopt when negative or
// not finite (a pace of a standing start has nothing to show).
std::optional<std::pair<std::int32_t, std::int32_t>> paceMinutesSeconds(float x, bool metric) {
  // The arithmetic stays in single precision. A metric pace of 0.25 s/m becomes 250 s/km, which
  // gives 4 minutes and 250 % 60 = 10 seconds.
  float p = metric ? x * 1000.0f : VXUnitConverter::pacePerMeterToPacePerMile(x);
  // An infinite or NaN pace has to stop here, before the conversions to integers below.
  if (p < 0 || !std::isfinite(p))
    return std::nullopt;
  std::int32_t minutes = VXUnitConverter::truncToInt(std::floor(p / 60.0f));
  std::int32_t seconds = VXUnitConverter::truncToInt(p) % 60;
  return std::make_pair(minutes, seconds);
}

}  // namespace

std::optional<std::string> VXPaceFormatter::unit(const Value&) const {
  return metric_ ? vxLocalized("min/km", "unit min/km (minutes per kilometer)")
                 : vxLocalized("min/mi", "unit min/mi (minutes per mile)");
}

std::optional<std::vector<std::int64_t>> VXPaceFormatter::components(const Value& value) const {
  auto ms = paceMinutesSeconds(value.floatValue(), metric_);
  if (!ms)
    return std::nullopt;
  return std::vector<std::int64_t>{ms->first, ms->second};
}

// Uses the same split as components(), so the text and the separate fields agree. There is no
// hours part: 3700 seconds per kilometre read 61:40 in style 0.
std::optional<std::string> VXPaceFormatter::stringForObjectValue(const Value& value) {
  auto ms = paceMinutesSeconds(value.floatValue(), metric_);
  if (!ms)
    return std::nullopt;
  auto [minutes, seconds] = *ms;
  std::string text;
  if (style_ == 0) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%02d:%02d", minutes, seconds);
    text = buf;
  } else if (style_ == 1 || style_ == 2) {
    // The short minutes word shares the metre unit's key.
    text = countAndWord(seconds, style_ == 1 ? vxLocalized("short_seconds",
                                                           "short version of 'seconds' for "
                                                           "durations, limited to 1-2 characters "
                                                           "(e.g. 's')")
                                             : vxLocalized("seconds"));
    // Minutes are left out when zero, but seconds are always present, unlike in the duration text:
    // 300 seconds per kilometre give 5 minutes and 0 seconds.
    if (minutes >= 1)
      text = countAndWord(minutes, style_ == 1 ? vxLocalized("m", "unit m (meter)")
                                               : vxLocalized("minutes")) +
             " " + text;
  } else {
    // A style other than 0, 1 or 2 has no layout, so there is no text at all, not even the unit
    // word.
    return std::nullopt;
  }
  return withUnit(std::move(text), value);
}

// Speed

VXSpeedFormatter::VXSpeedFormatter(std::int32_t style,
                                   bool isMetric,
                                   const std::optional<platform::Locale>& locale,
                                   bool usingUnit)
    : VXNumberFormatterBase(style, isMetric, locale, usingUnit) {
  setNumberStyle(Style::Decimal);
}

std::optional<std::string> VXSpeedFormatter::unit(const Value&) const {
  return metric_ ? vxLocalized("kph", "unit kph (kilometers per hour)")
                 : vxLocalized("mph", "unit mph (miles per hour)");
}

std::optional<std::string> VXSpeedFormatter::stringForObjectValue(const Value& value) {
  float v = value.floatValue();
  if (v < 0)
    return std::nullopt;
  // Converting a speed of 1 yields the factor for the chosen unit system; in metric, 10 m/s
  // becomes 36 km/h.
  float shown = v * (metric_ ? VXUnitConverter::mpsToKph(1) : VXUnitConverter::mpsToMph(1));
  // Set on each call, so that digits changed from outside since the last call do not carry over in
  // styles 1 and 2.
  setFractionDigitsByStyle();
  return withUnit(stringFromNumber(static_cast<double>(shown)), value);
}

// Elevation

VXElevationFormatter::VXElevationFormatter(std::int32_t style,
                                           bool isMetric,
                                           const std::optional<platform::Locale>& locale,
                                           bool usingUnit)
    : VXNumberFormatterBase(style, isMetric, locale, usingUnit) {
  setNumberStyle(Style::Decimal);
}

std::optional<std::string> VXElevationFormatter::unit(const Value&) const {
  return metric_ ? vxLocalized("m", "unit m (meter)") : vxLocalized("ft", "unit ft (feet)");
}

std::optional<std::string> VXElevationFormatter::stringForObjectValue(const Value& value) {
  std::int32_t metres = value.intValue();
  // The marker must be caught before the conversion, since in feet it would look like an ordinary
  // number. Other negative values pass, as places below sea level are valid. The style has no
  // influence on this text.
  if (metres == kUndefinedValue)
    return std::nullopt;
  std::int64_t shown = metres;
  if (!metric_)
    shown = VXUnitConverter::truncToInt(
        static_cast<double>(VXUnitConverter::meterToFeet(static_cast<float>(metres))));
  return withUnit(stringFromNumber(shown), value);
}

// Body height

VXHeightFormatter::VXHeightFormatter(std::int32_t style,
                                     bool isMetric,
                                     const std::optional<platform::Locale>& locale,
                                     bool usingUnit)
    : VXNumberFormatterBase(style, isMetric, locale, usingUnit) {
  setNumberStyle(Style::Decimal);
}

// Splits centimetres into feet and rounded inches. For 180 cm, 5.9 floors to 5 feet, and 70.87 -
// 60 = 10.87 rounds to 11 inches.
std::pair<std::int32_t, std::int32_t> VXHeightFormatter::feetAndInches(float cm) {
  std::int32_t feet = VXUnitConverter::truncToInt(std::floor(cm * 0.0328084f));
  std::int32_t inches =
      VXUnitConverter::roundToInt(cm * 0.39370078f - 12.0f * static_cast<float>(feet));
  // Rounding can fill up a whole foot: 182 cm gives 5 feet and 11.65 inches, which rounds to 12
  // and is carried over to 6 feet 0 inches.
  if (inches == 12) {
    ++feet;
    inches = 0;
  }
  return {feet, inches};
}

std::optional<std::string> VXHeightFormatter::unit(const Value&) const {
  return metric_ ? vxLocalized("cm", "unit cm (centimeter)") : vxLocalized("ft", "unit ft (feet)");
}

std::optional<std::vector<std::int64_t>> VXHeightFormatter::components(const Value& value) const {
  // A metric height is a single number, so there are no fields to split it into.
  if (metric_)
    return std::nullopt;
  auto [feet, inches] = feetAndInches(value.floatValue());
  return std::vector<std::int64_t>{feet, inches};
}

std::optional<std::string> VXHeightFormatter::stringForObjectValue(const Value& value) {
  float cm = value.floatValue();
  if (cm < 0)
    return std::nullopt;
  if (metric_) {
    setFractionDigitsByStyle();
    return withUnit(stringFromNumber(static_cast<double>(cm)), value);
  }
  // The imperial text carries its own marks, so the unit flag is not consulted here. For 180 cm,
  // style 0 gives 5 ' 11 '' and styles 1 and 2 give 5 ft 11 '' with the localized word for feet.
  // Other styles give nullopt, though in metric they still print.
  auto [feet, inches] = feetAndInches(cm);
  char buf[64];
  if (style_ == 0) {
    std::snprintf(buf, sizeof buf, "%d ' %d ''", feet, inches);
    return std::string(buf);
  }
  if (style_ == 1 || style_ == 2) {
    std::snprintf(buf, sizeof buf, " %d ''", inches);
    return countAndWord(feet, vxLocalized("ft", "unit ft (feet)")) + buf;
  }
  return std::nullopt;
}

// Grade

VXGradeFormatter::VXGradeFormatter(std::int32_t style,
                                   bool isMetric,
                                   const std::optional<platform::Locale>& locale,
                                   std::int32_t unitType,
                                   bool usingUnit)
    : VXNumberFormatterBase(style, isMetric, locale, usingUnit), unitType_(unitType) {
  setNumberStyle(Style::Decimal);
}

// Every unit type other than percent reads as degrees.
std::optional<std::string> VXGradeFormatter::unit(const Value&) const {
  return unitType_ == kUnitTypePercent
             ? vxLocalized("%", "% - percentage symbol for current gradient")
             : vxLocalized("\u00b0", "unit \u00b0");
}

namespace {

// Nearest whole number, halves away from zero, without a negative zero.
float roundedWhole(float x) {
  float r = std::round(x);
  // Negative zero compares equal to 0, so -0.3, which rounds to it, comes back as plain 0 and no
  // minus sign can reach the text. NaN fails the comparison and passes through, which the callers
  // test for later.
  return r == 0.0f ? 0.0f : r;
}

}  // namespace

std::optional<std::string> VXGradeFormatter::stringForObjectValue(const Value& value) {
  float g = value.floatValue();
  // The value is an angle in degrees; percent is 100 times its tangent. 45 degrees give 100, and 5
  // degrees give about 8.75, which is rounded to 9.
  if (unitType_ == kUnitTypePercent)
    g = static_cast<float>(std::tan(static_cast<double>(g) * std::numbers::pi / 180.0)) * 100.0f;
  g = roundedWhole(g);
  // The tangent grows without limit towards 90 degrees: 89 degrees are about 5729 percent and are
  // shown as 999. NaN passes both comparisons unchanged and is caught below.
  if (g > 999.0f)
    g = 999.0f;
  if (g < -999.0f)
    g = -999.0f;
  setFractionDigitsByStyle();
  if (std::isnan(g))
    return std::string("-");
  std::string text = stringFromNumber(static_cast<double>(g));
  // The percent sign is set off by a blank and the degree sign is not, which is why withUnit()
  // does not fit here. Dereferencing is fine because unit() returns a word in both cases.
  if (unit_) {
    if (unitType_ == kUnitTypePercent)
      text += " " + *unit(value);
    else
      text += *unit(value);
  }
  return text;
}

// Rate of climb

VXRateOfClimbFormatter::VXRateOfClimbFormatter(std::int32_t style,
                                               bool isMetric,
                                               const std::optional<platform::Locale>& locale,
                                               bool usingUnit)
    : VXNumberFormatterBase(style, isMetric, locale, usingUnit) {}

std::optional<std::string> VXRateOfClimbFormatter::unit(const Value&) const {
  return metric_ ? vxLocalized("m/min", "unit meter per minute (unit for rate of climb)")
                 : vxLocalized("ft/min", "unit feet per minute (unit for rate of climb)");
}

std::optional<std::string> VXRateOfClimbFormatter::stringForObjectValue(const Value& value) {
  float r = value.floatValue() * 60.0f;
  // Feet are computed before rounding, so the error is not magnified: 0.51 m/s is 30.6 m/min or
  // about 100.4 ft/min, shown as 100, whereas rounding to 31 first would give 102. Negative rates
  // are kept, since they mean descent.
  if (!metric_)
    r = VXUnitConverter::meterToFeet(r);
  r = roundedWhole(r);
  // The number style depends on the formatter's style, so it is chosen on each call. Styles other
  // than 0, 1 and 2 keep their grouping and fraction digits as set.
  if (style_ == 0) {
    setNumberStyle(Style::None);
    setMaximumFractionDigits(0);
  } else {
    setNumberStyle(Style::Decimal);
    if (style_ == 2 || style_ == 1) {
      setUsesGroupingSeparator(false);
      setExactFractionDigits(style_);
    }
  }
  // NaN gives a bare dash without a unit word.
  if (std::isnan(r))
    return std::string("-");
  return withUnit(stringFromNumber(static_cast<double>(r)), value);
}
