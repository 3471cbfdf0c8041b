/*
 * Checks the profile form's model without a screen: the working copy that takes the edits, the
 * error flags, the rows with their pickers, and the defaults filled in before sending. Tests get a
 * ready model from modelFor, change it as the form would, and then compare the copy, the flags or
 * the row numbers. The stored user belongs to the module, and edits to the model must not reach
 * it.
 */
#include <gtest/gtest.h>

#include "src/screens/login/vx_profile_form_model.h"
#include "tests/src/screens/login/login_flows_fixture.h"

namespace kv::test {
namespace {

using platform::ui::IndexPath;

// The form's values and checks without its screen: a model over the module's stored user.
class ProfileFormModelTest : public LoginFlowsTest {
 protected:
  // Writes into the module's default user and returns it, so a test can change it further before
  // building a model, or compare it with the edited copy afterwards.
  std::shared_ptr<VXDatabaseUser> storedUser() {
    auto user = module->defaultUser();
    user->setFirstName("Anna");
    user->setLastName("Berg");
    user->setEmail("anna@example.com");
    user->setPassword("secret-1");
    user->setBirthday(platform::Date(631152000));  // 1990
    return user;
  }
  // Resetting the copy and building the rows come last, because they work from the user, mode and
  // keys set before them. Without a user argument the stored one is filled in and used.
  VXProfileFormModel modelFor(int mode,
                              std::vector<std::string> keys = {},
                              std::shared_ptr<VXDatabaseUser> user = {}) {
    VXProfileFormModel model;
    model.setUser(user ? user : storedUser());
    model.setRegisterMode(mode);
    model.setAdditionalInfo(std::move(keys));
    model.resetUser();
    model.setUpRows(false, false);
    return model;
  }
  // Twelve years of 365.25 days, or 378,691,200 seconds, before now. Counting back from the
  // current time keeps the age at twelve whenever the test runs.
  const platform::Date tooYoung{platform::Date::now().timeIntervalSince1970() -
                                12 * 365.25 * 86400};
};

TEST_F(ProfileFormModelTest, EditsStayInTheCopyUntilSent) {
  auto stored = storedUser();
  auto model = modelFor(VXLoginRegisterModeEdit, {}, stored);
  model.setNames("Berta", "Brandt");
  model.setFieldText(VXRegisterItemEmail, "berta@example.com");
  // A birthday that fails returns false and raises its flag, and that flag later marks the field
  // to be restored.
  EXPECT_FALSE(model.setBirthday(tooYoung));
  EXPECT_TRUE(model.hasError(VXRegisterErrorBirthday));

  const auto& edited = *model.transientUser();
  EXPECT_EQ(edited.firstName(), "Berta");
  EXPECT_EQ(edited.lastName(), "Brandt");
  EXPECT_EQ(edited.email(), "berta@example.com");
  EXPECT_EQ(stored->firstName(), "Anna");
  EXPECT_EQ(stored->email(), "anna@example.com");
  EXPECT_EQ(stored->birthday(), platform::Date(631152000));

  // Leaving the form: the birthday that fails goes back to the stored one, the rest is sent, and
  // the user is told about the dropped change only.
  auto sent = model.userWithFailedFieldsRestored();
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->birthday(), stored->birthday());
  EXPECT_EQ(sent->firstName(), "Berta");
  EXPECT_EQ(model.droppedChangesMessage(),
            "Sorry, it seems you're too young to use Kestravon! Please return later!");

  // A valid birthday clears its flag and nothing is dropped.
  EXPECT_TRUE(model.setBirthday(platform::Date(662688000)));
  EXPECT_FALSE(model.hasError(VXRegisterErrorBirthday));
  EXPECT_EQ(model.droppedChangesMessage(), "");
}

TEST_F(ProfileFormModelTest, FieldsAreCheckedAsTyped) {
  auto model = modelFor(VXLoginRegisterModeRegistration);
  // The repeat cases are judged against this password, not the stored "secret-1". Checking a text
  // does not store it: after "abcdef" and "abcde" have been checked as passwords, "secret-2" is
  // still the matching repeat.
  model.setFieldText(VXRegisterItemPassword, "secret-2");
  struct Case {
    int item;
    const char* text;
    bool fails;
  };
  // The shortest password that passes has six characters: "abcdef" is accepted and "abcde", with
  // five, fails.
  const Case cases[] = {
      {VXRegisterItemEmail, "berta@example.com", false},
      {VXRegisterItemEmail, "berta@", true},
      {VXRegisterItemPassword, "abcdef", false},
      {VXRegisterItemPassword, "abcde", true},
      {VXRegisterItemPasswordRepeat, "secret-2", false},
      {VXRegisterItemPasswordRepeat, "secret-3", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.item) + " " + c.text);
    EXPECT_EQ(model.fieldTextFails(c.item, c.text), c.fails);
  }
}

