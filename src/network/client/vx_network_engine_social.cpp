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
  auto request = std::make_shared<Request>(parameter);
  engine.queueRequest<VXNSocialMediaPostContentSuccessResponse>(request, std::move(success),
                                                                std::move(error));
  return request;
}

}  // namespace

VXServerOperationPtr VXNetworkEngine::requestSocialPostContentForSportSession(
    const VXNSocialMediaRequestParameter& parameter,
    AllNetworksSuccess successBlock,
    ErrorBlock errorBlock) {
  return queueAllNetworks<VXServerRequestSocialMediaPostContentForSession>(
      *this, parameter, std::move(successBlock), std::move(errorBlock));
}

VXServerOperationPtr VXNetworkEngine::requestSocialPostContentForRoute(
    const VXNSocialMediaRequestParameter& parameter,
    AllNetworksSuccess successBlock,
    ErrorBlock errorBlock) {
  return queueAllNetworks<VXServerRequestSocialMediaPostContentForRoute>(
      *this, parameter, std::move(successBlock), std::move(errorBlock));
}

VXServerOperationPtr VXNetworkEngine::requestSocialPostContentForStatistics(
    const VXNSocialMediaRequestParameter& parameter,
    AllNetworksSuccess successBlock,
    ErrorBlock errorBlock) {
  return queueAllNetworks<VXServerRequestSocialMediaPostContentForStatistics>(
      *this, parameter, std::move(successBlock), std::move(errorBlock));
}

VXServerOperationPtr VXNetworkEngine::requestSocialPostContentForStoryRun(
    const VXNSocialMediaRequestParameter& parameter,
    AllNetworksSuccess successBlock,
    ErrorBlock errorBlock) {
  return queueAllNetworks<VXServerRequestSocialMediaPostContentForStoryRun>(
      *this, parameter, std::move(successBlock), std::move(errorBlock));
}

VXServerOperationPtr VXNetworkEngine::requestSocialPostContentForTrainingPlanBought(
    const VXNSocialMediaRequestParameter& parameter,
    AllNetworksSuccess successBlock,
    ErrorBlock errorBlock) {
  return queueAllNetworks<VXServerRequestSocialMediaPostContentForTrainingPlanBought>(
      *this, parameter, std::move(successBlock), std::move(errorBlock));
}

void VXNetworkEngine::facebookPostContentForFitnessEvent(
    const VXNetworkAnyFitnessEvent& event,
    const std::optional<std::string>& userMessage,
    FacebookSuccess success,
    ErrorBlock error) {
  queueRequest<VXNFacebookPostContentSuccessResponse>(
      std::make_shared<VXServerRequestSocialMediaPostContentForFitnessSession>(
          kVXSocialCommunityFacebook, userMessage, event),
      std::move(success), std::move(error));
}

void VXNetworkEngine::twitterPostContentForFitnessEvent(const VXNetworkAnyFitnessEvent& event,
                                                        TwitterSuccess success,
                                                        ErrorBlock error) {
  queueRequest<VXNTwitterPostContentSuccessResponse>(
      std::make_shared<VXServerRequestSocialMediaPostContentForFitnessSession>(
          kVXSocialCommunityTwitter, std::nullopt, event),
      std::move(success), std::move(error));
}

void VXNetworkEngine::googlePlusPostContentForFitnessEvent(
    const VXNetworkAnyFitnessEvent& event,
    Success<VXNGooglePlusPostContentSuccessResponse> success,
    ErrorBlock error) {
  queueRequest<VXNGooglePlusPostContentSuccessResponse>(
      std::make_shared<VXServerRequestSocialMediaPostContentForFitnessSession>(
          kVXSocialCommunityGooglePlus, std::nullopt, event),
      std::move(success), std::move(error));
}

void VXNetworkEngine::facebookPostContentForHeartRateSummary(
    const VXNHeartRateMeasurementSocialMedia& summary,
    const std::optional<std::string>& userMessage,
    FacebookSuccess success,
    ErrorBlock error) {
  queueRequest<VXNFacebookPostContentSuccessResponse>(
      std::make_shared<VXServerRequestSocialMediaPostContentForHeartRateSummary>(
          kVXSocialCommunityFacebook, userMessage, summary),
      std::move(success), std::move(error));
}

void VXNetworkEngine::twitterPostContentForHeartRateSummary(
    const VXNHeartRateMeasurementSocialMedia& summary,
    TwitterSuccess success,
    ErrorBlock error) {
  queueRequest<VXNTwitterPostContentSuccessResponse>(
      std::make_shared<VXServerRequestSocialMediaPostContentForHeartRateSummary>(
          kVXSocialCommunityTwitter, std::nullopt, summary),
      std::move(success), std::move(error));
}

