/*
 * Builds route objects and the results of the route calls from decoded JSON. Each response
 * constructor first moves the body into the base class and then reads it through
 * this->responseDictionary, because the parameter of the same name has been moved from by then.
 * Search and sync share one list reader, which builds each route through the route factory, and
 * the factory in turn reuses the rating response for the nested rating. Lookups that find nothing
 * leave optional fields unset, so a partial body still gives a usable result.
 */
#include "src/network/objects/route.h"

#include <utility>

#include "src/network/objects/parsing.h"

using network::objectForKey;

namespace {

// The routes of a list, in order; elements that are no route object are skipped.
std::vector<std::shared_ptr<VXNetworkRoute>> routesOf(const platform::Array& list,
                                                      bool searchResults) {
  std::vector<std::shared_ptr<VXNetworkRoute>> routes;
  routes.reserve(list.size());
  // The result can be shorter than the list: [{}, null, 5] gives one route, because even an empty
  // object makes a route, with its fields at their defaults.
  for (const platform::Value& element : list) {
    auto route = VXNetworkRoute::networkRouteFromResponseDictionary(element);
    if (!route)
      continue;
    route->isSearchResult = searchResults;
    routes.push_back(std::move(route));
  }
  return routes;
}

// A missing list and a list without elements count as the same here; callers that must tell them
// apart have to test the pointer themselves.
bool isEmptyList(const platform::Array* list) {
  return !list || list->empty();
}

}  // namespace

VXNRouteRatingSuccessResponse::VXNRouteRatingSuccessResponse(std::int64_t httpStatusCode,
                                                             platform::Value responseDictionary)
    : VXNSuccessResponse(httpStatusCode, std::move(responseDictionary)) {
  const platform::Value* rating = network::dictionaryAt(this->responseDictionary, "rating");
  // An empty rating object is treated like a missing one, and all three values stay unset.
  if (!rating || rating->count() == 0)
    return;
  communityRating = network::floatFrom(objectForKey(*rating, "average"));
  ratingsCount = network::int32From(objectForKey(*rating, "count"));
  ownRating = network::int32From(objectForKey(*rating, "own"));
}

std::shared_ptr<VXNetworkRoute> VXNetworkRoute::networkRouteFromResponseDictionary(
    const platform::Value& d) {
  if (!d.isDictionary())
    return nullptr;
  auto route = std::make_shared<VXNetworkRoute>();
  route->globalRouteId = network::stringFrom(objectForKey(d, "id"));
  route->updatedAt = network::timestampFrom(objectForKey(d, "updatedAt"));
  route->traceChangedAt = network::timestampFrom(objectForKey(d, "traceChangedAt"));
  // The fields with value_or(0) cannot show whether the server sent 0 or nothing. The optional
  // fields further down keep that difference, so minAlt 0 is distinct from a missing minAlt.
  route->sportType = network::int32From(objectForKey(d, "sportTypeId")).value_or(0);
  route->distance = network::int32From(objectForKey(d, "distance")).value_or(0);
  route->elevationGain = network::int32From(objectForKey(d, "elevationGain")).value_or(0);
  route->elevationLoss = network::int32From(objectForKey(d, "elevationLoss")).value_or(0);
  route->startLocation = {network::doubleFrom(objectForKey(d, "latitude")).value_or(0),
                          network::doubleFrom(objectForKey(d, "longitude")).value_or(0)};
  // Each coordinate falls back on its own: with only "endLatitude" 47.5 sent, the end location is
  // 47.5, 0.
  route->endLocation = {network::doubleFrom(objectForKey(d, "endLatitude")).value_or(0),
                        network::doubleFrom(objectForKey(d, "endLongitude")).value_or(0)};
  // The rating constructor looks up "rating" itself, so it needs the whole route object and not
  // the nested part. The 200 only fills the status of the base class, since this rating has no
  // HTTP answer of its own.
  route->rating = std::make_shared<VXNRouteRatingSuccessResponse>(200, d);
  route->name = network::stringFrom(objectForKey(d, "name"));
  route->notes = network::stringFrom(objectForKey(d, "description"));
  route->encodedTrace = network::stringFrom(objectForKey(d, "encodedTrace"));
  route->userId = network::int64From(objectForKey(d, "userId"));
  route->isPrivate = network::boolFrom(objectForKey(d, "isPrivate"));
  route->minAlt = network::int32From(objectForKey(d, "minAlt"));
  route->maxAlt = network::int32From(objectForKey(d, "maxAlt"));
  route->createdAt = network::timestampFrom(objectForKey(d, "createdAt"));
  // The order of these keys fixes the order of tagKeys; a missing array adds nothing and the next
  // one follows directly.
  for (const char* key : {"additionalTagsArray", "frequentedTagsArray", "profileTagsArray",
                          "recommendedTagsArray", "surfaceTagsArray"}) {
    addRouteTagKeysToArray(route->tagKeys, objectForKey(d, key));
  }
  return route;
}

