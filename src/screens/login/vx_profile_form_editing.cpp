// The profile form's editing: names and fields, the pickers, the selection and the keyboard.

#include "src/screens/login/vx_profile_form.h"

#include "platform/ui/application.h"
#include "platform/ui/controls/bar_button_items.h"
#include "platform/ui/screen.h"
#include "src/screens/login/vx_profile_form_parts.h"
#include "src/user/vx_login_data_validator.h"
#include "src/user/vx_user_module_helper.h"

using platform::graphics::Rect;
using platform::ui::IndexPath;
using platform::ui::TableViewRowAnimation;
using platform::ui::TableViewScrollPosition;

namespace {

// Walks the whole view tree depth first, because the responder may sit any number of levels below
// the given view, such as a text field within a cell.
void resignFirstRespondersIn(platform::ui::View& view) {
  if (view.isFirstResponder())
    view.resignFirstResponder();
  for (const auto& sub : view.subviews())
    resignFirstRespondersIn(*sub);
}

}  // namespace

// --- editing -------------------------------------------------------------------------------

void VXLoginRegisterViewController::nameChanged(const std::string& first,
                                                const std::string& last,
                                                bool returnFirst,
                                                bool returnLast) {
  // Both names are stored on each call, valid or not; the checks below run only for the name whose
  // return flag is set.
  transientUser_->setFirstName(first);
  transientUser_->setLastName(last);
  removeError(VXRegisterErrorFirstName);
  // The name row is expected at row 0 of section 0. If the table is gone or has no name cell to
  // give there, the names stay stored but neither check runs and focus doesn't move.
  auto table = tableView.lock();
  auto cell = table ? std::dynamic_pointer_cast<VXLoginUserNameTableViewCell>(
                          table->cellForRowAtIndexPath(IndexPath::forRow(0, 0)))
                    : nullptr;
  // A valid first name keeps the focus within this cell, while a valid last name further down
  // moves on to the next editable row. An invalid one gets its mark and message, and nothing is
  // selected.
  if (returnFirst && cell) {
    if (VXLoginDataValidator::isFirstNameValid(first)) {
      cell->showErrorButtonForFirstName(nullptr);
      cell->setAsFirstResponder();
    } else {
      auto button = errorButtonForErrorItem(VXRegisterErrorFirstName);
      cell->showErrorButtonForFirstName(button);
      showErrorMessageOnButton(button);
    }
  }
  removeError(VXRegisterErrorLastName);
  if (returnLast && cell) {
    if (VXLoginDataValidator::isLastNameValid(last)) {
      cell->showErrorButtonForLastName(nullptr);
      selectNextFieldFromCurrent(VXRegisterItemName);
    } else {
      auto button = errorButtonForErrorItem(VXRegisterErrorLastName);
      cell->showErrorButtonForLastName(button);
      showErrorMessageOnButton(button);
    }
  }
}

// Stores the text first and clears the field's old error, so a mark doesn't outlive the next edit.
// The check waits until the field is finished. A failed check flags the error and deselects the
// row; a passed one moves to the next field if Return ended it, or else just deselects the row.
void VXLoginRegisterViewController::dataCellChanged(int item,
                                                    const std::string& text,
                                                    bool finished,
                                                    bool returned) {
  const int error = item;  // error items 2 to 4 share their rows' numbers
  if (item == VXRegisterItemEmail)
    transientUser_->setEmail(text);
  else if (item == VXRegisterItemPassword)
    transientUser_->setPassword(text);
  else
    repeatedPassword_ = text;
  removeError(error);
  if (!finished)
    return;
  bool failed = false;
  if (item == VXRegisterItemEmail)
    failed = !VXLoginDataValidator::isEmailValid(text);
  else if (item == VXRegisterItemPassword)
    failed = !VXLoginDataValidator::isPasswordValid(text);
  else
    failed = !VXLoginDataValidator::isPasswordValid(text) || text != transientUser_->password();
  auto table = tableView.lock();
  auto path = indexPathForRegisterItem(item);
  if (failed) {
    addError(error);
    if (table && path)
      if (auto cell = std::dynamic_pointer_cast<VXLoginUserDataTableViewCell>(
              table->cellForRowAtIndexPath(*path)))
        addErrorButtonIfNecessaryToCell(*cell, error, true);
  } else if (returned) {
    // Leaves before the deselection below, since the selection now belongs to
    // selectNextFieldFromCurrent.
    selectNextFieldFromCurrent(item);
    return;
  }
  if (table && path)
    table->deselectRowAtIndexPath(*path, false);
}

