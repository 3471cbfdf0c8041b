/*
 * Turns something a user wants to share into a POST with a post key and a parameter dictionary.
 * The constructors gather post key, parameters and base URL and pass them to the base constructor,
 * which checks them, adds the user's message and writes URL, method and body. Helpers that find
 * nothing to share return an empty post key, for which the base refuses the request. The community
 * type picks the URL suffix and is kept, because it also picks the response class. Requests built
 * from a VXNSocialMediaRequestParameter address all communities at once; the others take the type
 * from the caller.
 */
#include "src/network/client/requests/vx_server_request_social_media.h"

#include <utility>
#include <variant>

#include "src/framework/logging/vx_logging_service.h"
#include "src/network/client/requests/request_body.h"

namespace {

using Content = VXServerRequestSocialMediaPostContentBase::Content;

// An absent text leaves the key out; a text that is present but empty is still sent as an empty
// string.
void setIfPresent(platform::Value& parameters,
                  const char* key,
                  const std::optional<std::string>& text) {
  if (text)
    parameters.set(key, *text);
}

// Feeds a missing number in as 0, so on the wire it looks the same as a real 0. The 64-bit value
// is narrowed by saturatedInt32 and not by a plain cast.
std::int32_t int32Or0(const std::optional<std::int64_t>& value) {
  return request_body::saturatedInt32(value.value_or(0));
}

// The parameters of a fitness-app event and their post key; "" for none.
struct FitnessEventContent {
  // An event of the general type has nothing to post: the empty key travels through fitnessContent
  // to the base constructor, which refuses the request.
  std::pair<std::string, platform::Value> operator()(const VXNetworkFitnessEvent&) const {
    return {"", platform::Dictionary()};
  }
  // The wire keys "trainingDay" and "trainingDaysTotal" are spelled without the s that the members
  // have, so they can't be derived from the member names.
  std::pair<std::string, platform::Value> operator()(const VXNetworkLevelInfo& e) const {
    return {"Fitness.levelInfo", platform::Dictionary{{"trainingDay", e.trainingsDay},
                                                      {"trainingDaysTotal", e.trainingsDaysTotal},
                                                      {"level", e.level},
                                                      {"sportTypeId", e.sportTypeId},
                                                      {"goal", e.goal},
                                                      {"repetitions", e.repetitions},
                                                      {"repetitionsToGo", e.repetitionsToGo},
                                                      {"duration", e.duration},
                                                      {"record", e.record}}};
  }
  std::pair<std::string, platform::Value> operator()(const VXNetworkSessionCompleted& e) const {
    return {"Fitness.sessionCompleted", platform::Dictionary{{"sportTypeId", e.sportTypeId},
                                                             {"repetitions", e.repetitions},
                                                             {"duration", e.duration}}};
  }
  std::pair<std::string, platform::Value> operator()(const VXNetworkRecordSet& e) const {
    return {"Fitness.recordSet",
            platform::Dictionary{
                {"sportTypeId", e.sportTypeId}, {"record", e.record}, {"duration", e.duration}}};
  }
  std::pair<std::string, platform::Value> operator()(const VXNetworkBadgeAward& e) const {
    // A badge post needs all three texts. If one is missing, the empty key makes the base refuse
    // the request; a text that is present but empty passes this check.
    if (!e.badgeName || !e.pictureBaseUrl || !e.contentName)
      return {"", platform::Dictionary()};
    return {"Fitness.badgeAwarded", platform::Dictionary{{"badgeName", *e.badgeName},
                                                         {"pictureBaseUrl", *e.pictureBaseUrl},
                                                         {"contentName", *e.contentName}}};
  }
  // Fills the values that all kinds of statistics share, then lets the type choose the post key
  // and add its own field. A monthly statistic with month 5 gives "Fitness.statisticsByMonth" and
  // "month" 5, without "level" or "year".
  std::pair<std::string, platform::Value> operator()(const VXNetworkFitnessStatistic& e) const {
    platform::Value p = platform::Dictionary{{"sportTypeId", e.sportTypeId},
                                             {"repetitions", e.repetitions},
                                             {"repetitionsPerDay", e.repetitionsPerDay},
                                             {"duration", e.duration},
                                             {"record", e.record}};
    switch (e.fitnessType) {
      case VXNetworkFitnessStatistic::kFitnessTypeLevel:
        p.set("level", e.level);
        return {"Fitness.statisticsByLevel", std::move(p)};
      case VXNetworkFitnessStatistic::kFitnessTypeMonth:
        p.set("month", e.month);
        return {"Fitness.statisticsByMonth", std::move(p)};
      case VXNetworkFitnessStatistic::kFitnessTypeYear:
        p.set("year", e.year);
        return {"Fitness.statisticsByYear", std::move(p)};
      case VXNetworkFitnessStatistic::kFitnessTypeOverall:
        return {"Fitness.statisticsOverall", std::move(p)};
      // The log entry keeps the unknown number, which the refusal text for an empty post key
      // doesn't mention. Returning the empty key is enough to have the request refused.
      default:
        VXLoggingService::sharedService()->log(
            VXLogFlagWarning,
            "Unsuppported fitness statistics type " + std::to_string(e.fitnessType));
        return {"", std::move(p)};
    }
  }
};

// Level, day, exercises and duration are sent in any case, with 0 for a missing one, while the
// session id is left out when absent. Two request classes use these same parameters and differ in
// the post key alone.
platform::Value planWorkoutParameters(const VXNZentakWorkoutTrainingPlan& w) {
  platform::Value p = platform::Dictionary{{"level", int32Or0(w.level)}, {"day", int32Or0(w.day)}};
  setIfPresent(p, "sportSessionId", w.sportSessionId);
  p.set("exercises", int32Or0(w.exercises));
  p.set("duration", int32Or0(w.duration));
  return p;
}

platform::Value customWorkoutParameters(const VXNZentakWorkoutCustom& w) {
  platform::Value p = platform::Dictionary();
  setIfPresent(p, "customWorkoutName", w.customWorkoutName);
  setIfPresent(p, "sportSessionId", w.sportSessionId);
  p.set("exercises", int32Or0(w.exercises));
  p.set("duration", int32Or0(w.duration));
  return p;
}

// A session of a training-plan workout, unless the workout is to be ignored; else a
// plain session. A session with a server id is named by it, else described.
Content sessionContent(const VXNSocialMediaRequestParameter& parameter) {
  // Stands in when the parameter has no session, so the code below can read s without a test at
  // each use. It is a named local because s is a reference that is used to the end of the
  // function.
  const VXNetworkSession none;
  const VXNetworkSession& s = parameter.session ? *parameter.session : none;
  Content c;
  platform::Value& p = c.parameters;
  // The workout decides the target: such a session gets the training-plan URL and key, unless
  // ignoreWorkout sends it down the plain path, where baseUrl keeps the default from Content.
  if (s.workout && !parameter.ignoreWorkout) {
    c.baseUrl = "/socialMedia/v2/trainingPlan";
    c.postKey = "TrainingPlan.Session.completed";
    // 0 counts as no server id: with 42 only "sportSessionId" stands for the session, with 0
    // distance, duration and sport type do.
    if (s.globalSessionId != 0) {
      p.set("sportSessionId", s.globalSessionId);
    } else {
      p.set("distance", s.distance);
      p.set("duration", s.duration);
      p.set("sportTypeId", s.sportType);
    }
    p.set("scheduledTrainingActivityId", s.workout->trainingActivityReferenceId);
    return c;
  }
  c.postKey = "SportSession.completed";
  p.set("metric", parameter.isMetric);
  // Returns early, so none of the measured values below go along with an id. The feeling is added
  // only in this branch, and a feeling of 0 is left out.
  if (s.globalSessionId != 0) {
    p.set("sportSessionId", s.globalSessionId);
    if (parameter.feeling != 0)
      p.set("subjectiveFeelingId", static_cast<std::uint32_t>(parameter.feeling));
    return c;
  }
  p.set("startTime", s.startUnixTimestamp);
  p.set("endTime", s.endUnixTimestamp);
  p.set("duration", s.duration);
  p.set("pause", s.pause);
  p.set("distance", s.distance);
  p.set("sportTypeId", s.sportType);
  // Optional measurements are skipped when absent and not sent as 0. The maximum speed needs two
  // checks, first for the trace and then for its maximum, as a trace can come without one.
  if (s.speedTraceData && s.speedTraceData->max)
    p.set("maxSpeed", *s.speedTraceData->max);
  if (s.gpsElevationGain)
    p.set("elevationGain", *s.gpsElevationGain);
  if (s.gpsElevationLoss)
    p.set("elevationLoss", *s.gpsElevationLoss);
  if (s.calories)
    p.set("calories", *s.calories);
  return c;
}

// std::visit runs the FitnessEventContent overload for the event type held. The names key and
// parameters refer to the returned pair, which is local, so both can be moved on; baseUrl isn't
// given and keeps its default.
Content fitnessContent(const VXNetworkAnyFitnessEvent& event) {
  auto [key, parameters] = std::visit(FitnessEventContent{}, event);
  return Content{std::move(key), std::move(parameters)};
}

// Numbers go out as text here, unlike in sessionContent. A resting average below 1 counts as not
// available and a session id of 0 as no session; the key concerned is then left out.
Content heartRateContent(const VXNHeartRateMeasurementSocialMedia& hr) {
  Content c{"Health.heartRate.summary"};
  c.parameters.set("heartRate", std::to_string(hr.heartRate));
  c.parameters.set("measurementType", std::to_string(hr.measurementType));
  if (hr.averageRestingHeartRate >= 1)
    c.parameters.set("averageRestingHeartRate", std::to_string(hr.averageRestingHeartRate));
  c.parameters.set("numberOfMeasurements", std::to_string(hr.numberOfMeasurements));
  if (hr.sportSessionId != 0)
    c.parameters.set("sportSessionId",
                     std::to_string(static_cast<std::int64_t>(hr.sportSessionId)));
  return c;
}

platform::Value statementParameters(const std::optional<std::string>& statement,
                                    const std::optional<std::string>& url) {
  platform::Value p = platform::Dictionary();
  setIfPresent(p, "statement", statement);
  setIfPresent(p, "statementUrl", url);
  return p;
}

// The number is sent even when missing, as 0; details and headline are left out when absent.
platform::Value tipParameters(const VXNZentakTipOfTheDay& tip) {
  platform::Value p = platform::Dictionary{{"tipNumber", int32Or0(tip.tipNumber)}};
  setIfPresent(p, "tipDetails", tip.tipDetails);
  setIfPresent(p, "tipHeadline", tip.tipHeadline);
  return p;
}

}  // namespace

