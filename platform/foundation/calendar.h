#pragma once

#include <cstdint>
#include <limits>
#include <optional>

#include "platform/foundation/date.h"
#include "platform/foundation/locale.h"
#include "platform/foundation/time_zone.h"

namespace platform {

// Which components a calendar call fills in or uses.
enum CalendarUnit : unsigned {
  kCalendarUnitEra = 1u << 1,
  kCalendarUnitYear = 1u << 2,
  kCalendarUnitMonth = 1u << 3,
  kCalendarUnitDay = 1u << 4,
  kCalendarUnitHour = 1u << 5,
  kCalendarUnitMinute = 1u << 6,
  kCalendarUnitSecond = 1u << 7,
  kCalendarUnitWeekday = 1u << 9,
  kCalendarUnitWeekdayOrdinal = 1u << 10,
  kCalendarUnitWeekOfMonth = 1u << 12,
  kCalendarUnitWeekOfYear = 1u << 13,
  kCalendarUnitYearForWeekOfYear = 1u << 14,
  kCalendarUnitNanosecond = 1u << 15,
};

// Date components; a field not asked for or not given is kUndefined.
struct DateComponents {
  static constexpr std::int64_t kUndefined = std::numeric_limits<std::int64_t>::max();

  std::int64_t era = kUndefined;
  std::int64_t year = kUndefined;
  std::int64_t month = kUndefined;  // 1 = January
  std::int64_t day = kUndefined;
  std::int64_t hour = kUndefined;
  std::int64_t minute = kUndefined;
  std::int64_t second = kUndefined;
  std::int64_t nanosecond = kUndefined;
  std::int64_t weekday = kUndefined;         // 1 = Sunday ... 7 = Saturday
  std::int64_t weekdayOrdinal = kUndefined;  // 2 for the second Tuesday of the month
  std::int64_t weekOfMonth = kUndefined;
  std::int64_t weekOfYear = kUndefined;
  std::int64_t yearForWeekOfYear = kUndefined;

  static bool isDefined(std::int64_t v) { return v != kUndefined; }
};

// The Gregorian calendar in a time zone, with the week rules of a locale
// (first weekday, minimum days in the first week). A value; cheap to copy.
class Calendar {
 public:
  // Current locale and default time zone.
  static Calendar current();
  Calendar();
  Calendar(Locale locale, TimeZone timeZone);

  const TimeZone& timeZone() const { return timeZone_; }
  void setTimeZone(TimeZone zone) { timeZone_ = std::move(zone); }
  const Locale& locale() const { return locale_; }
  void setLocale(Locale locale) { locale_ = std::move(locale); }
  // 1 = Sunday (en_US), 2 = Monday (de_DE).
  int firstWeekday() const;
  int minimumDaysInFirstWeek() const;

  DateComponents components(unsigned units, Date date) const;
  // A single component (one unit).
  std::int64_t component(CalendarUnit unit, Date date) const;
  // The date of the given components (missing ones take their lowest value);
  // nullopt when they cannot form a date.
  std::optional<Date> dateFromComponents(const DateComponents& components) const;
  // Adds every defined component (years first, down to seconds); a day added
  // across a daylight-saving change keeps the wall-clock time.
  std::optional<Date> dateByAddingComponents(const DateComponents& components, Date date) const;
  std::optional<Date> dateByAddingUnit(CalendarUnit unit, std::int64_t value, Date date) const;

  // Midnight (or the first moment) of the day that holds date.
  Date startOfDay(Date date) const;
  // 12:00 of the day that holds date.
  Date noon(Date date) const;
  bool isDateInSameDay(Date a, Date b) const;
  bool isDateInToday(Date date) const { return isDateInSameDay(date, Date::now()); }

 private:
  // hour:00:00 of the day that holds date.
  Date atHour(Date date, int hour) const;

  Locale locale_;
  TimeZone timeZone_;
};

}  // namespace platform
