#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/coredata/fetched_results_controller.h"
#include "platform/ui/lists/table_view.h"
#include "src/uikit/cells/vx_settings_cell.h"
#include "src/uikit/controllers/vx_kestravon_base_view_controller.h"

class VXDatabaseWorkout;
class VXIntervalOverviewCell;

// The interval workouts: own ones first, then the defaults. contextType 0 is the app section
// (rows open the editor, a last row opens the speed zones); 1 chooses the next session's workout.
class VXIntervalOverviewViewController
    : public VXKestravonBaseViewController,
      public platform::ui::TableViewDataSource,
      public platform::ui::TableViewDelegate,
      public platform::coredata::FetchedResultsControllerDelegate {
 public:
  static constexpr const char* kSceneName = "VXIntervalOverviewViewController";
  static constexpr double kWorkoutRowHeight = 70;

  ~VXIntervalOverviewViewController() override;
  std::string className() const override { return "VXIntervalOverviewViewController"; }
  bool isDrawerEnabled() const override { return true; }
  long contextType() const { return contextType_; }
  void setContextType(long type) { contextType_ = type; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  void prepareForSegue(platform::ui::StoryboardSegue& segue,
                       const std::shared_ptr<platform::Object>& sender) override;

  void addIntervalTrainingButtonTapped() { showAddIntervalViewWithNewItem(); }
  void showAddIntervalViewWithNewItem();
  void drawerButtonTapped();
  void metricSettingChanged();
  std::shared_ptr<VXDatabaseWorkout> newSavedDefaultIntervalWorkout();
  bool hasOwnWorkouts() const;
  std::shared_ptr<platform::coredata::FetchedResultsController> requestFetchedResultsController(
      bool withDelegate);

  int numberOfSectionsInTableView(platform::ui::TableView&) override;
  int tableViewNumberOfRowsInSection(platform::ui::TableView&, int section) override;
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView&,
      const platform::ui::IndexPath& indexPath) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(platform::ui::TableView&,
                                                         const platform::ui::IndexPath&) override;
  std::optional<double> tableViewHeightForHeaderInSection(platform::ui::TableView&,
                                                          int section) override;
  bool tableViewCanEditRowAtIndexPath(platform::ui::TableView&,
                                      const platform::ui::IndexPath& indexPath) override;
  platform::ui::TableViewCellEditingStyle tableViewEditingStyleForRowAtIndexPath(
      platform::ui::TableView& table,
      const platform::ui::IndexPath& indexPath) override;
  void tableViewCommitEditingStyleForRowAtIndexPath(
      platform::ui::TableView& table,
      platform::ui::TableViewCellEditingStyle style,
      const platform::ui::IndexPath& indexPath) override;
  void tableViewDidSelectRowAtIndexPath(platform::ui::TableView& table,
                                        const platform::ui::IndexPath& indexPath) override;

  void controllerWillChangeContent(platform::coredata::FetchedResultsController&) override;
  void controllerDidChangeSection(platform::coredata::FetchedResultsController&,
                                  const platform::coredata::FetchedResultsSectionInfo&,
                                  size_t sectionIndex,
                                  platform::coredata::FetchedResultsChangeType) override;
  void controllerDidChangeObject(
      platform::coredata::FetchedResultsController&,
      const platform::coredata::ManagedObjectPtr&,
      std::optional<platform::coredata::IndexPath> indexPath,
      platform::coredata::FetchedResultsChangeType type,
      std::optional<platform::coredata::IndexPath> newIndexPath) override;
  void controllerDidChangeContent(platform::coredata::FetchedResultsController&) override;

  bool deletedByUI = false;
  std::shared_ptr<platform::coredata::FetchedResultsController> fetchedResultsController;
  std::shared_ptr<VXSettingsCell> zonesSettingCell;

 private:
  int fetchedSectionCount() const;
  std::shared_ptr<VXDatabaseWorkout> workoutAt(const platform::ui::IndexPath& p) const;
  void configureCell(VXIntervalOverviewCell& cell, const platform::ui::IndexPath& p);
  void openWorkoutInEditor(const std::shared_ptr<VXDatabaseWorkout>& workout, long type);
  void performIntervalSegue(const std::string& identifier);

  long contextType_ = 0;
  std::shared_ptr<VXDatabaseWorkout> selectedWorkout_;
};
