/*
 * Checks how route JSON becomes route objects and how the route search parameter survives copying,
 * archiving and storing. The first test parses single routes through the factory; the second
 * covers the sync, search, trace and rating responses, with most of its attention on when a list
 * is unset and when it is merely empty. The last tests take the search parameter through an
 * archive and through the user defaults. Those defaults are shared state, so the test that uses
 * them clears its key before and after.
 */
#include "src/network/objects/route.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "src/network/objects/route_search_parameter.h"
#include "tests/src/network/objects/json_fixture.h"

namespace {

using kv::test::json;
using platform::Date;
using Tags = std::vector<std::string>;

// Pairs a route body with the checks for it. The loop asserts that a route came back before
// calling check, so the lambdas can take a reference and need no null test.
struct RouteCase {
  const char* name;
  const char* json;
  std::function<void(const VXNetworkRoute&)> check;
};

TEST(RouteTest, ReadsOneRoute) {
  const RouteCase cases[] = {
      {"full route",
       R"({"id": 4711, "updatedAt": 1500, "traceChangedAt": "2500", "userId": 9, "isPrivate": true,
           "minAlt": 120, "maxAlt": 480.9, "createdAt": 1000, "sportTypeId": 3, "distance": 4200,
           "elevationGain": 310, "elevationLoss": 305, "latitude": 47.07, "longitude": 15.44,
           "endLatitude": "47.1", "endLongitude": 15.5, "name": "Schlossberg", "description": "Up",
           "encodedTrace": "_p~iF~ps|U", "rating": {"average": 4.5, "own": 4, "count": 12}})",
       [](const VXNetworkRoute& r) {
         // The id is kept as text, so the JSON number 4711 becomes "4711".
         EXPECT_EQ(r.globalRouteId, "4711");
         EXPECT_EQ(r.updatedAt, Date(1.5));
         // A date may also arrive as text: "2500" is read as 2500 ms, which is 2.5 s.
         EXPECT_EQ(r.traceChangedAt, Date(2.5));
         EXPECT_EQ(r.userId, 9);
         EXPECT_EQ(r.isPrivate, true);
         EXPECT_EQ(r.minAlt, 120);
         EXPECT_EQ(r.maxAlt, 480);
         EXPECT_EQ(r.createdAt, Date(1.0));
         EXPECT_EQ(r.sportType, 3);
         EXPECT_EQ(r.distance, 4200);
         EXPECT_EQ(r.elevationGain, 310);
         EXPECT_EQ(r.elevationLoss, 305);
         // The extra parentheses are needed: the macro would otherwise split its arguments at the
         // comma inside the braces.
         EXPECT_EQ(r.startLocation, (platform::Coordinate2D{47.07, 15.44}));
         EXPECT_EQ(r.endLocation, (platform::Coordinate2D{47.1, 15.5}));
         EXPECT_EQ(r.name, "Schlossberg");
         // The JSON key "description" ends up in notes.
         EXPECT_EQ(r.notes, "Up");
         EXPECT_EQ(r.encodedTrace, "_p~iF~ps|U");
         EXPECT_EQ(r.rating->communityRating, 4.5f);
         EXPECT_EQ(r.rating->ownRating, 4);
         EXPECT_EQ(r.rating->ratingsCount, 12);
         // The rating is itself a response object; built as part of a route it gets status 200,
         // though the body holds no status.
         EXPECT_EQ(r.rating->httpStatusCode, 200);
         // The factory leaves the flag off; the search response is what turns it on for its
         // routes.
         EXPECT_FALSE(r.isSearchResult);
         EXPECT_FALSE(r.staticMapUrl.has_value());
       }},
      {"missing keys: optional ones unset, numbers 0, rating present but empty", R"({"id": "r-1"})",
       [](const VXNetworkRoute& r) {
         EXPECT_EQ(r.globalRouteId, "r-1");
         // Presence is tested, not value, so a 0 or false filled in for a missing key would fail.
         EXPECT_FALSE(r.userId || r.isPrivate || r.minAlt || r.maxAlt || r.createdAt);
         EXPECT_FALSE(r.updatedAt || r.traceChangedAt || r.name || r.notes || r.encodedTrace);
         EXPECT_EQ(r.sportType, 0);
         EXPECT_EQ(r.distance, 0);
         EXPECT_EQ(r.endLocation, (platform::Coordinate2D{0, 0}));
         // The rating exists even when its key is missing, so callers find empty fields rather
         // than a null pointer.
         ASSERT_NE(r.rating, nullptr);
         EXPECT_FALSE(r.rating->communityRating || r.rating->ownRating || r.rating->ratingsCount);
         EXPECT_TRUE(r.tagKeys.empty());
       }},
      {"tag arrays appended in order, duplicates kept, non-lists ignored",
       R"({"surfaceTagsArray": ["B", "A"], "additionalTagsArray": ["A"], "profileTagsArray": "P",
           "recommendedTagsArray": [{}, "R"]})",
       [](const VXNetworkRoute& r) {
         // The result follows a fixed order of the lists, not their order in the body: A from the
         // additional tags, R from the recommended ones, then B and A from the surface tags. The
         // object among the recommended tags is skipped, and the profile tags add nothing because
         // they are a text, not a list.
         EXPECT_EQ(r.tagKeys, (Tags{"A", "R", "B", "A"}));
       }},
      {"empty rating object and wrong kinds",
       R"({"id": [1], "rating": {}, "distance": 9e99, "elevationGain": -1e99, "isPrivate": "yes",
           "latitude": null, "name": 7})",
       [](const VXNetworkRoute& r) {
         // An array cannot become text, so the id stays unset, while the number 7 given as a name
         // does turn into "7".
         EXPECT_FALSE(r.globalRouteId.has_value());
         EXPECT_FALSE(r.rating->ratingsCount.has_value());
         // Numbers outside the 32-bit range are clamped to the nearer end, here the upper one and
         // below the lower one.
         EXPECT_EQ(r.distance, 2147483647);
         EXPECT_EQ(r.elevationGain, -2147483647 - 1);
         EXPECT_EQ(r.isPrivate, true);
         EXPECT_EQ(r.startLocation.latitude, 0);
         EXPECT_EQ(r.name, "7");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto route = VXNetworkRoute::networkRouteFromResponseDictionary(json(c.json));
    ASSERT_NE(route, nullptr);
    c.check(*route);
  }
  // A body that is not an object gives a null pointer, unlike an object with no known keys, which
  // gives a blank route.
  EXPECT_EQ(VXNetworkRoute::networkRouteFromResponseDictionary(json("[]")), nullptr);
  EXPECT_EQ(VXNetworkRoute::networkRouteFromResponseDictionary(json("null")), nullptr);
}

TEST(RouteTest, SyncSearchAndTraceAnswers) {
  struct Case {
    const char* name;
    int status;
    const char* json;
    std::function<void(const VXNRouteSyncSuccessResponse&)> check;
  };
  const Case syncs[] = {
      {"204 is an empty sync", 204, "",
       [](const auto& r) {
         EXPECT_TRUE(r.isEmpty);
         EXPECT_FALSE(r.routes || r.lastRouteSyncCompletedAt);
       }},
      {"empty lists", 200, R"({"now": 1500, "routes": [], "routeDirectories": []})",
       [](const auto& r) {
         // Two empty lists count as an empty sync, yet the sync date is still read from the body.
         EXPECT_TRUE(r.isEmpty);
         EXPECT_EQ(r.lastRouteSyncCompletedAt, Date(1.5));
         // In an empty sync even the routes list stays unset, although the body has one.
         EXPECT_FALSE(r.routes || r.bookmarkedRouteEntries || r.ownedRouteEntries ||
                      r.usedRouteEntries);
       }},
      {"one owned directory", 200,
       R"({"routes": [], "routeDirectories": [{"name": "owned", "entries": [
           {"routeId": "7", "createdAt": 1000}, {"routeId": 8, "deletedAt": 2000}, null]}]})",
       [](const auto& r) {
         EXPECT_FALSE(r.isEmpty);
         // The same empty routes list is set this time, because the directory makes the sync
         // non-empty. Code that reads routes must therefore tell unset from empty.
         ASSERT_TRUE(r.routes.has_value());
         EXPECT_TRUE(r.routes->empty());
         ASSERT_TRUE(r.ownedRouteEntries.has_value());
         // The null entry is dropped, leaving two of three.
         ASSERT_EQ(r.ownedRouteEntries->size(), 2u);
         EXPECT_EQ((*r.ownedRouteEntries)[0].globalRouteId, "7");
         EXPECT_EQ((*r.ownedRouteEntries)[0].createdAt, Date(1.0));
         EXPECT_FALSE((*r.ownedRouteEntries)[0].deletedAt.has_value());
         EXPECT_EQ((*r.ownedRouteEntries)[1].globalRouteId, "8");
         EXPECT_EQ((*r.ownedRouteEntries)[1].deletedAt, Date(2.0));
         EXPECT_FALSE(r.bookmarkedRouteEntries || r.usedRouteEntries);
       }},
      {"later directory of a name wins, unknown names and non-objects dropped", 200,
       R"({"routes": [null, 5, {"id": 1}], "routeDirectories": [
           {"name": "used", "entries": [{"routeId": "a"}]}, "x", {"name": "shared"},
           {"name": "used", "entries": [{"routeId": "b"}, {"routeId": "c"}]},
           {"name": "bookmarked"}]})",
       [](const auto& r) {
         // null and 5 are skipped, leaving the single object.
         ASSERT_EQ(r.routes->size(), 1u);
         EXPECT_FALSE((*r.routes)[0]->isSearchResult);
         // The second "used" directory replaces the first instead of adding to it: b and c remain
         // and a is gone.
         ASSERT_EQ(r.usedRouteEntries->size(), 2u);
         EXPECT_EQ((*r.usedRouteEntries)[0].globalRouteId, "b");
         // A directory without entries gives a list that is set but empty; one that never appears,
         // such as "owned" here, stays unset.
         EXPECT_TRUE(r.bookmarkedRouteEntries->empty());
         EXPECT_FALSE(r.ownedRouteEntries.has_value());
       }},
  };
  for (const auto& c : syncs) {
    SCOPED_TRACE(c.name);
    // An empty text in the table means no body at all, so it is passed as a null Value and never
    // reaches the JSON parser.
    c.check(VXNRouteSyncSuccessResponse(c.status, *c.json ? json(c.json) : platform::Value()));
  }

  VXNRouteSearchSuccessResponse search(200, json(R"({"routes": [null, {"id": 2}, "x"]})"));
  ASSERT_EQ(search.routes->size(), 1u);
  // Each route from a search is marked as a search result, which routes from a sync are not.
  EXPECT_TRUE((*search.routes)[0]->isSearchResult);
  EXPECT_FALSE(search.totalCount.has_value());
  EXPECT_EQ(VXNRouteSearchSuccessResponse(200, json(R"({"totalCount": "31"})")).totalCount, 31);
  // An empty search list reads as unset, so routes must be checked before it is dereferenced.
  EXPECT_FALSE(VXNRouteSearchSuccessResponse(200, json(R"({"routes": []})")).routes.has_value());

  VXNRouteTraceSuccessResponse trace(200, json(R"({"routeTrace": {"trace": "AAEC\nAw==",
      "version": 1, "count": 4, "traceUpdatedAt": 9000}, "traceUpdatedAt": 1500})"));
  // The literal is raw, so \n reaches the JSON parser as an escape and becomes a line break within
  // the Base64 text. Decoding skips it: AAEC gives 0, 1, 2 and Aw== gives 3.
  EXPECT_EQ(trace.gpsTraceData, (platform::Data{0, 1, 2, 3}));
  EXPECT_EQ(trace.version, 1);
  EXPECT_EQ(trace.count, 4);
  // The date beside routeTrace counts (1500 ms), not the 9000 inside it.
  EXPECT_EQ(trace.traceUpdatedAt, Date(1.5));
  VXNRouteTraceSuccessResponse inside(200, json(R"({"routeTrace": {"traceUpdatedAt": 9000}})"));
  // The inner date is not used as a fallback either.
  EXPECT_FALSE(inside.traceUpdatedAt.has_value());
  VXNRouteTraceSuccessResponse empty(204, platform::Value());
  EXPECT_FALSE(empty.gpsTraceData || empty.version || empty.traceUpdatedAt);

  VXNRouteRatingSuccessResponse rated(200, json(R"({"rating": {"average": "3.5"}})"));
  EXPECT_EQ(rated.communityRating, 3.5f);
  EXPECT_FALSE(rated.ownRating.has_value());
}

