/*
 * Runs the life of one recording session: countdown, start, pause, resume, stop, deletion and
 * recovery after a restart. The current state, the session object and the remembered session id
 * move together, and observers follow through notifications posted around each step. A one-second
 * timer adds elapsed clock time to the duration and saves at intervals, so an interrupted run can
 * be picked up by loadState(). Stopping closes the session, lets observers finish, saves, and then
 * clears trace rows. Registered transformers extend the conversion between stored and network
 * sessions.
 */
#include "src/session/vx_session_module.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/foundation/clock.h"
#include "src/database/core/vx_database.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/database/objects/vx_database_user.h"
#include "src/database/traces/vx_database_series_infos.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/framework/core/vx_framework.h"
#include "src/network/objects/session.h"
#include "src/session/vx_session_log.h"
#include "src/session/vx_session_pause.h"
#include "src/session/vx_session_upload_conversion.h"

namespace {

// Adds in 64 bits and clamps to the 32-bit range, so a countdown cannot wrap round: 2147483647
// plus 10 stays 2147483647, while 3 plus -1 gives 2.
std::int32_t saturatedSum(std::int32_t a, std::int64_t b) {
  const std::int64_t sum = static_cast<std::int64_t>(a) + b;
  if (sum > std::numeric_limits<std::int32_t>::max())
    return std::numeric_limits<std::int32_t>::max();
  if (sum < std::numeric_limits<std::int32_t>::min())
    return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(sum);
}

// A session's duration plus a step, in milliseconds; the 64 bits hold any real time.
std::int64_t addedDuration(std::int64_t duration, std::int64_t step) {
  // Tested before adding, because signed overflow is undefined and could not be detected
  // afterwards.
  if (step > 0 && duration > std::numeric_limits<std::int64_t>::max() - step)
    return std::numeric_limits<std::int64_t>::max();
  return duration + step;
}

// Wraps the trigger in an object, so observers of the pause and resume notifications can read who
// asked for it.
platform::Value pauseObject(VXSessionPauseTrigger trigger) {
  return platform::Value(std::make_shared<VXSessionPause>(trigger));
}

// Whether the session has a stored info of this kind; looked up without making one.
template <typename Info>
bool hasStoredInfo(VXDatabaseSession& session) {
  // With no store set up for this model there can be no row, so the query is skipped.
  if (!VXDatabase::persistentStoreCoordinatorForKey(Info::databaseClassInfo().modelName))
    return false;
  auto found = Info::findAllByProperty("sessionObjectId", platform::Value(session.objectId()));
  // A failed query reads the same as an empty one; the stop then leaves that info alone.
  return found && !found->empty();
}

// Clears the rows of one series info; rows its file does not hold yet are written first (the
// write keeps a file that holds more records than the rows).
template <typename Info>
void clearRowsOnDisk(const std::shared_ptr<Info>& info,
                     std::uint64_t rows,
                     platform::Status (Info::*write)(),
                     const char* what) {
  // Clearing is tried first and ends the work when it succeeds. Otherwise the file is written, the
  // info saved, and clearing tried once more.
  if (!info || rows == 0 || info->clearTraceDataFromDatabase())
    return;
  platform::Status written = (info.get()->*write)();
  // The save runs even after a failed write, but its error is reported only when the write itself
  // went well, so the first cause is the one logged.
  if (platform::Status saved = info->save(); written && !saved)
    written = saved;
  if (!written)
    VXSessionLogError(std::string("the ") + what +
                      " trace was not written: " + written.error().localizedDescription());
  if (auto cleared = info->clearTraceDataFromDatabase(); !cleared)
    VXSessionLogError(std::string("the ") + what +
                      " rows stay: " + cleared.error().localizedDescription());
}

}  // namespace

VXSessionModule::VXSessionModule() {
  // These two values outlive the process: the id finds the open session at the next start, and the
  // time stamp tells how long the app was away.
  registerAutoSavedProperty("activeSessionObjectId", activeSessionObjectId_);
  registerAutoSavedProperty("lastSessionSavedUnixTimeStampInSeconds",
                            lastSessionSavedUnixTimeStampInSeconds_);
  // The session's own classes; the stack skips models already set up.
  if (auto status = VXDatabase::setupDatabaseStackWithDatabaseClasses(
          {&VXDatabaseUser::databaseClassInfo(), &VXDatabaseSession::databaseClassInfo(),
           &VXDatabaseAdditionalSessionInfo::databaseClassInfo()});
      !status)
    VXSessionLogError("the session store cannot be set up: " +
                      status.error().localizedDescription());
  notifications::addObserver(this, kNotifyVXUserModuleUserChanged, [this](const auto& n) {
    notifiedUserChanged(notifications::userObject(n).template asObjectOf<VXDatabaseUser>());
  });
}

