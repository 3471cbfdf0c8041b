/*
 * Runs VXRoutesSearchRequest on its own against the server double and compares the order in which
 * its hooks fire. Answers come in over the run loop, so a test starts a search, pumps until enough
 * hooks are written down, and then looks at the collected routes. Between two phases the hook list
 * is cleared, or older entries would satisfy the next wait.
 */
#include "src/routes/screens/vx_routes_search_request.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "tests/src/routes/screens/routes_screens_module_fixture.h"

namespace kv::test {
namespace {

// A request against the catalogue of the server double, its hooks written down in order.
class RouteSearchRequestTest : public RoutesScreensTest {
 protected:
  std::shared_ptr<VXRoutesSearchRequest> makeRequest() {
    auto request = std::make_shared<VXRoutesSearchRequest>();
    auto note = [this](const char* what) { return [this, what] { hooks.push_back(what); }; };
    request->started = note("started");
    request->pageArrived = note("page");
    request->failed = note("failed");
    request->found = note("found");
    request->nothingFound = note("nothing");
    request->widened = note("widened");
    return request;
  }
  void serveCatalogue(int total) {
    // The handler reads the failing flag at each request, so a test can turn the server bad
    // between two searches.
    server.on("POST", routesApi("/routes/search"), [this, total](const RecordedRequest& r) {
      if (failing)
        return Reply::withStatus(500);
      const int page = std::stoi(r.json()["page"].stringValue());
      // Pages count from 1 and hold ten routes: with a total of 15, page 2 covers routes 11 to
      // min(15, 20) = 15.
      return Reply::json(routeSearchPage(total, (page - 1) * 10 + 1, std::min(total, page * 10)));
    });
  }
  void waitForHooks(size_t count) {
    // A failed assertion here leaves only this helper; the calling test goes on and reports its
    // own mismatches too.
    ASSERT_TRUE(waitFor([&] {
      runFor(0.05);
      return hooks.size() >= count;
    }));
  }
  size_t searchesAsked() { return server.requestsTo(routesApi("/routes/search")).size(); }
  static double lonSpan(const VXRoutesSearchParameter& f) {
    return f.seLocation.longitude - f.nwLocation.longitude;
  }

  std::vector<std::string> hooks;
  bool failing = false;
};

TEST_F(RouteSearchRequestTest, PagesAreAddedUntilNoneIsLeft) {
  serveCatalogue(15);
  auto request = makeRequest();
  request->start(VXRoutesSearchParameter());
  waitForHooks(3);
  EXPECT_EQ(hooks, (std::vector<std::string>{"started", "page", "found"}));
  EXPECT_EQ(request->foundedRoutes.size(), 10u);
  hooks.clear();
  request->loadNextPage();
  waitForHooks(2);
  EXPECT_EQ(hooks, (std::vector<std::string>{"started", "page"}));
  ASSERT_EQ(request->foundedRoutes.size(), 15u);
  EXPECT_EQ(request->foundedRoutes.back()->name(), "Route 15");
  // None left: a failure at once, nothing asked.
  hooks.clear();
  request->loadNextPage();
  EXPECT_EQ(hooks, std::vector<std::string>{"failed"});
  EXPECT_EQ(searchesAsked(), 2u);
}

TEST_F(RouteSearchRequestTest, AnEmptyAreaIsWidenedOnlyWhenAsked) {
  server.post(routesApi("/routes/search"), Reply::json(R"({"totalCount": 0})"));
  for (bool widen : {false, true}) {
    hooks.clear();
    auto request = makeRequest();
    request->shouldResizeBoundingBox = widen;
    request->lastUsedSearchLocation = platform::Location(52.5, 13.4);
    VXRoutesSearchParameter filter;
    request->setBoxFromLastLocation(filter, 1, {320, 320});
    // Measured now, because the second box call below overwrites the same filter.
    const double before = lonSpan(filter);
    request->start(filter);
    waitForHooks(3);
    EXPECT_EQ(hooks.back(), widen ? "widened" : "nothing") << widen;
    EXPECT_EQ(request->factorForDistanceIncreases, widen ? 2 : 1);
    // Widening only raises the factor; the box itself grows when it is computed again from the
    // last location.
    request->setBoxFromLastLocation(filter, 1, {320, 320});
    EXPECT_NEAR(lonSpan(filter) / before, widen ? 2.0 : 1.0, 1e-3) << widen;
  }
}

TEST_F(RouteSearchRequestTest, OnlyTheNewestSearchCountsAndAFailureWithNothingSaysSo) {
  serveCatalogue(3);
  auto request = makeRequest();
  request->start(VXRoutesSearchParameter());
  request->start(VXRoutesSearchParameter());
  // The number of hooks is not fixed with two starts, so this waits for the found hook, for at
  // most 200 x 0.05 = 10 seconds.
  for (int i = 0; i < 200 && std::count(hooks.begin(), hooks.end(), "found") == 0; ++i)
    runFor(0.05);
  // Extra time for a late answer to the first search, which would otherwise go unnoticed.
  runFor(0.5);
  EXPECT_EQ(request->foundedRoutes.size(), 3u);
  EXPECT_EQ(std::count(hooks.begin(), hooks.end(), "page"), 1);

  failing = true;
  hooks.clear();
  request->start(VXRoutesSearchParameter());
  for (int i = 0; i < 200 && hooks.size() < 3; ++i)
    runFor(0.05);
  // With no routes held, the nothing hook comes before the failure; running out of pages with
  // routes present gave the failure alone.
  EXPECT_EQ(hooks, (std::vector<std::string>{"started", "nothing", "failed"}));
  EXPECT_TRUE(request->foundedRoutes.empty());
}

}  // namespace
}  // namespace kv::test
