#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "src/network/client/vx_server_operation.h"
#include "src/network/objects/gamification.h"
#include "src/network/objects/measurements.h"
#include "src/network/objects/social_media.h"

// The post-content requests: the server writes the texts of a post about what is shared.
// Every body is {"postKey": ..., "parameters": {...}}; a user message of at least one
// character goes into the parameters as "message".

// Target networks: the type picks the path suffix and the answer's class.
enum VXSocialCommunityType : std::uint64_t {
  kVXSocialCommunityFacebook = 0,
  kVXSocialCommunityTwitter = 1,
  kVXSocialCommunityGooglePlus = 2,
  kVXSocialCommunityAll = 3,
};

class VXServerRequestSocialMediaPostContentBase : public VXServerOperation {
 public:
  static constexpr const char* kSportSessionPath = "/socialMedia/v2/sportSession";

  // Refused when the type is not one of the four, or the post key is empty.
  VXServerRequestSocialMediaPostContentBase(std::uint64_t communityType,
                                            const std::optional<std::string>& userMessage,
                                            const std::string& postKey,
                                            platform::Value parameters,
                                            const std::string& baseUrl = kSportSessionPath);
  // All networks in one answer, with the parameter's message.
  VXServerRequestSocialMediaPostContentBase(const VXNSocialMediaRequestParameter& parameter,
                                            const std::string& postKey,
                                            platform::Value parameters,
                                            const std::string& baseUrl);

  // The answer class of the community type.
  std::shared_ptr<VXNSuccessResponse> successResponseForHTTPStatusCode(
      std::int64_t httpStatusCode,
      platform::Value responseDictionary) override;

  // "facebook", "twitter", "gplus"; "" for all networks and unknown types.
  static std::string socialCommunityTypeString(std::uint64_t communityType);

  // What a kind of content asks for.
  struct Content {
    std::string postKey;
    platform::Value parameters = platform::Dictionary();
    std::string baseUrl = kSportSessionPath;
  };
  VXServerRequestSocialMediaPostContentBase(std::uint64_t communityType,
                                            const std::optional<std::string>& userMessage,
                                            Content content);

  std::uint64_t communityType = kVXSocialCommunityAll;
};

// A finished session, or a session of a training-plan workout.
class VXServerRequestSocialMediaPostContentForSession
    : public VXServerRequestSocialMediaPostContentBase {
 public:
  explicit VXServerRequestSocialMediaPostContentForSession(
      const VXNSocialMediaRequestParameter& parameter);
};

class VXServerRequestSocialMediaPostContentForRoute
    : public VXServerRequestSocialMediaPostContentBase {
 public:
  explicit VXServerRequestSocialMediaPostContentForRoute(
      const VXNSocialMediaRequestParameter& parameter);
};

// Refused for a statistic type without a post key (above 3).
class VXServerRequestSocialMediaPostContentForStatistics
    : public VXServerRequestSocialMediaPostContentBase {
 public:
  explicit VXServerRequestSocialMediaPostContentForStatistics(
      const VXNSocialMediaRequestParameter& parameter);
  // The post key of a statistic type; "" for types above 3.
  static std::string postKeyForStatisticType(std::uint64_t statisticType);
};

class VXServerRequestSocialMediaPostContentForStoryRun
    : public VXServerRequestSocialMediaPostContentBase {
 public:
  explicit VXServerRequestSocialMediaPostContentForStoryRun(
      const VXNSocialMediaRequestParameter& parameter);
  // "Storyrun.<key>", followed by ".SessionCompleted" when completed.
  static std::string postKeyForStoryRun(const std::optional<std::string>& storyRunKey,
                                        bool completed);
};

class VXServerRequestSocialMediaPostContentForTrainingPlanBought
    : public VXServerRequestSocialMediaPostContentBase {
 public:
  explicit VXServerRequestSocialMediaPostContentForTrainingPlanBought(
      const VXNSocialMediaRequestParameter& parameter);
};