VXSessionModule::~VXSessionModule() {
  // The observer holds this as a plain pointer, so it is removed before the members go.
  notifications::removeObserver(this);
  if (durationUpdateTimer_)
    durationUpdateTimer_->invalidate();
  if (countdownTimer_)
    countdownTimer_->invalidate();
  removeAllTransformers();
}

double VXSessionModule::now() {
  // The session's own times: a replay dates them by its track, the app's clock stays real.
  return platform::RecordingClock::now();
}

// Rounds to the nearest millisecond: from 10.0 to 12.3456 gives 2346. The result is negative when
// the clock went back, so callers check the sign before adding it.
std::int64_t VXSessionModule::millisBetween(double since, double until) {
  // Bounded far beyond any session (about 30,000 years), and well inside 64 bits.
  constexpr double kLimit = 1e15;
  const double ms = std::round((until - since) * 1000.0);
  // Clamping would let a NaN through, and converting that to an integer is undefined.
  if (std::isnan(ms))
    return 0;
  return static_cast<std::int64_t>(std::clamp(ms, -kLimit, kLimit));
}

// Null when the user module is gone or has no user; starting, counting down and resuming an old
// session then do nothing.
std::shared_ptr<VXDatabaseUser> VXSessionModule::currentUser() const {
  auto source = userModule.lock();
  return source ? source->currentUser() : nullptr;
}

std::optional<std::string> VXSessionModule::stringForState(VXSessionModuleState state) {
  switch (state) {
    case VXSessionModuleStateInactive:
      return "Inactive";
    case VXSessionModuleStateRunning:
      return "Running";
    case VXSessionModuleStatePaused:
      return "Paused";
    case VXSessionModuleStateOldSessionStillActive:
      return "OldSessionStillActive";
    case VXSessionModuleStateInCountdown:
      return "VXSessionModuleStateInCountdown";
    default:
      return std::nullopt;
  }
}

std::optional<std::string> VXSessionModule::stringForCurrentState() const {
  return stringForState(currentState_);
}

std::string VXSessionModule::debugDescription() const {
  return "Session > current state: " + stringForCurrentState().value_or("(null)") +
         " - currentSession: " + (currentSession_ ? currentSession_->description() : "(null)");
}

// The state is set before the notification, so an observer that asks for it sees the new one.
// Setting the same state again posts nothing.
void VXSessionModule::changeToState(VXSessionModuleState state) {
  if (state == currentState_)
    return;
  currentState_ = state;
  notifications::postNotificationName(kNotifySessionModuleStateChanged, platform::Value(state));
}

// MARK: Countdown

void VXSessionModule::startCountdownWithParameter(
    const std::shared_ptr<VXSessionStartParameters>& parameters) {
  if (!parameters || !currentUser() || currentState_ != VXSessionModuleStateInactive)
    return;
  // The caller runs its own countdown here. No timer is set and the parameters are not kept, so
  // the caller must pass them to startSessionWithParameters() at the end. The start notification
  // also comes before the state change, unlike in the built-in countdown.
  if (parameters->useCustomCountdownAlgorithm()) {
    notifications::postNotificationName(kNotifySessionCountdownDidStart);
    changeToState(VXSessionModuleStateInCountdown);
    return;
  }
  // A zero or negative duration means no countdown, and the countdown notifications are left out.
  if (parameters->countdownDuration() <= 0) {
    startSessionWithParameters(parameters);
    return;
  }
  changeToState(VXSessionModuleStateInCountdown);
  notifications::postNotificationName(kNotifySessionCountdownDidStart);
  // Kept because the session starts later, from a timer tick that has no parameters of its own.
  sessionStartParameters_ = parameters;
  remainingCountdownInSeconds_ = parameters->countdownDuration();
  notifications::postNotificationName(kNotifySessionCountdownDurationChanged,
                                      platform::Value(remainingCountdownInSeconds_));
  invalidateCountdownTimer();
  // The timer holds the module weakly, so a pending tick neither keeps it alive nor reaches a
  // destroyed one.
  std::weak_ptr<VXSessionModule> weak = sharedAs<VXSessionModule>();
  countdownTimer_ = platform::RunLoop::main().scheduleTimer(1.0, true, [weak](platform::Timer&) {
    if (auto self = weak.lock())
      self->countdownTimerTick();
  });
}

// A countdown of 3 was announced as 3 when it began; the ticks then announce 2, 1 and 0, and the 0
// starts the session.
void VXSessionModule::countdownTimerTick() {
  remainingCountdownInSeconds_ = saturatedSum(remainingCountdownInSeconds_, -1);
  notifications::postNotificationName(kNotifySessionCountdownDurationChanged,
                                      platform::Value(remainingCountdownInSeconds_));
  checkCountdownShouldStartSession();
}

