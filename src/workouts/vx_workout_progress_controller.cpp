/*
 * Carries a workout through its items while a session runs. The session calls load the workout and
 * prepare the voice controller; calculateProgress then measures the session through a calculator,
 * fills the shared progress record, and either reports it or moves on to the next item. The
 * record's index decides which item both the calculators and the voice cues work on, so index,
 * target value and cue list change in that order. Without a progress record and a session
 * calculateProgress returns at once, so a session has to be taken first. Results leave through
 * notifications.
 */
#include "src/workouts/vx_workout_progress_controller.h"

#include <algorithm>

#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/database/objects/vx_database_workout.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/framework/settings/vx_settings.h"
#include "src/voice/vx_audio_session_module.h"
#include "src/voice/vx_voice_notifications.h"
#include "src/workouts/vx_workout_constants.h"
#include "src/workouts/vx_workout_log.h"

std::shared_ptr<VXWorkoutProgressController> VXWorkoutProgressController::create() {
  // The voice controller takes a weak pointer back to this object, so it can be made only once a
  // shared_ptr owns the controller, and the two do not keep each other alive.
  std::shared_ptr<VXWorkoutProgressController> controller(new VXWorkoutProgressController());
  controller->factory_ = std::make_shared<VXWorkoutProgressCalculatorFactory>();
  controller->currentProgress_ = std::make_shared<VXWorkoutProgress>();
  controller->vfbController_ = std::make_shared<VXWorkoutVoiceFeedbackController>(controller);
  return controller;
}

void VXWorkoutProgressController::setAudioSessionModule(
    const std::shared_ptr<VXAudioSessionModule>& module) {
  // Kept here as well as passed on, because enableDisableVFB builds new voice controllers that
  // need the same module.
  audioSessionModule_ = module;
  if (vfbController_)
    vfbController_->audioSessionModule = module;
}

// Drops the previous workout before looking for a new one, so a session without a workout leaves
// workout_ null and items_ empty. Callers test workout_ to learn which case they got.
void VXWorkoutProgressController::takeSession(const std::shared_ptr<VXDatabaseSession>& session) {
  currentSession_ = session;
  workout_.reset();
  items_.clear();
  if (!session)
    return;
  auto workout = session->workout();
  if (workout && *workout) {
    workout_ = *workout;
    items_ = workout_->workoutItems();
  }
}

std::shared_ptr<VXDatabaseWorkoutItem> VXWorkoutProgressController::workoutItemAtIndex(
    int index) const {
  // With 4 items, indexes 0 to 3 are valid and 4 or -1 gives nullptr, which calculateProgress
  // takes as the end of the workout.
  if (index < 0 || static_cast<size_t>(index) >= items_.size())
    return nullptr;
  return items_[static_cast<size_t>(index)];
}

std::shared_ptr<VXDatabaseWorkoutItem> VXWorkoutProgressController::currentWorkoutItem() const {
  return currentProgress_ ? workoutItemAtIndex(currentProgress_->currentWorkoutItemIndex) : nullptr;
}

// Reads the setting afresh on each start or resume. When it is on, a new voice controller replaces
// the old one, whose delayed follow-ups are cancelled first; when it is off, the pointer becomes
// null, hence the null checks around its uses.
void VXWorkoutProgressController::enableDisableVFB() {
  if (VXSettings::settings()->get(settings::vfbSayWorkout)) {
    if (vfbController_)
      vfbController_->cancelDelayedActions();
    vfbController_ = std::make_shared<VXWorkoutVoiceFeedbackController>(
        std::static_pointer_cast<VXWorkoutProgressController>(shared_from_this()));
    vfbController_->audioSessionModule = audioSessionModule_;
  } else {
    vfbController_.reset();
  }
}

// Leaves currentProgress_ null, so whoever starts the next run has to create a record. The modules
// and the voice controller survive.
void VXWorkoutProgressController::reset() {
  currentProgress_.reset();
  currentSession_.reset();
  workout_.reset();
  items_.clear();
  factory_->clearCache();
}

