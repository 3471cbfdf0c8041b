/*
 * Declares the table screen for a plan day with several steps, acting as its own data source and
 * delegate. The presenter sets trainingDay and contextType before the view loads; the remaining
 * fields are derived from them and read by the table callbacks.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/controls/button.h"
#include "platform/ui/lists/table_view.h"
#include "src/screens/training/vx_training_plan_workout_interval_cells.h"
#include "src/uikit/controllers/vx_kestravon_base_view_controller.h"

class VXDatabaseTrainingPlanCategory;
class VXDatabaseTrainingPlanDay;
class VXDatabaseWorkout;
class VXImageLoader;

// The workout of one training-plan day with several steps: details, the bars of every
// repetition and one row per step as the plan defines it.
class VXUserPlanWorkoutIntervalDetailViewController : public VXKestravonBaseViewController,
                                                      public platform::ui::TableViewDataSource,
                                                      public platform::ui::TableViewDelegate {
 public:
  static constexpr const char* kSceneName = "VXUserPlanWorkoutIntervalDetailViewController";
  std::string className() const override { return "VXUserPlanWorkoutIntervalDetailViewController"; }
  void viewDidLoad() override;
  void startButtonTapped();

  // Section 0 holds the details, section 1 the bars and section 2 the step rows; the callbacks
  // choose by these numbers.
  int numberOfSectionsInTableView(platform::ui::TableView&) override { return 3; }
  int tableViewNumberOfRowsInSection(platform::ui::TableView&, int section) override;
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView&,
      const platform::ui::IndexPath& indexPath) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(platform::ui::TableView&,
                                                         const platform::ui::IndexPath&) override;
  std::optional<double> tableViewHeightForHeaderInSection(platform::ui::TableView&,
                                                          int section) override;
  // Matches the one-point line that the footer view consists of.
  std::optional<double> tableViewHeightForFooterInSection(platform::ui::TableView&, int) override {
    return 1;
  }
  std::shared_ptr<platform::ui::View> tableViewViewForHeaderInSection(platform::ui::TableView&,
                                                                      int section) override;
  std::shared_ptr<platform::ui::View> tableViewViewForFooterInSection(platform::ui::TableView&,
                                                                      int section) override;
  bool tableViewCanEditRowAtIndexPath(platform::ui::TableView&,
                                      const platform::ui::IndexPath&) override {
    return false;
  }

  // Read while the view loads, so setting it later changes nothing on screen. Null gives a screen
  // without steps.
  std::shared_ptr<VXDatabaseTrainingPlanDay> trainingDay;
  // Passed on to startWorkout, where 0 also opens the activity setup page.
  long contextType = 0;
  std::shared_ptr<VXDatabaseWorkout> workout;
  std::shared_ptr<VXDatabaseTrainingPlanCategory> category;
  std::string workoutDuration;
  // Null until the first details cell is filled, then the default icon, then the category's image
  // once it has loaded.
  std::shared_ptr<const platform::graphics::Image> iconImage;
  // One entry per row of section 2, in display order.
  std::vector<VXWorkoutIntervalItemCellData> intervalCells;
  // Weak, since the root view owns the button.
  std::weak_ptr<platform::ui::Button> startButton;

 private:
  void initialize();
  std::shared_ptr<VXImageLoader> iconLoader_;
};
