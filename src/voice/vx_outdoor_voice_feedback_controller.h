#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/run_loop.h"
#include "src/metrics/heartrate/vx_heart_rate_module.h"
#include "src/session/vx_session_aware_object.h"
#include "src/voice/vx_voice_feedback_module.h"

class VXDatabaseSession;
class VXSettings;

// Coaches a running session aloud: its events, feedback every chosen number of minutes or
// distance (distance, duration, pace or speed of the last unit, calories, heart rate), a
// beep per kilometre or mile, and the summary of a finished session. It only composes
// sentences; the voice-feedback module speaks them.
class VXOutdoorVoiceFeedbackController : public VXSessionAwareObject {
  VX_MODULE(VXOutdoorVoiceFeedbackController,
            VX_DEPENDENCY(vfbModule),
            VX_DEPENDENCY(heartrateModule))

 public:
  VXOutdoorVoiceFeedbackController();
  ~VXOutdoorVoiceFeedbackController() override;
  bool setSharedModule(const std::shared_ptr<VXFrameworkModule>& instance) override {
    return setSharedInstance(instance);
  }

  std::weak_ptr<VXVoiceFeedbackModule> vfbModule;
  std::weak_ptr<VXHeartRateModule> heartrateModule;

  std::shared_ptr<VXSettings> settings() const;
  void playSessionSummaryForSession(const std::shared_ptr<VXDatabaseSession>& session);
  void activateFeedback();
  void deactivateFeedback();
  void startUpdateTimer();
  void stopUpdateTimer();
  void checkFeedback();
  void giveFeedback();
  void playIntervalBeep();
  void say(const std::string& sentence);
  float calculateSpeedForSession(const std::shared_ptr<VXDatabaseSession>& session);
  void shutdownModule() override;

  void sessionDidStart(const platform::Notification& n) override;
  void sessionDidResumeOld(const platform::Notification& n) override;
  void sessionWillPause(const platform::Notification& n) override;
  void sessionDidPause(const platform::Notification& n) override;
  void sessionDidResume(const platform::Notification& n) override;
  void sessionWillStop(const platform::Notification& n) override;
  void sessionDidStop(const platform::Notification& n) override;
  void sessionDidReset(const platform::Notification& n) override;

  std::int32_t lastTime() const { return lastTime_; }
  float lastDistance() const { return lastDistance_; }
  float lastBeepDistance() const { return lastBeepDistance_; }
  bool isFeedbackActive() const { return updateTimer_ != nullptr; }

 private:
  void initializeSettingsDefaults();
  // The distance step in metres, or 0 when distance feedback is off.
  float distanceStep() const;
  // The time step in milliseconds, or 0 when time feedback is off.
  double timeStep() const;

  std::int32_t lastTime_ = 0;
  float lastDistance_ = 0;
  float lastBeepDistance_ = 0;
  float updateTimerInterval_ = 1.0f;
  std::shared_ptr<platform::Timer> updateTimer_;
};
