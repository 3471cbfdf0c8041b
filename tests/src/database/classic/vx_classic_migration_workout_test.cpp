/*
 * Imports old workout rows and checks the type, title, steps and limits of the workouts they
 * become. The tests load the fixture database, some with extra rows, run the workout worker
 * through importWorkouts() and then look a workout up by its old id. That lookup goes through the
 * handler, which gives the new id for an old one, so the import has to run first.
 */
#include <gtest/gtest.h>

#include "src/database/classic/vx_classic_migration_workers.h"
#include "src/database/objects/vx_database_workout.h"
#include "tests/src/database/classic/classic_fixture.h"

namespace kv::test {
namespace {

class ClassicWorkoutImportTest : public ClassicImportTest {
 protected:
  void importWorkouts() {
    handler = VXClassicMigrationHandler::createWithWorkers(
        {VXClassicMigrationWorker<VXClassicMigrationWorkerDBWorkout>()});
    runToEnd(handler);
  }
  // Gives null both when the old id was not imported and when the new id finds no record or the
  // search fails.
  std::shared_ptr<VXDatabaseWorkout> workoutOfOldId(std::int64_t oldId) {
    const auto id = handler->migratedObjectId(VXMigrationInfoDBWorkoutIds, oldId);
    if (id.empty())
      return nullptr;
    auto found = VXDatabaseWorkout::findByObjectId(id);
    return found ? *found : nullptr;
  }
  // (item type, intensity, value) of every item, in order.
  static std::vector<std::tuple<std::int64_t, std::int64_t, double>> steps(
      const VXDatabaseWorkout& w) {
    std::vector<std::tuple<std::int64_t, std::int64_t, double>> out;
    for (const auto& item : w.workoutItems())
      out.emplace_back(item->itemType(), item->intensity(), item->value().value_or(-1));
    return out;
  }

  // Kept after the run, since workoutOfOldId() asks it for the new ids.
  std::shared_ptr<VXClassicMigrationHandler> handler;
};

TEST_F(ClassicWorkoutImportTest, EachOldTypeBecomesItsWorkout) {
  loadFixture("classic_v36.sql");
  // Row 26 puts text in numeric columns, which SQLite accepts, to show that a damaged row is left
  // out.
  exec(
      "INSERT INTO Workout (workout_id, workout_type, distance, time, kCal, description) VALUES "
      "(20, 0, 5000, 1500, 0, 'Five in 25'), (21, 0, 5000, 0, 0, NULL), "
      "(22, 3, 0, 1200, 0, ''), (23, 4, 0, 0, 450, 'Burn'), (24, 4, 0, 0, 0, NULL), "
      "(25, 9, 100, 100, 100, 'Unknown'), (26, 'x', 'y', 'z', NULL, NULL)");
  importWorkouts();
  EXPECT_TRUE(delegate->errors.empty());
  // Row 22's 1200 s becomes 1200000 ms, while distances and kCal keep their numbers.
  const struct {
    std::int64_t oldId;
    std::optional<std::int64_t> type;  // nullopt: not imported
    const char* title;
    double target;
  } cases[] = {
      {1, 3, "Tempo", 1000.0 / 300.0},  // 300 s per km: 3.33 m/s
      {2, 0, "10K", 10000},
      {5, std::nullopt, "", 0},  // a distance of 0
      {6, std::nullopt, "", 0},  // from the server
      {7, std::nullopt, "", 0},  // a default
      {20, 2, "Five in 25", 5000},
      {21, std::nullopt, "", 0},
      {22, 1, "", 1200000},
      {23, 4, "Burn", 450},
      {24, std::nullopt, "", 0},
      {25, std::nullopt, "", 0},
      {26, std::nullopt, "", 0},
  };
  for (const auto& c : cases) {
    auto w = workoutOfOldId(c.oldId);
    // Asserts both ways: a row that should be skipped must give no workout, and the others must
    // give one.
    ASSERT_EQ(w != nullptr, c.type.has_value()) << c.oldId;
    if (!w)
      continue;
    EXPECT_EQ(w->workoutType(), *c.type) << c.oldId;
    EXPECT_EQ(w->name(), c.title) << c.oldId;
    auto first = w->firstWorkoutItem();
    ASSERT_TRUE(first) << c.oldId;
    EXPECT_NEAR(first->value().value_or(-1), c.target, 1e-5) << c.oldId;
  }
  // Distance and time: the time is a duration limit on the distance.
  auto both = workoutOfOldId(20);
  ASSERT_EQ(both->firstWorkoutItem()->constraints().size(), 1u);
  // 1500 s from row 20, held in milliseconds.
  EXPECT_EQ(both->firstWorkoutItem()->constraints()[0]->maxValue(), 1500000);
  EXPECT_EQ(found(VXDatabaseWorkout::findAll()).size(), 7u);  // 1, 2, 3, 4, 20, 22, 23
}

TEST_F(ClassicWorkoutImportTest, IntervalsRepeatBetweenWarmUpAndCoolDown) {
  loadFixture("classic_v36.sql");
  importWorkouts();
  auto intervals = workoutOfOldId(3);
  ASSERT_TRUE(intervals);
  EXPECT_EQ(intervals->workoutType(), 100);
  using S = std::tuple<std::int64_t, std::int64_t, double>;
  const S warmUp{1, 3, 300000}, fast{1, 2, 60}, slow{0, 0, 400}, coolDown{1, 4, 300000};
  // The row with base 7 is no step.
  EXPECT_EQ(steps(*intervals),
            (std::vector<S>{warmUp, fast, slow, fast, slow, fast, slow, coolDown}));
  // The type 0 steps alone add to the distance: three rounds of 400 make 1200.
  EXPECT_DOUBLE_EQ(intervals->totalDistance(), 1200);

  // -1 repeats 20 times: 21 in all.
  auto many = workoutOfOldId(4);
  ASSERT_TRUE(many);
  EXPECT_EQ(steps(*many), std::vector<S>(21, S{1, 2, 30}));
}

TEST_F(ClassicWorkoutImportTest, IntervalWorkoutWithoutStepsOrWithAHugeRepeatCount) {
  loadFixture("classic_v36.sql");
  exec(
      "INSERT INTO Workout (workout_id, workout_type, description, withWarmUp, repeatCount) "
      "VALUES (30, 5, 'Empty', 0, 3), (31, 5, 'Warm-up only', 1, 3), "
      "(32, 5, 'Damaged', 0, 1000000000)");
  // Workout 30 has a single step of value 0, which gives no item and so no workout. Workout 31 has
  // no step rows, but its warm-up is an item by itself.
  exec(
      "INSERT INTO Workout_Interval (workout_id, intensity, base, value) VALUES "
      "(30, 1, 1, 0), (32, 1, 0, 200)");
  importWorkouts();
  EXPECT_FALSE(workoutOfOldId(30));
  auto warm = workoutOfOldId(31);
  ASSERT_TRUE(warm);
  EXPECT_EQ(warm->workoutItems().size(), 1u);
  // A count no one set up is cut to 100 repeats.
  auto damaged = workoutOfOldId(32);
  ASSERT_TRUE(damaged);
  // One first round plus 100 repeats of a single step gives 101 items.
  EXPECT_EQ(damaged->workoutItems().size(), 101u);
}

}  // namespace
}  // namespace kv::test
