// The engine's calls for measurements, gamification, leaderboards, training plans,
// sport devices and photos.
#include "src/network/client/requests/vx_server_request_gamification.h"
#include "src/network/client/requests/vx_server_request_measurements.h"
#include "src/network/client/requests/vx_server_request_sport_devices.h"
#include "src/network/client/requests/vx_server_request_training_plans.h"
#include "src/network/client/requests/vx_server_request_upload_asset.h"
#include "src/network/client/vx_network_engine.h"

// Convenience form for callers that name no dispatch queue. The fourth argument, though null, is
// what selects the other overload; without it this method would call itself forever.
void VXNetworkEngine::uploadGeoImage(const VXNetworkGeoImage& geoImage,
                                     Success<VXNUploadAssetSuccessResponse> success,
                                     ErrorBlock error) {
  uploadGeoImage(geoImage, std::move(success), std::move(error), nullptr);
}

// Does the work for both overloads. This is the one call in this group that hands queueRequest a
// dispatch queue; the others leave that argument out. A null queue is passed on as it is, since
// the shorter overload relies on that.
void VXNetworkEngine::uploadGeoImage(const VXNetworkGeoImage& geoImage,
                                     Success<VXNUploadAssetSuccessResponse> success,
                                     ErrorBlock error,
                                     platform::DispatchQueuePtr dispatchQueue) {
  queueRequest<VXNUploadAssetSuccessResponse>(
      std::make_shared<VXServerRequestUploadAsset>(geoImage), std::move(success), std::move(error),
      std::move(dispatchQueue));
}

// An absent date is passed on as absent rather than replaced by some early date, so the request
// itself can tell a first sync from a later one.
void VXNetworkEngine::syncGamificationDataWithLastUpdatedAt(
    std::optional<platform::Date> lastUpdatedAt,
    Success<VXNetworkGamificationDataSuccessResponse> success,
    ErrorBlock error) {
  queueRequest<VXNetworkGamificationDataSuccessResponse>(
      std::make_shared<VXServerRequestGamificationSync>(lastUpdatedAt), std::move(success),
      std::move(error));
}

// Sends measurements for the user given by id, and does not fetch any. An empty list is not
// filtered out: it still queues a request, so a caller with nothing to upload has to skip the call
// itself.
void VXNetworkEngine::uploadHeartRateMeasurements(
    const std::vector<VXNetworkHeartRateMeasurement>& measurements,
    std::uint64_t forUserWithGlobalId,
    Success<VXNUploadHeartRateMeasurementsSuccessResponse> success,
    ErrorBlock error) {
  queueRequest<VXNUploadHeartRateMeasurementsSuccessResponse>(
      std::make_shared<VXServerRequestUploadHeartrateMeasurements>(measurements,
                                                                   forUserWithGlobalId),
      std::move(success), std::move(error));
}

// Carries the last update time and the server ids to delete in one request, so both travel
// together. New measurements are not part of it; they go through uploadHeartRateMeasurements. The
// two requests are queued independently, and a caller that needs one finished before the other has
// to start the second from the first one's success block.
void VXNetworkEngine::syncHeartRateMeasurementsWithLastUpdatedAt(
    std::optional<platform::Date> lastUpdatedAt,
    const std::vector<std::int64_t>& measurementsServerIdsToBeDeleted,
    Success<VXNSyncHeartRateMeasurementsSuccessResponse> success,
    ErrorBlock error) {
  queueRequest<VXNSyncHeartRateMeasurementsSuccessResponse>(
      std::make_shared<VXServerRequestSyncHeartRateMeasurements>(lastUpdatedAt,
                                                                 measurementsServerIdsToBeDeleted),
      std::move(success), std::move(error));
}

// Unlike heart rate, weight uses a single request for both directions: the unsynced measurements
// go up with the date of the last update, and one response answers both. With an empty list the
// request is still queued, with nothing but the date and the user to act on.
void VXNetworkEngine::syncWeightMeasurementsAndUploadUnsyncedWeightMeasurementsWithLastUpdatedAt(
    std::optional<platform::Date> lastUpdatedAt,
    const std::vector<VXNetworkWeightMeasurement>& unsyncedMeasurements,
    std::uint64_t forUserWithGlobalId,
    Success<VXNetworkSyncAndUploadWeightMeasurementsSuccessResponse> success,
    ErrorBlock error) {
  queueRequest<VXNetworkSyncAndUploadWeightMeasurementsSuccessResponse>(
      std::make_shared<VXServerRequestSyncAndUploadWeightMeasurements>(
          lastUpdatedAt, unsyncedMeasurements, forUserWithGlobalId),
      std::move(success), std::move(error));
}

