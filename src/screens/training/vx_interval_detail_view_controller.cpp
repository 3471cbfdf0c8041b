/*
 * Runs the screen that shows, edits or adds one interval workout, and stores edits as they are
 * made. Inserting and deleting intervals goes through edits(), whose model calls back here as its
 * listener so that the bars follow; then the totals are redrawn, the workout is saved and a
 * notification goes out. The form holds the cells and rows_ answers the table, and both must be
 * told whenever editing_ changes. Their cells exist only once viewDidLoad has run, so setEditing
 * and keepPendingEdits check for a loaded view.
 */
#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

#include "platform/foundation/application.h"
#include "platform/foundation/log.h"
#include "platform/foundation/notification_center.h"
#include "platform/ui/controls/alert_view.h"
#include "platform/ui/controls/bar_button_items.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/nib_registry.h"
#include "src/database/objects/vx_database_workout.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/framework/formatters/vx_measurement_formatters.h"
#include "src/framework/settings/vx_settings.h"
#include "src/framework/units/vx_unit_converter.h"
#include "src/framework/units/vx_unit_settings.h"
#include "src/screens/common/vx_session_start_handler_interface.h"
#include "src/screens/training/vx_interval_detail_form.h"
#include "src/screens/training/vx_interval_detail_view_controller.h"
#include "src/screens/training/vx_interval_screens.h"
#include "src/screens/training/vx_training_layout.h"
#include "src/screens/training/vx_training_navigation.h"
#include "src/screens/training/vx_training_notifications.h"
#include "src/screens/training/vx_training_texts.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/pickers/vx_duration_picker_view.h"
#include "src/uikit/pickers/vx_picker_cells.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/uikit/views/vx_accessibility.h"
#include "src/workouts/vx_workout_helper.h"

using platform::graphics::Color;
using platform::graphics::EdgeInsets;
using platform::graphics::Rect;
using platform::ui::View;

namespace {

constexpr const char* kFormatterCacheKey = "VXIntervalDetailDurationFormatter";

// A titled bar item in the user's language (the platform's system items are English only).
std::shared_ptr<platform::ui::BarButtonItem> barItem(const char* key,
                                                     platform::ui::BarButtonItemStyle style,
                                                     platform::ui::BarButtonItem::Action action) {
  return std::make_shared<platform::ui::BarButtonItem>(VXTrainingLocalized(key), style,
                                                       std::move(action));
}

// Asks the navigation bar to lay out and draw itself again after its items change. A screen
// outside a navigation controller has no bar, and nothing happens.
void refreshBar(platform::ui::ViewController& screen) {
  if (auto* navigation = screen.navigationController()) {
    navigation->navigationBar()->setNeedsLayout();
    navigation->navigationBar()->setNeedsDisplay();
  }
}

}  // namespace
// Undoes the two registrations made in viewDidLoad, so that neither the notification centre nor
// the settings call into a screen that is gone.
VXIntervalDetailViewController::~VXIntervalDetailViewController() {
  platform::NotificationCenter::defaultCenter().removeObserver(this);
  if (auto s = VXSettings::settings())
    s->removeObserverWithTarget(this);
}

void VXIntervalDetailViewController::viewDidLoad() {
  VXKestravonBaseViewController::viewDidLoad();
  setScreenName(std::string(type == 1 ? "interval_training_add" : "interval_training_detail"));
  setLocalyticsScreenName(std::string("Interval Training - Option Detail"));
  // The order of these calls matters: initialize() makes the cells, the table and the two child
  // screens, and the calls after it use them without checking that they exist.
  initialize();
  initializeUI();
  styleUI();
  localizeUI();
  setWorkoutInfo();
  VXSettings::settings()->addObserverForSetting(
      settings::isMetric, sharedAs<VXIntervalDetailViewController>(),
      &VXIntervalDetailViewController::metricSettingChanged);
  // The notification block holds the screen weakly. A strong pointer would keep the screen alive
  // until the observer is removed, and that happens only in its destructor.
  std::weak_ptr<VXIntervalDetailViewController> weak = sharedAs<VXIntervalDetailViewController>();
  platform::NotificationCenter::defaultCenter().addObserver(
      this, platform::kUIApplicationWillTerminateNotification, nullptr,
      [weak](const platform::Notification&) {
        if (auto self = weak.lock())
          self->keepPendingEdits();
      });
}

