/*
 * Parses training plan catalogues and plan details from JSON and checks the resulting tree of
 * plans, days, workouts and intervals. Constraints are read into a table on the plan, and
 * intervals then refer to them by id, so the tests check both the lookup and the sharing of the
 * objects. Values that a workout derives from its intervals, such as warm-up length and repeat
 * count, are traced with small bodies. The remaining tests cover day texts, which depend on the
 * default time zone, and the request body that lists known ids.
 */
#include "src/network/objects/training_plan.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/foundation/time_zone.h"
#include "src/network/objects/wire/wire_helpers.h"
#include "tests/src/network/objects/json_fixture.h"

namespace {

using kv::test::json;
using platform::Date;
using platform::Value;
using Item = VXNetworkWorkoutItem;

// Returns a pointer because create() can answer with null; with status 200, as here, the tests
// expect an object.
std::shared_ptr<VXNTrainingPlanDetailsSuccessResponse> details(const std::string& body) {
  return VXNTrainingPlanDetailsSuccessResponse::create(200, json(body));
}

// One plan with one day holding one workout with the given intervals.
VXNetworkWorkout workoutWithIntervals(const std::string& intervals,
                                      const std::string& constraints = "[]") {
  // The two arguments are pasted in as raw JSON, so callers must pass complete arrays. at(0)
  // throws if a level of the tree is missing, which fails the test instead of reading past the
  // end. The workout is returned by value and so outlives the response.
  auto response =
      details(R"({"trainingPlans": [{"referenceId": 9, "intervalConstraints": )" + constraints +
              R"(, "days": [{"activities": [{"intervals": )" + intervals + "}]}]}]}");
  return response->trainingPlans.at(0).trainingDays.at(0).workouts.at(0);
}

TEST(TrainingPlanResponsesTest, Status204GivesNoResponse) {
  EXPECT_EQ(VXNTrainingPlanCategorySuccessResponse::create(204, Value()), nullptr);
  EXPECT_EQ(VXNTrainingPlanDetailsSuccessResponse::create(204, Value()), nullptr);
  // Status 200 with a null body is not the same as 204: an object comes back, and its lists are
  // empty.
  auto empty = VXNTrainingPlanDetailsSuccessResponse::create(200, Value());
  ASSERT_NE(empty, nullptr);
  EXPECT_TRUE(empty->trainingPlans.empty());
  EXPECT_TRUE(empty->trainingActivities.empty());
  auto catalogue = VXNTrainingPlanCategorySuccessResponse::create(200, json("{}"));
  ASSERT_NE(catalogue, nullptr);
  EXPECT_TRUE(catalogue->categories.empty());
}

TEST(TrainingPlanCatalogueTest, CategoriesWithPlans) {
  auto response = VXNTrainingPlanCategorySuccessResponse::create(200, json(R"({
      "categorizedTrainingPlans": [
        {"categoryId": 3, "categoryName": "Run", "imageURL": "http://i", "sortOrder": 2,
         "trainingPlans": [
           {"id": 5000000001, "author": "Coach", "description": "d", "descriptionUrl": "u",
            "sportTypeId": 1, "name": "10K", "sortOrder": 4, "sportsManTypeId": 2,
            "sumTrainingDays": 30, "sumTrainingWeeks": 10, "referenceId": 77}]},
        {"categoryName": "Empty"}]})"));
  ASSERT_EQ(response->categories.size(), 2u);
  const auto& category = response->categories[0];
  EXPECT_EQ(category.categoryGlobalId, 3);
  EXPECT_EQ(category.name, "Run");
  EXPECT_EQ(category.imageRemoteUrl, "http://i");
  EXPECT_EQ(category.sortOrder, 2);
  ASSERT_EQ(category.plans.size(), 1u);
  const auto& plan = category.plans[0];
  // 5000000001 exceeds the 32-bit limit of 4294967295, so a narrower id would come out changed.
  EXPECT_EQ(plan.productId, 5000000001);
  EXPECT_EQ(plan.authorName, "Coach");
  EXPECT_EQ(plan.descriptionText, "d");
  EXPECT_EQ(plan.descriptionUrl, "u");
  EXPECT_EQ(plan.sportTypeId, 1);
  EXPECT_EQ(plan.name, "10K");
  EXPECT_EQ(plan.sortOrder, 4);
  EXPECT_EQ(plan.sportsManTypeId, 2);
  EXPECT_EQ(plan.sumTrainingDays, 30);
  EXPECT_EQ(plan.sumTrainingWeeks, 10);
  // The body does send 77 as referenceId; it must not be taken over here.
  EXPECT_EQ(plan.referenceId, 0);  // catalogue plans carry no instance
  // A category without a "trainingPlans" key stays in the result with an empty list.
  EXPECT_TRUE(response->categories[1].plans.empty());
}

TEST(TrainingPlanDetailsTest, BuildsThePlanTree) {
  auto response = details(R"({
      "trainingPlans": [{
        "id": 3000000000, "referenceId": 6000000000, "sportTypeId": 1, "author": "A",
        "name": "Half", "shortDescription": "s", "descriptionUrl": "du",
        "startedAt": "2014-05-01", "validTo": "2014-08-01", "finishedAt": 1500,
        "sortOrder": 1, "sumTrainingDays": 2, "sumTrainingWeeks": 1,
        "categoryId": 4, "imageURL": "img",
        "intervalConstraints": [{"id": 7, "type": "PACE", "min": 300},
                                {"id": 8, "type": "not_set", "min": 1, "max": 2}],
        "days": [
          {"referenceId": 11, "trainingDayNumber": 1, "dayNumber": 2, "weekNumber": 1,
           "scheduledAt": "2014-05-02", "accomplishedAt": 2000,
           "activities": [{"id": 21, "referenceId": 22, "name": "Easy", "description": "e",
                           "overallDuration": 2999, "sportTypeId": 1,
                           "dayReferenceId": 11, "accomplishedAt": 3000,
                           "globalSessionId": 7000000000,
                           "intervals": [{"id": 31, "intensityLevel": "slow",
                                          "duration": 60000, "sortOrder": 1,
                                          "intervalConstraintIds": [7, 99, 8]}]}]},
          {"referenceId": 12, "trainingDayNumber": 2}]}],
      "trainingActivities": [{"id": 41, "intervals": [{"intensityLevel": "fast",
                                                       "intervalConstraintIds": [8]}]}]})");
  ASSERT_EQ(response->trainingPlans.size(), 1u);
  const auto& plan = response->trainingPlans[0];
  EXPECT_EQ(plan.productId, 3000000000);  // above 32 bits, kept whole
  EXPECT_EQ(plan.referenceId, 6000000000);
  EXPECT_EQ(plan.authorName, "A");
  EXPECT_EQ(plan.name, "Half");
  // Details fill the description from "shortDescription", whereas the catalogue uses
  // "description".
  EXPECT_EQ(plan.descriptionText, "s");
  EXPECT_EQ(plan.descriptionUrl, "du");
  // Start and end days stay as text, while finishedAt becomes a Date: 1500 ms is 1.5 s.
  EXPECT_EQ(plan.startedAtString, "2014-05-01");
  EXPECT_EQ(plan.validToString, "2014-08-01");
  EXPECT_EQ(plan.accomplishedAt, Date(1.5));
  EXPECT_EQ(plan.sumTrainingDays, 2);
  // The category is put together from "categoryId" and "imageURL" on the plan itself; the body has
  // no nested category object.
  ASSERT_NE(plan.category, nullptr);
  EXPECT_EQ(plan.category->categoryGlobalId, 4);
  EXPECT_EQ(plan.category->imageRemoteUrl, "img");

