// The engine's post-content calls.
#include "src/network/client/requests/vx_server_request_social_media.h"
#include "src/network/client/vx_network_engine.h"

namespace {

// Queues a request for every network at once and hands it back.
template <typename Request>
VXServerOperationPtr queueAllNetworks(VXNetworkEngine& engine,
                                      const VXNSocialMediaRequestParameter& parameter,
                                      VXNetworkEngine::AllNetworksSuccess success,
                                      VXNetworkEngine::ErrorBlock error) {
  // Each Request used with this helper must be constructible from the parameter alone. The
  // response type is the same for all of them, so it is fixed here and callers name just the
  // Request.
  auto request = std::make_shared<Request>(parameter);
  // The request is passed without std::move because the same shared pointer is returned below; a
  // moved one could come back empty.
  engine.queueRequest<VXNSocialMediaPostContentSuccessResponse>(request, std::move(success),
                                                                std::move(error));
  return request;
}

// Queues a post to one network: the request of that kind for the community, with the user's
// message and the content. The network answers with its own response.
template <typename Request, typename Response, typename... Content>
void queuePost(VXNetworkEngine& engine,
               VXSocialCommunityType community,
               const std::optional<std::string>& userMessage,
               VXNetworkEngine::Success<Response> success,
               VXNetworkEngine::ErrorBlock error,
               const Content&... content) {
  // Response is deduced from the success block, so most calls name just the Request. The content
  // arguments are unpacked last: a highscore gives (community, userMessage, highscore), while a
  // statement with its URL gives four arguments. Request needs a constructor for each content
  // shape it is used with, and a mismatch fails at compile time.
  engine.queueRequest<Response>(std::make_shared<Request>(community, userMessage, content...),
                                std::move(success), std::move(error));
}

}  // namespace

// Returns the queued operation, unlike the posts to a single network further down, which return
// nothing. The kind of content is settled by the Request type given to the helper, not by a field
// set here.
VXServerOperationPtr VXNetworkEngine::requestSocialPostContentForSportSession(
    const VXNSocialMediaRequestParameter& parameter,
    AllNetworksSuccess successBlock,
    ErrorBlock errorBlock) {
  return queueAllNetworks<VXServerRequestSocialMediaPostContentForSession>(
      *this, parameter, std::move(successBlock), std::move(errorBlock));
}

// Takes the same parameter type as the session call, so the compiler can't notice a parameter
// filled in for another kind of content. The method called decides which request goes out.
VXServerOperationPtr VXNetworkEngine::requestSocialPostContentForRoute(
    const VXNSocialMediaRequestParameter& parameter,
    AllNetworksSuccess successBlock,
    ErrorBlock errorBlock) {
  return queueAllNetworks<VXServerRequestSocialMediaPostContentForRoute>(
      *this, parameter, std::move(successBlock), std::move(errorBlock));
}

// The blocks are taken by value and moved through the helper into queueRequest, so they are used
// up here and must not be read after the helper has been called.
VXServerOperationPtr VXNetworkEngine::requestSocialPostContentForStatistics(
    const VXNSocialMediaRequestParameter& parameter,
    AllNetworksSuccess successBlock,
    ErrorBlock errorBlock) {
  return queueAllNetworks<VXServerRequestSocialMediaPostContentForStatistics>(
      *this, parameter, std::move(successBlock), std::move(errorBlock));
}

// The pointer returned refers to the very request that was queued, not to a copy, so anything a
// caller does through it acts on the queued operation.
VXServerOperationPtr VXNetworkEngine::requestSocialPostContentForStoryRun(
    const VXNSocialMediaRequestParameter& parameter,
    AllNetworksSuccess successBlock,
    ErrorBlock errorBlock) {
  return queueAllNetworks<VXServerRequestSocialMediaPostContentForStoryRun>(
      *this, parameter, std::move(successBlock), std::move(errorBlock));
}

// Another kind of content for all networks would follow this same shape: a Request built from the
// parameter alone, passed to queueAllNetworks.
VXServerOperationPtr VXNetworkEngine::requestSocialPostContentForTrainingPlanBought(
    const VXNSocialMediaRequestParameter& parameter,
    AllNetworksSuccess successBlock,
    ErrorBlock errorBlock) {
  return queueAllNetworks<VXServerRequestSocialMediaPostContentForTrainingPlanBought>(
      *this, parameter, std::move(successBlock), std::move(errorBlock));
}