void VXIntervalDetailViewController::viewWillDisappear(bool animated) {
  VXKestravonBaseViewController::viewWillDisappear(animated);
  keepPendingEdits();
}

// Leaving by the back button, Escape or the drawer, or quitting, keeps the name being typed.
void VXIntervalDetailViewController::keepPendingEdits() {
  // Cancel sets cancelled_ before it dismisses the screen, so the disappearance that follows
  // doesn't save a workout that is about to be deleted. The loaded-view check comes before the
  // name field is touched, because the form has no cells until then.
  if (!editing_ || cancelled_ || !intervalWorkout || !isViewLoaded())
    return;
  saveNameAndHideKeyboard();
}

void VXIntervalDetailViewController::initialize() {
  auto self = sharedAs<VXIntervalDetailViewController>();
  // The screen owns the form, and through it the cells and their buttons. Handlers that held the
  // screen strongly would close that circle and it would never be freed, so they capture it
  // weakly.
  std::weak_ptr<VXIntervalDetailViewController> weak = self;
  form.load(self, std::weak_ptr<VXBasePickerViewDelegate>(self));
  if (auto field = form.nameCell->nameTextField.lock())
    field->setDelegate(std::weak_ptr<platform::ui::TextFieldDelegate>(self));
  // Both halves of the row share one handler and are told apart by tag. warmUpCoolDownSelected
  // casts the tag to an Edge, so the warm-up button needs tag 0 and the cool-down button tag 1.
  for (auto button : {form.warmUpCoolDownCell->warmUpButton.lock(),
                      form.warmUpCoolDownCell->coolDownButton.lock()})
    if (button)
      button->addTarget(
          [weak](platform::ui::Control& control, const platform::ui::Event*) {
            if (auto s = weak.lock())
              s->warmUpCoolDownSelected(control.tag());
          },
          platform::ui::kControlEventTouchUpInside);
  auto bindAdd = [weak](const std::shared_ptr<platform::ui::Button>& b, bool left) {
    if (b)
      b->addTarget(
          [weak, left](platform::ui::Control&, const platform::ui::Event*) {
            if (auto s = weak.lock())
              left ? s->onLeftAddButtonTapped() : s->onRightAddButtonTapped();
          },
          platform::ui::kControlEventTouchUpInside);
  };
  bindAdd(form.intervalsCell->leftAddButton.lock(), true);
  bindAdd(form.intervalsCell->rightAddButton.lock(), false);
  // setEditing() may have been called before the view was loaded, when it stores only the flag.
  // Here that flag reaches the form and the rows.
  form.setEditing(editing_);
  rows_->setEditing(editing_);

  auto root = view();
  auto table = VXTrainingAddTable(*root, platform::ui::TableViewStyle::Grouped);
  setTableView(table);
  chooseButton_.install(*root, [weak] {
    if (auto s = weak.lock())
      s->chooseWorkoutButtonTapped();
  });

  intervalVisualizationViewController =
      std::make_shared<VXIntervalWorkoutVisualizationViewController>();
  if (auto holder = form.intervalsCell->intervalVisualizationView.lock()) {
    auto bars = intervalVisualizationViewController->view();
    // The bars fill their holder now, and the resizing mask keeps them filling it when the cell
    // changes height with the editing mode.
    bars->setFrame(holder->bounds());
    bars->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                              platform::ui::kAutoresizingFlexibleHeight);
    holder->addSubview(bars);
  }
  intervalVisualizationViewController->setSelectable(true);
  intervalVisualizationViewController->setUsePaceBoundsFromSettings(true);
  intervalVisualizationViewController->setDelegate(self);

  auto board = platform::ui::Storyboard::storyboardWithName(kVXIntervalStoryboardName);
  intervalItemViewController = std::dynamic_pointer_cast<VXIntervalItemViewController>(
      board
          ? board->instantiateViewControllerWithIdentifier(VXIntervalItemViewController::kSceneName)
          : nullptr);
  // Without the storyboard, or with a scene of another type in it, the editor is made directly, so
  // the pointer is set either way.
  if (!intervalItemViewController)
    intervalItemViewController = std::make_shared<VXIntervalItemViewController>();
  if (auto container = form.intervalsCell->intervalItemContainerView.lock()) {
    auto editor = intervalItemViewController->view();
    editor->setFrame(container->bounds());
    editor->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                                platform::ui::kAutoresizingFlexibleHeight);
    // The usual order for a child screen: it is added to the parent, then its view goes in, then
    // it is told that the move is complete.
    addChildViewController(intervalItemViewController);
    container->addSubview(editor);
    intervalItemViewController->didMoveToParentViewController(this);
  }
}

