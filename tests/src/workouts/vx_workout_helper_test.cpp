/*
 * Checks what the workout helper builds and how it words it: the default workouts it stores, the
 * preset interval, and the texts for titles, constraints and durations. Tests on the fixture work
 * with a database and force metric units first, because titles and pace texts follow the unit
 * setting. The helper is a shared instance that outlives a test, so the fixture empties its
 * formatter cache afterwards. The duration strings need neither database nor settings and are
 * tested without the fixture.
 */
#include <gtest/gtest.h>

#include "src/database/objects/vx_database_workout.h"
#include "src/framework/settings/vx_settings.h"
#include "src/framework/units/vx_unit_settings.h"
#include "src/workouts/vx_workout_helper.h"
#include "src/workouts/vx_workout_module.h"
#include "tests/src/database/database_fixture.h"

namespace kv::test {
namespace {

class WorkoutHelperTest : public DatabaseTest {
 public:
  // The base class goes first here and last in TearDown, so the setting is changed and removed
  // while the database fixture is up.
  void SetUp() override {
    DatabaseTest::SetUp();
    VXSettings::settings()->set(settings::isMetric, true);
  }
  void TearDown() override {
    VXSettings::settings()->remove(settings::isMetric);
    VXWorkoutHelper::sharedInstance()->clearFormatterCache();
    DatabaseTest::TearDown();
  }
  // "type/system/order/value/items/title" of each stored workout of a type, by sortOrder.
  std::vector<std::string> catalogue(std::int64_t type) {
    std::vector<std::string> out;
    auto predicate =
        platform::coredata::Predicate::parse("workoutTypeEnum == %@", {platform::Value(type)});
    // Rows are grouped by measurement system before sortOrder counts, so "0/3/..." comes ahead of
    // "1/0/..." in the expected lists.
    for (const auto& w : found(VXDatabaseWorkout::findAllByPredicate(
             *predicate, "measurementSystemEnum,sortOrder"))) {
      char value[32];
      // %g keeps six significant digits: 720000 prints in full, but 1200000 becomes "1.2e+06". A
      // missing value reads as 0, while a missing first item is not handled, so each listed
      // workout needs one.
      std::snprintf(value, sizeof value, "%g", w->firstWorkoutItem()->value().value_or(0));
      out.push_back(std::to_string(w->measurementSystem()) + "/" + std::to_string(w->sortOrder()) +
                    "/" + value + "/" + std::to_string(w->workoutItems().size()) + "/" +
                    w->titleLocalizationKey() + "/" + (w->isDefault() ? "default" : "own"));
    }
    return out;
  }
};

TEST_F(WorkoutHelperTest, DefaultCatalogueHasTheListedWorkouts) {
  VXWorkoutHelper::sharedInstance()->createDefaultWorkouts();
  // Two entries are 5000 m long and differ in measurement system, 1 and 2; only the second has a
  // title key.
  EXPECT_EQ(catalogue(0),
            (std::vector<std::string>{
                "0/1/10500/1/Quarter Marathon/default", "0/2/21100/1/Half Marathon/default",
                "0/3/42200/1/Marathon/default", "1/0/5000/1//default", "2/0/5000/1/5K/default"}));
  // Durations are in milliseconds: 12, 20, 30 and 60 minutes.
  EXPECT_EQ(catalogue(1),
            (std::vector<std::string>{"0/0/720000/1//default", "0/1/1.2e+06/1//default",
                                      "0/2/1.8e+06/1//default", "0/3/3.6e+06/1//default"}));
  EXPECT_EQ(catalogue(2).size(), 3u);
  EXPECT_EQ(catalogue(3).size(), 12u);
  EXPECT_EQ(catalogue(4), (std::vector<std::string>{"0/0/200/1//default", "0/1/500/1//default",
                                                    "0/2/800/1//default", "0/3/1000/1//default"}));
  // The value is that of the first item only, while the count after it covers all items of the
  // interval.
  EXPECT_EQ(
      catalogue(100),
      (std::vector<std::string>{
          "0/0/600000/12/Low Intensity Interval/default", "0/1/600000/22/Short Intervals/default",
          "0/2/1000/22/Medium Intervals/default", "0/3/1000/12/Long Intervals/default"}));
  // The workout module lists the templates of a type.
  VXWorkoutModule workouts;
  EXPECT_EQ(workouts.workoutsForType(4).size(), 4u);
}

TEST_F(WorkoutHelperTest, PresetIntervalIsFourMinutes) {
  auto preset = VXWorkoutHelper::createNewIntervalWorkoutWithPresets();
  ASSERT_TRUE(preset);
  // The array is indexed by intensity: two slow items, one medium and one fast.
  EXPECT_EQ(VXWorkoutHelper::intervalIntensityCountForWorkout(*preset),
            (std::array<int, 3>{2, 1, 1}));
  EXPECT_EQ(preset->totalDuration(), 240000);
}

TEST_F(WorkoutHelperTest, IntervalTitleCountsIntensities) {
  auto steady = VXDatabaseWorkout::createIntervalWorkout();
  for (int i = 0; i < 3; ++i)
    steady->addWorkoutItem(VXDatabaseWorkoutItem::createDurationWorkoutItem(60000, 1));
  // Intensities that do not occur are left out of the title instead of appearing as "0x".
  EXPECT_EQ(VXWorkoutTitle(*steady), "3x Medium");
  auto preset = VXWorkoutHelper::createNewIntervalWorkoutWithPresets();
  EXPECT_EQ(VXWorkoutTitle(*preset), "2x Slow, 1x Medium, 1x Fast");
}

TEST_F(WorkoutHelperTest, StandingPaceHasNoTitleAndUnitChangeDropsFormatters) {
  auto standing = VXDatabaseWorkout::createPaceWorkoutWithSpeed(0);
  // Speed 0 has no finite pace, so the title is empty.
  EXPECT_EQ(VXWorkoutTitle(*standing), "");
  auto distance = VXDatabaseWorkout::createDistanceWorkout(5000);
  const auto metricTitle = VXWorkoutTitle(*distance);
  EXPECT_GT(VXWorkoutHelper::sharedInstance()->cachedFormatterCount(), 0u);
  // A formatter kept from the metric title would repeat the same text, and the comparison below
  // would fail.
  VXSettings::settings()->set(settings::isMetric, false);
  EXPECT_NE(VXWorkoutTitle(*distance), metricTitle);
}

TEST_F(WorkoutHelperTest, PaceConstraintReadsSlowerFirst) {
  auto only = VXDatabaseWorkoutItemConstraint::createConstraintWithType(2, -1, 0.3);
  // The bound is in seconds per metre: 0.3 s/m times 1000 is 300 s, or 05:00 per kilometre. The
  // bound of -1 is not mentioned in the text.
  EXPECT_EQ(VXWorkoutItemConstraintDescriptionString(*only), "Pace: max. 05:00 min/km");
  auto none = VXDatabaseWorkoutItemConstraint::createConstraintWithType(2, 0, 0);
  EXPECT_EQ(VXWorkoutItemConstraintDescriptionString(*none), "");
  auto zone = VXDatabaseWorkoutItemConstraint::createConstraintWithType(3, 2, 3);
  EXPECT_EQ(VXWorkoutItemConstraintDescriptionString(*zone), "");
}

TEST(WorkoutDurationText, StylesAndEdges) {
  EXPECT_EQ(VXDurationStringForWorkoutValue(3725, 2), "1 hours 2 minutes 5 seconds");
  // Zero and negative input differ: 0 gives seconds alone, -5 is shown as zero but with the
  // minutes part.
  EXPECT_EQ(VXDurationStringForWorkoutValue(0, 2), "0 seconds");
  EXPECT_EQ(VXDurationStringForWorkoutValue(-5, 2), "0 minutes 0 seconds");
  EXPECT_EQ(VXDurationStringForWorkoutValue(65, 1), "1 min 5 sec");
  // Style 3 yields no string at all, so callers must test the result before using it.
  EXPECT_FALSE(VXDurationStringForWorkoutValue(5, 3));
}

}  // namespace
}  // namespace kv::test