// A negative number shortens the countdown. If nothing remains, the session starts within this
// call instead of at the next tick.
void VXSessionModule::addCountdownDuration(std::int32_t seconds) {
  remainingCountdownInSeconds_ = saturatedSum(remainingCountdownInSeconds_, seconds);
  notifications::postNotificationName(kNotifySessionCountdownDurationChanged,
                                      platform::Value(remainingCountdownInSeconds_));
  checkCountdownShouldStartSession();
}

void VXSessionModule::checkCountdownShouldStartSession() {
  if (remainingCountdownInSeconds_ > 0)
    return;
  remainingCountdownInSeconds_ = 0;
  // Stops the ticks before the session starts, since another tick would run this end of the
  // countdown again.
  invalidateCountdownTimer();
  notifications::postNotificationName(kNotifySessionCountdownDidStop);
  startSessionWithParameters(sessionStartParameters_);
}

void VXSessionModule::cancelCountdownState() {
  if (currentState_ != VXSessionModuleStateInCountdown)
    return;
  // The countdown stop notification is not posted on this path; observers learn of the cancelling
  // from the state change to inactive.
  invalidateCountdownTimer();
  remainingCountdownInSeconds_ = 0;
  sessionStartParameters_.reset();
  changeToState(VXSessionModuleStateInactive);
}

void VXSessionModule::invalidateCountdownTimer() {
  if (countdownTimer_)
    countdownTimer_->invalidate();
  countdownTimer_.reset();
}

// MARK: Start

void VXSessionModule::startSessionWithParameters(
    const std::shared_ptr<VXSessionStartParameters>& parameters) {
  // The test for a held session also refuses a start while one is paused or while an old one still
  // waits to be resumed or stopped.
  if (!parameters || !currentUser() || currentState_ == VXSessionModuleStateRunning ||
      currentSession_)
    return;
  invalidateCountdownTimer();
  sessionStartParameters_ = parameters;
  // Forgets a save error of the previous session, because stopSession() uses this value to decide
  // whether the end was stored.
  sessionSaveError_.reset();
  prepareSessionForWillStart(parameters);
  // prepareSessionForWillStart() returns nothing; it reports failure by leaving currentSession_
  // empty.
  if (!currentSession_) {
    // A countdown that ended without a session must not stay on screen at zero.
    sessionStartParameters_.reset();
    remainingCountdownInSeconds_ = 0;
    changeToState(VXSessionModuleStateInactive);
    return;
  }
  notifications::postNotificationName(kNotifySessionWillStart, platform::Value(parameters));
  // Observers of the will notification meet a session that exists but has no start time yet; those
  // of the did notification meet a running one.
  prepareSessionForDidStart();
  notifications::postNotificationName(kNotifySessionDidStart, platform::Value(parameters));
  // Saved again after the observers have run, so the start time and what they changed on the
  // session are stored without waiting for the timer. Saving the states then keeps the id for a
  // later recovery.
  saveSession();
  saveStates();
}

void VXSessionModule::prepareSessionForWillStart(
    const std::shared_ptr<VXSessionStartParameters>& parameters) {
  auto session = VXDatabaseSession::createObject();
  if (!session) {
    auto failure = storeFailureForRecording();
    VXSessionLogError(
        "no session can be created: " +
        (failure ? failure->error.localizedDescription() : std::string("the store is not set up")));
    return;
  }
  session->setSportType(parameters->sportType());
  currentSession_ = session;
  // Saved before the session is linked to the user and its id is remembered. A failed save does
  // not stop the start: it is logged, and later saves try again.
  saveSession();
  if (auto user = currentUser()) {
    if (auto info = user->sessionInfo())
      info->addSession(*session);
  }
  activeSessionObjectId_ = session->objectId();
}

void VXSessionModule::prepareSessionForDidStart() {
  sessionPausedByUIAtTimestamp_ = -1;
  const double t = now();
  // The start is cut down to the whole second and counting begins there too. With a clock of
  // 1000.7 the start is 1000000 ms, and a first tick at 1001.7 adds 1700 ms, so the duration
  // agrees with the stored start.
  const std::int64_t startMs = static_cast<std::int64_t>(std::floor(t)) * 1000;
  currentSession_->setStartUnixTimestamp(startMs);
  lastDurationTimerUpdate_ = static_cast<double>(startMs / 1000);
  enableDurationTimer(true);
  lastSessionSavedUnixTimeStampInSeconds_ = t;
  changeToState(VXSessionModuleStateRunning);
}

// MARK: Duration

void VXSessionModule::enableDurationTimer(bool enable) {
  // An existing timer ends first, so enabling twice does not leave two timers running.
  if (durationUpdateTimer_)
    durationUpdateTimer_->invalidate();
  durationUpdateTimer_.reset();
  if (!enable)
    return;
  std::weak_ptr<VXSessionModule> weak = sharedAs<VXSessionModule>();
  durationUpdateTimer_ =
      platform::RunLoop::main().scheduleTimer(1.0, true, [weak](platform::Timer&) {
        if (auto self = weak.lock())
          self->updateDuration();
      });
}

