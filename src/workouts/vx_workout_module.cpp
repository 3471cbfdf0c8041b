/*
 * Ties a workout to the life of a session. Starting a session attaches the selected workout, hands
 * the session to the progress controller and turns on the duration tick, and each tick then calls
 * calculateProgress(). The tick goes off on the workout-done notification and on a reset; a
 * resumed session gets it back unless its workout is already done. Four fields of the controller's
 * progress record are registered for automatic saving. The start, resume and delete handlers call
 * the base class first and leave early when there is no workout to act on.
 */
#include "src/workouts/vx_workout_module.h"

#include "platform/coredata/predicate.h"
#include "src/database/core/vx_database.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/database/objects/vx_database_user.h"
#include "src/database/objects/vx_database_workout.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/framework/settings/vx_settings.h"
#include "src/session/vx_session_module.h"
#include "src/session/vx_session_start_parameters.h"

namespace {

// The lambdas registered beside these names do the reading and writing, so renaming a C++ member
// does not affect them. Changing a string would cut the field off from a value saved under the old
// name.
constexpr const char* kSavedIndex = "progressController.currentProgress.currentWorkoutItemIndex";
constexpr const char* kSavedTarget =
    "progressController.currentProgress.lastWorkoutItemTargetValue";
constexpr const char* kSavedDone = "progressController.currentProgress.workoutDone";
constexpr const char* kSavedSuccess = "progressController.currentProgress.workoutSuccess";

// Folds a null session, an empty result and a null pointer inside the result into one nullptr, so
// the handlers need a single test.
std::shared_ptr<VXDatabaseWorkout> workoutOf(const std::shared_ptr<VXDatabaseSession>& session) {
  if (!session)
    return nullptr;
  auto workout = session->workout();
  return workout ? *workout : nullptr;
}

}  // namespace

VXWorkoutModule::VXWorkoutModule() : progressController_(VXWorkoutProgressController::create()) {
  setupDefaultSettingsValue();
  // A record that is gone reads as nil and takes nothing.
  auto field = [this](auto member) {
    // The record is fetched again at every call instead of being captured, so the pair follows the
    // controller if it replaces its record.
    return std::make_pair(
        [this, member]() -> platform::Value {
          auto p = progressController_->currentProgress();
          return p ? platform::Value((*p).*member) : platform::Value();
        },
        [this, member](const platform::Value& v) {
          auto p = progressController_->currentProgress();
          if (!p)
            return;
          using T = std::remove_reference_t<decltype((*p).*member)>;
          // The member's type picks the conversion at compile time: the two flags take the bool
          // branch, lastWorkoutItemTargetValue the float branch and currentWorkoutItemIndex the
          // integer cast.
          if constexpr (std::is_same_v<T, bool>)
            (*p).*member = v.boolValue();
          else if constexpr (std::is_same_v<T, float>)
            (*p).*member = v.floatValue();
          else
            (*p).*member = static_cast<T>(v.integerValue());
        });
  };
  auto index = field(&VXWorkoutProgress::currentWorkoutItemIndex);
  registerAutoSavedProperty(kSavedIndex, index.first, index.second);
  auto target = field(&VXWorkoutProgress::lastWorkoutItemTargetValue);
  registerAutoSavedProperty(kSavedTarget, target.first, target.second);
  auto done = field(&VXWorkoutProgress::workoutDone);
  registerAutoSavedProperty(kSavedDone, done.first, done.second);
  auto success = field(&VXWorkoutProgress::workoutSuccess);
  registerAutoSavedProperty(kSavedSuccess, success.first, success.second);
  // Registered once for the module's lifetime. It has its own notification name, so switching the
  // tick off does not remove it and it also serves later sessions.
  notifications::addObserver(
      this, kNotifyVXWorkoutModuleWorkoutDone,
      [this](const platform::Notification&) { registerToSessionDurationUpdate(false); });
}

VXWorkoutModule::~VXWorkoutModule() {
  // The handlers capture a raw this pointer, so none of them may outlive the module.
  notifications::removeObserver(this);
}

void VXWorkoutModule::setupDefaultSettingsValue() {
  auto defaults = VXSettings::defaults();
  // The zones join without a gap: slow ends at 2.7777777 where medium begins, and medium ends at
  // 3.6388888 where fast begins. A shared bound has to be changed in both places.
  defaults->set(settings::slowLowBoundSpeed, 2.0555556f);
  defaults->set(settings::slowHighBoundSpeed, 2.7777777f);
  defaults->set(settings::mediumLowBoundSpeed, 2.7777777f);
  defaults->set(settings::mediumHighBoundSpeed, 3.6388888f);
  defaults->set(settings::fastLowBoundSpeed, 3.6388888f);
  defaults->set(settings::fastHighBoundSpeed, 4.6388888f);
  defaults->set(settings::vfbSayWorkout, true);
  defaults->set(settings::vfbSayWorkoutIntervalTargets, true);
}

bool VXWorkoutModule::checkForCorrectConfiguration() {
  // Only the speed module is required; an absent audio session module does not fail the check.
  return speedModule.lock() != nullptr;
}

std::vector<std::shared_ptr<VXDatabaseWorkout>> VXWorkoutModule::workoutsForType(
    std::int64_t type) {
  // Copies made for a session carry a sessionObjectId and drop out here. A predicate that does not
  // parse and a fetch without a result both give an empty list, so callers cannot tell them from a
  // type with no templates.
  auto predicate = platform::coredata::Predicate::parse(
      "workoutTypeEnum == %@ && sessionObjectId == nil", {platform::Value(type)});
  if (!predicate)
    return {};
  auto found = VXDatabaseWorkout::findAllByPredicate(*predicate, "sortOrder", true);
  return found ? *found : std::vector<std::shared_ptr<VXDatabaseWorkout>>{};
}

