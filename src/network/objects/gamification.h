#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/foundation/date.h"
#include "platform/foundation/value.h"
#include "src/network/objects/response.h"
#include "src/network/objects/session_side_objects.h"

// One typed progress value of a badge or record.
struct VXNetworkGamificationDataValue {
  // "value (type)".
  std::string description() const;

  std::optional<std::string> valueType;
  // The text form of the JSON value (12.5 gives "12.5").
  std::optional<std::string> value;
};

// What a badge or record is.
struct VXNetworkGamificationDataContent {
  std::optional<std::string> contentName;
  std::optional<std::string> categoryName;
  std::optional<std::string> appPlatform;
  std::optional<std::string> appBranch;
  std::optional<std::string> appFeatureSet;
  std::optional<std::string> subscriptionType;
  std::int32_t sortOrder = 0;
  std::optional<std::string> groupType;
  std::optional<std::string> groupName;
  std::int32_t groupPriority = 0;
  std::optional<std::string> title;
  std::optional<std::string> descriptionFulfilled;
  std::optional<std::string> descriptionNonFulfilled;
  std::optional<std::string> imageBaseUrlAwarded;
  std::optional<std::string> imageBaseUrlVisible;
  std::optional<std::string> imageBaseUrlSecret;
  std::optional<std::string> imageBaseUrlHidden;
};

// The user's progress on a badge or record.
struct VXNetworkGamificationDataState {
  std::optional<std::string> currentState;
  bool fulfilled = false;
  float fulfilledPercentage = 0;  // 1 is complete
  std::optional<platform::Date> stateReachedAwarded;
  std::optional<platform::Date> stateReachedVisible;
  std::optional<platform::Date> stateReachedSecret;
  std::optional<platform::Date> stateReachedHidden;
  std::optional<std::vector<VXNetworkGamificationDataValue>> values;
  std::optional<std::string> relatedResourceType;
  std::int64_t relatedResourceId = 0;
};

// One badge or record entity.
struct VXNetworkGamificationData {
  // Debug text with resource, title, progress, category, group and values.
  std::string description() const;

  std::optional<std::string> entityType;
  std::int64_t entityId = 0;
  std::optional<std::string> resourceType;
  std::int64_t resourceId = 0;
  std::optional<platform::Date> resourceTimestamp;
  std::optional<platform::Date> resourceVersionCreated;
  std::optional<VXNetworkGamificationDataContent> content;
  std::optional<VXNetworkGamificationDataState> state;
};

// The time of the last gamification sync.
struct VXNetworkGamificationRequestParameter {
  // {"lastUpdatedAt": server timestamp} when set, else {}.
  platform::Value dictionary() const;

  std::optional<platform::Date> lastUpdatedAt;
};

// POST /users/gamification/sync: the badges and records changed since a time.
class VXNetworkGamificationDataSuccessResponse : public VXNSuccessResponse {
 public:
  VXNetworkGamificationDataSuccessResponse(std::int64_t httpStatusCode,
                                           platform::Value responseDictionary);

  // Unset for anything but a non-empty list; elements that are no object are skipped.
  static std::optional<std::vector<VXNetworkGamificationData>> parseGamificationData(
      const platform::Value* list);
  // Unset for anything but a non-empty object.
  static std::optional<VXNetworkGamificationDataContent> parseContent(const platform::Value* value);
  static std::optional<VXNetworkGamificationDataState> parseState(const platform::Value* value);
  // Unset for anything but a non-empty list.
  static std::optional<std::vector<VXNetworkGamificationDataValue>> parseValues(
      const platform::Value* list);

  std::optional<platform::Date> now;
  std::optional<std::vector<VXNetworkGamificationData>> badges;
  std::optional<std::vector<VXNetworkGamificationData>> records;
};

// Achievements of the fitness apps and the nutrition quiz, turned into share texts.
struct VXNetworkLevelInfo : VXNetworkFitnessEvent {
  std::uint64_t trainingsDay = 0;
  std::uint64_t trainingsDaysTotal = 0;
  std::uint64_t level = 0;
  std::uint64_t sportTypeId = 0;
  std::uint64_t goal = 0;
  std::uint64_t repetitions = 0;
  std::uint64_t repetitionsToGo = 0;
  std::uint64_t duration = 0;
  std::uint64_t record = 0;
};

struct VXNetworkBadgeAward : VXNetworkFitnessEvent {
  std::optional<std::string> badgeName;
  std::optional<std::string> pictureBaseUrl;
  std::optional<std::string> contentName;
};

struct VXNetworkNubrevo {
  std::int64_t correct = 0;
  std::int64_t incorrect = 0;
  std::int64_t total = 0;
  std::int64_t points = 0;
};

// A fitness-app event to share; the plain event stands for one of no known kind.
using VXNetworkAnyFitnessEvent = std::variant<VXNetworkFitnessEvent,
                                              VXNetworkLevelInfo,
                                              VXNetworkSessionCompleted,
                                              VXNetworkRecordSet,
                                              VXNetworkBadgeAward,
                                              VXNetworkFitnessStatistic>;
