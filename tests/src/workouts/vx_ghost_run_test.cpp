/*
 * Drives the ghost race, workout type 200, at two levels. The race tests store a workout of
 * distance and time splits, start a session on it and feed ticks of elapsed milliseconds and user
 * metres, then read the progress object and the recorder's lines. The commentary tests hand user
 * and ghost distances straight to the voice feedback, whose random draws come from a fixed list so
 * that the spoken words can be predicted. The last tests make the ghost from a stored session's
 * splits.
 */
#include <gtest/gtest.h>

#include <set>

#include "src/database/objects/vx_database_session_records.h"
#include "src/database/objects/vx_database_workout.h"
#include "src/workouts/vx_ghost_run_voice_feedback.h"
#include "src/workouts/vx_workout_ghost_run_calculator.h"
#include "tests/src/metrics/split_fixture.h"
#include "tests/src/voice/vocabulary_check.h"
#include "tests/src/workouts/workout_fixture.h"

namespace kv::test {
namespace {

std::shared_ptr<VXDatabaseWorkout> ghostOf(
    std::initializer_list<std::pair<double, double>> splits) {
  auto workout = VXDatabaseWorkout::createWorkoutForType(200);
  for (const auto& [metres, ms] : splits)
    workout->addWorkoutItem(
        VXDatabaseWorkoutItem::createDistanceAndDurationWorkoutItemWithDistance(metres, ms));
  EXPECT_TRUE(workout->save());
  return workout;
}

class GhostRunTest : public WorkoutTest {};

TEST_F(GhostRunTest, GhostIsPlacedInsideItsSplitAndOnlyMovesForward) {
  // The ghost needs 45,000 ms for 100 m. At 20,000 ms it has just done the first split, 50 m or
  // 0.5. At 30,000 ms it is 10,000 of 25,000 ms into the second, so 50 + 50 * 0.4 = 70 m or 0.7.
  startWith(ghostOf({{50, 20000}, {50, 25000}}));
  tick(20000, 40);
  EXPECT_FLOAT_EQ(progress()->ghostProgress, 0.5f);
  tick(30000, 60);
  EXPECT_FLOAT_EQ(progress()->ghostProgress, 0.7f);
  EXPECT_FLOAT_EQ(progress()->userProgress, 0.6f);
  // The first remaining value is the user's distance, 100 - 60 = 40 m; the second is the ghost's
  // time, 45,000 - 30,000 ms.
  EXPECT_FLOAT_EQ(progress()->currentRemainingValue, 40);
  EXPECT_FLOAT_EQ(progress()->currentSecondaryRemainingValue, 15000);
  auto calculator = std::dynamic_pointer_cast<VXWorkoutProgressGhostRunCalculator>(
      workouts->progressController()->factory()->cache().at(200));
  ASSERT_TRUE(calculator);
  EXPECT_EQ(calculator->currentGhostWorkoutItemIndex, 1u);
  EXPECT_EQ(calculator->durationToCurrentGhostWorkoutItem, 20000);
  EXPECT_EQ(progress()->currentWorkoutItemIndex, 0) << "the race stays on the first split";
}

TEST_F(GhostRunTest, FinishedGhostEndsTheRaceLost) {
  // The splits add up to 120 m in 55,000 ms. The tick comes 1 ms after that with the user at 100
  // m, so it ends the race and moves the item index to the last split, 2.
  startWith(ghostOf({{50, 20000}, {50, 25000}, {20, 10000}}));
  recorder.take();
  tick(55001, 100);
  EXPECT_TRUE(progress()->isWorkoutDone());
  EXPECT_FALSE(progress()->isWorkoutSuccess());
  EXPECT_EQ(progress()->currentWorkoutItemIndex, 2);
  auto lines = recorder.take();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "cue(workoutNotSuccessful)"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "done(0)"), lines.end());
}

TEST_F(GhostRunTest, UserCoveringTheDistanceInTimeWins) {
  startWith(ghostOf({{50, 20000}, {50, 25000}, {20, 10000}}));
  recorder.take();
  // 120 m is the whole race and 50,000 ms is 5,000 ms before the ghost is due, so this one tick
  // both ends the race and wins it.
  tick(50000, 120);
  EXPECT_TRUE(progress()->isWorkoutDone());
  EXPECT_TRUE(progress()->isWorkoutSuccess());
  auto lines = recorder.take();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "cue(workoutSuccessful)"), lines.end());
}