TEST_F(ProfileFormModelTest, CheckInputFlagsTheRepeatedPasswordAndTellsThePolicy) {
  auto model = modelFor(VXLoginRegisterModeRegistration);
  // The unedited model passes although no repeat has been typed.
  EXPECT_TRUE(model.checkInput());
  EXPECT_FALSE(model.passwordPolicyFailed());

  model.setFieldText(VXRegisterItemPasswordRepeat, "secret-9");
  EXPECT_FALSE(model.checkInput());
  EXPECT_TRUE(model.passwordPolicyFailed());
  EXPECT_EQ(model.errors(), std::vector<int>{VXRegisterErrorPasswordRepeat});

  // Flags stay until their field is typed again.
  model.setFieldText(VXRegisterItemPasswordRepeat, "secret-1");
  // The repeat matches again, so the policy result is clear, but the flag raised earlier still
  // makes the check fail. Setting the text does not lower it; the caller has to remove it.
  EXPECT_FALSE(model.checkInput());
  EXPECT_FALSE(model.passwordPolicyFailed());
  model.removeError(VXRegisterErrorPasswordRepeat);
  EXPECT_TRUE(model.checkInput());
}

TEST_F(ProfileFormModelTest, PickerRowsOpenUnderTheirItemOneAtATime) {
  auto model = modelFor(VXLoginRegisterModeAdditionalData,
                        {kVXLoginAdditionalInfoHeight, kVXLoginAdditionalInfoWeight});
  using Rows = std::vector<std::vector<int>>;
  // Item 7 is the height, 9 the weight and 11 the calorie info. A picker has the number after its
  // item, so 8 is the height's wheel.
  ASSERT_EQ(model.rows(), (Rows{{0}, {7, 9, 11}}));

  // The returned path is row 1 of section 1, directly below the height in row 0, for the table to
  // insert.
  EXPECT_EQ(model.insertPickerRowUnder(VXRegisterItemHeight), IndexPath::forRow(1, 1));
  EXPECT_EQ(model.rows(), (Rows{{0}, {7, 8, 9, 11}}));
  EXPECT_EQ(model.itemAt(IndexPath::forRow(1, 1)), VXRegisterItemHeightPicker);
  // The next field to edit skips the open wheel.
  EXPECT_EQ(model.nextEditablePath(VXRegisterItemHeight), IndexPath::forRow(2, 1));

  // The path returned is the one the picker had before removal, which is what a table needs to
  // delete it. A second call finds nothing and returns an empty list.
  EXPECT_EQ(model.removePickerRows(), std::vector<IndexPath>{IndexPath::forRow(1, 1)});
  EXPECT_EQ(model.rows(), (Rows{{0}, {7, 9, 11}}));
  EXPECT_TRUE(model.removePickerRows().empty());
  // Only the calorie info follows the weight, and it is not editable, so there is no next path.
  EXPECT_FALSE(model.nextEditablePath(VXRegisterItemWeight));
  EXPECT_FALSE(model.insertPickerRowUnder(VXRegisterItemBirthday));  // no birthday row here
}

TEST_F(ProfileFormModelTest, RequiredValuesLeftAsTheyWereAreSentAsDefaults) {
  auto user = storedUser();
  user->setGenderIsMale(true);
  auto model = modelFor(VXLoginRegisterModeAdditionalData,
                        {kVXLoginAdditionalInfoHeight, kVXLoginAdditionalInfoActivityLevel}, user);
  // The starting unit is read instead of assumed, so the test holds for either one.
  const bool metric = model.transientUser()->usesMetricSystem();
  EXPECT_TRUE(model.setHeight(181, !metric));  // the unit changed
  // The result tells whether the unit changed, not whether the height did: 182 is stored although
  // this returns false.
  EXPECT_FALSE(model.setHeight(182, !metric));
  EXPECT_EQ(model.transientUser()->usesMetricSystem(), !metric);
  auto sent = model.transientUser()->transientCopy();
  // Defaults go into a second copy. The height keeps the 182 that was set, while the activity
  // level, required but never chosen, becomes 2.
  model.fillRequiredDefaults(*sent);
  EXPECT_FLOAT_EQ(*sent->heightInCm(), 182);
  EXPECT_EQ(sent->activityLevel(), 2);
  EXPECT_EQ(sent->weightInKg(), std::nullopt);  // not required here
}

TEST_F(ProfileFormModelTest, JoinAsksForTheBirthdayWhileOnlyThePresetShows) {
  auto user = storedUser();
  user->setBirthday(std::nullopt);
  auto model = modelFor(VXLoginRegisterModeRegistration, {}, user);
  EXPECT_TRUE(model.needsBirthdayAsked());
  model.setBirthdayAsked();
  // Having asked ends the asking but does not supply a birthday, so the check below still fails
  // and raises the flag.
  EXPECT_FALSE(model.needsBirthdayAsked());
  EXPECT_FALSE(model.checkInput());
  EXPECT_TRUE(model.hasError(VXRegisterErrorBirthday));
}

}  // namespace
}  // namespace kv::test