// Opens a picker as an extra row directly under its item: an item at row 2 gets the number item +
// 1 inserted at row 3. hideAllPickersIncludingReload later finds such rows by their numbers, so
// the two methods must agree on them.
void VXLoginRegisterViewController::showPickerWithRegisterItem(int item) {
  resignFirstResponders();
  auto table = tableView.lock();
  if (!table)
    return;
  table->beginUpdates();
  // Old picker rows go first, within the same batch, so that indexPathForRegisterItem below is
  // asked about rows no longer shifted by them. Every change to displayedData_ must be matched by
  // the table's row changes before endUpdates.
  hideAllPickersIncludingReload(false);
  std::optional<IndexPath> inserted;
  if (auto path = indexPathForRegisterItem(item)) {
    auto& rows = displayedData_[path->section];
    rows.insert(rows.begin() + path->row + 1, item + 1);
    inserted = IndexPath::forRow(path->row + 1, path->section);
    table->insertRowsAtIndexPaths({*inserted}, TableViewRowAnimation::Fade);
  }
  table->endUpdates();
  // Scrolling waits for endUpdates, when the inserted row has become part of the table.
  if (inserted)
    table->scrollToRowAtIndexPath(*inserted, TableViewScrollPosition::Middle, true);
}

void VXLoginRegisterViewController::showDatePickerAnimated(bool) {
  birthdayAsked_ = true;
  // With no birthday stored, the picker keeps the date it already shows. The conversion mirrors
  // the one in birthdayPickerChanged; both directions must use the helper or the day could shift.
  if (datePicker && transientUser_->birthday())
    datePicker->setDate(
        VXUserModuleHelper::dateFromTimeZoneIndependentDate(*transientUser_->birthday()));
  showPickerWithRegisterItem(VXRegisterItemBirthday);
}

void VXLoginRegisterViewController::showHeightPickerAnimated(bool) {
  // The user's height or a default goes into the picker with the unit system, and both are set
  // before the reload that shows them.
  heightPicker->setHeightInCm(transientUser_->heightInCmOrDefault());
  heightPicker->setIsMetric(transientUser_->usesMetricSystem());
  heightPicker->reload();
  showPickerWithRegisterItem(VXRegisterItemHeight);
}

void VXLoginRegisterViewController::showWeightPickerAnimated(bool) {
  auto picker = weightPickerView();
  picker->setWeightUnit(static_cast<unsigned>(transientUser_->weightUnit()));
  // The value handed over is in kilograms whichever unit the picker displays, matching
  // setWeightInKg in pickerViewDidChangeCurrentValue.
  picker->setCurrentValue(static_cast<float>(transientUser_->weightInKgOrDefault()));
  showPickerWithRegisterItem(VXRegisterItemWeight);
}

