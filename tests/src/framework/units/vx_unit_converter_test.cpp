/*
 * Checks the unit converter's arithmetic and the texts it builds from speeds, durations, heights,
 * angles and dates. The plain tests compare numbers and fixed-format strings and need no set-up.
 * The tests on the fixture read localized strings, so they run with the app's resources as main
 * bundle, GMT and an English locale, and some switch to German halfway to show that the language
 * is looked up at each call. Table-driven tests pass one input through several formatters to show
 * where their rounding differs.
 */
#include "src/framework/units/vx_unit_converter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/foundation/clock.h"
#include "src/framework/units/vx_text_format.h"
#include "tests/src/framework/units/app_strings_fixture.h"

namespace {

using U = VXUnitConverter;

// EXPECT_FLOAT_EQ allows four units in the last place, while the one EXPECT_EQ here demands the
// exact float. Reordering the multiplication and division in milesToMeter could change the last
// bit and fail it.
TEST(VXUnitConverterTest, ConversionsUseSinglePrecisionFactors) {
  EXPECT_FLOAT_EQ(U::mpsToKph(2.7777778f), 10.0f);
  EXPECT_FLOAT_EQ(U::mpsToMph(1), 2.2369363f);
  EXPECT_FLOAT_EQ(U::kphToMps(36), 10.0f);
  EXPECT_FLOAT_EQ(U::mphToMps(10), 4.4704f);
  EXPECT_FLOAT_EQ(U::meterToFeet(100), 328.084f);
  EXPECT_FLOAT_EQ(U::meterToYards(100), 109.36133f);
  EXPECT_FLOAT_EQ(U::yardsToMeter(100), 91.44f);
  // Multiply first, then divide, all in float: 1 mile is 1609.344 m only to
  // about seven digits.
  EXPECT_EQ(U::milesToMeter(1), 1.0f * 5280.0f / 3.28084f);
  EXPECT_NEAR(U::milesToMeter(1), 1609.344f, 0.001f);
  EXPECT_NEAR(U::meterToMiles(1609.344f), 1.0f, 1e-6f);
  // 5280 / 3.28084 is 1609.3432, a little short of the exact mile.
  EXPECT_NEAR(U::pacePerMeterToPacePerMile(0.36f), 579.3638f, 0.0005f);
  // Pace is time over distance, so the conversion is a reciprocal: 1000 m / 360 s = 2.7777778 m/s.
  EXPECT_FLOAT_EQ(U::pacePerKMToMeterPerSeconds(360), 2.7777778f);
  EXPECT_FLOAT_EQ(U::lbToKg(100), 45.359236f);
  EXPECT_NEAR(U::kgToLb(70), 154.32358f, 1e-4f);
  EXPECT_NEAR(U::kgToSt(70), 11.023113f, 1e-5f);
  EXPECT_NEAR(U::stToKg(11.023113f), 70.0f, 1e-4f);
  EXPECT_FLOAT_EQ(U::feetToCm(6), 182.88f);
  EXPECT_FLOAT_EQ(U::cmToInch(2.54f), 1.0f);
  EXPECT_FLOAT_EQ(U::inchToCm(72), 182.88f);
  // -40 is where both scales meet: -40 * 1.8 + 32 = -40. A wrong factor or a wrong offset would
  // shift it.
  EXPECT_FLOAT_EQ(U::temperatureCtoF(-40), -40.0f);
  EXPECT_FLOAT_EQ(U::temperatureCtoF(100), 212.0f);
  EXPECT_NEAR(U::temperatureFtoC(212), 100.0f, 1e-4f);
}

// An absent volume stays absent instead of turning into 0, so callers can tell "no value" from
// "nothing drunk".
TEST(VXUnitConverterTest, VolumesAreDoublesAndKeepNil) {
  EXPECT_EQ(U::mlToOz(std::nullopt), std::nullopt);
  EXPECT_EQ(U::ozToMl(std::nullopt), std::nullopt);
  EXPECT_DOUBLE_EQ(*U::mlToOz(1000), 33.814);
  EXPECT_DOUBLE_EQ(*U::ozToMl(33.814), 1000);
}

TEST(VXUnitConverterTest, PacesRoundHalvesAwayFromZeroAndZeroSpeedGivesZero) {
  // A speed of zero would divide by zero. The result is defined as 0, which the pace texts then
  // show as 00:00.
  EXPECT_EQ(U::meterPerSecondToSecondsPerKilometer(0), 0);
  EXPECT_EQ(U::meterPerSecondToSecondsPerMile(0), 0);
  EXPECT_EQ(U::meterPerSecondToSecondsPerKilometer(2.7777778f), 360);
  // A mile is about 1609.34 m, and 1609.34 / 2.7777778 = 579.36, which rounds to 579.
  EXPECT_EQ(U::meterPerSecondToSecondsPerMile(2.7777778f), 579);
  // 1000 / 1.6 = 625 exactly; 1000 / 400 = 2.5 rounds up, -2.5 down.
  EXPECT_EQ(U::meterPerSecondToSecondsPerKilometer(400), 3);
  EXPECT_EQ(U::meterPerSecondToSecondsPerKilometer(-400), -3);
  EXPECT_EQ(U::roundToInt(2.5f), 3);
  EXPECT_EQ(U::roundToInt(-2.5f), -3);
  // A creeping speed saturates instead of overflowing.
  EXPECT_EQ(U::meterPerSecondToSecondsPerKilometer(1e-30f), INT32_MAX);
}

// Each formatter rounds the milliseconds to its own smallest unit. 29999 ms is 30 s to the nearest
// second but still 0 min to the nearest minute, so hh:mm must round from the milliseconds and not
// from already rounded seconds: 30 s would give 00:01.
TEST(VXUnitConverterTest, ClockTexts) {
  struct Case {
    std::int32_t ms;
    const char* full;
    const char* hhmmss;
    const char* hhmm;
    // Minutes are not carried into hours here: 4500000 ms is 4500 s and reads 75:00. The full form
    // instead adds an hour field once the rounded time reaches 3600 s.
    const char* mmss;
  };
  const Case cases[] = {
      {0, "00:00", "00:00:00", "00:00", "00:00"},
      {29999, "00:30", "00:00:30", "00:00", "00:30"},
      {30000, "00:30", "00:00:30", "00:01", "00:30"},
      {3599499, "59:59", "00:59:59", "01:00", "59:59"},
      {3599500, "01:00:00", "01:00:00", "01:00", "60:00"},
      {4500000, "01:15:00", "01:15:00", "01:15", "75:00"},
      {5400000, "01:30:00", "01:30:00", "01:30", "90:00"},
      {360000000, "100:00:00", "100:00:00", "100:00", "6000:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ms);
    EXPECT_EQ(U::stringFromDuration(c.ms), c.full);
    EXPECT_EQ(U::hhmmssStringFromDuration(c.ms), c.hhmmss);
    EXPECT_EQ(U::hhmmStringFromDuration(c.ms), c.hhmm);
    EXPECT_EQ(U::mmssStringFromDuration(c.ms), c.mmss);
  }
}

TEST(VXUnitConverterTest, PaceTexts) {
  EXPECT_EQ(U::meterPerSecondToPaceString(0, true), "00:00");
  EXPECT_EQ(U::meterPerSecondToPaceString(0, false), "00:00");
  EXPECT_EQ(U::meterPerSecondToPaceString(2.7777778f, true), "06:00");
  EXPECT_EQ(U::meterPerSecondToPaceString(2.7777778f, false), "09:39");
  // 1000 / 3 = 333.33 s, rounded to 333 s, which is 5 min 33 s.
  EXPECT_EQ(U::meterPerSecondToPaceString(3.0f, true), "05:33");
  // 1000 / 0.2 = 5000 s, past one hour, so the text gains an hour field: 1 h 23 min 20 s.
  EXPECT_EQ(U::meterPerSecondToPaceString(0.2f, true), "01:23:20");
}

TEST(VXUnitConverterTest, HeightAndAngleTexts) {
  // 180 / 2.54 = 70.87 inches, rounded to 71, which is 5 * 12 + 11. Rounding the total before
  // splitting it keeps the inches below 12.
  EXPECT_EQ(U::stringForHeight(180, false), "5' 11''");
  EXPECT_EQ(U::stringForHeight(152.4f, false), "5' 0''");
  EXPECT_EQ(U::stringForHeight(185, false), "6' 1''");
  EXPECT_EQ(U::stringForHeight(182.88f, false), "6' 0''");  // not 5' 12''
  // The fraction is split twice: 0.2082 * 60 = 12.492 gives 12 minutes, and 0.492 * 60 = 29.52
  // gives 29.5 seconds.
  EXPECT_EQ(U::displayStringForDegree(48.2082), "48\u00b0 12' 29.5''");
  EXPECT_EQ(U::displayStringForDegree(0), "0\u00b0 0' 0.0''");
}

TEST(VXUnitConverterTest, CountFormatsNeverReachPrintf) {
  EXPECT_EQ(vxFormatInt("%d minutes ago", 5), "5 minutes ago");
  EXPECT_EQ(vxFormatInt("vor %1$d Minuten", 5), "vor 5 Minuten");
  // One argument serves every integer placeholder in the format, so 7 appears twice, the first
  // time padded to two digits.
  EXPECT_EQ(vxFormatInt("%02d:%ld", 7), "07:7");
  // Only integer placeholders and %% are replaced. Handing %s, %@ or %n to printf with an integer
  // argument would be undefined, so they stay as literal text, as does a lone % at the end.
  EXPECT_EQ(vxFormatInt("100%% %s %@ %n %", 1), "100% %s %@ %n %");
}

class VXUnitConverterTextTest : public kv::test::AppStringsTest {};

// From one hour on the seconds are cut, not rounded: 7199 s is 1 hour 59 minutes, not 2 hours.
// Parts that are zero are left out, except that 0 s still needs a text.
TEST_F(VXUnitConverterTextTest, SpelledDurationsNeverShowSecondsNextToHours) {
  struct Case {
    std::int32_t seconds;
    const char* large;
    const char* medium;
  };
  const Case cases[] = {
      {0, "0 seconds", "0 sec"},
      {1, "1 second", "1 sec"},
      {59, "59 seconds", "59 sec"},
      {60, "1 minute", "1 min"},
      {61, "1 minute 1 second", "1 min 1 sec"},
      {3599, "59 minutes 59 seconds", "59 min 59 sec"},
      {3600, "1 hour", "1 hr"},
      {3601, "1 hour", "1 hr"},
      {3661, "1 hour 1 minute", "1 hr 1 min"},
      {7199, "1 hour 59 minutes", "1 hr 59 min"},
      {7200, "2 hours", "2 hrs"},
      {7260, "2 hours 1 minute", "2 hrs 1 min"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(U::largeStringForTimeInSeconds(c.seconds), c.large);
    EXPECT_EQ(U::mediumStringForTimeInSeconds(c.seconds), c.medium);
  }
  useGerman();
  EXPECT_EQ(U::largeStringForTimeInSeconds(3661), "1 Stunde 1 Minute");
  EXPECT_EQ(U::mediumStringForTimeInSeconds(7260), "2 Std. 1 Min.");
}

TEST_F(VXUnitConverterTextTest, AgeOfADate) {
  // Freezes the time, so the date built in ago() and the age worked out from it share the same now
  // and the boundary cases hold exactly.
  platform::ScopedVirtualClock clock(1700000000.0);
  auto ago = [](double seconds) {
    return U::creationStringForDate(platform::Date::now().addingTimeInterval(-seconds));
  };
  const double day = 86400;
  // A negative age means the date lies ahead of the clock; it gets its own text instead of a
  // negative count.
  EXPECT_EQ(ago(-1), "in the future!");
  EXPECT_EQ(ago(0), "< 1 minute ago");
  EXPECT_EQ(ago(59), "< 1 minute ago");
  EXPECT_EQ(ago(119), "1 minute ago");
  EXPECT_EQ(ago(120), "2 minutes ago");
  EXPECT_EQ(ago(3599), "59 minutes ago");
  EXPECT_EQ(ago(7199), "1 hour ago");
  EXPECT_EQ(ago(7200), "2 hours ago");
  EXPECT_EQ(ago(day), "1 day ago");
  EXPECT_EQ(ago(2 * day), "2 days ago");
  EXPECT_EQ(ago(7 * day), "1 week ago");
  EXPECT_EQ(ago(14 * day), "2 weeks ago");
  EXPECT_EQ(ago(35 * day), "1 month ago");
  // Ages are rounded down, with a month taken as 30 days: 59 days is still 1 month and 60 days is
  // 2.
  EXPECT_EQ(ago(59 * day), "1 month ago");
  EXPECT_EQ(ago(60 * day), "2 months ago");
  // A year counts as 360 days, twelve of those 30-day months, so 720 days already reads 2 years.
  EXPECT_EQ(ago(360 * day), "1 year ago");
  EXPECT_EQ(ago(720 * day), "2 years ago");
  useGerman();
  EXPECT_EQ(ago(120), "vor 2 Minuten");
  EXPECT_EQ(ago(720 * day), "vor 2 Jahren");
}

TEST_F(VXUnitConverterTextTest, MetricHeightUsesTheLocalizedUnit) {
  EXPECT_EQ(U::stringForHeight(180, true), "180 cm");
  EXPECT_EQ(U::stringForHeight(180.4f, true), "180 cm");
}

TEST_F(VXUnitConverterTextTest, DatesFollowTheLocaleShortStyles) {
  const std::int64_t t = 1700000000;  // 2023-11-14 22:13:20 UTC
  std::string date = U::getShortDateStringFromUnixTimestampSeconds(t);
  std::string time = U::getShortTimeStringFromUnixTimestampSeconds(t);
  std::string both = U::getShortDateAndTimeStringFromUnixTimestampSeconds(t);
  EXPECT_EQ(date, "11/14/23");
  // The time is checked in pieces, which leaves open what character the locale puts between the
  // digits and PM.
  EXPECT_NE(time.find("10:13"), std::string::npos);
  EXPECT_NE(time.find("PM"), std::string::npos);
  EXPECT_NE(both.find(date), std::string::npos);
  EXPECT_NE(both.find("10:13"), std::string::npos);
  useGerman();
  EXPECT_EQ(U::getShortDateStringFromUnixTimestampSeconds(t), "14.11.23");
  EXPECT_EQ(U::getShortTimeStringFromUnixTimestampSeconds(t), "22:13");
}

}  // namespace
