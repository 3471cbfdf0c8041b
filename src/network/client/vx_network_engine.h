#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/operation_queue.h"
#include "src/framework/core/vx_framework_module.h"
#include "src/network/client/vx_server_operation.h"
#include "src/network/objects/gamification.h"
#include "src/network/objects/geolocation.h"
#include "src/network/objects/leaderboard.h"
#include "src/network/objects/measurements.h"
#include "src/network/objects/response.h"
#include "src/network/objects/route.h"
#include "src/network/objects/route_search_parameter.h"
#include "src/network/objects/server_side_settings.h"
#include "src/network/objects/session.h"
#include "src/network/objects/social_media.h"
#include "src/network/objects/sport_device.h"
#include "src/network/objects/sync_results.h"
#include "src/network/objects/training_plan.h"
#include "src/network/objects/user.h"

// The app's one client of the server: turns each call into a request on one
// serial queue (one request at a time, in the order of the calls) and holds what
// every request needs: base address, signing values, user and switches.
// Properties may be read and set from any thread.
class VXNetworkEngine : public VXFrameworkModule {
  VX_MODULE(VXNetworkEngine)

 public:
  using ErrorBlock = VXServerOperation::ErrorBlock;
  template <typename Response>
  using Success = std::function<void(const std::shared_ptr<Response>&)>;

  // The shared engine, created on first use when the framework made none.
  static std::shared_ptr<VXNetworkEngine> defaultEngine();
  // Cancels the current shared engine's requests, then installs engine (null: the
  // next defaultEngine() makes a fresh one).
  static void setSharedEngine(const std::shared_ptr<VXNetworkEngine>& engine);

  VXNetworkEngine();
  ~VXNetworkEngine() override;

  void shutdownModule() override;

  // Configuration.
  std::optional<std::string> serverDomain() const;
  void setServerDomain(std::optional<std::string> value);
  std::optional<std::string> appKey() const;
  void setAppKey(std::optional<std::string> value);
  std::optional<std::string> appSecret() const;
  void setAppSecret(std::optional<std::string> value);
  std::optional<std::string> appVersion() const;
  void setAppVersion(std::optional<std::string> value);
  std::optional<std::string> appUid() const;
  void setAppUid(std::optional<std::string> value);
  std::uint64_t appFeatureSet() const;
  void setAppFeatureSet(std::uint64_t value);

  // The user whose token and credentials the requests use. The engine keeps its
  // own copy: user() hands out a snapshot, setUser() copies in, and updateUser()
  // changes the copy under the engine's lock (nothing when there is no user), so
  // the running request on its worker thread and the callers never share it.
  std::optional<VXNetworkUser> user() const;
  void setUser(std::optional<VXNetworkUser> user);
  void updateUser(const std::function<void(VXNetworkUser&)>& change);

  bool handleCookies() const { return handleCookies_; }
  void setHandleCookies(bool on) { handleCookies_ = on; }
  bool isLoggingEnabled() const { return loggingEnabled_; }
  void setLoggingEnabled(bool on) { loggingEnabled_ = on; }
  bool includeJsonDataInResponse() const { return includeJsonDataInResponse_; }
  void setIncludeJsonDataInResponse(bool on) { includeJsonDataInResponse_ = on; }
  bool isDeflateCompressionEnabled() const { return deflateCompressionEnabled_; }
  void setDeflateCompressionEnabled(bool on) { deflateCompressionEnabled_ = on; }

  // The main queue unless one was set.
  platform::DispatchQueuePtr callback_queue() const;
  void setCallback_queue(platform::DispatchQueuePtr queue);
  VXServerOperation::UserLoadedBlock userDataLoadedAfterReloginBlock() const;
  void setUserDataLoadedAfterReloginBlock(VXServerOperation::UserLoadedBlock block);
  VXServerOperation::AuthenticationFailedBlock userAuthenticationFailedBlock() const;
  void setUserAuthenticationFailedBlock(VXServerOperation::AuthenticationFailedBlock block);

  // Queueing. A request that refuses its input (inputRefusal) is not queued: its
  // error callback gets the refusal on the callback queue.
  void addOperation(const VXServerOperationPtr& request);
  void addOperation(const VXServerOperationPtr& request, platform::DispatchQueuePtr callbackQueue);

