#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/image.h"
#include "platform/ui/controls/image_view.h"
#include "platform/ui/controls/indicators.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/lists/table_view.h"
#include "src/uikit/controllers/vx_kestravon_base_view_controller.h"

class VXStatisticItem;
class VXStatisticsHelper;
class VXSlidingTab;
class VXSlidingTabViewController;

// One statistics row: icon, previous value, current value in the comparison's colour.
class VXStatisticTableViewCell : public platform::ui::TableViewCell {
 public:
  static constexpr const char* kNibName = "VXStatisticTableViewCell";
  static constexpr const char* kReuseIdentifier = "statisticCell";
  using TableViewCell::TableViewCell;
  std::string className() const override { return "VXStatisticTableViewCell"; }
  void awakeFromNib() override;
  void layoutSubviews() override;

  const std::shared_ptr<VXStatisticItem>& statisticItem() const { return item_; }
  void setStatisticItem(std::shared_ptr<VXStatisticItem> item);
  bool oneColumnOnly() const { return oneColumnOnly_; }
  void setOneColumnOnly(bool one);
  void updateUI();

  std::weak_ptr<platform::ui::Label> firstColumnValueLabel, secondColumnValueLabel;
  std::weak_ptr<platform::ui::ImageView> iconImageView;
  std::weak_ptr<platform::ui::View> separatorView;

 private:
  std::shared_ptr<VXStatisticItem> item_;
  bool oneColumnOnly_ = false;
};

// The page's header: the two periods' names and activity counts.
class VXStatisticTableHeaderView : public platform::ui::TableViewHeaderFooterView {
 public:
  static constexpr const char* kNibName = "VXStatisticTableHeaderView";
  static constexpr const char* kReuseIdentifier = "statisticHeader";
  using TableViewHeaderFooterView::TableViewHeaderFooterView;
  std::string className() const override { return "VXStatisticTableHeaderView"; }
  void awakeFromNib() override;
  void layoutSubviews() override;

  bool oneColumnOnly() const { return oneColumnOnly_; }
  void setOneColumnOnly(bool one);
  std::int64_t statisticComparison() const { return comparison_; }
  void setStatisticComparison(std::int64_t comparison);
  void updateUI();
  double firstColumnActivitiesLabelWidth() const { return firstCountWidth_; }

  std::weak_ptr<platform::ui::Label> firstColumnPeriodLabel, secondColumnPeriodLabel,
      firstColumnActivitiesLabel, secondColumnActivitiesLabel;
  std::weak_ptr<platform::ui::View> bgView;

 private:
  bool oneColumnOnly_ = false;
  std::int64_t comparison_ = 0;
  double firstCountWidth_ = 90;
};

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
  const std::vector<std::shared_ptr<VXStatisticItem>>& statisticItems() const { return items_; }
  double topConstraintConstant() const { return topInset_; }
  void setTopConstraintConstant(double inset);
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
  std::optional<double> tableViewHeightForRowAtIndexPath(platform::ui::TableView&,
                                                         const platform::ui::IndexPath&) override {
    return 52;
  }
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

// The statistics section: Week, Month, Year and All pages in sliding tabs, and sharing a page.
class VXStatisticsViewController : public VXKestravonBaseViewController {
 public:
  static constexpr const char* kNibName = "VXStatisticsViewController";
  VXStatisticsViewController();
  std::string className() const override { return "VXStatisticsViewController"; }
  bool isDrawerEnabled() const override { return true; }

  void loadView() override;
  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void initializeUI();
  void setupSlidingTabView();
  void updateTabs();
  void drawerButtonTapped();
  void shareButtonTapped();
  static std::uint64_t statisticTypeForPeriod(unsigned period);

  const std::shared_ptr<VXSlidingTabViewController>& slidingTabViewController() const {
    return slidingTab_;
  }
  const std::vector<std::shared_ptr<VXSlidingTab>>& slidingTabs() const { return tabs_; }
  const std::shared_ptr<platform::ui::BarButtonItem>& shareButton() const { return shareButton_; }
  // The page of the tab shown now, nullptr when it is no statistics page.
  std::shared_ptr<VXStatisticDetailViewController> currentPage() const;

 private:
  std::shared_ptr<platform::ui::View> container_;
  std::shared_ptr<VXSlidingTabViewController> slidingTab_;
  std::vector<std::shared_ptr<VXSlidingTab>> tabs_;
  std::shared_ptr<platform::ui::BarButtonItem> drawerButton_, shareButton_;
};
