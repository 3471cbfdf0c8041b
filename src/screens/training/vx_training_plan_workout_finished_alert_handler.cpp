/*
 * Leads the user from a finished plan workout through a congratulation and an optional share
 * screen to the host's completion block. The state moves forward only: Idle, WaitingForIcon if
 * there is a category to ask, AlertShown, ShareScreenShown if sharing was chosen, Finished. Each
 * callback checks the state or goes through complete(), which is what keeps late or repeated
 * callbacks from acting twice. Asynchronous callbacks hold the handler weakly, so the host has to
 * keep it alive until the completion has run.
 */
#include "src/screens/training/vx_training_plan_workout_finished_alert_handler.h"

#include "platform/foundation/log.h"
#include "platform/foundation/run_loop.h"
#include "platform/graphics/image.h"
#include "platform/ui/navigation_controller.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/database/objects/vx_database_training_plan.h"
#include "src/database/objects/vx_database_workout.h"
#include "src/screens/training/vx_training_plan_alert_header_view.h"
#include "src/screens/training/vx_training_texts.h"
#include "src/sharing/controllers/vx_share_controllers.h"
#include "src/sharing/core/vx_share_handler.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/workouts/vx_training_plan_category_images.h"

namespace {
constexpr platform::graphics::Size kMinimumHeaderSize{305, 290};
}  // namespace

void VXTrainingPlanWorkoutFinishedAlertHandler::showTrainingPlanWorkoutFinishedAlertView(
    std::function<void()> completion) {
  // A handler serves one showing. A further call is ignored together with its completion, and the
  // first block stays in place.
  if (state_ != State::Idle)
    return;
  trainingPlanAlertHandlerCompletionBlock_ = std::move(completion);
  std::shared_ptr<VXDatabaseTrainingPlanWorkout> planWorkout;
  // The workout comes wrapped, so both an absent value and a null pointer are ruled out before it
  // is followed.
  if (session_)
    if (auto workout = session_->workout(); workout && *workout)
      planWorkout = (*workout)->trainingPlanWorkout();
  if (planWorkout)
    planWorkoutTitle_ = planWorkout->name();
  auto plan = planWorkout ? planWorkout->trainingPlan() : nullptr;
  auto category = plan ? plan->category() : nullptr;
  if (!category) {
    // Nothing to ask the icon of: the user is congratulated all the same, without an icon, so
    // that the after-session screen still follows.
    showAlertWithIcon(nullptr);
    return;
  }
  // Set before the load starts, because the callback is let through only in this state; an icon
  // delivered during the call would otherwise be dropped.
  state_ = State::WaitingForIcon;
  std::weak_ptr<VXTrainingPlanWorkoutFinishedAlertHandler> weak =
      sharedAs<VXTrainingPlanWorkoutFinishedAlertHandler>();
  VXTrainingPlanCategoryImages::loadImageWithSize150(
      *category, requester_, [weak](std::shared_ptr<platform::graphics::Image> icon) {
        // Showing the alert changes the state, so a second delivery finds AlertShown and is
        // ignored. A null icon still passes and gives a header without one.
        if (auto self = weak.lock(); self && self->state_ == State::WaitingForIcon)
          self->showAlertWithIcon(std::move(icon));
      });
}

void VXTrainingPlanWorkoutFinishedAlertHandler::showAlertWithIcon(
    std::shared_ptr<platform::graphics::Image> icon) {
  auto background = platform::graphics::Image::imageNamed("img_rating.jpg");
  // The header is as large as its picture; without one, as large as the icon and the band need.
  const auto size = background ? background->size() : kMinimumHeaderSize;
  header_ = std::make_shared<VXTrainingPlanAlertHeaderView>(
      platform::graphics::Rect(0, 0, size.width, size.height));
  header_->setImage(std::move(icon));
  header_->setClipsToBounds(true);
  header_->setBackgroundImage(background);
  header_->setTrainingPlanName(planWorkoutTitle_);
  header_->setTitle(VXTrainingLocalized("Congratulations"));
  header_->setMessage(VXTrainingLocalized("you have completed:"));

  // The handler is passed as the delegate, so closing the alert comes back through
  // alertViewDidCloseWithButtonType.
  alert_ = VXAlertView::make(header_, sharedAs<VXTrainingPlanWorkoutFinishedAlertHandler>(),
                             std::nullopt, std::nullopt, VXTrainingLocalized("Share"),
                             VXTrainingLocalized("Done"),
                             platform::graphics::Image::imageNamed("ic_close_x"));
  alert_->closeIconSize = {11, 11};
  alert_->closeIconEdgeInsets = {15, 0, 0, 15};
  alert_->darkenBackgroundAlpha = 0.6;
  if (auto sheet = VXStyleSheet::globalStyleSheet())
    alert_->alertViewBackgroundColor = sheet->colorWhite();
  // Set before the alert is shown, since a close is accepted only in this state.
  state_ = State::AlertShown;
  alert_->showWithAnimation(VXAlertViewAnimationInPlace);
}

void VXTrainingPlanWorkoutFinishedAlertHandler::alertViewDidCloseWithButtonType(
    VXAlertView&,
    unsigned buttonType) {
  // Takes the first close only: each branch below leaves AlertShown.
  if (state_ != State::AlertShown)
    return;
  // Any button type but Approve, so Done as well as the close icon, ends the flow without sharing.
  if (buttonType != VXAlertViewButtonTypeApprove) {
    complete();
    return;
  }
  auto handler = VXShareHandler::sharedInstance();
  // A share still under way refuses the new one; so do a switched-off sharing and the
  // application's veto. The after-session screen must open all the same.
  if (!handler || handler->state() != "Idle") {
    platform::logInfo("The share screen is busy; the plan session is not shared now");
    complete();
    return;
  }
  auto parameter = VXShareParameter::initWithControllerClass(
      VXShareControllerTrainingPlanSessionCompleted::controllerClass());
  parameter->set(share_parameter::session, session_);
  parameter->set(share_parameter::ignoreWorkout, false);
  std::weak_ptr<VXTrainingPlanWorkoutFinishedAlertHandler> weak =
      sharedAs<VXTrainingPlanWorkoutFinishedAlertHandler>();
  // The state changes before the call so that it already holds if the share handler calls back at
  // once.
  state_ = State::ShareScreenShown;
  // Completion is posted to the main run loop, so the host's next screen opens in a later turn and
  // not from inside the share handler's own callback.
  handler->showShareViewControllerWithParameter(parameter, [weak] {
    platform::RunLoop::main().post([weak] {
      if (auto self = weak.lock())
        self->complete();
    });
  });
  // No navigation controller after the call means that no share screen came up, so its dismissal
  // cannot be waited for. If the callback fires as well, the second complete() does nothing.
  if (!handler->shareViewNavigationController()) {
    platform::logInfo("No share screen was shown for the plan session");
    complete();
  }
}

void VXTrainingPlanWorkoutFinishedAlertHandler::complete() {
  if (state_ == State::Finished)
    return;
  state_ = State::Finished;
  // The member is emptied before the block runs. The block may therefore release this handler or
  // call back into it without running twice, and no member is touched after it.
  auto block = std::exchange(trainingPlanAlertHandlerCompletionBlock_, nullptr);
  if (block)
    block();
}
