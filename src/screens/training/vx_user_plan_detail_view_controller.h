/*
 * Declares the screen of one followed plan, which is its own table data source and delegate. The
 * code that opens it sets trainingPlan and contextType first; loading the view then fills the
 * schedule, and the table callbacks read from it. A tap keeps its day in a private field just long
 * enough for prepareForSegue to pass it on.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/date.h"
#include "platform/ui/lists/table_view.h"
#include "src/screens/training/vx_user_plan_schedule.h"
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

  // Reloads the table before it scrolls, and does nothing if there is no table or no day is
  // completed or missed yet.
  void scrollToLastActiveDay();
  // Gives the short weekday name in the formatter's language, or an empty string if the calendar's
  // weekday has no matching symbol.
  static std::string weekdayStringForDate(platform::Date date);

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
    // Rows mirror the plan's days and cannot be deleted or moved by editing.
    return false;
  }
  // Read when the view loads; assigning another plan later does not refill the schedule, which
  // needs its own setPlan call.
  std::shared_ptr<VXDatabaseUserTrainingPlan> trainingPlan;
  // Passed unchanged to the workout screens, where 0 makes the start of a workout open the
  // activity setup page.
  long contextType = 0;
  // The plan's weeks and days and the counts of the statistics.
  VXUserPlanSchedule schedule;

 private:
  // Non-null only while a tapped row's segue is being performed.
  std::shared_ptr<VXDatabaseTrainingPlanDay> selectedDay_;
};