TEST(RouteSearchParameterTest, DefaultsCopiesAndArchive) {
  VXNetworkRoutesSearchParameter fresh;
  EXPECT_EQ(fresh.page, 1);
  EXPECT_EQ(fresh.resultsPerPage, 10);
  EXPECT_TRUE(fresh.startPoint && fresh.endPoint && !fresh.throughPoint);
  EXPECT_EQ(fresh.junction, "AND");
  EXPECT_FALSE(fresh.minDistance || fresh.maxDistance || fresh.minElevationGain ||
               fresh.maxElevationGain);

  auto copy = fresh.copy();
  copy.junction = "OR";
  copy.page = 4;
  // Changing the copy must leave the source alone, including its optional text.
  EXPECT_EQ(fresh.junction, "AND");
  EXPECT_EQ(fresh.page, 1);

  VXNetworkRoutesSearchParameter p;
  // These coordinates are multiples of 1/8, which binary floating point holds exactly, so the
  // comparisons after the round trip can be exact.
  p.nwLocation = {48.25, 16.25};
  p.seLocation = {48.125, 16.5};
  p.minDistance = 0;  // a set bound of 0 stays a bound
  p.maxElevationGain = 300;
  p.sportType = 3;
  p.page = 2;
  p.throughPoint = true;
  // Unset differs from the default "AND", so this shows that reading an archive does not put the
  // default back.
  p.junction = std::nullopt;
  auto data = p.archivedData();
  ASSERT_TRUE(data.has_value());
  auto back = VXNetworkRoutesSearchParameter::unarchive(*data);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->nwLocation, p.nwLocation);
  EXPECT_EQ(back->seLocation, p.seLocation);
  EXPECT_EQ(back->minDistance, 0);
  // An unset bound must not come back as 0, since 0 is a real bound.
  EXPECT_FALSE(back->maxDistance.has_value());
  EXPECT_FALSE(back->minElevationGain.has_value());
  EXPECT_EQ(back->maxElevationGain, 300);
  EXPECT_EQ(back->sportType, 3);
  EXPECT_EQ(back->page, 2);
  EXPECT_EQ(back->resultsPerPage, 10);
  EXPECT_TRUE(back->throughPoint);
  EXPECT_FALSE(back->junction.has_value());

  // Bytes that are no archive give no parameter instead of a default one; falling back to defaults
  // is left to loadFromUserDefaults.
  EXPECT_FALSE(VXNetworkRoutesSearchParameter::unarchive(platform::Data{1, 2, 3}).has_value());
}

