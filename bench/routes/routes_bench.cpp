/*
 * Times two route operations: storing a first sync answer of 500 routes, and sorting 2,000 routes
 * by the distance from a position to their start. Each benchmark first builds a RouteStores, which
 * sets the app home, the secret store and the database that are reached through global state. The
 * sync answer is turned into a response object once, before the loop, while each pass gets a new
 * user to apply it to. Routes for the sort are transient objects with computed starts.
 */
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/app_home.h"
#include "platform/secrets/secret_store.h"
#include "src/database/core/vx_database.h"
#include "src/database/core/vx_database_class.h"
#include "src/database/objects/vx_database_user.h"
#include "src/routes/vx_route_module.h"
#include "src/routes/vx_routes_tools.h"
#include "tests/support/recording_secret_store.h"
#include "tests/support/temp_dir.h"

namespace {

// The stores of a fresh app home.
class RouteStores {
 public:
  // The directory exists before the body runs because home_ is initialized first; the app home and
  // the secret store are in place before the database stack is set up.
  RouteStores() : home_("kv-bench-routes") {
    platform::setAppHome(home_.path().string());
    platform::secrets::SecretStore::setShared(std::make_shared<kv::test::RecordingSecretStore>());
    (void)VXDatabase::setupDatabaseStackWithDatabaseClasses(VXDatabaseClassesUsed());
  }
  // Members are destroyed after this body, so the database is reset while its directory is still
  // there.
  ~RouteStores() {
    VXDatabase::reset();
    platform::secrets::SecretStore::setShared(nullptr);
  }

 private:
  kv::test::TempDir home_;
};

// A first sync of a user with `count` routes: every route new, flagged, half of them created
// by the user and a tenth completed.
platform::Value syncAnswer(int count) {
  platform::Array routes, bookmarked, owned, used;
  for (int i = 0; i < count; ++i) {
    const std::string id = "route-" + std::to_string(i);
    routes.push_back(platform::Value::dictionary(
        {{"id", id},
         {"name", "Route " + std::to_string(i)},
         {"description", "A route along the river"},
         {"sportTypeId", 1},
         {"distance", 5000 + i},
         {"elevationGain", 40},
         {"elevationLoss", 38},
         {"latitude", 52.5 + i * 0.001},
         {"longitude", 13.4},
         {"endLatitude", 52.51},
         {"endLongitude", 13.41},
         {"updatedAt", 1600000000000LL},
         {"traceChangedAt", 1600000000000LL},
         {"createdAt", 1500000000000LL},
         {"encodedTrace", "_p~iF~ps|U_ulLnnqC_mqNvxq`@"},
         {"surfaceTagsArray", platform::Array{platform::Value("asphalt")}},
         {"rating", platform::Value::dictionary({{"average", 4.2}, {"count", 9}, {"own", 4}})}}));
    auto entry = platform::Value::dictionary({{"routeId", id}, {"createdAt", 1600000000000LL}});
    bookmarked.push_back(entry);
    // An index can fall in several directories: 500 routes give 500 bookmarked, 250 owned and 50
    // used entries, and route-0 is in all three.
    if (i % 2 == 0)
      owned.push_back(entry);
    if (i % 10 == 0)
      used.push_back(entry);
  }
  return platform::Value::dictionary(
      {{"now", 1700000000000LL},
       {"routes", routes},
       {"routeDirectories",
        platform::Array{
            platform::Value::dictionary({{"name", "bookmarked"}, {"entries", bookmarked}}),
            platform::Value::dictionary({{"name", "owned"}, {"entries", owned}}),
            platform::Value::dictionary({{"name", "used"}, {"entries", used}})}}});
}

void BM_ApplyRouteSyncAnswerOf500Routes(benchmark::State& state) {
  RouteStores stores;
  const VXNRouteSyncSuccessResponse answer(200, syncAnswer(500));
  for (auto _ : state) {
    state.PauseTiming();
    // Creating and saving the user stays off the clock; only its id goes into the timed call.
    auto user = VXDatabaseUser::createObject();
    (void)user->save();
    const std::string userId = user->objectId();
    state.ResumeTiming();
    auto queued = VXRouteModule::applyRouteSyncResponse(answer, userId, [] { return true; });
    benchmark::DoNotOptimize(queued);
    if (queued.size() != 500)
      state.SkipWithError("not every route was stored");
  }
}
// The count is fixed at five because nothing is removed between passes, so a longer run would work
// on an ever larger database.
BENCHMARK(BM_ApplyRouteSyncAnswerOf500Routes)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SortRoutesByDistanceToStart(benchmark::State& state) {
  RouteStores stores;
  std::vector<std::shared_ptr<VXDatabaseRoute>> routes;
  // The multipliers scatter the starts over 0.4 degrees each way without a random generator, so
  // every run sorts the same data: i = 1 gives latitude 52.6919 and longitude 13.2729.
  for (int i = 0; i < state.range(0); ++i) {
    auto route = VXDatabaseRoute::createTransientObject();
    route->setGlobalRouteId(std::to_string(i));
    // Scattered over about 50 km around the position.
    route->setStartLocation(
        {52.3 + ((i * 7919) % 4000) / 10000.0, 13.2 + ((i * 104729) % 4000) / 10000.0});
    routes.push_back(route);
  }
  const platform::Location position(52.5, 13.4);
  for (auto _ : state) {
    auto sorted = VXRoutesTools::sortedRoutesArrayByDistanceToStart(routes, position);
    benchmark::DoNotOptimize(sorted);
  }
}
BENCHMARK(BM_SortRoutesByDistanceToStart)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace
