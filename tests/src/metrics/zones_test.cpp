/*
 * Tests how heart rate borders are derived, checked and chosen, and how a session's duration and
 * distance are divided among the zones. The first tests use plain numbers; the later ones need the
 * database fixture because users, sessions and heart rate points are database objects. Six borders
 * enclose five zones, numbered from 0, and -1 stands for no zone. The statistic has a sixth entry
 * for whatever falls into none of them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "platform/foundation/calendar.h"
#include "platform/foundation/clock.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/database/objects/vx_database_user.h"
#include "src/session/zones/vx_f_base_zones_helper.h"
#include "src/session/zones/vx_heart_rate_zones_helper.h"
#include "src/session/zones/vx_session_statistic.h"
#include "src/session/zones/vx_user_heart_rate.h"
#include "tests/src/database/database_fixture.h"

namespace {

TEST(ZoneForValue, FindsTheZoneBetweenBorders) {
  const std::vector<double> borders{100, 120, 140};
  struct Case {
    float value;
    int zone;
  };
  // A zone includes its lower border and excludes its upper one, so 120 belongs to zone 1 and the
  // last border, 140, to none. NaN compares false with every border and must also end as -1.
  for (const Case& c : std::vector<Case>{{99, -1},
                                         {100, 0},
                                         {119.9f, 0},
                                         {120, 1},
                                         {139.9f, 1},
                                         {140, -1},
                                         {std::numeric_limits<float>::quiet_NaN(), -1}}) {
    EXPECT_EQ(VXFBaseZonesHelper::zoneForValue(c.value, borders), c.zone) << c.value;
  }
  EXPECT_EQ(VXFBaseZonesHelper::zoneForValue(5, {}), -1);
}

TEST(HeartRateZones, BordersFromMaximumAndRestingRate) {
  struct Case {
    int max, resting;
    VXHeartRateZones zones;
  };
  // The first border is the resting rate plus half the reserve, and each further one adds a tenth:
  // for 190 and 60 the reserve is 130, so 60 + 65 = 125, then steps of 13 up to 190. Without a
  // reserve all six borders coincide.
  for (const Case& c : std::vector<Case>{{190, 60, {125, 138, 151, 164, 177, 190}},
                                         {185, 75, {130, 141, 152, 163, 174, 185}},
                                         {150, 150, {150, 150, 150, 150, 150, 150}}}) {
    EXPECT_EQ(VXHeartRateZonesHelper::heartRateZonesForMaxHeartRate(c.max, c.resting), c.zones)
        << c.max << "/" << c.resting;
  }
}

TEST(HeartRateZones, Validity) {
  struct Case {
    VXHeartRateZones zones;
    bool valid;
  };
  // Borders must rise strictly, so two equal ones are enough to fail, as are six zeros.
  for (const Case& c : std::vector<Case>{{{100, 120, 140, 160, 180, 200}, true},
                                         {{100, 120, 120, 160, 180, 200}, false},
                                         {{100, 120, 140, 130, 180, 200}, false},
                                         {{0, 0, 0, 0, 0, 0}, false}}) {
    EXPECT_EQ(VXHeartRateZonesValid(&c.zones), c.valid) << c.zones.zone23;
  }
  EXPECT_FALSE(VXHeartRateZonesValid(nullptr));
}

TEST(HeartRateZones, AgeBasedMaximum) {
  struct Case {
    bool male;
    int age, max;
  };
  // Men and women have different formulas. The male values fall by 5 from 30 to 40, which leads to
  // 177.5 at 45; the expected 177 shows that the fraction is dropped.
  for (const Case& c : std::vector<Case>{
           {true, 30, 185}, {false, 30, 180}, {true, 40, 180}, {false, 40, 171}, {true, 45, 177}}) {
    EXPECT_EQ(VXAgeBasedMaxHeartRate(c.male, c.age), c.max) << c.male << " " << c.age;
  }
}

TEST(HeartRateZones, AgeInWholeYears) {
  const auto calendar = platform::Calendar::current();
  platform::DateComponents born;
  born.year = 1980;
  born.month = 6;
  born.day = 15;
  // Both dates start as copies of the birthday, so only the year and, for the first, the day
  // differ: the day before the fortieth birthday still counts as 39.
  platform::DateComponents before = born, on = born;
  before.year = 2020;
  before.day = 14;
  on.year = 2020;
  EXPECT_EQ(
      VXUserAgeInYears(calendar.dateFromComponents(born), *calendar.dateFromComponents(before)),
      39);
  EXPECT_EQ(VXUserAgeInYears(calendar.dateFromComponents(born), *calendar.dateFromComponents(on)),
            40);
  // An unknown birthday counts as an age of 30.
  EXPECT_EQ(VXUserAgeInYears(std::nullopt, platform::Date(0)), 30);
}

class UserHeartRateTest : public kv::test::DatabaseTest {};

TEST_F(UserHeartRateTest, DisplayableValuesFallBackToDefaults) {
  auto user = VXDatabaseUser::createObject();
  ASSERT_TRUE(user);
  // No birthday is set, so the age of 30 applies and gives a man 185. With the default resting
  // rate of 75 the zones are those of the 185/75 row above.
  user->setGenderIsMale(true);
  EXPECT_EQ(VXDisplayableMaxHeartRate(*user), 185);
  EXPECT_EQ(VXDisplayableRestingHeartRate(*user), 75);
  EXPECT_EQ(VXDisplayableHeartRateZones(*user), (VXHeartRateZones{130, 141, 152, 163, 174, 185}));

  // Stored zones that do not rise strictly are passed over in favour of the computed ones; valid
  // ones are shown as they are.
  user->setHeartRateZones({100, 120, 120, 160, 180, 200});
  EXPECT_EQ(VXDisplayableHeartRateZones(*user), (VXHeartRateZones{130, 141, 152, 163, 174, 185}));
  user->setHeartRateZones({100, 120, 140, 160, 180, 200});
  EXPECT_EQ(VXDisplayableHeartRateZones(*user), (VXHeartRateZones{100, 120, 140, 160, 180, 200}));

  // A stored zero is a value, not a missing one, so the default does not replace it.
  user->setMaxHeartRate(0);
  EXPECT_EQ(VXDisplayableMaxHeartRate(*user), 0);
}

class SessionStatisticTest : public kv::test::DatabaseTest {
 protected:
  std::shared_ptr<VXDatabaseSession> sessionWithBorders(std::int32_t duration, float distance) {
    auto session = VXDatabaseSession::createObject();
    session->setDuration(duration);
    session->setDistance(distance);
    auto info = session->heartRateInfo();
    info->setHeartRateZoneBegin(100);
    info->setHeartRateZone12(120);
    info->setHeartRateZone23(140);
    info->setHeartRateZone34(160);
    info->setHeartRateZone45(180);
    info->setHeartRateZoneEnd(200);
    return session;
  }
  // The distance is a thousandth of the duration, so the expected distances follow directly from
  // the expected durations.
  void addPoint(VXDatabaseSession& session, std::int32_t duration, std::int32_t rate) {
    auto point = VXDatabaseHeartRate::createObject();
    point->setSessionDuration(duration);
    point->setSessionDistance(static_cast<float>(duration) / 1000.0f);
    point->setHeartRate(rate);
    session.heartRateInfo()->addHeartRate(point);
  }
};

// A point credits the time since the last counted one to its own zone. 110 gets 0 to 5000, the
// zero rate is skipped, so 130 gets 5000 to 15000, and the remaining 5000 up to the session's end
// go to the last entry.
TEST_F(SessionStatisticTest, CreditsEachPointSinceThePreviousCountedOne) {
  auto session = sessionWithBorders(20000, 20);
  addPoint(*session, 5000, 110);
  addPoint(*session, 10000, 0);
  addPoint(*session, 15000, 130);
  VXSessionStatistic statistic(session);
  const auto result = statistic.statisticForHeartrate();
  ASSERT_EQ(result.size(), 6u);
  const std::vector<std::int32_t> durations{5000, 10000, 0, 0, 0, 5000};
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(result[i].durationInZone, durations[i]) << i;
    EXPECT_FLOAT_EQ(result[i].distanceInZone, static_cast<float>(durations[i]) / 1000) << i;
    EXPECT_EQ(result[i].overallTraceDuration, 20000);
  }
  // 10000 of 20000 is half.
  EXPECT_FLOAT_EQ(VXSessionStatistic::numberArrayForStatistic(result)[1], 0.5f);
  // The count includes the point with rate zero, although it earns no time.
  EXPECT_EQ(statistic.heartrateTraceCount(), 3);

  // Cached while the rows stay; a new row computes again.
  addPoint(*session, 19000, 150);
  // The new point at 150 lies in zone 2 and gets 19000 - 15000 = 4000.
  EXPECT_EQ(statistic.statisticForHeartrate()[2].durationInZone, 4000);
}

// The statistic closes the top zone at its upper border, so that time at exactly 200 is not lost,
// while the lookup for a single rate keeps the border outside.
TEST_F(SessionStatisticTest, TopBorderCountsInTheTopZoneOnlyForTheStatistic) {
  auto session = sessionWithBorders(10000, 0);
  addPoint(*session, 10000, 200);
  VXSessionStatistic statistic(session);
  EXPECT_EQ(statistic.statisticForHeartrate()[4].durationInZone, 10000);
  EXPECT_EQ(VXHeartRateZonesHelper::heartRateZoneForHeartRate(200, session), -1);
  EXPECT_EQ(VXHeartRateZonesHelper::heartRateZoneForHeartRate(199, session), 4);
  EXPECT_EQ(VXHeartRateZonesHelper::heartRateZoneForHeartRate(100, session), 0);
}

// With no points the whole session is left over and goes to the last entry, the one for rates
// outside the zones.
TEST_F(SessionStatisticTest, EmptyTraceGoesToTheZoneOfZero) {
  auto session = sessionWithBorders(30000, 100);
  VXSessionStatistic statistic(session);
  const auto result = statistic.statisticForHeartrate();
  ASSERT_EQ(result.size(), 6u);
  EXPECT_EQ(result[5].durationInZone, 30000);
  EXPECT_FLOAT_EQ(result[5].distanceInZone, 100);
  // Overall values of zero must give a share of 0 and not a division by zero.
  VXZoneStatistic none;
  EXPECT_EQ(none.zoneDurationPercentage(), 0);
  EXPECT_EQ(none.zoneDistancePercentage(), 0);
}

}  // namespace
