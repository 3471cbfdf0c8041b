#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/date.h"
#include "src/network/client/requests/vx_typed_server_request.h"
#include "src/network/client/vx_server_operation.h"
#include "src/network/objects/geolocation.h"
#include "src/network/objects/route.h"
#include "src/network/objects/route_search_parameter.h"

// The route and place requests. Route ids come from outside and stay one path component.

// POST /routes/sync: what changed since the last completed route sync.
class VXServerRequestRouteSync : public VXTypedServerRequest<VXNRouteSyncSuccessResponse> {
 public:
  explicit VXServerRequestRouteSync(std::optional<platform::Date> lastRouteSyncCompletedAt);
};

// GET /routes/<id>/trace. The answer carries the asked route's id, whatever it holds.
class VXServerRequestRouteTrace : public VXServerOperation {
 public:
  explicit VXServerRequestRouteTrace(VXNetworkRoute route);
  std::shared_ptr<VXNSuccessResponse> successResponseForHTTPStatusCode(
      std::int64_t httpStatusCode,
      platform::Value responseDictionary) override;

  VXNetworkRoute requestingRoute;
};

// POST /routes/search with the search parameter.
class VXServerRequestSearchRoutes : public VXTypedServerRequest<VXNRouteSearchSuccessResponse> {
 public:
  explicit VXServerRequestSearchRoutes(const VXNetworkRoutesSearchParameter& parameter);
  // The search body: corners and point flags always, the rest only when set.
  static platform::Value bodyForParameter(const VXNetworkRoutesSearchParameter& parameter);
};

// POST /routes/<id>/ratings.
class VXServerRequestRateRoute : public VXTypedServerRequest<VXNRouteRatingSuccessResponse> {
 public:
  VXServerRequestRateRoute(const std::string& routeId,
                           std::int32_t userRating,
                           std::int64_t userId);
};

// POST /routes/<id>/flag, no body.
class VXServerRequestFlagRoute : public VXServerOperation {
 public:
  explicit VXServerRequestFlagRoute(std::string routeId);
  std::string routeId;
};

// POST /routes/<id>/unflag, no body.
class VXServerRequestUnflagRoute : public VXServerOperation {
 public:
  explicit VXServerRequestUnflagRoute(std::string routeId);
  std::string routeId;
};

// POST /geolocation/search. Refused without a text or a language.
class VXServerRequestGeolocationNames
    : public VXTypedServerRequest<VXNGeolocationNamesSuccessResponse> {
 public:
  VXServerRequestGeolocationNames(const std::string& searchText, const std::string& searchLanguage);
};

// GET /locations/approximate.
class VXServerRequestIPLocation : public VXTypedServerRequest<VXNIPLocationSuccessResponse> {
 public:
  VXServerRequestIPLocation();
};
