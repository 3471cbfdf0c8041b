/*
 * Describes the plan storyboard in code: which view controller each scene name builds and which
 * segues lead from one scene to the next. The description is put together locally and handed to
 * the shared nib registry in one piece. Screens then move on by segue identifier through the small
 * helper, which adds the storyboard's name for them. Registration has to come before the first
 * such segue, since the names are looked up in what was registered.
 */
#include "src/screens/training/vx_training_plan_screens.h"

#include <memory>

#include "platform/ui/nib_registry.h"
#include "src/screens/training/vx_training_layout.h"
#include "src/screens/training/vx_training_plan_shop_view_controller.h"
#include "src/screens/training/vx_training_plans_view_controller.h"
#include "src/screens/training/vx_user_plan_detail_view_controller.h"
#include "src/screens/training/vx_user_plan_workout_detail_view_controller.h"
#include "src/screens/training/vx_user_plan_workout_interval_detail_view_controller.h"

// Whatever the shared helper returns is dropped here, so a caller gets no answer about the segue.
void VXTrainingPlanPerformSegue(platform::ui::ViewController& source,
                                const std::shared_ptr<platform::ui::ViewController>& self,
                                const std::string& identifier) {
  (void)VXTrainingPerformSegue(source, self, kVXTrainingPlanStoryboardName, identifier, self);
}

void VXRegisterTrainingPlanScreens() {
  auto& registry = platform::ui::NibRegistry::shared();
  // A repeated call returns here and leaves the registered board as it is.
  if (registry.hasStoryboard(kVXTrainingPlanStoryboardName))
    return;
  using platform::ui::SegueKind;
  platform::ui::StoryboardDescription board;
  board.initialScene = VXTrainingPlansViewController::kSceneName;
  // Scenes are factories: each run builds a new controller, so nothing carries over from an
  // earlier opening.
  board.scenes[VXTrainingPlansViewController::kSceneName] = [] {
    return std::make_shared<VXTrainingPlansViewController>();
  };
  board.scenes[VXUserPlanDetailViewController::kSceneName] = [] {
    return std::make_shared<VXUserPlanDetailViewController>();
  };
  board.scenes[VXUserPlanWorkoutDetailViewController::kSceneName] = [] {
    return std::make_shared<VXUserPlanWorkoutDetailViewController>();
  };
  board.scenes[VXUserPlanWorkoutIntervalDetailViewController::kSceneName] = [] {
    return std::make_shared<VXUserPlanWorkoutIntervalDetailViewController>();
  };
  board.scenes[VXTrainingPlanShopViewController::kSceneName] = [] {
    return std::make_shared<VXTrainingPlanShopViewController>();
  };
  // The order is identifier, source scene, destination scene, kind. Screens pass the identifier as
  // plain text, so a renamed one must change at its callers too.
  board.segues.push_back({"OpenUserPlanDetails", VXTrainingPlansViewController::kSceneName,
                          VXUserPlanDetailViewController::kSceneName, SegueKind::Show});
  board.segues.push_back({"OpenShopPlans", VXTrainingPlansViewController::kSceneName,
                          VXTrainingPlanShopViewController::kSceneName, SegueKind::Show});
  board.segues.push_back({"OpenUserPlanWorkoutDetail", VXUserPlanDetailViewController::kSceneName,
                          VXUserPlanWorkoutDetailViewController::kSceneName, SegueKind::Show});
  board.segues.push_back(
      {"OpenUserPlanWorkoutIntervalDetail", VXUserPlanDetailViewController::kSceneName,
       VXUserPlanWorkoutIntervalDetailViewController::kSceneName, SegueKind::Show});
  registry.registerStoryboard(kVXTrainingPlanStoryboardName, std::move(board));
}
