/*
 * Declares a table screen that is at once data source, delegate and picker delegate for its list
 * of goal workouts. The field workoutType says which kind it shows; the goal type chooser fills it
 * in prepareForSegue, while the segue is under way. The rows come from two arrays, the user's
 * workouts and the defaults, and the private helpers translate between index paths and those
 * arrays while an inline picker row may also be present.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/controls/button.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/lists/table_view.h"
#include "src/uikit/controllers/vx_kestravon_base_view_controller.h"
#include "src/uikit/pickers/vx_base_picker_view.h"

class VXDatabaseWorkout;

// The goal workouts of one type: the user's own above the defaults. A tap chooses one for the
// next session; the add button sets up a new one with an inline picker; own ones can be deleted.
// Workouts left at a value of zero (by Done at once, by leaving, or by a crash) are removed.
class VXWorkoutTypeListViewController : public VXKestravonBaseViewController,
                                        public platform::ui::TableViewDataSource,
                                        public platform::ui::TableViewDelegate,
                                        public VXBasePickerViewDelegate {
 public:
  // Key of this scene in the workout storyboard and destination name of the segues that lead here,
  // so all of them follow a change of this constant.
  static constexpr const char* kSceneName = "VXWorkoutTypeListViewController";
  static constexpr double kPickerRowHeight = 162;
  static constexpr double kDoneButtonMinWidth = 76;
  std::string className() const override { return "VXWorkoutTypeListViewController"; }

  // Stays 0 unless whoever opens the screen sets it; the chooser writes the type of the matching
  // row here.
  std::int64_t workoutType = 0;
  // Unset and empty are different states of the optional, but hasOwnWorkouts and ownCount treat
  // them alike, as no workouts.
  std::optional<std::vector<std::shared_ptr<VXDatabaseWorkout>>> ownWorkoutsArray;
  std::optional<std::vector<std::shared_ptr<VXDatabaseWorkout>>> defaultWorkoutsArray;
  bool addingWorkout = false;
  std::shared_ptr<platform::ui::Button> doneButton;
  // Weak, so these references do not keep a label alive once its cell is gone; lock them and check
  // for null at each use.
  std::weak_ptr<platform::ui::Label> currentlyEditedTitleLabel, currentlyEditedSublineLabel;

  void viewDidLoad() override;
  void viewWillDisappear(bool animated) override;

  void reloadWorkouts();
  void addWorkout();
  void doneButtonTapped();
  void removeZeroValueWorkouts();
  // Static because the answer depends on the workout passed in and not on the state of the screen.
  static bool isZeroValueWorkout(const VXDatabaseWorkout& workout);

  int numberOfSectionsInTableView(platform::ui::TableView&) override;
  int tableViewNumberOfRowsInSection(platform::ui::TableView&, int section) override;
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView& table,
      const platform::ui::IndexPath& indexPath) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(platform::ui::TableView&,
                                                         const platform::ui::IndexPath&) override;
  bool tableViewCanEditRowAtIndexPath(platform::ui::TableView&,
                                      const platform::ui::IndexPath& indexPath) override;
  platform::ui::TableViewCellEditingStyle tableViewEditingStyleForRowAtIndexPath(
      platform::ui::TableView&,
      const platform::ui::IndexPath& indexPath) override;
  void tableViewCommitEditingStyleForRowAtIndexPath(
      platform::ui::TableView& table,
      platform::ui::TableViewCellEditingStyle style,
      const platform::ui::IndexPath& indexPath) override;
  void tableViewDidSelectRowAtIndexPath(platform::ui::TableView& table,
                                        const platform::ui::IndexPath& indexPath) override;
  // Part of VXBasePickerViewDelegate: the value arrives as a double together with the component of
  // the picker that changed.
  void pickerViewDidChangeCurrentValue(VXBasePickerView& picker,
                                       double value,
                                       int component) override;

 private:
  // Tests the optional before reading it, so it can be called before anything has been loaded.
  bool hasOwnWorkouts() const { return ownWorkoutsArray && !ownWorkoutsArray->empty(); }
  // Gives 0 for an unset array and, for example, 3 for three workouts; the cast to int matches the
  // signed section and row numbers of the table.
  int ownCount() const { return ownWorkoutsArray ? static_cast<int>(ownWorkoutsArray->size()) : 0; }
  bool isPickerRow(const platform::ui::IndexPath& p) const;
  bool isCurrentlyEditedRow(const platform::ui::IndexPath& p) const;
  std::shared_ptr<VXDatabaseWorkout> workoutAt(const platform::ui::IndexPath& p) const;
  std::shared_ptr<platform::ui::TableViewCell> pickerCell(platform::ui::TableView& table,
                                                          const platform::ui::IndexPath& p);
  void endAdding();
  void setAddButtonEnabled(bool enabled);
  void saveNewOrderInWorkouts();
  void makeDoneButton();
  // Const, so it returns the list and leaves storing it in one of the two arrays to the caller;
  // the flag chooses between defaults and own workouts.
  std::vector<std::shared_ptr<VXDatabaseWorkout>> load(bool defaults) const;
};