// Makes a new item each time, since title and style both follow editing_. The action reads the
// mode when tapped, not when the item was made, and the setEditing() it calls comes back here to
// swap Done and Edit.
void VXIntervalDetailViewController::updateEditButton() {
  std::weak_ptr<VXIntervalDetailViewController> weak = sharedAs<VXIntervalDetailViewController>();
  navigationItem()->setRightBarButtonItem(barItem(
      editing_ ? "Done" : "Edit",
      editing_ ? platform::ui::BarButtonItemStyle::Done : platform::ui::BarButtonItemStyle::Plain,
      [weak](platform::ui::BarButtonItem&) {
        if (auto s = weak.lock())
          s->setEditing(!s->isEditing(), true);
      }));
  refreshBar(*this);
}

void VXIntervalDetailViewController::initializeUI() {
  std::weak_ptr<VXIntervalDetailViewController> weak = sharedAs<VXIntervalDetailViewController>();
  // A default workout gets no bar buttons, so this screen offers no way to start editing it.
  if (intervalWorkout && !intervalWorkout->isDefault()) {
    using platform::ui::BarButtonItemStyle;
    if (type != 0) {
      navigationItem()->setRightBarButtonItem(
          barItem("Save", BarButtonItemStyle::Done, [weak](platform::ui::BarButtonItem&) {
            if (auto s = weak.lock())
              s->addWorkoutSaveButtonTapped();
          }));
      navigationItem()->setLeftBarButtonItem(
          barItem("Cancel", BarButtonItemStyle::Plain, [weak](platform::ui::BarButtonItem&) {
            if (auto s = weak.lock())
              s->addWorkoutCancelButtonTapped();
          }));
    } else {
      updateEditButton();
    }
  }
  form.setEditing(editing_);
  rows_->setEditing(editing_);
  auto table = tableView();
  table->setAlwaysBounceVertical(false);
  table->setBounces(false);
  placeChooseButton();
  // Only made here. warmUpCoolDownSelected attaches it to the table when the picker opens and
  // takes it off when the picker closes.
  tapGestureRecognizer = std::make_shared<platform::ui::TapGestureRecognizer>(
      [weak](platform::ui::GestureRecognizer& recognizer) {
        if (auto s = weak.lock())
          s->onTap(recognizer.locationInView(s->tableView().get()));
      });
  // The tap that closes the picker still reaches whatever lies under it, so a button there answers
  // to the same tap.
  tapGestureRecognizer->setCancelsTouchesInView(false);
  // The table gets its source only now, when the form's cells are loaded and the editing flag is
  // set.
  table->setDataSource(rows_);
  table->setDelegate(rows_);
}

// Editing hides the select button below the screen; otherwise it sits on the bottom bars.
void VXIntervalDetailViewController::placeChooseButton() {
  if (auto table = tableView())
    chooseButton_.place(*table, editing_, bottomLayoutGuide()->length());
}

