/*
 * Checks how starting and stopping a session turns a route into one of the user's stored routes,
 * and how a route id crosses between a stored session and its network form. The tests start
 * sessions through the fixture's module, then read back the stored route, the session's link to it
 * and the recorded change notifications. The last test starts no session in the module: it calls
 * the two write methods on one session object, and its later steps rely on the link left by the
 * earlier ones.
 */
#include <gtest/gtest.h>

#include "src/network/objects/session.h"
#include "tests/src/routes/route_module_fixture.h"

namespace kv::test {
namespace {

using platform::Date;

class RouteSessionTest : public RouteModuleTest {
 protected:
  void startWith(const std::shared_ptr<VXDatabaseRoute>& route) {
    auto p = parameters();
    p->setValue(kStartKeySelectedRoute, route);
    module->startSessionWithParameters(p);
    ASSERT_TRUE(module->currentSession());
  }
  // A null list counts as zero, so a user without a list and one with an empty list look the same
  // to the tests.
  size_t userRouteCount() {
    auto all = user->routes();
    return all ? all->size() : 0;
  }
};

TEST_F(RouteSessionTest, ASearchResultBecomesTheUsersStoredRouteAndIsCompletedAtStop) {
  auto result = VXDatabaseRoute::createTransientObject();
  result->setGlobalRouteId("s1");
  result->setName("Found");
  result->setSearchResult(true);
  startWith(result);
  auto stored = userRoute("s1");
  ASSERT_TRUE(stored);
  EXPECT_FALSE(stored->isTransient());
  EXPECT_EQ(stored->name(), "Found");
  auto session = module->currentSession();
  auto link = session->routeInfo();
  ASSERT_TRUE(link && link->route());
  // The link has to point at the stored copy, not at the transient search result that was passed
  // in.
  EXPECT_EQ(link->route()->objectId(), stored->objectId());
  EXPECT_FALSE(stored->usedAt());

  // Moving the clock between start and stop tells the two moments apart: the used date can only
  // match if it is taken at the stop.
  clock.advance(60);
  std::vector<std::string> changed;
  auto tokens = record(changed, {kNotifyRoutesDataChanged});
  module->stopSession();
  EXPECT_EQ(userRoute("s1")->usedAt(), Date(clock->now()));
  EXPECT_EQ(changed.size(), 1u);
  // The completed route is in the user's list.
  auto used = routes->usedRoutesForCurrentUser();
  ASSERT_TRUE(used);
  ASSERT_EQ(used->size(), 1u);
}

TEST_F(RouteSessionTest, AStoredRouteIsLinkedWithoutACopy) {
  auto route = storedRoute("r1");
  startWith(route);
  // Still one route, the one stored above; a copy made at the start would give 2.
  EXPECT_EQ(userRouteCount(), 1u);
  auto link = module->currentSession()->routeInfo();
  ASSERT_TRUE(link->route());
  EXPECT_EQ(link->route()->objectId(), route->objectId());
  EXPECT_EQ(link->globalRouteId(), "r1");
}

TEST_F(RouteSessionTest, ASessionWithoutRouteLinksNothing) {
  std::vector<std::string> changed;
  auto tokens = record(changed, {kNotifyRoutesDataChanged});
  startWith(nullptr);
  module->stopSession();
  EXPECT_EQ(userRouteCount(), 0u);
  EXPECT_TRUE(changed.empty());
}

TEST_F(RouteSessionTest, TheRouteIdTravelsWithTheSessionBothWays) {
  auto route = storedRoute("r1");
  auto session = VXDatabaseSession::createObject();
  ASSERT_TRUE(session->save());

  VXNetworkSession out;
  routes->writeDatabaseObject(session, out);
  // The session has no link yet, so the optional stays unset instead of holding an empty id.
  EXPECT_FALSE(out.globalRouteId);

  // Server to phone: a stored route is bound, an unknown one keeps its id.
  VXNetworkSession in;
  in.globalRouteId = "r9";
  routes->writeNetworkObject(in, session);
  EXPECT_FALSE(session->routeInfo()->route());
  EXPECT_EQ(session->routeInfo()->globalRouteId(), "r9");
  routes->writeDatabaseObject(session, out);
  EXPECT_EQ(out.globalRouteId, "r9");

  in.globalRouteId = "r1";
  routes->writeNetworkObject(in, session);
  ASSERT_TRUE(session->routeInfo()->route());
  EXPECT_EQ(session->routeInfo()->route()->objectId(), route->objectId());
  routes->writeDatabaseObject(session, out);
  EXPECT_EQ(out.globalRouteId, "r1");

  // A session without a route id on the server keeps its link.
  in.globalRouteId.reset();
  routes->writeNetworkObject(in, session);
  EXPECT_EQ(session->routeInfo()->globalRouteId(), "r1");
}

}  // namespace
}  // namespace kv::test
