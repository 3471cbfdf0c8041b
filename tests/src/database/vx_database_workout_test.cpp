/*
 * Checks workouts, training plans and records through their factories, totals, list edits and
 * derived flags. Most steps work on objects in memory and read the result back directly; one test
 * saves a workout and reads its total through a new context, to show that it does not depend on
 * the objects still being loaded. The list edits share a rule: an index outside the list is
 * ignored without an error. Many checks run from small tables whose rows sit on either side of a
 * limit.
 */
#include "src/database/objects/vx_database_workout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/database/objects/vx_database_record.h"
#include "src/database/objects/vx_database_training_plan.h"
#include "tests/src/database/database_fixture.h"

namespace kv::test {
namespace {

using namespace platform;

class VXDatabaseWorkoutTest : public DatabaseTest {};

TEST_F(VXDatabaseWorkoutTest, FactoriesGiveTypeAndItem) {
  struct Case {
    const char* what;
    VXDatabaseWorkout::Ptr workout;
    std::int64_t type;
    // No value here means that the workout is expected to start without items.
    std::optional<std::int64_t> itemType;
    double value;
  };
  // For the first four the item has the same type number as its workout. An interval is left empty
  // for the caller to fill, and type 200 has no matching item type, so its item gets -1 but keeps
  // the value 10.
  const Case cases[] = {
      {"distance", VXDatabaseWorkout::createDistanceWorkout(5000), 0, 0, 5000},
      {"duration", VXDatabaseWorkout::createDurationWorkout(1800000), 1, 1, 1800000},
      {"pace", VXDatabaseWorkout::createPaceWorkoutWithSpeed(3.5), 3, 3, 3.5},
      {"calories", VXDatabaseWorkout::createCaloriesWorkout(400), 4, 4, 400},
      {"interval", VXDatabaseWorkout::createIntervalWorkout(), 100, std::nullopt, 0},
      {"ghost", VXDatabaseWorkout::createWorkoutForType(200, 10), 200, -1, 10},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(c.workout) << c.what;
    EXPECT_EQ(c.workout->workoutType(), c.type) << c.what;
    EXPECT_EQ(c.workout->measurementSystem(), 0) << c.what;
    auto items = c.workout->workoutItems();
    if (!c.itemType) {
      EXPECT_TRUE(items.empty()) << c.what;
      // Without items there is nothing more to compare, and items[0] below would be out of range.
      continue;
    }
    ASSERT_EQ(items.size(), 1u) << c.what;
    EXPECT_EQ(items[0]->itemType(), *c.itemType) << c.what;
    EXPECT_EQ(items[0]->value(), c.value) << c.what;
  }
}

TEST_F(VXDatabaseWorkoutTest, TotalsOverItemsAndConstraints) {
  auto dd = VXDatabaseWorkout::createDistanceAndDurationWorkoutWithDistance(5000, 1800000);
  ASSERT_EQ(dd->workoutItems().size(), 1u);
  auto item = dd->firstWorkoutItem();
  EXPECT_EQ(item->itemType(), 2);
  // The distance is the item's value, while the duration becomes a constraint of type 1 whose
  // minimum and maximum are equal. That is why the workout's plain duration is 0 below and the
  // 1800000 shows up in the constraint total instead.
  ASSERT_EQ(item->constraints().size(), 1u);
  EXPECT_EQ(item->anyConstraint()->constraintType(), 1);
  EXPECT_EQ(item->anyConstraint()->minValue(), 1800000);
  EXPECT_EQ(item->anyConstraint()->maxValue(), 1800000);
  EXPECT_EQ(dd->totalConstraintsDuration(), 1800000u);
  EXPECT_EQ(dd->totalDistance(), 5000);
  EXPECT_EQ(dd->totalDuration(), 0);

  auto interval = VXDatabaseWorkout::createIntervalWorkout();
  interval->addWorkoutItem(VXDatabaseWorkoutItem::createWarmUpWorkoutItem(600000));
  interval->addWorkoutItem(VXDatabaseWorkoutItem::createDistanceWorkoutItem(400, 2));
  interval->addWorkoutItem(VXDatabaseWorkoutItem::createDurationWorkoutItem(60000, 0));
  interval->addWorkoutItem(VXDatabaseWorkoutItem::createCoolDownWorkoutItem(300000));
  EXPECT_EQ(interval->warmupDuration(), 600000);
  EXPECT_EQ(interval->cooldownDuration(), 300000);
  // Warm-up, the timed item and cool-down add up: 600000 + 60000 + 300000 = 960000. The distance
  // item contributes its 400 to the other total only.
  EXPECT_EQ(interval->totalDuration(), 960000);
  EXPECT_EQ(interval->totalDistance(), 400);
  // With no duration constraint the total has no value at all, which callers can tell from a total
  // of zero.
  EXPECT_EQ(interval->totalConstraintsDuration(), std::nullopt);

  // A non-duration constraint does not count.
  interval->workoutItems()[1]->addWorkoutItemConstraint(
      VXDatabaseWorkoutItemConstraint::createConstraintWithType(3, 2.5, 3.5));
  EXPECT_EQ(interval->totalConstraintsDuration(), std::nullopt);

  // Saved and read back in a new context: the totals come from the store.
  ASSERT_TRUE(interval->save());
  // The new context does not share the objects built above, so the save has to come before the
  // query.
  auto context = VXDatabaseWorkout::createNewContext();
  auto again =
      found(VXDatabaseWorkout::findAllByProperty("workoutTypeEnum", Value(100), {}, true, context));
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0]->totalDuration(), 960000);
}

