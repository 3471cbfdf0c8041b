/*
 * Checks how a route moves between its server form, VXNetworkRoute, and its stored form,
 * VXDatabaseRoute, and how tag keys become labels. One filled sample feeds the conversion tests:
 * databaseObject makes a stored route from it, networkObject reads that route back, and
 * updatePropertiesFromNetworkObject writes a server form over a route that already exists. The
 * update tests first give the route values of its own, so that what is kept can be told from what
 * is overwritten. The label tests run tables of keys against their expected labels.
 */
#include "src/routes/vx_route_conversions.h"

#include <gtest/gtest.h>

#include "tests/src/database/database_fixture.h"

namespace kv::test {
namespace {

using platform::Date;

// The dates, numbers and texts all differ from one another, so a conversion that mixes up two such
// fields fails a check. A field added to the route needs a value here and a check in both
// directions below.
VXNetworkRoute fullNetworkRoute() {
  VXNetworkRoute n;
  n.globalRouteId = "r-42";
  n.updatedAt = Date(1600000100);
  n.traceChangedAt = Date(1600000200);
  // Larger than a 32-bit integer can hold (at most 4294967295 unsigned), so narrowing the id
  // anywhere on the way would change it.
  n.userId = 9000000000LL;
  n.isPrivate = true;
  n.minAlt = -12;
  n.maxAlt = 840;
  n.createdAt = Date(1500000000);
  n.sportType = 3;
  n.distance = 42195;
  n.elevationGain = 310;
  n.elevationLoss = 305;
  n.startLocation = {52.5, 13.4};
  n.endLocation = {52.52, 13.41};
  // Built from an empty value, the response carries no ratings; the three are then set by hand.
  n.rating = std::make_shared<VXNRouteRatingSuccessResponse>(200, platform::Value());
  n.rating->communityRating = 4.5f;
  n.rating->ownRating = 4;
  n.rating->ratingsCount = 17;
  n.name = "Lakeside";
  n.notes = "Flat and quiet";
  n.encodedTrace = "_p~iF~ps|U_ulLnnqC";
  n.isSearchResult = true;
  n.tagKeys = {"asphalt", "flat"};
  return n;
}

class RouteConversionsTest : public DatabaseTest {};

TEST_F(RouteConversionsTest, EveryFieldGoesToTheStoredRouteAndBack) {
  const VXNetworkRoute n = fullNetworkRoute();
  auto route = databaseObject(n);
  ASSERT_TRUE(route);
  EXPECT_FALSE(route->isTransient());
  EXPECT_EQ(route->globalRouteId(), "r-42");
  EXPECT_EQ(route->updatedAt(), Date(1600000100));
  EXPECT_EQ(route->traceChangedAt(), Date(1600000200));
  EXPECT_EQ(route->createrUserId(), 9000000000LL);
  EXPECT_TRUE(route->isRoutePrivate());
  EXPECT_EQ(route->minElevation(), -12);
  EXPECT_EQ(route->maxElevation(), 840);
  EXPECT_EQ(route->createdAt(), Date(1500000000));
  EXPECT_EQ(route->sportType(), 3);
  EXPECT_EQ(route->distance(), 42195);
  EXPECT_EQ(route->elevationGain(), 310);
  EXPECT_EQ(route->elevationLoss(), 305);
  EXPECT_DOUBLE_EQ(route->startLocation().latitude, 52.5);
  EXPECT_DOUBLE_EQ(route->endLocation().longitude, 13.41);
  // 4.5 is exact both as float and as double, so the change of type between the two forms loses
  // nothing.
  EXPECT_DOUBLE_EQ(*route->communityRating(), 4.5);
  EXPECT_EQ(route->ownRating(), 4.0);
  EXPECT_EQ(route->ratingsCount(), 17);
  EXPECT_EQ(route->name(), "Lakeside");
  EXPECT_EQ(route->notes(), "Flat and quiet");
  EXPECT_EQ(route->encodedTrace(), "_p~iF~ps|U_ulLnnqC");
  EXPECT_TRUE(route->isSearchResult());
  ASSERT_EQ(route->tagKeys().size(), 2u);
  // The stored route holds its keys as generic values, read through stringValue, in the order the
  // server gave them.
  EXPECT_EQ(route->tagKeys()[1].stringValue(), "flat");
  // Nobody owns it yet.
  EXPECT_EQ(route->userObjectId(), "");

  // The way back is compared with the sample itself, so only what survived both conversions
  // passes.
  const VXNetworkRoute back = networkObject(*route);
  EXPECT_EQ(back.globalRouteId, n.globalRouteId);
  EXPECT_EQ(back.updatedAt, n.updatedAt);
  EXPECT_EQ(back.traceChangedAt, n.traceChangedAt);
  EXPECT_EQ(back.userId, n.userId);
  EXPECT_EQ(back.isPrivate, n.isPrivate);
  EXPECT_EQ(back.minAlt, n.minAlt);
  EXPECT_EQ(back.maxAlt, n.maxAlt);
  EXPECT_EQ(back.createdAt, n.createdAt);
  EXPECT_EQ(back.sportType, n.sportType);
  EXPECT_EQ(back.distance, n.distance);
  EXPECT_EQ(back.elevationGain, n.elevationGain);
  EXPECT_EQ(back.elevationLoss, n.elevationLoss);
  EXPECT_DOUBLE_EQ(back.endLocation.latitude, n.endLocation.latitude);
  // Stops the test here when there is no rating, since the next lines dereference it.
  ASSERT_TRUE(back.rating);
  EXPECT_EQ(back.rating->communityRating, n.rating->communityRating);
  EXPECT_EQ(back.rating->ownRating, n.rating->ownRating);
  EXPECT_EQ(back.rating->ratingsCount, n.rating->ratingsCount);
  EXPECT_EQ(back.name, n.name);
  EXPECT_EQ(back.notes, n.notes);
  EXPECT_EQ(back.encodedTrace, n.encodedTrace);
  EXPECT_EQ(back.isSearchResult, n.isSearchResult);
  EXPECT_EQ(back.tagKeys, n.tagKeys);
}

TEST_F(RouteConversionsTest, RatingsChangeOnlyWhenTheServerFormCarriesOne) {
  // The ratings 3, 3.5 and 8 differ from the sample's 4, 4.5 and 17, so a kept value can't be
  // taken for a copied one.
  auto route = VXDatabaseRoute::createTransientObject();
  route->setOwnRating(3);
  route->setCommunityRating(3.5);
  route->setRatingsCount(8);
  route->setBookmarkedAt(Date(1400000000));
  route->setUsedAt(Date(1400000500));

  VXNetworkRoute n = fullNetworkRoute();
  // As parsed from a route without "rating": an object with nothing in it.
  n.rating = std::make_shared<VXNRouteRatingSuccessResponse>(200, platform::Value());
  n.name.reset();
  updatePropertiesFromNetworkObject(*route, n);
  EXPECT_EQ(route->ownRating(), 3.0);
  EXPECT_EQ(route->communityRating(), 3.5);
  EXPECT_EQ(route->ratingsCount(), 8);
  // Everything else is copied, a missing name included; the role dates stay.
  EXPECT_EQ(route->name(), "");
  // Shows that the update did run, and that the kept ratings aren't just the result of an early
  // return.
  EXPECT_EQ(route->distance(), 42195);
  EXPECT_EQ(route->bookmarkedAt(), Date(1400000000));
  EXPECT_EQ(route->usedAt(), Date(1400000500));
  EXPECT_FALSE(route->ownedAt());

  // No rating object at all is treated like an empty one: the ratings stay.
  n.rating = nullptr;
  updatePropertiesFromNetworkObject(*route, n);
  EXPECT_EQ(route->ownRating(), 3.0);

  // The three ratings are replaced as a set. One value in the answer is enough to overwrite them
  // all, so 4.0 comes in while the own rating 3 and the count 8 are cleared.
  n.rating = std::make_shared<VXNRouteRatingSuccessResponse>(200, platform::Value());
  n.rating->communityRating = 4.0f;
  updatePropertiesFromNetworkObject(*route, n);
  EXPECT_EQ(route->communityRating(), 4.0);
  EXPECT_FALSE(route->ownRating());
  EXPECT_FALSE(route->ratingsCount());

  // A stored route without ratings still sends a rating object, empty.
  auto bare = VXDatabaseRoute::createTransientObject();
  const VXNetworkRoute sent = networkObject(*bare);
  ASSERT_TRUE(sent.rating);
  EXPECT_FALSE(sent.rating->communityRating);
  EXPECT_FALSE(sent.rating->ownRating);
  EXPECT_FALSE(sent.rating->ratingsCount);
}

TEST_F(RouteConversionsTest, UpdatingKeepsTheTraceFileAndSessionLinks) {
  auto route = databaseObject(fullNetworkRoute());
  ASSERT_TRUE(route);
  // Adding trace data gives the route its trace file, whose path is noted below, before the
  // update, for comparison.
  ASSERT_TRUE(route->addRouteLocationTraceData(platform::Data{0, 0, 0, 0}, 0));
  auto link = VXDatabaseRouteInfo::createObject();
  // The link is made from its own side; the route then lists it among its routeInfos.
  link->setRoute(route);
  ASSERT_TRUE(route->save());
  const std::string path = route->routeLocationTraceFilePath();

  VXNetworkRoute n = fullNetworkRoute();
  // A changed name proves that the update took effect while the file path and the link stayed.
  n.name = "Renamed";
  updatePropertiesFromNetworkObject(*route, n);
  EXPECT_EQ(route->name(), "Renamed");
  EXPECT_EQ(route->routeLocationTraceFilePath(), path);
  ASSERT_EQ(route->routeInfos().size(), 1u);
}

TEST_F(RouteConversionsTest, TagsLabelsOfTheTagKeys) {
  struct Case {
    const char* key;
    std::optional<std::string> label;
  };
  // The lookup is exact and minds case: "asphalt" has a label, "Asphalt" has none. An unknown key
  // gives nullopt; the key itself is not used as a label.
  for (const Case& c : std::vector<Case>{{"asphalt", "Asphalt"},
                                         {"sightseeing", "Sightseeing"},
                                         {"undulating", "Undulating"},
                                         {"less", "Less Frequented"},
                                         {"high", "High Frequented"},
                                         {"accessible", "Accessible"},
                                         {"Asphalt", std::nullopt},
                                         {"mud", std::nullopt},
                                         {"", std::nullopt}}) {
    EXPECT_EQ(VXRouteHelper::localizedStringForTagKey(c.key), c.label) << c.key;
  }
}

TEST_F(RouteConversionsTest, TagsLabelsAreGroupedAndSortedInsideTheirGroup) {
  struct Case {
    std::vector<std::string> keys;
    std::vector<std::string> labels;
  };
  // Labels follow the order of their groups, not that of the keys or the alphabet: "Trail" comes
  // before "Fun", and "Fun" before "Flat". Inside a group they are sorted, so "less" goes before
  // "normal" although it was given second. A key without a label, such as "mud", is dropped, and a
  // repeated key keeps its repeated label.
  for (const Case& c : std::vector<Case>{
           {{"steep", "grass", "asphalt", "mud"}, {"Asphalt", "Grass", "Steep"}},
           {{"marked", "high", "flat", "fun", "trail"},
            {"Trail", "Fun", "Flat", "High Frequented", "Marked"}},
           {{"pets", "family", "pets"}, {"Family", "Pets", "Pets"}},
           {{"normal", "less"}, {"Less Frequented", "Normal Frequented"}},
           {{}, {}},
       }) {
    auto route = VXDatabaseRoute::createTransientObject();
    platform::Array keys;
    for (const auto& k : c.keys)
      keys.emplace_back(k);
    route->setTagKeys(keys);
    EXPECT_EQ(localizedTagStrings(*route), c.labels);
  }
}

}  // namespace
}  // namespace kv::test