// The response type given to queueRequest has to match the one in the success block. It is written
// out by hand in each of these methods, so change both places together.
void VXNetworkEngine::leaderboardForRequest(const VXNLeaderboardRequest& request,
                                            Success<VXNLeaderboardSuccessResponse> success,
                                            ErrorBlock error) {
  queueRequest<VXNLeaderboardSuccessResponse>(std::make_shared<VXServerRequestLeaderboard>(request),
                                              std::move(success), std::move(error));
}

// Answers with the plain VXNSuccessResponse, not with a leaderboard. A caller that wants to show
// the new standing has to ask for it with leaderboardForRequest afterwards.
void VXNetworkEngine::uploadLeaderboardEntryForRequest(
    const VXNUploadLeaderboardEntryRequest& request,
    Success<VXNSuccessResponse> success,
    ErrorBlock error) {
  queueRequest<VXNSuccessResponse>(std::make_shared<VXServerRequestUploadLeaderboardEntry>(request),
                                   std::move(success), std::move(error));
}

// Takes no user: the parameters name just the leaderboard and the application. Both are strings,
// so swapping them would still compile; the leaderboard comes first here and in the request's
// constructor.
void VXNetworkEngine::destroyCurrentUserFromLeaderboard(const std::string& leaderboard,
                                                        const std::string& ofApplication,
                                                        Success<VXNSuccessResponse> success,
                                                        ErrorBlock error) {
  queueRequest<VXNSuccessResponse>(
      std::make_shared<VXServerRequestDestroyCurrentUserFromLeaderboard>(leaderboard,
                                                                         ofApplication),
      std::move(success), std::move(error));
}

// Has its own parameter and response types, so a VXNLeaderboardRequest can't be used here, nor can
// its success block.
void VXNetworkEngine::leaderboardLandingPageForRequest(
    const VXNLeaderboardLandingPageRequest& request,
    Success<VXNLeaderboardLandingPageSuccessResponse> success,
    ErrorBlock error) {
  queueRequest<VXNLeaderboardLandingPageSuccessResponse>(
      std::make_shared<VXServerRequestLeaderboardLandingPage>(request), std::move(success),
      std::move(error));
}

// Answers with plan details, whereas requestAvailableTrainingPlansWithSuccess answers with
// categories. The two success blocks are therefore not interchangeable, although both calls deal
// with training plans.
void VXNetworkEngine::requestActiveTrainingPlansWithParameters(
    const VXNActiveTrainingPlansRequestParameters& parameters,
    Success<VXNTrainingPlanDetailsSuccessResponse> success,
    ErrorBlock error) {
  queueRequest<VXNTrainingPlanDetailsSuccessResponse>(
      std::make_shared<VXServerRequestActiveTrainingPlans>(parameters), std::move(success),
      std::move(error));
}

// Needs no input from the caller, so the request is built without arguments; every call queues a
// new one, and no earlier answer is reused here.
void VXNetworkEngine::requestAvailableTrainingPlansWithSuccess(
    Success<VXNTrainingPlanCategorySuccessResponse> success,
    ErrorBlock error) {
  queueRequest<VXNTrainingPlanCategorySuccessResponse>(
      std::make_shared<VXServerRequestAvailableTrainingPlans>(), std::move(success),
      std::move(error));
}

// One call serves both adding and updating. The caller doesn't say which is meant, and nothing
// here looks up whether the device is already known. The response has a type of its own for sport
// devices, unlike that of removeSportDevice.
void VXNetworkEngine::addOrUpdateSportDevice(const VXNetworkSportDevice& sportDevice,
                                             const VXNetworkUser& user,
                                             Success<VXNSportDeviceSuccessResponse> success,
                                             ErrorBlock error) {
  queueRequest<VXNSportDeviceSuccessResponse>(
      std::make_shared<VXServerRequestAddSportDevice>(sportDevice, user), std::move(success),
      std::move(error));
}

// Takes the same device and user pair as addOrUpdateSportDevice, in the same order, but reports
// back with the plain success response. What separates the two calls is the request type, as the
// arguments alone would fit either.
void VXNetworkEngine::removeSportDevice(const VXNetworkSportDevice& sportDevice,
                                        const VXNetworkUser& user,
                                        Success<VXNSuccessResponse> success,
                                        ErrorBlock error) {
  queueRequest<VXNSuccessResponse>(
      std::make_shared<VXServerRequestRemoveSportDevice>(sportDevice, user), std::move(success),
      std::move(error));
}

// Depends on the device alone: no user is passed, unlike when a device is added or removed.
void VXNetworkEngine::requestCompatibleFirmwaresForSportDevice(
    const VXNetworkSportDevice& sportDevice,
    Success<VXNSportDeviceCompatibleFirmwaresSuccessResponse> success,
    ErrorBlock error) {
  queueRequest<VXNSportDeviceCompatibleFirmwaresSuccessResponse>(
      std::make_shared<VXServerRequestSportDeviceCompatibleFirmwares>(sportDevice),
      std::move(success), std::move(error));
}