void VXNetworkEngine::facebookPostContentForNubrevo(const VXNetworkNubrevo& quiz,
                                                    const std::optional<std::string>& userMessage,
                                                    FacebookSuccess success,
                                                    ErrorBlock error) {
  queueRequest<VXNFacebookPostContentSuccessResponse>(
      std::make_shared<VXServerRequestSocialMediaPostContentForNutrition>(
          kVXSocialCommunityFacebook, userMessage, quiz),
      std::move(success), std::move(error));
}

void VXNetworkEngine::facebookPostContentForNutritionHighscore(
    std::int64_t highscore,
    const std::optional<std::string>& userMessage,
    FacebookSuccess success,
    ErrorBlock error) {
  queueRequest<VXNFacebookPostContentSuccessResponse>(
      std::make_shared<VXServerRequestSocialMediaPostContentForNutrition>(
          kVXSocialCommunityFacebook, userMessage, highscore),
      std::move(success), std::move(error));
}

void VXNetworkEngine::facebookPostContentForNutritionStatement(
    const std::optional<std::string>& statement,
    const std::optional<std::string>& statementUrl,
    const std::optional<std::string>& userMessage,
    FacebookSuccess success,
    ErrorBlock error) {
  queueRequest<VXNFacebookPostContentSuccessResponse>(
      std::make_shared<VXServerRequestSocialMediaPostContentForNutrition>(
          kVXSocialCommunityFacebook, userMessage, statement, statementUrl),
      std::move(success), std::move(error));
}

void VXNetworkEngine::twitterPostContentForNubrevo(const VXNetworkNubrevo& quiz,
                                                   TwitterSuccess success,
                                                   ErrorBlock error) {
  queueRequest<VXNTwitterPostContentSuccessResponse>(
      std::make_shared<VXServerRequestSocialMediaPostContentForNutrition>(kVXSocialCommunityTwitter,
                                                                          std::nullopt, quiz),
      std::move(success), std::move(error));
}

void VXNetworkEngine::twitterPostContentForNutritionHighscore(std::int64_t highscore,
                                                              TwitterSuccess success,
                                                              ErrorBlock error) {
  queueRequest<VXNTwitterPostContentSuccessResponse>(
      std::make_shared<VXServerRequestSocialMediaPostContentForNutrition>(kVXSocialCommunityTwitter,
                                                                          std::nullopt, highscore),
      std::move(success), std::move(error));
}

void VXNetworkEngine::twitterPostContentForNutritionStatement(
    const std::optional<std::string>& statement,
    const std::optional<std::string>& statementUrl,
    TwitterSuccess success,
    ErrorBlock error) {
  queueRequest<VXNTwitterPostContentSuccessResponse>(
      std::make_shared<VXServerRequestSocialMediaPostContentForNutrition>(
          kVXSocialCommunityTwitter, std::nullopt, statement, statementUrl),
      std::move(success), std::move(error));
}

void VXNetworkEngine::facebookPostContentForZentakWorkoutCustom(
    const VXNZentakWorkoutCustom& workout,
    const std::optional<std::string>& userMessage,
    FacebookSuccess success,
    ErrorBlock error) {
  queueRequest<VXNFacebookPostContentSuccessResponse>(
      std::make_shared<VXServerRequestSocialMediaPostContentForZentak>(kVXSocialCommunityFacebook,
                                                                       userMessage, workout),
      std::move(success), std::move(error));
}

void VXNetworkEngine::facebookPostContentForZentakWorkoutTrainingPlan(
    const VXNZentakWorkoutTrainingPlan& workout,
    const std::optional<std::string>& userMessage,
    FacebookSuccess success,
    ErrorBlock error) {
  queueRequest<VXNFacebookPostContentSuccessResponse>(
      std::make_shared<VXServerRequestSocialMediaPostContentForZentak>(kVXSocialCommunityFacebook,
                                                                       userMessage, workout),
      std::move(success), std::move(error));
}

void VXNetworkEngine::facebookPostContentForZentakTipOfTheDay(
    const VXNZentakTipOfTheDay& tip,
    const std::optional<std::string>& userMessage,
    FacebookSuccess success,
    ErrorBlock error) {
  queueRequest<VXNFacebookPostContentSuccessResponse>(
      std::make_shared<VXServerRequestSocialMediaPostContentForZentak>(kVXSocialCommunityFacebook,
                                                                       userMessage, tip),
      std::move(success), std::move(error));
}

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

void VXNetworkEngine::twitterPostContentForZentakWorkoutCustom(
    const VXNZentakWorkoutCustom& workout,
    const std::optional<std::string>& userMessage,
    TwitterSuccess success,
    ErrorBlock error) {
  queueRequest<VXNTwitterPostContentSuccessResponse>(
      std::make_shared<VXServerRequestSocialMediaPostContentForZentak>(kVXSocialCommunityTwitter,
                                                                       userMessage, workout),
      std::move(success), std::move(error));
}

