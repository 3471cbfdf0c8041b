/*
 * Parses the training plan catalogue and the training plan details, and builds a request body that
 * carries lists of plan and activity ids. The details are nested: plans hold days, days hold
 * workouts and workouts hold intervals, with a parse method for each level below the plan.
 * Intervals name their constraints by id, and those ids are resolved through currentPlan_, which
 * the details constructor sets while it parses and clears at its end. The order in that
 * constructor therefore matters: the pointer, the plan's constraints, its days, and last the
 * activities that belong to no day. Numbers read through the small helpers become 0 when missing.
 */
#include "src/network/objects/training_plan.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string_view>
#include <utility>

#include "platform/foundation/calendar.h"
#include "src/network/objects/parsing.h"

using network::int32From;
using network::int64From;
using network::objectForKey;
using network::stringFrom;

namespace {

std::int32_t int32At(const platform::Value& dict, std::string_view key) {
  return int32From(objectForKey(dict, key)).value_or(0);
}

std::int64_t int64At(const platform::Value& dict, std::string_view key) {
  return int64From(objectForKey(dict, key)).value_or(0);
}

std::optional<std::string> stringAt(const platform::Value& dict, std::string_view key) {
  return stringFrom(objectForKey(dict, key));
}

std::optional<platform::Date> timestampAt(const platform::Value& dict, std::string_view key) {
  return network::timestampFrom(objectForKey(dict, key));
}

// Calls `f` for each element of a JSON array; anything else has no elements.
template <typename F>
void forEachElement(const platform::Value& list, F&& f) {
  for (const platform::Value& element : list.asArray())
    f(element);
}

// Checks the shape only: ten characters, all digits except the dashes at indexes 4 and 7.
// "2024-13-45" passes, so the caller still has to check the ranges. The length test comes first
// and keeps the fixed indexes inside the string.
bool isDayPattern(std::string_view s) {
  if (s.size() != 10 || s[4] != '-' || s[7] != '-')
    return false;
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (s[i] < '0' || s[i] > '9')
      return false;
  }
  return true;
}

int number(std::string_view digits) {
  int n = 0;
  for (char c : digits)
    n = n * 10 + (c - '0');
  return n;
}

