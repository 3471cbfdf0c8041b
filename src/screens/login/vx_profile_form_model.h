#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/date.h"
#include "platform/ui/lists/index_path.h"

class VXDatabaseUser;
class VXHeightFormatter;
class VXWeightFormatter;

enum VXRegisterItem : int {
  VXRegisterItemName = 0,
  VXRegisterItemGender = 1,
  VXRegisterItemEmail = 2,
  VXRegisterItemPassword = 3,
  VXRegisterItemPasswordRepeat = 4,
  VXRegisterItemBirthday = 5,
  VXRegisterItemBirthdayPicker = 6,
  VXRegisterItemHeight = 7,
  VXRegisterItemHeightPicker = 8,
  VXRegisterItemWeight = 9,
  VXRegisterItemWeightPicker = 10,
  VXRegisterItemCalorieInfo = 11,
  VXRegisterItemActivityLevel = 12,
  VXRegisterItemCustomInfo = 13,
};

enum VXRegisterError : int {
  VXRegisterErrorFirstName = 0,
  VXRegisterErrorLastName = 1,
  VXRegisterErrorEmail = 2,
  VXRegisterErrorPassword = 3,
  VXRegisterErrorPasswordRepeat = 4,
  VXRegisterErrorBirthday = 5,
};

// The profile form's values apart from its views: a transient copy of the user that the rows
// edit, the rows the mode and the required keys ask for, the fields' errors, and the user that
// Join or Save sends. The stored user is never written here.
class VXProfileFormModel {
 public:
  VXProfileFormModel();
  ~VXProfileFormModel();

  const std::shared_ptr<VXDatabaseUser>& user() const { return user_; }
  void setUser(std::shared_ptr<VXDatabaseUser> user) { user_ = std::move(user); }
  const std::vector<std::string>& additionalInfo() const { return additionalInfo_; }
  void setAdditionalInfo(std::vector<std::string> keys) { additionalInfo_ = std::move(keys); }
  bool wantsAdditionalInfo(const std::string& key) const;
  int registerMode() const { return registerMode_; }
  void setRegisterMode(int mode) { registerMode_ = mode; }

  // Starts over from the user: a fresh copy, no errors.
  void resetUser();
  // The rows of the mode and the required keys. The profile shown by the coordinator's
  // change-data screen (byCoordinator) also lists the address and the birthday.
  void setUpRows(bool byCoordinator, bool withCustomInfo);
  const std::shared_ptr<VXDatabaseUser>& transientUser() const { return transientUser_; }

  // Rows.
  const std::vector<std::vector<int>>& rows() const { return rows_; }
  std::optional<platform::ui::IndexPath> indexPathForItem(int item) const;
  int itemAt(const platform::ui::IndexPath& path) const;
  // The first row after the item's that the user edits.
  std::optional<platform::ui::IndexPath> nextEditablePath(int item) const;
  // Puts the picker row under the item's row, where it is shown.
  std::optional<platform::ui::IndexPath> insertPickerRowUnder(int item);
  // Takes every picker row out; the paths they had.
  std::vector<platform::ui::IndexPath> removePickerRows();
  bool isActivitySection(int section) const;
  static int registerItemForConstant(const std::string& key);
  static bool isItemWithPicker(int item) { return item == 5 || item == 7 || item == 9; }
  static bool isItemEditable(int item);

  // Errors.
  const std::vector<int>& errors() const { return errors_; }
  bool hasError(int item) const;
  void addError(int item);
  void removeError(int item);
  static std::optional<std::string> errorMessageForErrorItem(int item);
  // Flags every field that fails its check; true when none does.
  bool checkInput();
  // After checkInput: the repeated password was typed and differs, or is too short.
  bool passwordPolicyFailed() const { return passwordPolicyFailed_; }

  // Edits.
  void setNames(const std::string& first, const std::string& last);
  // The address, the password or its repetition as typed; their errors go until checked again.
  void setFieldText(int item, const std::string& text);
  bool fieldTextFails(int item, const std::string& text) const;
  const std::optional<std::string>& repeatedPassword() const { return repeatedPassword_; }
  // The birthday, flagged when the user is too young; true when it passes.
  bool setBirthday(const platform::Date& date);
  // True when the unit changed (the texts follow).
  bool setHeight(double cm, bool metric);
  bool setWeight(double kg, std::uint64_t unit);
  // The birthday picker was shown: the preset birthday has been put to the user.
  bool birthdayAsked() const { return birthdayAsked_; }
  void setBirthdayAsked() { birthdayAsked_ = true; }
  // Join asks for the birthday first while its row shows only the preset.
  bool needsBirthdayAsked() const;

  // Texts of the rows.
  void resetFormatters();
  std::string heightText() const;
  std::string weightText() const;
  std::string birthdayText() const;

  // Sending.
  // A copy of the edited user whose fields that fail their checks hold the stored values again.
  std::shared_ptr<VXDatabaseUser> userWithFailedFieldsRestored() const;
  // The messages of the flagged fields whose typed value differs from the stored one.
  std::string droppedChangesMessage() const;
  // The required values the user left as they were are sent as their defaults.
  void fillRequiredDefaults(VXDatabaseUser& user) const;

 private:
  bool failedFieldWasChanged(int item) const;

  std::shared_ptr<VXDatabaseUser> user_;
  std::shared_ptr<VXDatabaseUser> transientUser_;
  std::vector<std::string> additionalInfo_;
  int registerMode_ = 0;
  std::vector<std::vector<int>> rows_;
  std::vector<int> errors_;
  bool passwordPolicyFailed_ = false;
  std::optional<std::string> repeatedPassword_;
  bool birthdayAsked_ = false;
  std::shared_ptr<VXHeightFormatter> heightFormatter_;
  std::shared_ptr<VXWeightFormatter> weightFormatter_;
};
