/*
 * Fills a VXTarvoUser from the app's user; a new record is an empty one put through the same
 * update, with the two passed values set afterwards.
 */
#include "src/tracker/modules/vx_tarvo_user_conversions.h"

#include <cmath>

#include "src/database/objects/vx_database_user.h"

namespace {

// Whole units, the fraction dropped; nothing (or nonsense) reads as 0.
std::uint64_t wholeUnits(const std::optional<float>& value) {
  // Tested before the cast, because converting NaN or an out-of-range float to an integer is
  // undefined. 72.9 gives 72, 70000 gives 65535, and infinity gives 0 rather than the maximum.
  if (!value || !std::isfinite(*value) || *value <= 0)
    return 0;
  if (*value >= 65535.0f)
    return 65535;
  return static_cast<std::uint64_t>(*value);
}

}  // namespace

void updateValuesFromDatabaseUser(VXTarvoUser& tarvoUser, const VXDatabaseUser& user) {
  tarvoUser.height = wholeUnits(user.heightInCm());
  tarvoUser.weight = wholeUnits(user.weightInKg());
  tarvoUser.gender = user.genderIsMale() ? 0 : 1;
  tarvoUser.birthday = user.birthday();
}

VXTarvoUser tarvoUserWithStrideLengthInCm(const VXDatabaseUser& user,
                                          std::uint64_t strideLengthInCm,
                                          std::uint64_t dailyGoalInSteps) {
  VXTarvoUser tarvoUser;
  updateValuesFromDatabaseUser(tarvoUser, user);
  tarvoUser.strideLength = strideLengthInCm;
  tarvoUser.dailyGoalInSteps = dailyGoalInSteps;
  return tarvoUser;
}
