#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/date.h"
#include "platform/foundation/value.h"
#include "src/network/objects/response.h"

struct VXNetworkTrainingDay;
struct VXNetworkTrainingPlan;

// A limit an interval must keep, defined once per plan.
struct VXNetworkTrainingIntervalConstraint {
  enum Type : std::int64_t { kTypeNotSet = -1, kTypePace = 0 };

  std::int64_t constraintGlobalId = 0;
  std::optional<float> minValue;
  std::optional<float> maxValue;
  std::int64_t constraintType = 0;
};

// One interval of a workout.
struct VXNetworkWorkoutItem {
  enum Intensity : std::int64_t {
    kIntensityUnknown = -1,
    kIntensitySlow = 0,
    kIntensityMedium = 1,
    kIntensityFast = 2,
    kIntensityWarmUp = 3,
    kIntensityCoolDown = 4,
    kIntensityActiveBreak = 5,
    kIntensityRaceDistance = 6,
    kIntensityRaceDuration = 7,
    kIntensityWalk = 8,
    kIntensityComfortablePaceRunning = 9,
    kIntensityRaceSimulationDistance = 10,
  };
  enum Base : std::uint64_t { kBaseDistance = 0, kBaseDuration = 1 };

  // "intensityLevel" in any case; unknown words and non-text give -1.
  static std::int64_t intensityForString(const platform::Value* level);

  std::int64_t intensity = kIntensityUnknown;
  std::uint64_t base = kBaseDistance;
  double value = 0;
  double secondaryValue = 0;
  std::int64_t workoutIntervalGlobalId = 0;
  std::int64_t trainingPlanReferenceId = 0;
  std::int32_t sortOrder = 0;
  std::int32_t groupNumber = 0;
  std::int32_t groupRepeatCount = 0;
  std::vector<std::shared_ptr<VXNetworkTrainingIntervalConstraint>> constraints;
};

// A workout of a training day, or a loose training activity.
struct VXNetworkWorkout {
  std::optional<std::string> name;
  std::optional<std::string> descriptionText;
  std::uint64_t workoutType = 0;
  std::int32_t sportTypeId = 0;
  std::int64_t workoutGlobalId = 0;
  std::int64_t globalSessionId = 0;
  std::optional<platform::Date> accomplishedAt;
  std::vector<VXNetworkWorkoutItem> workoutItems;
  std::int32_t repeatCount = 1;
  bool withWarmUp = false;
  bool withCoolDown = false;
  std::int32_t warmupLengthInSeconds = 0;
  std::int32_t cooldownLengthInSeconds = 0;
  std::int32_t overallDurationInSeconds = 0;
  std::int64_t trainingPlanReferenceId = 0;
  std::int64_t trainingDayReferenceId = 0;
  std::int64_t trainingActivityReferenceId = 0;
  std::shared_ptr<VXNetworkTrainingDay> trainingDay;  // not filled by the parser
};

struct VXNetworkTrainingDay {
  std::int64_t trainingDayReferenceId = 0;
  std::int64_t trainingPlanReferenceId = 0;
  std::int32_t weekNumber = 0;
  std::int32_t dayNumber = 0;
  std::int32_t trainingDayNumber = 0;
  bool isLastTrainingDay = false;
  std::optional<std::string> scheduledAtString;
  std::optional<platform::Date> accomplishedAt;
  std::vector<VXNetworkWorkout> workouts;
};

// One category of the plan catalogue.
struct VXNetworkTrainingPlanCategory {
  std::optional<std::string> name;
  std::optional<std::string> imageRemoteUrl;
  std::int32_t categoryGlobalId = 0;
  std::int32_t sortOrder = 0;
  std::vector<VXNetworkTrainingPlan> plans;
};

