/*
 * Builds the table screens that let a user pick the workout for the next session: a menu, a
 * chooser of goal types, and a list of goal workouts where new ones are entered with a picker. A
 * tap in the first two leads deeper through a segue or a push, and preparing the segue hands the
 * list its workoutType, which its loading code reads. The list keeps the user's own workouts and
 * the defaults in two cached arrays, and addingWorkout adds one picker row beneath the newest own
 * workout. Table edits, the arrays and that flag have to change together inside one update batch.
 * Choosing a workout posts a notification with its object id and returns to the root screen.
 */
#include "src/screens/training/vx_workout_goal_view_controllers.h"

#include <algorithm>
#include <string>

#include "platform/coredata/predicate.h"
#include "platform/foundation/log.h"
#include "platform/ui/layout/layout_constraint.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/nib_registry.h"
#include "src/database/objects/vx_database_workout.h"
#include "src/framework/analytics/vx_analytics_tracking.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/framework/helpers/tools.h"
#include "src/framework/settings/vx_settings.h"
#include "src/framework/units/vx_unit_settings.h"
#include "src/screens/common/vx_session_start_handler_interface.h"
#include "src/screens/training/vx_interval_screens.h"
#include "src/screens/training/vx_select_a_run_view_controller.h"
#include "src/screens/training/vx_training_layout.h"
#include "src/screens/training/vx_training_plan_screens.h"
#include "src/screens/training/vx_training_texts.h"
#include "src/screens/training/vx_workout_storyboards.h"
#include "src/uikit/cells/vx_label_cells.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/pickers/vx_distance_pace_pickers.h"
#include "src/uikit/pickers/vx_duration_picker_view.h"
#include "src/uikit/pickers/vx_picker_cells.h"
#include "src/uikit/stylesheet/vx_kestravon_style_sheet.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/uikit/views/vx_small_views.h"
#include "src/workouts/vx_workout_constants.h"
#include "src/workouts/vx_workout_helper.h"

using platform::graphics::Color;
using platform::ui::IndexPath;
using platform::ui::TableViewRowAnimation;

namespace {

// The two heights that VXSessionSetupRowHeight() chooses between; the rows of the three screens
// share them, apart from the picker row.
constexpr double kSessionSetupRowHeightiPhone5 = 60;
constexpr double kSessionSetupRowHeightiPhone4 = 50;
constexpr double kSessionSetupCircleSize = 36;
constexpr double kSessionSetupIconSize = 18;
// Height of the Done button and its gap to the cell's trailing edge, both turned into constraints
// when the edited row's cell is built.
constexpr double kDoneButtonHeight = 30;
constexpr double kDoneButtonTrailing = 12;

// One goal type of the chooser. The same record serves building the row, finding the segue for a
// tap and finding the workout type for that segue, so a new goal type needs one complete entry
// here.
struct GoalTypeRow {
  // Copied into the row's model and matched again on a tap. It has to be unique in the table but
  // need not follow the row order.
  int identifier;
  const char* titleKey;
  const char* icon;
  const char* segue;
  // Handed to the list screen, where it selects the stored workouts, the title, the screen name
  // and the kind of picker.
  std::int64_t workoutType;
};
// The order here is the order on screen, and VXWorkoutTypesViewController::viewDidLoad also
// assigns its four named cells by position. Moving an entry means changing those assignments too.
// Pace is absent because the menu screen opens that list directly.
constexpr GoalTypeRow kGoalTypeRows[] = {
    {2, "Distance & Duration", "ic_workout_distance_duration", "OpenWorkoutTypeDurationAndDistance",
     VXWorkoutTypeDistanceAndDuration},
    {0, "Distance", "ic_values_distance", "OpenWorkoutTypeDistance", VXWorkoutTypeDistance},
    {1, "Duration", "ic_values_duration", "OpenWorkoutTypeDuration", VXWorkoutTypeDuration},
    {3, "Calories", "ic_values_calories", "OpenWorkoutTypeCalories", VXWorkoutTypeCalories},
};

// Creates the table, puts it into the root view and registers the label cells before the caller
// can attach a data source. The caller still has to pass it to setTableView and style it.
std::shared_ptr<platform::ui::TableView> makeGoalTable(platform::ui::View& root) {
  auto table =
      std::make_shared<platform::ui::TableView>(root.bounds(), platform::ui::TableViewStyle::Plain);
  table->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                             platform::ui::kAutoresizingFlexibleHeight);
  // An empty footer stops a plain table from drawing separator lines for the blank space below the
  // last row.
  table->setTableFooterView(std::make_shared<platform::ui::View>());
  root.addSubview(table);
  VXLabelCell::registerCells(*table);
  return table;
}

void styleGoalTable(platform::ui::TableView& table) {
  auto sheet = VXStyleSheet::globalStyleSheet();
  table.setBackgroundColor(sheet->bgColorMain());
  table.setAlwaysBounceVertical(false);
  table.setBounces(false);
}

// The row icon: the catalogue icon drawn white inside a circle of the setup screen's colour.
std::shared_ptr<const platform::graphics::Image> circledIcon(const std::string& name) {
  // Gives null when the catalogue has no such icon. If the white version can't be made, the tinted
  // one goes into the circle instead.
  auto sheet = VXStyleSheet::globalStyleSheet();
  const Color tint = sheet->tableIconColor().value_or(Color::blackColor());
  auto icon = imageNamed(name, tint);
  if (!icon)
    return nullptr;
  auto white = colorWith(*icon, sheet->colorWhite().value_or(Color::whiteColor()));
  auto kestravon = std::dynamic_pointer_cast<VXKestravonStyleSheet>(sheet);
  const auto circles = kestravon ? kestravon->circleColors() : std::vector<Color>{};
  // The circle takes the second of the style sheet's circle colours. With another style sheet, or
  // fewer than two colours, it falls back to the table's icon tint, so index 1 is not read out of
  // range.
  const Color circle = circles.size() > 1 ? circles[1] : tint;
  VXImageIconView view(white ? *white : *icon, circle,
                       platform::graphics::Size{kSessionSetupCircleSize, kSessionSetupCircleSize},
                       platform::graphics::EdgeInsets{},
                       platform::graphics::Size{kSessionSetupIconSize, kSessionSetupIconSize});
  return view.image();
}