  ASSERT_EQ(plan.constraintsDict.size(), 2u);
  const auto& pace = plan.constraintsDict.at(7);
  EXPECT_EQ(pace->constraintType, VXNetworkTrainingIntervalConstraint::kTypePace);
  EXPECT_EQ(pace->minValue, 300.0f);
  // A missing bound stays empty instead of turning into 0, so an open-ended range can be told from
  // a real limit.
  EXPECT_FALSE(pace->maxValue.has_value());
  EXPECT_EQ(plan.constraintsDict.at(8)->constraintType,
            VXNetworkTrainingIntervalConstraint::kTypeNotSet);

  ASSERT_EQ(plan.trainingDays.size(), 2u);
  const auto& day = plan.trainingDays[0];
  EXPECT_EQ(day.trainingDayReferenceId, 11);
  // The day's JSON holds no plan reference; it is passed down from the enclosing plan, and further
  // down to workouts and intervals.
  EXPECT_EQ(day.trainingPlanReferenceId, 6000000000);
  EXPECT_EQ(day.dayNumber, 2);
  EXPECT_EQ(day.weekNumber, 1);
  EXPECT_EQ(day.scheduledAtString, "2014-05-02");
  EXPECT_EQ(day.accomplishedAt, Date(2));
  // The body has no such flag. It is worked out while reading: of the two days, only the second is
  // marked as last.
  EXPECT_FALSE(day.isLastTrainingDay);
  EXPECT_TRUE(plan.trainingDays[1].isLastTrainingDay);