  // Cancellation: the cancelled requests call back no more, also those whose
  // answer is already on its way to the callback queue.
  void cancelAllRequests();
  template <typename Request>
  void cancelAllRequestsOfKind() {
    cancelAllRequestsMatching(
        [](const VXServerOperation& op) { return dynamic_cast<const Request*>(&op) != nullptr; });
  }
  void cancelAllRequestsMatching(const std::function<bool(const VXServerOperation&)>& matches);
  // After a failure that makes the waiting requests pointless: every queued
  // request other than cause gets errorFor(request) on its error callback (so no
  // call goes unanswered), then all are cancelled and the queue replaced.
  void cancelAllRequestsAfterFailure(
      const VXServerOperation* cause,
      const std::function<std::shared_ptr<VXNErrorResponse>(VXServerOperation&)>& errorFor);

  void suspendNetworkRequests();
  void resumeNetworkRequests();
  bool isSuspended() const;
  // Requests queued and not finished (tests, debugging).
  size_t operationCount() const;

  // Call methods.
  void requestServerSettings(Success<VXNSettingsSuccessResponse> success, ErrorBlock error);
  void loadUserWithGlobalId(std::int64_t globalId,
                            Success<VXNLoadUserSuccessResponse> success,
                            ErrorBlock error);

  // Account and user. The login calls first make the given user the engine's user.
  void registerUser(const VXNetworkUser& user,
                    Success<VXNRegisterSuccessResponse> success,
                    ErrorBlock error);
  void checkIfEmailExists(const std::string& email,
                          Success<VXNCheckUserCredentialsSuccessResponse> success,
                          ErrorBlock error);
  void checkIfFacebookUserIdExists(const std::string& facebookUserId,
                                   Success<VXNCheckUserCredentialsSuccessResponse> success,
                                   ErrorBlock error);
  void loginUser(const VXNetworkUser& user,
                 Success<VXNLoginSuccessResponse> success,
                 ErrorBlock error);
  void loginUserWithFacebookAccessToken(const VXNetworkUser& user,
                                        Success<VXNLoginSuccessResponse> success,
                                        ErrorBlock error);
  // Refused before queueing when the user lacks the carrier account id or token.
  void loginUserV2(const VXNetworkUser& user,
                   std::int64_t connectUserId,
                   Success<VXNLoginV2SuccessResponse> success,
                   ErrorBlock error);
  void disconnectFromRudovoSuccess(Success<VXNLoginV2SuccessResponse> success, ErrorBlock error);
  // Cancels every queued request first.
  void logoutWithSuccess(Success<VXNSuccessResponse> success, ErrorBlock error);
  void resetPasswordOfUserWithEmail(const std::string& email,
                                    Success<VXNSuccessResponse> success,
                                    ErrorBlock error);
  void updateUser(const VXNetworkUser& user, Success<VXNSuccessResponse> success, ErrorBlock error);
  static constexpr size_t kMaxAvatarImageBytes = 1999999;
  // Refuses images longer than kMaxAvatarImageBytes before queueing.
  void uploadUserAvatarImageAsData(platform::Data image,
                                   std::int64_t globalUserId,
                                   Success<VXNUploadUserAvatarImageSuccessResponse> success,
                                   ErrorBlock error);
  void requestAppsMeWithSuccess(Success<VXNAppsMeSuccessResponse> success, ErrorBlock error);
  void requestAppsMeWithParameter(const platform::Value& parameter,
                                  Success<VXNAppsMeSuccessResponse> success,
                                  ErrorBlock error);
  void requestUsersMeWithSuccess(Success<VXNUsersMeSuccessResponse> success, ErrorBlock error);
  void requestUsersMeWithParameter(const VXNetworkRequestMeParameter& parameter,
                                   Success<VXNUsersMeSuccessResponse> success,
                                   ErrorBlock error);
  void requestUsersMeWithLastRouteSyncCompletedAt(std::optional<platform::Date> date,
                                                  Success<VXNUsersMeSuccessResponse> success,
                                                  ErrorBlock error);
  // Refuses a missing event or parameters (null) before queueing.
  void reportAppEvent(const std::optional<std::string>& appEvent,
                      const platform::Value& parameters,
                      Success<VXNSuccessResponse> success,
                      ErrorBlock error);
  // The code with the PKCE verifier of the authorization that gave it ("" for none).
  void myFitnessPalConnectWithAuthorizationCode(const std::string& code,
                                                const std::string& codeVerifier,
                                                Success<VXNMyFitnessPalConnectResponse> success,
                                                ErrorBlock error);
  void myFitnessPalDisconnectSuccess(Success<VXNSuccessResponse> success, ErrorBlock error);