// An unknown type yields an empty string, which the list screen takes as a sign to leave its
// screen name unset.
std::string goalListScreenName(std::int64_t type) {
  switch (type) {
    case VXWorkoutTypeDistance:
      return "workout_list_distance";
    case VXWorkoutTypeDuration:
      return "workout_list_duration";
    case VXWorkoutTypeDistanceAndDuration:
      return "workout_list_distance_and_duration";
    case VXWorkoutTypePace:
      return "workout_list_pace";
    case VXWorkoutTypeCalories:
      return "workout_list_calories";
    default:
      return {};
  }
}

// Gives a localization key, not display text; the caller translates it. An unknown type gets the
// general key, so the title is not left blank.
const char* goalListTitleKey(std::int64_t type) {
  switch (type) {
    case VXWorkoutTypeDistance:
      return "Distance";
    case VXWorkoutTypeDuration:
      return "Duration";
    case VXWorkoutTypeDistanceAndDuration:
      return "Distance & Duration";
    case VXWorkoutTypePace:
      return "Target Pace";
    case VXWorkoutTypeCalories:
      return "Calories";
    default:
      return "Workout";
  }
}

// The shared end of a choice in the goal list. The notification carries the object id rather than
// the workout itself, and it goes out before the pop back to the root screen.
void chooseWorkoutForNextSession(platform::ui::ViewController& screen, VXDatabaseWorkout& workout) {
  notifications::postNotificationName(kNotifySessionStartParameterWorkoutSelected,
                                      platform::Value(workout.objectId()));
  if (auto* navigation = screen.navigationController())
    navigation->popToRootViewControllerAnimated(true);
}

// A setup-style row of the row's model: its title in the table font and its circled icon at 36
// points. A row without a model stays empty.
std::shared_ptr<platform::ui::TableViewCell> setupRowCell(
    platform::ui::TableView& table,
    const IndexPath& indexPath,
    const std::vector<std::shared_ptr<VXSettingsCell>>& models) {
  // Checked before the cast to size_t below, where a negative row would turn into a huge index.
  if (indexPath.row < 0 || indexPath.row >= static_cast<int>(models.size()))
    return std::make_shared<platform::ui::TableViewCell>();
  const VXSettingsCell& model = *models[static_cast<size_t>(indexPath.row)];
  // The models built by both callers have type 0, which goes with the plain "VXLabelCell"
  // identifier.
  auto cell = std::dynamic_pointer_cast<VXLabelCell>(
      table.dequeueReusableCellWithIdentifier("VXLabelCell", indexPath));
  if (!cell)
    return std::make_shared<platform::ui::TableViewCell>();
  if (auto title = cell->titleLabel())
    setStyleSheetFont(*title, VXStyleSheet::globalStyleSheet()->tableCellLabelFont());
  cell->updateWithModel(model);
  // The model sets the table's icon size; the circled icons take the setup's.
  cell->setIconSize(kSessionSetupCircleSize);
  cell->setNeedsLayout();
  return cell;
}

// Wraps the shared segue helper with the workout storyboard's name. Its result is dropped, so a
// caller doesn't learn whether a screen was opened.
void performWorkoutSegue(platform::ui::ViewController& source,
                         const std::shared_ptr<platform::ui::ViewController>& self,
                         const std::string& identifier,
                         const std::shared_ptr<platform::Object>& sender) {
  (void)VXTrainingPerformSegue(source, self, kVXWorkoutStoryboardName, identifier, sender);
}

// Pushes the initial screen of another storyboard in the workout menu's context.
void pushInitialScreenOfStoryboard(platform::ui::ViewController& source, const std::string& name) {
  // A storyboard that can't be found leaves the screen null as well, so the one check below covers
  // both cases and a missing navigation controller.
  auto storyboard = platform::ui::Storyboard::storyboardWithName(name);
  auto screen = storyboard ? storyboard->instantiateInitialViewController() : nullptr;
  if (!screen || !source.navigationController()) {
    platform::logInfo("The screens of \"" + name + "\" are not available");
    return;
  }
  // The context type is set before the push, so that the screen already has it when it is shown. A
  // storyboard whose first screen is neither of these two classes is pushed unchanged.
  if (auto interval = std::dynamic_pointer_cast<VXIntervalOverviewViewController>(screen))
    interval->setContextType(1);
  if (auto plans = std::dynamic_pointer_cast<VXTrainingPlansViewController>(screen))
    plans->setContextType(1);
  source.navigationController()->pushViewController(screen, true);
}

}  // namespace

// Answers 60 points when Tools::isIphone5() holds and 50 otherwise. It stands outside the unnamed
// namespace, so other source files can use the same height.
double VXSessionSetupRowHeight() {
  return Tools::isIphone5() ? kSessionSetupRowHeightiPhone5 : kSessionSetupRowHeightiPhone4;
}

// Workout menu.