bool isLeapYear(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// month must be 1 to 12, because month - 1 indexes the table.
int daysInMonth(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

// Noon lies in the middle of the day, so a clock change of an hour does not move the date to a
// neighbouring day.
std::optional<platform::Date> localNoon(int year, int month, int day) {
  platform::DateComponents components;
  components.year = year;
  components.month = month;
  components.day = day;
  components.hour = 12;
  return platform::Calendar::current().dateFromComponents(components);
}

}  // namespace

// Matches without regard to case, so "Warm_Up" gives kIntensityWarmUp. A null pointer, a value
// that is no string and an unlisted word give kIntensityUnknown.
std::int64_t VXNetworkWorkoutItem::intensityForString(const platform::Value* level) {
  if (!level || !level->isString())
    return kIntensityUnknown;
  static const std::pair<std::string_view, Intensity> kTable[] = {
      {"slow", kIntensitySlow},
      {"medium", kIntensityMedium},
      {"fast", kIntensityFast},
      {"walk", kIntensityWalk},
      {"active_break", kIntensityActiveBreak},
      {"comfortable_pace_running", kIntensityComfortablePaceRunning},
      {"race_duration", kIntensityRaceDuration},
      {"race_distance", kIntensityRaceDistance},
      {"race_simulation_distance", kIntensityRaceSimulationDistance},
      {"warm_up", kIntensityWarmUp},
      {"cool_down", kIntensityCoolDown},
  };
  std::string word = network::lowercased(level->asString());
  for (const auto& [text, intensity] : kTable) {
    if (word == text)
      return intensity;
  }
  return kIntensityUnknown;
}

platform::Value VXNActiveTrainingPlansRequestParameters::requestBody() const {
  platform::Value body = platform::Dictionary();
  auto add = [&](const char* key, const std::vector<std::int64_t>& ids) {
    // An empty list leaves its key out of the body instead of sending an empty array.
    if (ids.empty())
      return;
    platform::Array texts;
    for (std::int64_t id : ids)
      texts.emplace_back(std::to_string(id));
    body.set(key, std::move(texts));
  };
  add("availableTrainingPlanIds", localTrainingPlanReferenceIds);
  add("availableTrainingActivityIds", accomplishedTrainingActivityIds);
  return body;
}

// ---- catalogue ----------------------------------------------------------------

std::shared_ptr<VXNTrainingPlanCategorySuccessResponse>
VXNTrainingPlanCategorySuccessResponse::create(std::int64_t httpStatusCode,
                                               platform::Value responseDictionary) {
  return responseUnlessNoContent<VXNTrainingPlanCategorySuccessResponse>(
      httpStatusCode, std::move(responseDictionary));
}

VXNTrainingPlanCategorySuccessResponse::VXNTrainingPlanCategorySuccessResponse(
    std::int64_t httpStatusCode,
    platform::Value responseDictionary)
    : VXNSuccessResponse(httpStatusCode, std::move(responseDictionary)) {
  forEachElement(this->responseDictionary["categorizedTrainingPlans"],
                 [&](const platform::Value& element) {
                   VXNetworkTrainingPlanCategory category;
                   category.categoryGlobalId = int32At(element, "categoryId");
                   category.name = stringAt(element, "categoryName");
                   category.imageRemoteUrl = stringAt(element, "imageURL");
                   category.sortOrder = int32At(element, "sortOrder");
                   category.plans = parseTrainingPlans(element["trainingPlans"], category);
                   categories.push_back(std::move(category));
                 });
}

// The plans keep the order of the array; sortOrder is stored but not applied. The category
// argument is not read, and the plans get no link to their category here, unlike in the details.
std::vector<VXNetworkTrainingPlan> VXNTrainingPlanCategorySuccessResponse::parseTrainingPlans(
    const platform::Value& plans,
    const VXNetworkTrainingPlanCategory& /*category*/) {
  std::vector<VXNetworkTrainingPlan> result;
  forEachElement(plans, [&](const platform::Value& element) {
    VXNetworkTrainingPlan plan;
    plan.authorName = stringAt(element, "author");
    plan.descriptionText = stringAt(element, "description");
    plan.descriptionUrl = stringAt(element, "descriptionUrl");
    plan.sportTypeId = int32At(element, "sportTypeId");
    plan.productId = int64At(element, "id");
    plan.name = stringAt(element, "name");
    plan.sortOrder = int32At(element, "sortOrder");
    plan.sportsManTypeId = int32At(element, "sportsManTypeId");
    plan.sumTrainingDays = int32At(element, "sumTrainingDays");
    plan.sumTrainingWeeks = int32At(element, "sumTrainingWeeks");
    result.push_back(std::move(plan));
  });
  return result;
}

// ---- details ------------------------------------------------------------------

std::shared_ptr<VXNTrainingPlanDetailsSuccessResponse>
VXNTrainingPlanDetailsSuccessResponse::create(std::int64_t httpStatusCode,
                                              platform::Value responseDictionary) {
  return responseUnlessNoContent<VXNTrainingPlanDetailsSuccessResponse>(
      httpStatusCode, std::move(responseDictionary));
}

VXNTrainingPlanDetailsSuccessResponse::VXNTrainingPlanDetailsSuccessResponse(
    std::int64_t httpStatusCode,
    platform::Value responseDictionary)
    : VXNSuccessResponse(httpStatusCode, std::move(responseDictionary)) {
  const platform::Value& dict = this->responseDictionary;
  forEachElement(dict["trainingPlans"], [&](const platform::Value& element) {
    VXNetworkTrainingPlan plan;
    // The parse methods called below reach this plan's constraints through the pointer, down in
    // intervalConstraintForId. It may point at a local because those lookups happen before the
    // plan is moved into the list.
    currentPlan_ = &plan;
    // The catalogue's id; read in full so ids above 32 bits survive.
    plan.productId = int64At(element, "id");
    plan.referenceId = int64At(element, "referenceId");
    plan.sportTypeId = int32At(element, "sportTypeId");
    plan.authorName = stringAt(element, "author");
    plan.name = stringAt(element, "name");
    plan.descriptionText = stringAt(element, "shortDescription");
    plan.descriptionUrl = stringAt(element, "descriptionUrl");
    plan.startedAtString = stringAt(element, "startedAt");
    plan.validToString = stringAt(element, "validTo");
    plan.accomplishedAt = dateFromFormattedStringOrMillisecondsOfDictionaryObject(
        objectForKey(element, "finishedAt"));
    plan.sortOrder = int32At(element, "sortOrder");
    plan.sumTrainingDays = int32At(element, "sumTrainingDays");
    plan.sumTrainingWeeks = int32At(element, "sumTrainingWeeks");
    // Constraints first: the intervals of the days refer to them.
    plan.constraintsDict = parseIntervalConstraintsDict(element["intervalConstraints"]);
    // parseDays reads referenceId and sumTrainingDays from the plan, so both must be filled before
    // this call.
    plan.trainingDays = parseDays(element["days"], plan);
    auto category = std::make_shared<VXNetworkTrainingPlanCategory>();
    category->categoryGlobalId = int32At(element, "categoryId");
    category->imageRemoteUrl = stringAt(element, "imageURL");
    plan.category = std::move(category);
    // After this move currentPlan_ still refers to the local, so it needs a new target before the
    // next lookup: the next element sets one, or the assignment after the loop does.
    trainingPlans.push_back(std::move(plan));
  });
  // Loose activities resolve their constraint ids against the last plan.
  currentPlan_ = trainingPlans.empty() ? nullptr : &trainingPlans.back();
  // No day is passed, so these workouts get 0 as their plan reference. With plans A and B in that
  // order, an id that only A defines is not found.
  trainingActivities = parseWorkouts(dict["trainingActivities"], nullptr);
  // The pointer may lead into trainingPlans, so it is cleared once parsing is done and cannot
  // outlast a later change to that vector.
  currentPlan_ = nullptr;
}

// Builds the lookup table for one plan. An element without an id is stored under 0, and when two
// share an id the later one replaces the earlier.
std::map<std::int64_t, std::shared_ptr<VXNetworkTrainingIntervalConstraint>>
VXNTrainingPlanDetailsSuccessResponse::parseIntervalConstraintsDict(
    const platform::Value& constraints) const {
  std::map<std::int64_t, std::shared_ptr<VXNetworkTrainingIntervalConstraint>> result;
  forEachElement(constraints, [&](const platform::Value& element) {
    auto constraint = std::make_shared<VXNetworkTrainingIntervalConstraint>();
    constraint->constraintGlobalId = int64At(element, "id");
    constraint->minValue = network::floatFrom(objectForKey(element, "min"));
    constraint->maxValue = network::floatFrom(objectForKey(element, "max"));
    // Only "pace", in upper or lower case, is recognised; a missing or different type gives
    // kTypeNotSet and the constraint is still kept.
    const platform::Value& type = element["type"];
    constraint->constraintType = type.isString() && network::lowercased(type.asString()) == "pace"
                                     ? VXNetworkTrainingIntervalConstraint::kTypePace
                                     : VXNetworkTrainingIntervalConstraint::kTypeNotSet;
    result[constraint->constraintGlobalId] = std::move(constraint);
  });
  return result;
}

std::vector<VXNetworkTrainingDay> VXNTrainingPlanDetailsSuccessResponse::parseDays(
    const platform::Value& days,
    const VXNetworkTrainingPlan& plan) const {
  std::vector<VXNetworkTrainingDay> result;
  forEachElement(days, [&](const platform::Value& element) {
    VXNetworkTrainingDay day;
    day.trainingDayReferenceId = int64At(element, "referenceId");
    day.trainingDayNumber = int32At(element, "trainingDayNumber");
    day.dayNumber = int32At(element, "dayNumber");
    day.weekNumber = int32At(element, "weekNumber");
    day.scheduledAtString = stringAt(element, "scheduledAt");
    day.accomplishedAt = timestampAt(element, "accomplishedAt");
    // Must come before parseWorkouts, which copies it from the day into each workout and from
    // there into each interval.
    day.trainingPlanReferenceId = plan.referenceId;
    day.workouts = parseWorkouts(element["activities"], &day);
    // In a plan of 24 training days, the day with trainingDayNumber 24 is the last; dayNumber
    // plays no part.
    day.isLastTrainingDay = day.trainingDayNumber == plan.sumTrainingDays;
    result.push_back(std::move(day));
  });
  return result;
}

// day is null for activities outside a plan's days. It serves only for the plan reference; the day
// reference comes from the activity's own "dayReferenceId".
std::vector<VXNetworkWorkout> VXNTrainingPlanDetailsSuccessResponse::parseWorkouts(
    const platform::Value& workouts,
    const VXNetworkTrainingDay* day) const {
  std::vector<VXNetworkWorkout> result;
  forEachElement(workouts, [&](const platform::Value& element) {
    VXNetworkWorkout workout;
    workout.workoutGlobalId = int64At(element, "id");
    workout.trainingActivityReferenceId = int64At(element, "referenceId");
    workout.name = stringAt(element, "name");
    workout.descriptionText = stringAt(element, "description");
    // Milliseconds to whole seconds: 90500 becomes 90.5 and then 90.
    workout.overallDurationInSeconds =
        network::truncatedInt32(int32At(element, "overallDuration") * 0.001);
    workout.repeatCount = 1;
    workout.sportTypeId = int32At(element, "sportTypeId");
    workout.workoutType = 0;
    workout.trainingPlanReferenceId = day ? day->trainingPlanReferenceId : 0;
    workout.trainingDayReferenceId = int64At(element, "dayReferenceId");
    workout.accomplishedAt = timestampAt(element, "accomplishedAt");
    workout.globalSessionId = int64At(element, "globalSessionId");
    // Besides returning the items, parseIntervals writes the repeat count and the warm-up and
    // cool-down fields into the workout it is given.
    workout.workoutItems =
        parseIntervals(element["intervals"], workout, workout.trainingPlanReferenceId);
    result.push_back(std::move(workout));
  });
  return result;
}

std::vector<VXNetworkWorkoutItem> VXNTrainingPlanDetailsSuccessResponse::parseIntervals(
    const platform::Value& intervals,
    VXNetworkWorkout& workout,
    std::int64_t trainingPlanReferenceId) const {
  using Item = VXNetworkWorkoutItem;
  std::vector<Item> result;
  workout.repeatCount = 1;
  // The first interval that is neither warm-up nor cool-down and has "groupRepeatCount" sets the
  // workout's count; later ones are ignored. For a warm-up followed by two intervals with 5,
  // repeatCount becomes 4. First means first in the array, since the sort by sortOrder comes after
  // the loop.
  bool repeatCountTaken = false;
  forEachElement(intervals, [&](const platform::Value& element) {
    Item item;
    item.workoutIntervalGlobalId = int64At(element, "id");
    item.trainingPlanReferenceId = trainingPlanReferenceId;
    item.sortOrder = int32At(element, "sortOrder");
    item.groupNumber = int32At(element, "groupNumber");
    item.groupRepeatCount = int32At(element, "groupRepeatCount");
    item.intensity = Item::intensityForString(objectForKey(element, "intensityLevel"));

    const platform::Value* duration = objectForKey(element, "duration");
    const platform::Value* distance = objectForKey(element, "distance");
    double durationValue = duration ? static_cast<double>(duration->integerValue()) : 0;
    double distanceValue = distance ? static_cast<double>(distance->integerValue()) : 0;
    bool both = duration && distance;
    if (both && (item.intensity == Item::kIntensityRaceDistance ||
                 item.intensity == Item::kIntensityRaceSimulationDistance)) {
      // For a race over a distance the duration is only the secondary value: distance 5000 with
      // duration 1800000 gives value 5000, secondaryValue 1800000 and kBaseDistance.
      item.value = distanceValue;
      item.secondaryValue = durationValue;
      item.base = Item::kBaseDistance;
    } else if (both && item.intensity == Item::kIntensityRaceDuration) {
      item.value = durationValue;
      item.secondaryValue = distanceValue;
      item.base = Item::kBaseDuration;
    } else if (duration) {
      // Duration wins for the other intensities even when a distance is present; that distance is
      // dropped and secondaryValue is not set.
      item.value = durationValue;
      item.base = Item::kBaseDuration;
    } else {
      // Also reached when both keys are missing, which gives value 0 with kBaseDistance.
      item.value = distanceValue;
      item.base = Item::kBaseDistance;
    }

    if (item.intensity == Item::kIntensityWarmUp) {
      // A duration of 300000 gives 300 seconds. With several warm-ups the last one in the array
      // counts; they are not added up.
      workout.warmupLengthInSeconds = network::truncatedInt32(item.value * 0.001);
      workout.withWarmUp = true;
    } else if (item.intensity == Item::kIntensityCoolDown) {
      workout.cooldownLengthInSeconds = network::truncatedInt32(item.value * 0.001);
      workout.withCoolDown = true;
    } else if (!repeatCountTaken && element.contains("groupRepeatCount")) {
      // Saturating: the smallest count has no predecessor.
      workout.repeatCount = item.groupRepeatCount > std::numeric_limits<std::int32_t>::min()
                                ? item.groupRepeatCount - 1
                                : item.groupRepeatCount;
      repeatCountTaken = true;
    }

    item.constraints = parseIntervalConstraints(element["intervalConstraintIds"]);
    result.push_back(std::move(item));
  });
  // Stable, so intervals with the same sortOrder, including those that lack it and got 0, keep
  // their order from the array.
  std::stable_sort(result.begin(), result.end(),
                   [](const Item& a, const Item& b) { return a.sortOrder < b.sortOrder; });
  return result;
}

std::vector<std::shared_ptr<VXNetworkTrainingIntervalConstraint>>
VXNTrainingPlanDetailsSuccessResponse::parseIntervalConstraints(const platform::Value& ids) const {
  std::vector<std::shared_ptr<VXNetworkTrainingIntervalConstraint>> result;
  forEachElement(ids, [&](const platform::Value& id) {
    // An id without a match is skipped, so the result can be shorter than the list of ids.
    if (auto constraint = intervalConstraintForId(id.integerValue())) {
      result.push_back(std::move(constraint));
    }
  });
  return result;
}

// Hands out the plan's own constraint object, not a copy, so intervals that name the same id share
// it and a change shows in all of them. Without a current plan nothing is found.
std::shared_ptr<VXNetworkTrainingIntervalConstraint>
VXNTrainingPlanDetailsSuccessResponse::intervalConstraintForId(std::int64_t constraintId) const {
  if (!currentPlan_)
    return nullptr;
  auto it = currentPlan_->constraintsDict.find(constraintId);
  return it == currentPlan_->constraintsDict.end() ? nullptr : it->second;
}

// Accepts two forms: a calendar day such as "2024-03-01", which becomes local noon of that day,
// and other text or numbers, which go to serverTimestampValue. Other kinds of value give no date.
std::optional<platform::Date>
VXNTrainingPlanDetailsSuccessResponse::dateFromFormattedStringOrMillisecondsOfDictionaryObject(
    const platform::Value* value) {
  if (!value)
    return std::nullopt;
  if (value->isString() && isDayPattern(value->asString())) {
    std::string_view s = value->asString();
    int year = number(s.substr(0, 4));
    int month = number(s.substr(5, 2));
    int day = number(s.substr(8, 2));
    // The month is checked before daysInMonth is called, because it serves as a table index there.
    // "2023-02-29" fails since 29 is above 28, and it gives no date rather than being tried as a
    // timestamp.
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) {
      return std::nullopt;
    }
    return localNoon(year, month, day);
  }
  if (value->isString() || value->isNumber())
    return network::serverTimestampValue(*value);
  return std::nullopt;
}

// Moves the date to noon in the current calendar, the same hour that localNoon gives to parsed
// days.
platform::Date VXNTrainingPlanDetailsSuccessResponse::timezoneSafeDate(platform::Date date) {
  return platform::Calendar::current().noon(date);
}
