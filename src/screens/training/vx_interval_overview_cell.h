/*
 * Declares a table row that displays an interval workout; its owner sets the workout and the
 * trailing spaces, and layoutSubviews turns them into frames.
 */
#pragma once

#include <memory>
#include <string>

#include "platform/ui/controls/label.h"
#include "platform/ui/lists/table_view.h"

class VXDatabaseWorkout;
class VXIntervalWorkoutVisualizationViewController;

// A row of the interval list: name, totals and the bars of one interval workout.
class VXIntervalOverviewCell : public platform::ui::TableViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "VXIntervalOverviewCell";
  explicit VXIntervalOverviewCell(
      platform::ui::TableViewCellStyle style = platform::ui::TableViewCellStyle::Default,
      std::string reuseIdentifier = kReuseIdentifier);
  std::string className() const override { return "VXIntervalOverviewCell"; }

  void setWorkout(const std::shared_ptr<VXDatabaseWorkout>& workout);
  const std::shared_ptr<VXDatabaseWorkout>& workout() const { return workout_; }
  void setHighlighted(bool highlighted, bool animated) override;
  void setSelected(bool selected, bool animated) override;

  // Weak because the view hierarchy owns these views; lock before use.
  std::weak_ptr<platform::ui::Label> titleLabel, valueLabel;
  std::weak_ptr<platform::ui::View> intervalsView;
  // Space kept free at the right edge. Call setNeedsLayout after changing either value.
  double valueLabelTrailingSpace = 0;
  double intervalsViewTrailingSpace = 0;
  void layoutSubviews() override;
  // Null until setWorkout first accepts an interval workout.
  std::shared_ptr<VXIntervalWorkoutVisualizationViewController> visualizationController;

 private:
  std::shared_ptr<VXDatabaseWorkout> workout_;
};
