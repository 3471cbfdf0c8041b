#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/error.h"
#include "platform/foundation/run_loop.h"
#include "src/database/core/vx_database.h"
#include "src/framework/core/vx_framework_module.h"
#include "src/session/vx_session_constants.h"
#include "src/session/vx_session_start_parameters.h"
#include "src/session/vx_session_transformation.h"
#include "src/user/vx_user_module.h"

class VXDatabaseSession;
class VXDatabaseUser;

// Decides whether a finished session is plausible.
class VXSessionValidator {
 public:
  virtual ~VXSessionValidator() = default;
  virtual bool isSessionPlausible(const std::shared_ptr<VXDatabaseSession>& session) = 0;
};

// Records one session at a time: countdown, running, paused, stopped or deleted, and the
// resume of a session an earlier run left open. Every step is posted synchronously on the
// main thread in a fixed order; the duration grows on a one-second clock.
class VXSessionModule : public VXFrameworkModule, public VXSessionValidator {
  VX_MODULE(VXSessionModule, VX_DEPENDENCY(userModule))

 public:
  VXSessionModule();
  ~VXSessionModule() override;

  static std::shared_ptr<VXSessionModule> sharedInstance() { return sharedModule(); }

  // The source of the current user; injected by the framework.
  std::weak_ptr<VXUserModule> userModule;

  const std::shared_ptr<VXDatabaseSession>& currentSession() const { return currentSession_; }
  const std::shared_ptr<VXDatabaseSession>& curSession() const { return currentSession_; }
  VXSessionModuleState currentState() const { return currentState_; }
  const std::shared_ptr<VXSessionStartParameters>& sessionStartParameters() const {
    return sessionStartParameters_;
  }
  std::int32_t remainingCountdownInSeconds() const { return remainingCountdownInSeconds_; }
  const std::optional<std::string>& activeSessionObjectId() const { return activeSessionObjectId_; }
  double lastSessionSavedUnixTimeStampInSeconds() const {
    return lastSessionSavedUnixTimeStampInSeconds_;
  }
  // Seconds since 1970 up to which the duration has been counted.
  double lastDurationTimerUpdate() const { return lastDurationTimerUpdate_; }
  bool sessionPausedByUser() const { return sessionPausedByUser_; }
  std::int32_t sessionAutoPausedCount() const { return sessionAutoPausedCount_; }
  std::int64_t sessionPausedByUIAtTimestamp() const { return sessionPausedByUIAtTimestamp_; }
  bool hasDurationTimer() const { return durationUpdateTimer_ != nullptr; }
  bool hasCountdownTimer() const { return countdownTimer_ != nullptr; }

  // Why the last save of the current session did not reach the store (a full disk), nullopt
  // when it did; a later save that gets through clears it. A session with an error here is not
  // stored as it stands.
  const std::optional<platform::Error>& sessionSaveError() const { return sessionSaveError_; }
  // The first store a recording writes that did not open at start (the session, its user, its
  // series), with its file; nullopt when every one is open. No session starts without them.
  static std::optional<VXDatabase::StoreFailure> storeFailureForRecording();

  bool sessionIsActive() const { return currentState_ != VXSessionModuleStateInactive; }
  bool sessionValid() const { return sessionIsActive(); }
  bool sessionIsRunning() const { return currentState_ == VXSessionModuleStateRunning; }
  bool sessionIsPaused() const { return currentState_ == VXSessionModuleStatePaused; }
  bool isOldSessionStillActive() const {
    return activeSessionObjectId_ && !activeSessionObjectId_->empty();
  }
  bool isSessionAutoPaused() const { return sessionAutoPausedCount_ > 0; }

  static std::optional<std::string> stringForState(VXSessionModuleState state);
  std::optional<std::string> stringForCurrentState() const;
  std::string debugDescription() const;

  void startCountdownWithParameter(const std::shared_ptr<VXSessionStartParameters>& parameters);
  void addCountdownDuration(std::int32_t seconds);
  void cancelCountdownState();
  void startSessionWithParameters(const std::shared_ptr<VXSessionStartParameters>& parameters);
  void startSession() { startSessionWithParameters(nullptr); }
  bool pauseSessionByTrigger(VXSessionPauseTrigger trigger);
  bool resumeSessionByTrigger(VXSessionPauseTrigger trigger);
  void stopSession();
  void deleteSession();
  void deleteCurrentSession() { deleteSession(); }
  void resumeOldSessionAddPauseAsDuration(bool addPause);
  // Milliseconds, including the slice since the last tick.
  std::int64_t accurateSessionDuration();
  bool isCurrentSessionPlausible();
  bool isSessionPlausible(const std::shared_ptr<VXDatabaseSession>& session) override;
  void changeToState(VXSessionModuleState state);

