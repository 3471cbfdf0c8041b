/*
 * Checks the strings VXWorkoutPageTexts builds for the workout pages: goal lines, clocks, paces,
 * interval pace ranges and the closing result. Apart from the static pace range, each test calls
 * reset with a workout type and a unit choice first, then compares what the next calls return.
 * Distances go in as metres and durations as milliseconds, while paces arrive as metres per second
 * or as seconds per metre, so the expected strings also pin down the conversions and the rounding.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "src/database/objects/vx_database_training_plan.h"
#include "src/screens/training/vx_workout_page_texts.h"
#include "src/workouts/vx_workout_constants.h"
#include "src/workouts/vx_workout_progress.h"
#include "tests/src/workouts/workout_fixture.h"

namespace kv::test {
namespace {

using Texts = VXWorkoutPageTexts;
using ResultColor = VXWorkoutPageTexts::ResultColor;

class WorkoutPageTextsTest : public WorkoutTest {};

TEST_F(WorkoutPageTextsTest, GoalLinesShowTheAmountLeftOverTheGoalInEitherUnit) {
  struct Case {
    const char* what;
    std::int64_t itemType;
    // Both amounts are in the item's own unit: metres, milliseconds or calories. In the miles row
    // the upper line is 1609.344 / 1609.344 = 1.00 and the lower one 5000 / 1609.344 = 3.107,
    // shown as 3.11.
    float target, remaining;
    bool metric;
    const char* upper;
    const char* lower;
  } cases[] = {
      {"km", VXWorkoutItemTypeDistance, 5000, 2500, true, "2.50", "Distance Goal 5.00 km"},
      {"miles", VXWorkoutItemTypeDistance, 5000, 1609.344f, false, "1.00", "Distance Goal 3.11 mi"},
      {"time", VXWorkoutItemTypeDuration, 1800000, 1350000, true, "22:30", "Time Goal 30:00"},
      {"calories", VXWorkoutItemTypeCalories, 400, 0, true, "0", "Calorie Goal 400"},
      {"no item", VXWorkoutItemTypeNone, 400, 100, true, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Texts texts;
    texts.reset(VXWorkoutTypeDistance, c.metric);
    const auto lines = texts.goal(c.itemType, c.target, c.remaining);
    EXPECT_EQ(lines.upper, c.upper);
    EXPECT_EQ(lines.lower, c.lower);
  }
}

TEST_F(WorkoutPageTextsTest, TimedDistanceKindsCountTheTimeLeftOnAClockRoundedUp) {
  Texts texts;
  texts.reset(VXWorkoutTypeGhostRun, true);
  // 59500 ms is 59.5 s and reads as a full minute; cutting off the fraction would give 59 seconds.
  // The ghost run's clock has an hours field, the interval's below has none.
  EXPECT_EQ(texts.timeLeft(59500), "00:01:00");
  EXPECT_EQ(texts.distance(2500), "2.50 km");
  texts.reset(VXWorkoutTypeInterval, true);
  EXPECT_EQ(texts.timeLeft(59001), "01:00");
}

TEST_F(WorkoutPageTextsTest, PaceLinesShowTheRunPaceOnlyOnceRunning) {
  Texts texts;
  texts.reset(VXWorkoutTypePace, true);
  // 1/0.3 m/s is 5:00 per km.
  const auto before = texts.pace(1 / 0.3f, std::nullopt);
  EXPECT_EQ(before.upper, "05:00");
  EXPECT_EQ(before.lower, "Target Pace 05:00 min/km");
  // The target is a speed but the run pace is in seconds per metre: 0.36 * 1000 = 360 s, so 06:00.
  // Without a run pace the upper line falls back to the target, as checked above.
  EXPECT_EQ(texts.pace(1 / 0.3f, 0.36).upper, "06:00");
}

TEST_F(WorkoutPageTextsTest, IntervalPaceRangeOnlyForRangedIntensitiesWithAPace) {
  struct Case {
    const char* what;
    std::int64_t intensity;
    bool withConstraint, plan, metric;
    const char* range;
  } cases[] = {
      {"slow", VXWorkoutIntensitySlow, true, false, true, " (05:33 - 06:40)"},
      {"miles", VXWorkoutIntensitySlow, true, false, false, " (08:56 - 10:44)"},
      {"plan paces in s/m", VXWorkoutIntensityFast, true, true, true, " (06:00 - 05:00)"},
      {"warm-up has no range", VXWorkoutIntensityWarmUp, true, false, true, ""},
      {"no pace to tell", VXWorkoutIntensitySteady, false, false, true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto workout = interval({{1, 120000, c.intensity}});
    auto item = workout->workoutItems().front();
    // Type 3 holds speeds: 1000 / 3.0 = 333 s is 05:33 and 1000 / 2.5 = 400 s is 06:40. Type 2
    // holds seconds per metre: 0.36 * 1000 = 360 s is 06:00. Either way the last argument is
    // printed first, so the plan's range runs from slow to fast.
    if (c.withConstraint)
      item->addWorkoutItemConstraint(VXDatabaseWorkoutItemConstraint::createConstraintWithType(
          c.plan ? 2 : 3, c.plan ? 0.30 : 2.5, c.plan ? 0.36 : 3.0));
    if (c.plan) {
      auto planWorkout = VXDatabaseTrainingPlanWorkout::createObject();
      planWorkout->setWorkout(workout);
    }
    EXPECT_EQ(Texts::intervalPaceRange(*workout, VXWorkoutProgress(), *item, c.metric), c.range);
  }
}

TEST_F(WorkoutPageTextsTest, ResultTellsTheOutcomeAndWhatToPaint) {
  auto timed = VXDatabaseWorkout::createDistanceAndDurationWorkoutWithDistance(5000, 1800000);
  auto ghost = VXDatabaseWorkout::createDistanceAndDurationWorkoutWithDistance(5000, 1800000);
  ghost->setWorkoutType(VXWorkoutTypeGhostRun);
  auto goal = VXDatabaseWorkout::createCaloriesWorkout(400);
  auto hills = interval({{1, 60000, 0}});
  hills->setCustomTitle("Hill sprints");
  // Built exactly like the hills workout; being set on a plan workout is what selects the plan's
  // wording and name.
  auto planned = interval({{1, 60000, 0}});
  auto planWorkout = VXDatabaseTrainingPlanWorkout::createObject();
  planWorkout->setName("Easy run");
  planWorkout->setWorkout(planned);
  struct Case {
    const char* what;
    std::shared_ptr<VXDatabaseWorkout> workout;
    bool success;
    // The time run in milliseconds, which matters to the ghost run rows. The beaten one is 242400
    // ms under its goal: 242.4 s, rounded up to 243 s, gives 4 minutes 3 seconds.
    double ran;
    const char* headline;
    const char* sentence;
    ResultColor color;
    double lineSpace;
  } cases[] = {
      {"timed won", timed, true, 0, "Workout Goal reached", "You finished 5.00 km in 30 minutes",
       ResultColor::BarGreen, 2},
      {"timed lost", timed, false, 0, "Better luck next time",
       "You didn't finish 5.00 km in 30 minutes", ResultColor::BarRed, 2},
      {"ghost beaten", ghost, true, 1800000 - 242400, "Congratulations, you did it!",
       "You beat your goal of 5.00 km by 4 minutes 3 seconds.", ResultColor::BarGreen, 2},
      {"ghost lost", ghost, false, 1900000, "Strive for progress...",
       "Your goal was 5.00 km in 30 minutes. Keep at it!", ResultColor::BarRed, 0},
      {"goal", goal, true, 0, "Workout done", "You reached 400 cal", ResultColor::BarGreen, 2},
      {"interval", hills, true, 0, "Interval Training done", "You have completed Hill sprints",
       ResultColor::PageGreenLight, 2},
      {"plan", planned, true, 0, "Congratulations!", "You completed Easy run (Day 0)!",
       ResultColor::PageGreenLight, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Texts texts;
    texts.reset(c.workout->workoutType(), true);
    auto item = c.workout->firstWorkoutItem();
    const auto result = texts.result(*c.workout, c.success, item.get(), c.ran, true);
    EXPECT_EQ(result.headline, c.headline);
    EXPECT_EQ(result.sentence, c.sentence);
    EXPECT_EQ(result.color, c.color);
    EXPECT_EQ(result.lineSpace, c.lineSpace);
  }
}

}  // namespace
}  // namespace kv::test