  // Sessions and live tracking.
  void uploadSession(const VXNetworkSession& session,
                     Success<VXNUploadSessionSuccessResponse> success,
                     ErrorBlock error);
  // A manually entered session goes with the gamification time, any other without.
  void uploadSession(const VXNetworkSession& session,
                     std::optional<platform::Date> lastGamificationUpdatedAt,
                     Success<VXNUploadSessionSuccessResponse> success,
                     ErrorBlock error);
  // Options: the trace bits of VXSessionTraceOption (GPS, heart rate, cadence, speed, steps).
  void loadSessionWithGlobalId(std::uint64_t globalId,
                               std::uint64_t options,
                               Success<VXNLoadSessionSuccessResponse> success,
                               ErrorBlock error);
  void startLiveTrackingSession(const VXNetworkSession& session,
                                bool isRetry,
                                bool cheersEnabled,
                                std::optional<std::string> facebookAccessToken,
                                Success<VXNStartLiveTrackingSuccessResponse> success,
                                ErrorBlock error);
  void updateLiveTrackingSession(const VXNetworkSession& session,
                                 Success<VXNLiveTrackingUpdateSuccessResponse> success,
                                 ErrorBlock error);
  void endLiveTrackingSession(const VXNetworkSession& session,
                              Success<VXNEndLiveTrackingSuccessResponse> success,
                              ErrorBlock error);

  // Photos: the upload logs in first when no access token is held. Callbacks on
  // dispatchQueue (callback_queue() when null).
  void uploadGeoImage(const VXNetworkGeoImage& geoImage,
                      Success<VXNUploadAssetSuccessResponse> success,
                      ErrorBlock error);
  void uploadGeoImage(const VXNetworkGeoImage& geoImage,
                      Success<VXNUploadAssetSuccessResponse> success,
                      ErrorBlock error,
                      platform::DispatchQueuePtr dispatchQueue);

  // Routes and places. Route traces may wait behind every request of normal priority.
  void routeSyncWithLastSyncCompletedAt(std::optional<platform::Date> lastSyncCompletedAt,
                                        Success<VXNRouteSyncSuccessResponse> success,
                                        ErrorBlock error);
  void routeTraceWithQueuePriorityLow(const VXNetworkRoute& route,
                                      Success<VXNRouteTraceSuccessResponse> success,
                                      ErrorBlock error);
  void routeTraceWithQueuePriorityNormal(const VXNetworkRoute& route,
                                         Success<VXNRouteTraceSuccessResponse> success,
                                         ErrorBlock error);
  // The route's id and the user's id.
  void rateRoute(const VXNetworkRoute& route,
                 std::int32_t userRating,
                 const VXNetworkUser& forUser,
                 Success<VXNRouteRatingSuccessResponse> success,
                 ErrorBlock error);
  VXServerOperationPtr searchRoutes(const VXNetworkRoutesSearchParameter& parameter,
                                    Success<VXNRouteSearchSuccessResponse> success,
                                    ErrorBlock error);
  void flagRoute(const std::string& routeId, Success<VXNSuccessResponse> success, ErrorBlock error);
  void unflagRoute(const std::string& routeId,
                   Success<VXNSuccessResponse> success,
                   ErrorBlock error);
  // Refused without a text or a language.
  VXServerOperationPtr requestGeolocationNamesWithSearchText(
      const std::string& searchText,
      const std::string& searchLanguage,
      Success<VXNGeolocationNamesSuccessResponse> success,
      ErrorBlock error);
  void requestIPLocationWithSuccess(Success<VXNIPLocationSuccessResponse> success,
                                    ErrorBlock error);

