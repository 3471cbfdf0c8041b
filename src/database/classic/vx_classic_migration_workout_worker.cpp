/*
 * Rebuilds the workouts the user made as new workout objects. The outer query picks rows that are
 * neither defaults nor known to the server, and each row is turned into a workout according to its
 * type; interval workouts need a second query for their steps. A row that yields no workout is
 * skipped without stopping the import. For the others the title is set, the new object id is
 * recorded against the old workout id, and the workout is saved.
 */
#include <sqlite3.h>

#include <algorithm>

#include "src/database/classic/vx_classic_migration_helper.h"
#include "src/database/classic/vx_classic_migration_workers.h"
#include "src/database/objects/vx_database_workout.h"

namespace {

using H = VXClassicMigrationHelper;

constexpr double kWarmUpAndCoolDownMs = 300000;
// The old app's "repeat until stopped".
constexpr std::int64_t kEndlessRepeatCount = 20;
// More than any plan asks for; a damaged count must not fill the store.
constexpr std::int64_t kMaxRepeatCount = 100;

// Values of the old workout_type column. A number outside this list survives the cast and ends in
// the switch's default branch, which skips the row.
enum class OldWorkoutType : std::int64_t {
  kDistanceAndTime = 0,
  kPace = 1,
  kDistance = 2,
  kTime = 3,
  kCalories = 4,
  kInterval = 5,
};

// Positions in the SELECT of migrateDatabase, counted from 0; workout_id is the last of its 21
// columns, hence 20. Changing the column order there means changing these too, or values are read
// from the wrong column without an error.
enum WorkoutColumn {
  kTypeColumn = 0,
  kDistanceColumn = 1,
  kTimeColumn = 2,
  kCaloriesColumn = 3,
  kDescriptionColumn = 4,
  kWithWarmUpColumn = 5,
  kWithCoolDownColumn = 6,
  kRepeatCountColumn = 7,
  kWorkoutIdColumn = 20,
};

}  // namespace

void VXClassicMigrationWorkerDBWorkout::migrateDatabase(sqlite3* connection) {
  auto h = handler();
  if (!h)
    return;
  auto rows = H::prepare(
      connection,
      "SELECT workout_type, distance, time, kCal, description, withWarmUp, withCoolDown, "
      "repeatCount, workoutGlobalId, workoutReferenceId, sportTypeId, warmupLengthInSeconds, "
      "cooldownLengthInSeconds, overallDurationInSeconds, name, accomplishedAt, globalSessionId, "
      "trainingDayReferenceId, trainingPlanReferenceId, measurementSystem, workout_id FROM "
      "workout WHERE isDefault = 0 and workoutGlobalId < 1");
  if (!rows) {
    h->errorOccuredWithError(
        h->errorWithCode(VXClassicMigrationErrorWorkouts, "Error selecting workouts: %s"));
    return;
  }
  while (sqlite3_step(rows.get()) == SQLITE_ROW) {
    auto workout = migrateWorkoutRow(connection, rows.get());
    if (!workout)
      continue;
    // The title is taken from the description column; the name column is selected but not read.
    if (auto title = H::fetchString(rows.get(), kDescriptionColumn))
      workout->setName(*title);
    h->addToMigrationInfoObjectId(VXMigrationInfoDBWorkoutIds, workout->objectId(),
                                  H::fetchInt64(rows.get(), kWorkoutIdColumn));
    (void)workout->save();
  }
}

std::shared_ptr<VXDatabaseWorkout> VXClassicMigrationWorkerDBWorkout::migrateWorkoutRow(
    sqlite3* connection,
    sqlite3_stmt* row) {
  const double distance = H::fetchDouble(row, kDistanceColumn);
  const double time = H::fetchDouble(row, kTimeColumn);
  switch (static_cast<OldWorkoutType>(H::fetchInt64(row, kTypeColumn))) {
    case OldWorkoutType::kDistanceAndTime:
      // Both goals are needed here, so one zero drops the row. Time is in seconds and the new
      // workout takes milliseconds: 1800 becomes 1800000.
      if (distance == 0 || time == 0)
        return nullptr;
      return VXDatabaseWorkout::createDistanceAndDurationWorkoutWithDistance(distance, time * 1000);
    case OldWorkoutType::kPace:
      // Seconds per kilometre.
      if (time == 0)
        return nullptr;
      // Turns the pace into metres per second: 300 seconds per kilometre gives 1000 / 300, about
      // 3.33. The zero check above keeps the division defined.
      return VXDatabaseWorkout::createPaceWorkoutWithSpeed(H::clampedFloat(1000.0 / time));
    case OldWorkoutType::kDistance:
      if (distance == 0)
        return nullptr;
      return VXDatabaseWorkout::createDistanceWorkout(distance);
    case OldWorkoutType::kTime:
      if (time == 0)
        return nullptr;
      return VXDatabaseWorkout::createDurationWorkout(time * 1000);
    case OldWorkoutType::kCalories: {
      const double kcal = H::fetchDouble(row, kCaloriesColumn);
      if (kcal == 0)
        return nullptr;
      return VXDatabaseWorkout::createCaloriesWorkout(kcal);
    }
    case OldWorkoutType::kInterval:
      return migrateIntervalWorkout(connection, row);
    default:
      return nullptr;
  }
}