  ASSERT_EQ(day.workouts.size(), 1u);
  const auto& workout = day.workouts[0];
  EXPECT_EQ(workout.workoutGlobalId, 21);
  EXPECT_EQ(workout.trainingActivityReferenceId, 22);
  EXPECT_EQ(workout.name, "Easy");
  EXPECT_EQ(workout.descriptionText, "e");
  // 2999 ms is cut down to 2 whole seconds, not rounded up to 3.
  EXPECT_EQ(workout.overallDurationInSeconds, 2);
  EXPECT_EQ(workout.trainingPlanReferenceId, 6000000000);
  EXPECT_EQ(workout.trainingDayReferenceId, 11);
  EXPECT_EQ(workout.accomplishedAt, Date(3));
  EXPECT_EQ(workout.globalSessionId, 7000000000);
  EXPECT_EQ(workout.workoutType, 0u);
  EXPECT_EQ(workout.repeatCount, 1);
  // Parsing sets no pointer back to the day; the workout knows it only through
  // trainingDayReferenceId.
  EXPECT_EQ(workout.trainingDay, nullptr);

  ASSERT_EQ(workout.workoutItems.size(), 1u);
  const auto& item = workout.workoutItems[0];
  EXPECT_EQ(item.workoutIntervalGlobalId, 31);
  EXPECT_EQ(item.trainingPlanReferenceId, 6000000000);
  EXPECT_EQ(item.intensity, Item::kIntensitySlow);
  // Unknown id 99 is dropped; the known ones share the plan's objects.
  ASSERT_EQ(item.constraints.size(), 2u);
  EXPECT_EQ(item.constraints[0], pace);
  EXPECT_EQ(item.constraints[1], plan.constraintsDict.at(8));

  // Loose activities resolve against the last plan and belong to no plan.
  ASSERT_EQ(response->trainingActivities.size(), 1u);
  const auto& loose = response->trainingActivities[0];
  EXPECT_EQ(loose.trainingPlanReferenceId, 0);
  ASSERT_EQ(loose.workoutItems.size(), 1u);
  // Constraint 8 is defined only in the plan above, so finding it here shows that the plan's table
  // was used.
  ASSERT_EQ(loose.workoutItems[0].constraints.size(), 1u);
  EXPECT_EQ(loose.workoutItems[0].constraints[0]->constraintGlobalId, 8);
}

TEST(TrainingPlanDetailsTest, LooseActivitiesWithoutPlansHaveNoConstraints) {
  auto response = details(R"({"trainingActivities": [{"intervals": [
      {"intensityLevel": "fast", "intervalConstraintIds": [1]}]}]})");
  ASSERT_EQ(response->trainingActivities.size(), 1u);
  // With no plan there is no table to search, so id 1 is dropped while the interval itself
  // remains.
  EXPECT_TRUE(response->trainingActivities[0].workoutItems.at(0).constraints.empty());
}

TEST(TrainingPlanDetailsTest, ConstraintIdsAbove32BitsResolve) {
  // 4294967303 is 2^32 + 7. Cut to 32 bits it would become 7 and pick the other constraint, which
  // has no max; the expected 5 proves that the full id was compared.
  auto workout = workoutWithIntervals(R"([{"intervalConstraintIds": [4294967303]}])",
                                      R"([{"id": 7}, {"id": 4294967303, "max": 5}])");
  ASSERT_EQ(workout.workoutItems.at(0).constraints.size(), 1u);
  EXPECT_EQ(workout.workoutItems[0].constraints[0]->maxValue, 5.0f);
}

// Mixed and upper case are accepted for warm-up and cool-down. An unknown word, null or a number
// gives -1; the number 3 is not taken as intensity 3.
TEST(TrainingPlanDetailsTest, IntensityTable) {
  struct Case {
    const char* level;
    std::int64_t intensity;
  } cases[] = {
      {R"("slow")", 0},
      {R"("medium")", 1},
      {R"("fast")", 2},
      {R"("walk")", 8},
      {R"("active_break")", 5},
      {R"("comfortable_pace_running")", 9},
      {R"("race_duration")", 7},
      {R"("race_distance")", 6},
      {R"("race_simulation_distance")", 10},
      {R"("Warm_Up")", 3},
      {R"("COOL_DOWN")", 4},
      {R"("sprint")", -1},
      {"null", -1},
      {"3", -1},
  };
  for (const auto& c : cases) {
    // The level is pasted in as raw JSON, so each table entry brings its own quotes; that is how
    // null and 3 can be tested as well.
    Value element = json(std::string(R"({"intensityLevel": )") + c.level + "}");
    EXPECT_EQ(Item::intensityForString(network::objectForKey(element, "intensityLevel")),
              c.intensity)
        << c.level;
  }
  // A null pointer stands for an absent key and gives the same -1.
  EXPECT_EQ(Item::intensityForString(nullptr), -1);
}

