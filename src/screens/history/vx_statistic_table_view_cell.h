#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/controls/image_view.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/lists/table_view.h"

class VXStatisticItem;

// One statistics row: icon, previous value, current value in the comparison's colour.
class VXStatisticTableViewCell : public platform::ui::TableViewCell {
 public:
  // Width of the icon column; the values share the rest.
  static constexpr double kIconColumnWidth = 85;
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

// Registers the cell and the header, and a plain view under the given screen's nib name.
void registerStatisticsNibs(const char* screenNibName);
