#include "src/metrics/sun/sun_statistic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/foundation/calendar.h"
#include "platform/foundation/locale.h"

namespace kv::test {
namespace {

platform::Date utc(int y, int m, int d, int h = 12, int min = 0) {
  platform::Calendar calendar(platform::Locale::current(), platform::TimeZone::gmt());
  platform::DateComponents c;
  c.year = y;
  c.month = m;
  c.day = d;
  c.hour = h;
  c.minute = min;
  c.second = 0;
  return *calendar.dateFromComponents(c);
}

// Minutes after local midnight of the instant in the zone.
int localMinutes(platform::Date date, const platform::TimeZone& zone) {
  platform::Calendar calendar(platform::Locale::current(), zone);
  auto c = calendar.components(platform::kCalendarUnitHour | platform::kCalendarUnitMinute, date);
  return static_cast<int>(c.hour * 60 + c.minute);
}

TEST(SunStatistic, EquinoxOnTheEquator) {
  double rise = 0, set = 0;
  EXPECT_EQ(sunriset(2014, 3, 20, 0, 0, -35.0 / 60.0, true, rise, set), 0);
  EXPECT_NEAR(rise, 6.068, 0.001);
  EXPECT_NEAR(set, 18.182, 0.001);
  EXPECT_NEAR((rise + set) / 2, 12.125, 0.001);
  SunStatistic sun(utc(2014, 3, 20), std::nullopt);
  EXPECT_EQ(sun.sunriseDate().timeIntervalSince1970(),
            utc(2014, 3, 20, 6, 4).timeIntervalSince1970());
  EXPECT_EQ(sun.sunsetDate().timeIntervalSince1970(),
            utc(2014, 3, 20, 18, 10).timeIntervalSince1970());
}

TEST(SunStatistic, PolarDayAndNight) {
  double rise = 0, set = 0;
  EXPECT_EQ(sunriset(2014, 6, 21, 15.6, 78.2, -35.0 / 60.0, true, rise, set), 1);
  EXPECT_NEAR(set - rise, 24.0, 1e-9);
  EXPECT_EQ(sunriset(2014, 12, 21, 15.6, 78.2, -35.0 / 60.0, true, rise, set), -1);
  EXPECT_EQ(rise, set);
  SunStatistic polarDay(utc(2014, 6, 21), platform::Location(78.2, 15.6), "SJ");
  EXPECT_EQ(polarDay.polarState(), 1);
  EXPECT_NEAR(polarDay.sunsetDate().timeIntervalSince1970() -
                  polarDay.sunriseDate().timeIntervalSince1970(),
              86400, 60);
}

TEST(SunStatistic, PublishedLocalTimes) {
  struct Case {
    const char* name;
    double latitude, longitude;
    const char* country;
    int riseMinutes, setMinutes;  // local time
  };
  // 21 June 2024.
  for (const Case& c :
       std::vector<Case>{{"Mumbai", 19.0760, 72.8777, "IN", 6 * 60 + 2, 19 * 60 + 18},
                         {"Berlin", 52.5200, 13.4050, "DE", 4 * 60 + 43, 21 * 60 + 33}}) {
    SCOPED_TRACE(c.name);
    SunStatistic sun(utc(2024, 6, 21, 10), platform::Location(c.latitude, c.longitude), c.country);
    EXPECT_NEAR(localMinutes(sun.sunriseDate(), sun.timeZone()), c.riseMinutes, 2);
    EXPECT_NEAR(localMinutes(sun.sunsetDate(), sun.timeZone()), c.setMinutes, 2);
    EXPECT_FALSE(sun.sunriseAsString().empty());
  }
}

TEST(SunStatistic, TheDayIsThePositionsDay) {
  // 23:30 UT on 20 June is already 21 June in Mumbai.
  SunStatistic sun(utc(2024, 6, 20, 23, 30), platform::Location(19.076, 72.8777), "IN");
  platform::Calendar mumbai(platform::Locale::current(), sun.timeZone());
  EXPECT_EQ(mumbai.component(platform::kCalendarUnitDay, sun.sunriseDate()), 21);
}

TEST(SunStatistic, ZoneOfAPosition) {
  struct Case {
    double latitude, longitude;
    const char* country;
    const char* zone;
  };
  for (const Case& c : std::vector<Case>{{52.52, 13.405, "DE", "Europe/Berlin"},
                                         {19.076, 72.8777, "IN", "Asia/Kolkata"},
                                         {38.7223, -9.1393, "PT", "Europe/Lisbon"},
                                         // Badajoz lies nearer Lisbon than Madrid: the
                                         // country decides.
                                         {38.8794, -6.9707, "ES", "Europe/Madrid"},
                                         {38.8794, -6.9707, "", "Europe/Lisbon"},
                                         {40.7128, -74.006, "US", "America/New_York"},
                                         {40.7128, -74.006, "XX", "America/New_York"}}) {
    auto zone = VXTimeZoneForPosition(c.latitude, c.longitude, c.country);
    ASSERT_TRUE(zone.has_value()) << c.zone;
    EXPECT_EQ(zone->name(), c.zone) << c.country;
  }
  VXSetZoneTablePath("/nonexistent/zone1970.tab");
  EXPECT_FALSE(VXTimeZoneForPosition(52.52, 13.405, "DE").has_value());
  VXSetZoneTablePath("/usr/share/zoneinfo/zone1970.tab");
}

}  // namespace
}  // namespace kv::test
