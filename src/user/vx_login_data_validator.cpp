/*
 * Checks profile data field by field and then as a whole user. The checks hold no state and take
 * optional values; a missing name, birthday or password is invalid, while the e-mail rule is left
 * to VXHelper.
 */
#include "src/user/vx_login_data_validator.h"

#include "platform/foundation/calendar.h"
#include "src/database/objects/vx_database_user.h"
#include "src/framework/helpers/helper.h"

namespace {

bool isBlankChar(char c) {
  return c == ' ' || c == '\t';
}

bool hasTextBesidesBlanks(const std::optional<std::string>& name) {
  if (!name)
    return false;
  for (char c : *name) {
    if (!isBlankChar(c))
      return true;
  }
  return false;
}

// UTF-16 units of UTF-8 text: one per character, two for one beyond the basic plane.
size_t utf16Length(const std::string& text) {
  size_t units = 0;
  for (unsigned char c : text) {
    // Continuation bytes add nothing. The four bytes F0 9F 98 80 count two on the first and none
    // on the other three.
    if ((c & 0xC0) != 0x80)
      ++units;
    if (c >= 0xF0)
      ++units;
  }
  return units;
}

}  // namespace

bool VXLoginDataValidator::isFirstNameValid(const std::optional<std::string>& name) {
  return hasTextBesidesBlanks(name);
}

bool VXLoginDataValidator::isLastNameValid(const std::optional<std::string>& name) {
  return hasTextBesidesBlanks(name);
}

bool VXLoginDataValidator::isEmailValid(const std::optional<std::string>& email) {
  return VXHelper::isEmailValid(email);
}

bool VXLoginDataValidator::isBirthdayValid(const std::optional<platform::Date>& birthday) {
  if (!birthday)
    return false;
  platform::DateComponents back;
  back.year = -13;
  // Goes back by calendar years, not a fixed number of days, so leap years are accounted for. If
  // no limit can be computed, the birthday is invalid.
  auto limit = platform::Calendar::current().dateByAddingComponents(back, platform::Date::now());
  return limit && *birthday <= *limit;
}

bool VXLoginDataValidator::isPasswordValid(const std::optional<std::string>& password) {
  return password && utf16Length(*password) > 5;
}

bool VXLoginDataValidator::isUserValid(const VXDatabaseUser& user) {
  // Wraps plain strings for the optional parameters, so an empty name arrives as present but empty
  // text and still fails.
  auto text = [](const std::string& s) { return std::optional<std::string>(s); };
  return isFirstNameValid(text(user.firstName())) && isLastNameValid(text(user.lastName())) &&
         isEmailValid(text(user.email())) && isBirthdayValid(user.birthday()) &&
         isPasswordValid(text(user.password()));
}