// --- base ----------------------------------------------------------------------------------

VXServerRequestSocialMediaPostContentBase::VXServerRequestSocialMediaPostContentBase(
    std::uint64_t type,
    const std::optional<std::string>& userMessage,
    Content content)
    : communityType(type) {
  // Either would end in a success without a response, or ask for no text at all.
  if (type > kVXSocialCommunityAll)
    refuseInput("Unknown social community type " + std::to_string(type) + ".");
  // The helpers above use an empty key for content that can't be shared, so this check is where an
  // unknown statistics type, a general fitness event or an incomplete badge ends.
  if (content.postKey.empty())
    refuseInput("The shared content has no post key.");
  // Only the parameters are moved out; post key and base URL are still read from content further
  // down.
  platform::Value parameters = std::move(content.parameters);
  parameters.mutableDictionary();
  // Set after the content's own parameters, so a "message" among them would be replaced. An empty
  // message is treated like none and left out.
  if (userMessage && !userMessage->empty())
    parameters.set("message", *userMessage);
  // All communities together are addressed by the bare base URL, a single one by a suffix:
  // Facebook turns "/base" into "/base/facebook".
  requestURL = content.baseUrl;
  if (type != kVXSocialCommunityAll)
    requestURL += "/" + socialCommunityTypeString(type);
  requestHttpMethod = "POST";
  requestHttpBody =
      platform::Dictionary{{"postKey", content.postKey}, {"parameters", std::move(parameters)}};
}