void VXNetworkEngine::twitterPostContentForZentakWorkoutTrainingPlan(
    const VXNZentakWorkoutTrainingPlan& workout,
    const std::optional<std::string>& userMessage,
    TwitterSuccess success,
    ErrorBlock error) {
  queueRequest<VXNTwitterPostContentSuccessResponse>(
      std::make_shared<VXServerRequestSocialMediaPostContentForZentak>(kVXSocialCommunityTwitter,
                                                                       userMessage, workout),
      std::move(success), std::move(error));
}

void VXNetworkEngine::twitterPostContentForZentakTipOfTheDay(
    const VXNZentakTipOfTheDay& tip,
    const std::optional<std::string>& userMessage,
    TwitterSuccess success,
    ErrorBlock error) {
  queueRequest<VXNTwitterPostContentSuccessResponse>(
      std::make_shared<VXServerRequestSocialMediaPostContentForZentak>(kVXSocialCommunityTwitter,
                                                                       userMessage, tip),
      std::move(success), std::move(error));
}

void VXNetworkEngine::twitterPostContentForZentakPurchaseFullVersionWithUserMessage(
    const std::optional<std::string>& userMessage,
    TwitterSuccess success,
    ErrorBlock error) {
  queueRequest<VXNTwitterPostContentSuccessResponse>(
      VXServerRequestSocialMediaPostContentForZentak::
          initWithPurchaseFullVersionAndSocialCommunityType(kVXSocialCommunityTwitter, userMessage),
      std::move(success), std::move(error));
}

void VXNetworkEngine::facebookPostContentForKavrelWorkoutCustom(
    const VXNZentakWorkoutCustom& workout,
    const std::optional<std::string>& userMessage,
    FacebookSuccess success,
    ErrorBlock error) {
  queueRequest<VXNFacebookPostContentSuccessResponse>(
      std::make_shared<VXServerRequestSocialMediaPostContentForKavrel>(kVXSocialCommunityFacebook,
                                                                       userMessage, workout),
      std::move(success), std::move(error));
}

void VXNetworkEngine::facebookPostContentForKavrelWorkoutTrainingPlan(
    const VXNZentakWorkoutTrainingPlan& workout,
    const std::optional<std::string>& userMessage,
    FacebookSuccess success,
    ErrorBlock error) {
  queueRequest<VXNFacebookPostContentSuccessResponse>(
      std::make_shared<VXServerRequestSocialMediaPostContentForKavrel>(kVXSocialCommunityFacebook,
                                                                       userMessage, workout),
      std::move(success), std::move(error));
}

void VXNetworkEngine::facebookPostContentForKavrelTipOfTheDay(
    const VXNZentakTipOfTheDay& tip,
    const std::optional<std::string>& userMessage,
    FacebookSuccess success,
    ErrorBlock error) {
  queueRequest<VXNFacebookPostContentSuccessResponse>(
      std::make_shared<VXServerRequestSocialMediaPostContentForKavrel>(kVXSocialCommunityFacebook,
                                                                       userMessage, tip),
      std::move(success), std::move(error));
}

void VXNetworkEngine::twitterPostContentForKavrelWorkoutCustom(
    const VXNZentakWorkoutCustom& workout,
    const std::optional<std::string>& userMessage,
    TwitterSuccess success,
    ErrorBlock error) {
  queueRequest<VXNTwitterPostContentSuccessResponse>(
      std::make_shared<VXServerRequestSocialMediaPostContentForKavrel>(kVXSocialCommunityTwitter,
                                                                       userMessage, workout),
      std::move(success), std::move(error));
}

void VXNetworkEngine::twitterPostContentForKavrelWorkoutTrainingPlan(
    const VXNZentakWorkoutTrainingPlan& workout,
    const std::optional<std::string>& userMessage,
    TwitterSuccess success,
    ErrorBlock error) {
  queueRequest<VXNTwitterPostContentSuccessResponse>(
      std::make_shared<VXServerRequestSocialMediaPostContentForKavrel>(kVXSocialCommunityTwitter,
                                                                       userMessage, workout),
      std::move(success), std::move(error));
}

void VXNetworkEngine::twitterPostContentForKavrelTipOfTheDay(
    const VXNZentakTipOfTheDay& tip,
    const std::optional<std::string>& userMessage,
    TwitterSuccess success,
    ErrorBlock error) {
  queueRequest<VXNTwitterPostContentSuccessResponse>(
      std::make_shared<VXServerRequestSocialMediaPostContentForKavrel>(kVXSocialCommunityTwitter,
                                                                       userMessage, tip),
      std::move(success), std::move(error));
}
