/*
 * Checks date arithmetic, day tests and calendar components around one fixed moment. The fixture
 * pins the clock, the time zone and the locale, so the expected values hold on a machine with
 * other settings.
 */
#include "src/framework/helpers/date_utilities.h"

#include <gtest/gtest.h>

#include "platform/foundation/clock.h"
#include "platform/foundation/locale.h"
#include "platform/foundation/time_zone.h"

namespace {

using platform::Date;
using Dates = VXDateUtilities;

// 2023-11-14 22:13:20 UTC, a Tuesday.
constexpr double kNow = 1700000000.0;
// This is kNow less 80,000 seconds, which is 22 h 13 min 20 s.
constexpr double kMidnight = 1699920000.0;  // 2023-11-14 00:00 UTC

// The clock and locale members are built before SetUp and outlive TearDown. The default time zone
// is process-wide, so TearDown has to clear it for later tests.
class DateUtilitiesTest : public testing::Test {
 protected:
  void SetUp() override { platform::TimeZone::setDefault(platform::TimeZone::gmt()); }
  void TearDown() override { platform::TimeZone::setDefault(std::nullopt); }
  platform::ScopedVirtualClock clock_{kNow};
  platform::ScopedCurrentLocale locale_{"en_US"};
};

TEST_F(DateUtilitiesTest, DaysAreFixed24Hours) {
  EXPECT_EQ(Dates::dateWithDaysFromNow(2), Date(kNow + 2 * 86400));
  EXPECT_EQ(Dates::dateWithDaysBeforeNow(1), Date(kNow - 86400));
  EXPECT_EQ(Dates::dateTwoDaysAgo(), Date(kNow - 2 * 86400));
  EXPECT_EQ(Dates::dateThreeDaysAgo(), Date(kNow - 3 * 86400));
  EXPECT_EQ(Dates::dateSevenDaysAgo(), Date(kNow - 7 * 86400));
}

TEST_F(DateUtilitiesTest, DayTests) {
  EXPECT_TRUE(Dates::isToday(Date(kMidnight + 60)));
  EXPECT_FALSE(Dates::isYesterday(Date(kMidnight + 60)));
  // Day tests go by calendar day, not by elapsed time: 23:59 on the 13th is under 24 hours ago but
  // is already yesterday.
  EXPECT_TRUE(Dates::isYesterday(Date(kMidnight - 60)));
  EXPECT_TRUE(Dates::isTwoDaysAgo(Date(kMidnight - 86400 - 60)));
  EXPECT_TRUE(Dates::isThreeDaysAgo(Date(kMidnight - 2 * 86400 - 60)));
  EXPECT_FALSE(Dates::isThreeDaysAgo(Date(kMidnight - 86400 - 60)));

  EXPECT_FALSE(Dates::isInLastSevenDays(Date(kNow + 60)));
  // This window is a rolling one: 6 days 23 hours is inside, while exactly 7 days and the future
  // are outside.
  EXPECT_TRUE(Dates::isInLastSevenDays(Date(kNow - (6 * 86400 + 23 * 3600))));
  EXPECT_FALSE(Dates::isInLastSevenDays(Date(kNow - 7 * 86400)));

  EXPECT_TRUE(Dates::isInFuture(Date(kNow + 1)));
  // Comparisons are strict, so the present moment is neither future nor past.
  EXPECT_FALSE(Dates::isInFuture(Date(kNow)));
  EXPECT_FALSE(Dates::isInPast(Date(kNow)));
  EXPECT_FALSE(Dates::isEarlierThanDate(Date(kNow), Date(kNow)));
  EXPECT_FALSE(Dates::isLaterThanDate(Date(kNow), Date(kNow)));
  // November 14 is day 318 of 2023, so 300 days earlier is January 18 and 320 days earlier falls
  // in December 2022.
  EXPECT_TRUE(Dates::isThisYear(Date(kMidnight - 300 * 86400)));
  EXPECT_FALSE(Dates::isThisYear(Date(kMidnight - 320 * 86400)));
}

TEST_F(DateUtilitiesTest, Components) {
  const Date now(kNow);
  EXPECT_EQ(Dates::year(now), 2023);
  EXPECT_EQ(Dates::month(now), 11);
  EXPECT_EQ(Dates::day(now), 14);
  EXPECT_EQ(Dates::hour(now), 22);
  EXPECT_EQ(Dates::minute(now), 13);
  EXPECT_EQ(Dates::seconds(now), 20);
  // Weekdays count from Sunday as 1.
  EXPECT_EQ(Dates::weekday(now), 3);     // Tuesday
  EXPECT_EQ(Dates::nthWeekday(now), 2);  // the second Tuesday of November
  EXPECT_EQ(Dates::week(now), 46);
}

TEST_F(DateUtilitiesTest, TwentyFourHourClock) {
  EXPECT_FALSE(VXDateHelper::userUses24HourSystem());
  // Replaces the fixture's en_US for the rest of this test.
  platform::ScopedCurrentLocale german("de_DE");
  EXPECT_TRUE(VXDateHelper::userUses24HourSystem());
}

}  // namespace
