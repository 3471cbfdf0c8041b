/*
 * Tests the sunrise and sunset calculation at three levels: the bare function that works in UT
 * hours, the class that turns its result into instants on the local day, and the lookup that picks
 * a time zone from a position and a country code. Most place tests read the instants back in the
 * zone the class chose, so a wrong day shows up as well as a wrong time. Two tests point the
 * lookup at another table file and must set the usual path again, because that path outlives the
 * test.
 */
#include "src/metrics/sun/sun_statistic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/calendar.h"
#include "platform/foundation/locale.h"
#include "tests/support/temp_dir.h"

namespace kv::test {
namespace {

// Builds the instant in a GMT calendar, so the machine's own zone has no influence. The result is
// dereferenced without a check, so callers must pass a date that exists.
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
  // Longitude comes before latitude here, the reverse of platform::Location. The altitude of
  // -35/60 degree is the usual allowance for refraction at the horizon.
  EXPECT_EQ(sunriset(2014, 3, 20, 0, 0, -35.0 / 60.0, true, rise, set), 0);
  EXPECT_NEAR(rise, 6.068, 0.001);
  EXPECT_NEAR(set, 18.182, 0.001);
  EXPECT_NEAR((rise + set) / 2, 12.125, 0.001);
  // Without a position the class gives the times of 0, 0 in UT, cut to whole minutes: 18.182 h is
  // 18:10.9 and becomes 18:10, not 18:11.
  SunStatistic sun(utc(2014, 3, 20), std::nullopt);
  EXPECT_EQ(sun.sunriseDate().timeIntervalSince1970(),
            utc(2014, 3, 20, 6, 4).timeIntervalSince1970());
  EXPECT_EQ(sun.sunsetDate().timeIntervalSince1970(),
            utc(2014, 3, 20, 18, 10).timeIntervalSince1970());
}

TEST(SunStatistic, PolarDayAndNight) {
  double rise = 0, set = 0;
  // The return value tells the cases apart: 0 for a normal day, 1 for a sun that stays up, -1 for
  // one that stays down. Rise and set are then 24 hours apart or equal.
  EXPECT_EQ(sunriset(2014, 6, 21, 15.6, 78.2, -35.0 / 60.0, true, rise, set), 1);
  EXPECT_NEAR(set - rise, 24.0, 1e-9);
  EXPECT_EQ(sunriset(2014, 12, 21, 15.6, 78.2, -35.0 / 60.0, true, rise, set), -1);
  EXPECT_EQ(rise, set);
  SunStatistic polarDay(utc(2014, 6, 21), platform::Location(78.2, 15.6), "SJ");
  EXPECT_EQ(polarDay.polarState(), 1);
  // Both instants are whole minutes, so their distance may miss 86400 s by up to one minute.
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
    // 10:00 UT is 15:30 in Mumbai and 12:00 in Berlin, so it is 21 June in both places.
    SunStatistic sun(utc(2024, 6, 21, 10), platform::Location(c.latitude, c.longitude), c.country);
    EXPECT_NEAR(localMinutes(sun.sunriseDate(), sun.timeZone()), c.riseMinutes, 2);
    EXPECT_NEAR(localMinutes(sun.sunsetDate(), sun.timeZone()), c.setMinutes, 2);
    EXPECT_FALSE(sun.sunriseAsString().empty());
  }
}

TEST(SunStatistic, TheDayIsThePositionsDay) {
  // 23:30 UT on 20 June is already 21 June in Mumbai.
  SunStatistic sun(utc(2024, 6, 20, 23, 30), platform::Location(19.076, 72.8777), "IN");
  // The day has to be read in the position's own zone. Taking the UT date of the argument instead
  // would give the sunrise of the 20th.
  platform::Calendar mumbai(platform::Locale::current(), sun.timeZone());
  EXPECT_EQ(mumbai.component(platform::kCalendarUnitDay, sun.sunriseDate()), 21);
}

// The instant of a wall-clock time in the zone.
platform::Date localTime(const platform::TimeZone& zone, int y, int m, int d, int h, int min) {
  platform::Calendar local(platform::Locale::current(), zone);
  platform::DateComponents c;
  c.year = y;
  c.month = m;
  c.day = d;
  c.hour = h;
  c.minute = min;
  c.second = 0;
  return *local.dateFromComponents(c);
}

// Minutes after local midnight and the local day of the month.
std::pair<int, int> localDayAndMinutes(platform::Date date, const platform::TimeZone& zone) {
  platform::Calendar calendar(platform::Locale::current(), zone);
  auto c = calendar.components(
      platform::kCalendarUnitDay | platform::kCalendarUnitHour | platform::kCalendarUnitMinute,
      date);
  return {static_cast<int>(c.day), static_cast<int>(c.hour * 60 + c.minute)};
}

