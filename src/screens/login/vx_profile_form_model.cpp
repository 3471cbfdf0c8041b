#include "src/screens/login/vx_profile_form_model.h"

#include <algorithm>

#include "platform/foundation/date_formatter.h"
#include "platform/foundation/locale.h"
#include "src/database/objects/vx_database_user.h"
#include "src/framework/formatters/vx_measurement_formatters.h"
#include "src/framework/formatters/vx_other_formatters.h"
#include "src/screens/login/vx_login_tools.h"
#include "src/user/login/vx_login_controller.h"
#include "src/user/login/vx_login_screens.h"
#include "src/user/vx_login_data_validator.h"
#include "src/user/vx_user_module.h"
#include "src/user/vx_user_module_helper.h"

using platform::ui::IndexPath;

VXProfileFormModel::VXProfileFormModel() = default;
VXProfileFormModel::~VXProfileFormModel() = default;

bool VXProfileFormModel::wantsAdditionalInfo(const std::string& key) const {
  return std::find(additionalInfo_.begin(), additionalInfo_.end(), key) != additionalInfo_.end();
}

void VXProfileFormModel::resetUser() {
  transientUser_ = user_ ? user_->transientCopy() : nullptr;
  errors_.clear();
}

void VXProfileFormModel::setUpRows(bool byCoordinator, bool withCustomInfo) {
  rows_.clear();
  if (!transientUser_)
    return;
  rows_.push_back(registerMode_ == VXLoginRegisterModeAdditionalData
                      ? std::vector<int>{VXRegisterItemName}
                      : std::vector<int>{VXRegisterItemName, VXRegisterItemGender});
  if (registerMode_ == VXLoginRegisterModeRegistration) {
    rows_.push_back({VXRegisterItemEmail, VXRegisterItemPassword, VXRegisterItemPasswordRepeat,
                     VXRegisterItemBirthday});
    repeatedPassword_ = transientUser_->password();
    return;
  }
  std::vector<int> second;
  if (registerMode_ == VXLoginRegisterModeEdit && byCoordinator) {
    second.push_back(VXRegisterItemEmail);
    second.push_back(VXRegisterItemBirthday);
  }
  if (!VXLoginDataValidator::isBirthdayValid(transientUser_->birthday()) && second.empty()) {
    second.push_back(VXRegisterItemBirthday);
    auto module = VXUserModule::sharedModule();
    if (auto fallback = module ? module->defaultUser() : nullptr)
      transientUser_->setBirthday(fallback->birthday());
  }
  bool activity = false;
  for (const auto& key : additionalInfo_) {
    if (key == kVXLoginAdditionalInfoActivityLevel) {
      activity = true;
      continue;
    }
    if (int item = registerItemForConstant(key); item >= 0)
      second.push_back(item);
  }
  auto has = [&](int item) {
    return std::find(second.begin(), second.end(), item) != second.end();
  };
  if (!withCustomInfo && has(VXRegisterItemHeight) && has(VXRegisterItemWeight))
    second.push_back(VXRegisterItemCalorieInfo);
  if (second.empty())
    second.push_back(VXRegisterItemBirthday);
  rows_.push_back(second);
  if (activity)
    rows_.push_back({VXRegisterItemActivityLevel});
  if (withCustomInfo)
    rows_.push_back({VXRegisterItemCustomInfo});
}

// --- rows ----------------------------------------------------------------------------------

int VXProfileFormModel::registerItemForConstant(const std::string& key) {
  if (key == kVXLoginAdditionalInfoHeight)
    return VXRegisterItemHeight;
  if (key == kVXLoginAdditionalInfoActivityLevel)
    return VXRegisterItemActivityLevel;
  if (key == kVXLoginAdditionalInfoWeight)
    return VXRegisterItemWeight;
  return -1;
}

bool VXProfileFormModel::isItemEditable(int item) {
  switch (item) {
    case VXRegisterItemName:
    case VXRegisterItemEmail:
    case VXRegisterItemPassword:
    case VXRegisterItemPasswordRepeat:
    case VXRegisterItemBirthday:
    case VXRegisterItemHeight:
    case VXRegisterItemWeight:
      return true;
    default:
      return false;
  }
}

std::optional<IndexPath> VXProfileFormModel::indexPathForItem(int item) const {
  for (size_t s = 0; s < rows_.size(); ++s)
    for (size_t r = 0; r < rows_[s].size(); ++r)
      if (rows_[s][r] == item)
        return IndexPath::forRow(static_cast<int>(r), static_cast<int>(s));
  return std::nullopt;
}

int VXProfileFormModel::itemAt(const IndexPath& path) const {
  if (path.section < 0 || path.section >= static_cast<int>(rows_.size()))
    return -1;
  const auto& rows = rows_[path.section];
  return path.row >= 0 && path.row < static_cast<int>(rows.size()) ? rows[path.row] : -1;
}