void VXNetworkRoute::addRouteTagKeysToArray(std::vector<std::string>& tags,
                                            const platform::Value* list) {
  if (!list || !list->isArray())
    return;
  for (const platform::Value& element : list->asArray()) {
    // Numbers become text and nested containers are skipped, so ["a", 7, []] appends "a" and "7".
    if (auto text = network::stringFrom(&element))
      tags.push_back(std::move(*text));
  }
}

VXNetworkRouteDirectoriesEntry::VXNetworkRouteDirectoriesEntry(const platform::Value& d)
    : globalRouteId(network::stringFrom(objectForKey(d, "routeId"))),
      createdAt(network::timestampFrom(objectForKey(d, "createdAt"))),
      deletedAt(network::timestampFrom(objectForKey(d, "deletedAt"))) {}

VXNRouteSearchSuccessResponse::VXNRouteSearchSuccessResponse(std::int64_t httpStatusCode,
                                                             platform::Value responseDictionary)
    : VXNSuccessResponse(httpStatusCode, std::move(responseDictionary)) {
  totalCount = network::int32From(objectForKey(this->responseDictionary, "totalCount"));
  const platform::Array* list = network::arrayAt(this->responseDictionary, "routes");
  // Only the raw list is tested: a list such as [5] is not empty, so routes is set but holds no
  // elements.
  if (!isEmptyList(list))
    routes = routesOf(*list, true);
}

VXNRouteSyncSuccessResponse::VXNRouteSyncSuccessResponse(std::int64_t httpStatusCode,
                                                         platform::Value responseDictionary)
    : VXNSuccessResponse(httpStatusCode, std::move(responseDictionary)) {
  // No content: nothing changed since the last sync.
  if (httpStatusCode == 204) {
    // This return comes before "now" is read, so after a 204 lastRouteSyncCompletedAt stays unset.
    // An answer with another status and two empty lists also sets isEmpty, but keeps the time it
    // was sent.
    isEmpty = true;
    return;
  }
  const platform::Value& d = this->responseDictionary;
  lastRouteSyncCompletedAt = network::timestampFrom(objectForKey(d, "now"));
  const platform::Array* list = network::arrayAt(d, "routes");
  const platform::Array* directories = network::arrayAt(d, "routeDirectories");
  if (isEmptyList(list) && isEmptyList(directories)) {
    isEmpty = true;
    return;
  }
  // At least one list has elements here, so routes is always set from this point on. With
  // directories alone it holds an empty vector, not nullopt.
  routes = list ? routesOf(*list, false) : std::vector<std::shared_ptr<VXNetworkRoute>>();
  if (!directories)
    return;
  for (const platform::Value& directory : *directories) {
    if (!directory.isDictionary())
      continue;
    // A fresh vector for each directory lets it be moved out below without carrying entries into
    // the next one.
    std::vector<VXNetworkRouteDirectoriesEntry> entries;
    if (const platform::Array* items = network::arrayAt(directory, "entries")) {
      entries.reserve(items->size());
      for (const platform::Value& item : *items) {
        if (item.isDictionary())
          entries.emplace_back(item);
      }
    }
    // An unset name equals none of the words, so the entries of an unnamed or unknown directory
    // are dropped. A known directory without entries sets its field to an empty vector, while one
    // that was not sent leaves it unset. If a name occurs twice, the later directory replaces the
    // earlier one.
    const auto name = network::stringIfString(objectForKey(directory, "name"));
    if (name == "bookmarked")
      bookmarkedRouteEntries = std::move(entries);
    else if (name == "owned")
      ownedRouteEntries = std::move(entries);
    else if (name == "used")
      usedRouteEntries = std::move(entries);
  }
}

VXNRouteTraceSuccessResponse::VXNRouteTraceSuccessResponse(std::int64_t httpStatusCode,
                                                           platform::Value responseDictionary)
    : VXNSuccessResponse(httpStatusCode, std::move(responseDictionary)) {
  if (httpStatusCode == 204)
    return;
  const platform::Value& d = this->responseDictionary;
  const platform::Value* trace = network::dictionaryAt(d, "routeTrace");
  if (trace && trace->count() > 0) {
    if (auto text = network::stringFrom(objectForKey(*trace, "trace")))
      gpsTraceData = VXNetworkHelper::dataForBase64String(*text);
    version = network::int32From(objectForKey(*trace, "version"));
    count = network::int32From(objectForKey(*trace, "count"));
  }
  // This time sits beside "routeTrace", not inside it, so it is read even when the trace is
  // missing or empty.
  traceUpdatedAt = network::timestampFrom(objectForKey(d, "traceUpdatedAt"));
}