void VXSessionModule::updateDuration() {
  if (!currentSession_)
    return;
  const double t = now();
  std::int64_t duration = 0;
  {
    std::lock_guard lock(durationMutex_);
    // Elapsed time is read from the clock rather than counted in ticks, so a late tick still adds
    // the full time.
    const std::int64_t delta = millisBetween(lastDurationTimerUpdate_, t);
    if (delta >= 1)
      currentSession_->setDuration(addedDuration(currentSession_->duration(), delta));
    // Moved on even when nothing was added: after the clock went back, counting goes on from the
    // new time instead of standing still until the old one is reached.
    lastDurationTimerUpdate_ = t;
    // Copied under the lock so that the notification goes out after it is released; an observer
    // may call accurateSessionDuration(), which takes the same mutex.
    duration = currentSession_->duration();
  }
  notifications::postNotificationName(kNotifySessionDurationUpdate, sharedAs<Object>(),
                                      platform::Value(duration));
  // The comparison is strict: after a save at 100.0, a tick at 105.0 does not save but one at
  // 106.0 does. An interrupted run thus loses a few seconds at most while ticks and saves succeed.
  if (t - lastSessionSavedUnixTimeStampInSeconds_ > 5.0) {
    lastSessionSavedUnixTimeStampInSeconds_ = t;
    saveSession();
    saveStates();
  }
}

std::int64_t VXSessionModule::accurateSessionDuration() {
  if (!currentSession_)
    return 0;
  std::lock_guard lock(durationMutex_);
  // Adds the time since the last update without storing it. With 4000 ms stored, a last update at
  // 100.0 and a clock of 100.4, the answer is 4400 and the session keeps 4000.
  const std::int64_t delta = millisBetween(lastDurationTimerUpdate_, now());
  const std::int64_t duration = currentSession_->duration();
  return delta > 0 ? addedDuration(duration, delta) : duration;
}

// MARK: Pause and resume

void VXSessionModule::incrementAutoPauseCount() {
  // The count lets several automatic sources hold a pause at once. It is kept from going below
  // zero or past the 32-bit maximum.
  if (sessionAutoPausedCount_ < 0)
    sessionAutoPausedCount_ = 0;
  if (sessionAutoPausedCount_ < std::numeric_limits<std::int32_t>::max())
    ++sessionAutoPausedCount_;
}

void VXSessionModule::decrementAutoPauseCount() {
  if (sessionAutoPausedCount_ > 0)
    --sessionAutoPausedCount_;
}

bool VXSessionModule::pauseSessionByTrigger(VXSessionPauseTrigger trigger) {
  if (currentState_ == VXSessionModuleStateInactive)
    return false;
  // Who asked is recorded before the state is checked, so a further automatic pause of a paused
  // session is counted although the call returns false.
  if (trigger == VXSessionPauseTriggerUser)
    sessionPausedByUser_ = true;
  else
    incrementAutoPauseCount();
  if (currentState_ == VXSessionModuleStateRunning) {
    // Counts the time up to this moment while the session still runs, and leaves
    // lastDurationTimerUpdate_ at the moment of the pause.
    updateDuration();
    notifications::postNotificationName(kNotifySessionWillPause, sharedAs<Object>(),
                                        pauseObject(trigger));
    enableDurationTimer(false);
    changeToState(VXSessionModuleStatePaused);
    // Only a user's pause leaves a time stamp, which later becomes the session's end if it is
    // stopped without resuming: 1200.25 s is kept as 1200250 ms.
    if (trigger == VXSessionPauseTriggerUser)
      sessionPausedByUIAtTimestamp_ = static_cast<std::int64_t>(lastDurationTimerUpdate_ * 1000.0);
    notifications::postNotificationName(kNotifySessionDidPause, sharedAs<Object>(),
                                        pauseObject(trigger));
    return true;
  }
  // A user's pause on top of an automatic one posts nothing, since the session is paused already.
  // Its time stamp is that of the last duration update, so the end falls at the start of the
  // automatic pause.
  if (isSessionAutoPaused() && trigger == VXSessionPauseTriggerUser) {
    sessionPausedByUser_ = true;
    sessionPausedByUIAtTimestamp_ = static_cast<std::int64_t>(lastDurationTimerUpdate_ * 1000.0);
    return true;
  }
  return false;
}