// Packs loose arguments into a Content in the order post key, parameters, base URL; the braces
// depend on that member order.
VXServerRequestSocialMediaPostContentBase::VXServerRequestSocialMediaPostContentBase(
    std::uint64_t type,
    const std::optional<std::string>& userMessage,
    const std::string& postKey,
    platform::Value parameters,
    const std::string& baseUrl)
    : VXServerRequestSocialMediaPostContentBase(type,
                                                userMessage,
                                                Content{postKey, std::move(parameters), baseUrl}) {}

// Used by the share screens: it fixes the type to all communities and takes only the user's
// message from the parameter, so anything else to be shared has to be in the post key or the
// parameters.
VXServerRequestSocialMediaPostContentBase::VXServerRequestSocialMediaPostContentBase(
    const VXNSocialMediaRequestParameter& parameter,
    const std::string& postKey,
    platform::Value parameters,
    const std::string& baseUrl)
    : VXServerRequestSocialMediaPostContentBase(kVXSocialCommunityAll,
                                                parameter.userMessage,
                                                postKey,
                                                std::move(parameters),
                                                baseUrl) {}

// These names become the last path component of the post URL. Other types give an empty string, so
// the base constructor asks for a name only when the type isn't kVXSocialCommunityAll.
std::string VXServerRequestSocialMediaPostContentBase::socialCommunityTypeString(
    std::uint64_t type) {
  switch (type) {
    case kVXSocialCommunityFacebook:
      return "facebook";
    case kVXSocialCommunityTwitter:
      return "twitter";
    case kVXSocialCommunityGooglePlus:
      return "gplus";
    default:
      return "";
  }
}

