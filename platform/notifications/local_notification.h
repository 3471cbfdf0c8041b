#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/calendar.h"
#include "platform/foundation/date.h"
#include "platform/foundation/object.h"
#include "platform/foundation/time_zone.h"
#include "platform/foundation/value.h"

namespace platform {

// What a notification may do on screen; the answer of the permission request.
enum UserNotificationType : unsigned {
  kUserNotificationTypeNone = 0,
  kUserNotificationTypeBadge = 1u << 0,
  kUserNotificationTypeSound = 1u << 1,
  kUserNotificationTypeAlert = 1u << 2,
};

inline constexpr const char* kLocalNotificationDefaultSoundName = "UILocalNotificationDefaultSoundName";

// One scheduled local notification. With a time zone the fire date is read as
// wall-clock time in that zone, so a daily 09:00 stays at 09:00 across a
// daylight-saving change. Occurrence n of a repeating notification is the fire
// date plus n repeat units, so a monthly one on the 31st comes back on every 31st.
class LocalNotification : public Object {
 public:
  std::optional<Date> fireDate() const { return fireDate_; }
  void setFireDate(std::optional<Date> date) { fireDate_ = date; }
  const std::optional<TimeZone>& timeZone() const { return timeZone_; }
  void setTimeZone(std::optional<TimeZone> zone) { timeZone_ = std::move(zone); }
  const std::string& alertBody() const { return alertBody_; }
  void setAlertBody(std::string body) { alertBody_ = std::move(body); }
  const std::string& alertAction() const { return alertAction_; }
  void setAlertAction(std::string action) { alertAction_ = std::move(action); }
  const std::string& soundName() const { return soundName_; }
  void setSoundName(std::string name) { soundName_ = std::move(name); }
  // 0: fires once; else one of kCalendarUnitDay ... kCalendarUnitYear
  // (kCalendarUnitWeekOfYear for weekly).
  CalendarUnit repeatInterval() const { return repeatInterval_; }
  void setRepeatInterval(CalendarUnit unit) { repeatInterval_ = unit; }
  const Value& userInfo() const { return userInfo_; }
  void setUserInfo(Value info) { userInfo_ = std::move(info); }
  std::int64_t applicationIconBadgeNumber() const { return badge_; }
  void setApplicationIconBadgeNumber(std::int64_t badge) { badge_ = badge; }

  // The first occurrence strictly after `after`; nullopt when there is none
  // (no fire date, or a one-time date not after it).
  std::optional<Date> nextFireDateAfter(Date after) const;
  // Occurrence n (0 = the fire date itself).
  std::optional<Date> occurrence(std::int64_t n) const;

  // The stored form (a plist dictionary) and back; fromDictionary returns
  // nullptr for a dictionary that does not describe a notification.
  Value dictionaryRepresentation() const;
  static std::shared_ptr<LocalNotification> fromDictionary(const Value& dictionary);
  std::shared_ptr<LocalNotification> copy() const;

 private:
  Calendar calendar() const;

  std::optional<Date> fireDate_;
  std::optional<TimeZone> timeZone_;
  std::string alertBody_;
  std::string alertAction_;
  std::string soundName_;
  CalendarUnit repeatInterval_ = static_cast<CalendarUnit>(0);
  Value userInfo_;
  std::int64_t badge_ = 0;
};

}  // namespace platform