std::shared_ptr<VXDatabaseWorkout> VXClassicMigrationWorkerDBWorkout::migrateIntervalWorkout(
    sqlite3* connection,
    sqlite3_stmt* row) {
  auto workout = VXDatabaseWorkout::createIntervalWorkout();
  if (!workout)
    return nullptr;
  // Added before the intervals are read so that it comes first in the workout.
  if (H::fetchInt64(row, kWithWarmUpColumn) == 1)
    workout->addWorkoutItem(VXDatabaseWorkoutItem::createWarmUpWorkoutItem(kWarmUpAndCoolDownMs));

  auto intervals = H::prepare(
      connection,
      "SELECT intensity, base, value, secondaryValue, workoutIntervalGlobalId, sortOrder, "
      "groupNumber, groupRepeatCount, trainingPlanReferenceId FROM workout_interval WHERE "
      "workout_id = ?");
  if (!intervals) {
    // A workout with only part of its steps would run as something the user never made.
    if (auto h = handler())
      h->errorOccuredWithError(
          h->errorWithCode(VXClassicMigrationErrorWorkouts, "Error selecting workouts: %s"));
    (void)workout->deleteObject();
    return nullptr;
  }
  // Bound parameters count from 1, while the result columns read below count from 0.
  sqlite3_bind_int64(intervals.get(), 1, H::fetchInt64(row, kWorkoutIdColumn));
  while (sqlite3_step(intervals.get()) == SQLITE_ROW) {
    const float value = H::fetchFloat(intervals.get(), 2);
    if (value == 0)
      continue;
    const auto intensity = H::fetchInt64(intervals.get(), 0);
    // The base column decides what the value measures: 1 a duration, 0 a distance. Rows with
    // another base add no step.
    switch (H::fetchInt64(intervals.get(), 1)) {
      case 1:
        workout->addWorkoutItem(VXDatabaseWorkoutItem::createDurationWorkoutItem(value, intensity));
        break;
      case 0:
        workout->addWorkoutItem(VXDatabaseWorkoutItem::createDistanceWorkoutItem(value, intensity));
        break;
      default:
        break;
    }
  }
  intervals.reset();

  // A copy of the steps built so far, which the loop below walks while it appends to the workout
  // itself.
  const auto steps = workout->workoutItems();
  // The workout object already exists at this point, so it is deleted rather than left behind
  // empty.
  if (steps.empty()) {
    (void)workout->deleteObject();
    return nullptr;
  }
  auto repeats = H::fetchInt64(row, kRepeatCountColumn);
  if (repeats == -1)
    repeats = kEndlessRepeatCount;
  // -1 has become 20 by now, 500 is cut to 100, and 0 or another negative number adds no further
  // round.
  repeats = std::min(repeats, kMaxRepeatCount);
  for (std::int64_t i = 0; i < repeats; ++i) {
    // The first round is already in the workout, so the count gives the rounds added to it:
    // warm-up, A, B with a count of 2 becomes warm-up, A, B, A, B, A, B. Each repeat gets a new
    // item with the type, value and intensity of the step it copies.
    for (const auto& step : steps) {
      const auto intensity = step->intensity();
      if (intensity < 0 || intensity > 2)
        continue;  // warm-up and cool-down happen once
      workout->addWorkoutItem(VXDatabaseWorkoutItem::createWorkoutItemForType(
          step->itemType(), step->value(), intensity));
    }
  }
  // Added after the repeats so that it ends the workout and is not among the copied steps.
  if (H::fetchInt64(row, kWithCoolDownColumn) == 1)
    workout->addWorkoutItem(VXDatabaseWorkoutItem::createCoolDownWorkoutItem(kWarmUpAndCoolDownMs));
  return workout;
}