std::shared_ptr<VXNSuccessResponse>
VXServerRequestSocialMediaPostContentBase::successResponseForHTTPStatusCode(
    std::int64_t httpStatusCode,
    platform::Value responseDictionary) {
  switch (communityType) {
    case kVXSocialCommunityFacebook:
      return std::make_shared<VXNFacebookPostContentSuccessResponse>(httpStatusCode,
                                                                     std::move(responseDictionary));
    case kVXSocialCommunityTwitter:
      return std::make_shared<VXNTwitterPostContentSuccessResponse>(httpStatusCode,
                                                                    std::move(responseDictionary));
    case kVXSocialCommunityGooglePlus:
      return std::make_shared<VXNGooglePlusPostContentSuccessResponse>(
          httpStatusCode, std::move(responseDictionary));
    case kVXSocialCommunityAll:
      return std::make_shared<VXNSocialMediaPostContentSuccessResponse>(
          httpStatusCode, std::move(responseDictionary));
    default:
      // Refused before it could be sent; never a success without a result.
      return VXServerOperation::successResponseForHTTPStatusCode(httpStatusCode,
                                                                 std::move(responseDictionary));
  }
}

// --- kinds of the share screens --------------------------------------------------------------

VXServerRequestSocialMediaPostContentForSession::VXServerRequestSocialMediaPostContentForSession(
    const VXNSocialMediaRequestParameter& parameter)
    : VXServerRequestSocialMediaPostContentBase(kVXSocialCommunityAll,
                                                parameter.userMessage,
                                                sessionContent(parameter)) {}

// Without a route id the parameters are an empty dictionary, as the key "routeId" is left out
// rather than set to an empty text.
VXServerRequestSocialMediaPostContentForRoute::VXServerRequestSocialMediaPostContentForRoute(
    const VXNSocialMediaRequestParameter& parameter)
    : VXServerRequestSocialMediaPostContentBase(
          parameter,
          "Route.share",
          parameter.globalRouteId
              ? platform::Value(platform::Dictionary{{"routeId", *parameter.globalRouteId}})
              : platform::Value(platform::Dictionary()),
          "/socialMedia/v2/route") {}

// A type outside the four known kinds gives an empty key, which the base constructor turns into a
// refusal.
std::string VXServerRequestSocialMediaPostContentForStatistics::postKeyForStatisticType(
    std::uint64_t statisticType) {
  switch (statisticType) {
    case VXNSocialMediaRequestParameter::kStatisticWeek:
      return "Kestravon.statisticsByWeek";
    case VXNSocialMediaRequestParameter::kStatisticMonth:
      return "Kestravon.statisticsByMonth";
    case VXNSocialMediaRequestParameter::kStatisticYear:
      return "Kestravon.statisticsByYear";
    case VXNSocialMediaRequestParameter::kStatisticOverall:
      return "Kestravon.statisticsOverall";
    default:
      return "";
  }
}

VXServerRequestSocialMediaPostContentForStatistics::
    VXServerRequestSocialMediaPostContentForStatistics(
        const VXNSocialMediaRequestParameter& parameter)
    : VXServerRequestSocialMediaPostContentBase(parameter,
                                                postKeyForStatisticType(parameter.statisticType),
                                                platform::Dictionary(),
                                                "/socialMedia/v2/statistics") {}

