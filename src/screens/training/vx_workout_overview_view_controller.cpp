/*
 * Shows a table of six workout kinds and sends a tap on one of them onward. Loading the view
 * builds a settings model per row and keeps it twice, in a named member and in the list that feeds
 * the table. The table callbacks read the list by row index, while the tap handler compares the
 * tapped model with the named members. From there a row either performs a segue, pushes another
 * screen, or announces the choice and returns to the root.
 */
#include "src/screens/training/vx_workout_overview_view_controller.h"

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
#include "src/screens/training/vx_interval_overview_view_controller.h"
#include "src/screens/training/vx_interval_screens.h"
#include "src/screens/training/vx_select_a_run_view_controller.h"
#include "src/screens/training/vx_session_setup_rows.h"
#include "src/screens/training/vx_training_layout.h"
#include "src/screens/training/vx_training_plan_screens.h"
#include "src/screens/training/vx_training_plans_view_controller.h"
#include "src/screens/training/vx_training_texts.h"
#include "src/screens/training/vx_workout_storyboards.h"
#include "src/screens/training/vx_workout_type_list_view_controller.h"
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

using platform::ui::IndexPath;

namespace {

// Pushes the initial screen of another storyboard in the workout menu's context.
void pushInitialScreenOfStoryboard(platform::ui::ViewController& source, const std::string& name) {
  // A storyboard that cannot be found gives a null screen here, so both failures end in the single
  // check below.
  auto storyboard = platform::ui::Storyboard::storyboardWithName(name);
  auto screen = storyboard ? storyboard->instantiateInitialViewController() : nullptr;
  // Tested before any set-up, because the push at the end dereferences the navigation controller
  // unchecked.
  if (!screen || !source.navigationController()) {
    platform::logInfo("The screens of \"" + name + "\" are not available");
    return;
  }
  // The context type is set before the push, so the screen already has it when it appears. A
  // screen of another class fails both casts and is pushed as it is.
  if (auto interval = std::dynamic_pointer_cast<VXIntervalOverviewViewController>(screen))
    interval->setContextType(1);
  if (auto plans = std::dynamic_pointer_cast<VXTrainingPlansViewController>(screen))
    plans->setContextType(1);
  source.navigationController()->pushViewController(screen, true);
}

}  // namespace

// Workout menu.

void VXWorkoutOverviewViewController::viewDidLoad() {
  VXKestravonBaseViewController::viewDidLoad();
  setScreenName(std::string("workout_type_selection"));
  auto table = VXSessionSetupTable(*view());
  setTableView(table);
  // Pairs the address of a member with its row data, so one loop can fill both the member and the
  // list. The array order is the order on screen.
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
    // Each row needs its own model object, since taps are told apart by object identity.
    auto model = VXSettingsCell::initWithType(0);
    model->identifier = row.identifier;
    model->showDisclosureIcon = row.disclosure;
    model->image = VXSessionSetupCircledIcon(row.icon);
    model->title = VXTrainingLocalized(row.titleKey);
    *row.model = model;
    // The list and the member share one object. Rows are appended without clearing, so this counts
    // on the list being empty when the view loads.
    tableCells.push_back(model);
  }
  VXSessionSetupStyleTable(*table);
  setTitle(VXTrainingLocalized("Workout Type"));
  VXTrainingSetLocalizedBackItem(*this);
  // The table is handed weak pointers because the controller already holds the table. This happens
  // after the rows exist, so the first query finds all six.
  std::weak_ptr<VXWorkoutOverviewViewController> weak = sharedAs<VXWorkoutOverviewViewController>();
  table->setDataSource(weak);
  table->setDelegate(weak);
}

// The section is ignored, which fits a table with a single section.
int VXWorkoutOverviewViewController::tableViewNumberOfRowsInSection(platform::ui::TableView&, int) {
  return static_cast<int>(tableCells.size());
}

std::shared_ptr<platform::ui::TableViewCell>
VXWorkoutOverviewViewController::tableViewCellForRowAtIndexPath(platform::ui::TableView& table,
                                                                const IndexPath& indexPath) {
  // The helper picks the model by index path, so list order and row order must stay the same.
  return VXSessionSetupRowCell(table, indexPath, tableCells);
}

std::optional<double> VXWorkoutOverviewViewController::tableViewHeightForRowAtIndexPath(
    platform::ui::TableView&,
    const IndexPath&) {
  return VXSessionSetupRowHeight();
}

void VXWorkoutOverviewViewController::prepareForSegue(platform::ui::StoryboardSegue& segue,
                                                      const std::shared_ptr<platform::Object>&) {
  // Other segues, such as the one for the workout goal row, pass through with nothing to prepare.
  if (segue.identifier() != "OpenWorkoutTypeListTargetPace")
    return;
  // Presets the pace type on the list screen. If the destination is of another class, nothing is
  // set.
  if (auto list = std::dynamic_pointer_cast<VXWorkoutTypeListViewController>(
          segue.destinationViewController()))
    list->workoutType = VXWorkoutTypePace;
}

void VXWorkoutOverviewViewController::tableViewDidSelectRowAtIndexPath(
    platform::ui::TableView& table,
    const IndexPath& indexPath) {
  // Done ahead of the range check, so the highlight is cleared even for a row that is then
  // ignored.
  table.deselectRowAtIndexPath(indexPath, true);
  // A negative row would turn into a huge index in the cast to size_t below, so both ends are
  // checked first.
  if (indexPath.row < 0 || indexPath.row >= static_cast<int>(tableCells.size()))
    return;
  const auto& model = tableCells[static_cast<size_t>(indexPath.row)];
  // This strong reference lasts until the method returns, so popping the controller off the stack
  // cannot destroy it in the middle of the handler.
  auto self = sharedAs<VXWorkoutOverviewViewController>();
  // Compares pointers, not identifiers or titles, so rows can be reordered without touching this
  // chain.
  if (model == basicCell) {
    // The basic row has nothing further to set up. The notification goes out before the pop, and
    // also when there is no navigation controller.
    notifications::postNotificationName(kNotifySessionStartParameterWorkoutSelected,
                                        platform::Value());
    if (auto* navigation = navigationController())
      navigation->popToRootViewControllerAnimated(true);
  } else if (model == workoutGoalCell) {
    VXWorkoutPerformSegue(*this, self, "OpenWorkoutTypes", self);
  } else if (model == targetPaceCell) {
    // Performs the segue that prepareForSegue recognises by this same identifier, so the two
    // strings must change together.
    VXWorkoutPerformSegue(*this, self, "OpenWorkoutTypeListTargetPace", self);
  } else if (model == intervalTraningCell) {
    pushInitialScreenOfStoryboard(*this, kVXIntervalStoryboardName);
    VXAnalyticsTracking::tagScreen("Interval Training - Activity");
  } else if (model == trainingPlanCell) {
    pushInitialScreenOfStoryboard(*this, kVXTrainingPlanStoryboardName);
  } else if (model == ghostrunCell) {
    // This screen is constructed directly, so the storyboard helper and its context type play no
    // part.
    if (auto* navigation = navigationController())
      navigation->pushViewController(std::make_shared<VXSelectARunViewController>(), true);
  }
}