std::optional<IndexPath> VXProfileFormModel::nextEditablePath(int item) const {
  auto from = indexPathForItem(item);
  if (!from)
    return std::nullopt;
  for (size_t s = from->section; s < rows_.size(); ++s) {
    const size_t start = static_cast<int>(s) == from->section ? from->row + 1 : 0;
    for (size_t r = start; r < rows_[s].size(); ++r)
      if (isItemEditable(rows_[s][r]))
        return IndexPath::forRow(static_cast<int>(r), static_cast<int>(s));
  }
  return std::nullopt;
}

std::optional<IndexPath> VXProfileFormModel::insertPickerRowUnder(int item) {
  auto path = indexPathForItem(item);
  if (!path)
    return std::nullopt;
  auto& rows = rows_[path->section];
  rows.insert(rows.begin() + path->row + 1, item + 1);  // each picker follows its row's item
  return IndexPath::forRow(path->row + 1, path->section);
}

std::vector<IndexPath> VXProfileFormModel::removePickerRows() {
  std::vector<IndexPath> paths;
  for (size_t s = 0; s < rows_.size(); ++s)
    for (size_t r = 0; r < rows_[s].size(); ++r) {
      const int item = rows_[s][r];
      if (item == VXRegisterItemBirthdayPicker || item == VXRegisterItemHeightPicker ||
          item == VXRegisterItemWeightPicker)
        paths.push_back(IndexPath::forRow(static_cast<int>(r), static_cast<int>(s)));
    }
  for (auto it = paths.rbegin(); it != paths.rend(); ++it)
    rows_[it->section].erase(rows_[it->section].begin() + it->row);
  return paths;
}

bool VXProfileFormModel::isActivitySection(int section) const {
  return section >= 0 && section < static_cast<int>(rows_.size()) && !rows_[section].empty() &&
         rows_[section].front() == VXRegisterItemActivityLevel;
}

// --- errors --------------------------------------------------------------------------------

std::optional<std::string> VXProfileFormModel::errorMessageForErrorItem(int item) {
  static const char* const kMessages[] = {
      "Please provide your first name!",
      "Please provide your last name!",
      "Uh-oh! We don't recognize that e-mail. Please enter your e-mail address again.",
      "Oops! That password is too short. Please create a longer password!",
      "Uh oh, the passwords entered don't match.",
      "Sorry, it seems you're too young to use Kestravon! Please return later!",
  };
  if (item < 0 || item > 5)
    return std::nullopt;
  return VXLoginTools::localized(kMessages[item], kMessages[item]);
}

bool VXProfileFormModel::hasError(int item) const {
  return std::find(errors_.begin(), errors_.end(), item) != errors_.end();
}

void VXProfileFormModel::addError(int item) {
  if (!hasError(item))
    errors_.push_back(item);
}

void VXProfileFormModel::removeError(int item) {
  errors_.erase(std::remove(errors_.begin(), errors_.end(), item), errors_.end());
}

bool VXProfileFormModel::checkInput() {
  auto& u = *transientUser_;
  if (!VXLoginDataValidator::isFirstNameValid(u.firstName()))
    addError(VXRegisterErrorFirstName);
  if (!VXLoginDataValidator::isLastNameValid(u.lastName()))
    addError(VXRegisterErrorLastName);
  // The address and the password can be typed only while registering; elsewhere a stored value
  // the checks reject would block every save without a row to explain it.
  if (registerMode_ == VXLoginRegisterModeRegistration) {
    if (!VXLoginDataValidator::isEmailValid(u.email()))
      addError(VXRegisterErrorEmail);
    if (u.isEmailUser() && !VXLoginDataValidator::isPasswordValid(u.password()))
      addError(VXRegisterErrorPassword);
  }
  passwordPolicyFailed_ = false;
  if (repeatedPassword_) {
    passwordPolicyFailed_ = !VXLoginDataValidator::isPasswordValid(*repeatedPassword_) ||
                            *repeatedPassword_ != u.password();
    if (passwordPolicyFailed_)
      addError(VXRegisterErrorPasswordRepeat);
  }
  if (!VXLoginDataValidator::isBirthdayValid(u.birthday()))
    addError(VXRegisterErrorBirthday);
  return errors_.empty();
}

// --- edits ---------------------------------------------------------------------------------

void VXProfileFormModel::setNames(const std::string& first, const std::string& last) {
  transientUser_->setFirstName(first);
  transientUser_->setLastName(last);
}

void VXProfileFormModel::setFieldText(int item, const std::string& text) {
  if (item == VXRegisterItemEmail)
    transientUser_->setEmail(text);
  else if (item == VXRegisterItemPassword)
    transientUser_->setPassword(text);
  else
    repeatedPassword_ = text;
}

bool VXProfileFormModel::fieldTextFails(int item, const std::string& text) const {
  if (item == VXRegisterItemEmail)
    return !VXLoginDataValidator::isEmailValid(text);
  if (item == VXRegisterItemPassword)
    return !VXLoginDataValidator::isPasswordValid(text);
  return !VXLoginDataValidator::isPasswordValid(text) || text != transientUser_->password();
}

