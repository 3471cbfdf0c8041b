/*
 * Computes when a notification fires and converts it to and from its stored dictionary.
 * nextFireDateAfter() estimates an occurrence number from the longest length of the repeat unit,
 * then walks forward through occurrence(), which does the calendar arithmetic in the
 * notification's zone or in GMT. copy() goes through the stored form, so a field added to the
 * class must be handled in both dictionaryRepresentation() and fromDictionary(), or copies lose
 * it.
 */
#include "platform/notifications/local_notification.h"

#include <cmath>

namespace platform {
namespace {

// Longest possible length of one unit, so an estimate of n never overshoots.
double longestUnitSeconds(CalendarUnit unit) {
  // The extra hour added below covers a day that a daylight-saving change stretches to 25 hours.
  constexpr double kHour = 3600, kDay = 86400;
  switch (unit) {
    case kCalendarUnitDay:
      return kDay + kHour;
    case kCalendarUnitWeekOfYear:
    case kCalendarUnitWeekOfMonth:
    case kCalendarUnitWeekday:
      return 7 * kDay + kHour;
    case kCalendarUnitMonth:
      return 31 * kDay + kHour;
    case kCalendarUnitYear:
      return 366 * kDay + kHour;
    case kCalendarUnitHour:
      return kHour;
    case kCalendarUnitMinute:
      return 60;
    default:
      return 0;
  }
}

// 0 means no repeat. Each other unit listed here also needs a length in longestUnitSeconds(),
// since a length of 0 makes nextFireDateAfter() give up.
bool isRepeatUnit(std::int64_t unit) {
  switch (unit) {
    case 0:
    case kCalendarUnitMinute:
    case kCalendarUnitHour:
    case kCalendarUnitDay:
    case kCalendarUnitWeekday:
    case kCalendarUnitWeekOfMonth:
    case kCalendarUnitWeekOfYear:
    case kCalendarUnitMonth:
    case kCalendarUnitYear:
      return true;
    default:
      return false;
  }
}

}  // namespace

Calendar LocalNotification::calendar() const {
  Calendar cal = Calendar::current();
  // Without a zone the date is an absolute instant: repeat on fixed lengths.
  cal.setTimeZone(timeZone_ ? *timeZone_ : TimeZone::gmt());
  return cal;
}

std::optional<Date> LocalNotification::occurrence(std::int64_t n) const {
  if (!fireDate_) return std::nullopt;
  if (n == 0) return fireDate_;
  if (repeatInterval_ == 0) return std::nullopt;
  switch (repeatInterval_) {
    // These three units all repeat weekly: n = 3 moves the date by 21 days.
    case kCalendarUnitWeekday:
    case kCalendarUnitWeekOfMonth:
    case kCalendarUnitWeekOfYear:
      return calendar().dateByAddingUnit(kCalendarUnitDay, 7 * n, *fireDate_);
    default:
      return calendar().dateByAddingUnit(repeatInterval_, n, *fireDate_);
  }
}

std::optional<Date> LocalNotification::nextFireDateAfter(Date after) const {
  if (!fireDate_) return std::nullopt;
  if (*fireDate_ > after) return fireDate_;
  if (repeatInterval_ == 0) return std::nullopt;
  double longest = longestUnitSeconds(repeatInterval_);
  if (longest <= 0) return std::nullopt;
  // Dividing by the longest length and rounding down starts at or before the wanted occurrence.
  // For a daily repeat asked exactly ten 24-hour days after the fire date, 864000 / 90000 = 9.6
  // gives 9; occurrences 9 and 10 are not later than that moment, so 11 is returned.
  auto n = static_cast<std::int64_t>(std::floor(after.timeIntervalSince(*fireDate_) / longest));
  // Occurrence 0 is the fire date, already ruled out above.
  if (n < 1) n = 1;
  for (int guard = 0; guard < 1000; ++guard, ++n) {
    auto date = occurrence(n);
    if (!date) return std::nullopt;
    if (*date > after) return date;
  }
  return std::nullopt;
}

Value LocalNotification::dictionaryRepresentation() const {
  Value d = Value::dictionary({});
  if (fireDate_) d.set("fireDate", *fireDate_);
  if (timeZone_) d.set("timeZone", timeZone_->name());
  d.set("alertBody", alertBody_);
  if (!alertAction_.empty()) d.set("alertAction", alertAction_);
  if (!soundName_.empty()) d.set("soundName", soundName_);
  d.set("repeatInterval", static_cast<std::int64_t>(repeatInterval_));
  if (userInfo_.isDictionary()) d.set("userInfo", userInfo_);
  if (badge_ != 0) d.set("applicationIconBadgeNumber", badge_);
  return d;
}

std::shared_ptr<LocalNotification> LocalNotification::fromDictionary(const Value& d) {
  if (!d.isDictionary()) return nullptr;
  auto n = std::make_shared<LocalNotification>();
  const Value& fire = d["fireDate"];
  if (fire.isDate()) {
    n->fireDate_ = fire.asDate();
  } else if (!fire.isNull()) {
    // A missing date is accepted, a value of another type is not.
    return nullptr;
  }
  if (d["timeZone"].isString()) {
    auto zone = TimeZone::named(d["timeZone"].asString());
    // An unknown zone refuses the whole entry; dropping just the zone would turn its repeats into
    // GMT ones.
    if (!zone) return nullptr;
    n->timeZone_ = std::move(zone);
  }
  n->alertBody_ = d["alertBody"].isString() ? d["alertBody"].asString() : std::string();
  n->alertAction_ = d["alertAction"].isString() ? d["alertAction"].asString() : std::string();
  n->soundName_ = d["soundName"].isString() ? d["soundName"].asString() : std::string();
  std::int64_t unit = d["repeatInterval"].isInteger() ? d["repeatInterval"].integerValue() : 0;
  if (!isRepeatUnit(unit)) return nullptr;
  n->repeatInterval_ = static_cast<CalendarUnit>(unit);
  if (d["userInfo"].isDictionary()) n->userInfo_ = d["userInfo"];
  if (d["applicationIconBadgeNumber"].isInteger()) {
    n->badge_ = d["applicationIconBadgeNumber"].integerValue();
  }
  return n;
}

// Null when fromDictionary() refuses the result, as for a repeat unit that isRepeatUnit() does not
// list.
std::shared_ptr<LocalNotification> LocalNotification::copy() const {
  auto c = fromDictionary(dictionaryRepresentation());
  if (c) c->userInfo_ = userInfo_;  // keep values without a plist form in memory
  return c;
}

}  // namespace platform