void VXWorkoutOverviewViewController::viewDidLoad() {
  VXKestravonBaseViewController::viewDidLoad();
  setScreenName(std::string("workout_type_selection"));
  auto table = makeGoalTable(*view());
  setTableView(table);
  // Ties a named member to its row's settings. Since the member is held by address, the loop can
  // store one model object both there and in tableCells, and the tap handler relies on that shared
  // identity.
  struct Row {
    std::shared_ptr<VXSettingsCell>* model;
    int identifier;
    const char* titleKey;
    const char* icon;
    bool disclosure;
  } rows[] = {{&basicCell, 0, "Basic", "ic_workout_basic", false},
              {&workoutGoalCell, 1, "Workout Goal", "ic_workout_goal", true},
              {&ghostrunCell, 2, "Challenge an Activity", "ic_muscle", true},
              {&intervalTraningCell, 3, "Interval Training", "ic_workout_interval_training", true},
              {&targetPaceCell, 4, "Target Pace", "ic_values_pace", true},
              {&trainingPlanCell, 5, "Training Plan", "ic_workout_training_plan", true}};
  for (const auto& row : rows) {
    auto model = VXSettingsCell::initWithType(0);
    model->identifier = row.identifier;
    model->showDisclosureIcon = row.disclosure;
    model->image = circledIcon(row.icon);
    model->title = VXTrainingLocalized(row.titleKey);
    *row.model = model;
    // The array order decides the row order; the identifiers 0 to 5 merely happen to agree with it
    // here.
    tableCells.push_back(model);
  }
  styleGoalTable(*table);
  setTitle(VXTrainingLocalized("Workout Type"));
  VXTrainingSetLocalizedBackItem(*this);
  // The screen holds the table, so the table gets a weak reference back; two strong ones would
  // keep each other alive. The data source is attached once tableCells is filled.
  std::weak_ptr<VXWorkoutOverviewViewController> weak = sharedAs<VXWorkoutOverviewViewController>();
  table->setDataSource(weak);
  table->setDelegate(weak);
}

int VXWorkoutOverviewViewController::tableViewNumberOfRowsInSection(platform::ui::TableView&, int) {
  return static_cast<int>(tableCells.size());
}

std::shared_ptr<platform::ui::TableViewCell>
VXWorkoutOverviewViewController::tableViewCellForRowAtIndexPath(platform::ui::TableView& table,
                                                                const IndexPath& indexPath) {
  return setupRowCell(table, indexPath, tableCells);
}

std::optional<double> VXWorkoutOverviewViewController::tableViewHeightForRowAtIndexPath(
    platform::ui::TableView&,
    const IndexPath&) {
  return VXSessionSetupRowHeight();
}

// Of the two segues this menu performs, only the target pace one leads straight to a goal list.
// The type has to be set here because the list reads it while loading its view.
void VXWorkoutOverviewViewController::prepareForSegue(platform::ui::StoryboardSegue& segue,
                                                      const std::shared_ptr<platform::Object>&) {
  if (segue.identifier() != "OpenWorkoutTypeListTargetPace")
    return;
  if (auto list = std::dynamic_pointer_cast<VXWorkoutTypeListViewController>(
          segue.destinationViewController()))
    list->workoutType = VXWorkoutTypePace;
}

void VXWorkoutOverviewViewController::tableViewDidSelectRowAtIndexPath(
    platform::ui::TableView& table,
    const IndexPath& indexPath) {
  table.deselectRowAtIndexPath(indexPath, true);
  if (indexPath.row < 0 || indexPath.row >= static_cast<int>(tableCells.size()))
    return;
  // The branches below compare pointers, not identifiers or titles, so replacing an entry of
  // tableCells without its named member would make that row do nothing.
  const auto& model = tableCells[static_cast<size_t>(indexPath.row)];
  auto self = sharedAs<VXWorkoutOverviewViewController>();
  if (model == basicCell) {
    // An empty value in place of an object id stands for the basic workout: the notification is
    // the same one the goal list sends, but no stored workout is named.
    notifications::postNotificationName(kNotifySessionStartParameterWorkoutSelected,
                                        platform::Value());
    if (auto* navigation = navigationController())
      navigation->popToRootViewControllerAnimated(true);
  } else if (model == workoutGoalCell) {
    performWorkoutSegue(*this, self, "OpenWorkoutTypes", self);
  } else if (model == targetPaceCell) {
    performWorkoutSegue(*this, self, "OpenWorkoutTypeListTargetPace", self);
  } else if (model == intervalTraningCell) {
    pushInitialScreenOfStoryboard(*this, kVXIntervalStoryboardName);
    VXAnalyticsTracking::tagScreen("Interval Training - Activity");
  } else if (model == trainingPlanCell) {
    pushInitialScreenOfStoryboard(*this, kVXTrainingPlanStoryboardName);
  } else if (model == ghostrunCell) {
    // This screen is made in code instead of coming from a storyboard, so it takes neither the
    // segue helper nor pushInitialScreenOfStoryboard().
    if (auto* navigation = navigationController())
      navigation->pushViewController(std::make_shared<VXSelectARunViewController>(), true);
  }
}

// Goal type chooser.

void VXWorkoutTypesViewController::viewDidLoad() {
  VXKestravonBaseViewController::viewDidLoad();
  setScreenName(std::string("workout_goal_selection"));
  auto table = makeGoalTable(*view());
  setTableView(table);
  // Fills the rows from the shared table, so that titles, icons, segues and workout types can't
  // drift apart.
  for (const auto& row : kGoalTypeRows) {
    auto model = VXSettingsCell::initWithType(0);
    model->identifier = row.identifier;
    model->showDisclosureIcon = true;
    model->image = circledIcon(row.icon);
    model->title = VXTrainingLocalized(row.titleKey);
    tableCells.push_back(model);
  }
  // These positions mirror the order of kGoalTypeRows and need at least four entries there.
  durationAndDistanceCell = tableCells[0];
  distanceCell = tableCells[1];
  durationCell = tableCells[2];
  caloriesCell = tableCells[3];
  styleGoalTable(*table);
  setTitle(VXTrainingLocalized("Workout Goal"));
  std::weak_ptr<VXWorkoutTypesViewController> weak = sharedAs<VXWorkoutTypesViewController>();
  table->setDataSource(weak);
  table->setDelegate(weak);
}

int VXWorkoutTypesViewController::tableViewNumberOfRowsInSection(platform::ui::TableView&, int) {
  return static_cast<int>(tableCells.size());
}

