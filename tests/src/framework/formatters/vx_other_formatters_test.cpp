/*
 * Checks the exact text that the health, temperature, weight, clock and relative date formatters
 * return for numbers, empty values and dates. Several tests begin in English and call useGerman()
 * partway, so the order of lines matters: whatever follows that call is expected with German
 * units, separators and words. The relative date tests also fix the current time with a virtual
 * clock, which makes each age in seconds exact.
 */
#include "src/framework/formatters/vx_other_formatters.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/foundation/clock.h"
#include "platform/foundation/date_formatter.h"
#include "tests/src/framework/units/app_strings_fixture.h"

namespace {

using platform::Date;
using platform::Locale;
using platform::Value;

class OtherFormattersTest : public kv::test::AppStringsTest {};

TEST_F(OtherFormattersTest, HeartRateCaloriesAndCadence) {
  // The limit is applied before rounding: 9.9 would round to 10, yet it gives a dash, while 10
  // itself is shown.
  EXPECT_EQ(VXHeartrateFormatter().stringForObjectValue(9.9f), "-");
  EXPECT_EQ(VXHeartrateFormatter().stringForObjectValue(10), "10");
  EXPECT_EQ(VXHeartrateFormatter(1, true, true).stringForObjectValue(142.6f), "143 bpm");
  // Heart rate and cadence take no thousands separator, unlike calories, where 1234.4 becomes
  // 1,234.
  EXPECT_EQ(VXHeartrateFormatter().stringForObjectValue(1234), "1234");

  EXPECT_EQ(VXCaloriesFormatter(1, true, true).stringForObjectValue(1234.4), "1,234 cal");
  // Negative calories give no string at all, whereas negative cadence gives a dash, so callers
  // must handle both forms of "no value".
  EXPECT_EQ(VXCaloriesFormatter().stringForObjectValue(-1), std::nullopt);

  EXPECT_EQ(VXCadenceFormatter().stringForObjectValue(-1), "-");
  EXPECT_EQ(VXCadenceFormatter().stringForObjectValue(1234), "1234");
  EXPECT_EQ(VXCadenceFormatter(1, true, true).stringForObjectValue(88.4), "88 rpm");
  EXPECT_EQ(VXCadenceFormatter().components(1), std::nullopt);

  useGerman();
  // Only the unit text and the separator change with the language; the number is not converted.
  EXPECT_EQ(VXCaloriesFormatter(1, true, true).stringForObjectValue(1234.4), "1.234 kcal");
  EXPECT_EQ(VXHeartrateFormatter(1, true, true).stringForObjectValue(142.6f), "143 S/min");
}

TEST_F(OtherFormattersTest, DrinkVolume) {
  // The first argument sets the decimals, the second picks metric and a third appends the unit.
  // Input is in millilitres: 500 / 29.57 is about 16.9 fluid ounces.
  VXLiquidFormatter f(1, false);
  EXPECT_EQ(f.stringForObjectValue(500), "16.9");
  f.setShouldDisplayUnit(true);
  EXPECT_EQ(f.stringForObjectValue(500), "16.9 oz");
  EXPECT_EQ(f.stringForObjectValue(0), "-");
  EXPECT_EQ(f.stringForObjectValue(Value()), "-");
  f.setMetric(true);
  // Style 0 drops the decimals, so 1500.4 becomes 1,500, and style 2 pads 250 to 250.00.
  f.setStyle(0);
  EXPECT_EQ(f.stringForObjectValue(1500.4), "1,500 ml");
  f.setStyle(2);
  EXPECT_EQ(f.stringForObjectValue(250), "250.00 ml");
  useGerman();
  EXPECT_EQ(VXLiquidFormatter(2, true, true).stringForObjectValue(1500.4), "1.500,40 ml");
}

TEST_F(OtherFormattersTest, TemperatureRoundsDown) {
  EXPECT_EQ(VXTemperatureFormatter(1, true).stringForObjectValue(21.9), "21");
  // A negative value tells rounding down from truncation: -0.5 goes to -1, not to 0.
  EXPECT_EQ(VXTemperatureFormatter(1, true).stringForObjectValue(-0.5), "-1");
  // Conversion comes before rounding down: 21 * 1.8 + 32 = 69.8, shown as 69.
  EXPECT_EQ(VXTemperatureFormatter(1, false, true).stringForObjectValue(21), "69 \u00b0F");
  // With the unit switched on, an empty value keeps it after the dash.
  EXPECT_EQ(VXTemperatureFormatter(1, true, true).stringForObjectValue(Value()), "- \u00b0C");
  EXPECT_EQ(VXTemperatureFormatter(1, true).stringForObjectValue(Value()), "-");
}

TEST_F(OtherFormattersTest, WeightRoundsHalfUpInEachUnit) {
  // The value is in kilograms: 70 kg is about 154.32 pounds with unit 1 and 11.02 stone with unit
  // 2. The unknown unit 9 below falls back to kilograms.
  EXPECT_EQ(VXWeightFormatter::withWeightUnit(1, 1).stringForObjectValue(70), "154.3");
  EXPECT_EQ(VXWeightFormatter::withWeightUnit(1, 2).stringForObjectValue(70), "11.0");
  EXPECT_EQ(VXWeightFormatter::withWeightUnit(1, 2, true).stringForObjectValue(70), "11.0 st");
  EXPECT_EQ(VXWeightFormatter::withWeightUnit(1, 9, true).stringForObjectValue(70), "70.0 kg");
  // Half up where half-to-even would give 70.2.
  EXPECT_EQ(VXWeightFormatter().stringForObjectValue(70.25), "70.3");
  EXPECT_EQ(VXWeightFormatter(2, true, true).stringForObjectValue(-3.5), "-3.50 kg");
  EXPECT_EQ(VXWeightFormatter(1, false, true).stringForObjectValue(70), "154.3 lb");
  VXWeightFormatter f(0, true);
  // The unit set here overrides the metric choice made in the constructor; 100 kg is about 220.46
  // lb, cut to 220 by style 0.
  f.setWeightUnit(VXWeightFormatter::kPounds);
  f.setShouldDisplayUnit(true);
  EXPECT_EQ(f.stringForObjectValue(100), "220 lb");
  useGerman();
  EXPECT_EQ(VXWeightFormatter().stringForObjectValue(70.25), "70,3");
}

TEST_F(OtherFormattersTest, PlainClock) {
  DurationFormatter f;
  // Hours appear only from 3600 seconds on, and minutes then keep two digits. A negative duration
  // is shown as zero.
  EXPECT_EQ(f.stringForObjectValue(3599), "59:59");
  EXPECT_EQ(f.stringForObjectValue(3600), "1:00:00");
  EXPECT_EQ(f.stringForObjectValue(36000), "10:00:00");
  EXPECT_EQ(f.stringForObjectValue(-1), "00:00");
}

// Wednesday 2023-11-15 12:00 UTC.
constexpr double kFormatNow = 1700049600.0;

TEST_F(OtherFormattersTest, RelativeDatesToday) {
  platform::ScopedVirtualClock clock(kFormatNow);
  VXRelativeDateFormatter f;
  // Captures f by reference, so the same formatter serves both languages below.
  auto ago = [&](double seconds) { return f.stringForObjectValue(Date(kFormatNow - seconds)); };
  EXPECT_EQ(ago(30), "Right now");
  EXPECT_EQ(ago(60), "1 minute ago");
  EXPECT_EQ(ago(59 * 60), "59 minutes ago");
  // Ages round down to whole units: 90 minutes is one hour.
  EXPECT_EQ(ago(90 * 60), "1 hour ago");
  EXPECT_EQ(ago(5 * 3600), "5 hours ago");
  useGerman();
  EXPECT_EQ(ago(5 * 3600), "vor 5 Stunden");
  EXPECT_EQ(ago(30), "Gerade eben");
}

TEST_F(OtherFormattersTest, RelativeDatesOlderAndFuture) {
  platform::ScopedVirtualClock clock(kFormatNow);
  const double day = 86400;
  VXRelativeDateFormatter full;
  VXRelativeDateFormatter brief(platform::DateFormatter::Style::Short);
  EXPECT_EQ(full.stringForObjectValue(Date(kFormatNow - day)), "Yesterday");
  EXPECT_EQ(full.stringForObjectValue(Date(kFormatNow - 2 * day)), "2 days ago");
  // Three days back switches from a count to the weekday name, 14 days back to month and day, and
  // 400 days back, in another year, adds the year.
  EXPECT_EQ(full.stringForObjectValue(Date(kFormatNow - 3 * day)), "Sunday");
  EXPECT_EQ(brief.stringForObjectValue(Date(kFormatNow - 3 * day)), "Sun");
  EXPECT_EQ(full.stringForObjectValue(Date(kFormatNow - 14 * day)), "November 01");
  EXPECT_EQ(brief.stringForObjectValue(Date(kFormatNow - 14 * day)), "Nov 01");
  // A future date gets no relative wording, even when it is tomorrow.
  EXPECT_EQ(full.stringForObjectValue(Date(kFormatNow + day)), "November 16");
  EXPECT_EQ(full.stringForObjectValue(Date(kFormatNow - 400 * day)), "October 11, 2022");
  useGerman();
  VXRelativeDateFormatter german;
  EXPECT_EQ(german.stringForObjectValue(Date(kFormatNow - day)), "Gestern");
  EXPECT_EQ(german.stringForObjectValue(Date(kFormatNow - 3 * day)), "Sonntag");
  EXPECT_EQ(german.stringForObjectValue(Date(kFormatNow - 14 * day)), "01. November");
}

}  // namespace
