#include <gtest/gtest.h>

#include "src/database/objects/vx_database_session_records.h"
#include "src/database/objects/vx_database_workout.h"
#include "src/workouts/vx_ghost_run_voice_feedback.h"
#include "src/workouts/vx_workout_ghost_run_calculator.h"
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
  startWith(ghostOf({{50, 20000}, {50, 25000}}));
  tick(20000, 40);
  EXPECT_FLOAT_EQ(progress()->ghostProgress, 0.5f);
  tick(30000, 60);
  EXPECT_FLOAT_EQ(progress()->ghostProgress, 0.7f);
  EXPECT_FLOAT_EQ(progress()->userProgress, 0.6f);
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
  tick(50000, 120);
  EXPECT_TRUE(progress()->isWorkoutDone());
  EXPECT_TRUE(progress()->isWorkoutSuccess());
  auto lines = recorder.take();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "cue(workoutSuccessful)"), lines.end());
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
  tick(850 * 15000 + 1, 42400);
  EXPECT_TRUE(progress()->isWorkoutDone());
  EXPECT_EQ(progress()->currentWorkoutItemIndex, 849);
  auto indexes = recorder.take("index");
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
  make(100000);
  EXPECT_EQ(at(1000, 1025, 1000), Lines{}) << "the first gap is only recorded";
  EXPECT_EQ(at(2000, 1025, 1055), Lines{"say(compOvertaken push3)"});
  EXPECT_EQ(at(3000, 1060, 1050), Lines{});
  EXPECT_EQ(at(4000, 1080, 1060), Lines{"say(compTakeover welldone4)"});
}

TEST_F(GhostCommentaryTest, ThreeQuartersBeforeHalfGivesOnlyThreeQuarters) {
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
  EXPECT_EQ(at(1000, 1300, 1000), Lines{});
  EXPECT_EQ(at(2000, 1300, 1150), Lines{});
  EXPECT_EQ(at(3000, 1300, 1260), Lines{"say(attention1 compOpponentNearDistanceNear push1)"});
  EXPECT_EQ(at(4000, 1300, 1270), Lines{});
}

TEST_F(GhostCommentaryTest, PaceChangeIsJudgedOncePerMinute) {
  make(100000);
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

TEST_F(GhostCommentaryTest, VoiceCoachOffSaysNothingAndRecordsNothing) {
  make(1000);
  VXSettings::settings()->set(settings::vfbEnabled, false);
  EXPECT_EQ(at(1000, 400, 1000), Lines{});
  EXPECT_FLOAT_EQ(feedback->currentGhostDistance, 0);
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