// The community constant and the type of the success block have to agree: the constant tells the
// request which network is meant, the block decides how the answer is typed. The compiler does not
// check one against the other, so change them together. This holds for every single-network post
// below.
void VXNetworkEngine::facebookPostContentForFitnessEvent(
    const VXNetworkAnyFitnessEvent& event,
    const std::optional<std::string>& userMessage,
    FacebookSuccess success,
    ErrorBlock error) {
  queuePost<VXServerRequestSocialMediaPostContentForFitnessSession>(
      *this, kVXSocialCommunityFacebook, userMessage, std::move(success), std::move(error), event);
}

// Uses the same request type as the Facebook call and differs by community and response. There is
// no user message to pass, so nullopt fills its place and the event stays the argument after it.
void VXNetworkEngine::twitterPostContentForFitnessEvent(const VXNetworkAnyFitnessEvent& event,
                                                        TwitterSuccess success,
                                                        ErrorBlock error) {
  queuePost<VXServerRequestSocialMediaPostContentForFitnessSession>(
      *this, kVXSocialCommunityTwitter, std::nullopt, std::move(success), std::move(error), event);
}

// The success block's type is spelt out here instead of using a short name as for the other two
// networks; queuePost deduces the response from it in the same way.
void VXNetworkEngine::googlePlusPostContentForFitnessEvent(
    const VXNetworkAnyFitnessEvent& event,
    Success<VXNGooglePlusPostContentSuccessResponse> success,
    ErrorBlock error) {
  queuePost<VXServerRequestSocialMediaPostContentForFitnessSession>(
      *this, kVXSocialCommunityGooglePlus, std::nullopt, std::move(success), std::move(error),
      event);
}

// The user message is optional and reaches the request as it came, so an absent message stays
// distinct from an empty one.
void VXNetworkEngine::facebookPostContentForHeartRateSummary(
    const VXNHeartRateMeasurementSocialMedia& summary,
    const std::optional<std::string>& userMessage,
    FacebookSuccess success,
    ErrorBlock error) {
  queuePost<VXServerRequestSocialMediaPostContentForHeartRateSummary>(
      *this, kVXSocialCommunityFacebook, userMessage, std::move(success), std::move(error),
      summary);
}

// Offers no message parameter, as with the fitness event on Twitter: the request receives an
// absent message, and the summary is the caller's sole influence on the content.
void VXNetworkEngine::twitterPostContentForHeartRateSummary(
    const VXNHeartRateMeasurementSocialMedia& summary,
    TwitterSuccess success,
    ErrorBlock error) {
  queuePost<VXServerRequestSocialMediaPostContentForHeartRateSummary>(
      *this, kVXSocialCommunityTwitter, std::nullopt, std::move(success), std::move(error),
      summary);
}

// Quiz, highscore and statement all go through one request type. Its constructor is picked by the
// type and number of the arguments after the message, here by the quiz.
void VXNetworkEngine::facebookPostContentForNubrevo(const VXNetworkNubrevo& quiz,
                                                    const std::optional<std::string>& userMessage,
                                                    FacebookSuccess success,
                                                    ErrorBlock error) {
  queuePost<VXServerRequestSocialMediaPostContentForNutrition>(
      *this, kVXSocialCommunityFacebook, userMessage, std::move(success), std::move(error), quiz);
}

// The highscore keeps its std::int64_t type through the template, and the constructor is chosen by
// that type. Changing the parameter to another type could select a different constructor, or none,
// without any change in this body.
void VXNetworkEngine::facebookPostContentForNutritionHighscore(
    std::int64_t highscore,
    const std::optional<std::string>& userMessage,
    FacebookSuccess success,
    ErrorBlock error) {
  queuePost<VXServerRequestSocialMediaPostContentForNutrition>(*this, kVXSocialCommunityFacebook,
                                                               userMessage, std::move(success),
                                                               std::move(error), highscore);
}

// Statement and URL are two content arguments of the same type, so swapping them would still
// compile; the statement has to come first. Either may be absent, and the request is queued all
// the same.
void VXNetworkEngine::facebookPostContentForNutritionStatement(
    const std::optional<std::string>& statement,
    const std::optional<std::string>& statementUrl,
    const std::optional<std::string>& userMessage,
    FacebookSuccess success,
    ErrorBlock error) {
  queuePost<VXServerRequestSocialMediaPostContentForNutrition>(
      *this, kVXSocialCommunityFacebook, userMessage, std::move(success), std::move(error),
      statement, statementUrl);
}

// Relies on the same quiz constructor as the Facebook call, so a change to that constructor
// affects the posts for both networks.
void VXNetworkEngine::twitterPostContentForNubrevo(const VXNetworkNubrevo& quiz,
                                                   TwitterSuccess success,
                                                   ErrorBlock error) {
  queuePost<VXServerRequestSocialMediaPostContentForNutrition>(
      *this, kVXSocialCommunityTwitter, std::nullopt, std::move(success), std::move(error), quiz);
}