struct VXNetworkTrainingPlan {
  std::int64_t productId = 0;
  std::int64_t referenceId = 0;
  std::vector<VXNetworkTrainingDay> trainingDays;
  std::map<std::int64_t, std::shared_ptr<VXNetworkTrainingIntervalConstraint>> constraintsDict;
  std::int32_t sportsManTypeId = 0;
  std::int32_t sportTypeId = 0;
  std::int32_t sumTrainingDays = 0;
  std::int32_t sumTrainingWeeks = 0;
  std::int32_t sortOrder = 0;
  std::optional<std::string> startedAtString;
  std::optional<std::string> validToString;
  std::optional<std::string> authorName;
  std::optional<std::string> name;
  std::optional<std::string> descriptionText;
  std::optional<std::string> descriptionUrl;
  std::optional<platform::Date> accomplishedAt;
  std::shared_ptr<VXNetworkTrainingPlanCategory> category;
};

// Input of the details call.
struct VXNActiveTrainingPlansRequestParameters {
  // "availableTrainingPlanIds" and "availableTrainingActivityIds" as decimal texts, each
  // list only when not empty.
  platform::Value requestBody() const;

  std::vector<std::int64_t> localTrainingPlanReferenceIds;
  std::vector<std::int64_t> accomplishedTrainingActivityIds;
};

// POST /products/list/trainingplans/category.
class VXNTrainingPlanCategorySuccessResponse : public VXNSuccessResponse {
 public:
  // nullptr for status 204, which callers treat as an empty answer.
  static std::shared_ptr<VXNTrainingPlanCategorySuccessResponse> create(
      std::int64_t httpStatusCode,
      platform::Value responseDictionary);
  VXNTrainingPlanCategorySuccessResponse(std::int64_t httpStatusCode,
                                         platform::Value responseDictionary);

  static std::vector<VXNetworkTrainingPlan> parseTrainingPlans(
      const platform::Value& plans,
      const VXNetworkTrainingPlanCategory& category);

  std::vector<VXNetworkTrainingPlanCategory> categories;
};

// POST /users/me/trainingplans/details: plans with days, workouts and intervals, and the
// user's loose training activities.
class VXNTrainingPlanDetailsSuccessResponse : public VXNSuccessResponse {
 public:
  // nullptr for status 204, which callers treat as an empty answer.
  static std::shared_ptr<VXNTrainingPlanDetailsSuccessResponse> create(
      std::int64_t httpStatusCode,
      platform::Value responseDictionary);
  VXNTrainingPlanDetailsSuccessResponse(std::int64_t httpStatusCode,
                                        platform::Value responseDictionary);

  // A "yyyy-MM-dd" text gives that local day at noon (nullopt when no valid day); any
  // other text and any number are milliseconds since 1970; anything else gives nullopt.
  static std::optional<platform::Date> dateFromFormattedStringOrMillisecondsOfDictionaryObject(
      const platform::Value* value);
  // The same local calendar day at 12:00:00.
  static platform::Date timezoneSafeDate(platform::Date date);

  std::vector<VXNetworkTrainingPlan> trainingPlans;
  std::vector<VXNetworkWorkout> trainingActivities;

 private:
  std::map<std::int64_t, std::shared_ptr<VXNetworkTrainingIntervalConstraint>>
  parseIntervalConstraintsDict(const platform::Value& constraints) const;
  std::vector<VXNetworkTrainingDay> parseDays(const platform::Value& days,
                                              const VXNetworkTrainingPlan& plan) const;
  std::vector<VXNetworkWorkout> parseWorkouts(const platform::Value& workouts,
                                              const VXNetworkTrainingDay* day) const;
  std::vector<VXNetworkWorkoutItem> parseIntervals(const platform::Value& intervals,
                                                   VXNetworkWorkout& workout,
                                                   std::int64_t trainingPlanReferenceId) const;
  std::vector<std::shared_ptr<VXNetworkTrainingIntervalConstraint>> parseIntervalConstraints(
      const platform::Value& ids) const;
  std::shared_ptr<VXNetworkTrainingIntervalConstraint> intervalConstraintForId(
      std::int64_t constraintId) const;

  // The plan whose constraints interval ids resolve against; only set while parsing.
  const VXNetworkTrainingPlan* currentPlan_ = nullptr;
};