std::shared_ptr<platform::ui::TableViewCell>
VXWorkoutTypesViewController::tableViewCellForRowAtIndexPath(platform::ui::TableView& table,
                                                             const IndexPath& indexPath) {
  return setupRowCell(table, indexPath, tableCells);
}

std::optional<double> VXWorkoutTypesViewController::tableViewHeightForRowAtIndexPath(
    platform::ui::TableView&,
    const IndexPath&) {
  return VXSessionSetupRowHeight();
}

void VXWorkoutTypesViewController::tableViewDidSelectRowAtIndexPath(platform::ui::TableView& table,
                                                                    const IndexPath& indexPath) {
  table.deselectRowAtIndexPath(indexPath, true);
  if (indexPath.row < 0 || indexPath.row >= static_cast<int>(tableCells.size()))
    return;
  // The model carries just the identifier, so the segue is looked up in kGoalTypeRows. The row at
  // index 0, for example, has identifier 2 and opens "OpenWorkoutTypeDurationAndDistance".
  const int identifier = tableCells[static_cast<size_t>(indexPath.row)]->identifier;
  for (const auto& row : kGoalTypeRows)
    if (row.identifier == identifier)
      performWorkoutSegue(*this, sharedAs<VXWorkoutTypesViewController>(), row.segue,
                          tableCells[static_cast<size_t>(indexPath.row)]);
}

void VXWorkoutTypesViewController::prepareForSegue(platform::ui::StoryboardSegue& segue,
                                                   const std::shared_ptr<platform::Object>&) {
  auto list =
      std::dynamic_pointer_cast<VXWorkoutTypeListViewController>(segue.destinationViewController());
  if (!list)
    return;
  // Works back from the segue's identifier to the workout type. Doing it here, and not in the tap
  // handler, reaches the destination screen before its view has to be filled.
  for (const auto& row : kGoalTypeRows)
    if (segue.identifier() == row.segue)
      list->workoutType = row.workoutType;
}

// Goal workout list.

void VXWorkoutTypeListViewController::viewDidLoad() {
  // Expects workoutType to be set already: the screen name, the title and the loaded workouts are
  // derived from it here and are not refreshed if it changes later.
  VXKestravonBaseViewController::viewDidLoad();
  if (auto name = goalListScreenName(workoutType); !name.empty())
    setScreenName(name);
  auto table = makeGoalTable(*view());
  // makeGoalTable() registered the label cells; the picker cells are needed on this screen alone.
  // pickerCell() dequeues by these identifiers, so the one for the current type must be registered
  // before the user can add a workout.
  table->registerClassForCellReuseIdentifier<VXDistanceAndDurationCell>(
      VXDistanceAndDurationCell::cellIdentifier());
  table->registerClassForCellReuseIdentifier<VXDistancePickerCell>(
      VXDistancePickerCell::cellIdentifier());
  table->registerClassForCellReuseIdentifier<VXPacePickerCell>(VXPacePickerCell::cellIdentifier());
  table->registerClassForCellReuseIdentifier<VXDurationPickerCell>(
      VXDurationPickerCell::cellIdentifier());
  table->registerClassForCellReuseIdentifier<VXCaloriesPickerCell>(
      VXCaloriesPickerCell::cellIdentifier());
  setTableView(table);
  // The arrays have to be loaded and the table stored with setTableView before the zero workouts
  // are removed, since the removal edits both.
  reloadWorkouts();
  // Workouts a crash left at zero go as soon as the list shows.
  removeZeroValueWorkouts();
  styleGoalTable(*table);
  std::weak_ptr<VXWorkoutTypeListViewController> weak = sharedAs<VXWorkoutTypeListViewController>();
  // The system's add item: a plus.
  auto add = std::make_shared<platform::ui::BarButtonItem>(
      "", platform::ui::BarButtonItemStyle::Plain, [weak](platform::ui::BarButtonItem&) {
        if (auto self = weak.lock())
          self->addWorkout();
      });
  add->image = imageNamed(
      "ic_plus", VXStyleSheet::globalStyleSheet()->colorWhite().value_or(Color::whiteColor()));
  add->accessibilityLabel = VXTrainingLocalized("Add");
  navigationItem()->setRightBarButtonItem(add);
  setTitle(VXTrainingLocalized(goalListTitleKey(workoutType)));
  table->setDataSource(weak);
  table->setDelegate(weak);
}

void VXWorkoutTypeListViewController::viewWillDisappear(bool animated) {
  VXKestravonBaseViewController::viewWillDisappear(animated);
  // Leaving in the middle of an entry closes the picker row first. A new workout still at zero is
  // deleted then, while one with a value stays.
  removeZeroValueWorkouts();
}

// Fetches one of the two groups of the list. Besides type and default flag, the query leaves out
// workouts tied to a session or a training plan, so what remains are reusable goals.
std::vector<std::shared_ptr<VXDatabaseWorkout>> VXWorkoutTypeListViewController::load(
    bool defaults) const {
  // Workouts are kept if their measurement system is 0 or the current one, 1 for metric and 2
  // otherwise. With metric units the three placeholders are filled with workoutType, 0 and 1, in
  // that order.
  const std::int64_t system = VXSettings::settings()->get(settings::isMetric) ? 1 : 2;
  // Workouts stored before the flag had a default hold nil there: they are the user's own.
  auto predicate = platform::coredata::Predicate::parse(
      std::string("workoutTypeEnum == %@ && (measurementSystemEnum == %@ || "
                  "measurementSystemEnum == %@) && ") +
          (defaults ? "isDefault == 1" : "(isDefault == 0 || isDefault == nil)") +
          " && sessionObjectId == nil && trainingPlanWorkout == nil",
      {platform::Value(workoutType), platform::Value(std::int64_t{0}), platform::Value(system)});
  if (!predicate)
    return {};
  // Ordered by the field that saveNewOrderInWorkouts() numbers, so array positions match the
  // stored order. A failed fetch counts as an empty list.
  auto found = VXDatabaseWorkout::findAllByPredicate(*predicate, "sortOrder", true);
  return found ? *found : std::vector<std::shared_ptr<VXDatabaseWorkout>>{};
}

