#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/notification_center.h"
#include "platform/graphics/color.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/layout/layout_constraint.h"
#include "platform/ui/view_controller.h"
#include "src/framework/settings/vx_settings.h"
#include "src/screens/training/vx_workout_page_texts.h"

class VXDatabaseWorkout;
class VXDatabaseWorkoutItem;
class VXIntervalWorkoutVisualizationViewController;
class VXWorkoutProgress;

// The workout page of the live session screen: before a session the workout selected for the
// next one, during it the running workout's progress (goal bar, distance-and-time bars, target
// pace band or interval bars), and once the engine reports the workout done a result text.
// It only reads; everything comes from the workout engine's current progress. Main thread.
class VXWorkoutVisualizationViewController : public platform::ui::ViewController {
 public:
  static constexpr const char* kNibName = "VXWorkoutVisualizationViewController";
  static constexpr double kColorFadeDuration = 0.8;
  static constexpr double kProgressAnimationDuration = 1.0;

  // Registers the page's layout (once).
  static void registerNib();
  VXWorkoutVisualizationViewController();
  ~VXWorkoutVisualizationViewController() override;
  std::string className() const override { return "VXWorkoutVisualizationViewController"; }

  void viewDidLoad() override;
  // Room kept free at the top for what the host lays over it (a tab strip): the progress bar
  // and the header start below it.
  void setContentTopInset(double inset);
  double contentTopInset() const { return contentTopInset_; }
  void updateView();
  void notifyWorkoutFinished(std::optional<bool> success);
  void onMetricSettingChanged() { initializeFormatters(); }

  // The workout shown: the running session's, else the one selected for the next session.
  std::shared_ptr<VXDatabaseWorkout> workout() const;
  std::shared_ptr<VXDatabaseWorkoutItem> currentWorkoutItem() const;
  std::int64_t previousWorkoutType() const { return previousWorkoutType_; }
  bool isShowingFinished() const { return isShowingFinished_; }
  // The colour this page last gave itself.
  const std::optional<platform::graphics::Color>& currentPageColor() const {
    return currentPageColor_;
  }
  const std::shared_ptr<VXIntervalWorkoutVisualizationViewController>&
  intervalVisualizationController() const {
    return intervalVisualizationController_;
  }

  // Outlets.
  std::shared_ptr<platform::ui::View> additionalBackgroundView, firstProgressBar,
      secondProgressContainer, secondProgressBar, intervalVisualizationContainer, intervalDarkView,
      paceIndicatorContainerView, paceLeftRedBackgroundView, paceLeftYellowBackgroundView,
      paceGreenBackgroundView, paceRightYellowBackgroundView, paceRightRedBackgroundView,
      paceIndicatorView, paceDarkView;
  std::shared_ptr<platform::ui::Label> goalLabel, upperLabel, lowerLabel;
  platform::ui::LayoutConstraintPtr firstProgressBarWidthConstraint,
      secondProgressContainerHeightConstraint, secondProgressBarWidthConstraint,
      lowerLabelVerticalCenterConstraint, labelsVerticalSpaceConstraint,
      paceIndicatorViewLeadingSpaceConstraint, paceIndicatorWidthConstraint;
  // The tops of the progress bar and the header, moved by the content inset.
  platform::ui::LayoutConstraintPtr firstProgressBarTopConstraint, goalLabelTopConstraint;

 private:
  void initializeFormatters();
  void applyContentTopInset();
  void localizeUI();
  void styleUI();
  void registerNotifications();
  void setBackgroundColor(const std::optional<platform::graphics::Color>& color, bool animated);
  // The labels' colours for the page's colour: white where it reads, else dark.
  void fitLabelsToPageColor();
  void showContainers(bool pace, bool interval, double secondHeight);
  void updateForGoalWorkout(const VXWorkoutProgress& progress, bool running);
  void updateForDistanceAndTimeBasedWorkout(const VXDatabaseWorkout& workout,
                                            const VXWorkoutProgress& progress,
                                            bool running);
  void updateForPaceWorkout(const VXWorkoutProgress& progress, bool running);
  void updateForIntervalWorkout(const VXDatabaseWorkout& workout,
                                const VXWorkoutProgress& progress,
                                bool running);
  std::shared_ptr<VXWorkoutProgress> currentProgress() const;
  double pageWidth() const;

  std::shared_ptr<VXIntervalWorkoutVisualizationViewController> intervalVisualizationController_;
  VXWorkoutPageTexts texts_;
  std::int64_t previousWorkoutType_ = -1;
  bool isShowingFinished_ = false;
  double contentTopInset_ = 0;
  std::optional<platform::graphics::Color> currentPageColor_;
  std::vector<platform::ObserverToken> observers_;
  VXSettingsObserverToken metricObserver_;
};
