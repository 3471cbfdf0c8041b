#pragma once

#include <cstdint>

#include "src/tracker/tarvo/vx_tarvo_records.h"

class VXDatabaseUser;

// The tracker's user record from the app's user: height, weight (whole units),
// gender and birthday; stride length and daily goal stay as they are.
void updateValuesFromDatabaseUser(VXTarvoUser& tarvoUser, const VXDatabaseUser& user);
// A new record from the user with the given stride length and daily goal.
VXTarvoUser tarvoUserWithStrideLengthInCm(const VXDatabaseUser& user,
                                          std::uint64_t strideLengthInCm,
                                          std::uint64_t dailyGoalInSteps);
