#pragma once

#include <memory>
#include <string>

#include "platform/ui/controls/button.h"
#include "platform/ui/controls/image_view.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/layout/layout_constraint.h"
#include "src/uikit/controllers/vx_kestravon_base_view_controller.h"

class VXDatabaseTrainingPlanCategory;
class VXDatabaseTrainingPlanDay;
class VXDatabaseWorkout;
class VXImageLoader;

// The workout of one training-plan day with a single step: icon, title with intensity, pace
// target, description and "Select this training".
class VXUserPlanWorkoutDetailViewController : public VXKestravonBaseViewController {
 public:
  static constexpr const char* kSceneName = "VXUserPlanWorkoutDetailViewController";
  std::string className() const override { return "VXUserPlanWorkoutDetailViewController"; }
  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;

  void startButtonTapped();
  // What both plan workout screens do on "Select this training".
  static void startWorkout(platform::ui::ViewController& screen,
                           VXDatabaseWorkout& workout,
                           long contextType);
  // Where the description starts in the panel while the pace line is shown.
  static constexpr double kDescriptionTop = 70;

  std::shared_ptr<VXDatabaseTrainingPlanDay> trainingDay;
  long contextType = 0;
  std::shared_ptr<VXDatabaseWorkout> workout;
  std::shared_ptr<VXDatabaseTrainingPlanCategory> category;
  std::weak_ptr<platform::ui::View> descriptionView;
  std::weak_ptr<platform::ui::ImageView> iconImageView;
  std::weak_ptr<platform::ui::Label> workoutTitleLabel, paceLabel, descriptionLabel,
      repetitionsLabel;
  std::weak_ptr<platform::ui::Button> startButton;
  std::weak_ptr<platform::ui::LayoutConstraint> descriptionViewHeightConstraint,
      descriptionLabelHeightConstraint;

 private:
  void buildView();
  void initialize();
  void styleUI();
  void localizeUI();
  void updatePanelHeight();
  std::shared_ptr<VXImageLoader> iconLoader_;
  platform::ui::LayoutConstraintPtr descriptionTop_;
};