void VXWorkoutProgressController::sessionWillStart(
    const std::shared_ptr<VXDatabaseSession>& session) {
  if (!session)
    return;
  auto workout = session->workout();
  if (!workout || !*workout)
    return;
  // Runs after the workout check, so a session without a workout leaves the current state alone,
  // and before takeSession, whose results it would otherwise wipe.
  reset();
  takeSession(session);
  // The cue list is built from the current item, which is looked up through this record, so the
  // record must exist first.
  currentProgress_ = std::make_shared<VXWorkoutProgress>();
  enableDisableVFB();
  if (vfbController_)
    vfbController_->createWorkoutEventArrays();
}

void VXWorkoutProgressController::sessionDidStart(
    const std::shared_ptr<VXDatabaseSession>& session) {
  if (!session || !workout_)
    return;
  if (vfbController_)
    vfbController_->giveVFBForNewWorkoutItem(currentWorkoutItem());
}

void VXWorkoutProgressController::sessionWillResumeOld(
    const std::shared_ptr<VXDatabaseSession>& session) {
  if (!session)
    return;
  takeSession(session);
  if (!workout_)
    return;
  // An existing record is kept, unlike in sessionWillStart, so a resumed workout goes on from its
  // saved item index.
  if (!currentProgress_)
    currentProgress_ = std::make_shared<VXWorkoutProgress>();
  enableDisableVFB();
  if (vfbController_)
    vfbController_->createWorkoutEventArrays();
}

void VXWorkoutProgressController::sessionDidResumeOld() {
  if (workout_)
    calculateProgress();
}

void VXWorkoutProgressController::sessionDidReset() {
  reset();
  platform::NotificationCenter::defaultCenter().post(
      kNotifyUnlockVoiceFeedbackQueueForHighPriorityTexts);
  // The delayed deactivation and unlock are cancelled below, so the unlock above and this call do
  // their work now.
  if (auto audio = audioSessionModule_.lock())
    audio->setInActive();
  if (vfbController_) {
    vfbController_->cancelDelayedActions();
    vfbController_->clearWorkoutEventArrays();
  }
}

void VXWorkoutProgressController::resumeToLastProgress(
    const std::shared_ptr<VXDatabaseSession>& session) {
  if (!session)
    return;
  takeSession(session);
  if (!workout_ || !currentProgress_)
    return;
  // A finished workout just gets its item pointer refreshed from the newly loaded items;
  // recalculating is left to unfinished ones.
  if (currentProgress_->workoutDone)
    currentProgress_->currentWorkoutItem = currentWorkoutItem();
  else
    calculateProgress();
}

void VXWorkoutProgressController::notifyUIAboutProgressChanged() {
  if (!currentProgress_)
    return;
  notifications::postNotificationName(kNotifyVXWorkoutModuleWorkoutProgressChanged,
                                      platform::Value(currentProgress_));
}

void VXWorkoutProgressController::notifyUIAboutProgressChangedOnMainThread() {
  // The queued block holds the controller weakly and reads the progress record when it runs, so it
  // does nothing if the controller is gone or has been reset by then.
  std::weak_ptr<VXWorkoutProgressController> weak =
      std::static_pointer_cast<VXWorkoutProgressController>(shared_from_this());
  platform::RunLoop::main().post([weak] {
    if (auto self = weak.lock())
      self->notifyUIAboutProgressChanged();
  });
}

void VXWorkoutProgressController::queueIndexChanged() {
  auto progress = currentProgress_;
  // The block keeps the record alive but reads the index when it runs. If one tick moves the index
  // from 2 to 5, three notifications go out and each carries 5.
  platform::RunLoop::main().post([progress] {
    notifications::postNotificationName(kNotifyVXWorkoutModuleWorkoutItemIndexChanged,
                                        platform::Value(progress->currentWorkoutItemIndex));
  });
}

void VXWorkoutProgressController::queueDone() {
  auto progress = currentProgress_;
  platform::RunLoop::main().post([progress] {
    notifications::postNotificationName(kNotifyVXWorkoutModuleWorkoutDone,
                                        platform::Value(progress->isWorkoutSuccess()));
  });
}

void VXWorkoutProgressController::ensureProperRemainingValues(VXWorkoutProgress& p) {
  p.currentRemainingValue = std::max(p.currentRemainingValue, 0.0f);
  p.currentSecondaryRemainingValue = std::max(p.currentSecondaryRemainingValue, 0.0f);
}