bool VXProfileFormModel::setBirthday(const platform::Date& date) {
  transientUser_->setBirthday(VXUserModuleHelper::timeZoneIndependentDateFromDate(date));
  const bool valid = VXLoginDataValidator::isBirthdayValid(transientUser_->birthday());
  if (valid)
    removeError(VXRegisterErrorBirthday);
  else
    addError(VXRegisterErrorBirthday);
  return valid;
}

bool VXProfileFormModel::setHeight(double cm, bool metric) {
  transientUser_->setHeightInCm(static_cast<float>(cm));
  if (metric == transientUser_->usesMetricSystem())
    return false;
  transientUser_->setUsesMetricSystem(metric);
  resetFormatters();
  return true;
}

bool VXProfileFormModel::setWeight(double kg, std::uint64_t unit) {
  transientUser_->setWeightInKg(static_cast<float>(kg));
  if (unit == transientUser_->weightUnit())
    return false;
  transientUser_->setWeightUnit(unit);
  resetFormatters();
  return true;
}

bool VXProfileFormModel::needsBirthdayAsked() const {
  return indexPathForItem(VXRegisterItemBirthday) && !birthdayAsked_ &&
         !VXLoginDataValidator::isBirthdayValid(transientUser_->birthday());
}

// --- texts ---------------------------------------------------------------------------------

void VXProfileFormModel::resetFormatters() {
  if (!transientUser_)
    return;
  heightFormatter_ = std::make_shared<VXHeightFormatter>(0, transientUser_->usesMetricSystem(),
                                                         platform::Locale::current(), true);
  weightFormatter_ = std::make_shared<VXWeightFormatter>(VXWeightFormatter::withWeightUnit(
      1, transientUser_->weightUnit(), platform::Locale::current(), true));
}

std::string VXProfileFormModel::heightText() const {
  if (!heightFormatter_)
    return {};
  return heightFormatter_
      ->stringForObjectValue(platform::Value(double(transientUser_->heightInCmOrDefault())))
      .value_or("");
}

std::string VXProfileFormModel::weightText() const {
  if (!weightFormatter_)
    return {};
  return weightFormatter_
      ->stringForObjectValue(platform::Value(double(transientUser_->weightInKgOrDefault())))
      .value_or("");
}

std::string VXProfileFormModel::birthdayText() const {
  auto birthday = transientUser_->birthday();
  if (!birthday)
    return {};
  platform::DateFormatter formatter;
  formatter.setDateStyle(platform::DateFormatter::Style::Medium);
  formatter.setTimeStyle(platform::DateFormatter::Style::None);
  formatter.setLocale(platform::Locale::current());
  return formatter.stringFromDate(VXUserModuleHelper::dateFromTimeZoneIndependentDate(*birthday));
}

// --- sending -------------------------------------------------------------------------------

bool VXProfileFormModel::failedFieldWasChanged(int item) const {
  if (!transientUser_ || !user_)
    return false;
  switch (item) {
    case VXRegisterErrorFirstName:
      return transientUser_->firstName() != user_->firstName();
    case VXRegisterErrorLastName:
      return transientUser_->lastName() != user_->lastName();
    case VXRegisterErrorEmail:
      return transientUser_->email() != user_->email();
    case VXRegisterErrorBirthday:
      return transientUser_->birthday() != user_->birthday();
    default:
      return true;
  }
}

std::shared_ptr<VXDatabaseUser> VXProfileFormModel::userWithFailedFieldsRestored() const {
  if (!transientUser_ || !user_)
    return nullptr;
  auto copy = transientUser_->transientCopy();
  for (int item : errors_) {
    if (item == VXRegisterErrorFirstName)
      copy->setFirstName(user_->firstName());
    else if (item == VXRegisterErrorLastName)
      copy->setLastName(user_->lastName());
    else if (item == VXRegisterErrorEmail)
      copy->setEmail(user_->email());
    else if (item == VXRegisterErrorBirthday)
      copy->setBirthday(user_->birthday());
  }
  return copy;
}

std::string VXProfileFormModel::droppedChangesMessage() const {
  std::string message;
  for (int item : errors_)
    if (failedFieldWasChanged(item))
      if (auto text = errorMessageForErrorItem(item))
        message += (message.empty() ? "" : "\n") + *text;
  return message;
}

void VXProfileFormModel::fillRequiredDefaults(VXDatabaseUser& user) const {
  for (const auto& key : additionalInfo_) {
    if (key == kVXLoginAdditionalInfoHeight)
      user.setHeightInCm(user.heightInCmOrDefault());
    else if (key == kVXLoginAdditionalInfoWeight)
      user.setWeightInKg(user.weightInKgOrDefault());
    else if (key == kVXLoginAdditionalInfoActivityLevel)
      user.setActivityLevel(user.activityLevelOrDefault());
  }
}
