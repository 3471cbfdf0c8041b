// The profile form's items and its table: rows, cells, heights and headers.

#include "src/screens/login/vx_profile_form.h"

#include "platform/foundation/date_formatter.h"
#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/locale.h"
#include "platform/foundation/text.h"
#include "platform/ui/controls/bar_button_items.h"
#include "platform/ui/layout/layout_constraint.h"
#include "src/framework/formatters/vx_measurement_formatters.h"
#include "src/framework/formatters/vx_other_formatters.h"
#include "src/screens/login/vx_login_tools.h"
#include "src/screens/login/vx_profile_form_parts.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/user/login/vx_login_controller.h"
#include "src/user/vx_user_module_helper.h"

using platform::graphics::Color;
using platform::graphics::Image;
using platform::graphics::Rect;
using platform::ui::IndexPath;
using platform::ui::TableViewRowAnimation;
using platform::ui::TableViewScrollPosition;

// --- items ---------------------------------------------------------------------------------

int VXLoginRegisterViewController::registerItemForConstant(const std::string& key) {
  if (key == kVXLoginAdditionalInfoHeight)
    return VXRegisterItemHeight;
  if (key == kVXLoginAdditionalInfoActivityLevel)
    return VXRegisterItemActivityLevel;
  if (key == kVXLoginAdditionalInfoWeight)
    return VXRegisterItemWeight;
  return -1;
}

bool VXLoginRegisterViewController::isItemEditable(int item) {
  switch (item) {
    case 0:
    case 2:
    case 3:
    case 4:
    case 5:
    case 7:
    case 9:
      return true;
    default:
      return false;
  }
}

std::optional<IndexPath> VXLoginRegisterViewController::indexPathForRegisterItem(int item) const {
  for (size_t s = 0; s < displayedData_.size(); ++s)
    for (size_t r = 0; r < displayedData_[s].size(); ++r)
      if (displayedData_[s][r] == item)
        return IndexPath::forRow(static_cast<int>(r), static_cast<int>(s));
  return std::nullopt;
}

int VXLoginRegisterViewController::itemAt(const IndexPath& path) const {
  if (path.section < 0 || path.section >= static_cast<int>(displayedData_.size()))
    return -1;
  const auto& rows = displayedData_[path.section];
  return path.row >= 0 && path.row < static_cast<int>(rows.size()) ? rows[path.row] : -1;
}

void VXLoginRegisterViewController::reloadPathForRegisterItem(int item) {
  updateLeftNavigationBarButtonItem();
  auto table = tableView.lock();
  auto path = indexPathForRegisterItem(item);
  if (!table || !path)
    return;
  table->reloadRowsAtIndexPaths({*path}, TableViewRowAnimation::None);
  table->selectRowAtIndexPath(*path, false, TableViewScrollPosition::None);
  table->reloadData();  // keeps the separator lines whole
}

void VXLoginRegisterViewController::reloadItem(int item) {
  if (!indexPathForRegisterItem(item))
    return;
  std::weak_ptr<VXLoginRegisterViewController> weak = weakSelf();
  platform::DispatchQueue::main()->async([weak, item] {
    auto self = weak.lock();
    if (!self)
      return;
    auto table = self->tableView.lock();
    if (auto path = self->indexPathForRegisterItem(item); table && path)
      table->reloadRowsAtIndexPaths({*path}, TableViewRowAnimation::None);
  });
}

void VXLoginRegisterViewController::setCurrentUserImage(std::shared_ptr<const Image> image) {
  currentUserImage_ = std::move(image);
  if (auto table = tableView.lock(); table && !displayedData_.empty())
    table->reloadRowsAtIndexPaths({IndexPath::forRow(0, 0)}, TableViewRowAnimation::None);
}

std::shared_ptr<const Image> VXLoginRegisterViewController::currentUserImageOrDefault() const {
  if (currentUserImage_)
    return currentUserImage_;
  const bool male = transientUser_ && transientUser_->genderIsMale();
  return Image::imageNamed(male ? "img_default_user_male" : "img_default_user_female");
}