void VXWorkoutTypeListViewController::reloadWorkouts() {
  // Loads a group just once: an array that was loaded but is empty still counts as loaded. Later
  // changes are made in the arrays directly, and a change of the unit setting does not refetch
  // them.
  if (!ownWorkoutsArray)
    ownWorkoutsArray = load(false);
  if (!defaultWorkoutsArray)
    defaultWorkoutsArray = load(true);
}

// The picker sits one past the last own workout. With three own workouts, in rows 0 to 2, it is
// row 3. The test ignores addingWorkout, so without an open picker it describes a row the table
// doesn't have.
bool VXWorkoutTypeListViewController::isPickerRow(const IndexPath& p) const {
  return hasOwnWorkouts() && p.section == 0 && p.row == ownCount();
}

// A new workout goes to the end of the own list, so the one being edited is its last row. With
// three own workouts that is row 2, directly above the picker in row 3.
bool VXWorkoutTypeListViewController::isCurrentlyEditedRow(const IndexPath& p) const {
  return addingWorkout && p.section == 0 && ownCount() == p.row + 1;
}

std::shared_ptr<VXDatabaseWorkout> VXWorkoutTypeListViewController::workoutAt(
    const IndexPath& p) const {
  // Section 0 changes its meaning: it shows the own workouts if there are some, otherwise the
  // defaults. The picker row falls outside the own list and so gives null.
  const auto& list = hasOwnWorkouts() && p.section == 0 ? ownWorkoutsArray : defaultWorkoutsArray;
  if (!list || p.row < 0 || p.row >= static_cast<int>(list->size()))
    return nullptr;
  return (*list)[static_cast<size_t>(p.row)];
}

// The own section exists only while it has workouts. Code that adds the first or deletes the last
// one must therefore insert or delete section 0 in the same update batch.
int VXWorkoutTypeListViewController::numberOfSectionsInTableView(platform::ui::TableView&) {
  return hasOwnWorkouts() ? 2 : 1;
}

int VXWorkoutTypeListViewController::tableViewNumberOfRowsInSection(platform::ui::TableView&,
                                                                    int section) {
  // The extra row is the picker. Whoever flips addingWorkout has to insert or delete that row in
  // the same batch, or the table's row counts won't add up.
  if (hasOwnWorkouts() && section == 0)
    return ownCount() + (addingWorkout ? 1 : 0);
  return defaultWorkoutsArray ? static_cast<int>(defaultWorkoutsArray->size()) : 0;
}

void VXWorkoutTypeListViewController::makeDoneButton() {
  // One button is made on first need and then moved from cell to cell, so at most one Done button
  // is on screen.
  doneButton = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
  doneButton->setTranslatesAutoresizingMaskIntoConstraints(false);
  VXStyleSheet::globalStyleSheet()->styleSmallButton(*doneButton, true);
  // The button is kept by the screen, so its handler holds the screen weakly.
  std::weak_ptr<VXWorkoutTypeListViewController> weak = sharedAs<VXWorkoutTypeListViewController>();
  doneButton->addTarget(
      [weak](platform::ui::Control&, const platform::ui::Event*) {
        if (auto self = weak.lock())
          self->doneButtonTapped();
      },
      platform::ui::kControlEventTouchUpInside);
  doneButton->setTitle(VXTrainingLocalized("Done"), platform::ui::kControlStateNormal);
}

std::shared_ptr<platform::ui::TableViewCell>
VXWorkoutTypeListViewController::tableViewCellForRowAtIndexPath(platform::ui::TableView& table,
                                                                const IndexPath& indexPath) {
  // Comes before the lookup of the workout, which has none for the picker row and would give a
  // blank cell.
  if (isPickerRow(indexPath))
    return pickerCell(table, indexPath);
  auto workout = workoutAt(indexPath);
  if (!workout)
    return std::make_shared<platform::ui::TableViewCell>();
  auto description = VXWorkoutDescriptionText(*workout);
  // The model's type and the reuse identifier both hang on this flag and must agree: 2 goes with
  // "VXLabelSublineCell" and 0 with "VXLabelCell".
  const bool subline = description && !description->empty();
  auto model = VXSettingsCell::initWithType(subline ? 2 : 0);
  model->title = VXWorkoutTitle(*workout);
  model->sublineText = description;
  auto cell = std::dynamic_pointer_cast<VXLabelCell>(table.dequeueReusableCellWithIdentifier(
      subline ? "VXLabelSublineCell" : "VXLabelCell", indexPath));
  if (!cell)
    return std::make_shared<platform::ui::TableViewCell>();
  cell->updateWithModel(*model);

  const bool edited = isCurrentlyEditedRow(indexPath);
  // Cells are reused, so this one may still hold the button from an earlier edit. It comes off a
  // row that isn't edited and is raised to the front on the edited one, above what the model
  // update may have added.
  if (doneButton && doneButton->superview() == cell.get()) {
    if (edited)
      cell->bringSubviewToFront(doneButton.get());
    else
      doneButton->removeFromSuperview();
  }
  if (edited) {
    if (!doneButton)
      makeDoneButton();
    // A button already in this cell keeps its constraints; building them again on each refresh
    // would pile up duplicates.
    if (doneButton->superview() != cell.get()) {
      doneButton->removeFromSuperview();
      cell->addSubview(doneButton);
      const auto insets = doneButton->contentEdgeInsets();
      const double titleWidth = doneButton->titleLabel()->intrinsicContentSize().width;
      // Grows with the translated title but doesn't drop below the minimum. The insets are added
      // because the title's own width leaves them out.
      const double width = std::max(kDoneButtonMinWidth, titleWidth + insets.left + insets.right);
      using platform::ui::LayoutAttribute;
      using platform::ui::LayoutConstraint;
      using platform::ui::LayoutRelation;
      auto make = [&](LayoutAttribute a, platform::ui::View* other, LayoutAttribute b, double c) {
        return LayoutConstraint::constraintWithItem(doneButton.get(), a, LayoutRelation::Equal,
                                                    other, b, 1, c);
      };
      // Fixes the size, then centres the button vertically. The trailing constant is negative
      // because the button's edge lies 12 points inside the cell's.
      LayoutConstraint::activateConstraints(
          {make(LayoutAttribute::Width, nullptr, LayoutAttribute::NotAnAttribute, width),
           make(LayoutAttribute::Height, nullptr, LayoutAttribute::NotAnAttribute,
                kDoneButtonHeight),
           make(LayoutAttribute::Trailing, cell.get(), LayoutAttribute::Trailing,
                -kDoneButtonTrailing),
           make(LayoutAttribute::CenterY, cell.get(), LayoutAttribute::CenterY, 0)});
    }
    cell->setSelectionStyle(platform::ui::TableViewCellSelectionStyle::None);
    // Remembered so that pickerViewDidChangeCurrentValue() can rewrite the texts while the wheels
    // turn, without reloading the row. They are weak, so a label that is gone is simply skipped.
    currentlyEditedTitleLabel = cell->titleLabel();
    if (auto sub = std::dynamic_pointer_cast<VXLabelSublineCell>(cell))
      currentlyEditedSublineLabel = sub->sublineLabel;
    else
      currentlyEditedSublineLabel.reset();
  } else {
    cell->setSelectionStyle(platform::ui::TableViewCellSelectionStyle::Gray);
  }
  return cell;
}

