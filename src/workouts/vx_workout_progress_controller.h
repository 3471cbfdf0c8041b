/*
 * Declares the object that holds the state of one workout run: session, progress record, workout
 * and items. The session methods load or clear that state, calculateProgress advances it, and the
 * notify methods publish it. The voice controller reads the same state back through the public
 * getters.
 */
#pragma once

#include <memory>
#include <vector>

#include "platform/foundation/object.h"
#include "src/workouts/vx_workout_progress.h"
#include "src/workouts/vx_workout_progress_calculator.h"
#include "src/workouts/vx_workout_voice_feedback_controller.h"

class VXAudioSessionModule;
class VXDatabaseSession;
class VXDatabaseWorkout;
class VXDatabaseWorkoutItem;
class VXSpeedModule;

// Runs the current session's workout: on each calculation asks the workout type's calculator
// for the current item, fills the progress record, lets the cues fire, advances through the
// items and marks the workout done. Main thread only.
class VXWorkoutProgressController : public platform::Object {
 public:
  // The way to obtain an instance: the methods use shared_from_this(), which needs a shared_ptr
  // owner.
  static std::shared_ptr<VXWorkoutProgressController> create();

  // Null when no module was set or its owner has released it.
  std::shared_ptr<VXSpeedModule> speedModule() const { return speedModule_.lock(); }
  void setSpeedModule(const std::shared_ptr<VXSpeedModule>& module) { speedModule_ = module; }
  std::shared_ptr<VXAudioSessionModule> audioSessionModule() const {
    return audioSessionModule_.lock();
  }
  void setAudioSessionModule(const std::shared_ptr<VXAudioSessionModule>& module);

  // These getters return references to the members, so a later reset() changes what the caller
  // sees; copy the pointer to keep the object.
  const std::shared_ptr<VXDatabaseSession>& currentSession() const { return currentSession_; }
  const std::shared_ptr<VXWorkoutProgress>& currentProgress() const { return currentProgress_; }
  const std::shared_ptr<VXWorkoutProgressCalculatorFactory>& factory() const { return factory_; }
  const std::shared_ptr<VXWorkoutVoiceFeedbackController>& vfbController() const {
    return vfbController_;
  }
  // The session's workout and its items, read once per session.
  const std::shared_ptr<VXDatabaseWorkout>& currentWorkout() const { return workout_; }
  std::shared_ptr<VXDatabaseWorkoutItem> workoutItemAtIndex(int index) const;

  // Call on each tick; one call may complete several items.
  void calculateProgress();
  void resumeToLastProgress(const std::shared_ptr<VXDatabaseSession>& session);
  void sessionWillStart(const std::shared_ptr<VXDatabaseSession>& session);
  void sessionDidStart(const std::shared_ptr<VXDatabaseSession>& session);
  void sessionWillResumeOld(const std::shared_ptr<VXDatabaseSession>& session);
  void sessionDidResumeOld();
  void sessionDidReset();
  // Also leaves currentProgress() null until a session starts or resumes.
  void reset();
  std::shared_ptr<VXDatabaseWorkoutItem> currentWorkoutItem() const;

  void notifyUIAboutProgressChangedOnMainThread();
  void notifyUIAboutProgressChanged();

 private:
  VXWorkoutProgressController() = default;
  void takeSession(const std::shared_ptr<VXDatabaseSession>& session);
  void enableDisableVFB();
  void ensureProperRemainingValues(VXWorkoutProgress& progress);
  void ensureProperProgressValueRange(VXWorkoutProgress& progress);
  void queueIndexChanged();
  void queueDone();

  // Both modules are held weakly, so this controller does not extend their lives.
  std::weak_ptr<VXSpeedModule> speedModule_;
  std::weak_ptr<VXAudioSessionModule> audioSessionModule_;
  std::shared_ptr<VXDatabaseSession> currentSession_;
  std::shared_ptr<VXWorkoutProgress> currentProgress_;
  std::shared_ptr<VXWorkoutProgressCalculatorFactory> factory_;
  // Null while the vfbSayWorkout setting was off at the last start or resume.
  std::shared_ptr<VXWorkoutVoiceFeedbackController> vfbController_;
  std::shared_ptr<VXDatabaseWorkout> workout_;
  // Empty when the session has no workout; the progress record's index points into this list.
  std::vector<std::shared_ptr<VXDatabaseWorkoutItem>> items_;
};