double VXLoginRegisterViewController::customHeightForPickerItem(int item) {
  switch (item) {
    case VXRegisterItemBirthdayPicker:
      return datePicker ? datePicker->bounds().height() : 0;
    case VXRegisterItemHeightPicker:
      return heightPicker ? heightPicker->bounds().height() : 0;
    case VXRegisterItemWeightPicker:
      return weightPickerView()->bounds().height();
    default:
      return 0;
  }
}

std::string VXLoginRegisterViewController::heightText() const {
  if (!heightFormatter_)
    return {};
  return heightFormatter_
      ->stringForObjectValue(platform::Value(double(transientUser_->heightInCmOrDefault())))
      .value_or("");
}

std::string VXLoginRegisterViewController::weightText() const {
  if (!weightFormatter_)
    return {};
  return weightFormatter_
      ->stringForObjectValue(platform::Value(double(transientUser_->weightInKgOrDefault())))
      .value_or("");
}

std::string VXLoginRegisterViewController::birthdayText() const {
  auto birthday = transientUser_->birthday();
  if (!birthday)
    return {};
  platform::DateFormatter formatter;
  formatter.setDateStyle(platform::DateFormatter::Style::Medium);
  formatter.setTimeStyle(platform::DateFormatter::Style::None);
  formatter.setLocale(platform::Locale::current());
  return formatter.stringFromDate(VXUserModuleHelper::dateFromTimeZoneIndependentDate(*birthday));
}

// --- table ---------------------------------------------------------------------------------

int VXLoginRegisterViewController::numberOfSectionsInTableView(platform::ui::TableView&) {
  return static_cast<int>(displayedData_.size());
}

int VXLoginRegisterViewController::tableViewNumberOfRowsInSection(platform::ui::TableView&,
                                                                  int section) {
  return section < static_cast<int>(displayedData_.size())
             ? static_cast<int>(displayedData_[section].size())
             : 0;
}

std::shared_ptr<platform::ui::TableViewCell> VXLoginRegisterViewController::newCellWithCustomView(
    platform::ui::TableView& table,
    const std::shared_ptr<platform::ui::View>& custom) {
  auto cell = table.dequeueReusableCellWithIdentifier(kProfileCustomCell);
  if (auto sheet = VXStyleSheet::globalStyleSheet())
    cell->setBackgroundColor(sheet->cardBgColor());
  auto content = cell->contentView();
  for (auto sub : std::vector<std::shared_ptr<platform::ui::View>>(content->subviews()))
    sub->removeFromSuperview();
  if (!custom)
    return cell;
  content->setBounds(custom->bounds());
  custom->removeFromSuperview();
  content->addSubview(custom);
  custom->setTranslatesAutoresizingMaskIntoConstraints(false);
  for (const char* format : {"H:|[customView]|", "V:|[customView]|"})
    if (auto made = platform::ui::LayoutConstraint::constraintsWithVisualFormat(
            format, 0, {}, {{"customView", custom}}))
      platform::ui::addConstraints(*content, *made);
  return cell;
}

void VXLoginRegisterViewController::addErrorButtonIfNecessaryToCell(
    VXLoginUserDataTableViewCell& cell,
    int item,
    bool forced) {
  if (!hasError(item))
    return;
  auto button = errorButtonForErrorItem(item);
  cell.showErrorButton(button);
  if (forced || !displayedErrorMessage_)
    showErrorMessageOnButton(button);
}

