/*
 * Fills the process-wide nib registry so that the training screens can be created by name. The
 * workout visualization nib, the interval and training plan screens and the run selection nib
 * register themselves through their own calls; the workout storyboard is assembled here from scene
 * factories and segues and then handed over as a whole. The scene names and segue identifiers are
 * the contract with the view controllers, which perform segues by these strings.
 */
#include "src/screens/training/vx_workout_storyboards.h"

#include <memory>

#include "platform/ui/nib_registry.h"
#include "src/screens/training/vx_interval_detail_view_controller.h"
#include "src/screens/training/vx_interval_item_view_controller.h"
#include "src/screens/training/vx_interval_overview_view_controller.h"
#include "src/screens/training/vx_interval_screens.h"
#include "src/screens/training/vx_interval_zones_setting_view_controller.h"
#include "src/screens/training/vx_select_a_run_view_controller.h"
#include "src/screens/training/vx_training_plan_screens.h"
#include "src/screens/training/vx_training_plan_shop_view_controller.h"
#include "src/screens/training/vx_training_plans_view_controller.h"
#include "src/screens/training/vx_user_plan_detail_view_controller.h"
#include "src/screens/training/vx_user_plan_workout_detail_view_controller.h"
#include "src/screens/training/vx_user_plan_workout_interval_detail_view_controller.h"
#include "src/screens/training/vx_workout_overview_view_controller.h"
#include "src/screens/training/vx_workout_type_list_view_controller.h"
#include "src/screens/training/vx_workout_types_view_controller.h"
#include "src/screens/training/vx_workout_visualization_view_controller.h"

void VXRegisterWorkoutScreens() {
  VXWorkoutVisualizationViewController::registerNib();
  VXRegisterIntervalScreens();
  VXRegisterTrainingPlanScreens();
  VXSelectARunViewController::registerNib();
  auto& registry = platform::ui::NibRegistry::shared();
  // This check guards just the storyboard built below; the four registrations above have already
  // run by the time it returns early.
  if (registry.hasStoryboard(kVXWorkoutStoryboardName))
    return;
  platform::ui::StoryboardDescription workout;
  workout.initialScene = VXWorkoutOverviewViewController::kSceneName;
  workout.scenes[VXWorkoutOverviewViewController::kSceneName] = [] {
    return std::make_shared<VXWorkoutOverviewViewController>();
  };
  workout.scenes[VXWorkoutTypesViewController::kSceneName] = [] {
    return std::make_shared<VXWorkoutTypesViewController>();
  };
  workout.scenes[VXWorkoutTypeListViewController::kSceneName] = [] {
    return std::make_shared<VXWorkoutTypeListViewController>();
  };
  // These four identifiers must equal the segue strings in the goal type chooser's row table,
  // which performs them and then finds the workout type by them.
  for (const char* segue : {"OpenWorkoutTypeDurationAndDistance", "OpenWorkoutTypeDistance",
                            "OpenWorkoutTypeDuration", "OpenWorkoutTypeCalories"})
    workout.segues.push_back({segue, VXWorkoutTypesViewController::kSceneName,
                              VXWorkoutTypeListViewController::kSceneName});
  // The target pace segue after this one skips the chooser, so the chooser's prepareForSegue does
  // not set workoutType on that path.
  workout.segues.push_back({"OpenWorkoutTypes", VXWorkoutOverviewViewController::kSceneName,
                            VXWorkoutTypesViewController::kSceneName});
  workout.segues.push_back({"OpenWorkoutTypeListTargetPace",
                            VXWorkoutOverviewViewController::kSceneName,
                            VXWorkoutTypeListViewController::kSceneName});
  registry.registerStoryboard(kVXWorkoutStoryboardName, std::move(workout));
}