// Events of the fitness apps. Refused for an event without a post key: the plain
// event, a badge without its three texts, a statistic of an unknown type.
class VXServerRequestSocialMediaPostContentForFitnessSession
    : public VXServerRequestSocialMediaPostContentBase {
 public:
  VXServerRequestSocialMediaPostContentForFitnessSession(
      std::uint64_t communityType,
      const std::optional<std::string>& userMessage,
      const VXNetworkAnyFitnessEvent& fitnessEvent);
};

class VXServerRequestSocialMediaPostContentForHeartRateSummary
    : public VXServerRequestSocialMediaPostContentBase {
 public:
  VXServerRequestSocialMediaPostContentForHeartRateSummary(
      std::uint64_t communityType,
      const std::optional<std::string>& userMessage,
      const VXNHeartRateMeasurementSocialMedia& hrSummary);
};

// The nutrition app: a quiz result, a high score or a statement.
class VXServerRequestSocialMediaPostContentForNutrition
    : public VXServerRequestSocialMediaPostContentBase {
 public:
  VXServerRequestSocialMediaPostContentForNutrition(std::uint64_t communityType,
                                                    const std::optional<std::string>& userMessage,
                                                    const VXNetworkNubrevo& quiz);
  VXServerRequestSocialMediaPostContentForNutrition(std::uint64_t communityType,
                                                    const std::optional<std::string>& userMessage,
                                                    std::int64_t highscore);
  VXServerRequestSocialMediaPostContentForNutrition(
      std::uint64_t communityType,
      const std::optional<std::string>& userMessage,
      const std::optional<std::string>& statement,
      const std::optional<std::string>& statementUrlString);
};

// The abdominal-training app.
class VXServerRequestSocialMediaPostContentForZentak
    : public VXServerRequestSocialMediaPostContentBase {
 public:
  VXServerRequestSocialMediaPostContentForZentak(std::uint64_t communityType,
                                                 const std::optional<std::string>& userMessage,
                                                 const VXNZentakWorkoutTrainingPlan& workout);
  VXServerRequestSocialMediaPostContentForZentak(std::uint64_t communityType,
                                                 const std::optional<std::string>& userMessage,
                                                 const VXNZentakWorkoutCustom& workout);
  VXServerRequestSocialMediaPostContentForZentak(std::uint64_t communityType,
                                                 const std::optional<std::string>& userMessage,
                                                 const VXNZentakTipOfTheDay& tip);
  static std::shared_ptr<VXServerRequestSocialMediaPostContentForZentak>
  initWithPurchaseFullVersionAndSocialCommunityType(std::uint64_t communityType,
                                                    const std::optional<std::string>& userMessage);

 private:
  VXServerRequestSocialMediaPostContentForZentak(std::uint64_t communityType,
                                                 const std::optional<std::string>& userMessage,
                                                 Content content);
};

// The lower-body training app: the abdominal-training forms under its own post keys.
class VXServerRequestSocialMediaPostContentForKavrel
    : public VXServerRequestSocialMediaPostContentBase {
 public:
  VXServerRequestSocialMediaPostContentForKavrel(std::uint64_t communityType,
                                                 const std::optional<std::string>& userMessage,
                                                 const VXNZentakWorkoutTrainingPlan& workout);
  VXServerRequestSocialMediaPostContentForKavrel(std::uint64_t communityType,
                                                 const std::optional<std::string>& userMessage,
                                                 const VXNZentakWorkoutCustom& workout);
  VXServerRequestSocialMediaPostContentForKavrel(std::uint64_t communityType,
                                                 const std::optional<std::string>& userMessage,
                                                 const VXNZentakTipOfTheDay& tip);
};

// A story run for one network, without parameters.
class VXServerRequestStoryRunSocialMediaPostContent
    : public VXServerRequestSocialMediaPostContentBase {
 public:
  VXServerRequestStoryRunSocialMediaPostContent(std::uint64_t communityType,
                                                const std::optional<std::string>& userMessage,
                                                const std::optional<std::string>& storyRunKey,
                                                bool sessionCompleted);
};
