/*
 * Fills the profile form's table from a shared model and writes the user's edits back into it. The
 * model decides which row sits where; each request for a cell looks up the row's item, dequeues a
 * matching cell, fills it from the edited user and gives editable cells a callback. Those
 * callbacks store the new value, clear the field's old error and, once editing ends, check the
 * text and show an error button if it fails. Pickers, photo and error bubbles are handled by
 * helper objects passed in at construction. The attach method has to run before the table asks for
 * cells, since it registers the factories that dequeuing relies on.
 */
#include "src/screens/login/vx_profile_form_data_source.h"

#include "platform/foundation/text.h"
#include "platform/ui/layout/layout_constraint.h"
#include "src/database/objects/vx_database_user.h"
#include "src/screens/login/vx_login_tools.h"
#include "src/screens/login/vx_profile_cells.h"
#include "src/screens/login/vx_profile_form_error_bubbles.h"
#include "src/screens/login/vx_profile_form_model.h"
#include "src/screens/login/vx_profile_form_parts.h"
#include "src/screens/login/vx_profile_form_photo.h"
#include "src/screens/login/vx_profile_form_pickers.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/user/login/vx_login_screens.h"
#include "src/user/vx_login_data_validator.h"

using platform::graphics::Color;
using platform::graphics::Rect;
using platform::ui::IndexPath;
using platform::ui::TableViewRowAnimation;

// The four helpers are kept alive by this object, while the screen is only observed;
// viewForHeaderInSection copes with its absence.
VXProfileFormDataSource::VXProfileFormDataSource(std::shared_ptr<VXProfileFormModel> model,
                                                 std::shared_ptr<VXProfileFormErrorBubbles> bubbles,
                                                 std::shared_ptr<VXProfileFormPickers> pickers,
                                                 std::shared_ptr<VXProfileFormPhoto> photo,
                                                 std::weak_ptr<platform::ui::View> screen)
    : model_(std::move(model)),
      bubbles_(std::move(bubbles)),
      pickers_(std::move(pickers)),
      photo_(std::move(photo)),
      screen_(std::move(screen)) {}

// The object must already be owned by a shared_ptr, because it hands itself to the table as data
// source. The table is kept only weakly here, so the methods that use it later have to lock it
// first.
void VXProfileFormDataSource::attach(const std::shared_ptr<platform::ui::TableView>& table) {
  table_ = table;
  // The factory runs when the table needs a new cell, not when it reuses one, so setUp belongs
  // here while everything that depends on the row is set again on each dequeue.
  table->registerCellFactory(kProfileNameCell, [](const std::string& id) {
    auto cell = std::make_shared<VXLoginUserNameTableViewCell>(id);
    cell->setUp();
    return cell;
  });
  table->registerCellFactory(kProfileGenderCell, [](const std::string& id) {
    return std::make_shared<VXLoginUserGenderTableViewCell>(id);
  });
  table->registerCellFactory(kProfileDataCell, [](const std::string& id) {
    auto cell = std::make_shared<VXLoginUserDataTableViewCell>(id);
    cell->setUp();
    return cell;
  });
  table->registerCellFactory(kProfileActivityCell, [](const std::string& id) {
    return std::make_shared<VXLoginUserActivityLevelTableViewCell>(id);
  });
  table->registerCellFactory(kProfileCalorieCell, [](const std::string& id) {
    return std::make_shared<VXLoginUserCalorieInfoTableViewCell>(id);
  });
  table->template registerClassForCellReuseIdentifier<platform::ui::TableViewCell>(
      kProfileCustomCell);
  table->setDataSource(std::static_pointer_cast<platform::ui::TableViewDataSource>(
      sharedAs<VXProfileFormDataSource>()));
}

int VXProfileFormDataSource::numberOfSectionsInTableView(platform::ui::TableView&) {
  return static_cast<int>(model_->rows().size());
}

// A section past the end has no rows instead of reading beyond the model's list.
int VXProfileFormDataSource::tableViewNumberOfRowsInSection(platform::ui::TableView&, int section) {
  const auto& rows = model_->rows();
  return section < static_cast<int>(rows.size()) ? static_cast<int>(rows[section].size()) : 0;
}