std::shared_ptr<platform::ui::TableViewCell>
VXLoginRegisterViewController::tableViewCellForRowAtIndexPath(platform::ui::TableView& table,
                                                              const IndexPath& path) {
  const int item = itemAt(path);
  std::weak_ptr<VXLoginRegisterViewController> weak = weakSelf();
  switch (item) {
    case VXRegisterItemName: {
      auto cell = std::static_pointer_cast<VXLoginUserNameTableViewCell>(
          table.dequeueReusableCellWithIdentifier(kProfileNameCell));
      cell->setFirstName(transientUser_->firstName());
      cell->setLastName(transientUser_->lastName());
      cell->setUserImage(currentUserImageOrDefault());
      for (int error : {VXRegisterErrorFirstName, VXRegisterErrorLastName})
        if (hasError(error)) {
          auto button = errorButtonForErrorItem(error);
          if (error == VXRegisterErrorFirstName)
            cell->showErrorButtonForFirstName(button);
          else
            cell->showErrorButtonForLastName(button);
          if (!displayedErrorMessage_)
            showErrorMessageOnButton(button);
        }
      cell->valueChangedAction = [weak](const std::string& f, const std::string& l, bool rf,
                                        bool rl) {
        if (auto self = weak.lock())
          self->nameChanged(f, l, rf, rl);
      };
      const bool photo = registerMode_ == VXLoginRegisterModeRegistration ||
                         (registerMode_ == VXLoginRegisterModeEdit && loginControllerMode() != 0);
      std::weak_ptr<platform::ui::ImageView> photoView = cell->userImageView;
      cell->imageButtonTouchAction = photo ? std::function<void()>([weak, photoView] {
        if (auto self = weak.lock())
          self->onImageButton(photoView.lock());
      })
                                           : nullptr;
      return cell;
    }
    case VXRegisterItemGender: {
      auto cell = std::static_pointer_cast<VXLoginUserGenderTableViewCell>(
          table.dequeueReusableCellWithIdentifier(kProfileGenderCell));
      cell->setIsUserMale(transientUser_->genderIsMale());
      cell->valueChangedAction = [weak](bool male) {
        auto self = weak.lock();
        if (!self)
          return;
        self->transientUser_->setGenderIsMale(male);
        if (auto t = self->tableView.lock();
            t && self->indexPathForRegisterItem(VXRegisterItemName))
          t->reloadRowsAtIndexPaths({*self->indexPathForRegisterItem(VXRegisterItemName)},
                                    TableViewRowAnimation::None);
      };
      return cell;
    }
    case VXRegisterItemEmail:
    case VXRegisterItemPassword:
    case VXRegisterItemPasswordRepeat:
    case VXRegisterItemBirthday:
    case VXRegisterItemHeight:
    case VXRegisterItemWeight: {
      auto cell = std::static_pointer_cast<VXLoginUserDataTableViewCell>(
          table.dequeueReusableCellWithIdentifier(kProfileDataCell));
      const std::string passwordPlaceholder =
          VXLoginTools::localized("Password", "Password, placeholder for password input field");
      switch (item) {
        case VXRegisterItemEmail:
          cell->setDescriptionText(profileText("E-Mail"));
          cell->setPlaceholderText(VXLoginTools::localized(
              "name@example.com", "name@example.com, placeholder for email adress input field"));
          cell->setValueText(transientUser_->email());
          cell->setKeyboardType(platform::ui::KeyboardType::EmailAddress);
          cell->setEditable(registerMode_ == VXLoginRegisterModeRegistration);
          break;
        case VXRegisterItemPassword:
          cell->setSecureTextEntry(true);
          cell->setDescriptionText(profileText("Password"));
          cell->setPlaceholderText(passwordPlaceholder);
          cell->setValueText(transientUser_->password());
          break;
        case VXRegisterItemPasswordRepeat:
          cell->setSecureTextEntry(true);
          cell->setDescriptionText(VXLoginTools::localized(
              "Enter Again",
              "Enter Again - title to enter the password again. please keep this as short as "
              "possible (information that this is about the password is clear from the context "
              "around this label)"));
          cell->setPlaceholderText(passwordPlaceholder);
          cell->setValueText(repeatedPassword_.value_or(""));
          break;
        case VXRegisterItemBirthday:
          cell->setDescriptionText(VXLoginTools::localized("Birth Date", "Date of birth"));
          cell->setValueText(birthdayText());
          cell->setEditable(false);
          break;
        case VXRegisterItemHeight:
          cell->setDescriptionText(profileText("Height"));
          cell->setValueText(heightText());
          cell->setEditable(false);
          break;
        default:
          cell->setDescriptionText(profileText("Weight"));
          cell->setValueText(weightText());
          cell->setEditable(false);
          break;
      }
      if (item >= VXRegisterItemEmail && item <= VXRegisterItemBirthday)
        addErrorButtonIfNecessaryToCell(*cell, item, false);
      if (item >= VXRegisterItemEmail && item <= VXRegisterItemPasswordRepeat)
        cell->valueChangedAction = [weak, item](const std::string& text, bool finished, bool ret) {
          if (auto self = weak.lock())
            self->dataCellChanged(item, text, finished, ret);
        };
      return cell;
    }
    case VXRegisterItemBirthdayPicker:
      currentlyShownPicker_ = datePicker;
      return newCellWithCustomView(table, datePicker);
    case VXRegisterItemHeightPicker:
      currentlyShownPicker_ = heightPicker;
      return newCellWithCustomView(table, heightPicker);
    case VXRegisterItemWeightPicker:
      currentlyShownPicker_ = weightPickerView();
      return newCellWithCustomView(table, weightPickerView_);
    case VXRegisterItemCalorieInfo:
      return table.dequeueReusableCellWithIdentifier(kProfileCalorieCell);
    case VXRegisterItemActivityLevel: {
      auto cell = std::static_pointer_cast<VXLoginUserActivityLevelTableViewCell>(
          table.dequeueReusableCellWithIdentifier(kProfileActivityCell));
      cell->valueChangedAction = nullptr;
      cell->setActivityLevel(transientUser_->activityLevelOrDefault());
      cell->valueChangedAction = [weak](std::int64_t level) {
        if (auto self = weak.lock())
          self->transientUser_->setActivityLevel(level);
      };
      return cell;
    }
    default: {
      auto cell = newCellWithCustomView(table, customInfoView_);
      cell->setSeparatorInset({0, 0, 0, 0});
      return cell;
    }
  }
}

