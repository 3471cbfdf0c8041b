/*
 * Fixes the text that the measurement formatters give for metric and imperial users. A case
 * typically builds a formatter from a style, a unit system and a flag for showing the unit, passes
 * a value in a base unit such as metres, seconds or seconds per metre, and compares the text.
 * Input without a proper text gives std::nullopt, an empty string or a dash, depending on the
 * formatter. The texts also depend on the current language, which a test may switch, and one test
 * changes the user settings.
 */
#include "src/framework/formatters/vx_measurement_formatters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "src/framework/settings/vx_settings.h"
#include "src/framework/units/vx_unit_settings.h"
#include "tests/src/framework/units/app_strings_fixture.h"

namespace {

using platform::Locale;
using platform::Value;
using Components = std::optional<std::vector<std::int64_t>>;

// The base fixture provides the app's strings and useGerman(), which switches the language within
// a test.
class MeasurementFormattersTest : public kv::test::AppStringsTest {};

TEST_F(MeasurementFormattersTest, DistanceByStyleAndUnitSystem) {
  struct Case {
    std::int32_t style;
    bool metric;
    double metres;
    std::optional<std::string> text;
  };
  // The style sets the decimals of the large unit: 12345 m reads 12 km at style 0 and 12.3 km at
  // style 1, while metres and feet stay whole. 1000 m is 3,280.8 ft, less than a mile, so it reads
  // 3,281 ft. A negative distance has no text.
  const Case cases[] = {
      {1, true, 850, "850 m"},     {1, true, 1000, "1.0 km"},    {1, true, 12345, "12.3 km"},
      {1, true, -1, std::nullopt}, {2, true, 1500, "1.50 km"},   {2, true, 999, "999 m"},
      {0, true, 12345, "12 km"},   {1, false, 1000, "3,281 ft"}, {1, false, 2000, "1.2 mi"},
      {2, false, 1610, "1.00 mi"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.metres);
    VXDistanceFormatter f(c.style, c.metric, true);
    EXPECT_EQ(f.stringForObjectValue(c.metres), c.text);
  }
  // The third argument turns the unit on; left out, just the number is shown.
  VXDistanceFormatter noUnit(1, true);
  EXPECT_EQ(noUnit.stringForObjectValue(12345.0), "12.3");
}

// The unit is chosen by the value as the small unit shows it (whole metres or feet): what rounds
// to 1,000 m or 5,280 ft reads in kilometres or miles, a mile stored in single precision too.
TEST_F(MeasurementFormattersTest, DistanceUnitBoundariesAfterRounding) {
  struct Case {
    bool metric;
    double metres;
    const char* style1;
    const char* style2;
  };
  const float storedMile = 1609.344f;  // 1609.3439941...
  // 1609.0 m is 5,278.9 ft, rounds to 5,279 and stays in feet, while 1609.2 m rounds up to a full
  // mile. In metric, 999.4 m and 999.6 m fall on the two sides of the limit in the same way.
  const Case cases[] = {
      {false, storedMile, "1.0 mi", "1.00 mi"}, {false, 1609.344, "1.0 mi", "1.00 mi"},
      {false, 1609.2, "1.0 mi", "1.00 mi"},  // 5,279.5 ft would show as 5,280 ft
      {false, 1609.0, "5,279 ft", "5,279 ft"},  {false, 5000, "3.1 mi", "3.11 mi"},
      {true, 999.4, "999 m", "999 m"},          {true, 999.6, "1.0 km", "1.00 km"},
      {true, 1000, "1.0 km", "1.00 km"},        {true, 4999.6, "5.0 km", "5.00 km"},
      {true, 5000, "5.0 km", "5.00 km"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.metres) + (c.metric ? " metric" : " imperial"));
    VXDistanceFormatter one(1, c.metric, true);
    VXDistanceFormatter two(2, c.metric, true);
    EXPECT_EQ(one.stringForObjectValue(c.metres), c.style1);
    EXPECT_EQ(two.stringForObjectValue(c.metres), c.style2);
    // The expected unit is the last word of the expected text, so unit() has to choose by the same
    // rounding as the text does.
    EXPECT_EQ(one.unit(c.metres),
              std::string(c.style1).substr(std::string(c.style1).rfind(' ') + 1));
  }
}

