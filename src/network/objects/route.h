#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/date.h"
#include "platform/foundation/value.h"
#include "platform/location/location.h"
#include "src/network/objects/response.h"

// The rating of a route: the answer of the rate call, and the part of every route
// object read from its "rating".
class VXNRouteRatingSuccessResponse : public VXNSuccessResponse {
 public:
  VXNRouteRatingSuccessResponse(std::int64_t httpStatusCode, platform::Value responseDictionary);

  std::optional<float> communityRating;
  std::optional<std::int32_t> ownRating;
  std::optional<std::int32_t> ratingsCount;
};

// A stored course as the server describes it.
struct VXNetworkRoute {
  // A route from one JSON object; nullptr for anything else.
  static std::shared_ptr<VXNetworkRoute> networkRouteFromResponseDictionary(
      const platform::Value& dictionary);
  // Appends the elements of list to tags when list is an array.
  static void addRouteTagKeysToArray(std::vector<std::string>& tags, const platform::Value* list);

  // "id" as text (a number as its decimal text).
  std::optional<std::string> globalRouteId;
  std::optional<platform::Date> updatedAt;
  std::optional<platform::Date> traceChangedAt;
  std::optional<std::int64_t> userId;
  std::optional<bool> isPrivate;
  std::optional<std::int32_t> minAlt;
  std::optional<std::int32_t> maxAlt;
  std::optional<platform::Date> createdAt;
  std::int64_t sportType = 0;
  std::int32_t distance = 0;  // metres
  std::int32_t elevationGain = 0;
  std::int32_t elevationLoss = 0;
  platform::Coordinate2D startLocation;
  platform::Coordinate2D endLocation;
  // Always present once parsed; its values stay unset without "rating".
  std::shared_ptr<VXNRouteRatingSuccessResponse> rating;
  std::optional<std::string> name;
  std::optional<std::string> notes;
  std::optional<std::string> staticMapUrl;  // for the consumer
  std::optional<std::string> encodedTrace;  // encoded polyline
  bool isSearchResult = false;
  // The five tag arrays appended in order, duplicates kept.
  std::vector<std::string> tagKeys;
};

// One membership of a route in a route directory.
struct VXNetworkRouteDirectoriesEntry {
  VXNetworkRouteDirectoriesEntry() = default;
  explicit VXNetworkRouteDirectoriesEntry(const platform::Value& dictionary);

  std::optional<std::string> globalRouteId;
  std::optional<platform::Date> createdAt;
  std::optional<platform::Date> deletedAt;
};

// POST /routes/search: one page of results.
class VXNRouteSearchSuccessResponse : public VXNSuccessResponse {
 public:
  VXNRouteSearchSuccessResponse(std::int64_t httpStatusCode, platform::Value responseDictionary);

  std::optional<std::int32_t> totalCount;
  // Unset when "routes" is missing or empty.
  std::optional<std::vector<std::shared_ptr<VXNetworkRoute>>> routes;
};

// POST /routes/sync: what changed since the last route sync. A 204 answer is an empty
// sync (isEmpty), never a missing result.
class VXNRouteSyncSuccessResponse : public VXNSuccessResponse {
 public:
  VXNRouteSyncSuccessResponse(std::int64_t httpStatusCode, platform::Value responseDictionary);

  std::optional<platform::Date> lastRouteSyncCompletedAt;
  bool isEmpty = false;
  std::optional<std::vector<std::shared_ptr<VXNetworkRoute>>> routes;
  std::optional<std::vector<VXNetworkRouteDirectoriesEntry>> bookmarkedRouteEntries;
  std::optional<std::vector<VXNetworkRouteDirectoriesEntry>> ownedRouteEntries;
  std::optional<std::vector<VXNetworkRouteDirectoriesEntry>> usedRouteEntries;
  // For the consumer.
  std::vector<std::string> routeIdsToRequestNewGPSTrace;
};

// GET /routes/<id>/trace. A 204 answer is a trace without bytes.
class VXNRouteTraceSuccessResponse : public VXNSuccessResponse {
 public:
  VXNRouteTraceSuccessResponse(std::int64_t httpStatusCode, platform::Value responseDictionary);

  // Set by the request to the id it asked for.
  std::optional<std::string> globalRouteId;
  // The location records of the route, as decoded from Base64.
  std::optional<platform::Data> gpsTraceData;
  std::optional<std::int32_t> version;
  std::optional<std::int32_t> count;
  std::optional<platform::Date> traceUpdatedAt;
};