// Distance races take the distance as value and the duration as secondary value. For other levels
// a given duration wins, and only race_duration keeps the distance beside it: 1800000 and 5000,
// while "fast" yields 1800000 and 0. Without a duration the distance is used, even for
// race_duration.
TEST(TrainingPlanDetailsTest, ValueAndBaseOfIntervals) {
  struct Case {
    const char* interval;
    double value;
    double secondary;
    std::uint64_t base;
  } cases[] = {
      {R"({"intensityLevel": "race_distance", "duration": 1800000, "distance": 5000})", 5000,
       1800000, Item::kBaseDistance},
      {R"({"intensityLevel": "race_simulation_distance", "duration": 1, "distance": 2})", 2, 1,
       Item::kBaseDistance},
      {R"({"intensityLevel": "race_duration", "duration": 1800000, "distance": 5000})", 1800000,
       5000, Item::kBaseDuration},
      {R"({"intensityLevel": "fast", "duration": 1800000, "distance": 5000})", 1800000, 0,
       Item::kBaseDuration},
      {R"({"intensityLevel": "fast", "distance": "400"})", 400, 0, Item::kBaseDistance},
      {R"({"intensityLevel": "race_duration", "distance": 400})", 400, 0, Item::kBaseDistance},
      {R"({"intensityLevel": "fast"})", 0, 0, Item::kBaseDistance},
      {R"({"duration": null})", 0, 0, Item::kBaseDuration},
  };
  for (const auto& c : cases) {
    auto workout = workoutWithIntervals(std::string("[") + c.interval + "]");
    const auto& item = workout.workoutItems.at(0);
    // Values stay in the units received, so a duration is still in milliseconds here. The distance
    // sent as the text "400" is converted to a number.
    EXPECT_EQ(item.value, c.value) << c.interval;
    EXPECT_EQ(item.secondaryValue, c.secondary) << c.interval;
    // The base depends on whether the duration key is there, not on its value: a null duration
    // gives value 0 with kBaseDuration, while an interval with neither key gives 0 with
    // kBaseDistance.
    EXPECT_EQ(item.base, c.base) << c.interval;
  }
}

TEST(TrainingPlanDetailsTest, WarmUpCoolDownAndRepeatCount) {
  auto workout = workoutWithIntervals(R"([
      {"intensityLevel": "warm_up", "duration": 600000, "sortOrder": 1},
      {"intensityLevel": "fast", "groupRepeatCount": 5, "sortOrder": 2},
      {"intensityLevel": "slow", "groupRepeatCount": 3, "sortOrder": 3},
      {"intensityLevel": "cool_down", "duration": 300500, "sortOrder": 4}])");
  EXPECT_TRUE(workout.withWarmUp);
  EXPECT_EQ(workout.warmupLengthInSeconds, 600);
  EXPECT_TRUE(workout.withCoolDown);
  // Milliseconds are cut to whole seconds: 300500 becomes 300.
  EXPECT_EQ(workout.cooldownLengthInSeconds, 300);
  // The result is one less than the group count: 5 - 1 = 4. The later interval's 3 does not
  // replace it.
  EXPECT_EQ(workout.repeatCount, 4);

  auto untaken = workoutWithIntervals(R"([{"intensityLevel": "fast"},
                                          {"intensityLevel": "slow", "groupRepeatCount": 3}])");
  // The first interval has no count, so the second one supplies it: 3 - 1 = 2.
  EXPECT_EQ(untaken.repeatCount, 2);
  EXPECT_FALSE(untaken.withWarmUp);

  // Without intervals the workout still runs once, so the count is 1 and not 0.
  EXPECT_EQ(workoutWithIntervals("[]").repeatCount, 1);
}

TEST(TrainingPlanDetailsTest, IntervalsAreSortedBySortOrder) {
  auto workout = workoutWithIntervals(R"([{"id": 3, "sortOrder": 3}, {"id": 1, "sortOrder": 1},
                                          {"id": 2, "sortOrder": 2}])");
  // The ids equal the sort positions, so input order 3, 1, 2 has to come out as 1, 2, 3.
  ASSERT_EQ(workout.workoutItems.size(), 3u);
  EXPECT_EQ(workout.workoutItems[0].workoutIntervalGlobalId, 1);
  EXPECT_EQ(workout.workoutItems[1].workoutIntervalGlobalId, 2);
  EXPECT_EQ(workout.workoutItems[2].workoutIntervalGlobalId, 3);
}