TEST_F(VXDatabaseWorkoutTest, ConstraintDurationsBeyondSixtyFourBitsSaturate) {
  // An unsigned 64-bit number ends near 1.845e19. So 1e20 is too large by itself, and 1.8e19 fits
  // once but not twice; both cases must stop at the maximum instead of wrapping. The -5 adds 0,
  // which leaves 2000 and not 1995.
  struct Case {
    const char* what;
    std::vector<double> maxima;
    std::uint64_t total;
  } cases[] = {
      {"one beyond the range", {1e20}, UINT64_MAX},
      {"two whose sum wraps", {1.8e19, 1.8e19}, UINT64_MAX},
      {"a large one and a small one", {1.8e19, 1000}, 18000000000000001000ull},
      {"negative counts as nothing", {-5, 2000}, 2000},
  };
  // The third row also settles how the sum is made. Doubles near 1.8e19 lie 2048 apart, so adding
  // 1000 as a double would round back to 1.8e19; the maxima have to be converted to integers first
  // and added then.
  for (const auto& c : cases) {
    auto w = VXDatabaseWorkout::createIntervalWorkout();
    for (double max : c.maxima)
      w->addWorkoutItem(
          VXDatabaseWorkoutItem::createDistanceAndDurationWorkoutItemWithDistance(100, max));
    EXPECT_EQ(w->totalConstraintsDuration(), c.total) << c.what;
  }
}

TEST_F(VXDatabaseWorkoutTest, ItemEditsAndShortIntervals) {
  auto w = VXDatabaseWorkout::createIntervalWorkout();
  auto a = VXDatabaseWorkoutItem::createDistanceWorkoutItem(1);
  auto b = VXDatabaseWorkoutItem::createDistanceWorkoutItem(2);
  auto c = VXDatabaseWorkoutItem::createDistanceWorkoutItem(3);
  w->addWorkoutItem(a);
  w->addWorkoutItem(b);
  w->insertWorkoutItem(c, 2);  // equal to the count: unchanged
  EXPECT_EQ(w->workoutItems(), (std::vector<VXDatabaseWorkoutItem::Ptr>{a, b}));
  // Index 1 lies inside the list, so the new item goes in front of the one there and pushes it
  // back.
  w->insertWorkoutItem(c, 1);
  EXPECT_EQ(w->workoutItems(), (std::vector<VXDatabaseWorkoutItem::Ptr>{a, c, b}));
  // Three items end at index 2, so index 3 removes nothing.
  w->removeWorkoutItemAtIndex(3);
  EXPECT_EQ(w->workoutItems().size(), 3u);
  w->removeWorkoutItemAtIndex(0);
  w->removeWorkoutItem(a);  // not there any more
  EXPECT_EQ(w->workoutItems(), (std::vector<VXDatabaseWorkoutItem::Ptr>{c, b}));

  // The limits are inclusive: a distance of 1000 and a duration of 300000 are still short, one
  // more is not. Types 2 and 3 are not short even with values as small as 10 and 1.
  const struct {
    std::int64_t type;
    double value;
    bool isShort;
  } cases[] = {{0, 1000, true},    {0, 1001, false}, {1, 300000, true},
               {1, 300001, false}, {2, 10, false},   {3, 1, false}};
  for (const auto& k : cases)
    EXPECT_EQ(
        VXDatabaseWorkoutItem::createWorkoutItemForType(k.type, k.value)->isShortWorkoutInterval(),
        k.isShort)
        << k.type << " " << k.value;

  auto bare = VXDatabaseWorkoutItem::createDurationWorkoutItem(5);
  EXPECT_EQ(bare->intensityLevel(), 0);
  // The item has no constraint yet, and without one the level is not kept: the call passes without
  // an error and the getter still answers 0.
  bare->setIntensityLevel(2);
  EXPECT_EQ(bare->intensityLevel(), 0);
  auto limit = VXDatabaseWorkoutItemConstraint::createConstraintWithType(1);
  EXPECT_EQ(limit->minValue(), std::nullopt);
  bare->addWorkoutItemConstraint(limit);
  // The same call takes effect now that a constraint is there.
  bare->setIntensityLevel(2);
  EXPECT_EQ(bare->intensityLevel(), 2);
  bare->removeWorkoutItemConstraint(limit);
  EXPECT_TRUE(bare->constraints().empty());
}

