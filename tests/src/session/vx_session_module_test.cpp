/*
 * Checks the session module's state machine, its time keeping and the recovery of a session left
 * open by an earlier run. Tables of scenarios drive the module through countdown, start, pause,
 * resume, stop and delete, and compare the posted notifications, in order, with the state reached.
 * The timing tests use the test clock: advancing it fires the timers, setting the wall time only
 * changes the date. The restore tests shut the framework down with a session running, start it
 * again and then resume, stop or delete what is found. The last tests cover objects that follow
 * the session and the typed start parameters.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/foundation/date.h"
#include "src/session/vx_session_aware_object.h"
#include "src/session/vx_session_pause.h"
#include "tests/src/session/session_fixture.h"

namespace kv::test {
namespace {

using Events = std::vector<std::string>;

class SessionStateMachineTest : public SessionModuleTest {
 public:
  SessionEventRecorder recorder;
};

// One row of the transition table. Notifications from the preparing step are thrown away, so the
// expected list holds exactly what the request itself posts, in order.
struct Scenario {
  const char* name;
  std::function<void(SessionStateMachineTest&)> before;  // not recorded
  std::function<void(SessionStateMachineTest&)> request;
  Events posted;
  VXSessionModuleState state;
};

TEST_F(SessionStateMachineTest, TransitionsPostInTheTableOrder) {
  auto nothing = [](SessionStateMachineTest&) {};
  auto started = [](SessionStateMachineTest& t) { t.start(); };
  auto paused = [](SessionStateMachineTest& t) {
    t.start();
    t.module->pauseSessionByTrigger(VXSessionPauseTriggerUser);
  };
  auto counting = [](SessionStateMachineTest& t) {
    t.module->startCountdownWithParameter(t.parameters(5));
  };
  const Events startSequence{"WillStart", "ModuleStateChanged(1)", "DidStart"};
  const Events stopSequence{"WillStop", "ModuleStateChanged(0)", "DidStop", "WillReset",
                            "DidReset"};
  const Events deleteSequence{"WillDelete", "ModuleStateChanged(0)", "DidDelete", "WillReset",
                              "DidReset"};
  // Order is part of the contract. The module's own countdown changes state before it posts its
  // start, the custom one does it the other way round. Stop and delete post the state change
  // between their "will" and "did" events and reset afterwards. Adding -7 to a countdown of 5
  // posts -2, not a clamped 0, and starts the session at once. Requests that do not fit the state,
  // or lack a user or parameters, post nothing.
  const std::vector<Scenario> scenarios{
      {"custom countdown",
       nothing,
       [](auto& t) {
         auto p = t.parameters(5);
         p->setUseCustomCountdownAlgorithm(true);
         // With the custom algorithm the module only enters the countdown state; it posts no
         // remaining seconds.
         t.module->startCountdownWithParameter(p);
       },
       {"CountdownDidStart", "ModuleStateChanged(4)"},
       VXSessionModuleStateInCountdown},
      {"countdown of 2 s",
       nothing,
       [](auto& t) {
         t.module->startCountdownWithParameter(t.parameters(2));
         // Two seconds post the values 2, 1 and 0. The start follows the zero directly, within the
         // same advance.
         t.clock.advance(2.0);
       },
       {"ModuleStateChanged(4)", "CountdownDidStart", "CountdownDurationChanged(2)",
        "CountdownDurationChanged(1)", "CountdownDurationChanged(0)", "CountdownDidStop",
        "WillStart", "ModuleStateChanged(1)", "DidStart"},
       VXSessionModuleStateRunning},
      {"countdown of 0 s", nothing,
       [](auto& t) { t.module->startCountdownWithParameter(t.parameters(0)); }, startSequence,
       VXSessionModuleStateRunning},
      {"added seconds end the countdown",
       counting,
       [](auto& t) { t.module->addCountdownDuration(-7); },
       {"CountdownDurationChanged(-2)", "CountdownDidStop", "WillStart", "ModuleStateChanged(1)",
        "DidStart"},
       VXSessionModuleStateRunning},
      {"countdown cancelled",
       counting,
       [](auto& t) { t.module->cancelCountdownState(); },
       {"ModuleStateChanged(0)"},
       VXSessionModuleStateInactive},
      {"start", nothing, [](auto& t) { t.start(); }, startSequence, VXSessionModuleStateRunning},
      {"clock tick",
       started,
       [](auto& t) { t.clock.advance(1.0); },
       {"DurationUpdate"},
       VXSessionModuleStateRunning},
      {"pause",
       started,
       [](auto& t) { t.module->pauseSessionByTrigger(VXSessionPauseTriggerAutoPause); },
       {"DurationUpdate", "WillPause", "ModuleStateChanged(2)", "DidPause"},
       VXSessionModuleStatePaused},
      {"resume",
       paused,
       [](auto& t) { t.module->resumeSessionByTrigger(VXSessionPauseTriggerUser); },
       {"WillResume", "ModuleStateChanged(1)", "DidResume"},
       VXSessionModuleStateRunning},
      {"stop while running", started, [](auto& t) { t.module->stopSession(); }, stopSequence,
       VXSessionModuleStateInactive},
      {"stop while paused", paused, [](auto& t) { t.module->stopSession(); }, stopSequence,
       VXSessionModuleStateInactive},
      {"delete while running", started, [](auto& t) { t.module->deleteSession(); }, deleteSequence,
       VXSessionModuleStateInactive},
      {"delete while paused", paused, [](auto& t) { t.module->deleteSession(); }, deleteSequence,
       VXSessionModuleStateInactive},
      {"stop during a countdown",
       counting,
       [](auto& t) { t.module->stopSession(); },
       {},
       VXSessionModuleStateInCountdown},
      {"same state",
       started,
       [](auto& t) { t.module->changeToState(VXSessionModuleStateRunning); },
       {},
       VXSessionModuleStateRunning},
      {"start while running", started, [](auto& t) { t.start(); }, {}, VXSessionModuleStateRunning},
      {"start without a user",
       [](auto& t) { t.users->changeCurrentUserTo(nullptr); },
       [](auto& t) { t.start(); },
       {},
       VXSessionModuleStateInactive},
      {"countdown without a user",
       [](auto& t) { t.users->changeCurrentUserTo(nullptr); },
       [](auto& t) { t.module->startCountdownWithParameter(t.parameters(3)); },
       {},
       VXSessionModuleStateInactive},
      {"start without parameters",
       nothing,
       [](auto& t) { t.module->startSession(); },
       {},
       VXSessionModuleStateInactive},
      {"pause when inactive",
       nothing,
       [](auto& t) { EXPECT_FALSE(t.module->pauseSessionByTrigger(VXSessionPauseTriggerUser)); },
       {},
       VXSessionModuleStateInactive},
  };
  for (const auto& s : scenarios) {
    SCOPED_TRACE(s.name);
    s.before(*this);
    // Empties the list, so that the events of the preparation are not compared.
    recorder.take();
    s.request(*this);
    EXPECT_EQ(recorder.take(), s.posted);
    EXPECT_EQ(module->currentState(), s.state);
    // Back to a clean module for the next scenario.
    module->cancelCountdownState();
    // Stopping alone would not be enough: as the table shows, stopSession() leaves a countdown as
    // it is, so the cancel has to come first.
    module->stopSession();
    // Two scenarios take the user away, and without one the following scenarios could not start a
    // session.
    users->changeCurrentUserTo(user);
    recorder.take();
  }
}

// One request of a trigger table: pause (true) or resume, its trigger, answer, state and
// pending auto-pauses afterwards.
struct Step {
  bool pause;
  VXSessionPauseTrigger trigger;
  // For a resume, true means that the session runs again. For a pause it does not simply mean a
  // change of state: a user's pause on top of an auto-pause is accepted with true although the
  // session was already paused, while an automatic pause on top of another gets false.
  bool answer;
  VXSessionModuleState state;
  std::int32_t autoPauses;
};

TEST_F(SessionStateMachineTest, TriggersEndOnlyTheirPauses) {
  constexpr auto U = VXSessionPauseTriggerUser;
  constexpr auto S = VXSessionPauseTriggerSpeedSensor;
  constexpr auto A = VXSessionPauseTriggerAutoPause;
  constexpr auto run = VXSessionModuleStateRunning;
  constexpr auto paused = VXSessionModuleStatePaused;
  // User pauses and automatic pauses are kept apart, the automatic ones as a count. In the first
  // table the sensor raises the count to 1 and takes it back to 0, but the session stays paused
  // until the user resumes. In the fourth the user resumes while the count is 1; the session runs,
  // and the late automatic resume only lowers the count. A resume while running leaves the count
  // at 0, not below it.
  const std::vector<std::pair<const char*, std::vector<Step>>> tables{
      {"sensor pause under a user pause",
       {{true, U, true, paused, 0},
        {true, S, false, paused, 1},
        {false, S, false, paused, 0},
        {false, U, true, run, 0}}},
      {"two auto-pauses end with the last",
       {{true, A, true, paused, 1},
        {true, S, false, paused, 2},
        {false, A, false, paused, 1},
        {false, S, true, run, 0}}},
      {"user pause during an auto-pause",
       {{true, A, true, paused, 1},
        {true, U, true, paused, 1},
        {false, A, false, paused, 0},
        {false, U, true, run, 0}}},
      {"user resume of an auto-pause",
       {{true, A, true, paused, 1}, {false, U, true, run, 1}, {false, A, false, run, 0}}},
      {"resume while running", {{false, A, false, run, 0}, {false, U, false, run, 0}}},
  };
  for (const auto& [name, steps] : tables) {
    SCOPED_TRACE(name);
    start();
    int i = 0;
    // The steps of a table share one session, so each expectation includes the effect of the steps
    // before it.
    for (const auto& step : steps) {
      SCOPED_TRACE(i++);
      bool answer = step.pause ? module->pauseSessionByTrigger(step.trigger)
                               : module->resumeSessionByTrigger(step.trigger);
      EXPECT_EQ(answer, step.answer);
      EXPECT_EQ(module->currentState(), step.state);
      EXPECT_EQ(module->sessionAutoPausedCount(), step.autoPauses);
    }
    module->stopSession();
  }
}

TEST_F(SessionStateMachineTest, UserPauseDuringAnAutoPausePostsNothing) {
  start();
  module->pauseSessionByTrigger(VXSessionPauseTriggerAutoPause);
  recorder.take();
  // The session is already paused, so listeners see no change, but the pause now also belongs to
  // the user and an automatic resume can no longer end it.
  EXPECT_TRUE(module->pauseSessionByTrigger(VXSessionPauseTriggerUser));
  EXPECT_TRUE(recorder.take().empty());
  EXPECT_TRUE(module->sessionPausedByUser());
}

TEST_F(SessionStateMachineTest, ResumeBeforeAnOldSessionIsResumedDoesNotRun) {
  // Uses a running countdown: pause and resume are both refused there, and no duration timer may
  // start before the session does.
  module->startCountdownWithParameter(parameters(5));
  EXPECT_FALSE(module->pauseSessionByTrigger(VXSessionPauseTriggerUser));
  EXPECT_FALSE(module->resumeSessionByTrigger(VXSessionPauseTriggerUser));
  EXPECT_EQ(module->currentState(), VXSessionModuleStateInCountdown);
  EXPECT_FALSE(module->hasDurationTimer());
}

TEST_F(SessionModuleTest, StartTakesTheWholeSecondAndTicksCountFromIt) {
  // The start is cut down to 1000 s, but the clock stands at 1000.7. The first tick at 1001.7
  // therefore counts 1700 ms, not 1000.
  clock->setWallTime(1000.7);
  start();
  auto session = module->currentSession();
  ASSERT_TRUE(session);
  EXPECT_EQ(session->startUnixTimestamp(), 1000000);
  EXPECT_EQ(session->sportType(), 1);
  clock.advance(1.0);
  EXPECT_EQ(session->duration(), 1700);
  // A clock that goes back adds nothing and counts on from the new time.
  clock->setWallTime(clock->now() - 10);
  clock.advance(1.0);
  EXPECT_EQ(session->duration(), 1700);
  clock.advance(1.0);
  EXPECT_EQ(session->duration(), 2700);
  EXPECT_EQ(module->accurateSessionDuration(), 2700);
  clock->setWallTime(clock->now() + 0.25);
  // No tick has run, so the stored duration is still 2700; the accurate value adds the 250 ms
  // since the last tick.
  EXPECT_EQ(module->accurateSessionDuration(), 2950);
  // The session is in the user's list.
  auto sessions = user->sessionInfo()->sessions();
  ASSERT_EQ(sessions.size(), 1u);
  EXPECT_EQ(sessions[0]->objectId(), session->objectId());
  EXPECT_EQ(module->activeSessionObjectId(), session->objectId());
}

TEST_F(SessionModuleTest, SavesOnlyMoreThanFiveSecondsAfterTheLastSave) {
  start();
  const double started = module->lastSessionSavedUnixTimeStampInSeconds();
  clock.advance(5.0);
  // Exactly five seconds are not enough. The next tick comes 6.01 s after the save at the start
  // and is the first that saves again.
  EXPECT_EQ(module->lastSessionSavedUnixTimeStampInSeconds(), started);
  clock->setWallTime(clock->now() + 0.01);
  clock.advance(1.0);
  EXPECT_DOUBLE_EQ(module->lastSessionSavedUnixTimeStampInSeconds(), started + 6.01);
  EXPECT_TRUE(std::filesystem::exists(statePath()));
}

TEST_F(SessionModuleTest, StopAfterAUserPauseEndsAtThePause) {
  start();
  const auto session = module->currentSession();
  const std::int64_t startMs = session->startUnixTimestamp();
  clock.advance(10.0);
  clock->setWallTime(clock->now() + 0.4);
  module->pauseSessionByTrigger(VXSessionPauseTriggerUser);
  EXPECT_EQ(session->duration(), 10400);
  clock.advance(600.0);
  module->stopSession();
  // The pause came at 10.4 s. Both the end and the duration are taken there and raised to the next
  // full second, so the ten minutes of waiting count nowhere.
  EXPECT_EQ(session->endUnixTimestamp(), startMs + 11000);
  EXPECT_EQ(session->duration(), 11000);
  EXPECT_EQ(module->currentSession(), nullptr);
  EXPECT_FALSE(module->activeSessionObjectId());
}

TEST_F(SessionModuleTest, StopDuringAnAutoPauseAddsNoPausedTime) {
  start();
  const auto session = module->currentSession();
  const std::int64_t startMs = session->startUnixTimestamp();
  clock.advance(10.0);
  module->pauseSessionByTrigger(VXSessionPauseTriggerAutoPause);
  clock.advance(30.0);
  clock->setWallTime(clock->now() + 0.3);
  module->stopSession();
  EXPECT_EQ(session->duration(), 10000);
  // The stop comes at 40.3 s and the end is raised to 41. Unlike after a user's pause, the session
  // ends at the stop, and the paused time is kept as pause: 10 s of duration and 31 s of pause
  // make up the 41.
  EXPECT_EQ(session->endUnixTimestamp(), startMs + 41000);
  EXPECT_EQ(session->pause(), 31000);
}

TEST_F(SessionModuleTest, StopWhileRunningCountsUpToTheNextWholeSecond) {
  start();
  const auto session = module->currentSession();
  clock.advance(3.0);
  clock->setWallTime(clock->now() + 0.2);
  module->stopSession();
  // Stopped at 3.2 s, which is raised to 4, for the duration as well as for the end, so the two
  // agree.
  EXPECT_EQ(session->duration(), 4000);
  EXPECT_EQ(session->endUnixTimestamp(), session->startUnixTimestamp() + 4000);
  // Stored.
  auto stored = found(VXDatabaseSession::findByObjectId(session->objectId()));
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->duration(), 4000);
}

TEST_F(SessionModuleTest, DeleteRemovesTheStoredSession) {
  start();
  // Copied before the delete, because the lookup afterwards needs the id of a session that is gone
  // by then.
  const std::string id = module->currentSession()->objectId();
  module->deleteSession();
  EXPECT_EQ(found(VXDatabaseSession::findByObjectId(id)), nullptr);
  EXPECT_FALSE(module->hasDurationTimer());
}

// Leaves a session behind as an app does that ends while recording. The module is not told to
// stop, so the next startFramework() finds the session still open.
class SessionRestoreTest : public SessionModuleTest {
 protected:
  // Runs a session for a while and ends the app without stopping it.
  std::string leaveSessionOpen() {
    start();
    clock.advance(12.0);
    const std::string id = module->currentSession()->objectId();
    shutdownFramework();
    return id;
  }
};

TEST_F(SessionRestoreTest, OpenSessionIsLoadedIntoStateThree) {
  const std::string id = leaveSessionOpen();
  // Created before the framework starts, so that it also sees what is posted while the open
  // session is loaded.
  SessionEventRecorder recorder;
  startFramework();
  EXPECT_EQ(recorder.take(), (Events{"ModuleStateChanged(3)"}));
  EXPECT_EQ(module->currentState(), VXSessionModuleStateOldSessionStillActive);
  ASSERT_TRUE(module->currentSession());
  EXPECT_EQ(module->currentSession()->objectId(), id);
  EXPECT_TRUE(module->isOldSessionStillActive());
  // A loaded session counts as active although it does not run yet; it waits in state 3 for a
  // resume, a stop or a delete.
  EXPECT_TRUE(module->sessionIsActive());
}

TEST_F(SessionRestoreTest, ResumeAddsTheGapInWholeSeconds) {
  leaveSessionOpen();
  startFramework();
  const auto session = module->currentSession();
  ASSERT_TRUE(session);
  const std::int32_t before = session->duration();
  clock->setWallTime(module->lastSessionSavedUnixTimeStampInSeconds() + 59.9);
  SessionEventRecorder recorder;
  module->resumeOldSessionAddPauseAsDuration(true);
  EXPECT_EQ(recorder.take(), (Events{"WillResumeOld", "ModuleStateChanged(1)", "DidResumeOld"}));
  // Of the gap of 59.9 s only the 59 full seconds are added. Ticks then count from the moment of
  // the resume, so the next one brings the sum to 60 s and the lost fraction does not come back.
  EXPECT_EQ(session->duration(), before + 59000);
  clock.advance(1.0);
  EXPECT_EQ(session->duration(), before + 60000);
}

TEST_F(SessionRestoreTest, ResumeWithoutPauseKeepsTheDuration) {
  leaveSessionOpen();
  startFramework();
  const auto session = module->currentSession();
  const std::int32_t before = session->duration();
  clock->setWallTime(clock->now() + 300);
  module->resumeOldSessionAddPauseAsDuration(false);
  // The five minutes between the runs are left out of the duration, while the session still goes
  // on running.
  EXPECT_EQ(session->duration(), before);
  EXPECT_EQ(module->currentState(), VXSessionModuleStateRunning);
}

TEST_F(SessionRestoreTest, StopFromStateThreeAddsNothing) {
  leaveSessionOpen();
  startFramework();
  const auto session = module->currentSession();
  const std::int32_t before = session->duration();
  clock->setWallTime(clock->now() + 3600);
  module->stopSession();
  // The hour spent waiting in state 3 is not training time, so the stop must not add it.
  EXPECT_EQ(session->duration(), before);
  EXPECT_GT(session->endUnixTimestamp(), session->startUnixTimestamp());
  EXPECT_EQ(module->currentState(), VXSessionModuleStateInactive);
}

// A replay dates its recording by its track while the app's clock stays real. The session left
// open goes on where its records end (the replay holds the recording's date there until the
// resume), so its times add up after the restart: end - start = duration + pauses, the pause is
// the user's own, and the session is no longer than the time it was recorded over.
TEST_F(SessionRestoreTest, ADatedRecordingGoesOnWhereItWasSaved) {
  const double track = 1600000000.0;  // years before the clock's date
  // The recording gets its own date, while the app's date stays where it is. The extra 0.4 s show
  // that the start is cut to the full second here as well.
  platform::RecordingClock::setDate(track + 0.4);
  start();
  const auto startMs = module->currentSession()->startUnixTimestamp();
  EXPECT_EQ(startMs, 1600000000000);
  EXPECT_DOUBLE_EQ(platform::Date::now().timeIntervalSince1970(), 1700000000.0);
  clock.advance(12.0);
  module->pauseSessionByTrigger(VXSessionPauseTriggerUser);
  clock.advance(20.0);
  module->resumeSessionByTrigger(VXSessionPauseTriggerUser);
  clock.advance(8.0);
  // Running, the pause is counted against the recording's own now.
  EXPECT_EQ(module->currentSession()->pause(), 20000);
  shutdownFramework();
  clock.advance(3600.0);  // started again an hour later

  startFramework();
  ASSERT_EQ(module->currentState(), VXSessionModuleStateOldSessionStillActive);
  const double saved = module->lastSessionSavedUnixTimeStampInSeconds();
  // The app ended at 40.4 s of the track and the last save was at 39.4 s. The restored session
  // goes on from the saved date.
  EXPECT_DOUBLE_EQ(saved, track + 39.4);
  // Holding the date keeps the five seconds of the question out of the recording; only the app's
  // clock moves during them.
  platform::RecordingClock::holdDate(saved);
  clock.advance(5.0);  // the question about the open session
  module->resumeOldSessionAddPauseAsDuration(true);
  // Lets the recording's clock run again from the held date. Without this the following ten
  // seconds would not move it.
  platform::RecordingClock::setDate(platform::RecordingClock::now());
  clock.advance(10.0);
  auto session = module->currentSession();
  module->stopSession();
  const std::int64_t span = session->endUnixTimestamp() - session->startUnixTimestamp();
  // The rule every restored session has to keep: the time from start to end is the duration plus
  // the pauses, with nothing lost or counted twice.
  EXPECT_EQ(span, session->duration() + session->pause());
  // The user's pause; a second counted after the last save may be counted again.
  EXPECT_GE(session->pause(), 19000);
  EXPECT_LE(session->pause(), 20000);
  // The saved 39.4 s and the ten seconds after the resume make 49.4, raised to 50. The hour
  // between the runs does not appear.
  EXPECT_EQ(span, 50000);  // 12 + 20 + 8 s, 10 s after the resume, up to the whole second
  // The app's clock counted everything: 40 s of recording, 3600 s closed, 5 s of question and 10 s
  // after the resume.
  EXPECT_DOUBLE_EQ(platform::Date::now().timeIntervalSince1970(), 1700000000.0 + 3655.0);
  // The recording clock is static and outlives the test, so it has to go back to normal for the
  // tests that follow.
  platform::RecordingClock::reset();
}

// A live recording resumed an hour later: the hour is a pause, or, added, duration; either way
// the times add up and no field overflows.
TEST_F(SessionRestoreTest, ALiveRecordingResumedLaterAddsUp) {
  for (bool addPause : {false, true}) {
    SCOPED_TRACE(addPause ? "added" : "not added");
    leaveSessionOpen();
    clock.advance(3600.0);
    startFramework();
    module->resumeOldSessionAddPauseAsDuration(addPause);
    clock.advance(10.0);
    auto session = module->currentSession();
    module->stopSession();
    const std::int64_t span = session->endUnixTimestamp() - session->startUnixTimestamp();
    EXPECT_EQ(span, session->duration() + session->pause());
    // Twelve seconds before the restart, the hour, ten seconds after it, and one for raising the
    // end to a full second.
    EXPECT_LE(span, (12 + 3600 + 10 + 1) * 1000);
    // The hour must land in exactly one field. When it is added to the duration, only a small
    // remainder may be left as pause; otherwise the pause holds all of it.
    if (addPause)
      EXPECT_LE(session->pause(), 2000);
    else
      EXPECT_GE(session->pause(), 3600000);
  }
}

TEST_F(SessionRestoreTest, DeletedSessionIsForgotten) {
  const std::string id = leaveSessionOpen();
  auto stored = found(VXDatabaseSession::findByObjectId(id));
  ASSERT_TRUE(stored);
  // Deleted while the framework is down, so the module still has the stored id but finds no
  // session for it. It must start inactive without posting anything and drop the id.
  ASSERT_TRUE(stored->deleteObject());
  SessionEventRecorder recorder;
  startFramework();
  EXPECT_TRUE(recorder.take().empty());
  EXPECT_EQ(module->currentState(), VXSessionModuleStateInactive);
  EXPECT_FALSE(module->activeSessionObjectId());
}

TEST_F(SessionRestoreTest, ResumeNeedsAUser) {
  leaveSessionOpen();
  // Makes the framework start without a current user. The open session is loaded even so, but a
  // resume is refused and leaves it in state 3.
  loggedIn = false;
  startFramework();
  EXPECT_EQ(module->currentState(), VXSessionModuleStateOldSessionStillActive);
  module->resumeOldSessionAddPauseAsDuration(true);
  EXPECT_EQ(module->currentState(), VXSessionModuleStateOldSessionStillActive);
  // A user who logs in now gets the open session.
  auto other = VXDatabaseUser::createObject();
  ASSERT_TRUE(other->save());
  users->changeCurrentUserTo(other);
  auto sessions = other->sessionInfo()->sessions();
  ASSERT_EQ(sessions.size(), 1u);
  // The session was recorded under another user. The login puts it in the new user's list, and
  // after that the resume is accepted.
  EXPECT_EQ(sessions[0]->objectId(), module->currentSession()->objectId());
  module->resumeOldSessionAddPauseAsDuration(true);
  EXPECT_EQ(module->currentState(), VXSessionModuleStateRunning);
}

TEST_F(SessionModuleTest, StateStrings) {
  EXPECT_EQ(VXSessionModule::stringForState(0), "Inactive");
  EXPECT_EQ(VXSessionModule::stringForState(3), "OldSessionStillActive");
  // State 4 yields the full name of its constant, unlike the shorter names above, and a number
  // without a state gives no string at all.
  EXPECT_EQ(VXSessionModule::stringForState(4), "VXSessionModuleStateInCountdown");
  EXPECT_EQ(VXSessionModule::stringForState(5), std::nullopt);
  // These two values are what the restore tests find again after a restart: which session was open
  // and when it was last saved.
  EXPECT_EQ(module->propertyNamesForAutoSaving(),
            (std::vector<std::string>{"activeSessionObjectId",
                                      "lastSessionSavedUnixTimeStampInSeconds"}));
  EXPECT_TRUE(module->checkForCorrectConfiguration());
}

// Records the calls of the session-aware base.
class RecordingAwareObject : public VXSessionAwareObject {
 public:
  void sessionPaused() override { calls.push_back("paused"); }
  void sessionResumed() override { calls.push_back("resumed"); }
  void sessionReset() override { calls.push_back("reset"); }
  void sessionModuleStateChanged(VXSessionModuleState state) override {
    calls.push_back("state " + std::to_string(state));
  }
  void sessionDidStop(const platform::Notification& n) override {
    // This override passes the notification on to the base class before it records; the others
    // only record.
    VXSessionAwareObject::sessionDidStop(n);
    calls.push_back("didStop");
  }
  std::vector<std::string> calls;
};

TEST_F(SessionModuleTest, AwareObjectsFollowTheSession) {
  auto aware = std::make_shared<RecordingAwareObject>();
  aware->setSessionModule(module);
  start();
  EXPECT_TRUE(aware->sessionIsRunning());
  EXPECT_EQ(aware->currentSession(), module->currentSession());
  module->pauseSessionByTrigger(VXSessionPauseTriggerUser);
  EXPECT_TRUE(aware->sessionIsPaused());
  module->resumeSessionByTrigger(VXSessionPauseTriggerUser);
  module->stopSession();
  // The state change arrives before the matching callback: "state 2" comes before "paused", and
  // "state 0" before "didStop" and "reset". An object that reads the module inside a callback
  // therefore sees the new state.
  EXPECT_EQ(aware->calls, (std::vector<std::string>{"state 1", "state 2", "paused", "state 1",
                                                    "resumed", "state 0", "didStop", "reset"}));
}

TEST(SessionStartParameters, DefaultsAndOwnStore) {
  // The type of the value is part of the key, so a value cannot be read back as another type. A
  // key that was not set gives false for a flag and null for a pointer.
  static const VXSessionStartKey<bool> liveTracking{"liveTrackingEnabled"};
  static const VXSessionStartKey<std::shared_ptr<platform::Object>> route{"selectedRoute"};
  VXSessionStartParameters a, b;
  EXPECT_EQ(a.sportType(), 1);
  EXPECT_EQ(a.countdownDuration(), 0);
  EXPECT_FALSE(a.useCustomCountdownAlgorithm());
  EXPECT_FALSE(a.value(liveTracking));
  EXPECT_EQ(a.value(route), nullptr);
  auto someRoute = std::make_shared<platform::Object>();
  a.setValue(route, someRoute);
  a.setValue(liveTracking, true);
  EXPECT_EQ(a.value(route), someRoute);
  EXPECT_TRUE(a.value(liveTracking));
  // Setting values on one object must not show in another: each keeps its own store, although both
  // are asked with the same static keys.
  EXPECT_EQ(b.value(route), nullptr);
  EXPECT_FALSE(b.value(liveTracking));
}

}  // namespace
}  // namespace kv::test