// For the key "abc" this gives "Storyrun.abc", and "Storyrun.abc.SessionCompleted" once the run is
// completed. Two request classes build their keys with it from their initialiser lists, so it
// can't depend on an object.
std::string VXServerRequestSocialMediaPostContentForStoryRun::postKeyForStoryRun(
    const std::optional<std::string>& storyRunKey,
    bool completed) {
  return "Storyrun." + storyRunKey.value_or("") + (completed ? ".SessionCompleted" : "");
}

VXServerRequestSocialMediaPostContentForStoryRun::VXServerRequestSocialMediaPostContentForStoryRun(
    const VXNSocialMediaRequestParameter& parameter)
    : VXServerRequestSocialMediaPostContentBase(
          parameter,
          postKeyForStoryRun(parameter.storyRunKey, parameter.completed),
          platform::Dictionary(),
          kSportSessionPath) {}

// Posts to the same URL as a completed training-plan session in sessionContent, so the post key is
// what tells the two apart.
VXServerRequestSocialMediaPostContentForTrainingPlanBought::
    VXServerRequestSocialMediaPostContentForTrainingPlanBought(
        const VXNSocialMediaRequestParameter& parameter)
    : VXServerRequestSocialMediaPostContentBase(
          parameter,
          "TrainingPlan.bought",
          parameter.scheduledTrainingPlanId
              ? platform::Value(platform::Dictionary{
                    {"scheduledTrainingPlanId", *parameter.scheduledTrainingPlanId}})
              : platform::Value(platform::Dictionary()),
          "/socialMedia/v2/trainingPlan") {}

// --- events of the other apps ------------------------------------------------------------------

VXServerRequestSocialMediaPostContentForFitnessSession::
    VXServerRequestSocialMediaPostContentForFitnessSession(
        std::uint64_t type,
        const std::optional<std::string>& userMessage,
        const VXNetworkAnyFitnessEvent& fitnessEvent)
    : VXServerRequestSocialMediaPostContentBase(type, userMessage, fitnessContent(fitnessEvent)) {}

VXServerRequestSocialMediaPostContentForHeartRateSummary::
    VXServerRequestSocialMediaPostContentForHeartRateSummary(
        std::uint64_t type,
        const std::optional<std::string>& userMessage,
        const VXNHeartRateMeasurementSocialMedia& hrSummary)
    : VXServerRequestSocialMediaPostContentBase(type, userMessage, heartRateContent(hrSummary)) {}

// Of the three overloads this one reports a whole quiz result. All four counts are sent, zeros
// included, and total is taken as given, not added up from correct and incorrect.
VXServerRequestSocialMediaPostContentForNutrition::
    VXServerRequestSocialMediaPostContentForNutrition(std::uint64_t type,
                                                      const std::optional<std::string>& userMessage,
                                                      const VXNetworkNubrevo& quiz)
    : VXServerRequestSocialMediaPostContentBase(
          type,
          userMessage,
          "Nutrition.quiz",
          platform::Dictionary{{"correct", std::to_string(quiz.correct)},
                               {"incorrect", std::to_string(quiz.incorrect)},
                               {"total", std::to_string(quiz.total)},
                               {"points", std::to_string(quiz.points)}}) {}

// Sends the high score under "points", the same key the quiz result uses; the post key tells which
// of the two is meant.
VXServerRequestSocialMediaPostContentForNutrition::
    VXServerRequestSocialMediaPostContentForNutrition(std::uint64_t type,
                                                      const std::optional<std::string>& userMessage,
                                                      std::int64_t highscore)
    : VXServerRequestSocialMediaPostContentBase(
          type,
          userMessage,
          "Nutrition.quiz.highscore",
          platform::Dictionary{{"points", std::to_string(highscore)}}) {}

VXServerRequestSocialMediaPostContentForNutrition::
    VXServerRequestSocialMediaPostContentForNutrition(
        std::uint64_t type,
        const std::optional<std::string>& userMessage,
        const std::optional<std::string>& statement,
        const std::optional<std::string>& statementUrlString)
    : VXServerRequestSocialMediaPostContentBase(
          type,
          userMessage,
          "Nutrition.statement",
          statementParameters(statement, statementUrlString)) {}

