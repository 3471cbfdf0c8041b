/*
 * Declares the cells that present an interval workout of a plan and the plain data one step row is
 * filled from. A table creates each cell under its own reuse identifier and fills it through its
 * single update or set method, which may happen many times in a cell's life. Subviews are held
 * weakly because the view tree owns them; the chart controller is held strongly because the cell
 * is its owner.
 */
#pragma once

#include <memory>
#include <string>

#include "platform/ui/controls/image_view.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/lists/table_view.h"

class VXDatabaseWorkout;
class VXIntervalWorkoutVisualizationViewController;

// The rows of a training-plan day with several steps.

// One step row of the plan interval workout.
struct VXWorkoutIntervalItemCellData {
  bool isFirstCell = false;
  // Removes the 10 points of space above the row's labels.
  bool isAdditionalCell = false;
  // Finished display texts: the cell shows them unchanged, and an empty one leaves its label
  // blank.
  std::string repeatCountString, durationString, intensityString, descriptionString;
};

// The head row: icon on the left, title, duration and wrapping description beside it.
// updateWithIconImage has to run before the layout, as it also measures the description.
class VXTrainingPlanWorkoutIntervalDetailsCell : public platform::ui::TableViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "VXTrainingPlanWorkoutIntervalDetailsCell";
  explicit VXTrainingPlanWorkoutIntervalDetailsCell(
      platform::ui::TableViewCellStyle style = platform::ui::TableViewCellStyle::Default,
      std::string reuseIdentifier = kReuseIdentifier);
  std::string className() const override { return "VXTrainingPlanWorkoutIntervalDetailsCell"; }
  void updateWithIconImage(std::shared_ptr<const platform::graphics::Image> icon,
                           const std::string& title,
                           const std::string& subtitle,
                           const std::string& description);
  void layoutSubviews() override;
  std::weak_ptr<platform::ui::ImageView> iconImageView;
  std::weak_ptr<platform::ui::Label> workoutTypeLabel, overallDurationLabel, descriptionLabel;
  // Height of the wrapped description, measured at the last update and 0 before the first; the
  // row's height depends on it.
  double descriptionHeight = 0;
};

// The chart row. It takes interval workouts only and ignores others.
class VXTrainingPlanWorkoutIntervalVisualizationCell : public platform::ui::TableViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "VXTrainingPlanWorkoutIntervalVisualizationCell";
  explicit VXTrainingPlanWorkoutIntervalVisualizationCell(
      platform::ui::TableViewCellStyle style = platform::ui::TableViewCellStyle::Default,
      std::string reuseIdentifier = kReuseIdentifier);
  std::string className() const override {
    return "VXTrainingPlanWorkoutIntervalVisualizationCell";
  }
  void setWorkout(const std::shared_ptr<VXDatabaseWorkout>& workout);
  std::shared_ptr<VXDatabaseWorkout> workout;
  // Null until the first interval workout is set, then reused for the cell's lifetime.
  std::shared_ptr<VXIntervalWorkoutVisualizationViewController> visualizationController;
};

// One step: repetitions and duration in fixed columns, intensity with its description below in the
// remaining width.
class VXTrainingPlanWorkoutIntervalItemCell : public platform::ui::TableViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "VXTrainingPlanWorkoutIntervalItemCell";
  explicit VXTrainingPlanWorkoutIntervalItemCell(
      platform::ui::TableViewCellStyle style = platform::ui::TableViewCellStyle::Default,
      std::string reuseIdentifier = kReuseIdentifier);
  std::string className() const override { return "VXTrainingPlanWorkoutIntervalItemCell"; }
  void updateWithCellData(const VXWorkoutIntervalItemCellData& data);
  void showSeparator();
  void hideSeparator();
  void layoutSubviews() override;
  std::weak_ptr<platform::ui::Label> repetitionLabel, durationLabel, intensityLabel,
      descriptionLabel;
  std::weak_ptr<platform::ui::View> topHairlineView;
  // Distance of the labels from the top edge: 10, or 0 for an additional row.
  double referenceTopSpace = 10;
};