TEST_F(MeasurementFormattersTest, CallersPassTheUsersUnitSystem) {
  auto user = VXSettings::settings();
  user->set(settings::isMetric, false);
  VXDistanceFormatter f(1, user->get(settings::isMetric), true);
  EXPECT_EQ(f.stringForObjectValue(1000.0), "3,281 ft");
  user->set(settings::isMetric, true);
  // The formatter never reads the setting itself.
  EXPECT_EQ(f.stringForObjectValue(1000.0), "3,281 ft");
  f.setMetric(user->get(settings::isMetric));
  EXPECT_EQ(f.stringForObjectValue(1000.0), "1.0 km");
  // Takes the value back out so that it cannot leak into a later test. The checks above are
  // EXPECT, which do not return early on failure, so this line is still reached.
  user->remove(settings::isMetric);
}

TEST_F(MeasurementFormattersTest, DistanceUnitWordsAndOverrides) {
  VXDistanceFormatter f(1, true, true);
  EXPECT_EQ(f.unit(999.0), "m");
  EXPECT_EQ(f.unit(1000.0), "km");
  f.setShowInLargeUnitOnly(true);
  EXPECT_EQ(f.stringForObjectValue(300.0), "0.3 km");
  EXPECT_EQ(f.unit(300.0), "km");
  // Switched off before the small-unit flag goes on, so that the two overrides are not set
  // together.
  f.setShowInLargeUnitOnly(false);
  f.setShowInSmallUnitOnly(true);
  EXPECT_EQ(f.stringForObjectValue(12345.0), "12,345 m");
  // unit: ignores the small-unit override.
  EXPECT_EQ(f.unit(12345.0), "km");
  f.setMetric(false);
  // 1000 m is 3,281 ft and 1700 m is about 1.06 miles. The small-unit flag is still set here, yet
  // 1700 m gives mi.
  EXPECT_EQ(f.unit(1000.0), "ft");
  EXPECT_EQ(f.unit(1700.0), "mi");
  // A distance has no parts to split into, unlike a duration, a pace or a height in feet.
  EXPECT_EQ(f.components(1000.0), std::nullopt);
}

TEST_F(MeasurementFormattersTest, DistanceCapsMetricAndInWholeHundredsOfMiles) {
  VXDistanceFormatter metric(1, true, true);
  metric.setMaxDistance(500000);
  // Above the limit the text shows the limit itself behind a > sign; 400 km is below it and
  // appears as it is.
  EXPECT_EQ(metric.stringForObjectValue(600000.0), "> 500.0 km");
  EXPECT_EQ(metric.stringForObjectValue(400000.0), "400.0 km");
  VXDistanceFormatter imperial(1, false, true);
  // 500 km is 310.7 miles, and the cap works in steps of 100 miles: 350 lies in the same hundred
  // and is shown in full, 450 lies in the next one and becomes > 400.0 mi.
  imperial.setMaxDistance(500000);
  EXPECT_EQ(imperial.stringForObjectValue(450 * 1609.344), "> 400.0 mi");
  EXPECT_EQ(imperial.stringForObjectValue(350 * 1609.344), "350.0 mi");
  imperial.setMaxDistance(100000);  // 62 miles: no cap at all
  EXPECT_EQ(imperial.stringForObjectValue(450 * 1609.344), "450.0 mi");
}

TEST_F(MeasurementFormattersTest, DistanceInTwoLocalesAndLanguages) {
  VXDistanceFormatter english(1, true, Locale("en_US"), true);
  EXPECT_EQ(english.stringForObjectValue(1234567.0), "1,234.6 km");
  useGerman();
  VXDistanceFormatter current(2, true, true);
  // 1234.567 km rounds to two decimals, and German swaps the roles of point and comma.
  EXPECT_EQ(current.stringForObjectValue(1234567.0), "1.234,57 km");
  // A given locale replaces the current one for separators only.
  VXDistanceFormatter given(2, true, Locale("en_US"), true);
  EXPECT_EQ(given.stringForObjectValue(1234567.0), "1,234.57 km");
}

