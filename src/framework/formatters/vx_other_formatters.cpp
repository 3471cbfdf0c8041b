/*
 * Turns heart rate, calories, cadence, drink volume, temperature, weight, dates and clock times
 * into display text. The measurement formatters follow one path: read the number, replace an
 * unusable one with "-" or no result where the type has such a rule, convert it if needed, then
 * pass the text from stringFromNumber to withUnit together with the original value. Their
 * constructors set up the number format, but volume and weight set their fraction digits again at
 * each call. Relative dates instead go through a chain of tests on the age of the date, whose
 * order matters.
 */
#include "src/framework/formatters/vx_other_formatters.h"

#include <cstdio>

#include "src/framework/formatters/vx_measurement_formatters.h"
#include "src/framework/helpers/date_utilities.h"
#include "src/framework/units/vx_text_format.h"
#include "src/framework/units/vx_unit_converter.h"

namespace {

using Style = platform::NumberFormatter::Style;
using Value = platform::Value;

}  // namespace

// Heart rate

VXHeartrateFormatter::VXHeartrateFormatter(std::int32_t style,
                                           bool isMetric,
                                           const std::optional<platform::Locale>& locale,
                                           bool usingUnit)
    : VXNumberFormatterBase(style, isMetric, locale, usingUnit) {
  useWholeNumbers(false);
}

std::optional<std::string> VXHeartrateFormatter::unit(const Value&) const {
  return vxLocalized("bpm", "unit bpm (beats per minute)");
}

std::optional<std::string> VXHeartrateFormatter::stringForObjectValue(const Value& value) {
  float bpm = value.floatValue();
  // The test is on the unrounded reading, so 9.6 still shows "-". The dash goes out without a
  // unit.
  if (bpm < 10.0f)
    return std::string("-");
  return withUnit(stringFromNumber(static_cast<double>(bpm)), value);
}

// Calories

VXCaloriesFormatter::VXCaloriesFormatter(std::int32_t style,
                                         bool isMetric,
                                         const std::optional<platform::Locale>& locale,
                                         bool usingUnit)
    : VXNumberFormatterBase(style, isMetric, locale, usingUnit) {
  // Calorie totals often reach the thousands, so grouping is turned on here, unlike for heart rate
  // and cadence.
  useWholeNumbers(true);
}

std::optional<std::string> VXCaloriesFormatter::unit(const Value&) const {
  return vxLocalized("cal", "unit cal (calories)");
}

std::optional<std::string> VXCaloriesFormatter::stringForObjectValue(const Value& value) {
  double kcal = value.doubleValue();
  // Zero is a valid total and is shown. A negative one gives no text at all, so the caller decides
  // what to put in its place.
  if (kcal < 0)
    return std::nullopt;
  return withUnit(stringFromNumber(kcal), value);
}

// Cadence

VXCadenceFormatter::VXCadenceFormatter(std::int32_t style,
                                       bool isMetric,
                                       const std::optional<platform::Locale>& locale,
                                       bool usingUnit)
    : VXNumberFormatterBase(style, isMetric, locale, usingUnit) {
  useWholeNumbers(false);
}

std::optional<std::string> VXCadenceFormatter::unit(const Value&) const {
  return vxLocalized("rpm", "unit rpm");
}

std::optional<std::string> VXCadenceFormatter::stringForObjectValue(const Value& value) {
  double rpm = value.doubleValue();
  // A cadence of 0 is a real reading and is printed as a number; only negative values become "-".
  if (rpm < 0)
    return std::string("-");
  return withUnit(stringFromNumber(rpm), value);
}

// Drink volume

VXLiquidFormatter::VXLiquidFormatter(std::int32_t style,
                                     bool isMetric,
                                     const std::optional<platform::Locale>& locale,
                                     bool usingUnit)
    : VXNumberFormatterBase(style, isMetric, locale, usingUnit) {
  setNumberStyle(Style::Decimal);
}

std::optional<std::string> VXLiquidFormatter::unit(const Value&) const {
  return metric_ ? vxLocalized("ml", "unit ml (milli liter)")
                 : vxLocalized("oz", "unit oz (US fluid ounces)");
}

std::optional<std::string> VXLiquidFormatter::stringForObjectValue(const Value& value) {
  // Stays empty when the value isn't a number, so that a missing volume can be told from a
  // measured one.
  std::optional<double> amount;
  if (value.isNumber())
    amount = value.doubleValue();
  if (!metric_)
    amount = VXUnitConverter::mlToOz(amount);
  // Written as a negated "greater than" so that NaN is caught too; a test for <= 0 would let it
  // through.
  if (!amount || !(*amount > 0))
    return std::string("-");
  // setStyle can change the style after construction, so the digits are worked out again before
  // each number is printed.
  setFractionDigitsByStyle();
  return withUnit(stringFromNumber(*amount), value);
}

// Temperature

VXTemperatureFormatter::VXTemperatureFormatter(std::int32_t style,
                                               bool isMetric,
                                               const std::optional<platform::Locale>& locale,
                                               bool usingUnit)
    : VXNumberFormatterBase(style, isMetric, locale, usingUnit) {
  useWholeNumbers(false);
  // Floor goes down for negative values too, so -0.5 becomes -1 and not 0.
  setRoundingMode(RoundingMode::Floor);
}

std::optional<std::string> VXTemperatureFormatter::unit(const Value&) const {
  return metric_ ? vxLocalized("\u00b0C") : vxLocalized("\u00b0F");
}