TEST_F(VXDatabaseWorkoutTest, TrainingDayEditsAndAccomplishment) {
  auto plan = VXDatabaseUserTrainingPlan::createObject();
  auto day = VXDatabaseTrainingPlanDay::createObject();
  plan->addTrainingDay(day);
  EXPECT_EQ(day->trainingPlan(), plan);
  std::vector<std::shared_ptr<VXDatabaseTrainingPlanWorkout>> w;
  for (int i = 0; i < 4; ++i) {
    w.push_back(VXDatabaseTrainingPlanWorkout::createObject());
    w.back()->setName("w" + std::to_string(i));
  }
  day->addTrainingPlanWorkout(w[0]);
  day->addTrainingPlanWorkout(w[1]);
  day->addTrainingPlanWorkout(w[2]);
  // The day holds three workouts, so index 3 equals the count and the insertion is ignored. To
  // append, addTrainingPlanWorkout has to be used.
  day->insertTrainingPlanWorkout(w[3], 3);
  EXPECT_EQ(day->workouts().size(), 3u);
  day->insertTrainingPlanWorkout(w[3], 2);
  EXPECT_EQ(day->workouts(),
            (std::vector<std::shared_ptr<VXDatabaseTrainingPlanWorkout>>{w[0], w[1], w[3], w[2]}));
  day->removeTrainingPlanWorkoutAtIndex(9);
  EXPECT_EQ(day->workouts().size(), 4u);
  day->removeTrainingPlanWorkout(w[1]);
  EXPECT_EQ(day->workouts().size(), 3u);
  // This workout was added to the day and not to the plan, so it reaches the plan through its day.
  EXPECT_EQ(w[0]->trainingPlan(), plan);

  EXPECT_FALSE(day->alreadyAccomplished());
  // A date of 0 counts as no date, so the day is not yet accomplished; 1 is enough to make it so.
  day->setAccomplishedAt(Date(0));
  EXPECT_FALSE(day->alreadyAccomplished());
  day->setAccomplishedAt(Date(1));
  EXPECT_TRUE(day->alreadyAccomplished());
  EXPECT_FALSE(plan->alreadyAccomplished());
  plan->setAccomplishedAt(Date(86400));
  EXPECT_TRUE(plan->alreadyAccomplished());

  // Either id makes the workout an activity if it is above zero: 12 as reference or 5 as global id
  // will do, while 0 and -1 count as missing.
  const struct {
    std::int64_t global, reference;
    bool activity;
  } cases[] = {{0, 12, true}, {0, 0, false}, {5, 0, true}, {-1, -1, false}};
  for (const auto& c : cases) {
    w[0]->setWorkoutGlobalId(c.global);
    w[0]->setWorkoutReferenceId(c.reference);
    EXPECT_EQ(w[0]->isTrainingActivity(), c.activity) << c.global << " " << c.reference;
  }

  auto category = VXDatabaseTrainingPlanCategory::createObject();
  category->addTrainingPlan(plan);
  EXPECT_EQ(plan->category(), category);
  ASSERT_EQ(category->plans().size(), 1u);
  category->removeTrainingPlan(plan);
  EXPECT_TRUE(category->plans().empty());

  auto limit = VXDatabaseTrainingPlanWorkoutItemConstraint::createObject();
  limit->setConstraintType(7);
  plan->addTrainingPlanWorkoutItemConstraint(limit);
  EXPECT_EQ(limit->trainingPlan(), plan);
  plan->removeTrainingPlanWorkoutItemConstraint(limit);
  EXPECT_TRUE(plan->constraints().empty());
  // The plan is saved after its category and constraint links have been taken away again, so the
  // removals must leave a record that can be stored.
  ASSERT_TRUE(plan->save());
}

TEST_F(VXDatabaseWorkoutTest, RecordTypeNamesTheRecord) {
  auto record = VXDatabaseRecord::createObject();
  // The position in this table is the type number, so the order of the names matters.
  const char* names[] = {"fastestKm",  "fastestMi",  "fastest3Mi",          "fastest5k",
                         "fastest10k", "fastest20k", "fastestHalfMarathon", "fastestMarathon",
                         "fastest50k", "fastest100k"};
  for (std::uint64_t t = 0; t < 10; ++t) {
    record->setType(t);
    EXPECT_EQ(record->type(), t);
    EXPECT_EQ(record->name(), names[t]);
  }
  // There is no name for type 10. The number is taken over all the same, while the name stays what
  // type 9 gave it in the last round of the loop.
  record->setType(10);
  EXPECT_EQ(record->type(), 10u);
  EXPECT_EQ(record->name(), "fastest100k");

  auto info = VXDatabaseRecordsInfo::createObject();
  info->addRecord(record);
  EXPECT_EQ(record->recordsInfo(), info);
  EXPECT_EQ(info->records().size(), 1u);
}

}  // namespace
}  // namespace kv::test