bool VXSessionModule::resumeSessionByTrigger(VXSessionPauseTrigger trigger) {
  if (currentState_ == VXSessionModuleStateInactive)
    return false;
  // Nothing holds a pause here, so there is nothing to resume.
  if (!sessionPausedByUser_ && !isSessionAutoPaused()) {
    decrementAutoPauseCount();
    return false;
  }
  // A user's pause outranks the automatic sources: their resumes lower the count, but the session
  // waits for the user.
  if (sessionPausedByUser_ && trigger != VXSessionPauseTriggerUser) {
    decrementAutoPauseCount();
    return false;
  }
  const bool wasAutoPaused = isSessionAutoPaused();
  // Each automatic resume gives back one automatic pause. With two counted, the first resume
  // returns false because one source still holds the pause, and the second goes on. A user's
  // resume does not wait for the count.
  if (trigger != VXSessionPauseTriggerUser) {
    decrementAutoPauseCount();
    if (wasAutoPaused && isSessionAutoPaused())
      return false;
  }
  // Only a paused session resumes: a pause asked for during a countdown or before an old
  // session is resumed must not start the clock without a running session.
  if (currentState_ != VXSessionModuleStatePaused)
    return false;
  sessionPausedByUser_ = false;
  notifications::postNotificationName(kNotifySessionWillResume, pauseObject(trigger));
  enableDurationTimer(true);
  // Counting starts afresh from now, so the paused time does not enter the duration.
  lastDurationTimerUpdate_ = now();
  // The value -1 means that no user's pause is in force; closeCurrentSession() then takes the end
  // from the clock.
  sessionPausedByUIAtTimestamp_ = -1;
  changeToState(VXSessionModuleStateRunning);
  notifications::postNotificationName(kNotifySessionDidResume, pauseObject(trigger));
  return true;
}

// MARK: Stop, delete, reset

void VXSessionModule::stopSession() {
  if (currentState_ == VXSessionModuleStateInactive || !currentSession_)
    return;
  // Holds the session through the whole stop, because the reset at the end drops currentSession_.
  auto session = currentSession_;
  // Stops the ticks first, so the duration is not changed and the session not saved by a tick
  // during the stop.
  enableDurationTimer(false);
  notifications::postNotificationName(kNotifySessionWillStop, sharedAs<Object>(),
                                      platform::Value(session));
  // Sets the end, the final duration and the inactive state before the did notification, so its
  // observers work with finished values.
  closeCurrentSession();
  // The modules write their trace files here; their rows stay until the end is stored.
  notifications::postNotificationName(kNotifySessionDidStop, sharedAs<Object>(),
                                      platform::Value(session));
  saveSession();
  if (sessionSaveError_) {
    // The end is not stored (a full disk): the rows stay the session's series, and the states
    // keep naming the session, so the next start resumes it, or completes its stop once a later
    // save got the end through.
    VXSessionLogError("the stopped session is not stored; it stays open for the next start");
    // Passes the id on, because the reset clears it and the next start needs it to find the
    // session.
    resetAndSaveStates(session->objectId());
    return;
  }
  // Must stay after the successful save: until the end is stored, the rows are what a resumed
  // session builds on.
  clearTraceRowsOfStoppedSession(*session);
  resetAndSaveStates();
}

// A kill at any moment of a stop leaves the running session with its rows, or the ended one with
// trace files that hold them: the rows go only after the save that stores the end, and a session
// whose end is stored is never resumed (see checkIfOldSessionIsStillActiveAndLoad).
void VXSessionModule::clearTraceRowsOfStoppedSession(VXDatabaseSession& session) {
  // The stored info is looked for first, so that asking the session for it does not make an empty
  // one where no track was recorded.
  if (hasStoredInfo<VXDatabaseLocationInfo>(session)) {
    auto info = session.locationInfo();
    // Locations and elevations share one info and one writer, so rows of either kind are reason
    // enough to clear. A missing info counts as zero rows and ends the step.
    clearRowsOnDisk(info, info ? info->locationsCount() + info->elevationsCount() : 0,
                    &VXDatabaseLocationInfo::writeTracesToDisk, "location");
  }
  if (hasStoredInfo<VXDatabaseSpeedInfo>(session)) {
    auto info = session.speedInfo();
    clearRowsOnDisk(info, info ? info->speedsCount() : 0,
                    &VXDatabaseSpeedInfo::writeSpeedTraceToDisk, "speed");
  }
  if (hasStoredInfo<VXDatabaseHeartRateInfo>(session)) {
    auto info = session.heartRateInfo();
    clearRowsOnDisk(info, info ? info->heartRatesCount() : 0,
                    &VXDatabaseHeartRateInfo::writeHeartRateTraceToDisk, "heart-rate");
  }
}

