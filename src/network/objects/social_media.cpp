/*
 * Describes what a user shares and reads the server's post texts from its answer. Each factory
 * starts from an empty parameter, sets the kind and fills the fields of that kind, so a reader
 * should look at kind first. On the way back the combined response splits its dictionary into one
 * part per network, and each network's response picks its own keys from its part.
 */
#include "src/network/objects/social_media.h"

#include <utility>

#include "src/network/objects/parsing.h"

using network::objectForKey;

namespace {

// A network's part of the answer; anything but an object counts as missing.
platform::Value networkPart(const platform::Value& d, std::string_view key) {
  // Returns a copy, since the response built from it keeps its own dictionary. A part that is
  // absent becomes a null Value, and the response constructors run their lookups on that too.
  const platform::Value* part = network::dictionaryAt(d, key);
  return part ? *part : platform::Value();
}

}  // namespace

VXNSocialMediaRequestParameter VXNSocialMediaRequestParameter::initWithGlobalRouteId(
    std::optional<std::string> routeId) {
  VXNSocialMediaRequestParameter p;
  p.kind = Kind::Route;
  p.globalRouteId = std::move(routeId);
  return p;
}

// The session is shared, not copied: the parameter keeps it alive, and changes made to it
// elsewhere show up here too.
VXNSocialMediaRequestParameter VXNSocialMediaRequestParameter::initWithUserMessage(
    std::optional<std::string> userMessage,
    std::int32_t feeling,
    std::shared_ptr<const VXNetworkSession> session,
    bool isMetric,
    bool ignoreWorkout) {
  VXNSocialMediaRequestParameter p;
  p.kind = Kind::SportSession;
  p.isMetric = isMetric;
  p.feeling = feeling;
  p.session = std::move(session);
  p.userMessage = std::move(userMessage);
  p.ignoreWorkout = ignoreWorkout;
  return p;
}

// The type is taken as a plain number and is not checked against StatisticType.
VXNSocialMediaRequestParameter VXNSocialMediaRequestParameter::initWithStatisticsType(
    std::uint64_t statisticType,
    std::optional<std::string> userMessage) {
  VXNSocialMediaRequestParameter p;
  p.kind = Kind::Statistics;
  p.statisticType = statisticType;
  p.userMessage = std::move(userMessage);
  return p;
}

VXNSocialMediaRequestParameter VXNSocialMediaRequestParameter::initWithStoryRunKey(
    std::optional<std::string> storyRunKey,
    bool completed,
    std::optional<std::string> userMessage) {
  VXNSocialMediaRequestParameter p;
  p.kind = Kind::StoryRun;
  p.storyRunKey = std::move(storyRunKey);
  p.completed = completed;
  p.userMessage = std::move(userMessage);
  return p;
}

// An unset plan id is accepted and stored as such; kind still says TrainingPlanBought.
VXNSocialMediaRequestParameter VXNSocialMediaRequestParameter::initWithScheduledTrainingPlanId(
    std::optional<std::int64_t> scheduledTrainingPlanId,
    std::optional<std::string> userMessage) {
  VXNSocialMediaRequestParameter p;
  p.kind = Kind::TrainingPlanBought;
  p.scheduledTrainingPlanId = scheduledTrainingPlanId;
  p.userMessage = std::move(userMessage);
  return p;
}

VXNTwitterPostContentSuccessResponse::VXNTwitterPostContentSuccessResponse(
    std::int64_t httpStatusCode,
    platform::Value responseDictionary)
    : VXNSuccessResponse(httpStatusCode, std::move(responseDictionary)) {
  // The "this->" is needed: the constructor argument has the same name and hides the member, and
  // it has already been moved into the base class.
  message = network::stringFrom(objectForKey(this->responseDictionary, "message"));
}

VXNFacebookPostContentSuccessResponse::VXNFacebookPostContentSuccessResponse(
    std::int64_t httpStatusCode,
    platform::Value responseDictionary)
    : VXNSuccessResponse(httpStatusCode, std::move(responseDictionary)) {
  serverURLString = network::stringFrom(objectForKey(this->responseDictionary, "url"));
  // Kept whole, whatever its type, so parametersDictionary is not certain to be a dictionary.
  if (const platform::Value* post = objectForKey(this->responseDictionary, "post"))
    parametersDictionary = *post;
}

VXNGooglePlusPostContentSuccessResponse::VXNGooglePlusPostContentSuccessResponse(
    std::int64_t httpStatusCode,
    platform::Value responseDictionary)
    : VXNSuccessResponse(httpStatusCode, std::move(responseDictionary)) {
  // Reads the stored member, not the argument that was moved away, as in the two constructors
  // above.
  serverURLString = network::stringFrom(objectForKey(this->responseDictionary, "url"));
  message = network::stringFrom(objectForKey(this->responseDictionary, "message"));
}

VXNSocialMediaPostContentSuccessResponse::VXNSocialMediaPostContentSuccessResponse(
    std::int64_t httpStatusCode,
    platform::Value responseDictionary)
    : VXNSuccessResponse(httpStatusCode, std::move(responseDictionary)) {
  // Binds to the member once, so the lookups below do not touch the moved-from argument.
  const platform::Value& d = this->responseDictionary;
  generalShareMessage = network::stringFrom(objectForKey(d, "generalShareMessage"));
  // The parts have no status of their own and take over that of the whole answer. An object is
  // created even for an absent part, so callers can test its fields without checking the pointer
  // first.
  twitterResponse = std::make_shared<VXNTwitterPostContentSuccessResponse>(
      httpStatusCode, networkPart(d, "twitter"));
  facebookResponse = std::make_shared<VXNFacebookPostContentSuccessResponse>(
      httpStatusCode, networkPart(d, "facebook"));
  googlePlusResponse = std::make_shared<VXNGooglePlusPostContentSuccessResponse>(
      httpStatusCode, networkPart(d, "gplus"));
}