void VXIntervalDetailViewController::viewDidLayoutSubviews() {
  VXKestravonBaseViewController::viewDidLayoutSubviews();
  // While editing, the button is hidden below the screen, and following the bars would bring it
  // back into view.
  if (!editing_)
    chooseButton_.followBottomBars(bottomLayoutGuide()->length());
  // A layout pass can come before the form is loaded, hence the check. The description's font and
  // colours are set here and not in form.style(), so they are applied again with each pass.
  if (form.descriptionCell)
    if (auto text = form.descriptionCell->descriptionValueTextView.lock()) {
      if (auto font = VXStyleSheet::globalStyleSheet()->fontBodyText()) {
        text->setFont(font->font());
        text->setTextColor(font->fontColor());
      }
      text->setBackgroundColor(Color::clearColor());
    }
}

void VXIntervalDetailViewController::styleUI() {
  auto sheet = VXStyleSheet::globalStyleSheet();
  auto table = tableView();
  table->setBackgroundColor(sheet->bgColorMain());
  table->setSeparatorColor(sheet->tableCellSeparatorColor().value_or(Color::lightGrayColor()));
  form.style();
  chooseButton_.style();
}

void VXIntervalDetailViewController::localizeUI() {
  setTitle(VXTrainingLocalized(type != 0 ? "Add Interval Training" : "Interval Training"));
  form.localize();
  chooseButton_.localize();
}

void VXIntervalDetailViewController::setWorkoutInfo() {
  // Set before the early return, so a screen without a workout has no description section either.
  rows_->setShowsDescription(intervalWorkout && intervalWorkout->isDefault());
  if (!intervalWorkout)
    return;
  if (auto field = form.nameCell->nameTextField.lock()) {
    const bool unnamed =
        intervalWorkout->customTitle().empty() && intervalWorkout->titleLocalizationKey().empty();
    field->setText(editing_ && unnamed ? std::string() : VXWorkoutTitle(*intervalWorkout));
  }
  updateWorkoutDetails();
  intervalVisualizationViewController->setWorkoutItems(intervalWorkout->workoutItems());
  if (intervalWorkout->isDefault()) {
    if (auto text = form.descriptionCell->descriptionValueTextView.lock())
      text->setText(VXWorkoutDescriptionText(*intervalWorkout).value_or(""));
    // The reload is queued on the main queue rather than done at once; by then the description is
    // filled in and heightAt measures the new text. The table is held weakly in case the screen
    // closes first.
    std::weak_ptr<platform::ui::TableView> table = tableView();
    platform::DispatchQueue::main()->async([table] {
      if (auto t = table.lock())
        t->reloadData();
    });
  }
  intervalItemViewController->setEditable(editing_);
  std::weak_ptr<VXIntervalDetailViewController> weak = sharedAs<VXIntervalDetailViewController>();
  intervalItemViewController->setDeleteButtonActionBlock([weak](const ItemPtr& item) {
    if (auto s = weak.lock())
      s->deleteItem(item);
  });
  intervalItemViewController->setItemChangedBlock([weak](const ItemPtr& item) {
    if (auto s = weak.lock())
      s->itemChanged(item);
  });
  const auto items = intervalWorkout->workoutItems();
  const size_t index = intervalVisualizationViewController->currentlySelectedIndex();
  // An index past the end, as with a workout that has no intervals, gives the editor a null item
  // instead of reading outside the list.
  intervalItemViewController->setWorkoutItem(index < items.size() ? items[index] : nullptr);
  updateDeleteButtonState();
}

// Binds the model to the current workout before handing it out, so a workout replaced since the
// last call is picked up here. Use this instead of edits_ directly, or a change may go to the
// earlier workout or reach no listener.
VXIntervalWorkoutEditModel& VXIntervalDetailViewController::edits() {
  if (edits_.workout() != intervalWorkout)
    edits_.setWorkout(intervalWorkout);
  edits_.setListener(sharedAs<VXIntervalDetailViewController>());
  return edits_;
}