void VXSessionModule::closeCurrentSession() {
  // Remembered before the change to inactive, because the rules for the last slice depend on the
  // state the stop came from.
  const VXSessionModuleState previous = currentState_;
  changeToState(VXSessionModuleStateInactive);
  // The end is rounded up to a whole second: a clock of 1500.2 gives 1501000 ms, and so does a
  // user's pause at 1500250 ms. With the start rounded down, the end does not fall before it while
  // the clock runs forward.
  const double endSecond =
      sessionPausedByUIAtTimestamp_ == -1
          ? std::ceil(now())
          : std::ceil(static_cast<double>(sessionPausedByUIAtTimestamp_) / 1000.0);
  const std::int64_t endMs = static_cast<std::int64_t>(endSecond) * 1000;
  // Paused time never counts: an auto-pause's duration was counted up to its start, and a
  // session restored from an earlier run has no start for its last slice.
  const bool autoPausedOnly = previous == VXSessionModuleStatePaused && !sessionPausedByUser_;
  const bool countsLastSlice = previous != VXSessionModuleStateOldSessionStillActive &&
                               previous != VXSessionModuleStateInCountdown && !autoPausedOnly;
  if (countsLastSlice) {
    std::lock_guard lock(durationMutex_);
    // The last slice runs to the rounded end, not to now. After a last update at 1500.0 and an end
    // at 1501 it adds 1000 ms, so an unbroken session's duration equals its end minus its start.
    const std::int64_t delta =
        millisBetween(lastDurationTimerUpdate_, static_cast<double>(endMs) / 1000.0);
    if (delta >= 1)
      currentSession_->setDuration(addedDuration(currentSession_->duration(), delta));
  }
  lastDurationTimerUpdate_ = static_cast<double>(endMs) / 1000.0;
  currentSession_->setEndUnixTimestamp(endMs);
}

void VXSessionModule::resetAndSaveStates(const std::optional<std::string>& keptOpen) {
  notifications::postNotificationName(kNotifySessionWillReset, sharedAs<Object>(),
                                      platform::Value());
  // Observers of the will notification can still reach the session held at that point; those of
  // the did notification find it gone.
  resetSession();
  // Set after resetSession(), which clears the id. Without an argument it stays empty, and saving
  // the states then makes the next start forget the session.
  activeSessionObjectId_ = keptOpen;
  notifications::postNotificationName(kNotifySessionDidReset, sharedAs<Object>(),
                                      platform::Value());
  saveStates();
}

void VXSessionModule::resetSession() {
  enableDurationTimer(false);
  sessionPausedByUIAtTimestamp_ = -1;
  sessionAutoPausedCount_ = 0;
  sessionPausedByUser_ = false;
  currentSession_.reset();
  activeSessionObjectId_.reset();
  remainingCountdownInSeconds_ = 0;
  sessionStartParameters_.reset();
  // The state changes last, so observers of it find the other values cleared already.
  changeToState(VXSessionModuleStateInactive);
}

void VXSessionModule::deleteSession() {
  if (currentState_ == VXSessionModuleStateInactive || !currentSession_)
    return;
  auto session = currentSession_;
  enableDurationTimer(false);
  notifications::postNotificationName(kNotifySessionWillDelete, sharedAs<Object>(),
                                      platform::Value(session));
  // A failed deletion is logged but does not stop the rest: the module lets go of the session
  // either way.
  if (auto status = session->deleteObject(); !status)
    VXSessionLogError("deleting the session failed: " + status.error().localizedDescription());
  currentSession_.reset();
  activeSessionObjectId_.reset();
  changeToState(VXSessionModuleStateInactive);
  notifications::postNotificationName(kNotifySessionDidDelete, sharedAs<Object>(),
                                      platform::Value());
  // A deletion therefore also posts the two reset notifications, after the delete ones, and saves
  // the states without a session id.
  resetAndSaveStates();
}

void VXSessionModule::saveSession() {
  if (!currentSession_)
    return;
  // Saved every 5 s: a failure is told when it begins and when it ends, not at every save (the
  // store's own log counts them).
  if (auto status = currentSession_->save(); !status) {
    if (!sessionSaveError_)
      VXSessionLogError("the session is not being stored: " +
                        status.error().localizedDescription());
    // Holds the latest error for as long as saves fail; stopSession() reads it right after its own
    // save.
    sessionSaveError_ = status.error();
  } else if (sessionSaveError_) {
    VXSessionLogError("the session is stored again");
    sessionSaveError_.reset();
  }
}

// Finds the first store used by a recording that did not open. The order of the list decides which
// one is reported when several failed, with the user and the session ahead of the traces.
std::optional<VXDatabase::StoreFailure> VXSessionModule::storeFailureForRecording() {
  const std::vector<const VXDatabaseClass*> written = {
      &VXDatabaseUser::databaseClassInfo(),
      &VXDatabaseSession::databaseClassInfo(),
      &VXDatabaseAdditionalSessionInfo::databaseClassInfo(),
      &VXDatabaseLocationInfo::databaseClassInfo(),
      &VXDatabaseSpeedInfo::databaseClassInfo(),
      &VXDatabaseHeartRateInfo::databaseClassInfo()};
  const auto failures = VXDatabase::storesNotOpened();
  for (const VXDatabaseClass* cls : written) {
    for (const auto& failure : failures) {
      if (failure.key == cls->modelName)
        return failure;
    }
  }
  return std::nullopt;
}