// Hosts a ready-made view, such as a picker, in a generic cell. With a null view the result is an
// empty cell, so callers can pass on whatever they have.
std::shared_ptr<platform::ui::TableViewCell> VXProfileFormDataSource::cellWithCustomView(
    platform::ui::TableView& table,
    const std::shared_ptr<platform::ui::View>& custom) {
  auto cell = table.dequeueReusableCellWithIdentifier(kProfileCustomCell);
  if (auto sheet = VXStyleSheet::globalStyleSheet())
    cell->setBackgroundColor(sheet->cardBgColor());
  auto content = cell->contentView();
  // Reused cells may still hold an earlier custom view. The loop walks a copy of the subview list
  // because removing a view changes the original during iteration.
  for (auto sub : std::vector<std::shared_ptr<platform::ui::View>>(content->subviews()))
    sub->removeFromSuperview();
  if (!custom)
    return cell;
  content->setBounds(custom->bounds());
  // The same view instance is handed in every time the row is built, so it may still sit in an
  // older cell and is detached before it moves to this one.
  custom->removeFromSuperview();
  content->addSubview(custom);
  // Turned off because constraints generated from the view's frame would conflict with the ones
  // added below.
  custom->setTranslatesAutoresizingMaskIntoConstraints(false);
  // The two formats pin the view to the left and right edges and to the top and bottom, so it
  // fills the cell. A format that yields no constraints is skipped.
  for (const char* format : {"H:|[customView]|", "V:|[customView]|"})
    if (auto made = platform::ui::LayoutConstraint::constraintsWithVisualFormat(
            format, 0, {}, {{"customView", custom}}))
      platform::ui::addConstraints(*content, *made);
  return cell;
}

// Does nothing unless the model holds the error, so it can be called for a row without testing
// first. The forced flag decides about the bubble alone: without it, an open bubble is left alone
// and only the button appears; with it, this field's bubble is requested regardless.
void VXProfileFormDataSource::showErrorButton(VXLoginUserDataTableViewCell& cell,
                                              int item,
                                              bool forced) {
  if (!model_->hasError(item))
    return;
  auto button = bubbles_->buttonForError(item);
  cell.showErrorButton(button);
  if (forced || !bubbles_->displayed())
    bubbles_->showSoon(button);
}

