/*
 * Runs route syncs against a scripted server and checks what each kind of answer does to stored
 * routes, their role dates, trace files, the trace memory cache and the user's last sync date. The
 * usual path is to build a JSON answer from directory and entry, register it, run syncAndWait and
 * read the routes back from the database. Recorded notifications tell finished, failed and dropped
 * syncs apart. One test hands an answer straight to the apply step, with a callback that places
 * the logout at an exact point.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/foundation/app_home.h"
#include "platform/foundation/application.h"
#include "tests/src/routes/route_module_fixture.h"

namespace kv::test {
namespace {

using platform::Date;

// The entries text is pasted between the brackets as it is, so callers join several entries with
// commas, and an empty string gives an empty list.
std::string directory(const std::string& name, const std::string& entries) {
  return R"({"name": ")" + name + R"(", "entries": [)" + entries + "]}";
}
// Times come in as seconds and go out as whole milliseconds: 1600000000 becomes 1600000000000. A
// time that is not given leaves its key out of the object instead of writing a null.
std::string entry(const std::string& id,
                  std::optional<double> created,
                  std::optional<double> deleted = std::nullopt) {
  std::string text = R"({"routeId": ")" + id + R"(")";
  if (created)
    text += R"(, "createdAt": )" + std::to_string(static_cast<std::int64_t>(*created * 1000));
  if (deleted)
    text += R"(, "deletedAt": )" + std::to_string(static_cast<std::int64_t>(*deleted * 1000));
  return text + "}";
}

class RouteSyncTest : public RouteModuleTest {
 protected:
  // Both arguments are raw JSON list contents, so several items need commas between them. The
  // fixed "now" is in milliseconds and comes back as Date(1700000500) when a sync stores it as the
  // user's last sync date.
  void answerSync(const std::string& routes, const std::string& directories = "") {
    server.post(routesApi("/routes/sync"),
                Reply::json(R"({"now": 1700000500000, "routes": [)" + routes +
                            R"(], "routeDirectories": [)" + directories + "]}"));
  }
  // A stored route of the user with a trace file, its trace also in the memory cache.
  std::shared_ptr<VXDatabaseRoute> routeWithTrace(const std::string& id) {
    auto route = storedRoute(id);
    // EXPECT instead of ASSERT, because a fatal assertion returns without a value and so cannot be
    // used in a function that returns one.
    EXPECT_TRUE(route->addRouteLocationTraceData(routeTraceBytes(2), 2));
    EXPECT_TRUE(route->save());
    sharedRouteTraceCache()->setObject(
        VXRoutesTraceLoader::identifierForGlobalRouteId(id),
        platform::Value(std::make_shared<VXDatabaseRouteLocationTrace>(routeTraceBytes(2), 2)));
    return route;
  }
  // Reads the route afresh and returns an empty string once it is gone, so a test that expects a
  // removal has to fetch the path before the sync.
  std::string tracePathOf(const std::string& id) {
    auto route = userRoute(id);
    return route ? platform::expandTilde(route->routeLocationTraceFilePath()) : std::string();
  }
  size_t requestsTo(const std::string& path) { return server.requestsTo(routesApi(path)).size(); }
};

TEST_F(RouteSyncTest, AnEmptyAnswerKeepsTheRoutesAndTheSentDate) {
  storedRoute("r1");
  user->setLastRouteSyncCompletedAt(Date(1650000000));
  ASSERT_TRUE(user->save());
  // Two ways to say that nothing changed: a 204 without a body, and a 200 with an empty route
  // list. The second carries a newer "now", yet the user's date must stay. Both passes use the
  // same user, so the second also shows that the first left the date alone.
  for (const Reply& reply :
       {Reply::withStatus(204), Reply::json(R"({"now": 1700000500000, "routes": []})")}) {
    server.post(routesApi("/routes/sync"), reply);
    std::vector<std::string> seen;
    auto tokens = record(
        seen, {kNotifyRouteSyncForCurrentUserWillStart, kNotifyRouteSyncForCurrentUserFinished});
    ASSERT_TRUE(syncAndWait());
    EXPECT_EQ(seen, (std::vector<std::string>{kNotifyRouteSyncForCurrentUserWillStart,
                                              kNotifyRouteSyncForCurrentUserFinished}));
    EXPECT_EQ(user->lastRouteSyncCompletedAt(), Date(1650000000));
    // The request carries the user's stored date in milliseconds, as a string: 1650000000 seconds
    // become "1650000000000".
    EXPECT_EQ(server.lastRequest().json()["routesUpdatedAt"].stringValue(), "1650000000000");
    EXPECT_TRUE(userRoute("r1"));
    EXPECT_FALSE(routes->isSyncing());
  }
}

TEST_F(RouteSyncTest, TwoCallsInARowStartOneRequest) {
  server.post(routesApi("/routes/sync"), Reply::withStatus(204));
  routes->syncRoutesForCurrentUser();
  EXPECT_TRUE(routes->isSyncing());
  // This second call comes while the first sync is still running, so the server must see one
  // request in total.
  ASSERT_TRUE(syncAndWait());
  EXPECT_EQ(requestsTo("/routes/sync"), 1u);
}

TEST_F(RouteSyncTest, NobodyLoggedInSyncsNothing) {
  // A global id of 0 counts as nobody logged in, even though the user object still exists in the
  // database.
  user->setGlobalId(0);
  ASSERT_TRUE(user->save());
  routes->syncRoutesForCurrentUser();
  routes->applicationWillEnterForeground();
  EXPECT_FALSE(routes->isSyncing());
  EXPECT_FALSE(routes->bookmarkedRoutesForCurrentUser());
  // Runs whatever is waiting on the main loop, so that a request put off until later would still
  // show up in the count.
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(RouteSyncTest, NewAndChangedRoutesWithTheirDirectories) {
  // The traces served here have 6 and 4 points while the stored one of r1 has 2, so the counts at
  // the end tell a fetched trace from the old one.
  server.get(routesApi("/routes/r1/trace"), Reply::json(traceAnswer(routeTraceBytes(6), 6)));
  server.get(routesApi("/routes/r3/trace"), Reply::json(traceAnswer(routeTraceBytes(4), 4)));
  auto r1 = routeWithTrace("r1");
  const std::string oldFile = tracePathOf("r1");
  ASSERT_TRUE(std::filesystem::exists(oldFile));
  storedRoute("r2");
  // A session that followed r3 before this phone stored it.
  auto link = VXDatabaseRouteInfo::createObject();
  link->setGlobalRouteId("r3");
  ASSERT_TRUE(link->save());

  // One answer mixes the cases: r1 is known and changed, r3 is new, and a third route has no id.
  // The bookmark entry of r1 was deleted before it was created, so it sets the date; its used
  // entry was deleted after, so it leaves no used date. The entries for "zz" and for the empty id
  // match no stored route and must not disturb the others.
  answerSync(routeJson("r1", "Renamed", R"(, "traceChangedAt": 1650000000000)") + "," +
                 routeJson("r3", "New one") + "," + routeJson("", "No id"),
             directory("bookmarked", entry("r1", 1600000000, 1500000000) + "," +
                                         entry("zz", 1600000000) + "," + entry("", 1600000000)) +
                 "," + directory("owned", entry("r3", 1610000000)) + "," +
                 directory("used", entry("r1", 1600000000, 1620000000)));
  ASSERT_TRUE(syncAndWait());

  auto changed = userRoute("r1");
  ASSERT_TRUE(changed);
  EXPECT_EQ(changed->name(), "Renamed");
  EXPECT_EQ(changed->traceChangedAt(), Date(1650000000));
  EXPECT_EQ(changed->bookmarkedAt(), Date(1600000000));
  EXPECT_FALSE(changed->usedAt());
  // The old trace is gone from the memory cache.
  EXPECT_FALSE(sharedRouteTraceCache()->objectForKey("router1"));

  auto added = userRoute("r3");
  ASSERT_TRUE(added);
  EXPECT_EQ(added->name(), "New one");
  EXPECT_EQ(added->ownedAt(), Date(1610000000));
  EXPECT_EQ(added->userObjectId(), user->objectId());
  // Fetches the link again by its object id to see what the sync stored. The result is tested
  // twice, once for the lookup itself and once for the object inside it.
  auto again = VXDatabaseRouteInfo::findByObjectId(link->objectId());
  ASSERT_TRUE(again && *again);
  auto bound = (*again)->route();
  ASSERT_TRUE(bound);
  EXPECT_EQ(bound->objectId(), added->objectId());
  EXPECT_EQ((*again)->globalRouteId(), "r3");

  // A route no entry names keeps its role.
  EXPECT_EQ(userRoute("r2")->bookmarkedAt(), Date(1500000000));
  // Two clocks are at work: the user's date is the server's "now", 1700000500000 ms read as
  // 1700000500 s, while the finish time comes from the phone's clock.
  EXPECT_EQ(user->lastRouteSyncCompletedAt(), Date(1700000500));
  EXPECT_EQ(routes->lastTimeRouteSyncFinished(), Date(clock->now()));

  // The new and the changed route get their traces as files; the memory cache stays out.
  ASSERT_TRUE(waitFor([&] {
    return userRoute("r1")->routeLocationTraceCount() == 6 &&
           userRoute("r3")->routeLocationTraceCount() == 4;
  }));
  EXPECT_TRUE(std::filesystem::exists(tracePathOf("r3")));
  EXPECT_EQ(requestsTo("/routes/r2/trace"), 0u);
  EXPECT_FALSE(sharedRouteTraceCache()->objectForKey("router3"));
}

TEST_F(RouteSyncTest, ARouteThatLosesEveryRoleIsRemovedWithItsTraceFile) {
  routeWithTrace("r4");
  const std::string file = tracePathOf("r4");
  // Stored without a role date, so only the search result mark sets r5 apart from a route that has
  // lost its roles.
  auto kept = storedRoute("r5", std::nullopt);
  kept->setSearchResult(true);
  ASSERT_TRUE(kept->save());
  // Deleted at 1600000000 is later than created at 1500000000, so the bookmark is cleared. That
  // leaves r4 without a role, and both the route and its file go.
  answerSync("", directory("bookmarked", entry("r4", 1500000000, 1600000000)));
  ASSERT_TRUE(syncAndWait());
  EXPECT_FALSE(userRoute("r4"));
  EXPECT_FALSE(std::filesystem::exists(file));
  // A stored copy of a search result without roles stays.
  EXPECT_TRUE(userRoute("r5"));
}

TEST_F(RouteSyncTest, DirectoryEntriesSetOrClearTheirRoleDate) {
  // The two times go into the bookmark entry; expected is the bookmark date after the sync, with
  // nullopt for a cleared one.
  struct Case {
    const char* what;
    std::optional<double> created, deleted;
    std::optional<Date> expected;
  };
  // The bookmark date a stored route starts with; an entry without dates must leave it as it is.
  const Date before(1500000000);
  // The entry clears the date only when its deletion is strictly later than its creation, or when
  // it has a deletion alone. One second later, 1600000001 against 1600000000, clears it; at equal
  // times the creation wins and becomes the date.
  for (const Case& c : std::vector<Case>{
           {"deleted after created", 1600000000, 1600000001, std::nullopt},
           {"deleted at the same time", 1600000000, 1600000000, Date(1600000000)},
           {"deleted before created", 1600000000, 1590000000, Date(1600000000)},
           {"only created", 1610000000, std::nullopt, Date(1610000000)},
           {"only deleted", std::nullopt, 1600000000, std::nullopt},
           {"no dates", std::nullopt, std::nullopt, before},
       }) {
    SCOPED_TRACE(c.what);
    auto route = storedRoute("d1");
    storedRoute("keeper");  // the entries never empty the list of a test
    // The owned entry gives d1 a second role. Without it, the cases that clear the bookmark would
    // remove the route and there would be nothing left to check.
    answerSync("", directory("bookmarked", entry("d1", c.created, c.deleted)) + "," +
                       directory("owned", entry("d1", 1400000000)));
    ASSERT_TRUE(syncAndWait());
    auto after = userRoute("d1");
    ASSERT_TRUE(after);
    EXPECT_EQ(after->bookmarkedAt(), c.expected);
    // Both routes are deleted so that the next case starts from a new d1 with the initial bookmark
    // date.
    ASSERT_TRUE(after->deleteObject());
    ASSERT_TRUE(userRoute("keeper")->deleteObject());
  }
}

TEST_F(RouteSyncTest, AFailedSyncChangesNothing) {
  storedRoute("r1");
  user->setLastRouteSyncCompletedAt(Date(1650000000));
  ASSERT_TRUE(user->save());
  server.post(routesApi("/routes/sync"), Reply::json(R"({"error": "boom"})", 500));
  std::vector<platform::Value> failures;
  // An observer of its own instead of record, because the test needs the object sent with the
  // notification and not just its name.
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      kNotifyRouteSyncForCurrentUserFailed, nullptr,
      [&](const platform::Notification& n) { failures.push_back(notifications::userObject(n)); });
  EXPECT_FALSE(syncAndWait());
  ASSERT_EQ(failures.size(), 1u);
  auto error = failures[0].asObjectOf<VXRouteModuleError>();
  ASSERT_TRUE(error);
  EXPECT_FALSE(routes->isSyncing());
  // Date(0) means that no sync has finished yet; a failed one must not count as finished.
  EXPECT_EQ(routes->lastTimeRouteSyncFinished(), Date(0));
  EXPECT_EQ(user->lastRouteSyncCompletedAt(), Date(1650000000));
  EXPECT_TRUE(userRoute("r1"));
}

// A plain signed request of another module.
class OtherModuleRequest : public VXServerOperation {
 public:
  OtherModuleRequest() : VXServerOperation("/other", "GET", platform::Value()) {}
};

TEST_F(RouteSyncTest, LogoutDuringTheRequestDropsTheAnswerAndSparesOtherRequests) {
  answerSync(routeJson("r9", "Never stored"), directory("bookmarked", entry("r9", 1600000000)));
  // The delay keeps the answer on its way while the logout is posted. Its content is valid and
  // bookmarks r9, so r9 can only be missing if the answer was dropped.
  server.on("POST", routesApi("/routes/sync"),
            Reply::json(R"({"now": 1700000500000, "routes": [)" + routeJson("r9", "Never stored") +
                        R"(], "routeDirectories": [)" +
                        directory("bookmarked", entry("r9", 1600000000)) + "]}")
                .delay(0.3));
  server.get(routesApi("/other"), Reply::json("{}"));
  std::vector<std::string> seen;
  auto tokens =
      record(seen, {kNotifyRouteSyncForCurrentUserFinished, kNotifyRouteSyncForCurrentUserFailed});
  routes->syncRoutesForCurrentUser();
  bool otherAnswered = false;
  // Both callbacks set the flag, so the wait below ends whether the request succeeds or fails.
  engine->queueRequest<VXNSuccessResponse>(
      std::make_shared<OtherModuleRequest>(), [&](const auto&) { otherAnswered = true; },
      [&](const auto&) { otherAnswered = true; });
  ASSERT_TRUE(server.waitForRequests(1, 10));
  notifications::postNotificationName(kNotifyVXUserModuleUserLoggedOut);
  EXPECT_FALSE(routes->isSyncing());
  ASSERT_TRUE(waitFor([&] { return otherAnswered; }));
  // Gives late callbacks a chance to run before the checks: after a logout the sync may report
  // neither success nor failure.
  platform::RunLoop::main().runUntilIdle();
  EXPECT_TRUE(seen.empty());
  EXPECT_FALSE(userRoute("r9"));
}

TEST_F(RouteSyncTest, AnAnswerAppliedAfterLogoutWritesNothing) {
  VXNRouteSyncSuccessResponse answer(200, platform::Value::dictionary({{"now", 1700000500000LL}}));
  auto route = std::make_shared<VXNetworkRoute>();
  route->globalRouteId = "r8";
  answer.routes = std::vector<std::shared_ptr<VXNetworkRoute>>{route};
  // Counts how often the apply step asks whether it is still wanted: the first call gives 1 and
  // true, later ones 2 or more and false.
  int asked = 0;
  // Still wanted for the first look only: the user logs out while the routes are written.
  auto queued =
      VXRouteModule::applyRouteSyncResponse(answer, user->objectId(), [&] { return ++asked == 1; });
  EXPECT_TRUE(queued.empty());
  EXPECT_FALSE(userRoute("r8"));
  // Nothing unsaved is left behind for a later save to store.
  ASSERT_TRUE(storedRoute("other"));
  EXPECT_FALSE(userRoute("r8"));
}

TEST_F(RouteSyncTest, ReturningToTheForegroundSyncsAfterTwelveHours) {
  server.post(routesApi("/routes/sync"), Reply::withStatus(204));
  ASSERT_TRUE(syncAndWait());
  ASSERT_EQ(requestsTo("/routes/sync"), 1u);
  // Twelve hours are 43200 seconds, and the limit itself does not count: after exactly 43200
  // nothing starts, after 43201 a sync does. The second return is posted as the system
  // notification instead of a direct call, which also shows that the module listens for it.
  clock->advance(43200);
  routes->applicationWillEnterForeground();
  EXPECT_FALSE(routes->isSyncing());
  clock->advance(1);
  platform::NotificationCenter::defaultCenter().post(
      platform::kUIApplicationWillEnterForegroundNotification);
  EXPECT_TRUE(routes->isSyncing());
  ASSERT_TRUE(waitFor([&] { return !routes->isSyncing(); }));

  // After a logout the next return syncs however recent the last sync was.
  notifications::postNotificationName(kNotifyVXUserModuleUserLoggedOut);
  routes->applicationWillEnterForeground();
  EXPECT_TRUE(routes->isSyncing());
  ASSERT_TRUE(waitFor([&] { return !routes->isSyncing(); }));
  // The three requests are the first sync, the one after twelve hours and the one after the
  // logout.
  EXPECT_EQ(requestsTo("/routes/sync"), 3u);
}

}  // namespace
}  // namespace kv::test
