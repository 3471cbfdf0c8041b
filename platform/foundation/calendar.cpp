/*
 * Converts between points in time and calendar fields by driving ICU's Gregorian calendar. Each
 * operation borrows a calendar for its locale and zone through withCalendar(), loads a time or
 * fields into it, and reads the result back inside the callback. kFields links the unit bits,
 * ICU's fields and the members of DateComponents for both directions. Fractions of a second finer
 * than ICU's milliseconds are handled separately in floating point.
 */
#include "platform/foundation/calendar.h"

#include <unicode/gregocal.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>

#include "platform/foundation/icu_bridge.h"

namespace platform {
namespace {

struct FieldMap {
  CalendarUnit unit;
  UCalendarDateFields field;
  std::int64_t DateComponents::*member;
  int offset;  // ours minus ICU's
};

// ICU counts months from 0, so January is 0 there and 1 here; the other rows agree. Nanoseconds
// have no row because ICU's finest field is the millisecond. Row order matters: when fields set in
// dateFromComponents() conflict, ICU prefers the most recently set.
const FieldMap kFields[] = {
    {kCalendarUnitEra, UCAL_ERA, &DateComponents::era, 0},
    {kCalendarUnitYear, UCAL_YEAR, &DateComponents::year, 0},
    {kCalendarUnitMonth, UCAL_MONTH, &DateComponents::month, 1},
    {kCalendarUnitDay, UCAL_DATE, &DateComponents::day, 0},
    {kCalendarUnitHour, UCAL_HOUR_OF_DAY, &DateComponents::hour, 0},
    {kCalendarUnitMinute, UCAL_MINUTE, &DateComponents::minute, 0},
    {kCalendarUnitSecond, UCAL_SECOND, &DateComponents::second, 0},
    {kCalendarUnitWeekday, UCAL_DAY_OF_WEEK, &DateComponents::weekday, 0},
    {kCalendarUnitWeekdayOrdinal, UCAL_DAY_OF_WEEK_IN_MONTH, &DateComponents::weekdayOrdinal, 0},
    {kCalendarUnitWeekOfMonth, UCAL_WEEK_OF_MONTH, &DateComponents::weekOfMonth, 0},
    {kCalendarUnitWeekOfYear, UCAL_WEEK_OF_YEAR, &DateComponents::weekOfYear, 0},
    {kCalendarUnitYearForWeekOfYear, UCAL_YEAR_WOY, &DateComponents::yearForWeekOfYear, 0},
};

// ICU calendars are costly to make and not shareable between threads: each
// thread keeps one per locale and zone.
void withCalendar(const Locale& locale,
                  const TimeZone& zone,
                  const std::function<void(icu::Calendar&)>& work) {
  thread_local std::map<std::string, std::unique_ptr<icu::Calendar>> cache;
  // Both parts belong in the key, since the locale brings the week rules. A Calendar whose zone or
  // locale was changed therefore picks another instance on its next call.
  std::string key = locale.identifier() + "|" + zone.icuIdentifier();
  auto it = cache.find(key);
  if (it == cache.end()) {
    // Bounds the memory per thread; dropping everything is enough because entries can be rebuilt.
    if (cache.size() > 32)
      cache.clear();
    UErrorCode status = U_ZERO_ERROR;
    // The ICU calendar takes ownership of the zone object, hence release().
    auto cal = std::make_unique<icu::GregorianCalendar>(icu_bridge::toICU(zone).release(),
                                                        icu_bridge::toICU(locale), status);
    // Lenient fields roll over instead of failing: 30 February 2023 becomes 2 March.
    cal->setLenient(true);
    it = cache.emplace(key, std::move(cal)).first;
  }
  // Removes fields left by the previous use. The callback must not keep the reference or call back
  // into withCalendar(), which could clear the cache or reset this same instance.
  it->second->clear();
  work(*it->second);
}

using icu_bridge::toUDate;

}  // namespace

Calendar Calendar::current() {
  return Calendar(Locale::current(), TimeZone::defaultTimeZone());
}

Calendar::Calendar() : locale_(Locale::current()), timeZone_(TimeZone::defaultTimeZone()) {}

Calendar::Calendar(Locale locale, TimeZone timeZone)
    : locale_(std::move(locale)), timeZone_(std::move(timeZone)) {}

int Calendar::firstWeekday() const {
  int out = 1;
  withCalendar(locale_, timeZone_, [&](icu::Calendar& c) {
    UErrorCode status = U_ZERO_ERROR;
    out = c.getFirstDayOfWeek(status);
  });
  return out;
}

int Calendar::minimumDaysInFirstWeek() const {
  int out = 1;
  withCalendar(locale_, timeZone_, [&](icu::Calendar& c) { out = c.getMinimalDaysInFirstWeek(); });
  return out;
}

DateComponents Calendar::components(unsigned units, Date date) const {
  DateComponents out;
  withCalendar(locale_, timeZone_, [&](icu::Calendar& c) {
    UErrorCode status = U_ZERO_ERROR;
    c.setTime(toUDate(date), status);
    for (const auto& f : kFields) {
      if (!(units & f.unit))
        continue;
      int32_t v = c.get(f.field, status);
      // After an error the remaining fields stay kUndefined, since ICU calls do nothing once
      // status holds a failure.
      if (U_SUCCESS(status))
        out.*f.member = v + f.offset;
    }
    if (units & kCalendarUnitNanosecond) {
      // floor() keeps the fraction positive before 1970 as well: -0.25 gives 0.75, that is
      // 750000000 nanoseconds.
      double fraction = date.secondsSince1970 - std::floor(date.secondsSince1970);
      out.nanosecond = static_cast<std::int64_t>(std::llround(fraction * 1e9));
    }
  });
  return out;
}

std::int64_t Calendar::component(CalendarUnit unit, Date date) const {
  DateComponents c = components(unit, date);
  // Expects exactly one unit bit; a combination matches no row and yields kUndefined.
  for (const auto& f : kFields)
    if (f.unit == unit)
      return c.*f.member;
  return unit == kCalendarUnitNanosecond ? c.nanosecond : DateComponents::kUndefined;
}

std::optional<Date> Calendar::dateFromComponents(const DateComponents& comps) const {
  std::optional<Date> out;
  withCalendar(locale_, timeZone_, [&](icu::Calendar& c) {
    // With no year set, ICU would assume 1970.
    if (!DateComponents::isDefined(comps.year) &&
        !DateComponents::isDefined(comps.yearForWeekOfYear))
      c.set(UCAL_YEAR, 1);
    for (const auto& f : kFields) {
      std::int64_t v = comps.*f.member;
      if (!DateComponents::isDefined(v))
        continue;
      // Half the int32 range leaves room for the month offset and keeps the cast below exact.
      // Leaving the callback here makes the whole call return nullopt.
      if (v > INT32_MAX / 2 || v < INT32_MIN / 2)
        return;
      c.set(f.field, static_cast<int32_t>(v - f.offset));
    }
    UErrorCode status = U_ZERO_ERROR;
    UDate ms = c.getTime(status);
    if (U_FAILURE(status))
      return;
    double seconds = ms / 1000.0;
    if (DateComponents::isDefined(comps.nanosecond))
      seconds += static_cast<double>(comps.nanosecond) / 1e9;
    out = Date(seconds);
  });
  return out;
}

std::optional<Date> Calendar::dateByAddingComponents(const DateComponents& comps, Date date) const {
  std::optional<Date> out;
  withCalendar(locale_, timeZone_, [&](icu::Calendar& c) {
    UErrorCode status = U_ZERO_ERROR;
    c.setTime(toUDate(date), status);
    // These are amounts to add, not positions, so the month needs no offset here. Larger units go
    // first, each applied to the result so far: 30 January 2023 plus one month and one day goes
    // through 28 February to 1 March, while the day first would end on 28 February.
    const std::pair<std::int64_t DateComponents::*, UCalendarDateFields> order[] = {
        {&DateComponents::era, UCAL_ERA},
        {&DateComponents::year, UCAL_YEAR},
        {&DateComponents::month, UCAL_MONTH},
        {&DateComponents::weekOfYear, UCAL_WEEK_OF_YEAR},
        {&DateComponents::weekOfMonth, UCAL_WEEK_OF_MONTH},
        {&DateComponents::day, UCAL_DATE},
        {&DateComponents::weekday, UCAL_DAY_OF_WEEK},
        {&DateComponents::hour, UCAL_HOUR_OF_DAY},
        {&DateComponents::minute, UCAL_MINUTE},
        {&DateComponents::second, UCAL_SECOND},
    };
    for (const auto& [member, field] : order) {
      std::int64_t v = comps.*member;
      if (!DateComponents::isDefined(v))
        continue;
      if (v > INT32_MAX || v < INT32_MIN)
        return;
      c.add(field, static_cast<int32_t>(v), status);
    }
    if (U_FAILURE(status))
      return;
    UDate ms = c.getTime(status);
    if (U_FAILURE(status))
      return;
    // Keep the sub-millisecond part of the original date.
    double fraction = date.secondsSince1970 * 1000.0 - std::floor(date.secondsSince1970 * 1000.0);
    double seconds = (ms + fraction) / 1000.0;
    // The check is essential: kUndefined is the largest int64 and would add over nine billion
    // seconds.
    if (DateComponents::isDefined(comps.nanosecond))
      seconds += static_cast<double>(comps.nanosecond) / 1e9;
    out = Date(seconds);
  });
  return out;
}

// The other members stay kUndefined, so dateByAddingComponents() skips them.
std::optional<Date> Calendar::dateByAddingUnit(CalendarUnit unit,
                                               std::int64_t value,
                                               Date date) const {
  DateComponents c;
  for (const auto& f : kFields)
    if (f.unit == unit)
      c.*f.member = value;
  if (unit == kCalendarUnitNanosecond)
    c.nanosecond = value;
  return dateByAddingComponents(c, date);
}

// Sets the wall-clock fields instead of adding hours: on a 23-hour day, midnight plus 12 hours
// would be 13:00, not noon. If ICU fails, the date comes back unchanged.
Date Calendar::atHour(Date date, int hour) const {
  Date out = date;
  withCalendar(locale_, timeZone_, [&](icu::Calendar& c) {
    UErrorCode status = U_ZERO_ERROR;
    c.setTime(toUDate(date), status);
    c.set(UCAL_HOUR_OF_DAY, hour);
    c.set(UCAL_MINUTE, 0);
    c.set(UCAL_SECOND, 0);
    c.set(UCAL_MILLISECOND, 0);
    // A wall time that does not exist (at midnight the clock jumps from 23:59
    // to 01:00) resolves to the first moment that does.
    c.setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
    UDate ms = c.getTime(status);
    // The option lives on the cached calendar and clear() does not reset it, so ICU's default is
    // restored for later users. It must follow getTime(), where the skipped time is resolved.
    c.setSkippedWallTimeOption(UCAL_WALLTIME_LAST);
    if (U_SUCCESS(status))
      out = Date(ms / 1000.0);
  });
  return out;
}

Date Calendar::startOfDay(Date date) const {
  return atHour(date, 0);
}

Date Calendar::noon(Date date) const {
  return atHour(date, 12);
}

// Compares days in this calendar's zone: 23:30 and 00:30 UTC around midnight fall on one day in
// Berlin. The era is included because year numbers repeat before and after year 1.
bool Calendar::isDateInSameDay(Date a, Date b) const {
  unsigned units = kCalendarUnitEra | kCalendarUnitYear | kCalendarUnitMonth | kCalendarUnitDay;
  DateComponents x = components(units, a), y = components(units, b);
  return x.era == y.era && x.year == y.year && x.month == y.month && x.day == y.day;
}

}  // namespace platform