// Builds the rows that consist of a description and a value. The model must have a transient user,
// which is dereferenced without a test.
std::shared_ptr<platform::ui::TableViewCell> VXProfileFormDataSource::dataCell(
    platform::ui::TableView& table,
    int item) {
  auto cell = std::static_pointer_cast<VXLoginUserDataTableViewCell>(
      table.dequeueReusableCellWithIdentifier(kProfileDataCell));
  const auto& user = *model_->transientUser();
  const std::string passwordPlaceholder =
      VXLoginTools::localized("Password", "Password, placeholder for password input field");
  switch (item) {
    case VXRegisterItemEmail:
      cell->setDescriptionText(profileText("E-Mail"));
      cell->setPlaceholderText(VXLoginTools::localized(
          "name@example.com", "name@example.com, placeholder for email adress input field"));
      cell->setValueText(user.email());
      cell->setKeyboardType(platform::ui::KeyboardType::EmailAddress);
      // The address can be typed only during registration; in the other modes the row just
      // displays it.
      cell->setEditable(model_->registerMode() == VXLoginRegisterModeRegistration);
      break;
    case VXRegisterItemPassword:
      cell->setSecureTextEntry(true);
      cell->setDescriptionText(profileText("Password"));
      cell->setPlaceholderText(passwordPlaceholder);
      cell->setValueText(user.password());
      break;
    case VXRegisterItemPasswordRepeat:
      cell->setSecureTextEntry(true);
      cell->setDescriptionText(VXLoginTools::localized(
          "Enter Again",
          "Enter Again - title to enter the password again. please keep this as short as "
          "possible (information that this is about the password is clear from the context "
          "around this label)"));
      cell->setPlaceholderText(passwordPlaceholder);
      // The repeated password is optional in the model, and a missing one shows as an empty field.
      cell->setValueText(model_->repeatedPassword().value_or(""));
      break;
    case VXRegisterItemBirthday:
      cell->setDescriptionText(VXLoginTools::localized("Birth Date", "Date of birth"));
      cell->setValueText(model_->birthdayText());
      // Birthday, height and weight are chosen with pickers, so their text fields refuse typing.
      cell->setEditable(false);
      break;
    case VXRegisterItemHeight:
      cell->setDescriptionText(profileText("Height"));
      cell->setValueText(model_->heightText());
      cell->setEditable(false);
      break;
    // Stands for the weight row: the caller passes six items and the other five have their own
    // case. A new item routed here without a case would be labelled as weight.
    default:
      cell->setDescriptionText(profileText("Weight"));
      cell->setValueText(model_->weightText());
      cell->setEditable(false);
      break;
  }
  // The row's item is passed on as an error number, which works only while the rows from e-mail to
  // birthday have the same numbers as their errors. Height and weight lie outside the range
  // because they have no error.
  if (item >= VXRegisterItemEmail && item <= VXRegisterItemBirthday)
    showErrorButton(*cell, item, false);
  std::weak_ptr<VXProfileFormDataSource> weak = sharedAs<VXProfileFormDataSource>();
  // Only the typed rows report changes through this callback. It captures the item by value, so
  // fieldChanged knows which field was edited, and holds the data source weakly because the cell
  // may outlive it.
  if (item >= VXRegisterItemEmail && item <= VXRegisterItemPasswordRepeat)
    cell->valueChangedAction = [weak, item](const std::string& text, bool finished, bool ret) {
      if (auto self = weak.lock())
        self->fieldChanged(item, text, finished, ret);
    };
  return cell;
}

std::shared_ptr<platform::ui::TableViewCell>
VXProfileFormDataSource::tableViewCellForRowAtIndexPath(platform::ui::TableView& table,
                                                        const IndexPath& path) {
  const int item = model_->itemAt(path);
  std::weak_ptr<VXProfileFormDataSource> weak = sharedAs<VXProfileFormDataSource>();
  switch (item) {
    case VXRegisterItemName: {
      auto cell = std::static_pointer_cast<VXLoginUserNameTableViewCell>(
          table.dequeueReusableCellWithIdentifier(kProfileNameCell));
      cell->setFirstName(model_->transientUser()->firstName());
      cell->setLastName(model_->transientUser()->lastName());
      cell->setUserImage(photo_->imageOrDefault(model_->transientUser()->genderIsMale()));
      // The first name is handled before the last name, and a button asks for its bubble only if
      // none is displayed at that moment.
      for (int error : {VXRegisterErrorFirstName, VXRegisterErrorLastName})
        if (model_->hasError(error)) {
          auto button = bubbles_->buttonForError(error);
          if (error == VXRegisterErrorFirstName)
            cell->showErrorButtonForFirstName(button);
          else
            cell->showErrorButtonForLastName(button);
          if (!bubbles_->displayed())
            bubbles_->showSoon(button);
        }
      cell->valueChangedAction = [weak](const std::string& f, const std::string& l, bool rf,
                                        bool rl) {
        if (auto self = weak.lock())
          self->namesChanged(f, l, rf, rl);
      };
      std::weak_ptr<platform::ui::ImageView> photoView = cell->userImageView;
      // Whether a photo can be chosen is asked each time the cell is built. If the hook is missing
      // or says no, the action is null, which also clears one left over from earlier use of the
      // cell.
      cell->imageButtonTouchAction = offersPhoto && offersPhoto()
                                         ? std::function<void()>([weak, photoView] {
                                             if (auto self = weak.lock())
                                               self->photo_->choose(photoView.lock());
                                           })
                                         : nullptr;
      return cell;
    }
    case VXRegisterItemGender: {
      auto cell = std::static_pointer_cast<VXLoginUserGenderTableViewCell>(
          table.dequeueReusableCellWithIdentifier(kProfileGenderCell));
      cell->setIsUserMale(model_->transientUser()->genderIsMale());
      cell->valueChangedAction = [weak](bool male) {
        auto self = weak.lock();
        if (!self)
          return;
        // The choice goes straight into the edited user; there is no check and no error for it.
        self->model_->transientUser()->setGenderIsMale(male);
        // The default photo follows the gender.
        if (auto t = self->table_.lock())
          if (auto name = self->model_->indexPathForItem(VXRegisterItemName))
            t->reloadRowsAtIndexPaths({*name}, TableViewRowAnimation::None);
      };
      return cell;
    }
    case VXRegisterItemEmail:
    case VXRegisterItemPassword:
    case VXRegisterItemPasswordRepeat:
    case VXRegisterItemBirthday:
    case VXRegisterItemHeight:
    case VXRegisterItemWeight:
      return dataCell(table, item);
    case VXRegisterItemBirthdayPicker:
    case VXRegisterItemHeightPicker:
    case VXRegisterItemWeightPicker: {
      auto picker = pickers_->pickerForItem(item);
      // The picker helper is told which picker is on show before the view is placed in its cell.
      pickers_->setShown(picker);
      return cellWithCustomView(table, picker);
    }
    case VXRegisterItemCalorieInfo:
      return table.dequeueReusableCellWithIdentifier(kProfileCalorieCell);
    case VXRegisterItemActivityLevel: {
      auto cell = std::static_pointer_cast<VXLoginUserActivityLevelTableViewCell>(
          table.dequeueReusableCellWithIdentifier(kProfileActivityCell));
      // A reused cell still carries the callback from its last use. Without clearing it, setting
      // the level below could run that callback and store the default level in the user, although
      // nobody had picked one.
      cell->valueChangedAction = nullptr;
      cell->setActivityLevel(model_->transientUser()->activityLevelOrDefault());
      cell->valueChangedAction = [weak](std::int64_t level) {
        if (auto self = weak.lock())
          self->model_->transientUser()->setActivityLevel(level);
      };
      return cell;
    }
    // Any item without a case of its own gets the custom info view. The zero inset lets the
    // separator run across the full width.
    default: {
      auto cell = cellWithCustomView(table, customInfoView_);
      cell->setSeparatorInset({0, 0, 0, 0});
      return cell;
    }
  }
}

