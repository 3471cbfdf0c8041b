#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/lists/table_view.h"
#include "src/uikit/controllers/vx_kestravon_base_view_controller.h"

class VXSportTypeChooserTableViewController;

class VXSportTypeChooserTableViewControllerDelegate {
 public:
  virtual ~VXSportTypeChooserTableViewControllerDelegate() = default;
  virtual void sportTypeChooserTableViewControllerDidSelectSportType(
      VXSportTypeChooserTableViewController& controller,
      std::int64_t sportType) = 0;
};

// One list: the recent types of its kind above every type it offers.
class VXSportTypeChooserTableViewController : public VXKestravonBaseViewController,
                                              public platform::ui::TableViewDataSource,
                                              public platform::ui::TableViewDelegate {
 public:
  VXSportTypeChooserTableViewController();
  std::string className() const override { return "VXSportTypeChooserTableViewController"; }

  std::int64_t chooserType() const { return chooserType_; }
  void setChooserType(std::int64_t type) { chooserType_ = type; }
  bool usedForManualActivity() const { return usedForManualActivity_; }
  void setUsedForManualActivity(bool manual) { usedForManualActivity_ = manual; }
  void setDelegate(std::weak_ptr<VXSportTypeChooserTableViewControllerDelegate> d) {
    delegate_ = std::move(d);
  }
  const std::vector<std::int64_t>& recentlyUsedSportTypes() const { return recent_; }
  const std::vector<std::int64_t>& otherSportTypes() const { return other_; }
  std::shared_ptr<platform::ui::TableView> tableView() const override { return table_; }

  void setupTableViewDatasource();
  void sortOtherSportsArray();
  void loadRecentlyUsedSportTypesFromPlist();
  void storeRecentlyUsedSportType(std::int64_t sportType);

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  int numberOfSectionsInTableView(platform::ui::TableView&) override { return 2; }
  int tableViewNumberOfRowsInSection(platform::ui::TableView&, int section) override;
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView&,
      const platform::ui::IndexPath& p) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(platform::ui::TableView&,
                                                         const platform::ui::IndexPath&) override {
    return 50.0;
  }
  std::optional<double> tableViewHeightForHeaderInSection(platform::ui::TableView&, int) override {
    return 35.0;
  }
  std::shared_ptr<platform::ui::View> tableViewViewForHeaderInSection(platform::ui::TableView& t,
                                                                      int section) override;
  void tableViewDidSelectRowAtIndexPath(platform::ui::TableView&,
                                        const platform::ui::IndexPath& p) override;

 private:
  std::int64_t sportTypeAt(const platform::ui::IndexPath& p) const;

  std::int64_t chooserType_ = 0;
  bool usedForManualActivity_ = false;
  std::weak_ptr<VXSportTypeChooserTableViewControllerDelegate> delegate_;
  std::vector<std::int64_t> recent_;
  std::vector<std::int64_t> other_;
  std::shared_ptr<platform::ui::TableView> table_;
};
