/*
 * Declares the goal type menu, a controller that serves as data source and delegate of its own
 * table. The cell models in tableCells are the state behind the callbacks: they give the row
 * count, the cells and the entry that was tapped. Selecting a row starts a segue, and
 * prepareForSegue completes the step by giving the list its type.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/lists/table_view.h"
#include "src/uikit/cells/vx_settings_cell.h"
#include "src/uikit/controllers/vx_kestravon_base_view_controller.h"

// "Workout Goal": distance and duration, distance, duration or calories, each opening the goal
// workout list of its type.
class VXWorkoutTypesViewController : public VXKestravonBaseViewController,
                                     public platform::ui::TableViewDataSource,
                                     public platform::ui::TableViewDelegate {
 public:
  static constexpr const char* kSceneName = "VXWorkoutTypesViewController";
  std::string className() const override { return "VXWorkoutTypesViewController"; }

  void viewDidLoad() override;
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

  // The same objects as the four entries of tableCells, not copies, so a change made through one
  // of these pointers shows in the table's model too.
  std::shared_ptr<VXSettingsCell> durationAndDistanceCell, distanceCell, durationCell, caloriesCell;
  // Indexed by table row; viewDidLoad appends to it and expects it to be empty.
  std::vector<std::shared_ptr<VXSettingsCell>> tableCells;

 private:
  std::shared_ptr<VXCircleIconCache> iconCache_ = std::make_shared<VXCircleIconCache>();
};
