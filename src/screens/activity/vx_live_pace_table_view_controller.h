#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/notification_center.h"
#include "platform/ui/controls/image_view.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/lists/table_view.h"
#include "src/uikit/controllers/vx_kestravon_base_view_controller.h"

struct VXSplitItem;
class VXPaceFormatter;

// One row of the live pace table.
class VXLivePaceCellData : public platform::Object {
 public:
  std::string className() const override { return "VXLivePaceCellData"; }
  std::string distanceString;
  std::string paceString;
  float durationPercent = 0;
  std::shared_ptr<VXSplitItem> splitItem;
  bool isActiveCell = false;
  bool isPlaceholderCell = false;
};

class VXLivePaceTableCell : public platform::ui::TableViewCell {
 public:
  VXLivePaceTableCell(platform::ui::TableViewCellStyle style, const std::string& identifier);
  std::string className() const override { return "VXLivePaceTableCell"; }

  std::weak_ptr<platform::ui::Label> distanceLabel, durationLabel;
  std::weak_ptr<platform::ui::View> durationPercentBackgroundView, durationPercentView;
  std::weak_ptr<platform::ui::ImageView> speedImageView;

  void updateWithCellData(const VXLivePaceCellData& data);
  void setDurationPercent(float percent);
  float durationPercent() const { return durationPercent_; }
  void markAsActive();
  void markAsActiveForBeneathAverage(bool beneath);
  void markAsFastestCell();
  void markAsSlowestCell();
  void unmarkCell();
  // The bar's width at most: 1.25 times the scale's maximum.
  double barWidth() const { return barWidth_; }
  void layoutSubviews() override;

 private:
  float durationPercent_ = 0;
  double barWidth_ = 0;
};

// The splits of the running session, newest first, the one in progress on top, with bars on
// one scale and the fastest and slowest finished split marked.
class VXLivePaceTableViewController : public VXKestravonBaseViewController,
                                      public platform::ui::TableViewDataSource,
                                      public platform::ui::TableViewDelegate {
 public:
  static constexpr double kRowHeight = 31;
  static constexpr double kInset = 50;
  // Rows that fill a view of that height.
  static std::size_t placeholderRowsForHeight(double height);

  VXLivePaceTableViewController();
  ~VXLivePaceTableViewController() override;
  std::string className() const override { return "VXLivePaceTableViewController"; }

  std::shared_ptr<platform::ui::TableView> paceTableView;
  std::shared_ptr<platform::ui::View> avgPaceIndicatorView;
  double avgPaceLeadingSpace = 0;
  double avgPaceTopSpace = 0;

  const std::vector<std::shared_ptr<VXLivePaceCellData>>& tableData() const { return tableData_; }
  float minPace() const { return minPace_; }
  float maxPace() const { return maxPace_; }
  float avgPace() const { return avgPace_; }
  std::size_t initialNumberOfPlaceHolderCells() const { return placeholders_; }
  void setInitialNumberOfPlaceHolderCells(std::size_t n) { placeholders_ = n; }
  // How the last rebuild reached the table: an animated batch or a reload.
  bool lastRebuildWasBatch() const { return lastRebuildWasBatch_; }

  void loadView() override;
  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;

  void resetPaceTable();
  // Reads the live calculator and rebuilds.
  void updateSplits();
  // Rebuilds from finished splits in calculator order (oldest first) and the split in progress.
  void updateSplitsWith(const std::vector<std::shared_ptr<VXSplitItem>>& splits,
                        const std::shared_ptr<VXSplitItem>& current);
  // The split in progress changed.
  void updateCurrentSplit(const std::shared_ptr<VXSplitItem>& current);
  float calculatePercentForDuration(float pace) const { return maxPace_ > 0 ? pace / maxPace_ : 0; }

  int tableViewNumberOfRowsInSection(platform::ui::TableView&, int) override {
    return static_cast<int>(tableData_.size());
  }
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView& table,
      const platform::ui::IndexPath& p) override;

 private:
  void calculatePaces();
  void markCell(VXLivePaceTableCell& cell, std::size_t row, float pace);
  void updateAverageIndicator();
  std::string formatPace(float pace);

  std::vector<std::shared_ptr<VXLivePaceCellData>> tableData_;
  std::vector<std::shared_ptr<VXSplitItem>> finishedSplits_;
  std::shared_ptr<VXPaceFormatter> paceFormatter_;
  std::string minPaceString_, maxFinishedPaceString_;
  float minPace_ = 0, maxPace_ = 0, avgPace_ = 0;
  std::size_t placeholders_ = 0;
  bool lastRebuildWasBatch_ = false;
  std::vector<platform::ObserverToken> observers_;
};