// No score is treated as absent: 0 is passed on like any other. A highscore of 1200 builds the
// request from kVXSocialCommunityTwitter, nullopt and 1200, in that order.
void VXNetworkEngine::twitterPostContentForNutritionHighscore(std::int64_t highscore,
                                                              TwitterSuccess success,
                                                              ErrorBlock error) {
  queuePost<VXServerRequestSocialMediaPostContentForNutrition>(*this, kVXSocialCommunityTwitter,
                                                               std::nullopt, std::move(success),
                                                               std::move(error), highscore);
}

// Three optional strings reach the constructor in a row: the message, the statement and the URL.
// Putting the statement where nullopt stands would still compile but make it the user's message.
void VXNetworkEngine::twitterPostContentForNutritionStatement(
    const std::optional<std::string>& statement,
    const std::optional<std::string>& statementUrl,
    TwitterSuccess success,
    ErrorBlock error) {
  queuePost<VXServerRequestSocialMediaPostContentForNutrition>(
      *this, kVXSocialCommunityTwitter, std::nullopt, std::move(success), std::move(error),
      statement, statementUrl);
}

// Workouts and tips share one request type, and the class of the content object selects the
// constructor. No separate marker is passed to say that this is a custom workout.
void VXNetworkEngine::facebookPostContentForZentakWorkoutCustom(
    const VXNZentakWorkoutCustom& workout,
    const std::optional<std::string>& userMessage,
    FacebookSuccess success,
    ErrorBlock error) {
  queuePost<VXServerRequestSocialMediaPostContentForZentak>(*this, kVXSocialCommunityFacebook,
                                                            userMessage, std::move(success),
                                                            std::move(error), workout);
}

// Differs from the custom workout call just in the type of the content, so that the overload for
// training plan workouts is chosen. Giving both workouts a common base type in these signatures
// would lose that distinction.
void VXNetworkEngine::facebookPostContentForZentakWorkoutTrainingPlan(
    const VXNZentakWorkoutTrainingPlan& workout,
    const std::optional<std::string>& userMessage,
    FacebookSuccess success,
    ErrorBlock error) {
  queuePost<VXServerRequestSocialMediaPostContentForZentak>(*this, kVXSocialCommunityFacebook,
                                                            userMessage, std::move(success),
                                                            std::move(error), workout);
}

// The tip is passed as a whole object and none of its fields are read here, so a change to its
// fields needs no change in this method.
void VXNetworkEngine::facebookPostContentForZentakTipOfTheDay(
    const VXNZentakTipOfTheDay& tip,
    const std::optional<std::string>& userMessage,
    FacebookSuccess success,
    ErrorBlock error) {
  queuePost<VXServerRequestSocialMediaPostContentForZentak>(
      *this, kVXSocialCommunityFacebook, userMessage, std::move(success), std::move(error), tip);
}

// A purchase has no content object to select a constructor by, so a named factory builds the
// request and queuePost is bypassed. The response type then has to be written out, since no helper
// deduces it, and must match the success block. The factory takes the community first, then the
// message.
void VXNetworkEngine::facebookPostContentForZentakPurchaseFullVersionWithUserMessage(
    const std::optional<std::string>& userMessage,
    FacebookSuccess success,
    ErrorBlock error) {
  queueRequest<VXNFacebookPostContentSuccessResponse>(
      VXServerRequestSocialMediaPostContentForZentak::
          initWithPurchaseFullVersionAndSocialCommunityType(kVXSocialCommunityFacebook,
                                                            userMessage),
      std::move(success), std::move(error));
}

// Accepts a user message and passes it on, unlike the Twitter calls for fitness events, heart rate
// and nutrition, which send nullopt in its place.
void VXNetworkEngine::twitterPostContentForZentakWorkoutCustom(
    const VXNZentakWorkoutCustom& workout,
    const std::optional<std::string>& userMessage,
    TwitterSuccess success,
    ErrorBlock error) {
  queuePost<VXServerRequestSocialMediaPostContentForZentak>(
      *this, kVXSocialCommunityTwitter, userMessage, std::move(success), std::move(error), workout);
}

// The request type is shared with the Facebook call, so the community constant is what tells the
// request that this post is for Twitter; the success block affects just the type of the answer.
void VXNetworkEngine::twitterPostContentForZentakWorkoutTrainingPlan(
    const VXNZentakWorkoutTrainingPlan& workout,
    const std::optional<std::string>& userMessage,
    TwitterSuccess success,
    ErrorBlock error) {
  queuePost<VXServerRequestSocialMediaPostContentForZentak>(
      *this, kVXSocialCommunityTwitter, userMessage, std::move(success), std::move(error), workout);
}

