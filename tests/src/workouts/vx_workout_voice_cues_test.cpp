/*
 * Checks what a workout says and when, and that every countdown gives back what it takes. As the
 * session advances, due events are recorded as cue lines, and a countdown also locks the speech
 * queue and raises the count of active audio sessions until a delayed release. Some tests step the
 * session clock second by second, others set distance and duration directly with tick. The last
 * fixture tests compare all cue words with the recordings and run a countdown through the real
 * voice coach.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>

#include "src/database/objects/vx_database_workout.h"
#include "src/voice/vx_voice_feedback_module.h"
#include "src/workouts/vx_workout_voice_feedback_controller.h"
#include "tests/src/voice/vocabulary_check.h"
#include "tests/src/workouts/workout_fixture.h"

namespace kv::test {
namespace {

class WorkoutCueTest : public WorkoutTest {
 public:
  // Cues, locks and unlocks of the next seconds of the session's clock, each with the session
  // duration in whole seconds at which it came.
  std::vector<std::string> runSeconds(int seconds) {
    std::vector<std::string> out;
    for (int i = 0; i < seconds; ++i) {
      // The log is emptied after every second, so each line gets the exact second at which it
      // came. Lines of other kinds, such as progress, are dropped.
      second();
      for (auto& line : recorder.take())
        if (line.rfind("cue", 0) == 0 || line == "lock" || line == "unlock")
          out.push_back(std::to_string(session()->duration() / 1000) + " " + line);
    }
    return out;
  }
  // A steady first item of 120 s, then a fast and a slow minute; the clock stands just before
  // the fast minute.
  void startAtTheFastMinute() {
    startWith(interval({{1, 120000, 1}, {1, 60000, 2}, {1, 60000, 0}}));
    // Jumps to 1 s before the boundary, so that the next second ends the first item.
    session()->setDuration(119000);
    // Taken before the change of item, so the comparison below would reveal an audio activation
    // that the first item left open.
    baseline = audio->activeCount();
    runSeconds(1);
    ASSERT_EQ(progress()->currentWorkoutItemIndex, 1);
    ASSERT_FLOAT_EQ(progress()->lastWorkoutItemTargetValue, 120000);
    // The discarded countdown of the first item is balanced.
    ASSERT_EQ(audio->activeCount(), baseline);
  }
  // Count of active audio sessions before the fast minute. Tests compare with it and not with 0,
  // so only the countdown's own share matters.
  std::int32_t baseline = 0;
};

TEST_F(WorkoutCueTest, FastMinuteCountsDownAndLocksTheQueue) {
  startAtTheFastMinute();
  std::int32_t duringCountdown = -1;
  // From 120 s to 178 s, one second after "#3" activated the audio session.
  auto lines = runSeconds(58);
  duringCountdown = audio->activeCount();
  // Runs on to 183 s, past the delayed release at 182 s.
  auto rest = runSeconds(5);
  lines.insert(lines.end(), rest.begin(), rest.end());
  // The item ends at 180 s, so the cues fall at 30, 20, 10, 3, 2 and 1 s to go. The lock comes
  // just before the 10 s cue and outlasts the announcement of the next interval by 2 s.
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "150 cue(toGo1 30 seconds toGo2)",
                       "160 cue(toGo1 20 seconds toGo2)",
                       "170 lock",
                       "170 cue(toGo1 10 seconds toGo2)",
                       "177 cue(#3)",
                       "178 cue(#2)",
                       "179 cue(#1)",
                       "180 cue(newInterval 1 minute  slow)",
                       "182 unlock",
                   }));
  EXPECT_EQ(duringCountdown, baseline + 1);
  EXPECT_EQ(audio->activeCount(), baseline);
}

TEST_F(WorkoutCueTest, RebuildAfterTheFirstCountdownNumberBalancesAudioAndLock) {
  startAtTheFastMinute();
  runSeconds(57);  // "#3" has fired
  ASSERT_EQ(audio->activeCount(), baseline + 1);
  recorder.take();
  // Rebuilding the events discards the rest of the countdown, including its release. The rebuild
  // itself must therefore undo the activation and the lock, or the queue would stay locked.
  workouts->progressController()->vfbController()->createWorkoutEventArrays();
  EXPECT_EQ(audio->activeCount(), baseline);
  EXPECT_EQ(recorder.take(), (std::vector<std::string>{"unlock"}));
}

TEST_F(WorkoutCueTest, ResetCancelsTheDelayedFollowUps) {
  startAtTheFastMinute();
  runSeconds(59);  // "#1" has fired; its release is 3 s away
  recorder.take();
  module->stopSession();
  platform::RunLoop::main().runUntilIdle();
  // Stopping releases at once and does not wait for the 3 s to pass.
  EXPECT_EQ(audio->activeCount(), baseline);
  // Moves the clock beyond the time of the delayed release. Had it not been cancelled, the count
  // would fall below the baseline and a second unlock would appear.
  clock.advance(5.0);
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(audio->activeCount(), baseline);
  auto lines = recorder.take();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "unlock"), 1);
}

TEST_F(WorkoutCueTest, MinuteOfRecoveryHasNoSixtySecondCue) {
  startWith(interval({{1, 60000, 0}, {1, 60000, 1}}));
  // Stops at 59 s, before the change to the next item.
  auto lines = runSeconds(59);
  // The slow minute has recovery wording and cues at 20 and 10 s to go, without the 30 s cue of
  // the fast minute.
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "40 cue(recoveryToGo1 20 seconds recoveryToGo2)",
                       "50 lock",
                       "50 cue(recoveryToGo1 10 seconds recoveryToGo2)",
                       "57 cue(#3)",
                       "58 cue(#2)",
                       "59 cue(#1)",
                   }))
      << "the lock goes with the last number of the list, 10 s";
  // The opening cue comes during startWith and is kept in started, so runSeconds does not see it.
  EXPECT_EQ(started, (std::vector<std::string>{"cue(newInterval 1 minute  slow)", "progress"}));
}

TEST_F(WorkoutCueTest, DistanceGoalSpeaksQuartersAndDone) {
  startWith(VXDatabaseWorkout::createDistanceWorkout(10000));
  recorder.take();
  std::vector<std::string> cues;
  // 2499 m is one metre short of the quarter and must stay silent.
  for (float m : {2499.0f, 2500.0f, 5000.0f, 7500.0f, 10000.0f}) {
    // 300 ms per metre is a steady 5 minutes per kilometre, so 2500 m comes at 750 s.
    tick(static_cast<std::int32_t>(m * 300), m);
    for (auto& line : recorder.take("cue"))
      cues.push_back(std::to_string(static_cast<int>(m)) + " " + line);
  }
  EXPECT_EQ(cues, (std::vector<std::string>{
                      "2500 cue(workoutCompleted1 quarter workoutCompleted2)",
                      "5000 cue(workoutCompleted1 half workoutCompleted2)",
                      "7500 cue(workoutCompleted1 threeQuarter workoutCompleted2)",
                      "10000 cue(intervalWorkoutDone)",
                  }));
}

TEST_F(WorkoutCueTest, LongDistanceIntervalSpeaksWhatIsLeft) {
  startWith(interval({{0, 3000, 0}, {0, 2000, 1}}));
  tick(900000, 3000);
  // Discards the cues from the change to the second item, which starts at 3000 m.
  recorder.take();
  std::vector<std::string> cues;
  // Within the second item these are 500, 1000, 1500 and 1900 of 2000 m. The first three leave
  // 1.5, 1.0 and 0.5 km; the last, with 100 m to go, adds no cue.
  for (float m : {3500.0f, 4000.0f, 4500.0f, 4900.0f}) {
    tick(static_cast<std::int32_t>(m * 300), m);
    for (auto& line : recorder.take("cue"))
      cues.push_back(line);
  }
  EXPECT_EQ(cues, (std::vector<std::string>{
                      "cue(intervalDone1 quarter intervalDone2 toGo1 1.5 kilometers toGo2)",
                      "cue(intervalDone1 half intervalDone2 toGo1 1.0 kilometer toGo2)",
                      "cue(intervalDone1 threeQuarter intervalDone2 toGo1 0.5 kilometers toGo2)",
                  }));
}

TEST_F(WorkoutCueTest, WarmUpSpeaksHalfAndCountsDown) {
  startWith(interval({{1, 600000, 3}, {1, 60000, 2}}));
  session()->setDuration(299000);
  auto lines = runSeconds(1);
  // Intensity 3 is the warm-up: half of its 600 s is announced with a phrase of its own.
  EXPECT_EQ(lines, (std::vector<std::string>{"300 cue(warmupHalf)"}));
  session()->setDuration(596000);
  lines = runSeconds(3);
  // The warm-up ends with the bare numbers. No lock and no to-go cue appears among them.
  EXPECT_EQ(lines, (std::vector<std::string>{"597 cue(#3)", "598 cue(#2)", "599 cue(#1)"}));
}

TEST_F(WorkoutCueTest, OverdueEventsFireOnConsecutiveTicks) {
  startWith(VXDatabaseWorkout::createDistanceWorkout(10000));
  recorder.take();
  // One jump to 8000 m makes the events at 2500, 5000 and 7500 m due together. The two further
  // ticks at the same distance let the rest follow in order, so the cues do not all come at once.
  tick(100000, 8000);
  tick(101000, 8000);
  tick(102000, 8000);
  EXPECT_EQ(recorder.take("cue"), (std::vector<std::string>{
                                      "cue(workoutCompleted1 quarter workoutCompleted2)",
                                      "cue(workoutCompleted1 half workoutCompleted2)",
                                      "cue(workoutCompleted1 threeQuarter workoutCompleted2)",
                                  }));
}

TEST_F(WorkoutCueTest, VoiceCoachOffDropsDueEvents) {
  VXSettings::settings()->set(settings::vfbEnabled, false);
  startWith(VXDatabaseWorkout::createDistanceWorkout(10000));
  recorder.take();
  tick(100000, 2600);
  EXPECT_TRUE(recorder.take("cue").empty());
  // The quarter at 2500 m came due while the coach was off. Switching it on again must not bring a
  // late announcement.
  VXSettings::settings()->set(settings::vfbEnabled, true);
  tick(101000, 2600);
  EXPECT_TRUE(recorder.take("cue").empty()) << "the quarter was removed, not kept";
}

// Every cue the workouts build, for every intensity of short and long distance and duration
// intervals, goals, races, the end of a workout and its outcome, in both unit systems: each
// word of it has a recording in every built-in voice.
TEST_F(WorkoutCueTest, EveryWordOfEveryCueHasARecordingInEachBuiltInVoice) {
  // A set, because the many runs repeat most sentences.
  std::set<std::string> sentences;
  // Keeps the text between the brackets: the length subtracts the prefix and the closing bracket.
  // The bracket in each prefix keeps "say(" from matching "say0(".
  auto collect = [&] {
    for (const auto& line : recorder.take())
      for (const char* kind : {"cue(", "say(", "say0("})
        if (line.rfind(kind, 0) == 0)
          sentences.insert(line.substr(std::strlen(kind), line.size() - std::strlen(kind) - 1));
  };
  // Runs at 4 m/s until the workout is done (or the time is up).
  auto runThrough = [&](const std::shared_ptr<VXDatabaseWorkout>& workout, int seconds) {
    startWith(workout);
    // Cues spoken during the start are no longer in the recorder, so collect would miss them.
    for (const auto& line : started)
      if (line.rfind("cue(", 0) == 0)
        sentences.insert(line.substr(4, line.size() - 5));
    for (int t = 1; t <= seconds && !progress()->isWorkoutDone(); ++t) {
      tick(t * 1000, 4.0f * static_cast<float>(t));
      collect();
    }
    // Ends the session before the next run starts, then collects once more for lines that arrive
    // only with the stop.
    module->stopSession();
    platform::RunLoop::main().runUntilIdle();
    collect();
  };
  for (bool metric : {true, false}) {
    VXSettings::settings()->set(settings::isMetric, metric);
    // At 4 m/s the five items take 500 + 600 + 100 + 60 + 30 = 1290 s, well inside the limit of
    // 2000 s, so each run reaches its end.
    for (std::int64_t intensity = 0; intensity <= 10; ++intensity) {
      // A long and a short interval of each kind, then a steady one to end on.
      runThrough(interval({{0, 2000, intensity},
                           {1, 600000, intensity},
                           {0, 400, intensity},
                           {1, 60000, intensity},
                           {1, 30000, 1}}),
                 2000);
    }
    runThrough(VXDatabaseWorkout::createDistanceWorkout(4000), 1100);
    runThrough(VXDatabaseWorkout::createDurationWorkout(600000), 700);
    // 1000 m takes 250 s at 4 m/s: within this limit of 300 s, but too long for the 200 s of the
    // race below. The pair brings out both outcomes.
    auto won = VXDatabaseWorkout::createDistanceAndDurationWorkoutWithDistance(1000, 300000);
    ASSERT_TRUE(won->save());
    runThrough(won, 400);
    auto lost = VXDatabaseWorkout::createDistanceAndDurationWorkoutWithDistance(1000, 200000);
    ASSERT_TRUE(lost->save());
    runThrough(lost, 400);
  }
  // Guards against an empty result for the wrong reason: if these cues were never built, the check
  // for recordings would pass without having seen them.
  for (const char* needed :
       {"warmupHalf", "intervalWorkoutDone", "workoutSuccessful", "workoutNotSuccessful", "#3"})
    EXPECT_TRUE(sentences.count(needed)) << needed;
  EXPECT_EQ(wordsWithoutRecording(sentences), std::vector<std::string>{});
}

// Through the real voice coach: an ordinary sentence that comes during a countdown waits in
// its queue and is spoken when the countdown releases the queue, after the countdown's own
// numbers and the next interval.
TEST_F(WorkoutCueTest, OrdinarySpeechWaitsForTheCountdownInTheVoiceCoach) {
  // The coach is configured and started before the workout, so it is in place for the first cue.
  auto coach = std::make_shared<VXVoiceFeedbackModule>();
  coach->checkForCorrectConfiguration();
  coach->frameworkDidFinishStartup();
  // Each sentence the coach queues silences the music first: "queued" in the log.
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      kNotifyDisableMusic, nullptr,
      [&](const platform::Notification&) { recorder.lines.push_back("queued"); });
  startWith(interval({{1, 120000, 1}, {1, 60000, 2}, {1, 60000, 0}}));
  // Same approach as startAtTheFastMinute: jump to 119 s, then let one second end the first item.
  session()->setDuration(119000);
  second();
  ASSERT_EQ(progress()->currentWorkoutItemIndex, 1);
  for (int i = 0; i < 54; ++i)
    second();  // 174 s: the queue is locked for the countdown
  // The priority is 1 while the countdown holds the queue and falls back to 0 after the release.
  ASSERT_EQ(coach->currentVFBPriority(), 1);
  recorder.take();
  notifications::postNotificationName(kNotifyVoiceFeedbackTextWithObject,
                                      platform::Value(std::string("distance 1.0 kilometer")));
  platform::RunLoop::main().runUntilIdle();
  const auto meanwhile = recorder.take();
  EXPECT_EQ(std::count(meanwhile.begin(), meanwhile.end(), "queued"), 0)
      << "nothing is queued during the countdown";
  // The waiting list exists only during the lock. It is gone again once the queue is released.
  ASSERT_TRUE(coach->vfbQueueDuringLock());
  EXPECT_EQ(*coach->vfbQueueDuringLock(), std::vector<std::string>{"distance 1.0 kilometer"});
  std::vector<std::string> log;
  // Covers 175 s to 183 s, from before "#3" at 177 s to after the unlock at 182 s.
  for (int i = 0; i < 9; ++i) {
    second();
    for (auto& line : recorder.take())
      if (line.rfind("cue", 0) == 0 || line == "unlock" || line == "queued")
        log.push_back(line);
  }
  // Each countdown cue is queued at once despite the lock. The last "queued", after the unlock, is
  // the distance sentence that had to wait.
  EXPECT_EQ(log, (std::vector<std::string>{"cue(#3)", "queued", "cue(#2)", "queued", "cue(#1)",
                                           "queued", "cue(newInterval 1 minute  slow)", "queued",
                                           "unlock", "queued"}));
  EXPECT_EQ(coach->currentVFBPriority(), 0);
  EXPECT_FALSE(coach->vfbQueueDuringLock());
  // The sentences end on the say queue's thread and report on the main loop.
  coach->cancelSayOperations();
  // The coach is local to this test, so playback has to finish before it goes out of scope. The
  // second argument bounds the wait.
  platform::RunLoop::main().runUntil([&] { return !coach->isPlaying(); }, 30);
}

TEST(WorkoutEventItem, DescriptionNamesFlagsAndPosition) {
  auto event = VXWorkoutEventItem::durationWorkoutEventItem();
  event->duration = 177000;
  event->vfbString = "#3";
  event->shouldActivateAudioSession = true;
  // The first of the four flags is the activation of the audio session. 177000 ms is 2 * 60 + 57
  // s, shown as 02:57.
  EXPECT_EQ(event->description(),
            "WK > VXWorkoutEventItem ((1, 0, 0, 0) duration = 02:57, vfbString = #3)");
  auto distance = VXWorkoutEventItem::distanceWorkoutEventItem();
  distance->distance = 2500;
  distance->vfbString = "x";
  // The kind of event decides which position is printed: a distance event shows 2500 m as 2.50 km
  // and no duration.
  EXPECT_EQ(distance->description(),
            "WK > VXWorkoutEventItem ((0, 0, 0, 0) distance = 2.50 km, vfbString = x)");
}

}  // namespace
}  // namespace kv::test
