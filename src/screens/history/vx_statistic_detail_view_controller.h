/*
 * Declares the screen that shows one period's statistic rows, acting as data source and delegate
 * of its own table. The period and the rows are kept here, and the table asks for them through the
 * row count, cell and header overrides. Loading state is kept apart from the rows, so the two can
 * change independently.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/image.h"
#include "platform/ui/controls/indicators.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/lists/table_view.h"
#include "src/uikit/controllers/vx_kestravon_base_view_controller.h"

class VXStatisticItem;
class VXStatisticsHelper;

// One period's page: the comparison table, computed off the main thread.
class VXStatisticDetailViewController : public VXKestravonBaseViewController,
                                        public platform::ui::TableViewDataSource,
                                        public platform::ui::TableViewDelegate {
 public:
  static constexpr const char* kNibName = "VXStatisticDetailViewController";
  static std::shared_ptr<VXStatisticDetailViewController> initWithStatisticPeriod(unsigned period);
  VXStatisticDetailViewController();
  ~VXStatisticDetailViewController() override;
  std::string className() const override { return "VXStatisticDetailViewController"; }

  unsigned statisticPeriod() const { return period_; }
  // Returned by reference, so a caller that keeps it sees any later change to the rows; copy the
  // vector to hold on to one result.
  const std::vector<std::shared_ptr<VXStatisticItem>>& statisticItems() const { return items_; }
  double topConstraintConstant() const { return topInset_; }
  void setTopConstraintConstant(double inset);
  // A count, not a flag: with two loads counted and one taken off again, 1 > 0 still reads as
  // loading.
  bool isLoading() const { return loading_ > 0; }

  void loadView() override;
  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void reloadData();
  // The table as shown, cut to its content.
  std::shared_ptr<platform::graphics::Image> statisticScreenshot();

  std::shared_ptr<platform::ui::TableView> tableView() const override { return table_; }
  const std::shared_ptr<platform::ui::Label>& loadingLabel() const { return loadingLabel_; }

  int tableViewNumberOfRowsInSection(platform::ui::TableView&, int) override;
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView& table,
      const platform::ui::IndexPath& path) override;
  std::shared_ptr<platform::ui::View> tableViewViewForHeaderInSection(
      platform::ui::TableView& table,
      int section) override;
  // Matches the 52 that the cell is built with in its nib builder.
  std::optional<double> tableViewHeightForRowAtIndexPath(platform::ui::TableView&,
                                                         const platform::ui::IndexPath&) override {
    return 52;
  }
  // The header's labels sit at fixed offsets, the lower pair ending at 27 + 18 = 45, so a height
  // below 45 would cut them off.
  std::optional<double> tableViewHeightForHeaderInSection(platform::ui::TableView&, int) override {
    return 52;
  }
  bool tableViewCanEditRowAtIndexPath(platform::ui::TableView&,
                                      const platform::ui::IndexPath&) override {
    return false;
  }

 private:
  void setupUI();
  void applyRows(std::uint64_t request, std::vector<std::shared_ptr<VXStatisticItem>> rows);
  // Until another period is set this is 1, which boundsForPeriod takes as the month; values above
  // 2 count as all.
  unsigned period_ = 1;
  std::vector<std::shared_ptr<VXStatisticItem>> items_;
  std::shared_ptr<VXStatisticsHelper> helper_;
  double topInset_ = 0;
  int loading_ = 0;
  // Each computation is numbered; only the latest one's rows are shown.
  std::uint64_t requested_ = 0;
  std::shared_ptr<platform::ui::TableView> table_;
  std::shared_ptr<platform::ui::ActivityIndicatorView> activityIndicator_;
  std::shared_ptr<platform::ui::Label> loadingLabel_;
};