// Ticks come every second; the ghost finishes at 55,000 ms plus a few milliseconds. The tick
// that crosses its finish announces it, once, while the user is behind.
TEST_F(GhostRunTest, TheOpponentFinishedCueComesOnTheTickThatCrossesTheFinish) {
  struct Case {
    const char* what;
    std::int32_t finishMs;
    std::vector<std::int32_t> ticks;
  } cases[] = {
      {"a tick past the finish", 55003, {54000, 55000, 56000, 57000}},
      {"a tick on the finish", 55000, {54000, 55000, 56000}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The first two splits take 45,000 ms, so the last gets the rest, 10,003 ms for a finish at
    // 55,003. In that case the tick at 55,000 is 3 ms early and 56,000 is the one that crosses.
    startWith(ghostOf({{50, 20000}, {50, 25000}, {20, static_cast<double>(c.finishMs - 45000)}}));
    recorder.take();
    int finished = 0;
    for (std::int32_t ms : c.ticks) {
      tick(ms, 90);
      for (const auto& line : recorder.take("say"))
        finished += line == "say(compOpponentFinished)" ? 1 : 0;
    }
    EXPECT_EQ(finished, 1);
    // The next case starts a session in the same fixture, so this one is ended and its leftover
    // lines are dropped first.
    module->stopSession();
    platform::RunLoop::main().runUntilIdle();
    recorder.take();
  }
}

TEST_F(GhostRunTest, MarathonOfSplitsEndsInOneTick) {
  auto workout = VXDatabaseWorkout::createWorkoutForType(200);
  for (int i = 0; i < 850; ++i)
    workout->addWorkoutItem(
        VXDatabaseWorkoutItem::createDistanceAndDurationWorkoutItemWithDistance(50, 15000));
  ASSERT_TRUE(workout->save());
  startWith(workout);
  tick(10000, 30);
  recorder.take();
  // The ghost needs 850 * 15,000 = 12,750,000 ms for 42,500 m. This tick is 1 ms later with the
  // user 100 m short, so it has to walk from split 0 to split 849 at once.
  tick(850 * 15000 + 1, 42400);
  EXPECT_TRUE(progress()->isWorkoutDone());
  EXPECT_EQ(progress()->currentWorkoutItemIndex, 849);
  auto indexes = recorder.take("index");
  // One index line is recorded for each of the 849 steps, and the first already carries the last
  // index.
  ASSERT_EQ(indexes.size(), 849u);
  EXPECT_EQ(indexes.front(), "index(849)");
}

// The commentary, with numbers drawn from a counter.
class GhostCommentaryTest : public DatabaseTest {
 public:
  void SetUp() override {
    DatabaseTest::SetUp();
    VXSettings::clearAll();
    VXSettings::settings()->set(settings::vfbEnabled, true);
    session = VXDatabaseSession::createObject();
    ASSERT_TRUE(session);
  }
  void TearDown() override {
    VXSettings::clearAll();
    DatabaseTest::TearDown();
  }
  // Starts a new commentary for a race of the given metres. The draws are used in turn and wrap
  // round; the expected words fit the draw modulo a count, such as 7 % 4 = 3 for push3 and 13 % 9
  // = 4 for welldone4.
  void make(float total) {
    feedback = std::make_shared<VXGhostRunVoiceFeedback>(nullptr, session, total);
    feedback->setRandomSource([this] { return draws[next++ % draws.size()]; });
  }
  // The race comments of one evaluation.
  std::vector<std::string> at(std::int32_t ms, float user, float ghost) {
    session->setDuration(ms);
    session->setDistance(user);
    feedback->giveVoiceFeedback(ghost);
    return recorder.take("say");
  }
  using Lines = std::vector<std::string>;
  std::shared_ptr<VXDatabaseSession> session;
  std::shared_ptr<VXGhostRunVoiceFeedback> feedback;
  std::vector<int> draws{7, 13, 5, 2};
  size_t next = 0;
  WorkoutRecorder recorder;
};

TEST_F(GhostCommentaryTest, LeadChangesNeedTwentyMetresOnBothSides) {
  // The gaps are +25, -30, +10 and +20 m. At +10 the user leads again, but too little for a
  // takeover; exactly 20 is enough. The long race keeps the half and three-quarter comments out.
  make(100000);
  EXPECT_EQ(at(1000, 1025, 1000), Lines{}) << "the first gap is only recorded";
  EXPECT_EQ(at(2000, 1025, 1055), Lines{"say(compOvertaken push3)"});
  EXPECT_EQ(at(3000, 1060, 1050), Lines{});
  EXPECT_EQ(at(4000, 1080, 1060), Lines{"say(compTakeover welldone4)"});
}

TEST_F(GhostCommentaryTest, ThreeQuartersBeforeHalfGivesOnlyThreeQuarters) {
  // At 800 of 1,000 m the user has passed 500 and 750 in one evaluation. The later mark is spoken
  // and the half is not made up for afterwards.
  make(1000);
  EXPECT_EQ(at(1000, 800, 790), Lines{"say(compGoalQuarterLeft welldone3)"});
  EXPECT_EQ(at(2000, 850, 840), Lines{});
}

TEST_F(GhostCommentaryTest, AlmostWonNeedsALeadOfAHundredMetres) {
  make(1000);
  EXPECT_EQ(at(1000, 800, 750), Lines{"say(compGoalQuarterLeft welldone3)"});
  EXPECT_EQ(at(2000, 900, 790), (Lines{"say(compAlmostWon welldone4)"}));
}

TEST_F(GhostCommentaryTest, ClosingInIsArmedOnlyByALargeLead) {
  make(100000);
  // The lead goes 300, 150, 40, 30 m. The 300 arms the near warning, which comes at 40 and is then
  // used up. At 150 nothing is said; the far warning in the recordings test below follows a lead
  // of 600.
  EXPECT_EQ(at(1000, 1300, 1000), Lines{});
  EXPECT_EQ(at(2000, 1300, 1150), Lines{});
  EXPECT_EQ(at(3000, 1300, 1260), Lines{"say(attention1 compOpponentNearDistanceNear push1)"});
  EXPECT_EQ(at(4000, 1300, 1270), Lines{});
}

TEST_F(GhostCommentaryTest, PaceChangeIsJudgedOncePerMinute) {
  make(100000);
  // The next judgement needs more than 60,000 ms after this one, so 121,000 is silent and 121,001
  // speaks. By then the lead has dropped from 300 to 40 m, which sets off the near warning too.
  EXPECT_EQ(at(61000, 1100, 1000), Lines{"say(compOpponentSlower welldone7)"});
  EXPECT_EQ(at(100000, 1300, 1000), Lines{});
  EXPECT_EQ(at(121000, 1300, 1000), Lines{}) << "a minute has not passed yet";
  // Several comments can come in one evaluation.
  EXPECT_EQ(at(121001, 1300, 1260), (Lines{"say(attention1 compOpponentNearDistanceNear push1)",
                                           "say(attention2 compOpponentFaster push3)"}));
}

TEST_F(GhostCommentaryTest, FinishedOpponentIsAnnouncedOnce) {
  make(1000);
  EXPECT_EQ(at(1000, 400, 1000), Lines{"say(compOpponentFinished)"});
  EXPECT_EQ(at(2000, 420, 1000), Lines{});
}

// Every race comment, with each recording number the draw can pick: each word of it has a
// recording in every built-in voice.
TEST_F(GhostCommentaryTest, EveryWordOfEveryCommentHasARecordingInEachBuiltInVoice) {
  std::set<std::string> sentences;
  auto said = [&](std::int32_t ms, float user, float ghost) {
    for (const auto& line : at(ms, user, ghost))
      sentences.insert(line.substr(4, line.size() - 5));
  };
  // Draws 0 to 8 reach every remainder of 9, 4 and 3, which are the divisors that the expected
  // recording numbers fit.
  for (int draw = 0; draw < 9; ++draw) {
    draws = {draw};
    // A short race: lead changes, half, three quarters, almost won, the opponent's finish.
    make(1000);
    said(10000, 130, 100);
    said(20000, 150, 180);
    said(30000, 230, 200);
    said(40000, 520, 480);
    // This is the only row of the short race with a lead of a hundred metres, so compAlmostWon has
    // to come from here.
    said(50000, 800, 650);
    said(60000, 900, 1000);
    // A long one: closing in from far and near, and the four pace changes.
    make(100000);
    said(10000, 700, 100);     // far armed
    said(20000, 800, 650);     // far: closing in
    said(30000, 1100, 850);    // near armed
    said(40000, 1200, 1170);   // near: closing in
    said(100001, 2000, 1900);  // ahead, the gap grew: slower
    said(160002, 2100, 2080);  // ahead, the gap shrank: faster
    said(220003, 2200, 2300);  // behind, falling back
    said(280004, 2300, 2340);  // behind, the gap shrank: catching up
  }
  // Without this check a comment that the rows above no longer trigger would be left out of the
  // recording check unnoticed.
  for (const char* needed :
       {"compTakeover welldone8", "compOvertaken push3", "compGoalHalf welldone3",
        "compGoalQuarterLeft welldone3", "compAlmostWon welldone8", "compOpponentFinished",
        "attention2 compOpponentNearDistanceFar push0",
        "attention2 compOpponentNearDistanceNear push0", "compOpponentSlower welldone8",
        "attention2 compOpponentFaster push0", "attention2 compFallsBehind push0",
        "compCatchingUp welldone8"})
    EXPECT_TRUE(sentences.count(needed)) << needed;
  EXPECT_EQ(wordsWithoutRecording(sentences), std::vector<std::string>{});
}

TEST_F(GhostCommentaryTest, VoiceCoachOffSaysNothingAndRecordsNothing) {
  make(1000);
  // Switched off after the feedback was made, so the setting has to take effect at the evaluation,
  // not at construction.
  VXSettings::settings()->set(settings::vfbEnabled, false);
  EXPECT_EQ(at(1000, 400, 1000), Lines{});
  EXPECT_FLOAT_EQ(feedback->currentGhostDistance, 0);
}

// "metres@ms" of each ghost split: its distance and its time limit.
std::vector<std::string> splitsOf(const VXDatabaseWorkout& workout) {
  std::vector<std::string> out;
  for (const auto& item : workout.workoutItems()) {
    auto constraints = item->constraints();
    out.push_back(std::to_string(static_cast<int>(item->value().value_or(-1))) + "@" +
                  (constraints.size() == 1
                       ? std::to_string(static_cast<int>(constraints[0]->maxValue().value_or(-1)))
                       : std::string("?")));
  }
  return out;
}

// A past run stored with its locations: 100 m at 2.5 m/s, then 70 m at 2 m/s. Its 50 m splits
// make the ghost, which then runs the first run's pace again, split by split.
TEST_F(GhostRunTest, GhostReplaysAStoredRunSplitBySplit) {
  // The fixes are 10 m apart, every 4,000 ms up to 100 m and every 5,000 ms up to 170 m. Five
  // steps make a split, so the limits are 20,000 twice, then 25,000; the last 20 m get 10,000.
  std::vector<SplitFix> fixes;
  for (int i = 0; i <= 10; ++i)
    fixes.push_back({10.0f * static_cast<float>(i), 4000 * i});
  for (int i = 1; i <= 7; ++i)
    fixes.push_back({100.0f + 10.0f * static_cast<float>(i), 40000 + 5000 * i});
  auto past = storeSplitSession(fixes);
  ASSERT_TRUE(past);

  auto ghost = createGhostRunWorkoutBasedOnSession(past);
  ASSERT_TRUE(ghost);
  EXPECT_EQ(ghost->workoutType(), 200);
  const std::vector<std::string> expected{"50@20000", "50@20000", "50@25000", "20@10000"};
  EXPECT_EQ(splitsOf(*ghost), expected);
  ASSERT_TRUE(ghost->save());
  // The same from the session's id, on another thread in that thread's own context.
  std::vector<std::string> fromId;
  onWorker([&] {
    if (auto made = createGhostRunWorkoutBasedOnSessionObjectId(past->objectId()))
      fromId = splitsOf(*made);
  });
  EXPECT_EQ(fromId, expected);

  startWith(ghost);
  // At 50,000 ms the ghost is 10,000 of 25,000 ms into the third split, 100 + 20 = 120 m; at
  // 70,000 ms it has half of the last 20 m, 160 m.
  struct Tick {
    std::int32_t ms;
    float metres;
    float ghostMetres;
  } ticks[] = {{10000, 20, 25}, {30000, 60, 75}, {50000, 110, 120}, {70000, 150, 160}};
  for (const auto& t : ticks) {
    SCOPED_TRACE(t.ms);
    tick(t.ms, t.metres);
    EXPECT_NEAR(progress()->ghostProgress, t.ghostMetres / 170.0f, 1e-5);
    EXPECT_NEAR(progress()->userProgress, t.metres / 170.0f, 1e-5);
    EXPECT_FALSE(progress()->isWorkoutDone());
  }
  // The ghost finishes at 75 s; the user, 20 m short, has lost.
  tick(76000, 150);
  EXPECT_TRUE(progress()->isWorkoutDone());
  EXPECT_FALSE(progress()->workoutSuccess);
}

TEST_F(DatabaseTest, GhostWorkoutNeedsSplits) {
  auto session = VXDatabaseSession::createObject();
  ASSERT_TRUE(session && session->save());
  EXPECT_FALSE(createGhostRunWorkoutBasedOnSession(session));
  std::shared_ptr<VXDatabaseWorkout> made;
  onWorker([&] { made = createGhostRunWorkoutBasedOnSessionObjectId(session->objectId()); });
  EXPECT_FALSE(made);
}

}  // namespace
}  // namespace kv::test