std::shared_ptr<platform::ui::TableViewCell> VXWorkoutTypeListViewController::pickerCell(
    platform::ui::TableView& table,
    const IndexPath& indexPath) {
  // The picker belongs to the workout above it. With three own workouts it is row 3 and edits
  // index 2; the clamp keeps the index inside the list.
  const int index = std::clamp(indexPath.row - 1, 0, std::max(0, ownCount() - 1));
  auto workout = hasOwnWorkouts() ? (*ownWorkoutsArray)[static_cast<size_t>(index)] : nullptr;
  auto item = workout ? workout->firstWorkoutItem() : nullptr;
  const bool metric = VXSettings::settings()->get(settings::isMetric);
  std::shared_ptr<platform::ui::TableViewCell> cell;
  std::shared_ptr<VXBasePickerView> picker;
  // Sets cell and picker together. The picker stays null when the cell is of another kind, which
  // is why the branches test it before setting ranges.
  auto dequeue = [&](const std::string& identifier) {
    cell = table.dequeueReusableCellWithIdentifier(identifier, indexPath);
    auto pickerHolder = std::dynamic_pointer_cast<VXBasePickerCell>(cell);
    picker = pickerHolder ? pickerHolder->pickerView() : nullptr;
  };
  switch (workoutType) {
    case VXWorkoutTypeDistance:
      dequeue(VXDistancePickerCell::cellIdentifier());
      if (picker) {
        picker->setMinValue(0);
        picker->setMaxValue(300000);
      }
      break;
    case VXWorkoutTypeDuration:
      dequeue(VXDurationPickerCell::cellIdentifier());
      if (auto duration = std::dynamic_pointer_cast<VXDurationPickerView>(picker)) {
        duration->setType(1);
        duration->setMinValue(0);
        duration->setMaxValue(360000000);
        duration->setSecondsStepSize(1);
      }
      break;
    case VXWorkoutTypeDistanceAndDuration:
      dequeue(VXDistanceAndDurationCell::cellIdentifier());
      // This cell holds two pickers, so both values are filled in here: the distance is the item's
      // value and the duration is the minimum of its constraint. The general setCurrentValue
      // further down skips this type.
      if (auto both = std::dynamic_pointer_cast<VXDistanceAndDurationPicker>(picker)) {
        auto constraint = item ? item->anyConstraint() : nullptr;
        both->distancePicker()->setCurrentValue(item ? item->value().value_or(0) : 0);
        auto duration = both->durationPicker();
        duration->setType(1);
        duration->setMinValue(0);
        duration->setMaxValue(360000000);
        duration->setCurrentValue(constraint ? constraint->minValue().value_or(0) : 0);
      }
      break;
    case VXWorkoutTypePace:
      dequeue(VXPacePickerCell::cellIdentifier());
      if (picker) {
        // Speeds in m/s: the minimum is the fastest pace (0:05), the maximum the slowest (59:55).
        picker->setMinValue(metric ? 200.0 : 321.8688);
        // Speed is length over time, so metric gives 1000 / 5 = 200 and 1000 / 3595 = 0.278, while
        // miles give 1609.344 / 5 = 321.8688 and 1609.344 / 3595 = 0.448. The minimum is thus the
        // larger number.
        picker->setMaxValue(metric ? 0.27816411682892905 : 0.447661752433936);
      }
      break;
    case VXWorkoutTypeCalories:
      dequeue(VXCaloriesPickerCell::cellIdentifier());
      if (picker) {
        picker->setMinValue(10);
        picker->setMaxValue(30000);
      }
      break;
    default:
      break;
  }
  if (!cell)
    return std::make_shared<platform::ui::TableViewCell>();
  // The range and the unit are set before the current value, so the value is applied to a picker
  // that already knows both. A missing item or value starts it at 0.
  if (picker) {
    picker->setIsMetric(metric);
    picker->setDelegate(
        std::weak_ptr<VXBasePickerViewDelegate>(sharedAs<VXWorkoutTypeListViewController>()));
    if (workoutType != VXWorkoutTypeDistanceAndDuration)
      picker->setCurrentValue(item ? item->value().value_or(0) : 0);
  }
  cell->setSelectionStyle(platform::ui::TableViewCellSelectionStyle::None);
  cell->setClipsToBounds(true);
  // The wheels keep the size they were made with unless told to follow their holder: the
  // selection band then sits in the middle of the 162-point row, across its whole width.
  if (auto wheels = picker ? picker->pickerView() : nullptr;
      wheels && !wheels->translatesAutoresizingMaskIntoConstraints()) {
    // Switching this flag on also makes the condition above fail next time, so a reused cell's
    // wheels are set up once. The frame gives the starting size that the autoresizing mask then
    // follows.
    wheels->setTranslatesAutoresizingMaskIntoConstraints(true);
    wheels->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                                platform::ui::kAutoresizingFlexibleHeight);
    wheels->setFrame(picker->bounds());
  }
  return cell;
}

