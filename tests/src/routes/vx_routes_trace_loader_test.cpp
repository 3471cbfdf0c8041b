/*
 * Follows a route's GPS trace from the server, a stored file or the memory cache to the caller,
 * and checks what is left behind on the way. Several tests script the server's answer, run one
 * loader to its end through load(), then look at the outcome, the shared memory cache, the stored
 * route and the number of recorded requests. Others call the loader pool, the route module or the
 * engine directly. The memory cache outlives a single load, so a test that wants the file or the
 * server to answer must first empty it with resetTraceCache().
 */
#include "src/routes/vx_routes_trace_loader.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/foundation/app_home.h"
#include "tests/src/routes/route_module_fixture.h"

namespace kv::test {
namespace {

class RoutesTraceLoaderTest : public RouteModuleTest {
 protected:
  // A null trace together with an empty error is a valid end: it is what a route without a trace
  // gives, as opposed to a failed load.
  struct Outcome {
    std::shared_ptr<VXDatabaseRouteLocationTrace> trace;
    std::optional<platform::Error> error;
    bool fromMemory = false;
    bool fromDisk = false;
  };

  // Runs one load from start to completion and copies out its result. An empty objectId means
  // there is no stored route to read a file from or write one to.
  Outcome load(const std::string& objectId,
               const std::string& id,
               bool memory = true,
               bool disk = true) {
    auto loader = loaderForRouteObjectId(*pool, objectId, id, engine);
    // Both switches are set before start(), so the whole load runs under them.
    loader->setUseMemoryCache(memory);
    loader->setUseDiskCache(disk);
    bool done = false;
    // Registered before start(), so that even a load that ends at once is noticed.
    loader->addCompletionBlock([&](VXResourceLoader&) { done = true; },
                               VXNewResourceRequesterToken());
    loader->start();
    // An EXPECT, because gtest's ASSERT macros return without a value and cannot be used in a
    // function that returns one.
    EXPECT_TRUE(waitFor([&] { return done; }));
    return {loader->loadedTrace(), loader->error(), loader->loadedFromMemory(),
            loader->loadedFromDisk()};
  }

  // Counts trace requests for all route ids together, so tests compare it with a known earlier
  // number.
  size_t traceRequests() const {
    size_t n = 0;
    for (const auto& r : server.requests())
      n += r.path.ends_with("/trace") ? 1 : 0;
    return n;
  }

  // A missing trace and missing locations both count as 0, so expecting a positive number also
  // proves that a trace came back.
  static size_t points(const std::shared_ptr<VXDatabaseRouteLocationTrace>& trace) {
    auto locations = trace ? trace->routeLocations() : nullptr;
    return locations ? locations->size() : 0;
  }

  // Looks the trace up under the key the loader derives from the global route id. The object id
  // plays no part, so a trace of a route that is not stored can be found too.
  bool cached(const std::string& id) {
    return sharedRouteTraceCache()
        ->objectForKey(VXRoutesTraceLoader::identifierForGlobalRouteId(id))
        .has_value();
  }

  // The route as stored now (another wrapper than the test's).
  std::shared_ptr<VXDatabaseRoute> reread(const std::shared_ptr<VXDatabaseRoute>& route) {
    auto found = VXDatabaseRoute::findByObjectId(route->objectId());
    return found ? *found : nullptr;
  }