  // Gamification, measurements, leaderboards and training plans.
  void syncGamificationDataWithLastUpdatedAt(
      std::optional<platform::Date> lastUpdatedAt,
      Success<VXNetworkGamificationDataSuccessResponse> success,
      ErrorBlock error);
  // Refused when a measurement lacks its date, value or type.
  void uploadHeartRateMeasurements(const std::vector<VXNetworkHeartRateMeasurement>& measurements,
                                   std::uint64_t forUserWithGlobalId,
                                   Success<VXNUploadHeartRateMeasurementsSuccessResponse> success,
                                   ErrorBlock error);
  void syncHeartRateMeasurementsWithLastUpdatedAt(
      std::optional<platform::Date> lastUpdatedAt,
      const std::vector<std::int64_t>& measurementsServerIdsToBeDeleted,
      Success<VXNSyncHeartRateMeasurementsSuccessResponse> success,
      ErrorBlock error);
  // Refused when a measurement that is not deleted lacks its time or weight.
  void syncWeightMeasurementsAndUploadUnsyncedWeightMeasurementsWithLastUpdatedAt(
      std::optional<platform::Date> lastUpdatedAt,
      const std::vector<VXNetworkWeightMeasurement>& unsyncedMeasurements,
      std::uint64_t forUserWithGlobalId,
      Success<VXNetworkSyncAndUploadWeightMeasurementsSuccessResponse> success,
      ErrorBlock error);
  void leaderboardForRequest(const VXNLeaderboardRequest& request,
                             Success<VXNLeaderboardSuccessResponse> success,
                             ErrorBlock error);
  void uploadLeaderboardEntryForRequest(const VXNUploadLeaderboardEntryRequest& request,
                                        Success<VXNSuccessResponse> success,
                                        ErrorBlock error);
  void destroyCurrentUserFromLeaderboard(const std::string& leaderboard,
                                         const std::string& ofApplication,
                                         Success<VXNSuccessResponse> success,
                                         ErrorBlock error);
  void leaderboardLandingPageForRequest(const VXNLeaderboardLandingPageRequest& request,
                                        Success<VXNLeaderboardLandingPageSuccessResponse> success,
                                        ErrorBlock error);
  void requestActiveTrainingPlansWithParameters(
      const VXNActiveTrainingPlansRequestParameters& parameters,
      Success<VXNTrainingPlanDetailsSuccessResponse> success,
      ErrorBlock error);
  void requestAvailableTrainingPlansWithSuccess(
      Success<VXNTrainingPlanCategorySuccessResponse> success,
      ErrorBlock error);

  // Sport devices.
  void addOrUpdateSportDevice(const VXNetworkSportDevice& sportDevice,
                              const VXNetworkUser& user,
                              Success<VXNSportDeviceSuccessResponse> success,
                              ErrorBlock error);
  void removeSportDevice(const VXNetworkSportDevice& sportDevice,
                         const VXNetworkUser& user,
                         Success<VXNSuccessResponse> success,
                         ErrorBlock error);
  void requestCompatibleFirmwaresForSportDevice(
      const VXNetworkSportDevice& sportDevice,
      Success<VXNSportDeviceCompatibleFirmwaresSuccessResponse> success,
      ErrorBlock error);