// Places whose zone lies far from their meridian: the sun's day there is the universal day
// before (east of the date line by zone, west by longitude) or after.
TEST(SunStatistic, TheEventsLieOnTheLocalDayWhereverTheZoneIs) {
  struct Case {
    const char* name;
    double latitude, longitude;
    const char* country;
    const char* zone;
    int riseMinutes, setMinutes;  // local time on 10 May 2024
  };
  for (const Case& c : std::vector<Case>{
           {"Apia", -13.8333, -171.7667, "WS", "Pacific/Apia", 6 * 60 + 37, 18 * 60 + 9},
           {"Nuku'alofa", -21.1394, -175.2018, "TO", "Pacific/Tongatapu", 7 * 60 + 1, 18 * 60 + 12},
           {"Kiritimati", 1.8721, -157.4278, "KI", "Pacific/Kiritimati", 6 * 60 + 20, 18 * 60 + 32},
           {"Honolulu", 21.3069, -157.8583, "US", "Pacific/Honolulu", 5 * 60 + 54, 19 * 60 + 0}}) {
    SCOPED_TRACE(c.name);
    // Noon, late evening and just after midnight of 10 May, local time, all give that day.
    auto zone = platform::TimeZone::named(c.zone);
    ASSERT_TRUE(zone);
    // With the 30 minutes added below, 00:30 in Apia is still 9 May in UT, and 23:30 in Honolulu
    // is already 11 May.
    for (int hour : {0, 12, 23}) {
      SunStatistic sun(localTime(*zone, 2024, 5, 10, hour, 30),
                       platform::Location(c.latitude, c.longitude), c.country);
      EXPECT_EQ(sun.timeZone().name(), c.zone);
      const auto [riseDay, rise] = localDayAndMinutes(sun.sunriseDate(), sun.timeZone());
      const auto [setDay, set] = localDayAndMinutes(sun.sunsetDate(), sun.timeZone());
      EXPECT_EQ(riseDay, 10) << hour;
      EXPECT_EQ(setDay, 10) << hour;
      EXPECT_NEAR(rise, c.riseMinutes, 3) << hour;
      EXPECT_NEAR(set, c.setMinutes, 3) << hour;
    }
  }
}

// Every offset the zones use, −12 h to +14 h, at both ends of the longitudes.
TEST(SunStatistic, ExtremeOffsetsOnEitherSideOfTheDateLine) {
  kv::test::TempDir dir("kv-zones");
  const auto table = dir.path() / "zone1970.tab";
  {
    // The inner block closes the stream, so the table is complete on disk before the lookup is
    // pointed at it.
    std::ofstream out(table);
    // Coordinates are degrees and minutes, so +17930 is 179.5 degrees east. The sign in Etc names
    // is inverted: Etc/GMT+12 is twelve hours behind UT, Etc/GMT-14 fourteen ahead.
    out << "# fixture: zones placed far from their meridians\n"
        << "AA\t+0000+17930\tEtc/GMT+12\n"
        << "BB\t+0000-17930\tEtc/GMT-14\n"
        << "CC\t+0000+17930\tEtc/GMT-12\n"
        << "DD\t+0000-17930\tEtc/GMT+11\n";
  }
  VXSetZoneTablePath(table.string());
  struct Case {
    const char* country;
    double longitude;
  };
  for (const Case& c :
       std::vector<Case>{{"AA", 179.5}, {"BB", -179.5}, {"CC", 179.5}, {"DD", -179.5}}) {
    SCOPED_TRACE(c.country);
    for (int hour : {0, 12, 23}) {
      // The probe only supplies the zone for the position, which is needed before a local
      // wall-clock time can be built for the real object.
      SunStatistic probe(utc(2024, 3, 20, 12), platform::Location(0, c.longitude), c.country);
      SunStatistic sun(localTime(probe.timeZone(), 2024, 3, 20, hour, 30),
                       platform::Location(0, c.longitude), c.country);
      const auto [riseDay, rise] = localDayAndMinutes(sun.sunriseDate(), sun.timeZone());
      const auto [setDay, set] = localDayAndMinutes(sun.sunsetDate(), sun.timeZone());
      EXPECT_EQ(riseDay, 20) << hour;
      EXPECT_EQ(setDay, 20) << hour;
      // Rise before set rules out a pair taken from two different days. The length below follows
      // from the first test: 18.182 - 6.068 = 12.114 h, about 727 minutes.
      EXPECT_LT(rise, set) << hour;
      // Twelve hours of day at the equinox on the equator, centred on the solar noon.
      EXPECT_NEAR(set - rise, 12 * 60 + 7, 3) << hour;
    }
  }
  VXSetZoneTablePath("/usr/share/zoneinfo/zone1970.tab");
}

TEST(SunStatistic, ZoneOfAPosition) {
  struct Case {
    double latitude, longitude;
    const char* country;
    const char* zone;
  };
  // An empty or unknown country code leaves the distance to decide: the same point gives Madrid
  // with ES and Lisbon with no code.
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
  // Lookups have already succeeded by now, so this also shows that a new path takes effect at
  // once. A table that cannot be read gives no zone instead of a default one.
  VXSetZoneTablePath("/nonexistent/zone1970.tab");
  EXPECT_FALSE(VXTimeZoneForPosition(52.52, 13.405, "DE").has_value());
  VXSetZoneTablePath("/usr/share/zoneinfo/zone1970.tab");
}

}  // namespace
}  // namespace kv::test