// Removes the picker rows from displayedData_ and the table alike, then detaches the open picker's
// view. With no picker row present the table isn't touched, so callers may use it freely.
void VXLoginRegisterViewController::hideAllPickersIncludingReload(bool) {
  std::vector<IndexPath> paths;
  for (size_t s = 0; s < displayedData_.size(); ++s)
    for (size_t r = 0; r < displayedData_[s].size(); ++r) {
      const int item = displayedData_[s][r];
      if (item == 6 || item == 8 || item == 10)
        paths.push_back(IndexPath::forRow(static_cast<int>(r), static_cast<int>(s)));
    }
  // Erases from the back so that earlier positions stay valid: with picker rows at 1 and 3 of a
  // section, erasing 1 first would move the other to 2. The table is given the positions from
  // before the erasing.
  for (auto it = paths.rbegin(); it != paths.rend(); ++it)
    displayedData_[it->section].erase(displayedData_[it->section].begin() + it->row);
  if (!paths.empty())
    if (auto table = tableView.lock())
      table->deleteRowsAtIndexPaths(paths, TableViewRowAnimation::Fade);
  if (currentlyShownPicker_)
    currentlyShownPicker_->removeFromSuperview();
  // Forgetting the picker lets tableViewDidSelectRowAtIndexPath open it again, as that method
  // compares against this pointer.
  currentlyShownPicker_.reset();
}

// The chosen date is stored even when it is invalid; the error list records the failure. The row
// is reloaded last, after both have been updated.
void VXLoginRegisterViewController::birthdayPickerChanged() {
  transientUser_->setBirthday(
      VXUserModuleHelper::timeZoneIndependentDateFromDate(datePicker->date()));
  if (VXLoginDataValidator::isBirthdayValid(transientUser_->birthday()))
    removeError(VXRegisterErrorBirthday);
  else
    addError(VXRegisterErrorBirthday);
  reloadPathForRegisterItem(VXRegisterItemBirthday);
}

void VXLoginRegisterViewController::heightPickerDidSelectHeightInCm(VXHeightPicker&,
                                                                    double cm,
                                                                    bool metric) {
  transientUser_->setHeightInCm(static_cast<float>(cm));
  // Formatters are reset only when the unit system changes, and before the row is reloaded, so the
  // new text can use the new units.
  if (metric != transientUser_->usesMetricSystem()) {
    transientUser_->setUsesMetricSystem(metric);
    resetFormatters();
  }
  reloadPathForRegisterItem(VXRegisterItemHeight);
}

void VXLoginRegisterViewController::pickerViewDidChangeCurrentValue(VXBasePickerView& picker,
                                                                    double value,
                                                                    int) {
  transientUser_->setWeightInKg(static_cast<float>(value));
  // The cast yields null for a picker of another kind, in which case the stored unit is left
  // alone.
  auto weight = std::dynamic_pointer_cast<VXWeightPickerView>(picker.sharedView());
  if (weight && weight->weightUnit() != transientUser_->weightUnit()) {
    transientUser_->setWeightUnit(weight->weightUnit());
    resetFormatters();
  }
  reloadPathForRegisterItem(VXRegisterItemWeight);
}

// Closes an open picker when the selection moves from a picker item to one without a picker, and
// turns a second tap on the selected row into a deselection. Returning nullopt refuses the
// selection.
std::optional<IndexPath> VXLoginRegisterViewController::tableViewWillSelectRowAtIndexPath(
    platform::ui::TableView& table,
    const IndexPath& path) {
  auto selected = table.indexPathForSelectedRow();
  if (selected && isItemWithPicker(itemAt(*selected)) && !isItemWithPicker(itemAt(path))) {
    hideAllPickersIncludingReload(true);
    // Closing the picker shortens its section. With four rows, one of them the picker, a tap on
    // row 3 finds only rows 0 to 2 left, so the selection is refused and the old one cleared.
    if (path.row >= table.numberOfRowsInSection(path.section)) {
      table.deselectRowAtIndexPath(*selected, true);
      return std::nullopt;
    }
  }
  if (selected && *selected == path) {
    table.deselectRowAtIndexPath(path, true);
    resignFirstResponders();
    hideAllPickersIncludingReload(true);
    return std::nullopt;
  }
  return path;
}

