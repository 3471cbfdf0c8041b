#pragma once

#include <cstdint>
#include <optional>

#include "platform/foundation/date.h"
#include "src/database/objects/vx_database_user.h"

// The heart-rate values the app shows and computes with for a user: the stored ones when
// there are any, else defaults from age and gender.

// Strictly ascending borders.
bool VXHeartRateZonesValid(const VXHeartRateZones* zones);

// Whole Gregorian years from the birthday to now; 30 without a birthday.
std::int32_t VXUserAgeInYears(const std::optional<platform::Date>& birthday, platform::Date now);
// 191.5 - 0.007 A^2 for a man, 206 - 0.88 A for a woman, rounded.
std::int32_t VXAgeBasedMaxHeartRate(bool genderIsMale, std::int32_t age);

std::int32_t VXDisplayableMaxHeartRate(VXDatabaseUser& user);
// The stored resting rate, else 75.
std::int32_t VXDisplayableRestingHeartRate(VXDatabaseUser& user);
// The stored zones when valid, else zones from the displayable maximum and resting rates.
VXHeartRateZones VXDisplayableHeartRateZones(VXDatabaseUser& user);
