#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "src/session/vx_session_aware_object.h"
#include "src/session/vx_speed_module.h"
#include "src/voice/vx_audio_session_module.h"
#include "src/workouts/vx_workout_constants.h"
#include "src/workouts/vx_workout_progress_controller.h"

class VXDatabaseWorkout;

// Runs the workout chosen for a session: attaches it (a copy of a template) to the session and
// recomputes its progress on every session-duration tick until it is done or the session
// resets; picks an unfinished workout up again after a restart. Main thread.
class VXWorkoutModule : public VXSessionAwareObject {
  VX_MODULE(VXWorkoutModule, VX_DEPENDENCY(speedModule), VX_DEPENDENCY(audioSessionModule))

 public:
  VXWorkoutModule();
  ~VXWorkoutModule() override;
  bool setSharedModule(const std::shared_ptr<VXFrameworkModule>& instance) override {
    return setSharedInstance(instance);
  }

  std::weak_ptr<VXSpeedModule> speedModule;
  std::weak_ptr<VXAudioSessionModule> audioSessionModule;

  const std::shared_ptr<VXWorkoutProgressController>& progressController() const {
    return progressController_;
  }
  std::shared_ptr<VXWorkoutProgress> currentProgress() const {
    return progressController_->currentProgress();
  }
  // Stored templates of the type (attached to no session), by sortOrder.
  std::vector<std::shared_ptr<VXDatabaseWorkout>> workoutsForType(std::int64_t type);

  bool checkForCorrectConfiguration() override;
  void frameworkDidFinishStartup() override;

  void sessionWillStart(const platform::Notification& n) override;
  void sessionDidStart(const platform::Notification& n) override;
  void sessionWillResumeOld(const platform::Notification& n) override;
  void sessionDidResumeOld(const platform::Notification& n) override;
  void sessionWillDelete(const platform::Notification& n) override;
  void sessionDidReset(const platform::Notification& n) override;

  static void setupDefaultSettingsValue();
  // One speed-zone constraint per distance or duration item of a slow, medium or fast
  // intensity; constraints already there stay.
  static void writeConstraintValuesIntoWorkout(VXDatabaseWorkout& workout);
  void calculateProgress() { progressController_->calculateProgress(); }
  void registerToSessionDurationUpdate(bool observe);
  bool isObservingSessionDurationUpdate() const { return observingTick_; }

 private:
  std::shared_ptr<VXWorkoutProgressController> progressController_;
  bool observingTick_ = false;
};