void VXSessionModule::saveStates() {
  // Falls back to the shared framework when this module has none of its own. The call saves the
  // states of the other modules as well, not just this one's.
  auto fw = framework();
  if (!fw)
    fw = VXFramework::sharedFramework();
  if (fw)
    fw->saveStatesForAllModules();
}

// MARK: The session of an earlier run

void VXSessionModule::loadState(const platform::Dictionary&) {
  // The dictionary is not read here: the remembered id is an auto-saved property and must have its
  // value back by the time this runs.
  checkIfOldSessionIsStillActiveAndLoad();
}

void VXSessionModule::checkIfOldSessionIsStillActiveAndLoad() {
  if (!isOldSessionStillActive())
    return;
  // The id is read without a check of its own, so isOldSessionStillActive() must answer true only
  // when one is present.
  auto found = VXDatabaseSession::findByObjectId(*activeSessionObjectId_);
  if (!found) {
    // The store cannot be read: keep the id so the session is not lost for good.
    VXSessionLogError("the open session cannot be looked up: " +
                      found.error().localizedDescription());
    return;
  }
  if (!*found) {
    // The store was read and holds no such session, so the id is dropped, unlike after a failed
    // read.
    activeSessionObjectId_.reset();
    return;
  }
  if ((*found)->isCompleted()) {
    // Its stop stored the end but did not get to forget the session: it stays ended, and what
    // the stop left undone is done now.
    VXSessionLogError("the session left open was stopped already; its stop is completed");
    clearTraceRowsOfStoppedSession(**found);
    activeSessionObjectId_.reset();
    return;
  }
  currentSession_ = *found;
  // The user may not be known yet this early; notifiedUserChanged() makes the link later.
  if (auto user = currentUser()) {
    if (auto info = user->sessionInfo())
      info->addSession(*currentSession_);
  }
  // The session is held but no timer runs. The user of the app decides next: resuming, stopping or
  // deleting all work from this state.
  changeToState(VXSessionModuleStateOldSessionStillActive);
}

void VXSessionModule::notifiedUserChanged(const std::shared_ptr<VXDatabaseUser>& user) {
  // Acts just while an old session waits. A change of user during a running session does not link
  // that session to the new user.
  if (currentState_ != VXSessionModuleStateOldSessionStillActive || !user || !currentSession_)
    return;
  if (auto info = user->sessionInfo())
    info->addSession(*currentSession_);
}

void VXSessionModule::resumeOldSessionAddPauseAsDuration(bool addPause) {
  auto user = currentUser();
  if (!user || currentState_ != VXSessionModuleStateOldSessionStillActive || !currentSession_)
    return;
  sessionSaveError_.reset();
  if (auto info = user->sessionInfo())
    info->addSession(*currentSession_);
  const double t = now();
  if (addPause) {
    // Counts the time away in whole seconds since the last save: from 1000.0 to 1090.6 adds 90000
    // ms. The upper bound keeps the later multiplication by 1000 inside 64 bits.
    const double gap = std::trunc(t - lastSessionSavedUnixTimeStampInSeconds_);
    // A clock that went back adds nothing rather than taking time away.
    if (gap > 0)
      currentSession_->setDuration(addedDuration(
          currentSession_->duration(), static_cast<std::int64_t>(std::min(gap, 1e12)) * 1000));
  }
  notifications::postNotificationName(kNotifySessionWillResumeOld, platform::Value(addPause));
  // Set to the same moment that ended the gap, so the time away is not counted a second time by
  // the first tick.
  lastDurationTimerUpdate_ = t;
  enableDurationTimer(true);
  sessionPausedByUIAtTimestamp_ = -1;
  lastSessionSavedUnixTimeStampInSeconds_ = t;
  changeToState(VXSessionModuleStateRunning);
  notifications::postNotificationName(kNotifySessionDidResumeOld, platform::Value(addPause));
}

// MARK: Plausibility and configuration

bool VXSessionModule::isCurrentSessionPlausible() {
  if (!currentSession_)
    return false;
  // A validator that was set and is still alive decides alone; otherwise the built-in outdoor
  // check does.
  auto validator = sessionValidator_.lock();
  return validator ? validator->isSessionPlausible(currentSession_)
                   : isSessionPlausible(currentSession_);
}

bool VXSessionModule::isSessionPlausible(const std::shared_ptr<VXDatabaseSession>& session) {
  return session && isPlausibleOutdoorSession(*session);
}

bool VXSessionModule::checkForCorrectConfiguration() {
  return userModule.lock() != nullptr;
}