  // Post texts for sharing. The calls with a parameter ask for every network at once;
  // the others for one network. Content without a post key is refused.
  using FacebookSuccess = Success<VXNFacebookPostContentSuccessResponse>;
  using TwitterSuccess = Success<VXNTwitterPostContentSuccessResponse>;
  using AllNetworksSuccess = Success<VXNSocialMediaPostContentSuccessResponse>;
  VXServerOperationPtr requestSocialPostContentForSportSession(
      const VXNSocialMediaRequestParameter& parameter,
      AllNetworksSuccess successBlock,
      ErrorBlock errorBlock);
  VXServerOperationPtr requestSocialPostContentForRoute(
      const VXNSocialMediaRequestParameter& parameter,
      AllNetworksSuccess successBlock,
      ErrorBlock errorBlock);
  VXServerOperationPtr requestSocialPostContentForStatistics(
      const VXNSocialMediaRequestParameter& parameter,
      AllNetworksSuccess successBlock,
      ErrorBlock errorBlock);
  VXServerOperationPtr requestSocialPostContentForStoryRun(
      const VXNSocialMediaRequestParameter& parameter,
      AllNetworksSuccess successBlock,
      ErrorBlock errorBlock);
  VXServerOperationPtr requestSocialPostContentForTrainingPlanBought(
      const VXNSocialMediaRequestParameter& parameter,
      AllNetworksSuccess successBlock,
      ErrorBlock errorBlock);
  void facebookPostContentForFitnessEvent(const VXNetworkAnyFitnessEvent& event,
                                          const std::optional<std::string>& userMessage,
                                          FacebookSuccess success,
                                          ErrorBlock error);
  void twitterPostContentForFitnessEvent(const VXNetworkAnyFitnessEvent& event,
                                         TwitterSuccess success,
                                         ErrorBlock error);
  void googlePlusPostContentForFitnessEvent(
      const VXNetworkAnyFitnessEvent& event,
      Success<VXNGooglePlusPostContentSuccessResponse> success,
      ErrorBlock error);
  void facebookPostContentForHeartRateSummary(const VXNHeartRateMeasurementSocialMedia& summary,
                                              const std::optional<std::string>& userMessage,
                                              FacebookSuccess success,
                                              ErrorBlock error);
  void twitterPostContentForHeartRateSummary(const VXNHeartRateMeasurementSocialMedia& summary,
                                             TwitterSuccess success,
                                             ErrorBlock error);
  void facebookPostContentForNubrevo(const VXNetworkNubrevo& quiz,
                                     const std::optional<std::string>& userMessage,
                                     FacebookSuccess success,
                                     ErrorBlock error);
  void facebookPostContentForNutritionHighscore(std::int64_t highscore,
                                                const std::optional<std::string>& userMessage,
                                                FacebookSuccess success,
                                                ErrorBlock error);
  void facebookPostContentForNutritionStatement(const std::optional<std::string>& statement,
                                                const std::optional<std::string>& statementUrl,
                                                const std::optional<std::string>& userMessage,
                                                FacebookSuccess success,
                                                ErrorBlock error);
  void twitterPostContentForNubrevo(const VXNetworkNubrevo& quiz,
                                    TwitterSuccess success,
                                    ErrorBlock error);
  void twitterPostContentForNutritionHighscore(std::int64_t highscore,
                                               TwitterSuccess success,
                                               ErrorBlock error);
  void twitterPostContentForNutritionStatement(const std::optional<std::string>& statement,
                                               const std::optional<std::string>& statementUrl,
                                               TwitterSuccess success,
                                               ErrorBlock error);
  void facebookPostContentForZentakWorkoutCustom(const VXNZentakWorkoutCustom& workout,
                                                 const std::optional<std::string>& userMessage,
                                                 FacebookSuccess success,
                                                 ErrorBlock error);
  void facebookPostContentForZentakWorkoutTrainingPlan(
      const VXNZentakWorkoutTrainingPlan& workout,
      const std::optional<std::string>& userMessage,
      FacebookSuccess success,
      ErrorBlock error);
  void facebookPostContentForZentakTipOfTheDay(const VXNZentakTipOfTheDay& tip,
                                               const std::optional<std::string>& userMessage,
                                               FacebookSuccess success,
                                               ErrorBlock error);
  void facebookPostContentForZentakPurchaseFullVersionWithUserMessage(
      const std::optional<std::string>& userMessage,
      FacebookSuccess success,
      ErrorBlock error);
  void twitterPostContentForZentakWorkoutCustom(const VXNZentakWorkoutCustom& workout,
                                                const std::optional<std::string>& userMessage,
                                                TwitterSuccess success,
                                                ErrorBlock error);
  void twitterPostContentForZentakWorkoutTrainingPlan(const VXNZentakWorkoutTrainingPlan& workout,
                                                      const std::optional<std::string>& userMessage,
                                                      TwitterSuccess success,
                                                      ErrorBlock error);
  void twitterPostContentForZentakTipOfTheDay(const VXNZentakTipOfTheDay& tip,
                                              const std::optional<std::string>& userMessage,
                                              TwitterSuccess success,
                                              ErrorBlock error);
  void twitterPostContentForZentakPurchaseFullVersionWithUserMessage(
      const std::optional<std::string>& userMessage,
      TwitterSuccess success,
      ErrorBlock error);
  void facebookPostContentForKavrelWorkoutCustom(const VXNZentakWorkoutCustom& workout,
                                                 const std::optional<std::string>& userMessage,
                                                 FacebookSuccess success,
                                                 ErrorBlock error);
  void facebookPostContentForKavrelWorkoutTrainingPlan(
      const VXNZentakWorkoutTrainingPlan& workout,
      const std::optional<std::string>& userMessage,
      FacebookSuccess success,
      ErrorBlock error);
  void facebookPostContentForKavrelTipOfTheDay(const VXNZentakTipOfTheDay& tip,
                                               const std::optional<std::string>& userMessage,
                                               FacebookSuccess success,
                                               ErrorBlock error);
  void twitterPostContentForKavrelWorkoutCustom(const VXNZentakWorkoutCustom& workout,
                                                const std::optional<std::string>& userMessage,
                                                TwitterSuccess success,
                                                ErrorBlock error);
  void twitterPostContentForKavrelWorkoutTrainingPlan(const VXNZentakWorkoutTrainingPlan& workout,
                                                      const std::optional<std::string>& userMessage,
                                                      TwitterSuccess success,
                                                      ErrorBlock error);
  void twitterPostContentForKavrelTipOfTheDay(const VXNZentakTipOfTheDay& tip,
                                              const std::optional<std::string>& userMessage,
                                              TwitterSuccess success,
                                              ErrorBlock error);

