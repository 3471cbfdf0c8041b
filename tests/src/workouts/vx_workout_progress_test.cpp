/*
 * Checks the progress record a workout keeps while a session runs. A test attaches a workout with
 * startWith, feeds session totals through tick, then reads progress() and the lines the recorder
 * collected. The parameterised table covers workouts with a single goal, and the tests after it
 * cover pace, chains of interval items, a restart in mid-workout, copying of templates and the
 * reset. Lines recorded during the start end up in started, and recorder.take() empties the log,
 * so calls to it mark the point from which events count.
 */
#include <gtest/gtest.h>

#include <functional>

#include "src/database/objects/vx_database_workout.h"
#include "src/workouts/vx_workout_module.h"
#include "tests/src/workouts/workout_fixture.h"

namespace kv::test {
namespace {

// One row of the table: a workout, the session totals of a single tick, and the record expected
// after it. Totals count from the start of the session and are not increments.
struct GoalCase {
  // Becomes the suffix of the generated test name, so it must be unique and contain only letters
  // and digits.
  const char* name;
  // A factory and not a finished workout, because the table is built before any fixture has set up
  // its database. The test body calls it.
  std::function<std::shared_ptr<VXDatabaseWorkout>()> make;
  std::int32_t ms;
  float metres;
  std::int32_t kcal;
  // Share of the goal reached, capped at 1: 520 of 500 kcal still gives 1.
  float userProgress;
  // Share of the time limit used up, also capped at 1. It stays 0 for goals without a limit.
  float ghostProgress;
  // What is left in the goal's own unit, metres or kcal here, and 0 once the goal is reached or
  // exceeded.
  float remaining;
  bool done;
  // Separate from done, since a time limit can end a workout without success.
  bool success;
};

class WorkoutGoalTest : public WorkoutTest, public ::testing::WithParamInterface<GoalCase> {};

TEST_P(WorkoutGoalTest, ProgressDoneAndSuccessFollowTheGoal) {
  const auto& c = GetParam();
  auto workout = c.make();
  ASSERT_TRUE(workout->save());
  startWith(workout);
  // Discards what the start recorded, so a done line found below must come from the tick.
  recorder.take();
  tick(c.ms, c.metres, c.kcal);
  auto p = progress();
  ASSERT_TRUE(p);
  EXPECT_FLOAT_EQ(p->userProgress, c.userProgress);
  EXPECT_FLOAT_EQ(p->ghostProgress, c.ghostProgress);
  EXPECT_FLOAT_EQ(p->currentRemainingValue, c.remaining);
  EXPECT_EQ(p->isWorkoutDone(), c.done);
  EXPECT_EQ(p->isWorkoutSuccess(), c.success);
  auto lines = recorder.take();
  // The bool converts to 1 or 0, so the search is for "done(1)" or "done(0)" and checks the posted
  // outcome as well. Rows that are not done look for "done(0)" and must not find it.
  const bool posted = std::find(lines.begin(), lines.end(),
                                "done(" + std::to_string(c.success) + ")") != lines.end();
  EXPECT_EQ(posted, c.done);
  // A finished workout stops following the tick.
  EXPECT_EQ(workouts->isObservingSessionDurationUpdate(), !c.done);
}

INSTANTIATE_TEST_SUITE_P(
    Goals,
    WorkoutGoalTest,
    ::testing::Values(
        GoalCase{"DistanceHalfWay", [] { return VXDatabaseWorkout::createDistanceWorkout(5000); },
                 600000, 2500, 0, 0.5f, 0, 2500, false, false},
        GoalCase{"DistanceReached", [] { return VXDatabaseWorkout::createDistanceWorkout(5000); },
                 1600000, 5000, 0, 1, 0, 0, true, true},
        GoalCase{"DurationReached", [] { return VXDatabaseWorkout::createDurationWorkout(720000); },
                 720000, 100, 0, 1, 0, 0, true, true},
        GoalCase{"CaloriesHalf", [] { return VXDatabaseWorkout::createCaloriesWorkout(500); },
                 600000, 100, 250, 0.5f, 0, 250, false, false},
        GoalCase{"CaloriesReached", [] { return VXDatabaseWorkout::createCaloriesWorkout(500); },
                 600000, 100, 520, 1, 0, 0, true, true},
        GoalCase{"DistanceInTimeGhostHalf",
                 [] {
                   // 2000 of 5000 m is 0.4 for the runner, 900 of 1800 s is 0.5 for the ghost, so
                   // the runner is behind but the workout goes on.
                   return VXDatabaseWorkout::createDistanceAndDurationWorkoutWithDistance(5000,
                                                                                          1800000);
                 },
                 900000, 2000, 0, 0.4f, 0.5f, 3000, false, false},
        GoalCase{"DistanceInTimeMade",
                 [] {
                   // The distance is complete 100 s before the limit, which ends the workout with
                   // success while the ghost is still short of 1.
                   return VXDatabaseWorkout::createDistanceAndDurationWorkoutWithDistance(5000,
                                                                                          1800000);
                 },
                 1700000, 5000, 0, 1, 1700000.0f / 1800000.0f, 0, true, true},
        GoalCase{"DistanceInTimeMissed",
                 [] {
                   // One millisecond past the limit of 300000 ends the workout with 100 m missing:
                   // done, but no success.
                   return VXDatabaseWorkout::createDistanceAndDurationWorkoutWithDistance(1000,
                                                                                          300000);
                 },
                 300001, 900, 0, 0.9f, 1, 100, true, false},
        // Without a limit the item has no runner and ends only on the distance.
        GoalCase{"DistanceWithoutLimit",
                 [] { return VXDatabaseWorkout::createWorkoutForType(2, 1000); }, 9000000, 500, 0,
                 0.5f, 0, 500, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WorkoutTest, PaceWorkoutReadsTheSpeedAndNeverEnds) {
  auto speed = std::make_shared<VXSpeedModule>();
  // The speed module is handed over before the start, so that the speed posted below reaches the
  // record.
  workouts->progressController()->setSpeedModule(speed);
  auto workout = VXDatabaseWorkout::createPaceWorkoutWithSpeed(2.5);
  ASSERT_TRUE(workout->save());
  startWith(workout);
  speed->newSpeedData(3.0f, 0, 1);
  tick(3600000, 10000);
  // 3.0 against a target of 2.5 gives 1.2. Unlike the goals in the table, pace progress may exceed
  // 1, and neither an hour nor 10 km ends the workout.
  EXPECT_FLOAT_EQ(progress()->userProgress, 1.2f);
  EXPECT_FLOAT_EQ(progress()->currentUserValue, 3.0f);
  EXPECT_FALSE(progress()->isWorkoutDone());
  EXPECT_TRUE(workouts->isObservingSessionDurationUpdate());
}

TEST_F(WorkoutTest, DistanceItemsChainAtTheirNominalLength) {
  // Each triple is kind, value and intensity. Kind 0 is a distance in metres, kind 1 a duration in
  // milliseconds.
  startWith(interval({{0, 400, 0}, {0, 400, 2}}));
  tick(100000, 403);
  EXPECT_EQ(progress()->currentWorkoutItemIndex, 1);
  // The tick overshoots to 403 m, yet the second item starts at the nominal 400 and already has 3
  // m. The workout therefore ends at 800 m and not at 803, and overshoot does not add up over many
  // items.
  EXPECT_FLOAT_EQ(progress()->lastWorkoutItemTargetValue, 400);
  EXPECT_FLOAT_EQ(progress()->currentUserValue, 3);
  tick(200000, 799);
  EXPECT_FALSE(progress()->isWorkoutDone());
  tick(201000, 800);
  EXPECT_TRUE(progress()->isWorkoutDone());
  EXPECT_TRUE(progress()->isWorkoutSuccess());
}

TEST_F(WorkoutTest, ChangeOfKindRestartsAtTheMeasuredValue) {
  startWith(interval({{1, 60000, 0}, {0, 1000, 2}}));
  tick(61000, 180);
  EXPECT_EQ(progress()->currentWorkoutItemIndex, 1);
  // A duration item has no nominal distance to hand on, so the distance item starts at the 180 m
  // measured on this tick and ends at 180 + 1000 = 1180 m.
  EXPECT_FLOAT_EQ(progress()->lastWorkoutItemTargetValue, 180);
  tick(300000, 1179);
  EXPECT_FALSE(progress()->isWorkoutDone());
  tick(301000, 1180);
  EXPECT_TRUE(progress()->isWorkoutDone());
}

TEST_F(WorkoutTest, OneTickRunsThroughSeveralItems) {
  startWith(interval({{1, 60000, 0}, {1, 60000, 1}, {1, 60000, 2}}));
  tick(59000);
  recorder.take();
  tick(125000);
  // The jump from 59 s to 125 s ends two items, at 60 s and 120 s. There is one index line for
  // each, and both already carry the final index 2.
  EXPECT_EQ(recorder.take("index"), (std::vector<std::string>{"index(2)", "index(2)"}));
  EXPECT_EQ(progress()->currentWorkoutItemIndex, 2);
  EXPECT_FLOAT_EQ(progress()->lastWorkoutItemTargetValue, 120000);
  // 125000 - 120000: the time past the second boundary counts for the third item.
  EXPECT_FLOAT_EQ(progress()->currentUserValue, 5000);
}

TEST_F(WorkoutTest, RestartContinuesWithTheSavedValues) {
  startWith(interval({{1, 60000, 0}, {1, 60000, 1}, {1, 60000, 2}, {1, 60000, 0}}));
  tick(125000);
  ASSERT_EQ(progress()->currentWorkoutItemIndex, 2);
  ASSERT_TRUE(session()->save());
  // The session and the module states are both saved before the restart, because the resumed
  // workout has to continue from them.
  framework->saveStatesForAllModules();
  restart();
  module->resumeOldSessionAddPauseAsDuration(false);
  // The main loop must run dry before the record is read.
  platform::RunLoop::main().runUntilIdle();
  ASSERT_TRUE(progress());
  EXPECT_EQ(progress()->currentWorkoutItemIndex, 2);
  EXPECT_FLOAT_EQ(progress()->lastWorkoutItemTargetValue, 120000);
  EXPECT_FALSE(progress()->isWorkoutDone());
  EXPECT_TRUE(workouts->isObservingSessionDurationUpdate());
  tick(181000);
  EXPECT_EQ(progress()->currentWorkoutItemIndex, 3);
  // The third item still ends at 120000 + 60000, which shows that the restored start value is used
  // and not the time of the restart.
  EXPECT_FLOAT_EQ(progress()->lastWorkoutItemTargetValue, 180000);
}

TEST_F(WorkoutTest, DoneWorkoutIsNotResumedOnTheTick) {
  startWith(VXDatabaseWorkout::createDistanceWorkout(1000));
  tick(300000, 1000);
  ASSERT_TRUE(progress()->isWorkoutDone());
  ASSERT_TRUE(session()->save());
  framework->saveStatesForAllModules();
  restart();
  module->resumeOldSessionAddPauseAsDuration(false);
  platform::RunLoop::main().runUntilIdle();
  ASSERT_TRUE(progress());
  EXPECT_TRUE(progress()->isWorkoutDone());
  EXPECT_TRUE(progress()->isWorkoutSuccess());
  // The finished state survives the restart, so the module must not subscribe to the duration
  // again and end the workout twice.
  EXPECT_FALSE(workouts->isObservingSessionDurationUpdate());
}

TEST_F(WorkoutTest, WorkoutWithoutItemsEndsWithoutSuccess) {
  auto empty = VXDatabaseWorkout::createIntervalWorkout();
  ASSERT_TRUE(empty->save());
  startWith(empty);
  EXPECT_TRUE(progress()->isWorkoutDone());
  EXPECT_FALSE(progress()->isWorkoutSuccess());
  // The workout ends inside startWith, before any tick, so its done line is in started.
  EXPECT_NE(std::find(started.begin(), started.end(), "done(0)"), started.end());
}

TEST_F(WorkoutTest, IntervalItemsOfOtherKindsAndOfValueZeroPass) {
  startWith(interval({{2, 1000, 0}, {1, 0, 1}, {1, 60000, 2}}));
  // The item of kind 2 and the duration of 0 ms are passed over during the start itself, without a
  // tick.
  EXPECT_EQ(progress()->currentWorkoutItemIndex, 2);
  EXPECT_FALSE(progress()->isWorkoutDone());
}

TEST_F(WorkoutTest, TemplateIsCopiedWithSpeedZones) {
  auto workout = interval({{1, 60000, 0}, {0, 400, 1}, {1, 60000, 2}, {1, 60000, 3}, {2, 1, 0}});
  // Marking the workout as a template is what makes the session take a copy. The copy has its own
  // id and is no template itself.
  workout->setIsDefault(true);
  ASSERT_TRUE(workout->save());
  startWith(workout);
  auto attached = found(session()->workout());
  ASSERT_TRUE(attached);
  EXPECT_NE(attached->objectId(), workout->objectId());
  EXPECT_FALSE(attached->isDefault());
  // Lower and upper speed for intensities 0, 1 and 2. The zones adjoin: the upper bound of one is
  // the lower bound of the next.
  const std::vector<std::pair<double, double>> zones = {
      {2.0555556, 2.7777777}, {2.7777777, 3.6388888}, {3.6388888, 4.6388888}};
  auto items = attached->workoutItems();
  ASSERT_EQ(items.size(), 5u);
  for (size_t i = 0; i < 3; ++i) {
    auto constraints = items[i]->constraints();
    ASSERT_EQ(constraints.size(), 1u) << i;
    EXPECT_EQ(constraints[0]->constraintType(), 3);
    EXPECT_NEAR(*constraints[0]->minValue(), zones[i].first, 1e-5);
    EXPECT_NEAR(*constraints[0]->maxValue(), zones[i].second, 1e-5);
  }
  // Intensity 3 has no zone, and the last item gets none although its intensity is 0, because it
  // is of kind 2.
  EXPECT_TRUE(items[3]->constraints().empty());
  EXPECT_TRUE(items[4]->constraints().empty());
  // The constraints belong to the copy alone. If they leaked into the template, later sessions
  // would start from a changed one.
  for (const auto& item : workout->workoutItems())
    EXPECT_TRUE(item->constraints().empty());
  EXPECT_TRUE(workout->isDefault());
}

TEST_F(WorkoutTest, GhostWorkoutIsAttachedAsItIs) {
  auto ghost = VXDatabaseWorkout::createWorkoutForType(200);
  ghost->addWorkoutItem(
      VXDatabaseWorkoutItem::createDistanceAndDurationWorkoutItemWithDistance(50, 20000));
  ASSERT_TRUE(ghost->save());
  startWith(ghost);
  // The same id means that no copy was made, in contrast to the template above.
  EXPECT_EQ(found(session()->workout())->objectId(), ghost->objectId());
}

TEST_F(WorkoutTest, ResetDropsTheRecordAndStopsTheTick) {
  startWith(VXDatabaseWorkout::createDistanceWorkout(1000));
  tick(1000, 10);
  module->stopSession();
  // The reset is checked only after the main loop has handled what stopSession left pending.
  platform::RunLoop::main().runUntilIdle();
  EXPECT_FALSE(progress());
  EXPECT_FALSE(workouts->isObservingSessionDurationUpdate());
}

TEST_F(WorkoutTest, WithoutWorkoutCuesTheRecordIsTheSame) {
  VXSettings::settings()->set(settings::vfbSayWorkout, false);
  startWith(VXDatabaseWorkout::createDistanceWorkout(10000));
  // 2600 m is past the first quarter of 10000 m, where a cue would be due if workout cues were on.
  tick(600000, 2600);
  tick(1200000, 10000);
  EXPECT_TRUE(progress()->isWorkoutDone());
  auto lines = recorder.take();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const auto& l) { return l.rfind("cue", 0) == 0; }),
            0);
  // Silencing the cues must not silence the done event.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "done(1)"), lines.end());
}

}  // namespace
}  // namespace kv::test