  std::shared_ptr<VXResourceLoaderPool> pool = std::make_shared<VXResourceLoaderPool>();
};

TEST_F(RoutesTraceLoaderTest, ServerTraceIsWrittenWhereTheSwitchesSay) {
  server.get(routesApi("/routes/r1/trace"), Reply::json(traceAnswer(routeTraceBytes(5), 5)));
  struct Case {
    // With stored false the loader gets an empty object id, although a route "r1" is saved in
    // every case; that route must then stay without a file.
    bool stored, memory, disk;
  };
  for (const Case& c : std::vector<Case>{{true, true, true},
                                         {true, true, false},
                                         {true, false, true},
                                         {true, false, false},
                                         {false, true, true},
                                         {false, false, true}}) {
    SCOPED_TRACE(testing::Message() << c.stored << c.memory << c.disk);
    // Without this the second case, which may use memory, would be answered by the trace the first
    // one left there and never reach the server.
    VXRoutesTraceLoader::resetTraceCache();
    auto route = storedRoute("r1");
    const std::string objectId = c.stored ? route->objectId() : std::string();
    const Outcome out = load(objectId, "r1", c.memory, c.disk);
    EXPECT_FALSE(out.error);
    EXPECT_FALSE(out.fromMemory || out.fromDisk);
    EXPECT_EQ(points(out.trace), 5u);
    EXPECT_EQ(cached("r1"), c.memory);
    auto again = reread(route);
    ASSERT_TRUE(again);
    const bool written = !again->routeLocationTraceFilePath().empty();
    // A file needs both a stored route and the disk switch: {false, true, true} fills the memory
    // cache but writes nothing to disk.
    EXPECT_EQ(written, c.stored && c.disk);
    if (written) {
      EXPECT_EQ(again->routeLocationTraceCount(), 5u);
      EXPECT_TRUE(
          std::filesystem::exists(platform::expandTilde(again->routeLocationTraceFilePath())));
    }
    // Removes the route with its trace path, so that the next case starts from a new "r1" that has
    // no file.
    ASSERT_TRUE(route->deleteObject());
  }
}

TEST_F(RoutesTraceLoaderTest, SourcesAreTriedMemoryFileServer) {
  server.get(routesApi("/routes/r1/trace"), Reply::json(traceAnswer(routeTraceBytes(4), 4)));
  auto route = storedRoute("r1");
  Outcome first = load(route->objectId(), "r1");
  EXPECT_EQ(points(first.trace), 4u);
  EXPECT_EQ(traceRequests(), 1u);

  Outcome second = load(route->objectId(), "r1");
  EXPECT_TRUE(second.fromMemory);
  // Compares pointers, not contents: the memory cache hands out the very object of the first load.
  EXPECT_EQ(second.trace, first.trace);
  EXPECT_EQ(traceRequests(), 1u);

  VXRoutesTraceLoader::resetTraceCache();
  Outcome third = load(route->objectId(), "r1");
  EXPECT_TRUE(third.fromDisk);
  EXPECT_EQ(points(third.trace), 4u);
  EXPECT_EQ(traceRequests(), 1u);
  // Read from the file, kept in memory, never written back.
  EXPECT_TRUE(cached("r1"));

  // Without the file (and the memory entry) the server is asked again.
  VXRoutesTraceLoader::resetTraceCache();
  // Works on a fresh read of the route, because the loader stored the file path after `route` was
  // made. The change must be saved for the next load to see it.
  auto stored = reread(route);
  stored->deleteAllTraceFiles();
  ASSERT_TRUE(stored->save());
  Outcome fourth = load(route->objectId(), "r1");
  EXPECT_FALSE(fourth.fromDisk || fourth.fromMemory);
  // One request from the first load and one from this; the two loads between them added none.
  EXPECT_EQ(traceRequests(), 2u);
}

TEST_F(RoutesTraceLoaderTest, BadServerAnswersStoreNothing) {
  auto route = storedRoute("r1");
  struct Case {
    const char* what;
    Reply reply;
    // True where the answer is broken or the request failed, false where the server simply has no
    // trace to give.
    bool error;
  };
  const platform::Data five = routeTraceBytes(5);
  platform::Data cut = five;
  // Takes seven bytes off the end, so the data falls short of the five points that are still
  // announced.
  cut.resize(cut.size() - 7);
  for (const Case& c : std::vector<Case>{
           {"count differs", Reply::json(traceAnswer(five, 6)), true},
           {"bytes cut short", Reply::json(traceAnswer(cut, 5)), true},
           {"count beyond bytes", Reply::json(traceAnswer(routeTraceBytes(5, 9), 9)), true},
           {"server error", Reply::json("{}", 500), true},
           {"no content", Reply::withStatus(204), false},
           {"no trace", Reply::json("{}"), false},
       }) {
    SCOPED_TRACE(c.what);
    VXRoutesTraceLoader::resetTraceCache();
    // Each turn sets a new answer for the same path and relies on that one being served from then
    // on.
    server.get(routesApi("/routes/r1/trace"), c.reply);
    const Outcome out = load(route->objectId(), "r1");
    EXPECT_EQ(out.error.has_value(), c.error);
    EXPECT_FALSE(out.trace);
    EXPECT_FALSE(cached("r1"));
    // All cases share one stored route, so a path written by mistake in one of them would show up
    // here at once.
    EXPECT_EQ(reread(route)->routeLocationTraceFilePath(), "");
  }
}

// A trace of more points than a route may have is refused from its count, before anything is
// decoded or stored; one at the limit is taken.
TEST_F(RoutesTraceLoaderTest, ATraceLargerThanARouteMayBeIsRefused) {
  auto route = storedRoute("r1");
  const int limit = kVXRouteTraceMaximumPoints;
  // The bytes and the count agree, so the size is the only reason left to refuse this trace.
  server.get(routesApi("/routes/r1/trace"),
             Reply::json(traceAnswer(routeTraceBytes(limit + 1), limit + 1)));
  Outcome out = load(route->objectId(), "r1");
  ASSERT_TRUE(out.error);
  EXPECT_EQ(out.error->domain, kVXRoutesTraceLoaderErrorDomain);
  EXPECT_EQ(out.error->code, VXRoutesTraceLoaderErrorTraceTooLarge);
  EXPECT_FALSE(out.trace);
  EXPECT_FALSE(cached("r1"));
  EXPECT_EQ(reread(route)->routeLocationTraceFilePath(), "");

  // The boundary itself: exactly `limit` points must pass, which pins the comparison to "more
  // than" and not "at least".
  server.get(routesApi("/routes/r1/trace"),
             Reply::json(traceAnswer(routeTraceBytes(limit), limit)));
  out = load(route->objectId(), "r1");
  EXPECT_FALSE(out.error);
  EXPECT_EQ(points(out.trace), static_cast<size_t>(limit));

  // A stored file of more points (an older download) is not read; the server is asked.
  VXRoutesTraceLoader::resetTraceCache();
  auto stored = reread(route);
  // Puts the oversized trace straight into the stored route, since the loader would have refused
  // to write it.
  ASSERT_TRUE(stored->addRouteLocationTraceData(routeTraceBytes(limit + 1), limit + 1));
  ASSERT_TRUE(stored->save());
  // A baseline, so that the requests of the two loads above do not count.
  const size_t asked = traceRequests();
  out = load(route->objectId(), "r1");
  EXPECT_FALSE(out.fromDisk);
  EXPECT_EQ(traceRequests(), asked + 1);
}

// The points come decoded: the loader's worker did it, the main thread has nothing left to do.
TEST_F(RoutesTraceLoaderTest, PointsAreDecodedBeforeTheCallerGetsTheTrace) {
  server.get(routesApi("/routes/r1/trace"), Reply::json(traceAnswer(routeTraceBytes(7), 7)));
  auto route = storedRoute("r1");
  Outcome fromServer = load(route->objectId(), "r1");
  ASSERT_TRUE(fromServer.trace);
  // Looks at cachedObjects() and not at points(): that helper asks for routeLocations(), so it
  // would not show whether the objects were there beforehand.
  ASSERT_TRUE(fromServer.trace->cachedObjects());
  EXPECT_EQ(fromServer.trace->cachedObjects()->size(), 7u);
  VXRoutesTraceLoader::resetTraceCache();
  Outcome fromFile = load(route->objectId(), "r1");
  ASSERT_TRUE(fromFile.fromDisk);
  ASSERT_TRUE(fromFile.trace->cachedObjects());
  EXPECT_EQ(fromFile.trace->cachedObjects()->size(), 7u);
}

// The memory cache holds traces up to a budget of bytes, not only up to a number of traces.
TEST_F(RoutesTraceLoaderTest, TheMemoryCacheIsBoundInBytes) {
  // The cache is shared with the other tests, so the limit changed here has to be put back at the
  // end.
  auto cache = sharedRouteTraceCache();
  EXPECT_EQ(cache->totalCostLimit(), kVXRouteTraceCacheCostLimit);
  // The cost of one point, taken from a trace that announces one point but holds no bytes; the
  // cost therefore cannot come from the size of its data.
  const std::size_t perPoint = VXRouteTraceCache::costOfTrace(
      *std::make_shared<VXDatabaseRouteLocationTrace>(platform::Data{}, 1));
  ASSERT_GT(perPoint, VXTraceRecordSize(VXTraceKind::Route));
  // Room for two traces of 1,000 points, not three.
  cache->setTotalCostLimit(2500 * perPoint);
  // Three traces cost about 3000 points against room for 2500, so the third pushes out the one
  // loaded first: "a" goes, "b" and "c" (2000 points) stay.
  for (const char* id : {"a", "b", "c"}) {
    server.get(routesApi(std::string("/routes/") + id + "/trace"),
               Reply::json(traceAnswer(routeTraceBytes(1000), 1000)));
    EXPECT_EQ(points(load("", id).trace), 1000u);
  }
  EXPECT_FALSE(cached("a"));
  EXPECT_TRUE(cached("b"));
  EXPECT_TRUE(cached("c"));
  EXPECT_LE(cache->totalCost(), 2500 * perPoint);
  // The number of traces is still below its own limit, so it was the byte budget that removed "a".
  EXPECT_LT(cache->count(), kVXRouteTraceCacheCountLimit);
  // Later tests in the same process would otherwise run with the small budget.
  cache->setTotalCostLimit(kVXRouteTraceCacheCostLimit);
}

// Six points are announced over bytes for five. The code checked here keeps a damaged trace apart
// from one that is too large.
TEST_F(RoutesTraceLoaderTest, DamagedTraceNamesItsFault) {
  auto route = storedRoute("r1");
  server.get(routesApi("/routes/r1/trace"), Reply::json(traceAnswer(routeTraceBytes(5), 6)));
  const Outcome out = load(route->objectId(), "r1");
  ASSERT_TRUE(out.error);
  EXPECT_EQ(out.error->domain, kVXRoutesTraceLoaderErrorDomain);
  EXPECT_EQ(out.error->code, VXRoutesTraceLoaderErrorDamagedTrace);
}

// The load still has to complete, as load() waits for the completion block; it ends with neither
// trace nor error.
TEST_F(RoutesTraceLoaderTest, ARouteWithoutIdAsksNothing) {
  const Outcome out = load("", "");
  EXPECT_FALSE(out.trace);
  EXPECT_FALSE(out.error);
  EXPECT_EQ(server.requestCount(), 0u);
}

// Loaders are matched by the global route id alone. The second call names another object id and no
// engine, yet gets the first loader, which keeps its own "x".
TEST_F(RoutesTraceLoaderTest, ThePoolHandsOutTheRunningLoader) {
  auto a = loaderForRouteObjectId(*pool, "x", "r1", engine);
  auto b = loaderForRouteObjectId(*pool, "other", "r1", nullptr);
  EXPECT_EQ(a, b);
  EXPECT_EQ(b->routeObjectId(), "x");
  // The name is "route" followed by the id: "route" + "r1" gives "router1".
  EXPECT_EQ(a->cacheName(), "router1");
  EXPECT_NE(loaderForRouteObjectId(*pool, "x", "r2", engine), a);
  EXPECT_STREQ(a->cache()->name(), "com.kestravon.cache.routetrace");
}

TEST_F(RoutesTraceLoaderTest, TwoRequestsForOneRouteAskOnceAndAreBothAnswered) {
  server.get(routesApi("/routes/r1/trace"), Reply::json(traceAnswer(routeTraceBytes(3), 3)));
  auto route = storedRoute("r1");
  // Failures are recorded as well, so a failed request ends the wait and shows up in the
  // comparison instead of running into a timeout.
  std::vector<std::string> answered;
  routes->loadGPSTraceForRoute(
      route,
      [&](const auto& trace) { answered.push_back("first " + std::to_string(points(trace))); },
      [&](const platform::Error&) { answered.push_back("first failed"); });
  routes->loadGPSTraceForRoute(
      route,
      [&](const auto& trace) { answered.push_back("second " + std::to_string(points(trace))); },
      [&](const platform::Error&) { answered.push_back("second failed"); });
  ASSERT_TRUE(waitFor([&] { return answered.size() == 2; }));
  // Sorted because the order in which the two callers are answered is not part of what is tested.
  std::sort(answered.begin(), answered.end());
  EXPECT_EQ(answered, (std::vector<std::string>{"first 3", "second 3"}));
  EXPECT_EQ(traceRequests(), 1u);
}

TEST_F(RoutesTraceLoaderTest, TheModuleAnswersErrorsAndMissingTraces) {
  auto route = storedRoute("r1");
  server.get(routesApi("/routes/r1/trace"), Reply::json("{}", 500));
  std::optional<platform::Error> failed;
  routes->loadGPSTraceForRoute(route, nullptr, [&](const platform::Error& e) { failed = e; });
  ASSERT_TRUE(waitFor([&] { return failed.has_value(); }));

  // A search result without an id: answered with no trace, nothing asked.
  server.clearRequests();
  // The recorded requests were cleared just before, so the zero expected below speaks for this
  // route alone.
  auto unnamed = VXDatabaseRoute::createTransientObject();
  bool answered = false;
  routes->loadGPSTraceForRoute(
      unnamed,
      [&](const auto& trace) {
        EXPECT_FALSE(trace);
        answered = true;
      },
      nullptr);
  ASSERT_TRUE(waitFor([&] { return answered; }));
  EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(RoutesTraceLoaderTest, RouteIdsStayOnePathSegment) {
  std::vector<std::string> targets;
  server.on("*", routesApi("/routes/*"), [&](const RecordedRequest& r) {
    // An encoded slash marks the requests of this test; a call that sent the slash raw would be
    // missing from the list compared below.
    if (r.target.find("a%2F") != std::string::npos)
      targets.push_back(r.method + " " + r.target);
    return Reply::json("{}");
  });
  auto route = VXDatabaseRoute::createTransientObject();
  // A raw slash would start another path segment and a raw question mark the query. Encoded, "a/b
  // c?d" becomes "a%2Fb%20c%3Fd".
  route->setGlobalRouteId("a/b c?d");
  int answers = 0;
  // Success and failure count alike, because only the request targets matter here and "{}" need
  // not satisfy every call.
  auto count = [&](const auto&) { ++answers; };
  auto fail = [&](const platform::Error&) { ++answers; };
  routes->loadGPSTraceForRoute(route, count, fail);
  routes->flagRoute(route, count, fail);
  routes->unflagRoute(route, count, fail);
  routes->rateRoute(route, 4, count, fail);
  ASSERT_TRUE(waitFor([&] { return answers == 4; }));
  // The calls may arrive in any order; sorted, GET comes before POST, then flag, ratings, unflag.
  std::sort(targets.begin(), targets.end());
  const std::string base = routesApi("/routes/a%2Fb%20c%3Fd");
  EXPECT_EQ(targets,
            (std::vector<std::string>{"GET " + base + "/trace", "POST " + base + "/flag",
                                      "POST " + base + "/ratings", "POST " + base + "/unflag"}));
}

TEST_F(RoutesTraceLoaderTest, TheEngineRefusesRouteCallsWithoutId) {
  int refused = 0;
  auto fail = [&](const std::shared_ptr<VXNErrorResponse>& e) {
    EXPECT_TRUE(e && e->error);
    ++refused;
  };
  // A generic lambda, so that one handler fits the different answer types of the five calls.
  auto never = [](const auto&) { ADD_FAILURE() << "answered without a request"; };
  engine->routeTraceWithQueuePriorityNormal(VXNetworkRoute(), never, fail);
  engine->routeTraceWithQueuePriorityLow(VXNetworkRoute(), never, fail);
  engine->flagRoute("", never, fail);
  engine->unflagRoute("", never, fail);
  engine->rateRoute(VXNetworkRoute(), 3, VXNetworkUser(), never, fail);
  // Every call must report its refusal through the failure handler; one that stayed silent would
  // leave the count below 5.
  ASSERT_TRUE(waitFor([&] { return refused == 5; }));
  EXPECT_EQ(server.requestCount(), 0u);
}

}  // namespace
}  // namespace kv::test
