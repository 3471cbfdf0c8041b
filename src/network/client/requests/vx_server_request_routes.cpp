/*
 * Builds the requests for routes and places. The constructors settle path, HTTP method and, where
 * there is one, the body. Requests about a single route get their path from routePath and call
 * refuseInput when the id is empty, so a missing id is caught at construction. The trace request
 * also keeps the asked route, because it needs the id again when the answer arrives.
 */
#include "src/network/client/requests/vx_server_request_routes.h"

#include <utility>

#include "src/network/client/requests/request_body.h"
#include "src/network/objects/wire/wire_helpers.h"

namespace {

// Joins prefix, id and suffix, so id 42 with "/flag" gives "/routes/42/flag". An empty id leaves
// two slashes in a row, which is why the callers check for it.
std::string routePath(const std::string& routeId, const char* suffix) {
  return "/routes/" + request_body::pathComponent(routeId) + suffix;
}

constexpr const char* kNoRouteId = "A route request needs the route's id.";

}  // namespace

// Without an earlier sync the time sent is "0". The milliseconds go out as text, not as a number.
VXServerRequestRouteSync::VXServerRequestRouteSync(
    std::optional<platform::Date> lastRouteSyncCompletedAt)
    : VXTypedServerRequest(
          "/routes/sync",
          "POST",
          platform::Dictionary{
              {"routesUpdatedAt",
               std::to_string(lastRouteSyncCompletedAt
                                  ? request_body::truncatedMillis(*lastRouteSyncCompletedAt)
                                  : 0)}}) {}

// The base is initialised before requestingRoute, so the id is read for the path before the route
// is moved from.
VXServerRequestRouteTrace::VXServerRequestRouteTrace(VXNetworkRoute route)
    : VXServerOperation(routePath(route.globalRouteId.value_or(""), "/trace"),
                        "GET",
                        platform::Value()),
      requestingRoute(std::move(route)) {
  // "/routes//trace" names no route.
  if (requestingRoute.globalRouteId.value_or("").empty())
    refuseInput(kNoRouteId);
}

std::shared_ptr<VXNSuccessResponse> VXServerRequestRouteTrace::successResponseForHTTPStatusCode(
    std::int64_t httpStatusCode,
    platform::Value responseDictionary) {
  auto response =
      std::make_shared<VXNRouteTraceSuccessResponse>(httpStatusCode, std::move(responseDictionary));
  response->globalRouteId = requestingRoute.globalRouteId;
  return response;
}

VXServerRequestSearchRoutes::VXServerRequestSearchRoutes(const VXNetworkRoutesSearchParameter& p)
    : VXTypedServerRequest("/routes/search", "POST", bodyForParameter(p)) {}

platform::Value VXServerRequestSearchRoutes::bodyForParameter(
    const VXNetworkRoutesSearchParameter& p) {
  platform::Value body = platform::Dictionary();
  body.set("nwLatitude", request_body::fixed(p.nwLocation.latitude, 6));
  body.set("nwLongitude", request_body::fixed(p.nwLocation.longitude, 6));
  body.set("seLatitude", request_body::fixed(p.seLocation.latitude, 6));
  body.set("seLongitude", request_body::fixed(p.seLocation.longitude, 6));
  body.set("startPoint", VXServerTools::stringForBOOL(p.startPoint));
  body.set("throughPoint", VXServerTools::stringForBOOL(p.throughPoint));
  body.set("endPoint", VXServerTools::stringForBOOL(p.endPoint));
  // Optional fields are tested for presence, so a minDistance of 0 that is set is still sent. For
  // page, resultsPerPage and sportType, 0 or less means unset: page 0 leaves "page" out, page 2
  // sends "2".
  if (p.junction)
    body.set("junction", *p.junction);
  if (p.page > 0)
    body.set("page", std::to_string(p.page));
  if (p.resultsPerPage > 0)
    body.set("perPage", std::to_string(p.resultsPerPage));
  if (p.minDistance)
    body.set("distanceMin", *p.minDistance);
  if (p.maxDistance)
    body.set("distanceMax", *p.maxDistance);
  if (p.minElevationGain)
    body.set("elevationGainMin", *p.minElevationGain);
  if (p.maxElevationGain)
    body.set("elevationGainMax", *p.maxElevationGain);
  if (p.sportType > 0)
    body.set("sportTypeId", std::to_string(p.sportType));
  return body;
}

// Only an empty route id is refused; rating and user id are sent as given, as text.
VXServerRequestRateRoute::VXServerRequestRateRoute(const std::string& routeId,
                                                   std::int32_t userRating,
                                                   std::int64_t userId)
    : VXTypedServerRequest(routePath(routeId, "/ratings"),
                           "POST",
                           platform::Dictionary{{"userId", std::to_string(userId)},
                                                {"rating", std::to_string(userRating)}}) {
  if (routeId.empty())
    refuseInput(kNoRouteId);
}

// The body reads the member and not the parameter, since id has been moved from by the time it
// runs.
VXServerRequestFlagRoute::VXServerRequestFlagRoute(std::string id) : routeId(std::move(id)) {
  requestURL = routePath(routeId, "/flag");
  requestHttpMethod = "POST";
  if (routeId.empty())
    refuseInput(kNoRouteId);
}

VXServerRequestUnflagRoute::VXServerRequestUnflagRoute(std::string id) : routeId(std::move(id)) {
  requestURL = routePath(routeId, "/unflag");
  requestHttpMethod = "POST";
  if (routeId.empty())
    refuseInput(kNoRouteId);
}

VXServerRequestGeolocationNames::VXServerRequestGeolocationNames(const std::string& searchText,
                                                                 const std::string& searchLanguage)
    : VXTypedServerRequest(
          "/geolocation/search",
          "POST",
          platform::Dictionary{{"name", searchText}, {"language", searchLanguage}}) {
  if (searchText.empty() || searchLanguage.empty())
    refuseInput("A place search needs a search text and a language.");
}

VXServerRequestIPLocation::VXServerRequestIPLocation()
    : VXTypedServerRequest("/locations/approximate", "GET", platform::Value()) {}