  const std::weak_ptr<VXSessionValidator>& sessionValidator() const { return sessionValidator_; }
  void setSessionValidator(const std::shared_ptr<VXSessionValidator>& validator) {
    sessionValidator_ = validator;
  }

  // Steps of the state machine, public so that the timers and tests can drive each alone.
  void updateDuration();
  void enableDurationTimer(bool enable);
  void countdownTimerTick();
  void checkCountdownShouldStartSession();
  void checkIfOldSessionIsStillActiveAndLoad();
  void incrementAutoPauseCount();
  void decrementAutoPauseCount();

  // Transformers run in registration order over a snapshot of the list. Registration may come
  // from any thread.
  void registerSessionTransformer(const std::shared_ptr<VXSessionTransformationProtocol>& t);
  void removeSessionTransformer(const VXSessionTransformationProtocol* transformer);
  void removeAllTransformers();
  std::vector<std::shared_ptr<VXSessionTransformationProtocol>> transformers() const;
  std::shared_ptr<VXNetworkSession> networkSessionForDatabaseSession(
      const std::shared_ptr<VXDatabaseSession>& session);
  std::shared_ptr<VXNetworkSession> networkSessionForDatabaseSession(
      const std::shared_ptr<VXDatabaseSession>& session,
      const std::optional<VXSessionTransformationOptions>& options);
  std::shared_ptr<VXDatabaseSession> databaseSessionForNetworkSession(
      const std::shared_ptr<VXNetworkSession>& network);
  std::shared_ptr<VXDatabaseSession> updatedDatabaseSession(
      const std::shared_ptr<VXDatabaseSession>& session,
      const std::shared_ptr<VXNetworkSession>& network);
  // The sync's uploads: full conversion for sessions never uploaded or marked for re-upload,
  // basic fields for the rest; each carries its stored session's object id.
  std::vector<std::shared_ptr<VXNetworkSession>> networkSessionsForDatabaseSessions(
      const std::vector<std::shared_ptr<VXDatabaseSession>>& sessions);

  // Framework module.
  bool checkForCorrectConfiguration() override;
  void loadState(const platform::Dictionary& state) override;

 private:
  std::shared_ptr<VXDatabaseUser> currentUser() const;
  void prepareSessionForWillStart(const std::shared_ptr<VXSessionStartParameters>& parameters);
  void prepareSessionForDidStart();
  void closeCurrentSession();
  void resetSession();
  // WillReset, the reset, DidReset, then the modules' states are saved; keptOpen stays named
  // in them as the session left open.
  void resetAndSaveStates(const std::optional<std::string>& keptOpen = std::nullopt);
  void saveStates();
  void saveSession();
  // The rows of the stopped session's series, once its end is stored; see the definition.
  void clearTraceRowsOfStoppedSession(VXDatabaseSession& session);
  void invalidateCountdownTimer();
  void notifiedUserChanged(const std::shared_ptr<VXDatabaseUser>& user);
  // Milliseconds from `since` to `until`, rounded half away from zero.
  static std::int64_t millisBetween(double since, double until);
  static double now();

  std::weak_ptr<VXSessionValidator> sessionValidator_;
  std::shared_ptr<VXDatabaseSession> currentSession_;
  VXSessionModuleState currentState_ = VXSessionModuleStateInactive;
  std::shared_ptr<VXSessionStartParameters> sessionStartParameters_;
  mutable std::mutex transformersMutex_;
  std::vector<std::shared_ptr<VXSessionTransformationProtocol>> transformers_;
  std::int32_t remainingCountdownInSeconds_ = 0;
  std::shared_ptr<platform::Timer> countdownTimer_;
  std::shared_ptr<platform::Timer> durationUpdateTimer_;
  double lastDurationTimerUpdate_ = 0;
  double lastSessionSavedUnixTimeStampInSeconds_ = 0;
  std::optional<std::string> activeSessionObjectId_;
  std::optional<platform::Error> sessionSaveError_;
  bool sessionPausedByUser_ = false;
  std::int32_t sessionAutoPausedCount_ = 0;
  std::int64_t sessionPausedByUIAtTimestamp_ = -1;
  mutable std::recursive_mutex durationMutex_;
};
