/*
 * Converts between day strings and dates by going through the local calendar, and resolves a
 * server session id to a local object id. Day results pass through one noon helper, which lets
 * mktime normalise overflowing days.
 */
#include "src/workouts/vx_training_plan_helper.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "src/database/objects/vx_database_session_records.h"

namespace {

// Noon of the local calendar day given by tm's year, month and day (normalised by mktime).
platform::Date localNoon(std::tm tm) {
  tm.tm_hour = 12;
  tm.tm_min = 0;
  tm.tm_sec = 0;
  // -1 lets mktime work out whether daylight saving applies on that day.
  tm.tm_isdst = -1;
  const std::time_t t = std::mktime(&tm);
  return platform::Date(static_cast<double>(t));
}

std::tm localCalendarDay(platform::Date date) {
  // floor keeps moments before 1970 in the right second: -0.5 becomes -1, where a plain cast would
  // give 0.
  const auto t = static_cast<std::time_t>(std::floor(date.timeIntervalSince1970()));
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}

}  // namespace

std::optional<platform::Date> VXTrainingPlanHelper::dateFromFormattedString(
    const std::string& text) {
  int year = 0, month = 0, day = 0;
  char rest = 0;
  // The trailing %c catches leftover text: a fourth match makes the count differ from 3.
  if (text.size() != 10 ||
      std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &year, &month, &day, &rest) != 3)
    return std::nullopt;
  // Fixed dash positions reject ten characters such as two spaces followed by "2024-1-5", which
  // sscanf accepts.
  if (text[4] != '-' || text[7] != '-' || month < 1 || month > 12 || day < 1 || day > 31)
    return std::nullopt;
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  const auto noon = localNoon(tm);
  // 31 February and the like roll into the next month: not a day.
  if (localCalendarDay(noon).tm_mday != day)
    return std::nullopt;
  return noon;
}

std::string VXTrainingPlanHelper::formattedStringFromDate(platform::Date date) {
  const std::tm tm = localCalendarDay(date);
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday);
  return buffer;
}

platform::Date VXTrainingPlanHelper::timezoneSafeDate(platform::Date date) {
  return localNoon(localCalendarDay(date));
}

std::optional<platform::Date> VXTrainingPlanHelper::endDateForBeginDate(
    std::optional<platform::Date> begin,
    std::int64_t weeks) {
  if (!begin)
    return std::nullopt;
  std::tm tm = localCalendarDay(*begin);
  // Adds calendar days, not seconds, so clock changes do not matter: 25 March plus 2 weeks is day
  // 39, normalised to 8 April.
  tm.tm_mday += static_cast<int>(weeks * 7);
  return localNoon(tm);
}

std::string VXTrainingPlanHelper::sessionObjectIdForGlobalId(std::int64_t globalId) {
  // A failed query and an unknown id both give the empty string.
  auto found = VXDatabaseSession::sessionWithGlobalId(globalId);
  return found && *found ? (*found)->objectId() : std::string();
}