std::optional<double> VXWorkoutTypeListViewController::tableViewHeightForRowAtIndexPath(
    platform::ui::TableView&,
    const IndexPath& indexPath) {
  // isPickerRow() alone knows nothing of the editing state, so the flag is tested as well.
  if (addingWorkout && isPickerRow(indexPath))
    return kPickerRowHeight;
  return VXSessionSetupRowHeight();
}

bool VXWorkoutTypeListViewController::tableViewCanEditRowAtIndexPath(platform::ui::TableView&,
                                                                     const IndexPath& indexPath) {
  // Own workouts can be deleted, including the one being edited; defaults and the picker row
  // can't.
  return hasOwnWorkouts() && indexPath.section == 0 && !isPickerRow(indexPath);
}

platform::ui::TableViewCellEditingStyle
VXWorkoutTypeListViewController::tableViewEditingStyleForRowAtIndexPath(
    platform::ui::TableView& table,
    const IndexPath& indexPath) {
  return tableViewCanEditRowAtIndexPath(table, indexPath)
             ? platform::ui::TableViewCellEditingStyle::Delete
             : platform::ui::TableViewCellEditingStyle::None;
}

void VXWorkoutTypeListViewController::setAddButtonEnabled(bool enabled) {
  if (auto add = navigationItem()->rightBarButtonItem())
    add->enabled = enabled;
}

// Closes the picker row without judging the workout's value, for callers that go on to delete or
// clean up. The flag drops inside the batch: with three own workouts the row count falls from 4 to
// 3, matching the deleted row 3.
void VXWorkoutTypeListViewController::endAdding() {
  if (!addingWorkout)
    return;
  auto table = tableView();
  table->beginUpdates();
  addingWorkout = false;
  if (hasOwnWorkouts())
    (void)table->deleteRowsAtIndexPaths({IndexPath::forRow(ownCount(), 0)},
                                        TableViewRowAnimation::Fade);
  (void)table->endUpdates();
  setAddButtonEnabled(true);
}

void VXWorkoutTypeListViewController::tableViewCommitEditingStyleForRowAtIndexPath(
    platform::ui::TableView& table,
    platform::ui::TableViewCellEditingStyle style,
    const IndexPath& indexPath) {
  if (style != platform::ui::TableViewCellEditingStyle::Delete ||
      !tableViewCanEditRowAtIndexPath(table, indexPath))
    return;
  // The picker has to close in a batch of its own before the workout goes, because its position is
  // computed from the own count. It lies below the edited row, so indexPath stays valid.
  if (isCurrentlyEditedRow(indexPath))
    endAdding();
  auto workout = workoutAt(indexPath);
  if (!workout)
    return;
  table.beginUpdates();
  // The local pointer keeps the workout alive past the erase, so its database object can still be
  // deleted on the next line.
  ownWorkoutsArray->erase(ownWorkoutsArray->begin() + indexPath.row);
  (void)workout->deleteObject();
  (void)table.deleteRowsAtIndexPaths({indexPath}, TableViewRowAnimation::None);
  // Without own workouts the section count drops from 2 to 1, so the section has to go in the same
  // batch as its last row.
  if (!hasOwnWorkouts())
    (void)table.deleteSections({0}, TableViewRowAnimation::Fade);
  (void)table.endUpdates();
}

// Numbers the own workouts 0, 1, 2 and so on by array position. It needs a loaded array.
void VXWorkoutTypeListViewController::saveNewOrderInWorkouts() {
  std::int64_t order = 0;
  for (const auto& workout : *ownWorkoutsArray)
    workout->setSortOrder(order++);
}

// Creates a workout of the list's type at a starting value and opens the picker beneath it. One
// entry runs at a time, and an unknown type adds nothing.
void VXWorkoutTypeListViewController::addWorkout() {
  if (addingWorkout)
    return;
  std::shared_ptr<VXDatabaseWorkout> workout;
  switch (workoutType) {
    case VXWorkoutTypeDistance:
      workout = VXDatabaseWorkout::createDistanceWorkout(0.0);
      break;
    case VXWorkoutTypeDuration:
      workout = VXDatabaseWorkout::createDurationWorkout(0);
      break;
    case VXWorkoutTypeDistanceAndDuration:
      workout = VXDatabaseWorkout::createDistanceAndDurationWorkoutWithDistance(0.0, 0);
      break;
    case VXWorkoutTypePace:
      // Pace and calories start at the lower bound of their metric and calorie pickers, 200 and
      // 10, unlike the other types, which start at zero and are removed if left there.
      workout = VXDatabaseWorkout::createPaceWorkoutWithSpeed(200.0);
      break;
    case VXWorkoutTypeCalories:
      workout = VXDatabaseWorkout::createCaloriesWorkout(10);
      break;
    default:
      break;
  }
  if (!workout)
    return;
  auto table = tableView();
  table->beginUpdates();
  addingWorkout = true;
  setAddButtonEnabled(false);
  // Has to be read before the push, which makes the own list non-empty. The first workout inserts
  // section 0 with rows 0 and 1; with three present, the count becomes 4 and rows 3 and 4 are
  // inserted, for the workout and its picker.
  const bool first = !hasOwnWorkouts();
  if (first)
    (void)table->insertSections({0}, TableViewRowAnimation::Fade);
  ownWorkoutsArray->push_back(workout);
  saveNewOrderInWorkouts();
  (void)table->insertRowsAtIndexPaths(
      first ? std::vector<IndexPath>{IndexPath::forRow(0, 0), IndexPath::forRow(1, 0)}
            : std::vector<IndexPath>{IndexPath::forRow(ownCount() - 1, 0),
                                     IndexPath::forRow(ownCount(), 0)},
      TableViewRowAnimation::Fade);
  (void)table->endUpdates();
  // The row at ownCount() is the new picker, which might otherwise open below the visible part of
  // a long list.
  table->scrollToRowAtIndexPath(IndexPath::forRow(ownCount(), 0),
                                platform::ui::TableViewScrollPosition::Middle, true);
}

