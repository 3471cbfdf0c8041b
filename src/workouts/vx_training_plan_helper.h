#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/date.h"

// The date rules of training plans: server days "yyyy-MM-dd" are kept as 12:00 local time of
// that day, so a day never shifts with daylight saving.
class VXTrainingPlanHelper {
 public:
  // nullopt for text that is not a valid "yyyy-MM-dd" day.
  static std::optional<platform::Date> dateFromFormattedString(const std::string& text);
  static std::string formattedStringFromDate(platform::Date date);
  static std::optional<platform::Date> endDateForBeginDate(std::optional<platform::Date> begin,
                                                           std::int64_t weeks);
  static platform::Date timezoneSafeDate(platform::Date date);
  // objectId of the first stored session with the server id; empty when none.
  static std::string sessionObjectIdForGlobalId(std::int64_t globalId);
};
