/*
 * Declares two reusable table cells that show the figures of a followed plan: one holds title,
 * dates, percentage and a progress bar, the other the completed and missed days. A table creates
 * or reuses a cell through its kReuseIdentifier, and the caller then passes the plan and the
 * ready-made counts to updateWithTrainingPlan. The cells take these counts as arguments, so the
 * counting itself stays with the caller.
 */
#pragma once

#include <memory>
#include <string>

#include "platform/ui/controls/image_view.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/lists/table_view.h"

class VXDatabaseUserTrainingPlan;
class VXImageLoader;

// The two statistics rows above the weeks of a plan the user follows.

class VXUserPlanDetailStatisticsOverviewCell : public platform::ui::TableViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "VXUserPlanDetailStatisticsOverviewCell";
  explicit VXUserPlanDetailStatisticsOverviewCell(
      platform::ui::TableViewCellStyle style = platform::ui::TableViewCellStyle::Default,
      std::string reuseIdentifier = kReuseIdentifier);
  std::string className() const override { return "VXUserPlanDetailStatisticsOverviewCell"; }
  void updateWithTrainingPlan(const VXDatabaseUserTrainingPlan& plan,
                              int remainingDays,
                              float progressPercentage);
  void layoutSubviews() override;
  // These pointers do not keep the views alive; another owner must, and each use has to lock the
  // pointer and handle null.
  std::weak_ptr<platform::ui::ImageView> iconImageView;
  std::weak_ptr<platform::ui::Label> titleLabel, dateLabel, percentLabel, remainingLabel;
  std::weak_ptr<platform::ui::View> progressBackgroundView, progressView;
  // Lives as long as the cell, unlike the float argument of the same name above, so a later layout
  // pass can still read it.
  double progressPercentage = 0;

 private:
  // Shared ownership keeps the loader alive at least as long as the cell holds it.
  std::shared_ptr<VXImageLoader> iconLoader_;
};

class VXUserPlanDetailStatisticsDaysCell : public platform::ui::TableViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "VXUserPlanDetailStatisticsDaysCell";
  explicit VXUserPlanDetailStatisticsDaysCell(
      platform::ui::TableViewCellStyle style = platform::ui::TableViewCellStyle::Default,
      std::string reuseIdentifier = kReuseIdentifier);
  std::string className() const override { return "VXUserPlanDetailStatisticsDaysCell"; }
  void updateWithTrainingPlan(const VXDatabaseUserTrainingPlan& plan,
                              int completedDays,
                              int missedDays);
  void layoutSubviews() override;
  std::weak_ptr<platform::ui::ImageView> completedImageView, missedImageView;
  std::weak_ptr<platform::ui::Label> completedLabel, completedValueLabel, missedLabel,
      missedValueLabel;
};