TEST(RouteSearchParameterTest, UserDefaults) {
  auto defaults = platform::UserDefaults::standardUserDefaults();
  // The store is shared and may outlive a run, so a leftover value would hide the case where
  // nothing is stored.
  defaults->removeObjectForKey(kVXFRoutesSearchParameterUserDefaultsKey);
  // Nothing stored: the defaults, stored for the next time.
  auto first = VXNetworkRoutesSearchParameter::loadFromUserDefaults();
  EXPECT_EQ(first.page, 1);
  // Loading has a side effect: it writes the defaults it returns.
  EXPECT_TRUE(defaults->dataForKey(kVXFRoutesSearchParameterUserDefaultsKey).has_value());

  first.sportType = 7;
  first.maxDistance = 5000;
  first.saveToUserDefaults();
  auto second = VXNetworkRoutesSearchParameter::loadFromUserDefaults();
  EXPECT_EQ(second.sportType, 7);
  EXPECT_EQ(second.maxDistance, 5000);

  // Unreadable data is replaced by the defaults.
  defaults->setObject(platform::Data{'x'}, kVXFRoutesSearchParameterUserDefaultsKey);
  // 0 is the default; the 7 saved earlier was overwritten by the unreadable byte.
  EXPECT_EQ(VXNetworkRoutesSearchParameter::loadFromUserDefaults().sportType, 0);
  // Removes what the load just stored, so that later users of the store start without it.
  defaults->removeObjectForKey(kVXFRoutesSearchParameterUserDefaultsKey);
}

}  // namespace