std::optional<double> VXLoginRegisterViewController::tableViewHeightForRowAtIndexPath(
    platform::ui::TableView&,
    const IndexPath& path) {
  const int item = itemAt(path);
  switch (item) {
    case VXRegisterItemName:
      return 90;
    case VXRegisterItemBirthdayPicker:
    case VXRegisterItemHeightPicker:
    case VXRegisterItemWeightPicker: {
      const double h = customHeightForPickerItem(item);
      return h > 0 ? h : profileCellHeight();
    }
    case VXRegisterItemCalorieInfo:
      return 80;
    case VXRegisterItemActivityLevel:
      return 200;
    case VXRegisterItemCustomInfo:
      return customInfoView_ ? customInfoView_->bounds().height() : 0;
    default:
      return profileCellHeight();
  }
}

std::optional<double> VXLoginRegisterViewController::tableViewHeightForHeaderInSection(
    platform::ui::TableView&,
    int section) {
  const bool activity = section < static_cast<int>(displayedData_.size()) &&
                        !displayedData_[section].empty() &&
                        displayedData_[section].front() == VXRegisterItemActivityLevel;
  return activity ? profileCellHeight() : profileFormPadding();
}

std::shared_ptr<platform::ui::View> VXLoginRegisterViewController::tableViewViewForHeaderInSection(
    platform::ui::TableView&,
    int section) {
  const bool activity = section < static_cast<int>(displayedData_.size()) &&
                        !displayedData_[section].empty() &&
                        displayedData_[section].front() == VXRegisterItemActivityLevel;
  if (!activity)
    return std::make_shared<platform::ui::View>(Rect(0, 0, 0, 0));
  const double padding = profileFormPadding();
  auto container = std::make_shared<platform::ui::View>(
      Rect(0, 0, view()->bounds().width(), profileCellHeight()));
  auto label = std::make_shared<platform::ui::Label>(
      Rect(padding, 5, view()->bounds().width() - 2 * padding, profileCellHeight() - 5));
  label->setBackgroundColor(Color::clearColor());
  if (auto sheet = VXStyleSheet::globalStyleSheet())
    setStyleSheetFont(*label, sheet->fontH1());
  // Upper case by the Unicode rules ("ß" becomes "SS"), not byte by byte.
  label->setText(platform::text::uppercased(profileText("Activity Level")));
  container->addSubview(label);
  return container;
}