void VXIntervalDetailViewController::intervalWillBeRemoved(const ItemPtr& item) {
  intervalVisualizationViewController->removeWorkoutItem(item);
}

// The new bar is placed relative to the anchor when there is one, before or after it as the flag
// says. Without an anchor the index decides.
void VXIntervalDetailViewController::intervalAdded(const ItemPtr& item,
                                                   const ItemPtr& anchor,
                                                   bool beforeAnchor,
                                                   size_t index) {
  auto& bars = *intervalVisualizationViewController;
  if (!anchor)
    bars.addWorkoutItemAtIndex(item, index);
  else if (beforeAnchor)
    bars.addWorkoutItemBeforeItem(item, anchor);
  else
    bars.addWorkoutItemAfterItem(item, anchor);
}

void VXIntervalDetailViewController::intervalUpdated(const ItemPtr& item) {
  intervalVisualizationViewController->updateWorkoutItem(item);
}

void VXIntervalDetailViewController::updateDeleteButtonState() {
  if (auto b = intervalItemViewController->deleteButton.lock())
    b->setEnabled(edits().canDeleteInterval());
}

void VXIntervalDetailViewController::setEditing(bool editing, bool animated) {
  // An open picker is closed first, by toggling the edge that is open, so none stays open across a
  // change of mode.
  if (isViewLoaded() && edgeOpen())
    warmUpCoolDownSelected(rows_->openEdge());
  // Worked out before editing_ is overwritten, since only the step from editing to not editing
  // saves the name.
  const bool leaving = editing_ && !editing;
  editing_ = editing;
  // Before the view is loaded there are no cells to update. The flag is enough, and initialize()
  // applies it later.
  if (!isViewLoaded())
    return;
  form.setEditing(editing);
  rows_->setEditing(editing);
  intervalItemViewController->setEditable(editing);
  // Must come before the field is refilled below; otherwise the title put there for an unnamed
  // workout would be saved in place of what the user typed.
  if (leaving)
    saveNameAndHideKeyboard();
  if (intervalWorkout && intervalWorkout->customTitle().empty() &&
      intervalWorkout->titleLocalizationKey().empty())
    if (auto field = form.nameCell->nameTextField.lock())
      field->setText(editing ? std::string() : VXWorkoutTitle(*intervalWorkout));
  if (type == 0 && intervalWorkout && !intervalWorkout->isDefault())
    updateEditButton();
  // Only the way into editing is animated. On the way out the select button is placed at once.
  if (editing && animated) {
    std::weak_ptr<VXIntervalDetailViewController> weak = sharedAs<VXIntervalDetailViewController>();
    View::animateWithDuration(0.2, [weak] {
      if (auto s = weak.lock())
        s->placeChooseButton();
    });
  } else {
    placeChooseButton();
  }
  auto table = tableView();
  // An empty update block makes the table ask for its row heights again without reloading cells,
  // so the row with the bars grows to 348 or shrinks back.
  table->beginUpdates();
  (void)table->endUpdates();
}

// Opens, closes or switches the picker, and is also the way to close it: passing the edge that is
// open toggles it shut. With warm-up open, a tap on cool-down keeps the row and the tap recognizer
// in place, and showOpenEdge then moves the tint and loads the cool-down length.
void VXIntervalDetailViewController::warmUpCoolDownSelected(int tag) {
  auto table = tableView();
  // Read before the toggle, because opening and closing can only be told apart by comparing the
  // state before and after.
  const bool wasOpen = edgeOpen();
  rows_->toggleEdge(*table, static_cast<VXIntervalDetailForm::Edge>(tag));
  // While a picker is open, a tap anywhere else closes it.
  if (!wasOpen && edgeOpen() && !tapAttached_) {
    table->addGestureRecognizer(tapGestureRecognizer);
    tapAttached_ = true;
  } else if (wasOpen && !edgeOpen() && tapAttached_) {
    table->removeGestureRecognizer(tapGestureRecognizer.get());
    tapAttached_ = false;
  }
  form.showOpenEdge(rows_->openEdge(), intervalWorkout.get());
}