TEST_F(MeasurementFormattersTest, DurationStyles) {
  struct Case {
    std::int32_t style;
    std::int32_t seconds;
    const char* text;
  };
  // Style 0 shows hours only when there are any, style 1 pads all three parts, and style 2 uses
  // words and leaves out zero parts unless the whole duration is zero. In these three a negative
  // duration reads as zero. Style 3 has no format and gives an empty string, not std::nullopt.
  const Case cases[] = {
      {0, 59, "00:59"},
      {0, 3600, "1:00:00"},
      {0, 36000, "10:00:00"},
      {0, -5, "00:00"},
      {1, 59, "00:00:59"},
      {1, -5, "00:00:00"},
      {2, 0, "0 seconds"},
      {2, -5, "0 seconds"},
      {2, 1, "1 second"},
      {2, 60, "1 minute"},
      {2, 3661, "1 hour 1 minute 1 second"},
      {2, 3605, "1 hour 5 seconds"},
      {2, 7320, "2 hours 2 minutes"},
      {3, 60, ""},
      {3, -5, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.style << " " << c.seconds);
    VXDurationFormatter f(c.style, true);
    EXPECT_EQ(f.stringForObjectValue(c.seconds), c.text);
  }
  VXDurationFormatter f;
  // 3661 = 3600 + 60 + 1. A negative duration has no components, although its text reads as zero.
  EXPECT_EQ(f.components(3661), Components({1, 1, 1}));
  EXPECT_EQ(f.components(-1), std::nullopt);
  EXPECT_EQ(f.unit(1), std::nullopt);
  useGerman();
  EXPECT_EQ(VXDurationFormatter(2, true).stringForObjectValue(3661), "1 Stunde 1 Minute 1 Sekunde");
}

TEST_F(MeasurementFormattersTest, PaceStylesAndUnits) {
  VXPaceFormatter clock(0, true);
  // Pace comes in seconds per metre: 0.36 is 360 s per kilometre, or 06:00. Minutes are not
  // carried into hours, so 4500 s per kilometre reads 75:00.
  EXPECT_EQ(clock.stringForObjectValue(0.36f), "06:00");
  EXPECT_EQ(clock.stringForObjectValue(4.5f), "75:00");
  EXPECT_EQ(clock.stringForObjectValue(-0.1f), std::nullopt);
  // A standing start has no pace to show.
  EXPECT_EQ(clock.stringForObjectValue(std::numeric_limits<float>::infinity()), std::nullopt);
  EXPECT_EQ(VXPaceFormatter(0, true, true).stringForObjectValue(0.36f), "06:00 min/km");
  // 0.36 * 1609.344 is 579.4 s per mile, which is 9 minutes and 39 seconds.
  EXPECT_EQ(VXPaceFormatter(0, false, true).stringForObjectValue(0.36f), "09:39 min/mi");
  EXPECT_EQ(VXPaceFormatter(1, true).stringForObjectValue(0.365f), "6 m 5 s");
  // 45 s per kilometre is less than a minute, so the minutes part is left out.
  EXPECT_EQ(VXPaceFormatter(1, true).stringForObjectValue(0.045f), "45 s");
  EXPECT_EQ(VXPaceFormatter(2, true, true).stringForObjectValue(0.365f),
            "6 minutes 5 seconds min/km");
  // An unknown style gives no text at all here, while the duration formatter gives an empty
  // string.
  EXPECT_EQ(VXPaceFormatter(3, true).stringForObjectValue(0.36f), std::nullopt);
  EXPECT_EQ(clock.components(0.365f), Components({6, 5}));
  EXPECT_EQ(clock.components(-1.0f), std::nullopt);
}