// Caps the top end only: 1.07 becomes 1, while a negative progress stays as it is.
void VXWorkoutProgressController::ensureProperProgressValueRange(VXWorkoutProgress& p) {
  p.userProgress = std::min(p.userProgress, 1.0f);
  p.ghostProgress = std::min(p.ghostProgress, 1.0f);
}

void VXWorkoutProgressController::calculateProgress() {
  // A loop, not a call per completed item: a finished ghost run passes hundreds of splits in
  // one tick.
  for (;;) {
    // Read again on each pass, and the local pointer keeps the record alive for the rest of the
    // pass even if the member is reset.
    auto progress = currentProgress_;
    if (!progress || progress->workoutDone || !currentSession_)
      return;
    auto item = currentWorkoutItem();
    progress->currentWorkoutItem = item;
    if (!item) {
      // No items, or a restored index past them (the stored workout changed): nothing to run.
      VXWorkoutLogWarning("workout has no item at index " +
                          std::to_string(progress->currentWorkoutItemIndex) + "; ended");
      // Marking the workout done makes later ticks stop at the guard above instead of warning and
      // announcing the end again.
      progress->workoutDone = true;
      progress->workoutSuccess = false;
      queueDone();
      return;
    }
    auto self = std::static_pointer_cast<VXWorkoutProgressController>(shared_from_this());
    auto calculator = factory_->calculatorForWorkoutType(workout_->workoutType(), self);
    // Without a calculator the record keeps its earlier values, but the UI is still told.
    if (!calculator) {
      notifyUIAboutProgressChangedOnMainThread();
      return;
    }
    const auto& session = *currentSession_;
    progress->userProgress = calculator->calculateCurrentProgress(*item, session);
    progress->ghostProgress = calculator->calculateGhostProgress(*item, session);
    progress->currentUserValue = calculator->calculateCurrentUserValue(*item, session);
    // Remaining values are derived from the user values just stored, so those are computed first.
    progress->currentRemainingValue =
        calculator->calculateRemainingUserValue(*item, progress->currentUserValue, session);
    progress->currentSecondaryUserValue =
        calculator->calculateSecondaryCurrentUserValue(*item, session);
    progress->currentSecondaryRemainingValue = calculator->calculateSecondaryRemainingUserValue(
        *item, progress->currentSecondaryUserValue, session);
    ensureProperRemainingValues(*progress);
    // An endless item leaves here, before the cap, the cue check and the completion test, so
    // progress cannot end it.
    if (calculator->isEndlessWorkoutItem(*item)) {
      notifyUIAboutProgressChangedOnMainThread();
      return;
    }
    ensureProperProgressValueRange(*progress);
    // Whichever of user and ghost gets to 1 first completes the item: user 0.8 with ghost 1.0
    // moves on.
    if (std::max(progress->userProgress, progress->ghostProgress) < 1.0f) {
      if (vfbController_)
        vfbController_->checkWorkoutEventsForAction();
      notifyUIAboutProgressChangedOnMainThread();
      return;
    }
    // Called directly, because a queued call would run after the loop and find the record already
    // on a later item.
    notifyUIAboutProgressChanged();
    const int next = progress->currentWorkoutItemIndex + 1;
    if (static_cast<size_t>(next) < items_.size()) {
      progress->currentWorkoutItemIndex = next;
      // Must be set before the cue list is rebuilt, since nextIntervalAtTargetValue adds the new
      // item's value to it.
      progress->lastWorkoutItemTargetValue =
          calculator->setNextWorkoutItemTargetValue(*item, session, next);
      if (vfbController_) {
        vfbController_->giveVFBForNewWorkoutItem(currentWorkoutItem());
        vfbController_->createWorkoutEventArrays();
      }
      queueIndexChanged();
      continue;
    }
    progress->workoutDone = true;
    // Stored before the success cue and queueDone, which both report the outcome.
    progress->workoutSuccess = calculator->checkWorkoutSuccess(*item, session);
    if (vfbController_) {
      vfbController_->giveVFBForWorkoutDone();
      if (calculator->shouldPlayWorkoutSuccessVFB())
        vfbController_->giveVFBForWorkoutSuccess(progress->isWorkoutSuccess());
    }
    queueDone();
    return;
  }
}