// The picker branches return early because showPickerWithRegisterItem does its own scrolling, and
// the hiding at the end would close the row just opened. A picker item whose picker is already
// showing falls through and closes it.
void VXLoginRegisterViewController::tableViewDidSelectRowAtIndexPath(platform::ui::TableView& table,
                                                                     const IndexPath& path) {
  const int item = itemAt(path);
  // Outside registration the email row doesn't stay selected, though it still scrolls into view
  // and closes open pickers.
  if (item == VXRegisterItemEmail && registerMode_ != VXLoginRegisterModeRegistration) {
    table.deselectRowAtIndexPath(path, true);
  } else if (item == VXRegisterItemBirthday && currentlyShownPicker_ != datePicker) {
    showDatePickerAnimated(true);
    return;
  } else if (item == VXRegisterItemHeight && currentlyShownPicker_ != heightPicker) {
    showHeightPickerAnimated(true);
    // The null test is needed for the first opening: without it, an unset weightPickerView_ would
    // equal an empty currentlyShownPicker_ and the picker would not open.
    return;
  } else if (item == VXRegisterItemWeight &&
             (!weightPickerView_ || currentlyShownPicker_ != weightPickerView_)) {
    showWeightPickerAnimated(true);
    return;
  }
  table.scrollToRowAtIndexPath(path, TableViewScrollPosition::Middle, true);
  hideAllPickersIncludingReload(true);
}

// The rows' fields take input only once their row is selected, so the desktop's Tab, which visits
// the fields that take input, would never reach the next row by itself.
bool VXLoginRegisterViewController::focusNextField() {
  auto table = tableView.lock();
  auto* field = dynamic_cast<platform::ui::View*>(platform::ui::Responder::currentFirstResponder());
  if (!table || !field)
    return false;
  const platform::ui::TableViewCell* cell = nullptr;
  // The field can be nested at any depth in its cell, so this climbs the superviews to the nearest
  // one.
  for (auto* v = field->superview(); v && !cell; v = v->superview())
    cell = dynamic_cast<const platform::ui::TableViewCell*>(v);
  auto path = cell ? table->indexPathForCell(cell) : std::nullopt;
  if (!path)
    return false;
  const int item = itemAt(*path);
  // From the first name Tab goes on to the last name as it stands, the next field taking input.
  if (auto names = dynamic_cast<const VXLoginUserNameTableViewCell*>(cell);
      names && field != names->lastNameTextField.get())
    return false;
  // Asks for a next row beforehand because selectNextFieldFromCurrent returns nothing; without
  // this, Tab on the last editable row would be reported as handled.
  if (!isItemEditable(item) || !nextEditablePath(item))
    return false;
  selectNextFieldFromCurrent(item);
  return true;
}

// Searches the displayed rows after the item, then the following sections, without wrapping round.
// From row 1 of section 0 it starts at row 2, and in section 1 at row 0. Gives nullopt when the
// item isn't displayed or no editable row follows.
std::optional<IndexPath> VXLoginRegisterViewController::nextEditablePath(int item) const {
  auto from = indexPathForRegisterItem(item);
  if (!from)
    return std::nullopt;
  for (size_t s = from->section; s < displayedData_.size(); ++s) {
    const size_t start = static_cast<int>(s) == from->section ? from->row + 1 : 0;
    for (size_t r = start; r < displayedData_[s].size(); ++r)
      if (isItemEditable(displayedData_[s][r]))
        return IndexPath::forRow(static_cast<int>(r), static_cast<int>(s));
  }
  return std::nullopt;
}

void VXLoginRegisterViewController::selectNextFieldFromCurrent(int item) {
  updateLeftNavigationBarButtonItem();
  auto table = tableView.lock();
  auto next = nextEditablePath(item);
  if (!table || !next)
    return;
  table->selectRowAtIndexPath(*next, true, TableViewScrollPosition::Bottom);
  // Called directly so the next row behaves like a tapped one, opening its picker if it has one.
  tableViewDidSelectRowAtIndexPath(*table, *next);
}

void VXLoginRegisterViewController::resignFirstResponders() {
  if (auto table = tableView.lock())
    resignFirstRespondersIn(*table);
}

