/*
 * Answers with the user's stored heart-rate values and falls back to defaults or computed ones
 * where they are missing or, for the zones, out of order. The age feeds the computed maximum rate,
 * and the zone helper takes over when the stored borders fail the check. No fallback is stored
 * here, so it is worked out again on the next call.
 */
#include "src/session/zones/vx_user_heart_rate.h"

#include <cmath>

#include "platform/foundation/calendar.h"
#include "platform/foundation/clock.h"
#include "src/session/zones/vx_heart_rate_zones_helper.h"

namespace {
constexpr std::int32_t kDefaultAge = 30;
constexpr std::int32_t kDefaultRestingHeartRate = 75;
}  // namespace

bool VXHeartRateZonesValid(const VXHeartRateZones* zones) {
  // Two equal neighbours fail as well, and a null pointer counts as invalid.
  return zones && zones->zoneBegin < zones->zone12 && zones->zone12 < zones->zone23 &&
         zones->zone23 < zones->zone34 && zones->zone34 < zones->zone45 &&
         zones->zone45 < zones->zoneEnd;
}

std::int32_t VXUserAgeInYears(const std::optional<platform::Date>& birthday, platform::Date now) {
  if (!birthday)
    return kDefaultAge;
  const auto calendar = platform::Calendar::current();
  const unsigned units =
      platform::kCalendarUnitYear | platform::kCalendarUnitMonth | platform::kCalendarUnitDay;
  const auto born = calendar.components(units, *birthday);
  const auto today = calendar.components(units, now);
  // The bare year difference also counts a birthday still to come this year, hence the step back:
  // born 15 June 1990, on 14 June 2020 it gives 30 - 1 = 29.
  std::int64_t years = today.year - born.year;
  if (today.month < born.month || (today.month == born.month && today.day < born.day))
    --years;
  return static_cast<std::int32_t>(years);
}

std::int32_t VXAgeBasedMaxHeartRate(bool genderIsMale, std::int32_t age) {
  // At age 30 a man gets 191.5 - 6.3 = 185.2, so 185, and a woman 206 - 26.4 = 179.6, so 180.
  if (genderIsMale) {
    const double a = age;
    return static_cast<std::int32_t>(std::round(191.5 - 0.007 * a * a));
  }
  const float a = static_cast<float>(age);
  return static_cast<std::int32_t>(std::round(206.0f - 0.88f * a));
}

std::int32_t VXDisplayableMaxHeartRate(VXDatabaseUser& user) {
  if (auto stored = user.maxHeartRate())
    return *stored;
  const platform::Date now(platform::Clock::current().now());
  return VXAgeBasedMaxHeartRate(user.genderIsMale(), VXUserAgeInYears(user.birthday(), now));
}

std::int32_t VXDisplayableRestingHeartRate(VXDatabaseUser& user) {
  return user.restingHeartRate().value_or(kDefaultRestingHeartRate);
}

VXHeartRateZones VXDisplayableHeartRateZones(VXDatabaseUser& user) {
  const VXHeartRateZones stored = user.heartRateZones();
  if (VXHeartRateZonesValid(&stored))
    return stored;
  return VXHeartRateZonesHelper::heartRateZonesForUser(user);
}
