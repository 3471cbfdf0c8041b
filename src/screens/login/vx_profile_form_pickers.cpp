/*
 * Opens one wheel at a time as an extra table row and carries values between wheel and model.
 * showForItem loads the model's value into the wheel, then swaps the picker rows within one table
 * update. Changes travel back through the wheels' handlers, which write to the model before
 * valueChanged is called. shown_ is set from outside through setShown, and isShownFor and hideAll
 * depend on it. setUp comes first, as it supplies the table, the screen and the height wheel's
 * delegate.
 */
#include "src/screens/login/vx_profile_form_pickers.h"

#include "src/database/objects/vx_database_user.h"
#include "src/screens/login/vx_login_tools.h"
#include "src/screens/login/vx_profile_form_model.h"
#include "src/user/vx_user_module_helper.h"

using platform::ui::TableViewRowAnimation;
using platform::ui::TableViewScrollPosition;

VXProfileFormPickers::VXProfileFormPickers(std::shared_ptr<VXProfileFormModel> model)
    : model_(std::move(model)) {}

void VXProfileFormPickers::setUp(std::weak_ptr<platform::ui::TableView> table,
                                 std::weak_ptr<platform::ui::View> screen) {
  table_ = std::move(table);
  screen_ = std::move(screen);
  if (heightPicker) {
    heightPicker->setUp();
    heightPicker->setHeightDelegate(
        std::static_pointer_cast<VXHeightPickerDelegate>(sharedAs<VXProfileFormPickers>()));
    heightPicker->setAccessibilityLabel(VXLoginTools::localized("Height", "Height"));
  }
  const auto& user = model_->transientUser();
  if (datePicker) {
    // A user without a birthday leaves the wheel at the date it already has. Stored birthdays are
    // independent of the time zone and are converted before the wheel shows them.
    if (user && user->birthday())
      datePicker->setDate(VXUserModuleHelper::dateFromTimeZoneIndependentDate(*user->birthday()));
    datePicker->setMinimumDate(platform::Date(-2208988800.0));  // 1 January 1900
    datePicker->setAccessibilityLabel(VXLoginTools::localized("Birth Date", "Date of birth"));
  }
}

std::shared_ptr<VXWeightPickerView> VXProfileFormPickers::weightPickerView() {
  // Built on first use and then kept, so its width is that of the screen at that moment, or 0 if
  // the screen is gone.
  if (!weightPickerView_) {
    auto screen = screen_.lock();
    const double width = screen ? screen->bounds().width() : 0;
    weightPickerView_ =
        std::make_shared<VXWeightPickerView>(platform::graphics::Rect(0, 0, width, 216));
    weightPickerView_->setWeightUnit(static_cast<unsigned>(model_->transientUser()->weightUnit()));
    weightPickerView_->setWeightUnitSelectable(true);
    weightPickerView_->setDelegate(
        std::static_pointer_cast<VXBasePickerViewDelegate>(sharedAs<VXProfileFormPickers>()));
  }
  return weightPickerView_;
}

// Takes the items of the picker rows, whereas isShownFor and showForItem take those of the value
// rows above them.
std::shared_ptr<platform::ui::View> VXProfileFormPickers::pickerForItem(int item) {
  switch (item) {
    case VXRegisterItemBirthdayPicker:
      return datePicker;
    case VXRegisterItemHeightPicker:
      return heightPicker;
    case VXRegisterItemWeightPicker:
      return weightPickerView();
    default:
      return nullptr;
  }
}

bool VXProfileFormPickers::isShownFor(int item) const {
  switch (item) {
    case VXRegisterItemBirthday:
      return shown_ == datePicker;
    case VXRegisterItemHeight:
      return shown_ == heightPicker;
    case VXRegisterItemWeight:
      // The first test matters before the weight wheel exists: two null pointers would compare
      // equal and report it as open.
      return weightPickerView_ && shown_ == weightPickerView_;
    default:
      return false;
  }
}

void VXProfileFormPickers::showForItem(int item) {
  const auto& user = model_->transientUser();
  if (item == VXRegisterItemBirthday) {
    // Opening the wheel counts as having asked, so the next Join is no longer stopped for the
    // birthday.
    model_->setBirthdayAsked();
    if (datePicker && user->birthday())
      datePicker->setDate(VXUserModuleHelper::dateFromTimeZoneIndependentDate(*user->birthday()));
  } else if (item == VXRegisterItemHeight) {
    heightPicker->setHeightInCm(user->heightInCmOrDefault());
    heightPicker->setIsMetric(user->usesMetricSystem());
    heightPicker->reload();
  } else if (item == VXRegisterItemWeight) {
    auto picker = weightPickerView();
    picker->setWeightUnit(static_cast<unsigned>(user->weightUnit()));
    picker->setCurrentValue(static_cast<float>(user->weightInKgOrDefault()));
  }
  // Runs after the wheel has its value but before the rows change, so the keyboard is gone when
  // the table moves.
  if (willShow)
    willShow();
  auto table = table_.lock();
  if (!table)
    return;
  table->beginUpdates();
  // The old wheel must leave the model before the new position is computed. With a wheel open in
  // row 3 and the weight in row 5, removal moves the weight to row 4 and its wheel goes into row
  // 5. One update block lets the table animate both changes together.
  hideAll();
  auto inserted = model_->insertPickerRowUnder(item);
  if (inserted)
    table->insertRowsAtIndexPaths({*inserted}, TableViewRowAnimation::Fade);
  table->endUpdates();
  // Scrolling waits for endUpdates, because the table knows the new row only from then on.
  if (inserted)
    table->scrollToRowAtIndexPath(*inserted, TableViewScrollPosition::Middle, true);
}

void VXProfileFormPickers::hideAll() {
  // The model drops its rows first and names the paths to delete, which keeps the table's row
  // count in step with it. With no open row the table is left untouched.
  auto paths = model_->removePickerRows();
  if (!paths.empty())
    if (auto table = table_.lock())
      table->deleteRowsAtIndexPaths(paths, TableViewRowAnimation::Fade);
  if (shown_)
    shown_->removeFromSuperview();
  shown_.reset();
}

void VXProfileFormPickers::birthdayChanged() {
  model_->setBirthday(datePicker->date());
  if (valueChanged)
    valueChanged(VXRegisterItemBirthday);
}

void VXProfileFormPickers::heightPickerDidSelectHeightInCm(VXHeightPicker&,
                                                           double cm,
                                                           bool metric) {
  model_->setHeight(cm, metric);
  if (valueChanged)
    valueChanged(VXRegisterItemHeight);
}

void VXProfileFormPickers::pickerViewDidChangeCurrentValue(VXBasePickerView& picker,
                                                           double value,
                                                           int) {
  // The weight wheel lets the user switch units, so the unit is taken from the wheel that sent the
  // change; the user's stored unit serves only when the sender is not a weight wheel.
  auto weight = std::dynamic_pointer_cast<VXWeightPickerView>(picker.sharedView());
  model_->setWeight(value, weight ? weight->weightUnit() : model_->transientUser()->weightUnit());
  if (valueChanged)
    valueChanged(VXRegisterItemWeight);
}
