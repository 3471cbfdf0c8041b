/*
 * Shows a menu of four goal types and opens the workout list for the one tapped, all driven by a
 * single constant table. viewDidLoad turns its rows into cell models, and the table callbacks read
 * those models. A tap goes from the row index to the model, from the model's identifier back to
 * the constant row, and from there to a segue. prepareForSegue then looks up the same row by the
 * segue's identifier and passes its workout type to the list.
 */
#include "src/screens/training/vx_workout_types_view_controller.h"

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
#include "src/screens/training/vx_select_a_run_view_controller.h"
#include "src/screens/training/vx_session_setup_rows.h"
#include "src/screens/training/vx_training_layout.h"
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

// Ties together what one menu entry needs: the identifier links a cell model back to its row, and
// the segue string has to exist in the workout storyboard.
struct GoalTypeRow {
  int identifier;
  const char* titleKey;
  const char* icon;
  const char* segue;
  std::int64_t workoutType;
};
// The order here is the order on screen, and the identifiers are not positions. Tapping the top
// row, index 0, yields identifier 2, which leads to OpenWorkoutTypeDurationAndDistance and
// VXWorkoutTypeDistanceAndDuration.
constexpr GoalTypeRow kGoalTypeRows[] = {
    {2, "Distance & Duration", "ic_workout_distance_duration", "OpenWorkoutTypeDurationAndDistance",
     VXWorkoutTypeDistanceAndDuration},
    {0, "Distance", "ic_values_distance", "OpenWorkoutTypeDistance", VXWorkoutTypeDistance},
    {1, "Duration", "ic_values_duration", "OpenWorkoutTypeDuration", VXWorkoutTypeDuration},
    {3, "Calories", "ic_values_calories", "OpenWorkoutTypeCalories", VXWorkoutTypeCalories},
};

}  // namespace

// Goal type chooser.

void VXWorkoutTypesViewController::viewDidLoad() {
  VXKestravonBaseViewController::viewDidLoad();
  setScreenName(std::string("workout_goal_selection"));
  auto table = VXSessionSetupTable(*view());
  setTableView(table);
  for (const auto& row : kGoalTypeRows) {
    auto model = VXSettingsCell::initWithType(0);
    model->identifier = row.identifier;
    model->showDisclosureIcon = true;
    model->image = VXSessionSetupCircledIcon(row.icon);
    model->title = VXTrainingLocalized(row.titleKey);
    tableCells.push_back(model);
  }
  // These assignments go by position, so reordering or shortening kGoalTypeRows means changing
  // them too; with fewer than four rows the last index would be out of range.
  durationAndDistanceCell = tableCells[0];
  distanceCell = tableCells[1];
  durationCell = tableCells[2];
  caloriesCell = tableCells[3];
  VXSessionSetupStyleTable(*table);
  setTitle(VXTrainingLocalized("Workout Goal"));
  // The table gets a weak pointer because the controller holds the table, and a strong one back
  // could keep both alive. It is connected after tableCells is filled, so its first questions find
  // the rows.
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
  return VXSessionSetupRowCell(table, indexPath, tableCells);
}

std::optional<double> VXWorkoutTypesViewController::tableViewHeightForRowAtIndexPath(
    platform::ui::TableView&,
    const IndexPath&) {
  return VXSessionSetupRowHeight();
}

void VXWorkoutTypesViewController::tableViewDidSelectRowAtIndexPath(platform::ui::TableView& table,
                                                                    const IndexPath& indexPath) {
  // Deselecting comes before the range check, so the highlight is cleared even when the tap leads
  // nowhere.
  table.deselectRowAtIndexPath(indexPath, true);
  if (indexPath.row < 0 || indexPath.row >= static_cast<int>(tableCells.size()))
    return;
  const int identifier = tableCells[static_cast<size_t>(indexPath.row)]->identifier;
  // The loop has no break and relies on unique identifiers; a duplicate would perform two segues
  // for one tap.
  for (const auto& row : kGoalTypeRows)
    if (row.identifier == identifier)
      VXWorkoutPerformSegue(*this, sharedAs<VXWorkoutTypesViewController>(), row.segue,
                            tableCells[static_cast<size_t>(indexPath.row)]);
}

void VXWorkoutTypesViewController::prepareForSegue(platform::ui::StoryboardSegue& segue,
                                                   const std::shared_ptr<platform::Object>&) {
  // The cast gives null when the destination is some other controller, and the segue then proceeds
  // without a type being passed.
  auto list =
      std::dynamic_pointer_cast<VXWorkoutTypeListViewController>(segue.destinationViewController());
  if (!list)
    return;
  // If no row matches the segue's identifier, the list keeps the workoutType it already has.
  for (const auto& row : kGoalTypeRows)
    if (segue.identifier() == row.segue)
      list->workoutType = row.workoutType;
}