  // Session sync in pages. The uploads travel with the first page only. Every page
  // result reaches syncPageSuccess (may be null); setting its cancelSync stops the
  // paging, and syncFinished (may be null) follows the last page. A failing page ends
  // the sync with the error callback alone. Callbacks run on callbackQueue
  // (callback_queue() when null).
  using SyncV2PageBlock =
      std::function<void(const std::shared_ptr<VXNSyncSessionSuccessResponse>&)>;
  using SyncV3PageBlock =
      std::function<void(const std::shared_ptr<VXNSyncV3SessionSuccessResponse>&)>;
  using SyncFinishedBlock = std::function<void()>;
  // Version 2: numbered pages while a page comes back full.
  void syncSessionsWithLastSyncTimestamp(std::int64_t lastSyncTimestamp,
                                         std::uint64_t options,
                                         const VXNSessionSyncUploads* sessionUploads,
                                         std::int64_t resultsPerPage,
                                         SyncV2PageBlock syncPageSuccess,
                                         SyncFinishedBlock syncFinished,
                                         ErrorBlock error,
                                         platform::DispatchQueuePtr callbackQueue);
  void syncSessionsWithLastSyncTimestamp(std::int64_t lastSyncTimestamp,
                                         std::uint64_t options,
                                         std::int64_t resultsPerPage,
                                         SyncV2PageBlock syncPageSuccess,
                                         SyncFinishedBlock syncFinished,
                                         ErrorBlock error);
  // Version 3: each page continues from the previous page's syncedUntil while the
  // server reports more items.
  void syncSessionsWithLastUpdatedTimestamp(std::int64_t lastUpdatedTimestamp,
                                            std::uint64_t options,
                                            const VXNSessionSyncUploads* sessionUploads,
                                            std::int64_t resultsPerPage,
                                            SyncV3PageBlock syncPageSuccess,
                                            SyncFinishedBlock syncFinished,
                                            ErrorBlock error,
                                            platform::DispatchQueuePtr callbackQueue);

  // Sets the caller's typed success callback and the error callback on request
  // and queues it (callbacks on callbackQueue, or callback_queue() when null).
  template <typename Response>
  void queueRequest(const VXServerOperationPtr& request,
                    Success<Response> success,
                    ErrorBlock error,
                    platform::DispatchQueuePtr callbackQueue = nullptr) {
    if (success) {
      request->setSuccessBlock(
          [success = std::move(success)](const std::shared_ptr<VXNSuccessResponse>& response) {
            success(std::dynamic_pointer_cast<Response>(response));
          });
    }
    request->setErrorBlock(std::move(error));
    addOperation(request, std::move(callbackQueue));
  }

 private:
  friend class VXServerOperation;

  std::shared_ptr<platform::OperationQueue> makeQueue(bool suspended) const;
  // Requests whose callback task is on its way: cancelling reaches them until it ran.
  void beginDelivery(const VXServerOperationPtr& request);
  void endDelivery(const VXServerOperation* request);
  // Cancels the requests so that none starts, and answers each with errorFor(request)
  // unless it answered already.
  static void answerAndCancel(
      const std::vector<platform::OperationPtr>& operations,
      const std::function<std::shared_ptr<VXNErrorResponse>(VXServerOperation&)>& errorFor);
  // Answers a call refused before queueing: status 0 and an error of the network
  // domain, delivered on callback_queue().
  void refuseCall(ErrorBlock error, std::int64_t code, const std::string& description);

  mutable std::mutex mutex_;
  std::shared_ptr<platform::OperationQueue> queue_;
  std::mutex cancelKindMutex_;
  std::optional<std::string> serverDomain_;
  std::optional<std::string> appKey_;
  std::optional<std::string> appSecret_;
  std::optional<std::string> appVersion_;
  std::optional<std::string> appUid_;
  std::uint64_t appFeatureSet_ = 0;
  std::optional<VXNetworkUser> user_;
  std::vector<VXServerOperationPtr> delivering_;
  platform::DispatchQueuePtr callbackQueue_;
  VXServerOperation::UserLoadedBlock userDataLoadedAfterReloginBlock_;
  VXServerOperation::AuthenticationFailedBlock userAuthenticationFailedBlock_;
  std::atomic<bool> handleCookies_{false};
  std::atomic<bool> loggingEnabled_{false};
  std::atomic<bool> includeJsonDataInResponse_{false};
  std::atomic<bool> deflateCompressionEnabled_{true};
};