void VXWorkoutModule::registerToSessionDurationUpdate(bool observe) {
  // Removing first keeps a single tick observer however often this is called with true; otherwise
  // one tick would recompute the progress several times.
  notifications::removeObserver(this, kNotifySessionDurationUpdate);
  observingTick_ = observe;
  if (observe)
    notifications::addObserver(this, kNotifySessionDurationUpdate,
                               [this](const platform::Notification&) { calculateProgress(); });
}

// Does not look for an earlier zone, so a second call on the same workout would give each matching
// item another one. sessionWillStart() calls it once, on a fresh copy.
void VXWorkoutModule::writeConstraintValuesIntoWorkout(VXDatabaseWorkout& workout) {
  auto settings = VXSettings::settings();
  for (const auto& item : workout.workoutItems()) {
    const auto type = item->itemType();
    if (type != VXWorkoutItemTypeDistance && type != VXWorkoutItemTypeDuration)
      continue;
    const VXSettingsKey<float>* low = nullptr;
    const VXSettingsKey<float>* high = nullptr;
    switch (item->intensity()) {
      case VXWorkoutIntensityFast:
        low = &settings::fastLowBoundSpeed;
        high = &settings::fastHighBoundSpeed;
        break;
      case VXWorkoutIntensitySteady:
        low = &settings::mediumLowBoundSpeed;
        high = &settings::mediumHighBoundSpeed;
        break;
      case VXWorkoutIntensitySlow:
        low = &settings::slowLowBoundSpeed;
        high = &settings::slowHighBoundSpeed;
        break;
      default:
        continue;
    }
    // Read as a raw value so that an unset bound can be told from 0. Without a low bound the item
    // gets no zone; without a high bound the zone is open at the top.
    const auto lowValue = settings->objectForKey(low->name());
    if (lowValue.isNull())
      continue;
    const auto highValue = settings->objectForKey(high->name());
    item->addWorkoutItemConstraint(VXDatabaseWorkoutItemConstraint::createConstraintWithType(
        VXWorkoutConstraintTypeSpeedZone, lowValue.doubleValue(),
        highValue.isNull() ? std::nullopt : std::optional<double>(highValue.doubleValue())));
  }
}

void VXWorkoutModule::sessionWillStart(const platform::Notification& n) {
  VXSessionAwareObject::sessionWillStart(n);
  auto parameters = notifications::userObject(n).asObjectOf<VXSessionStartParameters>();
  auto selected = parameters ? parameters->value(kStartKeySelectedWorkout) : nullptr;
  auto session = currentSession();
  if (!selected || !session)
    return;
  std::shared_ptr<VXDatabaseWorkout> workout = selected;
  // A template is copied because the steps below change it and bind it to this session. Training
  // plan workouts and ghost runs are attached as they are, so they also skip the speed zones
  // written here.
  if (!selected->belongsToTrainingPlan() && selected->workoutType() != VXWorkoutTypeGhostRun) {
    workout = selected->deepCopyObject();
    if (!workout)
      return;
    workout->setIsDefault(false);
    if (workout->workoutType() == VXWorkoutTypeInterval)
      writeConstraintValuesIntoWorkout(*workout);
  }
  // If the workout cannot be attached, neither the controller nor the tick is started, and the
  // session runs without one.
  if (!session->setWorkout(workout))
    return;
  (void)workout->save();
  progressController_->sessionWillStart(session);
  registerToSessionDurationUpdate(true);
}

void VXWorkoutModule::sessionDidStart(const platform::Notification& n) {
  VXSessionAwareObject::sessionDidStart(n);
  auto session = currentSession();
  if (!workoutOf(session))
    return;
  progressController_->sessionDidStart(session);
  // Gives a first result right away instead of leaving the progress uncomputed until the first
  // tick.
  calculateProgress();
}

void VXWorkoutModule::sessionWillResumeOld(const platform::Notification& n) {
  VXSessionAwareObject::sessionWillResumeOld(n);
  auto session = currentSession();
  if (workoutOf(session))
    progressController_->sessionWillResumeOld(session);
}

void VXWorkoutModule::sessionDidResumeOld(const platform::Notification& n) {
  VXSessionAwareObject::sessionDidResumeOld(n);
  auto session = currentSession();
  if (!workoutOf(session))
    return;
  progressController_->sessionDidResumeOld();
  auto progress = currentProgress();
  // Without a progress record nothing says the workout is done, so the tick is turned on in that
  // case too.
  registerToSessionDurationUpdate(!(progress && progress->isWorkoutDone()));
}

void VXWorkoutModule::sessionWillDelete(const platform::Notification& n) {
  VXSessionAwareObject::sessionWillDelete(n);
  auto session = currentSession();
  // Fetched before the detach below, because afterwards the session no longer leads to the workout
  // that has to be saved.
  auto workout = workoutOf(session);
  if (!workout || !workout->belongsToTrainingPlan())
    return;
  if (session->setWorkout(nullptr))
    (void)workout->save();
}

void VXWorkoutModule::sessionDidReset(const platform::Notification& n) {
  VXSessionAwareObject::sessionDidReset(n);
  progressController_->sessionDidReset();
  registerToSessionDurationUpdate(false);
}

void VXWorkoutModule::frameworkDidFinishStartup() {
  // The modules go in before any resume: a pace calculator copies the controller's speed module
  // when it is made and is then cached, so a later change would not reach it.
  progressController_->setSpeedModule(speedModule.lock());
  progressController_->setAudioSessionModule(audioSessionModule.lock());
  auto module = sessionModule();
  if (!module || !module->sessionIsActive())
    return;
  auto session = module->currentSession();
  if (workoutOf(session))
    progressController_->resumeToLastProgress(session);
}