// MARK: Transformers

void VXSessionModule::registerSessionTransformer(
    const std::shared_ptr<VXSessionTransformationProtocol>& transformer) {
  if (!transformer)
    return;
  std::lock_guard lock(transformersMutex_);
  // The list owns its transformers, so each stays alive until it is removed. Order matters:
  // conversions call them in the order of registration.
  transformers_.push_back(transformer);
}

void VXSessionModule::removeSessionTransformer(const VXSessionTransformationProtocol* transformer) {
  // Declared before the lock, so it is destroyed after the unlocking. Dropping the last reference
  // may run a transformer's destructor, and VXSessionAwareObject's calls back into this method,
  // which would lock the same mutex again.
  std::vector<std::shared_ptr<VXSessionTransformationProtocol>> removed;  // released unlocked
  std::lock_guard lock(transformersMutex_);
  for (auto it = transformers_.begin(); it != transformers_.end();) {
    if (it->get() == transformer) {
      removed.push_back(std::move(*it));
      it = transformers_.erase(it);
    } else {
      ++it;
    }
  }
}

void VXSessionModule::removeAllTransformers() {
  std::vector<std::shared_ptr<VXSessionTransformationProtocol>> removed;  // released unlocked
  std::lock_guard lock(transformersMutex_);
  removed.swap(transformers_);
}

std::vector<std::shared_ptr<VXSessionTransformationProtocol>> VXSessionModule::transformers()
    const {
  std::lock_guard lock(transformersMutex_);
  // Returns a copy, so conversions run without the lock and a transformer may register or remove
  // others meanwhile. The copy also keeps each one alive for the length of the loop.
  return transformers_;
}

std::shared_ptr<VXNetworkSession> VXSessionModule::networkSessionForDatabaseSession(
    const std::shared_ptr<VXDatabaseSession>& session) {
  if (!session)
    return nullptr;
  // The basic fields are filled first, then each transformer adds its part, so a later one can
  // overwrite what an earlier one wrote.
  auto network = networkObject(*session);
  for (const auto& t : transformers())
    t->writeDatabaseObject(session, *network);
  return network;
}

std::shared_ptr<VXNetworkSession> VXSessionModule::networkSessionForDatabaseSession(
    const std::shared_ptr<VXDatabaseSession>& session,
    const std::optional<VXSessionTransformationOptions>& options) {
  if (!options)
    return networkSessionForDatabaseSession(session);
  if (!session)
    return nullptr;
  auto network = networkObject(*session);
  // Without traces the transformers are not called at all, so the other data they add is missing
  // too.
  if (options->includeTraces) {
    for (const auto& t : transformers())
      t->writeDatabaseObject(session, *network, *options);
  }
  return network;
}

std::shared_ptr<VXDatabaseSession> VXSessionModule::databaseSessionForNetworkSession(
    const std::shared_ptr<VXNetworkSession>& network) {
  if (!network)
    return nullptr;
  auto session = databaseObject(*network);
  if (!session)
    return nullptr;
  // The reverse direction: transformers receive the new stored session after its basic fields are
  // set. This method does not save it; that is left to the caller.
  for (const auto& t : transformers())
    t->writeNetworkObject(*network, session);
  return session;
}

std::shared_ptr<VXDatabaseSession> VXSessionModule::updatedDatabaseSession(
    const std::shared_ptr<VXDatabaseSession>& session,
    const std::shared_ptr<VXNetworkSession>& network) {
  if (!session || !network)
    return nullptr;
  updateBasicPropertiesFromNetworkObject(*session, *network);
  // An existing session is updated through a different transformer call than a new one, so a
  // transformer that should act in both cases has to handle both.
  for (const auto& t : transformers())
    t->writeAdditionalInfoFromNetworkObject(*network, session);
  return session;
}

std::vector<std::shared_ptr<VXNetworkSession>> VXSessionModule::networkSessionsForDatabaseSessions(
    const std::vector<std::shared_ptr<VXDatabaseSession>>& sessions) {
  std::vector<std::shared_ptr<VXNetworkSession>> result;
  result.reserve(sessions.size());
  for (const auto& session : sessions) {
    // Null entries are skipped, so the result can be shorter than the input and positions need not
    // match.
    if (!session)
      continue;
    std::shared_ptr<VXNetworkSession> network;
    // Sessions not yet uploaded, or marked for another upload, are converted in full; the others
    // go through the default options.
    if (!session->isUploadedToServer() || session->shouldReUpload())
      network = networkSessionForDatabaseSession(session);
    else
      network = networkSessionForDatabaseSession(session, VXSessionTransformationOptions{});
    // Set on both paths, so the caller can match each result to its stored session by id.
    network->identifier = session->objectId();
    result.push_back(std::move(network));
  }
  return result;
}
