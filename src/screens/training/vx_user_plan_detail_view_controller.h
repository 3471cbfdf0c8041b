#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/date.h"
#include "platform/ui/lists/table_view.h"
#include "src/uikit/controllers/vx_kestravon_base_view_controller.h"

namespace platform::coredata {
class FetchedResultsController;
}
class VXDatabaseTrainingPlanDay;
class VXDatabaseUserTrainingPlan;

// One plan the user follows: statistics, then one section per plan week with its days.
class VXUserPlanDetailViewController : public VXKestravonBaseViewController,
                                       public platform::ui::TableViewDataSource,
                                       public platform::ui::TableViewDelegate {
 public:
  static constexpr const char* kSceneName = "VXUserPlanDetailViewController";
  std::string className() const override { return "VXUserPlanDetailViewController"; }
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void prepareForSegue(platform::ui::StoryboardSegue& segue,
                       const std::shared_ptr<platform::Object>& sender) override;

  void calculateStatistics();
  void scrollToLastActiveDay();
  // The table's index path of the last completed or missed day.
  std::optional<platform::ui::IndexPath> lastActiveDayIndexPath() const;
  static std::string weekdayStringForDate(platform::Date date);
  std::shared_ptr<VXDatabaseTrainingPlanDay> dayAtIndexPath(const platform::ui::IndexPath& p) const;

  int numberOfSectionsInTableView(platform::ui::TableView&) override;
  int tableViewNumberOfRowsInSection(platform::ui::TableView&, int section) override;
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView&,
      const platform::ui::IndexPath& indexPath) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(platform::ui::TableView&,
                                                         const platform::ui::IndexPath&) override;
  std::optional<double> tableViewHeightForHeaderInSection(platform::ui::TableView&,
                                                          int section) override;
  std::shared_ptr<platform::ui::View> tableViewViewForHeaderInSection(platform::ui::TableView&,
                                                                      int section) override;
  void tableViewDidSelectRowAtIndexPath(platform::ui::TableView& table,
                                        const platform::ui::IndexPath& indexPath) override;
  bool tableViewCanEditRowAtIndexPath(platform::ui::TableView&,
                                      const platform::ui::IndexPath&) override {
    return false;
  }
  // The week's texts: "WEEK n" and the dates of its seven days.
  // The plan week a table section shows: its days' week number.
  std::int64_t weekNumberForSection(int section) const;
  std::string weekTextForSection(int section) const;
  std::string weekDatesTextForSection(int section) const;

  int completedDays = 0;
  int missedDays = 0;
  int remainingDays = 0;
  float progressPercentage = 0;
  std::shared_ptr<VXDatabaseUserTrainingPlan> trainingPlan;
  long contextType = 0;
  std::shared_ptr<platform::coredata::FetchedResultsController> planWeeks;

 private:
  std::shared_ptr<VXDatabaseTrainingPlanDay> selectedDay_;
};
