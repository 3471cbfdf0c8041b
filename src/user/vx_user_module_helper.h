#pragma once

#include "platform/foundation/date.h"

// Calendar days (a birthday) are kept as the same wall-clock reading in GMT, so they read the
// same in every time zone.
class VXUserModuleHelper {
 public:
  // Whole seconds plus the system zone's offset from GMT at that date.
  static platform::Date timeZoneIndependentDateFromDate(platform::Date date);
  // Whole seconds minus the system zone's offset from GMT at that date.
  static platform::Date dateFromTimeZoneIndependentDate(platform::Date date);
};