// The heights have to fit the cells built above, so a new kind of row usually needs a case in both
// places.
double VXProfileFormDataSource::heightForRowAtIndexPath(const IndexPath& path) const {
  const int item = model_->itemAt(path);
  switch (item) {
    case VXRegisterItemName:
      return 90;
    case VXRegisterItemBirthdayPicker:
    case VXRegisterItemHeightPicker:
    case VXRegisterItemWeightPicker: {
      auto picker = pickers_->pickerForItem(item);
      const double h = picker ? picker->bounds().height() : 0;
      // A picker that is missing or not laid out yet reports 0, which would make its row
      // invisible, so the normal cell height is used instead. A picker 216 high gives a row of
      // 216.
      return h > 0 ? h : profileCellHeight();
    }
    case VXRegisterItemCalorieInfo:
      return 80;
    case VXRegisterItemActivityLevel:
      return 200;
    case VXRegisterItemCustomInfo:
      // Without a custom view the row collapses to nothing.
      return customInfoView_ ? customInfoView_->bounds().height() : 0;
    default:
      return profileCellHeight();
  }
}

// The activity section needs room for its title; for the other sections the header is just a gap.
double VXProfileFormDataSource::heightForHeaderInSection(int section) const {
  return model_->isActivitySection(section) ? profileCellHeight() : profileFormPadding();
}

