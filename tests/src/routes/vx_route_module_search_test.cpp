/*
 * Drives the route module against the loopback server double: paged search, ratings, flags and the
 * address of a static map. Tests that talk to the server register replies, start a call and run
 * the loop until a callback has come, then look at the requests, the stored routes and the
 * notifications. The module keeps the search between calls, that is its results and page count, so
 * loading more builds on the search before it, and a new search replaces both. Ratings and flags
 * are checked on the route passed in, on the user's stored copy, or on both.
 */
#include <gtest/gtest.h>

#include "src/framework/helpers/helper.h"
#include "tests/src/routes/route_module_fixture.h"

namespace kv::test {
namespace {

using platform::Date;

// The ids of the routes in order.
std::vector<std::string> idsOf(const std::vector<VXRouteModule::RoutePtr>& routes) {
  std::vector<std::string> ids;
  for (const auto& r : routes)
    ids.push_back(r->globalRouteId());
  return ids;
}
// Walks the held results in their own order, so tests can check positions as well as membership.
std::vector<std::string> idsOf(const VXRouteModule::SearchResults& results) {
  std::vector<std::string> ids;
  for (const auto& r : results)
    ids.push_back(r->globalRouteId());
  return ids;
}
// Both ends are included: range(21, 25) gives s21 to s25. A start beyond the end gives an empty
// list.
std::vector<std::string> range(int from, int to, const std::string& prefix = "s") {
  std::vector<std::string> ids;
  for (int i = from; i <= to; ++i)
    ids.push_back(prefix + std::to_string(i));
  return ids;
}

// The total is independent of the ids listed, so an answer can claim 12 matches while it carries a
// page of three.
std::string searchAnswer(int total,
                         const std::vector<std::string>& ids,
                         const std::string& name = "Route") {
  std::string routes;
  for (const auto& id : ids)
    routes += (routes.empty() ? "" : ",") + routeJson(id, name + " " + id);
  return R"({"totalCount": )" + std::to_string(total) + R"(, "routes": [)" + routes + "]}";
}

class RouteSearchTest : public RouteModuleTest {
 protected:
  struct Page {
    // -1 stands for "no answer yet"; 0 would not do, because a search without matches reports a
    // total of 0.
    std::int32_t total = -1;
    std::vector<std::string> all, fresh;
  };
  // Answers each search page from a catalogue of 25 routes, 10 a page.
  void serveCatalogue(int total = 25) {
    // The handler runs after this method has returned, so it captures the total by value. For page
    // 3 of 25 it lists from (3 - 1) * 10 + 1 = 21 to min(25, 30) = 25. The size of ten is fixed
    // here, whatever the filter asks for.
    server.on("POST", routesApi("/routes/search"), [total](const RecordedRequest& r) {
      const int page = std::stoi(r.json()["page"].stringValue());
      return Reply::json(
          searchAnswer(total, range((page - 1) * 10 + 1, std::min(total, page * 10))));
    });
  }
  // The completion writes through a reference, so the Page must still exist when the answer comes.
  // That is why search and more wait for the total before they return.
  VXRouteModule::SearchCompletion into(Page& page) {
    return [&page](std::int32_t total, const VXRouteModule::SearchResults& all,
                   const std::vector<VXRouteModule::RoutePtr>& fresh) {
      page.total = total;
      page.all = idsOf(all);
      page.fresh = idsOf(fresh);
    };
  }
  // Runs a first page to its end. An error is reported as a test failure with its text, so a test
  // that expects one uses expectError instead.
  Page search(const VXRoutesSearchParameter& filter = {}) {
    Page page;
    routes->searchRoutes(filter, into(page), [](const platform::Error& e) {
      ADD_FAILURE() << e.localizedDescription();
    });
    EXPECT_TRUE(waitFor([&] { return page.total >= 0; }));
    return page;
  }
  // Needs a search with matches before it; otherwise the module answers with an error, which fails
  // the test here.
  Page more() {
    Page page;
    routes->loadMoreSearchResults(
        into(page), [](const platform::Error& e) { ADD_FAILURE() << e.localizedDescription(); });
    EXPECT_TRUE(waitFor([&] { return page.total >= 0; }));
    return page;
  }
  std::string lastPageAsked() {
    // Reads the newest search request, so at least one must have reached the server.
    return server.requestsTo(routesApi("/routes/search")).back().json()["page"].stringValue();
  }
  // The caller wraps the module call in a lambda that takes the error block, so one helper serves
  // every method. If no error comes, the expectation fails and a placeholder with code -1 is
  // returned, which lets the test go on without reading an empty optional.
  platform::Error expectError(const std::function<void(VXRouteModule::ErrorBlock)>& call) {
    std::optional<platform::Error> error;
    call([&](const platform::Error& e) { error = e; });
    EXPECT_TRUE(waitFor([&] { return error.has_value(); }));
    return error.value_or(platform::Error("", -1, ""));
  }
};

TEST_F(RouteSearchTest, TwentyFiveMatchesComeInThreePages) {
  serveCatalogue();
  VXRoutesSearchParameter filter;
  // A page left over in the filter must not matter: the first request asks for page 1 all the
  // same.
  filter.page = 7;
  Page first = search(filter);
  EXPECT_EQ(filter.page, 7);  // the caller's filter stays as it was
  EXPECT_EQ(lastPageAsked(), "1");
  EXPECT_EQ(first.total, 25);
  EXPECT_EQ(first.all, range(1, 10));
  EXPECT_EQ(first.fresh, range(1, 10));
  // 25 matches at ten a page, rounded up, give three pages.
  EXPECT_EQ(routes->maxPageCount(), 3);
  EXPECT_TRUE(routes->hasMoreSearchResults());
  EXPECT_TRUE(routes->totalSearchResults().objectForKey("s3").value()->isSearchResult());

  Page second = more();
  EXPECT_EQ(lastPageAsked(), "2");
  EXPECT_EQ(second.all, range(1, 20));
  EXPECT_EQ(second.fresh, range(11, 20));
  EXPECT_TRUE(routes->hasMoreSearchResults());

  Page third = more();
  EXPECT_EQ(third.all, range(1, 25));
  // The last page is a short one: five new routes on top of the twenty held.
  EXPECT_EQ(third.fresh, range(21, 25));
  EXPECT_FALSE(routes->hasMoreSearchResults());

  // One more asks for the last page again, which brings nothing new.
  Page again = more();
  EXPECT_EQ(lastPageAsked(), "3");
  EXPECT_TRUE(again.fresh.empty());
  EXPECT_EQ(again.all.size(), 25u);
}

TEST_F(RouteSearchTest, ARouteOnTwoPagesIsHeldOnce) {
  // The second answer repeats "b" under another name, as happens when the matches shift on the
  // server between two pages.
  server.onSequence("POST", routesApi("/routes/search"),
                    {Reply::json(searchAnswer(12, {"a", "b", "c"})),
                     Reply::json(searchAnswer(12, {"d", "b"}, "Moved"))});
  VXRoutesSearchParameter filter;
  filter.resultsPerPage = 3;
  search(filter);
  auto b = routes->totalSearchResults().objectForKey("b").value();
  Page second = more();
  EXPECT_EQ(second.fresh, (std::vector<std::string>{"d"}));
  // The repeated route leaves its old place and goes to the end: a, b, c becomes a, c, d, b. It
  // doesn't count as fresh, so only "d" is reported as new.
  EXPECT_EQ(second.all, (std::vector<std::string>{"a", "c", "d", "b"}));
  // The route object is updated in place, so whoever took a pointer to it after the first page
  // sees the new name.
  EXPECT_EQ(routes->totalSearchResults().objectForKey("b").value(), b);
  EXPECT_EQ(b->name(), "Moved b");
  // 12 matches at three a page.
  EXPECT_EQ(routes->maxPageCount(), 4);
}

TEST_F(RouteSearchTest, APageSizeOfZeroCountsAsTen) {
  serveCatalogue();
  VXRoutesSearchParameter filter;
  // The page count comes from the total and the page size, and can't be worked out with a size of
  // zero. With ten in its place, 25 matches still give three pages.
  filter.resultsPerPage = 0;
  search(filter);
  EXPECT_EQ(routes->maxPageCount(), 3);
}

TEST_F(RouteSearchTest, ErrorsWithoutASearch) {
  // A missing filter is refused by the module itself, under its own error domain.
  auto none = expectError([&](auto error) { routes->searchRoutes(std::nullopt, nullptr, error); });
  EXPECT_EQ(none.domain, VXRouteModuleErrorDomain);
  EXPECT_EQ(none.code, VXRouteModuleErrorNoSearchParameters);
  auto noSearch = expectError([&](auto error) { routes->loadMoreSearchResults(nullptr, error); });
  EXPECT_EQ(noSearch.code, VXRouteModuleErrorNoRunningSearch);

  // An answer without a "routes" list is still a valid one with no matches. After it there is
  // nothing to continue, so loading more reports the same error as before any search.
  server.post(routesApi("/routes/search"), Reply::json(R"({"totalCount": 0})"));
  Page empty = search();
  EXPECT_EQ(empty.total, 0);
  EXPECT_EQ(routes->maxPageCount(), 0);
  auto nothing = expectError([&](auto error) { routes->loadMoreSearchResults(nullptr, error); });
  EXPECT_EQ(nothing.code, VXRouteModuleErrorNoRunningSearch);

  server.post(routesApi("/routes/search"), Reply::json("{}", 500));
  auto failed = expectError(
      [&](auto error) { routes->searchRoutes(VXRoutesSearchParameter(), nullptr, error); });
  // A server failure keeps a domain other than the module's, so callers can tell it from the
  // module's own refusals.
  EXPECT_NE(failed.domain, VXRouteModuleErrorDomain);
}

TEST_F(RouteSearchTest, ANewSearchDropsThePagesOfTheOldOne) {
  server.on("POST", routesApi("/routes/search"), [](const RecordedRequest& r) {
    const auto body = r.json();
    // Tells the two searches apart by sport: only the new one asks for sport 3.
    if (body["sportTypeId"].stringValue() == "3")
      return Reply::json(searchAnswer(2, {"new1", "new2"}));
    const int page = std::stoi(body["page"].stringValue());
    // The old search's pages take a while.
    return Reply::json(searchAnswer(30, range(page * 10 - 9, page * 10)))
        .delay(page == 1 ? 0 : 0.3);
  });
  search();
  // Both callbacks of the old page write here, because neither success nor failure may be reported
  // once a new search has begun.
  std::vector<std::string> called;
  routes->loadMoreSearchResults([&](auto, const auto&, const auto&) { called.push_back("old"); },
                                [&](const auto&) { called.push_back("old failed"); });
  // Makes sure that the old search's second page is under way at the server before the new search
  // starts; otherwise there would be nothing to drop.
  ASSERT_TRUE(server.waitForRequests(2, 10));
  VXRoutesSearchParameter cycling;
  cycling.sportTypes = std::vector<std::int64_t>{3};
  Page fresh;
  routes->searchRoutes(cycling, into(fresh), nullptr);
  ASSERT_TRUE(waitFor([&] { return fresh.total >= 0; }));
  // Lets callbacks already queued on the main loop run, so a late one would show in the list.
  platform::RunLoop::main().runUntilIdle();
  EXPECT_TRUE(called.empty());
  EXPECT_EQ(fresh.all, (std::vector<std::string>{"new1", "new2"}));
  EXPECT_EQ(idsOf(routes->totalSearchResults()), (std::vector<std::string>{"new1", "new2"}));
  // Two matches fit on one page; the old search's 30 would have given three.
  EXPECT_EQ(routes->maxPageCount(), 1);
}

TEST_F(RouteSearchTest, ANewSearchCancelsTheRunningFirstPage) {
  server.onSequence(
      "POST", routesApi("/routes/search"),
      {Reply::json(searchAnswer(3, {"old"})).delay(0.3), Reply::json(searchAnswer(1, {"new"}))});
  bool oldCalled = false;
  routes->searchRoutes(
      VXRoutesSearchParameter(), [&](auto, const auto&, const auto&) { oldCalled = true; },
      nullptr);
  // Replies go out in the order of the requests. Without this wait the new search could reach the
  // server first and get the "old" answer.
  ASSERT_TRUE(server.waitForRequests(1, 10));
  Page fresh = search();
  EXPECT_EQ(fresh.all, (std::vector<std::string>{"new"}));
  platform::RunLoop::main().runUntilIdle();
  EXPECT_FALSE(oldCalled);
}

TEST_F(RouteSearchTest, RatingAStoredRoute) {
  auto route = storedRoute("r1");
  // Starts from another rating, since sending the current one again would do nothing.
  route->setOwnRating(2);
  ASSERT_TRUE(route->save());
  server.post(routesApi("/routes/r1/ratings"),
              Reply::json(R"({"rating": {"average": 3.5, "count": 12, "own": 4}})"));
  std::vector<std::string> changed;
  auto tokens = record(changed, {kNotifyRoutesDataChanged});
  VXRouteModule::RoutePtr answered;
  routes->rateRoute(
      route, 4, [&](const auto& r) { answered = r; }, nullptr);
  // Recorded at once.
  EXPECT_EQ(route->ownRating(), 4.0);
  ASSERT_TRUE(waitFor([&] { return answered != nullptr; }));
  // The completion hands back the very object that was passed in.
  EXPECT_EQ(answered, route);
  const auto body = server.lastRequest().json();
  EXPECT_EQ(body["rating"].stringValue(), "4");
  EXPECT_EQ(body["userId"].stringValue(), "7");
  // The server's average, count and own rating end up in the user's stored route, not just in the
  // object in hand.
  auto stored = userRoute("r1");
  EXPECT_EQ(stored->communityRating(), 3.5);
  EXPECT_EQ(stored->ratingsCount(), 12);
  EXPECT_EQ(stored->ownRating(), 4.0);
  // One notice for the whole rating, although the own rating is set before the answer and the
  // average and count after it.
  EXPECT_EQ(changed.size(), 1u);

  // The same rating again sends nothing and answers nothing.
  server.clearRequests();
  // One flag for both callbacks, since neither may run.
  bool again = false;
  routes->rateRoute(
      route, 4, [&](const auto&) { again = true; }, [&](const auto&) { again = true; });
  platform::RunLoop::main().runUntilIdle();
  EXPECT_FALSE(again);
  EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(RouteSearchTest, AFailedRatingRestoresTheOldOneSoItCanBeSentAgain) {
  auto route = storedRoute("r1");
  route->setOwnRating(2);
  ASSERT_TRUE(route->save());
  server.onSequence(
      "POST", routesApi("/routes/r1/ratings"),
      {Reply::json("{}", 503), Reply::json(R"({"rating": {"average": 5, "count": 1, "own": 5}})")});
  auto failed = expectError([&](auto error) { routes->rateRoute(route, 5, nullptr, error); });
  // The 5 set when the call began is taken back, both in the object and in the stored copy.
  EXPECT_EQ(route->ownRating(), 2.0);
  EXPECT_EQ(userRoute("r1")->ownRating(), 2.0);

  // This shows why the old rating must return: had the 5 stayed, the second call would look like a
  // repeat of the current rating and send nothing, and the request count would stay at one.
  bool sent = false;
  routes->rateRoute(
      route, 5, [&](const auto&) { sent = true; }, nullptr);
  ASSERT_TRUE(waitFor([&] { return sent; }));
  EXPECT_EQ(server.requestsTo(routesApi("/routes/r1/ratings")).size(), 2u);
}

TEST_F(RouteSearchTest, RatingASearchResultUpdatesTheUsersCopy) {
  auto copy = storedRoute("r1");
  // A search result lives in memory only and shares nothing but its id with the stored copy, so
  // the module has to find that copy by id and update both.
  auto result = VXDatabaseRoute::createTransientObject();
  result->setGlobalRouteId("r1");
  server.post(routesApi("/routes/r1/ratings"),
              Reply::json(R"({"rating": {"average": 4.5, "count": 3, "own": 5}})"));
  bool done = false;
  routes->rateRoute(
      result, 5, [&](const auto&) { done = true; }, nullptr);
  ASSERT_TRUE(waitFor([&] { return done; }));
  EXPECT_EQ(result->communityRating(), 4.5);
  auto stored = userRoute("r1");
  EXPECT_EQ(stored->communityRating(), 4.5);
  EXPECT_EQ(stored->ratingsCount(), 3);
  EXPECT_EQ(stored->ownRating(), 5.0);
}

TEST_F(RouteSearchTest, FlagAndUnflag) {
  // The second argument is the bookmark date; nullopt makes a route that isn't flagged.
  auto route = storedRoute("r1", std::nullopt);
  server.post(routesApi("/routes/r1/flag"), Reply::json("{}"));
  server.post(routesApi("/routes/r1/unflag"), Reply::json("{}"));
  // Flagging starts a sync, which needs a reply of its own.
  server.post(routesApi("/routes/sync"), Reply::withStatus(204));
  std::vector<std::string> changed;
  auto tokens =
      record(changed, {kNotifyRoutesDataChanged, kNotifyRouteSyncForCurrentUserWillStart});
  VXRouteModule::RoutePtr flagged;
  routes->flagRoute(
      route, [&](const auto& r) { flagged = r; }, nullptr);
  ASSERT_TRUE(waitFor([&] { return flagged != nullptr; }));
  // The bookmark date comes from the test's clock, so it can be compared exactly.
  EXPECT_EQ(userRoute("r1")->bookmarkedAt(), Date(clock->now()));
  // A flag syncs: the server lists the route for the user now.
  EXPECT_EQ(changed, (std::vector<std::string>{kNotifyRoutesDataChanged,
                                               kNotifyRouteSyncForCurrentUserWillStart}));
  // The sync must be over before the list is cleared, or a notice from it could land among those
  // of the unflagging.
  ASSERT_TRUE(waitFor([&] { return !routes->isSyncing(); }));

  changed.clear();
  VXRouteModule::RoutePtr unflagged;
  routes->unflagRoute(
      route, [&](const auto& r) { unflagged = r; }, nullptr);
  ASSERT_TRUE(waitFor([&] { return unflagged != nullptr; }));
  EXPECT_FALSE(userRoute("r1")->bookmarkedAt());
  // Unflagging announces the change but, unlike flagging, starts no sync.
  EXPECT_EQ(changed, (std::vector<std::string>{kNotifyRoutesDataChanged}));
}

TEST_F(RouteSearchTest, FailedFlagsChangeNothing) {
  // Starts out flagged with a fixed date, so either call would be noticed: a flag would move the
  // date and an unflag would clear it.
  auto route = storedRoute("r1", Date(1500000000));
  server.post(routesApi("/routes/r1/flag"), Reply::json("{}", 500));
  server.post(routesApi("/routes/r1/unflag"), Reply::json("{}", 404));
  auto flag = expectError([&](auto error) { routes->flagRoute(route, nullptr, error); });
  auto unflag = expectError([&](auto error) { routes->unflagRoute(route, nullptr, error); });
  EXPECT_EQ(userRoute("r1")->bookmarkedAt(), Date(1500000000));
  // A failed flag must not start the sync that follows a successful one.
  EXPECT_EQ(server.requestsTo(routesApi("/routes/sync")).size(), 0u);
}

TEST_F(RouteSearchTest, ARouteWithoutIdIsRefusedBeforeAnyRequest) {
  auto route = VXDatabaseRoute::createTransientObject();
  for (auto call : std::vector<std::function<void(VXRouteModule::ErrorBlock)>>{
           [&](auto error) { routes->flagRoute(route, nullptr, error); },
           [&](auto error) { routes->unflagRoute(route, nullptr, error); },
           [&](auto error) { routes->rateRoute(route, 3, nullptr, error); }}) {
    EXPECT_EQ(expectError(call).code, VXRouteModuleErrorNoRouteId);
  }
  // The id is checked before the rating is set on the route, so a refused call leaves nothing to
  // take back.
  EXPECT_FALSE(route->ownRating());
  EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(RouteSearchTest, StaticMapAddress) {
  auto route = VXDatabaseRoute::createTransientObject();
  route->setGlobalRouteId("r1");
  const std::string key = VXHelper::bundleIdentifierInWebsiteFormat();
  const std::string version = VXHelper::appVersionInWebsiteFormat();
  // With only the route given, the size is 112 by 112, the colour 007CD3, and the key and version
  // come from the app's own identifiers.
  EXPECT_EQ(routes->staticMapUrlForRoute(*route),
            "https://portal.example/routes/r1/static_map?width=112&height=112&app_key=" + key +
                "&app_version=" + version + "&color=007CD3");
  EXPECT_EQ(routes->staticMapUrlForRoute(*route, 300, 150, "FF0000", "app_key", "6_2"),
            "https://portal.example/routes/r1/static_map?width=300&height=150&app_key=app_key"
            "&app_version=6_2&color=FF0000");
  // The id is percent-encoded into a single path segment: "/", "?" and "=" become %2F, %3F and
  // %3D, while the dots stay. Unencoded, this id would change the path and start the query early.
  route->setGlobalRouteId("../x?y=1");
  EXPECT_EQ(routes->staticMapUrlForRoute(*route, 1, 2, "00", "k", "v"),
            "https://portal.example/routes/..%2Fx%3Fy%3D1/static_map?width=1&height=2&app_key=k"
            "&app_version=v&color=00");
  EXPECT_TRUE(routes->checkForCorrectConfiguration());
  routes->setRouteStaticMapUrlFormat("");
  EXPECT_FALSE(routes->checkForCorrectConfiguration());
}

}  // namespace
}  // namespace kv::test