// Puts the keyboard away as well, so tapping elsewhere or touching an interval ends both kinds of
// input.
void VXIntervalDetailViewController::hideWarmUpOrCoolDownPickerIfNecessary() {
  if (auto field = form.nameCell->nameTextField.lock())
    (void)field->resignFirstResponder();
  if (edgeOpen())
    warmUpCoolDownSelected(rows_->openEdge());
}

void VXIntervalDetailViewController::onTap(platform::graphics::Point inTable) {
  auto table = tableView();
  auto content = form.warmUpCoolDownCell->contentView();
  // The tap arrives in table coordinates and is converted to those of the warm-up and cool-down
  // row. Taps inside that row are left to its own buttons; closing the picker here too would make
  // the button's toggle open it again.
  const auto p = content->convertPointFromView(inTable, table.get());
  if (!content->pointInside(p, nullptr))
    hideWarmUpOrCoolDownPickerIfNecessary();
}

void VXIntervalDetailViewController::pickerViewDidChangeCurrentValue(VXBasePickerView&,
                                                                     double value,
                                                                     int) {
  // A value that arrives while no edge is open belongs to neither duration and is dropped.
  if (!edgeOpen() || !intervalWorkout)
    return;
  // Saved and announced only when the model answers true. The labels below are redrawn either way.
  if (edits().setEdgeDuration(rows_->openEdge() == VXIntervalDetailForm::kWarmUp, value))
    saveAndSendNotification();
  resetWarmUpAndCoolDownValues();
  updateWorkoutDetails();
}

// Returns false after telling the user about the failure, so callers can stop there without an
// alert of their own.
bool VXIntervalDetailViewController::saveWorkout() {
  if (edits().save())
    return true;
  platform::ui::AlertView::create("", VXTrainingLocalized("Your changes could not be saved."), {},
                                  VXTrainingLocalized("OK"))
      ->show();
  return false;
}

void VXIntervalDetailViewController::saveAndSendNotification() {
  // A save that failed posts nothing, so listeners don't hear of an edit that isn't in the store.
  if (saveWorkout())
    notifications::postNotificationName(kNotifyIntervalWorkoutEdited);
}

void VXIntervalDetailViewController::addInterval(bool left) {
  // While the bars are still adding or removing an item, a further tap is ignored. deleteItem has
  // the same guard.
  if (!intervalWorkout || intervalVisualizationViewController->isAddingOrRemovingItem())
    return;
  // The new interval is made from the one in the editor and the current unit setting. A null
  // result means there is nothing to insert.
  auto item = VXIntervalWorkoutEditModel::newInterval(
      intervalItemViewController->workoutItem(), VXSettings::settings()->get(settings::isMetric));
  if (!item)
    return;
  // The model calls intervalAdded, which adds the bar, so the chart isn't touched here. The new
  // item then goes into the editor.
  edits().insertInterval(item, intervalVisualizationViewController->currentlySelectedIndex(), left);
  intervalItemViewController->setWorkoutItem(item);
  // Adding an interval can change whether deleting is allowed, so the button is checked again.
  updateDeleteButtonState();
  updateWorkoutDetails();
  hideWarmUpOrCoolDownPickerIfNecessary();
  // Stored at once, as every other edit: leaving or quitting the editor loses no interval.
  saveAndSendNotification();
}

// A deleted interval leaves the store too, so no item row is left without its workout.
void VXIntervalDetailViewController::deleteItem(const ItemPtr& item) {
  if (intervalVisualizationViewController->isAddingOrRemovingItem())
    return;
  // The model answers with the index of the interval to show next, or with nothing when it deleted
  // none, and then there is nothing to save.
  auto next = edits().deleteInterval(item);
  if (!next)
    return;
  saveAndSendNotification();
  // The list is read again after the deletion, since the index is used on the shortened list. An
  // index past its end leaves the editor as it is.
  const auto items = intervalWorkout->workoutItems();
  if (*next < items.size())
    intervalItemViewController->setWorkoutItem(items[*next]);
  updateDeleteButtonState();
  updateWorkoutDetails();
  hideWarmUpOrCoolDownPickerIfNecessary();
}

