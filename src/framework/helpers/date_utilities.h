#pragma once

#include <cstdint>

#include "platform/foundation/date.h"

// Calendar shortcuts on dates, in the current calendar (user's locale, default
// time zone); "now" is the installed clock's.
struct VXDateUtilities {
  // Fixed 24-hour days, not calendar days.
  static platform::Date dateWithDaysFromNow(std::int64_t days);
  static platform::Date dateWithDaysBeforeNow(std::int64_t days);
  static platform::Date dateYesterday() { return dateWithDaysBeforeNow(1); }
  static platform::Date dateTwoDaysAgo() { return dateWithDaysBeforeNow(2); }
  static platform::Date dateThreeDaysAgo() { return dateWithDaysBeforeNow(3); }
  static platform::Date dateSevenDaysAgo() { return dateWithDaysBeforeNow(7); }

  // Same year, month and day.
  static bool isEqualToDateIgnoringTime(platform::Date date, platform::Date other);
  static bool isToday(platform::Date date);
  static bool isYesterday(platform::Date date);
  static bool isTwoDaysAgo(platform::Date date);
  static bool isThreeDaysAgo(platform::Date date);
  // False for a future date; else later than dateSevenDaysAgo().
  static bool isInLastSevenDays(platform::Date date);
  static bool isSameYearAsDate(platform::Date date, platform::Date other);
  static bool isThisYear(platform::Date date);
  static bool isEarlierThanDate(platform::Date date, platform::Date other) { return date < other; }
  static bool isLaterThanDate(platform::Date date, platform::Date other) { return date > other; }
  static bool isInFuture(platform::Date date);
  static bool isInPast(platform::Date date);

  static std::int64_t hour(platform::Date date);
  static std::int64_t minute(platform::Date date);
  static std::int64_t seconds(platform::Date date);
  static std::int64_t day(platform::Date date);
  static std::int64_t month(platform::Date date);
  // Week of the year by the locale's week rules.
  static std::int64_t week(platform::Date date);
  // 1 = Sunday.
  static std::int64_t weekday(platform::Date date);
  // 2 for the second Tuesday of its month.
  static std::int64_t nthWeekday(platform::Date date);
  static std::int64_t year(platform::Date date);
};

class VXDateHelper {
 public:
  // True when the user's locale shows hours on a 24-hour clock.
  static bool userUses24HourSystem();
};