std::shared_ptr<platform::ui::View> VXProfileFormDataSource::viewForHeaderInSection(
    int section) const {
  auto screen = screen_.lock();
  // Sections without a title get an empty view, and the gap comes from heightForHeaderInSection.
  // The same happens when the screen is gone, since its width is needed for the layout.
  if (!model_->isActivitySection(section) || !screen)
    return std::make_shared<platform::ui::View>(Rect(0, 0, 0, 0));
  const double padding = profileFormPadding();
  const double width = screen->bounds().width();
  auto container = std::make_shared<platform::ui::View>(Rect(0, 0, width, profileCellHeight()));
  // The label is inset by the padding on both sides and starts 5 below the top, reaching the
  // bottom edge. With a width of 320 and a padding of 16 it would start at 16 and be 288 wide.
  auto label = std::make_shared<platform::ui::Label>(
      Rect(padding, 5, width - 2 * padding, profileCellHeight() - 5));
  label->setBackgroundColor(Color::clearColor());
  if (auto sheet = VXStyleSheet::globalStyleSheet())
    setStyleSheetFont(*label, sheet->fontH1());
  // Upper case by the Unicode rules ("ß" becomes "SS"), not byte by byte.
  label->setText(platform::text::uppercased(profileText("Activity Level")));
  container->addSubview(label);
  return container;
}

// --- edits ---------------------------------------------------------------------------------

void VXProfileFormDataSource::clearError(int item) {
  bubbles_->dismiss();
  model_->removeError(item);
}

// Both names arrive together on every change, and the two flags tell in which field the return key
// was pressed. Names are stored before any check, so the model also holds invalid ones; the checks
// here run only on return.
void VXProfileFormDataSource::namesChanged(const std::string& first,
                                           const std::string& last,
                                           bool returnFirst,
                                           bool returnLast) {
  model_->setNames(first, last);
  clearError(VXRegisterErrorFirstName);
  auto table = table_.lock();
  // Relies on the name row being the first row of the first section. If another kind of cell is
  // there, or the row has no cell at the moment, the cast gives null and the handling of the
  // return key is skipped.
  auto cell = table ? std::dynamic_pointer_cast<VXLoginUserNameTableViewCell>(
                          table->cellForRowAtIndexPath(IndexPath::forRow(0, 0)))
                    : nullptr;
  if (returnFirst && cell) {
    if (VXLoginDataValidator::isFirstNameValid(first)) {
      cell->showErrorButtonForFirstName(nullptr);
      cell->setAsFirstResponder();
    } else {
      auto button = bubbles_->buttonForError(VXRegisterErrorFirstName);
      cell->showErrorButtonForFirstName(button);
      bubbles_->showSoon(button);
    }
  }
  clearError(VXRegisterErrorLastName);
  if (returnLast && cell) {
    if (VXLoginDataValidator::isLastNameValid(last)) {
      cell->showErrorButtonForLastName(nullptr);
      // A valid last name ends the name row, so the owner is told that input there is finished.
      // The hook is optional and therefore tested before the call.
      if (returnedFromField)
        returnedFromField(VXRegisterItemName);
    } else {
      auto button = bubbles_->buttonForError(VXRegisterErrorLastName);
      cell->showErrorButtonForLastName(button);
      bubbles_->showSoon(button);
    }
  }
}

// Runs for each change of a typed field. While typing goes on it only stores the text and clears
// the old error, so nobody is told that a password is too short after its first letter; the check
// waits until finished is set.
void VXProfileFormDataSource::fieldChanged(int item,
                                           const std::string& text,
                                           bool finished,
                                           bool returned) {
  const int error = item;  // error items 2 to 4 share their rows' numbers
  model_->setFieldText(item, text);
  clearError(error);
  if (!finished)
    return;
  auto table = table_.lock();
  auto path = model_->indexPathForItem(item);
  if (model_->fieldTextFails(item, text)) {
    // The error was removed a few steps earlier and is added again only if the final text fails.
    // It must be in the model before showErrorButton runs, which otherwise shows nothing.
    model_->addError(error);
    if (table && path)
      if (auto cell = std::dynamic_pointer_cast<VXLoginUserDataTableViewCell>(
              table->cellForRowAtIndexPath(*path)))
        showErrorButton(*cell, error, true);
  } else if (returned) {
    if (returnedFromField)
      returnedFromField(item);
    // After a valid entry ended with return, the owner's hook decides what happens next, so the
    // row is not deselected here. Leaving the field any other way, or with a text that fails, goes
    // on to the deselection below.
    return;
  }
  if (table && path)
    table->deselectRowAtIndexPath(*path, false);
}