// Any tap dismisses the bubble, but only one outside the rows ends the editing; taps on rows are
// left to the selection methods.
void VXLoginRegisterViewController::onTap(platform::graphics::Point inTable) {
  dismissBubble();
  auto table = tableView.lock();
  if (!table || table->indexPathForRowAtPoint(inTable))
    return;
  if (auto selected = table->indexPathForSelectedRow())
    table->deselectRowAtIndexPath(*selected, true);
  hideAllPickersIncludingReload(true);
  resignFirstResponders();
}

// Insets the table's bottom by the part the keyboard covers. Further notices are ignored until the
// keyboard hides, and the overlap is kept for notifyKeyboardWillHide.
void VXLoginRegisterViewController::notifyKeyboardWillShow(const platform::Notification& n) {
  if (keyboardShown_)
    return;
  keyboardShown_ = true;
  auto table = tableView.lock();
  if (!table)
    return;
  const auto& info = n.userInfo;
  Rect keyboard = platform::ui::rectFromString(
      info[platform::ui::kUIKeyboardFrameEndUserInfoKey].isString()
          ? info[platform::ui::kUIKeyboardFrameEndUserInfoKey].asString()
          : std::string());
  keyboard = view()->convertRectFromView(keyboard, nullptr);
  const double h = keyboard.height();
  const auto& durationValue = info[platform::ui::kUIKeyboardAnimationDurationUserInfoKey];
  const double t = durationValue.isNumber() ? durationValue.doubleValue() : 0;
  const double overlap = table->frame().maxY() - keyboard.minY();
  // A keyboard that ends below the table counts as zero overlap, which makes the hiding leave the
  // insets alone too.
  keyboardOverlap_ = overlap > 0 ? overlap : 0;
  if (keyboardOverlap_ == 0)
    return;
  // Times the inset to the part of the keyboard's travel that crosses the table. For a height of
  // 300, an overlap of 240 and 0.25 s, it waits 0.05 s and then runs for 0.2 s. A zero height
  // would divide by zero, hence the test.
  const double delay = h > 0 ? t * (1 - keyboardOverlap_ / h) : 0;
  const double duration = h > 0 ? t * keyboardOverlap_ / h : t;
  // The top stays as the bars left it.
  const double top = table->contentInset().top;
  const double bottom = keyboardOverlap_;
  std::weak_ptr<platform::ui::TableView> weak = table;
  platform::ui::View::animateWithDuration(
      duration, delay, platform::ui::kAnimationOptionBeginFromCurrentState, [weak, top, bottom] {
        if (auto t = weak.lock())
          t->setContentInset({top, 0, bottom, 0});
      });
}

void VXLoginRegisterViewController::notifyKeyboardWillHide(const platform::Notification& n) {
  if (!keyboardShown_)
    return;
  keyboardShown_ = false;
  auto table = tableView.lock();
  if (!table || keyboardOverlap_ == 0)
    return;
  const auto& info = n.userInfo;
  Rect keyboard = platform::ui::rectFromString(
      info[platform::ui::kUIKeyboardFrameEndUserInfoKey].isString()
          ? info[platform::ui::kUIKeyboardFrameEndUserInfoKey].asString()
          : std::string());
  const double h = keyboard.height();
  const auto& durationValue = info[platform::ui::kUIKeyboardAnimationDurationUserInfoKey];
  const double t = durationValue.isNumber() ? durationValue.doubleValue() : 0;
  // Has no delay, unlike the showing: the keyboard leaves the table during the first part of its
  // travel, so 240 of 300 in 0.25 s again gives 0.2 s.
  const double duration = h > 0 ? t * keyboardOverlap_ / h : t;
  const double top = table->contentInset().top;
  std::weak_ptr<platform::ui::TableView> weak = table;
  platform::ui::View::animateWithDuration(
      duration, 0, platform::ui::kAnimationOptionBeginFromCurrentState, [weak, top] {
        if (auto t = weak.lock())
          t->setContentInset({top, 0, 0, 0});
      });
}
