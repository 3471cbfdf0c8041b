#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/date.h"

class VXDatabaseUser;

// The checks the profile form applies to entered user data.
class VXLoginDataValidator {
 public:
  // Not empty once spaces and tabs are trimmed from both ends.
  static bool isFirstNameValid(const std::optional<std::string>& name);
  static bool isLastNameValid(const std::optional<std::string>& name);
  static bool isEmailValid(const std::optional<std::string>& email);
  // At least 13 calendar years before now; the limit itself is valid.
  static bool isBirthdayValid(const std::optional<platform::Date>& birthday);
  // At least 6 UTF-16 units.
  static bool isPasswordValid(const std::optional<std::string>& password);
  // Names, e-mail, birthday and password, stopping at the first that fails.
  static bool isUserValid(const VXDatabaseUser& user);
};