void VXWorkoutTypeListViewController::pickerViewDidChangeCurrentValue(VXBasePickerView& picker,
                                                                      double value,
                                                                      int) {
  // A change reported after the entry has ended must not alter a finished workout.
  if (!addingWorkout || !hasOwnWorkouts())
    return;
  // addWorkout() appends, so the last own workout is the one the picker edits.
  auto workout = ownWorkoutsArray->back();
  auto item = workout->firstWorkoutItem();
  if (!item)
    return;
  // The combined cell reports through the same callback for both wheels, so the picker's class
  // tells them apart. A duration goes into the constraint with both ends equal, 1800 giving a
  // minimum and maximum of 1800; a distance becomes the item's value.
  if (workoutType == VXWorkoutTypeDistanceAndDuration &&
      !dynamic_cast<VXDistancePickerView*>(&picker)) {
    if (auto constraint = item->anyConstraint()) {
      constraint->setMaxValue(value);
      constraint->setMinValue(value);
    }
  } else {
    item->setValue(value);
  }
  if (auto label = currentlyEditedTitleLabel.lock())
    label->setText(VXWorkoutTitle(*workout));
  if (auto label = currentlyEditedSublineLabel.lock())
    label->setText(VXWorkoutDescriptionText(*workout).value_or(""));
  (void)workout->save();
}

// Ends the entry from the Done button. Besides deleting the picker row, it reloads the workout's
// row, so that its cell is rebuilt as an unedited one without the button.
void VXWorkoutTypeListViewController::doneButtonTapped() {
  if (!addingWorkout)
    return;
  auto table = tableView();
  table->beginUpdates();
  addingWorkout = false;
  (void)table->deleteRowsAtIndexPaths({IndexPath::forRow(ownCount(), 0)},
                                      TableViewRowAnimation::Fade);
  (void)table->reloadRowsAtIndexPaths({IndexPath::forRow(ownCount() - 1, 0)},
                                      TableViewRowAnimation::Fade);
  (void)table->endUpdates();
  setAddButtonEnabled(true);
  // Runs after the batch has closed, because it may start one of its own. Tapping Done with the
  // value still at zero therefore discards the new workout.
  removeZeroValueWorkouts();
}

// One zero is enough: a distance of 5000 with a duration of 0 counts as unfinished. Missing values
// are read as 0, and a workout without items does not count as zero.
bool VXWorkoutTypeListViewController::isZeroValueWorkout(const VXDatabaseWorkout& workout) {
  for (const auto& item : workout.workoutItems()) {
    if (item->value().value_or(0) == 0)
      return true;
    // Both ends must be zero, so a constraint with just a lower or just an upper limit passes.
    for (const auto& c : item->constraints())
      if (c->minValue().value_or(0) == 0 && c->maxValue().value_or(0) == 0)
        return true;
  }
  return false;
}

void VXWorkoutTypeListViewController::removeZeroValueWorkouts() {
  // Closes an open picker first, so that the section reloaded or deleted below has one row per
  // workout.
  if (addingWorkout)
    endAdding();
  if (!hasOwnWorkouts())
    return;
  // Collected before deleting, because erasing from the array while looping over it would
  // invalidate the loop.
  std::vector<std::shared_ptr<VXDatabaseWorkout>> zero;
  for (const auto& workout : *ownWorkoutsArray)
    if (isZeroValueWorkout(*workout))
      zero.push_back(workout);
  if (zero.empty())
    return;
  auto table = tableView();
  if (table)
    table->beginUpdates();
  for (const auto& workout : zero) {
    // The search finds its workout, as the entries of zero were taken from this same array.
    ownWorkoutsArray->erase(std::find(ownWorkoutsArray->begin(), ownWorkoutsArray->end(), workout));
    (void)workout->deleteObject();
  }
  if (table) {
    // With own workouts left the section is redrawn as a whole, which spares working out row
    // positions after several removals. Otherwise it disappears and the defaults move up to
    // section 0.
    if (hasOwnWorkouts())
      (void)table->reloadSections({0}, TableViewRowAnimation::Fade);
    else
      (void)table->deleteSections({0}, TableViewRowAnimation::Fade);
    (void)table->endUpdates();
  }
}

void VXWorkoutTypeListViewController::tableViewDidSelectRowAtIndexPath(
    platform::ui::TableView& table,
    const IndexPath& indexPath) {
  table.deselectRowAtIndexPath(indexPath, true);
  // A tap on the picker or on the workout being entered must not start it; the entry has to be
  // finished first.
  if (isPickerRow(indexPath) || isCurrentlyEditedRow(indexPath))
    return;
  // Own workouts and defaults are chosen the same way, as workoutAt() has already picked the right
  // list.
  if (auto workout = workoutAt(indexPath))
    chooseWorkoutForNextSession(*this, *workout);
}