VXServerRequestSocialMediaPostContentForZentak::VXServerRequestSocialMediaPostContentForZentak(
    std::uint64_t type,
    const std::optional<std::string>& userMessage,
    Content content)
    : VXServerRequestSocialMediaPostContentBase(type, userMessage, std::move(content)) {}

// The overloads for plan workout, custom workout and tip are chosen by the type of the third
// argument and pass on to the matching parameter helper.
VXServerRequestSocialMediaPostContentForZentak::VXServerRequestSocialMediaPostContentForZentak(
    std::uint64_t type,
    const std::optional<std::string>& userMessage,
    const VXNZentakWorkoutTrainingPlan& workout)
    : VXServerRequestSocialMediaPostContentBase(type,
                                                userMessage,
                                                "Zentak.workout.trainingPlan",
                                                planWorkoutParameters(workout)) {}

VXServerRequestSocialMediaPostContentForZentak::VXServerRequestSocialMediaPostContentForZentak(
    std::uint64_t type,
    const std::optional<std::string>& userMessage,
    const VXNZentakWorkoutCustom& workout)
    : VXServerRequestSocialMediaPostContentBase(type,
                                                userMessage,
                                                "Zentak.workout.custom",
                                                customWorkoutParameters(workout)) {}

VXServerRequestSocialMediaPostContentForZentak::VXServerRequestSocialMediaPostContentForZentak(
    std::uint64_t type,
    const std::optional<std::string>& userMessage,
    const VXNZentakTipOfTheDay& tip)
    : VXServerRequestSocialMediaPostContentBase(type,
                                                userMessage,
                                                "Zentak.tipOfTheDay",
                                                tipParameters(tip)) {}

// A purchase has no data of its own that could select an overload, so it gets a named function.
// The Content holds just the post key; its parameters and base URL keep their defaults.
std::shared_ptr<VXServerRequestSocialMediaPostContentForZentak>
VXServerRequestSocialMediaPostContentForZentak::initWithPurchaseFullVersionAndSocialCommunityType(
    std::uint64_t type,
    const std::optional<std::string>& userMessage) {
  return std::shared_ptr<VXServerRequestSocialMediaPostContentForZentak>(
      new VXServerRequestSocialMediaPostContentForZentak(type, userMessage,
                                                         Content{"Zentak.purchaseFullVersion"}));
}

// Builds the same parameters as its counterpart above from the same workout type; only the prefix
// of the post key differs, so a change in planWorkoutParameters affects both.
VXServerRequestSocialMediaPostContentForKavrel::VXServerRequestSocialMediaPostContentForKavrel(
    std::uint64_t type,
    const std::optional<std::string>& userMessage,
    const VXNZentakWorkoutTrainingPlan& workout)
    : VXServerRequestSocialMediaPostContentBase(type,
                                                userMessage,
                                                "Kavrel.workout.trainingPlan",
                                                planWorkoutParameters(workout)) {}

VXServerRequestSocialMediaPostContentForKavrel::VXServerRequestSocialMediaPostContentForKavrel(
    std::uint64_t type,
    const std::optional<std::string>& userMessage,
    const VXNZentakWorkoutCustom& workout)
    : VXServerRequestSocialMediaPostContentBase(type,
                                                userMessage,
                                                "Kavrel.workout.custom",
                                                customWorkoutParameters(workout)) {}

VXServerRequestSocialMediaPostContentForKavrel::VXServerRequestSocialMediaPostContentForKavrel(
    std::uint64_t type,
    const std::optional<std::string>& userMessage,
    const VXNZentakTipOfTheDay& tip)
    : VXServerRequestSocialMediaPostContentBase(type,
                                                userMessage,
                                                "Kavrel.tipOfTheDay",
                                                tipParameters(tip)) {}

// Builds the same post key as the share-screen story run, but for a community type the caller
// chooses. No base URL is given, so the default of that argument applies.
VXServerRequestStoryRunSocialMediaPostContent::VXServerRequestStoryRunSocialMediaPostContent(
    std::uint64_t type,
    const std::optional<std::string>& userMessage,
    const std::optional<std::string>& storyRunKey,
    bool sessionCompleted)
    : VXServerRequestSocialMediaPostContentBase(
          type,
          userMessage,
          VXServerRequestSocialMediaPostContentForStoryRun::postKeyForStoryRun(storyRunKey,
                                                                               sessionCompleted),
          platform::Dictionary()) {}
