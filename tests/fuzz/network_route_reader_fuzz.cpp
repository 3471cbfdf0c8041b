// The route readers (sync, search, trace, rating) on arbitrary bodies.
#include "src/network/objects/route.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// Feeds one decoded body to the route readers in turn and checks what the sync and search
// responses hold. Both pass through the same helper, which accepts absent routes but no null route
// or missing rating.
void checkRoutes(const std::optional<std::vector<std::shared_ptr<VXNetworkRoute>>>& routes) {
  if (!routes)
    return;
  for (const auto& route : *routes) {
    kv::fuzz::check(route != nullptr, "null route");
    kv::fuzz::check(route->rating != nullptr, "route without rating");
  }
}

}  // namespace

int kvFuzz_network_route_reader(const std::uint8_t* data, std::size_t size) {
  platform::Value body = kv::fuzz::jsonBody(data, size);
  VXNRouteSyncSuccessResponse sync(200, body);
  checkRoutes(sync.routes);
  // An empty sync must leave routes absent; one that is not empty may do either.
  kv::fuzz::check(!sync.isEmpty || !sync.routes, "empty sync with routes");
  VXNRouteSearchSuccessResponse search(200, body);
  checkRoutes(search.routes);
  if (search.routes) {
    for (const auto& route : *search.routes)
      kv::fuzz::check(route->isSearchResult, "search result not marked");
  }
  VXNRouteTraceSuccessResponse trace(200, body);
  VXNRouteRatingSuccessResponse rating(200, body);
  // The result is dropped: any return value will do.
  VXNetworkRoute::networkRouteFromResponseDictionary(body);
  return 0;
}