void VXIntervalDetailViewController::itemChanged(const ItemPtr& item) {
  // The item was already changed in the editor, so its bar is updated directly and not through the
  // edit model.
  intervalVisualizationViewController->updateWorkoutItem(item);
  updateWorkoutDetails();
  hideWarmUpOrCoolDownPickerIfNecessary();
  saveAndSendNotification();
}

void VXIntervalDetailViewController::intervalVisualizationDidSelectWorkout(const ItemPtr& item,
                                                                           size_t) {
  intervalItemViewController->setWorkoutItem(item);
  hideWarmUpOrCoolDownPickerIfNecessary();
}

void VXIntervalDetailViewController::updateWorkoutDetails() {
  if (!intervalWorkout)
    return;
  form.showTotals(*intervalWorkout);
}

void VXIntervalDetailViewController::resetWarmUpAndCoolDownValues() {
  if (intervalWorkout)
    form.showEdgeDurations(*intervalWorkout);
}

void VXIntervalDetailViewController::saveNameAndHideKeyboard() {
  auto field = form.nameCell->nameTextField.lock();
  if (!field || !intervalWorkout)
    return;
  // The name is read before the keyboard goes away, then saved. Return, leaving editing and
  // closing the screen all come through here.
  edits().setName(field->text());
  (void)field->resignFirstResponder();
  saveAndSendNotification();
}

bool VXIntervalDetailViewController::textFieldShouldBeginEditing(platform::ui::TextField&) {
  // Refusing here keeps the name read-only outside editing. When typing is allowed, an open picker
  // closes first, so the keyboard and the picker aren't up together.
  if (!editing_)
    return false;
  if (edgeOpen())
    warmUpCoolDownSelected(rows_->openEdge());
  return true;
}

bool VXIntervalDetailViewController::textFieldShouldReturn(platform::ui::TextField&) {
  saveNameAndHideKeyboard();
  return true;
}

void VXIntervalDetailViewController::chooseWorkoutButtonTapped() {
  if (!intervalWorkout)
    return;
  // The workout's id goes out before the setup page is opened, and this screen's stack is unwound
  // last.
  notifications::postNotificationName(kNotifySessionStartParameterWorkoutSelected,
                                      platform::Value(intervalWorkout->objectId()));
  VXTrainingNavigation::openActivitySetupPage();
  if (auto* navigation = navigationController())
    navigation->popToRootViewControllerAnimated(true);
}

// Save keeps the name still being typed: the workout is stored as the screen shows it. A save the
// store refuses keeps the screen open with the user's entries.
void VXIntervalDetailViewController::addWorkoutSaveButtonTapped() {
  if (intervalWorkout) {
    if (auto field = form.nameCell->nameTextField.lock())
      edits().setName(field->text());
    if (!saveWorkout())
      return;
  }
  // Reached only when the save succeeded or there was no workout to save.
  notifications::postNotificationName(kNotifyIntervalWorkoutCreated);
  dismissViewControllerAnimated(true);
}

void VXIntervalDetailViewController::addWorkoutCancelButtonTapped() {
  auto workout = intervalWorkout;
  // Set before the dismissal, because viewWillDisappear would otherwise save the name being typed.
  // The workout has to be deleted, not just dropped, since added intervals are stored at once and
  // may already be in the database.
  cancelled_ = true;
  dismissViewControllerAnimated(true);
  if (workout)
    (void)workout->deleteObject();
}

void VXIntervalDetailViewController::metricSettingChanged() {
  // The cache is emptied first; otherwise the totals could be redrawn with formatters made for the
  // earlier units.
  VXWorkoutHelper::sharedInstance()->clearFormatterCache();
  updateWorkoutDetails();
}
