/*
 * Declares a table screen that is its own data source and delegate. Its owner sets the category
 * first; loading the view turns that into the plan list from which rows are counted and filled.
 * The icon and the placeholder are optional extras, so their pointers can stay null for the
 * screen's whole life.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/lists/table_view.h"
#include "src/uikit/controllers/vx_kestravon_base_view_controller.h"

class VXDatabaseTrainingPlan;
class VXDatabaseTrainingPlanCategory;
class VXEmptyTableViewController;
class VXImageLoader;

// The plans of one catalogue category ("OpenShopPlans" from the plan list): name, weeks and
// trainings per week.
class VXTrainingPlanShopViewController : public VXKestravonBaseViewController,
                                         public platform::ui::TableViewDataSource,
                                         public platform::ui::TableViewDelegate {
 public:
  static constexpr const char* kSceneName = "VXTrainingPlanShopViewController";
  // Defined in the source file, where VXImageLoader is a complete type and a pending load can be
  // cancelled.
  ~VXTrainingPlanShopViewController() override;
  std::string className() const override { return "VXTrainingPlanShopViewController"; }
  void setCategory(std::shared_ptr<VXDatabaseTrainingPlanCategory> category);
  void viewDidLoad() override;

  int tableViewNumberOfRowsInSection(platform::ui::TableView&, int section) override;
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView& table,
      const platform::ui::IndexPath& indexPath) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(platform::ui::TableView&,
                                                         const platform::ui::IndexPath&) override;
  bool tableViewCanEditRowAtIndexPath(platform::ui::TableView&,
                                      const platform::ui::IndexPath&) override {
    return false;
  }

  // May be null: the list then stays empty and the placeholder appears.
  std::shared_ptr<VXDatabaseTrainingPlanCategory> category;
  // The category's catalogue plans by their order.
  std::vector<std::shared_ptr<VXDatabaseTrainingPlan>> plans;
  // What the screen says when the category holds no plan.
  const std::shared_ptr<VXEmptyTableViewController>& emptyPlaceholder() const { return empty_; }

 private:
  // Null until the category icon has loaded; rows use the default picture meanwhile.
  std::shared_ptr<const platform::graphics::Image> icon_;
  // Kept so that the destructor can cancel the load.
  std::shared_ptr<VXImageLoader> iconLoader_;
  // Created only if the list is empty when the view loads, so emptyPlaceholder() returns null on a
  // screen with plans.
  std::shared_ptr<VXEmptyTableViewController> empty_;
};
