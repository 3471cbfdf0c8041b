// The engine's route and place calls.
#include "src/network/client/requests/vx_server_request_routes.h"
#include "src/network/client/vx_network_engine.h"

// The date is that of the last completed sync, and it is handed over unchanged, absent included.
// Nothing is stored here, so the caller has to remember the date for its next call.
void VXNetworkEngine::routeSyncWithLastSyncCompletedAt(
    std::optional<platform::Date> lastSyncCompletedAt,
    Success<VXNRouteSyncSuccessResponse> success,
    ErrorBlock error) {
  queueRequest<VXNRouteSyncSuccessResponse>(
      std::make_shared<VXServerRequestRouteSync>(lastSyncCompletedAt), std::move(success),
      std::move(error));
}

// Shares request and response types with the normal priority variant; the two differ just in their
// place in the queue.
void VXNetworkEngine::routeTraceWithQueuePriorityLow(const VXNetworkRoute& route,
                                                     Success<VXNRouteTraceSuccessResponse> success,
                                                     ErrorBlock error) {
  auto request = std::make_shared<VXServerRequestRouteTrace>(route);
  // Traces are fetched in the background: every waiting request of normal priority first.
  request->setQueuePriority(platform::Operation::Priority::Low);
  queueRequest<VXNRouteTraceSuccessResponse>(request, std::move(success), std::move(error));
}

// For a trace that should not wait behind other work, such as one the user is looking at.
void VXNetworkEngine::routeTraceWithQueuePriorityNormal(
    const VXNetworkRoute& route,
    Success<VXNRouteTraceSuccessResponse> success,
    ErrorBlock error) {
  auto request = std::make_shared<VXServerRequestRouteTrace>(route);
  // Set before the request is queued, so that the priority already holds when the queue picks its
  // next operation.
  request->setQueuePriority(platform::Operation::Priority::Normal);
  queueRequest<VXNRouteTraceSuccessResponse>(request, std::move(success), std::move(error));
}

// The rating is passed on unchanged. A route without a global id does not stop the call: the id
// becomes an empty string and the request is still queued. The user's id is cast to the signed
// 64-bit type that the request is given.
void VXNetworkEngine::rateRoute(const VXNetworkRoute& route,
                                std::int32_t userRating,
                                const VXNetworkUser& forUser,
                                Success<VXNRouteRatingSuccessResponse> success,
                                ErrorBlock error) {
  queueRequest<VXNRouteRatingSuccessResponse>(
      std::make_shared<VXServerRequestRateRoute>(route.globalRouteId.value_or(""), userRating,
                                                 static_cast<std::int64_t>(forUser.globalId)),
      std::move(success), std::move(error));
}

// Returns the queued operation, so a caller can keep hold of a search that a newer one may
// replace.
VXServerOperationPtr VXNetworkEngine::searchRoutes(const VXNetworkRoutesSearchParameter& parameter,
                                                   Success<VXNRouteSearchSuccessResponse> success,
                                                   ErrorBlock error) {
  auto request = std::make_shared<VXServerRequestSearchRoutes>(parameter);
  // Passed without std::move, because the same pointer is returned on the next line.
  queueRequest<VXNRouteSearchSuccessResponse>(request, std::move(success), std::move(error));
  return request;
}

// Takes the id itself rather than a route, so the caller deals with routes that have none.
void VXNetworkEngine::flagRoute(const std::string& routeId,
                                Success<VXNSuccessResponse> success,
                                ErrorBlock error) {
  queueRequest<VXNSuccessResponse>(std::make_shared<VXServerRequestFlagRoute>(routeId),
                                   std::move(success), std::move(error));
}

// Flagging and unflagging are separate requests, not a toggle. No flag state is kept here, so
// repeating either call simply queues another request.
void VXNetworkEngine::unflagRoute(const std::string& routeId,
                                  Success<VXNSuccessResponse> success,
                                  ErrorBlock error) {
  queueRequest<VXNSuccessResponse>(std::make_shared<VXServerRequestUnflagRoute>(routeId),
                                   std::move(success), std::move(error));
}

// Hands back the operation as searchRoutes does. Text and language are both strings, so their
// order matters: the compiler would accept them swapped. An empty search text is not filtered out
// and still queues a request.
VXServerOperationPtr VXNetworkEngine::requestGeolocationNamesWithSearchText(
    const std::string& searchText,
    const std::string& searchLanguage,
    Success<VXNGeolocationNamesSuccessResponse> success,
    ErrorBlock error) {
  auto request = std::make_shared<VXServerRequestGeolocationNames>(searchText, searchLanguage);
  queueRequest<VXNGeolocationNamesSuccessResponse>(request, std::move(success), std::move(error));
  return request;
}

// Has no parameters besides the blocks and returns no operation, so the outcome reaches the caller
// through those blocks alone.
void VXNetworkEngine::requestIPLocationWithSuccess(Success<VXNIPLocationSuccessResponse> success,
                                                   ErrorBlock error) {
  queueRequest<VXNIPLocationSuccessResponse>(std::make_shared<VXServerRequestIPLocation>(),
                                             std::move(success), std::move(error));
}
