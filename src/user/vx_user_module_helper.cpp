/*
 * Shifts a date by the system zone's offset and back, in whole seconds: two hours ahead of GMT,
 * 1000.7 becomes 8200, and 8200 gives 1000 again.
 */
#include "src/user/vx_user_module_helper.h"

#include <cmath>

#include "platform/foundation/time_zone.h"

platform::Date VXUserModuleHelper::timeZoneIndependentDateFromDate(platform::Date date) {
  const double seconds = std::trunc(date.timeIntervalSince1970());
  return platform::Date(seconds + platform::TimeZone::system().secondsFromGMT(date));
}

platform::Date VXUserModuleHelper::dateFromTimeZoneIndependentDate(platform::Date date) {
  const double seconds = std::trunc(date.timeIntervalSince1970());
  return platform::Date(seconds - platform::TimeZone::system().secondsFromGMT(date));
}