std::optional<std::string> VXTemperatureFormatter::stringForObjectValue(const Value& value) {
  // Zero and negative temperatures are valid, so only a value that isn't a number counts as
  // missing. Unlike the other dashes here, this one goes through withUnit.
  if (!value.isNumber())
    return withUnit("-", value);
  float t = value.floatValue();
  // The conversion has to come before the rounding: 21.9 °C is 71.42 °F and shows 71, while
  // rounding down first would give 69.8 and show 69.
  if (!metric_)
    t = VXUnitConverter::temperatureCtoF(t);
  return withUnit(stringFromNumber(static_cast<double>(t)), value);
}

// Weight

VXWeightFormatter::VXWeightFormatter(UnitTag,
                                     std::int32_t style,
                                     std::uint64_t weightUnit,
                                     const std::optional<platform::Locale>& locale,
                                     bool usingUnit)
    : VXNumberFormatterBase(style, weightUnit == kKilograms, locale, usingUnit),
      weightUnit_(weightUnit) {
  setNumberStyle(Style::Decimal);
  setRoundingMode(RoundingMode::HalfUp);
  setRoundingIncrement(0.0001);
}

std::optional<std::string> VXWeightFormatter::unit(const Value&) const {
  if (weightUnit_ == kPounds)
    return vxLocalized("lb", "unit lb (pound)");
  if (weightUnit_ == kStones)
    return vxLocalized("st", "unit st (stones)");
  // Any other unit value counts as kilograms. stringForObjectValue leaves the number unconverted
  // in the same case, so label and number agree.
  return vxLocalized("kg", "unit kg (kilogram)");
}

std::optional<std::string> VXWeightFormatter::stringForObjectValue(const Value& value) {
  float kg = value.floatValue();
  float shown = kg;
  // Goes by weightUnit_ and not by metric_, which can't tell pounds from stones and isn't updated
  // by setWeightUnit. For 70 kg this gives about 154.3 lb or 11.0 st.
  if (weightUnit_ == kPounds)
    shown = VXUnitConverter::kgToLb(kg);
  else if (weightUnit_ == kStones)
    shown = VXUnitConverter::kgToSt(kg);
  setFractionDigitsByStyle();
  return withUnit(stringFromNumber(static_cast<double>(shown)), value);
}

// Relative date

VXRelativeDateFormatter::VXRelativeDateFormatter(Style dateStyle) {
  // The style is read back later through dateStyle() to choose between short and full weekday and
  // month names.
  setDateStyle(dateStyle);
}

std::string VXRelativeDateFormatter::stringForObjectValue(platform::Date date) {
  // Must come first: a later time today would also pass isToday, and its negative age would read
  // as "Right now".
  if (VXDateUtilities::isInFuture(date))
    return normalStringFromDate(date);
  // Minutes and hours are used only within the same calendar day. At 00:30, a date from 23:50 is
  // "Yesterday", not 40 minutes ago.
  if (VXDateUtilities::isToday(date)) {
    double t = platform::Date::now().timeIntervalSince(date);
    if (t < 60)
      return vxLocalized("Right now");
    // Truncates, so an age of 119 seconds is still 1 minute.
    std::int64_t m = static_cast<std::int64_t>(t / 60);
    if (m == 1)
      return vxLocalized("1 minute ago");
    if (m <= 59)
      return vxFormatInt(vxLocalized("%d minutes ago"), m);
    if (m <= 119)
      return vxLocalized("1 hour ago");
    // m is at least 120 here, so the plural fits; 179 minutes give 2 hours.
    return vxFormatInt(vxLocalized("%d hours ago"), m / 60);
  }
  if (VXDateUtilities::isYesterday(date))
    return vxLocalized("Yesterday");
  if (VXDateUtilities::isTwoDaysAgo(date))
    return vxLocalized("2 days ago");
  // This window is 168 hours back from now, not whole days. On a Wednesday at 10:00, the previous
  // Wednesday at 11:00 still gets its weekday name, but at 09:00 it gets day and month.
  if (VXDateUtilities::isInLastSevenDays(date)) {
    auto names =
        dateStyle() == Style::Short ? shortStandaloneWeekdaySymbols() : standaloneWeekdaySymbols();
    // Weekdays count from 1 for Sunday, while the name list starts at index 0. An index outside
    // the list falls through to the plain date.
    std::int64_t index = VXDateUtilities::weekday(date) - 1;
    if (index >= 0 && index < static_cast<std::int64_t>(names.size()))
      return names[static_cast<size_t>(index)];
  }
  return normalStringFromDate(date);
}

std::string VXRelativeDateFormatter::normalStringFromDate(platform::Date date) {
  // The template only names the fields wanted. Their order and separators come from the locale, so
  // the hyphens needn't appear in the result.
  std::string templ = dateStyle() == Style::Short ? "dd-MMM" : "dd-MMMM";
  if (!VXDateUtilities::isThisYear(date))
    templ += "-yyyy";
  // Set at every call, because whether the year is included depends on the date being printed.
  setDateFormat(dateFormatFromTemplate(templ, platform::Locale::current()));
  return stringFromDate(date);
}

// Plain clock

std::string DurationFormatter::stringForObjectValue(const Value& value) const {
  std::int32_t v = value.intValue();
  // Negative input gives the same text as zero.
  if (v < 0)
    return "00:00";
  auto [h, m, s] = VXDurationFormatter::split(v);
  char buf[64];
  // Hours appear only from 3600 seconds on, and without padding: 3599 gives "59:59" and 3600 gives
  // "1:00:00".
  if (h >= 1)
    std::snprintf(buf, sizeof buf, "%d:%02d:%02d", h, m, s);
  else
    std::snprintf(buf, sizeof buf, "%02d:%02d", m, s);
  return buf;
}
