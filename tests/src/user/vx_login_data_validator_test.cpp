/*
 * Checks the login form's validity rules one at a time and then together: names, password length,
 * e-mail shape, minimum age and a whole user. The first three tests run tables of input and
 * expected answer and print the input that failed; nullopt stands for a value that was not given
 * and is refused by each of these checks. The age rule depends on the current time, so the last
 * two tests pin a virtual clock before they build a date or a user.
 */
#include "src/user/vx_login_data_validator.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/foundation/calendar.h"
#include "platform/foundation/clock.h"
#include "src/database/objects/vx_database_user.h"

namespace kv::test {
namespace {

using platform::Date;

TEST(LoginDataValidatorTest, NamesNeedMoreThanBlanks) {
  const std::pair<std::optional<std::string>, bool> cases[] = {
      {std::nullopt, false}, {"", false},      {"   ", false}, {"\t \t", false},
      {" a ", true},         {"\tAnna", true}, {"\n", true},  // line breaks are not trimmed
  };
  for (const auto& [name, valid] : cases) {
    EXPECT_EQ(VXLoginDataValidator::isFirstNameValid(name), valid) << name.value_or("(none)");
    EXPECT_EQ(VXLoginDataValidator::isLastNameValid(name), valid) << name.value_or("(none)");
  }
}

TEST(LoginDataValidatorTest, PasswordsNeedSixUtf16Units) {
  // The count is of UTF-16 units, not bytes or characters: five two-byte letters are ten bytes but
  // only five units, while four digits and one surrogate pair make 4 + 2 = 6.
  const std::pair<std::optional<std::string>, bool> cases[] = {
      {std::nullopt, false},
      {"12345", false},
      {"123456", true},
      {"äöüßé", false},  // five characters of two bytes each
      {"äöüßéè", true},
      {"1234\xF0\x9F\x8F\x83", true},  // a runner outside the basic plane counts twice
  };
  for (const auto& [password, valid] : cases)
    EXPECT_EQ(VXLoginDataValidator::isPasswordValid(password), valid) << password.value_or("");
}

TEST(LoginDataValidatorTest, EmailsPassTheSharedCheck) {
  const std::pair<std::optional<std::string>, bool> cases[] = {
      {std::nullopt, false},
      {"anna@example.com", true},
      {"Anna.Berg@Example.COM", true},
      {"anna@example", false},
      {"anna@.example.com", false},
      {"anna example@example.com", false},
      {"", false},
  };
  for (const auto& [email, valid] : cases)
    EXPECT_EQ(VXLoginDataValidator::isEmailValid(email), valid) << email.value_or("(none)");
  // Hostile lengths are refused, not a crash.
  EXPECT_FALSE(VXLoginDataValidator::isEmailValid(std::string(40000, 'a')));
  EXPECT_FALSE(VXLoginDataValidator::isEmailValid(std::string(40000, 'a') + "@"));
  const std::string dotted = [] {
    std::string s;
    for (int i = 0; i < 8000; ++i)
      s += "a.";
    return s;
  }();
  EXPECT_FALSE(VXLoginDataValidator::isEmailValid(dotted + "@x"));
}

TEST(LoginDataValidatorTest, ABirthdayIsValidFromExactlyThirteenYearsBack) {
  platform::ScopedVirtualClock clock(1700000000.0);
  platform::DateComponents back;
  back.year = -13;
  // Calendar years rather than a fixed number of seconds, so leap days in between are counted and
  // the limit is exact.
  const Date limit = *platform::Calendar::current().dateByAddingComponents(back, Date::now());
  EXPECT_TRUE(VXLoginDataValidator::isBirthdayValid(limit));
  EXPECT_TRUE(VXLoginDataValidator::isBirthdayValid(limit.addingTimeInterval(-86400)));
  EXPECT_FALSE(VXLoginDataValidator::isBirthdayValid(limit.addingTimeInterval(86400)));
  // One second too young is refused, so the moment is compared and not just the day.
  EXPECT_FALSE(VXLoginDataValidator::isBirthdayValid(limit.addingTimeInterval(1)));
  EXPECT_FALSE(VXLoginDataValidator::isBirthdayValid(std::nullopt));
}

TEST(LoginDataValidatorTest, AUserIsValidWhenEveryCheckPasses) {
  platform::ScopedVirtualClock clock(1700000000.0);
  auto user = VXDatabaseUser::createTransientObject();
  user->setFirstName("Anna");
  user->setLastName("Berg");
  user->setEmail("anna@example.com");
  user->setBirthday(Date(315532800));
  user->setPassword("pw-123456");
  EXPECT_TRUE(VXLoginDataValidator::isUserValid(*user));
  // One field is broken at a time and then restored, so each refusal has a single cause.
  user->setLastName("  ");
  EXPECT_FALSE(VXLoginDataValidator::isUserValid(*user));
  user->setLastName("Berg");
  user->setPassword("12345");
  EXPECT_FALSE(VXLoginDataValidator::isUserValid(*user));
}

}  // namespace
}  // namespace kv::test