TEST_F(MeasurementFormattersTest, SpeedElevationAndHeight) {
  // The input is in metres per second: 2.7777778 * 3.6 is 10 kph, and the same speed is 6.21 mph.
  EXPECT_EQ(VXSpeedFormatter(1, true, true).stringForObjectValue(2.7777778f), "10.0 kph");
  EXPECT_EQ(VXSpeedFormatter(2, false, true).stringForObjectValue(2.7777778f), "6.21 mph");
  EXPECT_EQ(VXSpeedFormatter(0, true).stringForObjectValue(2.7777778f), "10");
  EXPECT_EQ(VXSpeedFormatter(1, true).stringForObjectValue(-1.0f), std::nullopt);

  EXPECT_EQ(VXElevationFormatter(1, false, true).stringForObjectValue(100), "328 ft");
  EXPECT_EQ(VXElevationFormatter(2, true, true).stringForObjectValue(1234), "1,234 m");
  // Unlike a speed, an elevation may be negative: -100 m is -328 ft. A missing elevation is marked
  // by kUndefinedValue instead.
  EXPECT_EQ(VXElevationFormatter(1, false).stringForObjectValue(-100), "-328");
  EXPECT_EQ(VXElevationFormatter(1, true).stringForObjectValue(kUndefinedValue), std::nullopt);

  VXHeightFormatter feet(0, false, true);
  // 180 cm is 70.87 inches, rounded to 71 = 5 * 12 + 11.
  EXPECT_EQ(feet.stringForObjectValue(180.0f), "5 ' 11 ''");
  // 182.5 cm is 71.85 inches. The total is rounded to 72 before it is split; splitting first would
  // leave 5 feet and 12 inches.
  EXPECT_EQ(feet.stringForObjectValue(182.5f), "6 ' 0 ''");
  EXPECT_EQ(feet.components(180.0f), Components({5, 11}));
  EXPECT_EQ(VXHeightFormatter(1, false).stringForObjectValue(180.0f), "5 ft 11 ''");
  EXPECT_EQ(VXHeightFormatter(3, false).stringForObjectValue(180.0f), std::nullopt);
  EXPECT_EQ(VXHeightFormatter(1, true, true).stringForObjectValue(180.0f), "180.0 cm");
  // A height in centimetres is a single number, so it has no components.
  EXPECT_EQ(VXHeightFormatter(1, true).components(180.0f), std::nullopt);
  EXPECT_EQ(VXHeightFormatter(1, true).stringForObjectValue(-1.0f), std::nullopt);
}

TEST_F(MeasurementFormattersTest, GradeInDegreesAndPercent) {
  // The input is in degrees, and the third argument picks the output: 1 is percent, 0 is degrees.
  // 45 degrees has a tangent of 1, hence 100 %. At 89.9 degrees the tangent is about 573, or
  // 57,300 %, which is cut to 999 in either direction.
  EXPECT_EQ(VXGradeFormatter(0, true, 1, true).stringForObjectValue(45.0f), "100 %");
  EXPECT_EQ(VXGradeFormatter(0, true, 1, true).stringForObjectValue(89.9f), "999 %");
  EXPECT_EQ(VXGradeFormatter(0, true, 1, true).stringForObjectValue(-89.9f), "-999 %");
  EXPECT_EQ(VXGradeFormatter(1, true, 1, true).stringForObjectValue(45.0f), "100.0 %");
  EXPECT_EQ(VXGradeFormatter(2, true, 0, true).stringForObjectValue(5.0f), "5.00\u00b0");
  // Halves away from zero, and no negative zero.
  EXPECT_EQ(VXGradeFormatter(0, true, 0, false).stringForObjectValue(2.5f), "3");
  EXPECT_EQ(VXGradeFormatter(0, true, 0, false).stringForObjectValue(-2.5f), "-3");
  EXPECT_EQ(VXGradeFormatter(0, true, 0, false).stringForObjectValue(-0.2f), "0");
  // NaN gets a dash instead of std::nullopt.
  EXPECT_EQ(VXGradeFormatter(0, true).stringForObjectValue(std::nanf("")), "-");
  EXPECT_EQ(VXGradeFormatter(0, true).unit(1.0f), "\u00b0");
}

TEST_F(MeasurementFormattersTest, RateOfClimb) {
  // The input is in metres per second and the output per minute: 0.25 * 60 = 15.
  EXPECT_EQ(VXRateOfClimbFormatter(0, true).stringForObjectValue(0.25f), "15");
  EXPECT_EQ(VXRateOfClimbFormatter(0, true, true).stringForObjectValue(0.25f), "15 m/min");
  // 15 m/min is 49.2 ft/min. The rate is rounded to a whole number before the decimals of the
  // style are added, hence 49.0.
  EXPECT_EQ(VXRateOfClimbFormatter(1, false, true).stringForObjectValue(0.25f), "49.0 ft/min");
  // -0.06 m/min rounds to zero in the same way, and the minus sign is dropped.
  EXPECT_EQ(VXRateOfClimbFormatter(2, true).stringForObjectValue(-0.001f), "0.00");
  // No grouping in any style.
  EXPECT_EQ(VXRateOfClimbFormatter(1, true).stringForObjectValue(100.0f), "6000.0");
  EXPECT_EQ(VXRateOfClimbFormatter(0, true).stringForObjectValue(std::nanf("")), "-");
}

}  // namespace
