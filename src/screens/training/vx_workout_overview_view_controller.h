/*
 * Declares a menu controller that is also the data source and delegate of its own table, so row
 * models, cell creation and tap handling share one object. The table callbacks depend on the
 * models that viewDidLoad creates, and before that they report zero rows.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/lists/table_view.h"
#include "src/uikit/cells/vx_settings_cell.h"
#include "src/uikit/controllers/vx_kestravon_base_view_controller.h"

// "Workout Type", the first screen of the storyboard: a basic session, a goal, a ghost run, an
// interval workout, a target pace or a training-plan workout for the next session.
class VXWorkoutOverviewViewController : public VXKestravonBaseViewController,
                                        public platform::ui::TableViewDataSource,
                                        public platform::ui::TableViewDelegate {
 public:
  static constexpr const char* kSceneName = "VXWorkoutOverviewViewController";
  std::string className() const override { return "VXWorkoutOverviewViewController"; }

  void viewDidLoad() override;
  // Hands the pace type to the list screen; the sender is not used.
  void prepareForSegue(platform::ui::StoryboardSegue& segue,
                       const std::shared_ptr<platform::Object>& sender) override;

  int tableViewNumberOfRowsInSection(platform::ui::TableView&, int section) override;
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView& table,
      const platform::ui::IndexPath& indexPath) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(platform::ui::TableView&,
                                                         const platform::ui::IndexPath&) override;
  void tableViewDidSelectRowAtIndexPath(platform::ui::TableView& table,
                                        const platform::ui::IndexPath& indexPath) override;

  // Null until viewDidLoad. Each one points to the same object as an entry of tableCells, and
  // replacing only one of the two would break the tap handling.
  std::shared_ptr<VXSettingsCell> basicCell, workoutGoalCell, ghostrunCell, intervalTraningCell,
      targetPaceCell, trainingPlanCell;
  // Models in display order; the row number is the index.
  std::vector<std::shared_ptr<VXSettingsCell>> tableCells;
};