TEST(TrainingPlanDetailsTest, HugeDurationsSaturate) {
  auto workout = workoutWithIntervals(R"([{"intensityLevel": "warm_up", "duration": 1e300}])");
  // 1e300 ms is far beyond an int even after division by 1000. The length stops at the largest
  // int, because converting an out-of-range double directly is undefined behaviour in C++.
  EXPECT_EQ(workout.warmupLengthInSeconds, 2147483647);
  // The smallest repeat count has nothing below it to count down to.
  auto repeats =
      workoutWithIntervals(R"([{"intensityLevel": "fast", "groupRepeatCount": -2147483648}])");
  // Taking 1 off this count would overflow, so it stays as it is. The expected value is written as
  // a subtraction because 2147483648 does not fit an int literal.
  EXPECT_EQ(repeats.repeatCount, -2147483647 - 1);
}

// Sets the process-wide default time zone for the length of a scope. The destructor also runs when
// a failed ASSERT leaves the test early, so later tests do not inherit the zone.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* name) {
    platform::TimeZone::setDefault(platform::TimeZone::named(name));
  }
  // Clears the default instead of bringing back an earlier one, so these objects must not be
  // nested: the inner one would also end the outer one's setting.
  ~ScopedTimeZone() { platform::TimeZone::setDefault(std::nullopt); }
};

// A day text stands for noon of that day in the default zone. timezoneSafeDate likewise moves a
// moment to noon of its local day: 1398900600 is 01:30 on 1 May in Vienna, and noon is 37800
// seconds later, at 1398938400.
TEST(TrainingPlanDetailsTest, FinishedAtAsDayOrMilliseconds) {
  // Must come before the first read, since the expected seconds hold only for this zone.
  ScopedTimeZone vienna("Europe/Vienna");
  auto read = [](const char* text) {
    Value v = json(text);
    return VXNTrainingPlanDetailsSuccessResponse::
        dateFromFormattedStringOrMillisecondsOfDictionaryObject(&v);
  };
  // 2014-05-01 12:00 in Vienna (CEST, UTC+2) is 10:00 UTC.
  EXPECT_EQ(read(R"("2014-05-01")"), Date(1398938400));
  EXPECT_EQ(read("1398938400000"), Date(1398938400));
  // Without two-digit month and day this is not taken as a day text. It is read as a number
  // instead, which ends at the first dash: 2014 milliseconds.
  EXPECT_EQ(read(R"("2014-5-1")")->millis(), 2014);
  // The form is right but the day does not exist. The result is empty; it neither rolls over into
  // March nor falls back to the number 2014.
  EXPECT_EQ(read(R"("2014-02-30")"), std::nullopt);
  EXPECT_EQ(read(R"("2014-13-01")"), std::nullopt);
  // 2016 is a leap year, so this day is valid. Vienna is on winter time (UTC+1) then, which makes
  // noon 11:00 UTC instead of 10:00.
  EXPECT_EQ(read(R"("2016-02-29")"), Date(1456743600));
  EXPECT_EQ(read("null"), std::nullopt);
  EXPECT_EQ(read("[1]"), std::nullopt);
  EXPECT_EQ(VXNTrainingPlanDetailsSuccessResponse::
                dateFromFormattedStringOrMillisecondsOfDictionaryObject(nullptr),
            std::nullopt);

  // 23:30 UTC on 30 April is already 1 May in Vienna.
  EXPECT_EQ(VXNTrainingPlanDetailsSuccessResponse::timezoneSafeDate(Date(1398900600)),
            Date(1398938400));
}

// Ids travel as text, so 6000000000 reaches the other side digit for digit, whatever number type
// is used there. An empty list leaves its key out altogether.
TEST(ActiveTrainingPlansParametersTest, BodyListsIdsAsDecimalTexts) {
  VXNActiveTrainingPlansRequestParameters parameters;
  EXPECT_EQ(parameters.requestBody(), json("{}"));
  parameters.localTrainingPlanReferenceIds = {6000000000, 2};
  EXPECT_EQ(parameters.requestBody(), json(R"({"availableTrainingPlanIds": ["6000000000", "2"]})"));
  // The body is built from the current fields on each call, so the plan ids set earlier appear
  // again beside the new key. A negative id keeps its sign.
  parameters.accomplishedTrainingActivityIds = {-1};
  EXPECT_EQ(parameters.requestBody(), json(R"({"availableTrainingPlanIds": ["6000000000", "2"],
                                              "availableTrainingActivityIds": ["-1"]})"));
}

}  // namespace
