/*
 * Answers calendar questions about a date, mostly relative to the current time. Two kinds of
 * arithmetic meet here: offsets from now are plain multiples of 86400 seconds, while the day and
 * year tests ask the calendar. The named-day tests combine both, stepping back from now and then
 * comparing calendar days. The current time is read anew in each call, so two calls in a row can
 * fall on either side of midnight.
 */
#include "src/framework/helpers/date_utilities.h"

#include "platform/foundation/calendar.h"
#include "platform/foundation/date_formatter.h"
#include "platform/foundation/locale.h"

namespace {

constexpr double kSecondsPerDay = 86400.0;

std::int64_t component(platform::CalendarUnit unit, platform::Date date) {
  return platform::Calendar::current().component(unit, date);
}

}  // namespace

platform::Date VXDateUtilities::dateWithDaysFromNow(std::int64_t days) {
  // Across a daylight saving change the result has a different clock time from now.
  return platform::Date::now().addingTimeInterval(static_cast<double>(days) * kSecondsPerDay);
}

platform::Date VXDateUtilities::dateWithDaysBeforeNow(std::int64_t days) {
  return platform::Date::now().addingTimeInterval(-static_cast<double>(days) * kSecondsPerDay);
}

bool VXDateUtilities::isEqualToDateIgnoringTime(platform::Date date, platform::Date other) {
  return platform::Calendar::current().isDateInSameDay(date, other);
}

bool VXDateUtilities::isToday(platform::Date date) {
  return isEqualToDateIgnoringTime(date, platform::Date::now());
}

bool VXDateUtilities::isYesterday(platform::Date date) {
  // Compares calendar days and not elapsed time: at 09:00, 23:00 the evening before is yesterday
  // though only 10 hours have passed.
  return isEqualToDateIgnoringTime(date, dateYesterday());
}

bool VXDateUtilities::isTwoDaysAgo(platform::Date date) {
  return isEqualToDateIgnoringTime(date, dateTwoDaysAgo());
}

bool VXDateUtilities::isThreeDaysAgo(platform::Date date) {
  return isEqualToDateIgnoringTime(date, dateThreeDaysAgo());
}

bool VXDateUtilities::isInLastSevenDays(platform::Date date) {
  // Without this test any future date would pass, since it also lies after the start of the
  // window.
  if (isInFuture(date))
    return false;
  // Strictly later, so a date exactly seven days old is outside.
  return date > dateSevenDaysAgo();
}

bool VXDateUtilities::isSameYearAsDate(platform::Date date, platform::Date other) {
  // One calendar serves both dates, so their years are counted in the same system.
  const auto calendar = platform::Calendar::current();
  return calendar.component(platform::kCalendarUnitYear, date) ==
         calendar.component(platform::kCalendarUnitYear, other);
}

bool VXDateUtilities::isThisYear(platform::Date date) {
  return isSameYearAsDate(date, platform::Date::now());
}

bool VXDateUtilities::isInFuture(platform::Date date) {
  // Strict, as in isInPast, so a date equal to now is neither future nor past.
  return date > platform::Date::now();
}

bool VXDateUtilities::isInPast(platform::Date date) {
  return date < platform::Date::now();
}

std::int64_t VXDateUtilities::hour(platform::Date date) {
  return component(platform::kCalendarUnitHour, date);
}
std::int64_t VXDateUtilities::minute(platform::Date date) {
  return component(platform::kCalendarUnitMinute, date);
}
std::int64_t VXDateUtilities::seconds(platform::Date date) {
  return component(platform::kCalendarUnitSecond, date);
}
std::int64_t VXDateUtilities::day(platform::Date date) {
  return component(platform::kCalendarUnitDay, date);
}
std::int64_t VXDateUtilities::month(platform::Date date) {
  return component(platform::kCalendarUnitMonth, date);
}
std::int64_t VXDateUtilities::week(platform::Date date) {
  // The last days of December can fall in week 1 of the next year, so this number doesn't always
  // belong with year().
  return component(platform::kCalendarUnitWeekOfYear, date);
}
std::int64_t VXDateUtilities::weekday(platform::Date date) {
  return component(platform::kCalendarUnitWeekday, date);
}
std::int64_t VXDateUtilities::nthWeekday(platform::Date date) {
  return component(platform::kCalendarUnitWeekdayOrdinal, date);
}
std::int64_t VXDateUtilities::year(platform::Date date) {
  return component(platform::kCalendarUnitYear, date);
}

bool VXDateHelper::userUses24HourSystem() {
  // Follows the current locale, so the answer can change when the user changes region settings.
  return platform::DateFormatter::uses24HourClock(platform::Locale::current());
}