// Message and tip are separate arguments: the user's text is not merged into the tip here, and how
// the two are combined is left to the request and the server.
void VXNetworkEngine::twitterPostContentForZentakTipOfTheDay(
    const VXNZentakTipOfTheDay& tip,
    const std::optional<std::string>& userMessage,
    TwitterSuccess success,
    ErrorBlock error) {
  queuePost<VXServerRequestSocialMediaPostContentForZentak>(
      *this, kVXSocialCommunityTwitter, userMessage, std::move(success), std::move(error), tip);
}

// Built by the same factory as the Facebook purchase post. Three things name the network and must
// change together: the community constant, the response type given to queueRequest and the success
// block.
void VXNetworkEngine::twitterPostContentForZentakPurchaseFullVersionWithUserMessage(
    const std::optional<std::string>& userMessage,
    TwitterSuccess success,
    ErrorBlock error) {
  queueRequest<VXNTwitterPostContentSuccessResponse>(
      VXServerRequestSocialMediaPostContentForZentak::
          initWithPurchaseFullVersionAndSocialCommunityType(kVXSocialCommunityTwitter, userMessage),
      std::move(success), std::move(error));
}

// Kavrel reuses the Zentak content types; the request type alone makes this a Kavrel post. Naming
// the Zentak request here would still compile, because its arguments are the same, so take care
// when copying between the two groups.
void VXNetworkEngine::facebookPostContentForKavrelWorkoutCustom(
    const VXNZentakWorkoutCustom& workout,
    const std::optional<std::string>& userMessage,
    FacebookSuccess success,
    ErrorBlock error) {
  queuePost<VXServerRequestSocialMediaPostContentForKavrel>(*this, kVXSocialCommunityFacebook,
                                                            userMessage, std::move(success),
                                                            std::move(error), workout);
}

// Shares its content type with the Zentak call, so a change to VXNZentakWorkoutTrainingPlan made
// for one of them reaches the other as well.
void VXNetworkEngine::facebookPostContentForKavrelWorkoutTrainingPlan(
    const VXNZentakWorkoutTrainingPlan& workout,
    const std::optional<std::string>& userMessage,
    FacebookSuccess success,
    ErrorBlock error) {
  queuePost<VXServerRequestSocialMediaPostContentForKavrel>(*this, kVXSocialCommunityFacebook,
                                                            userMessage, std::move(success),
                                                            std::move(error), workout);
}

// The Kavrel request has to offer the same set of constructors as the Zentak one for workouts and
// tips, since both are built by queuePost from the same arguments.
void VXNetworkEngine::facebookPostContentForKavrelTipOfTheDay(
    const VXNZentakTipOfTheDay& tip,
    const std::optional<std::string>& userMessage,
    FacebookSuccess success,
    ErrorBlock error) {
  queuePost<VXServerRequestSocialMediaPostContentForKavrel>(
      *this, kVXSocialCommunityFacebook, userMessage, std::move(success), std::move(error), tip);
}

// Passes the user message on, as the Zentak posts to Twitter do, so the caller can give the same
// text for either network.
void VXNetworkEngine::twitterPostContentForKavrelWorkoutCustom(
    const VXNZentakWorkoutCustom& workout,
    const std::optional<std::string>& userMessage,
    TwitterSuccess success,
    ErrorBlock error) {
  queuePost<VXServerRequestSocialMediaPostContentForKavrel>(
      *this, kVXSocialCommunityTwitter, userMessage, std::move(success), std::move(error), workout);
}

// Returns no operation, as with the other posts to one network, so a caller learns the outcome
// from the success or error block and can't pick this post out of the queue afterwards.
void VXNetworkEngine::twitterPostContentForKavrelWorkoutTrainingPlan(
    const VXNZentakWorkoutTrainingPlan& workout,
    const std::optional<std::string>& userMessage,
    TwitterSuccess success,
    ErrorBlock error) {
  queuePost<VXServerRequestSocialMediaPostContentForKavrel>(
      *this, kVXSocialCommunityTwitter, userMessage, std::move(success), std::move(error), workout);
}

// The tip's type, the community and the request type together define this post; the success block
// then fixes the response as Twitter's. To add another kind of Kavrel content, give the request a
// matching constructor and pass the content last, as here.
void VXNetworkEngine::twitterPostContentForKavrelTipOfTheDay(
    const VXNZentakTipOfTheDay& tip,
    const std::optional<std::string>& userMessage,
    TwitterSuccess success,
    ErrorBlock error) {
  queuePost<VXServerRequestSocialMediaPostContentForKavrel>(
      *this, kVXSocialCommunityTwitter, userMessage, std::move(success), std::move(error), tip);
}
