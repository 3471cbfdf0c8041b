#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/value.h"
#include "src/network/objects/response.h"
#include "src/network/objects/session.h"
#include "src/network/objects/session_side_objects.h"

// What a share screen shares, for the post texts the server writes. One kind of
// content per parameter; a field its kind does not set reads unset, 0 or false.
struct VXNSocialMediaRequestParameter {
  enum class Kind { None, Route, SportSession, Statistics, StoryRun, TrainingPlanBought };
  enum StatisticType : std::uint64_t {
    kStatisticWeek = 0,
    kStatisticMonth = 1,
    kStatisticYear = 2,
    kStatisticOverall = 3,
  };

  static VXNSocialMediaRequestParameter initWithGlobalRouteId(std::optional<std::string> routeId);
  static VXNSocialMediaRequestParameter initWithUserMessage(
      std::optional<std::string> userMessage,
      std::int32_t feeling,
      std::shared_ptr<const VXNetworkSession> session,
      bool isMetric,
      bool ignoreWorkout);
  static VXNSocialMediaRequestParameter initWithStatisticsType(
      std::uint64_t statisticType,
      std::optional<std::string> userMessage);
  static VXNSocialMediaRequestParameter initWithStoryRunKey(std::optional<std::string> storyRunKey,
                                                            bool completed,
                                                            std::optional<std::string> userMessage);
  static VXNSocialMediaRequestParameter initWithScheduledTrainingPlanId(
      std::optional<std::int64_t> scheduledTrainingPlanId,
      std::optional<std::string> userMessage);

  Kind kind = Kind::None;
  std::optional<std::string> userMessage;
  std::int32_t feeling = 0;
  // The shared route's server id, as route ids travel everywhere else.
  std::optional<std::string> globalRouteId;
  std::shared_ptr<const VXNetworkSession> session;
  bool isMetric = false;
  bool ignoreWorkout = false;
  std::uint64_t statisticType = 0;
  std::optional<std::string> storyRunKey;
  bool completed = false;
  std::optional<std::int64_t> scheduledTrainingPlanId;
};

// The tweet text.
class VXNTwitterPostContentSuccessResponse : public VXNSuccessResponse {
 public:
  VXNTwitterPostContentSuccessResponse(std::int64_t httpStatusCode,
                                       platform::Value responseDictionary);

  std::optional<std::string> message;
};

// The link and the parameters of a Facebook post.
class VXNFacebookPostContentSuccessResponse : public VXNSuccessResponse {
 public:
  VXNFacebookPostContentSuccessResponse(std::int64_t httpStatusCode,
                                        platform::Value responseDictionary);

  std::optional<std::string> serverURLString;
  platform::Value parametersDictionary;  // "post", passed on unchanged; null when absent
};

class VXNGooglePlusPostContentSuccessResponse : public VXNSuccessResponse {
 public:
  VXNGooglePlusPostContentSuccessResponse(std::int64_t httpStatusCode,
                                          platform::Value responseDictionary);

  std::optional<std::string> serverURLString;
  std::optional<std::string> message;
};

// The texts for every network in one answer; the three network parts always exist.
class VXNSocialMediaPostContentSuccessResponse : public VXNSuccessResponse {
 public:
  VXNSocialMediaPostContentSuccessResponse(std::int64_t httpStatusCode,
                                           platform::Value responseDictionary);

  std::optional<std::string> generalShareMessage;
  std::shared_ptr<VXNTwitterPostContentSuccessResponse> twitterResponse;
  std::shared_ptr<VXNFacebookPostContentSuccessResponse> facebookResponse;
  std::shared_ptr<VXNGooglePlusPostContentSuccessResponse> googlePlusResponse;
};

// Events of the abdominal-training and lower-body training apps.
struct VXNZentakTipOfTheDay : VXNetworkFitnessEvent {
  std::optional<std::int64_t> tipNumber;
  std::optional<std::string> tipHeadline;
  std::optional<std::string> tipDetails;
};

struct VXNZentakWorkout : VXNetworkFitnessEvent {
  std::optional<std::string> sportSessionId;
  std::optional<std::int64_t> exercises;
  std::optional<std::int64_t> duration;
};

struct VXNZentakWorkoutCustom : VXNZentakWorkout {
  std::optional<std::string> customWorkoutName;
};

struct VXNZentakWorkoutTrainingPlan : VXNZentakWorkout {
  std::optional<std::int64_t> level;
  std::optional<std::int64_t> day;
};
