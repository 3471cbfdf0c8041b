/*
 * Follows a route from its property values to its trace file and its links with sessions. The
 * fixture fills a route, checks the same values again and builds binary traces for the tests. Some
 * tests close the database stack and set it up again, so that values come from the store and not
 * from loaded objects. Route traces live in files beside the store, which is why the tests check
 * both the records and the file system.
 */
#include "src/database/objects/vx_database_route.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "platform/foundation/app_home.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/database/traces/vx_trace_file_system.h"
#include "tests/src/database/database_fixture.h"

namespace kv::test {
namespace {

using namespace platform;

class VXDatabaseRouteTest : public DatabaseTest {
 protected:
  // Keep this in step with expectFilled, which expects exactly these values. The six dates all
  // differ, as do the two elevation limits and the two ratings, so a mapping that swaps neighbours
  // is noticed.
  static void fill(VXDatabaseRoute& r) {
    r.setGlobalRouteId("route-77");
    r.setUpdatedAt(Date(10));
    r.setTraceChangedAt(Date(11));
    r.setCreaterUserId(99);
    r.setRoutePrivate(true);
    r.setMinElevation(-5);
    r.setMaxElevation(900);
    r.setCreatedAt(Date(12));
    r.setSportType(3);
    r.setDistance(42195);
    r.setElevationGain(300);
    r.setElevationLoss(280);
    r.setStartLocation({48.3, 14.3});
    r.setEndLocation({48.4, 14.5});
    r.setCommunityRating(4.5);
    r.setOwnRating(4.0);
    r.setRatingsCount(12);
    r.setName("Danube loop");
    r.setNotes("flat");
    r.setEncodedTrace("_p~iF~ps|U");
    r.setSearchResult(true);
    r.setBookmarkedAt(Date(13));
    r.setOwnedAt(Date(14));
    r.setUsedAt(Date(15));
    r.setTagKeys(Array{Value("river"), Value("flat")});
  }
  // Serves transient, reloaded and copied routes alike, so one list of expectations covers every
  // direction of copying.
  static void expectFilled(const VXDatabaseRoute& r) {
    EXPECT_EQ(r.globalRouteId(), "route-77");
    EXPECT_EQ(r.updatedAt(), Date(10));
    EXPECT_EQ(r.traceChangedAt(), Date(11));
    EXPECT_EQ(r.createrUserId(), 99);
    EXPECT_TRUE(r.isRoutePrivate());
    EXPECT_EQ(r.minElevation(), -5);
    EXPECT_EQ(r.maxElevation(), 900);
    EXPECT_EQ(r.createdAt(), Date(12));
    EXPECT_EQ(r.sportType(), 3);
    EXPECT_EQ(r.distance(), 42195);
    EXPECT_EQ(r.elevationGain(), 300);
    EXPECT_EQ(r.elevationLoss(), 280);
    EXPECT_EQ(r.startLocation(), (Coordinate2D{48.3, 14.3}));
    EXPECT_EQ(r.endLocation(), (Coordinate2D{48.4, 14.5}));
    EXPECT_EQ(r.communityRating(), 4.5);
    EXPECT_EQ(r.ownRating(), 4.0);
    EXPECT_EQ(r.ratingsCount(), 12);
    EXPECT_EQ(r.name(), "Danube loop");
    EXPECT_EQ(r.notes(), "flat");
    EXPECT_EQ(r.encodedTrace(), "_p~iF~ps|U");
    EXPECT_TRUE(r.isSearchResult());
    EXPECT_EQ(r.bookmarkedAt(), Date(13));
    EXPECT_EQ(r.ownedAt(), Date(14));
    EXPECT_EQ(r.usedAt(), Date(15));
    EXPECT_EQ(r.tagKeys(), (Array{Value("river"), Value("flat")}));
  }
  // A route trace as the server sends it: a count, then 20-byte big-endian records (longitude,
  // latitude and elevation floats, ascent and descent shorts, distance int).
  static Data routeTrace(int points) {
    Data out;
    auto put = [&](std::uint32_t v, int bytes) {
      // Writes the highest byte first: a count of 3 in four bytes becomes 0, 0, 0, 3, and 300 in
      // two bytes becomes 1, 44.
      for (int i = bytes - 1; i >= 0; --i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    auto putFloat = [&](float f) {
      std::uint32_t bits;
      // Copies the bit pattern of the float; a cast to an integer would convert the number
      // instead.
      std::memcpy(&bits, &f, 4);
      put(bits, 4);
    };
    put(static_cast<std::uint32_t>(points), 4);
    for (int i = 0; i < points; ++i) {
      putFloat(14.0f);
      putFloat(48.0f + i * 0.001f);
      putFloat(300.0f);
      put(static_cast<std::uint32_t>(i), 2);
      put(0, 2);
      // Distance grows by 100 per point, so the third point lies at 200.
      put(static_cast<std::uint32_t>(i * 100), 4);
    }
    return out;
  }
};

TEST_F(VXDatabaseRouteTest, StoredFromATransientRouteWithEveryValueButUserAndTrace) {
  auto transient = VXDatabaseRoute::createTransientObject();
  fill(*transient);
  expectFilled(*transient);
  auto stored = VXDatabaseRoute::createObjectFromTransientObject(*transient);
  ASSERT_TRUE(stored);
  ASSERT_FALSE(stored->isTransient());
  ASSERT_TRUE(stored->save());
  // The id is kept as text because the object belongs to the stack that is dropped next.
  const std::string id = stored->objectId();
  dropStack();
  ASSERT_TRUE(VXDatabase::setupDatabaseStackWithDatabaseClasses(VXDatabaseClassesUsed()));
  auto again = found(VXDatabaseRoute::findByObjectId(id));
  ASSERT_TRUE(again);
  expectFilled(*again);
  // Neither the user nor a trace was set on the transient route, and storing it must not invent
  // them.
  EXPECT_EQ(again->userObjectId(), "");
  EXPECT_EQ(again->routeTrace(), nullptr);

  // And back: a transient copy carries the 24 mapped values and the two ends.
  auto copy = again->transientCopy();
  ASSERT_TRUE(copy->isTransient());
  expectFilled(*copy);
}

// The bookmark flag has no setter call here: it is true exactly while a bookmark date is set, and
// clearing the date clears it.
TEST_F(VXDatabaseRouteTest, FlagsFollowTheirDates) {
  auto r = VXDatabaseRoute::createObject();
  EXPECT_FALSE(r->isBookmarked());
  EXPECT_FALSE(r->isRoutePrivate());
  r->setBookmarkedAt(Date(1));
  EXPECT_TRUE(r->isBookmarked());
  r->setBookmarkedAt(std::nullopt);
  EXPECT_FALSE(r->isBookmarked());
}

TEST_F(VXDatabaseRouteTest, TraceFileIsNamedAfterTheRouteAndReadBack) {
  auto r = VXDatabaseRoute::createObject();
  ASSERT_TRUE(r->addRouteLocationTraceData(routeTrace(3), 3));
  const std::string path = r->routeLocationTraceFilePath();
  // A search that may only match at position 0 is a prefix test: the stored path starts with the
  // home shorthand, not with an absolute folder.
  ASSERT_EQ(path.rfind("~", 0), 0u) << path;
  EXPECT_NE(path.find(VXTraceFileSystem::traceFilenameForSessionWithObjectId(r->objectId(),
                                                                             "route_trace")),
            std::string::npos);
  EXPECT_EQ(r->routeLocationTraceCount(), 3u);

  auto a = r->routeTrace();
  auto b = r->routeTrace();
  ASSERT_TRUE(a && b);
  // Each call builds a new trace object, so callers must not compare traces by pointer.
  EXPECT_NE(a, b);
  ASSERT_TRUE(a->routeLocations());
  EXPECT_EQ(a->routeLocations()->size(), 3u);
  auto points = r->locationsByReadingRouteLocationTraceFromDisk();
  ASSERT_TRUE(points);
  EXPECT_FLOAT_EQ((*points)[2]->routeDistance(), 200.0f);

  // Two sessions following one route share its one file.
  auto first = VXDatabaseRouteInfo::createObject();
  auto second = VXDatabaseRouteInfo::createObject();
  first->setRoute(r);
  second->setRoute(r);
  // Compares the paths because the trace objects themselves differ on every call.
  EXPECT_EQ(first->route()->routeTrace()->filePath(), second->route()->routeTrace()->filePath());

  // The file system functions do not expand the tilde, so it has to be replaced before the file
  // can be found.
  const auto file = std::filesystem::path(expandTilde(path));
  ASSERT_TRUE(std::filesystem::exists(file));
  // Deleting the route takes its trace file along.
  ASSERT_TRUE(r->deleteObject());
  EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(VXDatabaseRouteTest, DamagedOrMissingTraceFileGivesNoPoints) {
  auto r = VXDatabaseRoute::createObject();
  Data data = routeTrace(4);
  // Four points make 4 + 4 * 20 = 84 bytes; 77 remain, so the count still promises four records
  // but the last has only 13 bytes.
  data.resize(data.size() - 7);  // cut inside the last record
  // Storing does not check the contents, so the damage shows up only on reading, and then no
  // points are returned at all, not even the three whole ones.
  ASSERT_TRUE(r->addRouteLocationTraceData(data, 4));
  EXPECT_FALSE(r->locationsByReadingRouteLocationTraceFromDisk());
  EXPECT_EQ(r->routeTrace()->routeLocations(), nullptr);
  // Without a file there is no trace object either, unlike the damaged case above, where the
  // object exists but has no locations.
  r->deleteAllTraceFiles();
  EXPECT_EQ(r->routeTrace(), nullptr);
  EXPECT_EQ(r->routeLocationTraceCount(), 0u);
  EXPECT_FALSE(r->routeLocationTraceData());
}

TEST_F(VXDatabaseRouteTest, SessionLinkKeepsTheRouteAndItsServerId) {
  auto a = VXDatabaseRoute::createObject();
  a->setGlobalRouteId("A");
  auto b = VXDatabaseRoute::createObject();
  b->setGlobalRouteId("B");
  auto link = VXDatabaseRouteInfo::createObject();
  link->setRoute(a);
  EXPECT_EQ(link->route(), a);
  // Linking another route moves the link: the server id changes to B, and a no longer lists it
  // among its route infos.
  link->setRoute(b);
  EXPECT_EQ(link->route(), b);
  EXPECT_EQ(link->globalRouteId(), "B");
  ASSERT_TRUE(link->save());
  ASSERT_EQ(b->routeInfos().size(), 1u);
  EXPECT_EQ(b->routeInfos()[0]->objectId(), link->objectId());
  EXPECT_TRUE(a->routeInfos().empty());

  // A route the device does not store: the id stays when no route is linked.
  auto fresh = VXDatabaseRouteInfo::createObject();
  fresh->setGlobalRouteId("remote-only");
  // Clearing the link must not wipe the id, which is all that is known of a route that is not
  // stored here.
  fresh->setRoute(nullptr);
  EXPECT_EQ(fresh->globalRouteId(), "remote-only");
  EXPECT_EQ(fresh->route(), nullptr);
}

}  // namespace
}  // namespace kv::test
