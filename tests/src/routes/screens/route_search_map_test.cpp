#include "src/routes/screens/vx_routes_search_map_view_controller.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/maps/map_view.h"
#include "platform/ui/controls/label.h"
#include "src/database/traces/vx_google_maps_polyline_encoder.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/maps/mapkit/vx_u_map_kit_map_view_strategy.h"
#include "src/routes/screens/vx_route_information_view.h"
#include "src/routes/vx_route_notifications.h"
#include "tests/src/routes/screens/routes_screens_module_fixture.h"
#include "tests/support/reference_image.h"

namespace kv::test {
namespace {

using RoutePtr = std::shared_ptr<VXDatabaseRoute>;

struct PolylinePoint {
  double lat, lon;
  double latitude() const { return lat; }
  double longitude() const { return lon; }
};

// An encoded trace of a short line going north-east from the start.
std::string encodedLine(double lat, double lon) {
  std::vector<std::shared_ptr<PolylinePoint>> points;
  for (int i = 0; i < 6; ++i)
    points.push_back(std::make_shared<PolylinePoint>(
        PolylinePoint{lat + 0.002 * i + (i % 2) * 0.001, lon + 0.003 * i}));
  return VXGoogleMapsPolylineEncoder::encodePolylineForGoogleMaps(points).value();
}

const std::vector<std::string> kLetters = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"};

class RouteSearchMapTest : public RoutesScreensTest {
 protected:
  // A search result with an encoded trace starting south-west of 52.5, 13.4.
  RoutePtr result(const std::string& id, int position) {
    auto route = listedRoute(id, "Route " + id, 3.0 + 0.5 * (position % 3));
    route->setEncodedTrace(
        encodedLine(52.48 + 0.012 * (position % 3), 13.36 + 0.02 * (position % 4)));
    return route;
  }
  std::vector<RoutePtr> results(int count, const std::string& prefix = "r") {
    std::vector<RoutePtr> out;
    for (int i = 0; i < count; ++i)
      out.push_back(result(prefix + std::to_string(i), i));
    return out;
  }
  void showMap() {
    map = std::make_shared<VXRoutesSearchMapViewController>();
    map->getCurrentRoutesList = [this](std::int64_t n) {
      std::vector<RoutePtr> out = found;
      if (n > 0 && static_cast<size_t>(n) < out.size())
        out.resize(static_cast<size_t>(n));
      return out;
    };
    map->getLastUsedSearchRegion = [] { return VXUMapRegion{{52.53, 13.45}, {52.47, 13.35}}; };
    map->mapRegionChanged = [this](const VXUMapRegion& region) { regions.push_back(region); };
    map->indicatorForRouteAtIndex = [](std::int64_t index) {
      return index >= 0 && index < 10 ? kLetters[static_cast<size_t>(index)] : std::string();
    };
    map->routeSelectionHandler = [this](const RoutePtr& route) { opened.push_back(route); };
    show(map);
    // Laying the map out reports its first region, which the search screen answers with a
    // search; here it finds nothing.
    runFor(1.0);
    ASSERT_EQ(regions.size(), 1u);
    regions.clear();
    map->searchDidStart();
    map->searchDidUpdateData();
  }
  // A search that found these routes (not started by moving the map).
  void deliver(std::vector<RoutePtr> routes) {
    found = std::move(routes);
    map->searchDidStart();
    map->searchDidUpdateData();
    runFor(0.5);
    settleDecodes();
  }
  // The encoded traces are decoded on a worker: waits until all of them are on the map.
  void settleDecodes() {
    ASSERT_TRUE(waitFor([&] {
      runFor(0.05);
      return map->pendingTraceDecodes == 0;
    }));
  }
  // The pins on the map by letter.
  std::map<std::string, VXUMapAnnotationPtr> pins() {
    std::map<std::string, VXUMapAnnotationPtr> out;
    for (const auto& trace : map->mapView->model()->traces)
      for (const auto& a : trace->annotations())
        if (a->type() == VXRoutesSearchMapViewController::kResultPinAnnotationType)
          out[a->title().value_or("?")] = a;
    return out;
  }
  platform::maps::MapView& platformMap() {
    return *dynamic_cast<VXUMapKitMapViewStrategy&>(*map->mapView->currentMapViewStrategy())
                .mapKitMapView();
  }
  std::string cardName() {
    auto label = map->routeSmallInfoView->nameLabel.lock();
    return label ? label->text() : "";
  }
  // The map reports a user move; the search screen answers with these routes.
  void moveMapAndDeliver(std::vector<RoutePtr> routes) {
    map->mapViewRegionWillChange(*map->mapView);
    map->mapViewRegionDidChange(*map->mapView, {{52.6, 13.5}, {52.5, 13.4}});
    found = std::move(routes);
    map->searchDidStart();
    map->searchDidUpdateData();
    runFor(0.5);
    settleDecodes();
  }

  std::shared_ptr<VXRoutesSearchMapViewController> map;
  std::vector<RoutePtr> found;
  std::vector<VXUMapRegion> regions;
  std::vector<RoutePtr> opened;
};

TEST_F(RouteSearchMapTest, TenResultsShowEightLetteredTracesAndTheFirstSearchZooms) {
  showMap();
  deliver(results(10));
  EXPECT_EQ(map->routes.size(), 8u);
  EXPECT_EQ(map->mapView->model()->traces.size(), 8u);
  EXPECT_EQ(map->routesForTraces.size(), 8u);
  auto shown = pins();
  std::vector<std::string> letters;
  for (const auto& [letter, pin] : shown)
    letters.push_back(letter);
  EXPECT_EQ(letters, (std::vector<std::string>{"A", "B", "C", "D", "E", "F", "G", "H"}));
  // The pin's view carries its letter.
  auto view = platformMap().viewForAnnotation(shown["C"]);
  ASSERT_TRUE(view);
  ASSERT_EQ(view->subviews().size(), 1u);
  auto label = std::dynamic_pointer_cast<platform::ui::Label>(view->subviews().front());
  ASSERT_TRUE(label);
  EXPECT_EQ(label->text(), "C");
  // The pin of route r2 stands on its trace's first point.
  EXPECT_EQ(map->routeForAnnotation(shown["C"])->globalRouteId(), "r2");
  EXPECT_NEAR(shown["C"]->coordinate().latitude, 52.504, 1e-4);
  // The map zoomed to the searched region.
  auto region = map->mapView->visibleRegion();
  EXPECT_NEAR((region.northeast.latitude + region.southwest.latitude) / 2, 52.5, 0.01);
  EXPECT_NEAR((region.northeast.longitude + region.southwest.longitude) / 2, 13.4, 0.01);
  EXPECT_FALSE(map->isFirstSearch);
  EXPECT_FALSE(map->isWaitingForData);
}

TEST_F(RouteSearchMapTest, ARouteWhoseTraceCannotBeHadGetsNoTraceAndNoPin) {
  // No encoded trace and the server has none: the load fails.
  server.get(routesApi("/routes/noTrace/trace"), Reply::json("{}", 404));
  showMap();
  auto routes = results(6);
  routes[1]->setEncodedTrace("~~~~~~");  // does not decode
  routes[2]->setEncodedTrace("_");       // a number cut off by the end: no point at 0,0
  routes[3]->setEncodedTrace(encodedLine(52.5, 13.4) + "?");  // a latitude without longitude
  // More points than a route may have: refused before it is read.
  routes[4]->setEncodedTrace(std::string(12 * (kVXPolylineMaximumPoints + 1), '?'));
  auto unloaded = listedRoute("noTrace", "No trace");
  routes.push_back(unloaded);
  deliver(routes);
  ASSERT_TRUE(waitFor([&] {
    runFor(0.05);
    return server.requestsTo(routesApi("/routes/noTrace/trace")).size() == 1;
  }));
  runFor(0.5);
  EXPECT_EQ(map->mapView->model()->traces.size(), 2u);
  for (const auto& [letter, pin] : pins()) {
    EXPECT_NE(pin->coordinate().latitude, 0.0) << letter;
    EXPECT_NE(pin->coordinate().longitude, 0.0) << letter;
    EXPECT_NE(map->routeForAnnotation(pin), nullptr);
  }
  // Only the traces on the map keep a route.
  EXPECT_EQ(map->routesForTraces.size(), 2u);
  for (const char* letter : {"B", "C", "D", "E", "G"})
    EXPECT_EQ(pins().count(letter), 0u) << letter;
}

// Polylines are decoded on a worker, not while the main thread rebuilds the map.
TEST_F(RouteSearchMapTest, EncodedTracesAreDecodedOffTheMainThread) {
  showMap();
  found = results(4);
  map->searchDidStart();
  map->searchDidUpdateData();
  EXPECT_EQ(map->pendingTraceDecodes, 4);
  EXPECT_TRUE(map->mapView->model()->traces.empty());
  settleDecodes();
  EXPECT_EQ(map->mapView->model()->traces.size(), 4u);
  // Decodes that arrive after the next rebuild are dropped.
  found = results(2, "s");
  map->searchDidStart();
  map->searchDidUpdateData();
  found = results(3, "t");
  map->searchDidStart();
  map->searchDidUpdateData();
  settleDecodes();
  EXPECT_EQ(map->mapView->model()->traces.size(), 3u);
  EXPECT_EQ(map->routesForTraces.size(), 3u);
}

TEST_F(RouteSearchMapTest, ATraceLoadedFromTheServerIsShownUnlessARebuildCameFirst) {
  server.get(routesApi("/routes/late/trace"), Reply::json(traceAnswer(routeTraceBytes(5), 5)));
  showMap();
  auto late = listedRoute("late", "Late");
  deliver({late});
  ASSERT_TRUE(waitFor([&] {
    runFor(0.05);
    return map->mapView->model()->traces.size() == 1;
  }));
  EXPECT_EQ(pins().count("A"), 1u);

  // Again, but another search replaces the results before the trace arrives.
  VXRoutesTraceLoader::resetTraceCache();
  server.clearRequests();
  found = {late};
  map->searchClearData();
  found = results(2, "n");
  map->searchClearData();
  ASSERT_TRUE(waitFor([&] {
    runFor(0.05);
    return server.requestsTo(routesApi("/routes/late/trace")).size() == 1;
  }));
  runFor(1.0);
  EXPECT_EQ(map->mapView->model()->traces.size(), 2u);
  for (const auto& [id, route] : map->routesForTraces)
    EXPECT_NE(route->globalRouteId(), "late");
}

TEST_F(RouteSearchMapTest, SelectionShowsTheCardAndSurvivesAMapMove) {
  showMap();
  deliver(results(5));
  auto b = pins()["B"];
  map->mapView->selectAnnotation(b);
  runFor(0.5);
  EXPECT_EQ(map->selectedAnnotation, b);
  EXPECT_TRUE(b->content()->highlighted());
  EXPECT_EQ(map->selectedRouteGlobalId, "r1");
  EXPECT_TRUE(map->routeSmallInfoViewShown);
  EXPECT_DOUBLE_EQ(map->routeSmallInfoViewBottomConstraint, 0);
  EXPECT_EQ(cardName(), "Route r1");
  EXPECT_DOUBLE_EQ(map->routeSmallInfoView->frame().maxY(), map->view()->bounds().height());

  // The map moves; the new region's results do not hold B's route.
  moveMapAndDeliver(results(3, "m"));
  ASSERT_EQ(regions.size(), 1u);
  EXPECT_FALSE(map->routeSearchInitiatedByMapRegionChange);
  EXPECT_EQ(map->mapView->model()->traces.size(), 4u);
  EXPECT_EQ(map->selectedAnnotation, b);
  EXPECT_TRUE(b->content()->highlighted());
  EXPECT_TRUE(map->routeSmallInfoViewShown);
  // The kept trace keeps its route; the traces that left the map do not.
  EXPECT_EQ(map->routesForTraces.size(), 4u);
  EXPECT_EQ(map->routeForAnnotation(b)->globalRouteId(), "r1");

  // Opening it: no ranking, as it is not among these results.
  std::vector<platform::Value> posted;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      kNotifyRouteSelectedSearchResult, nullptr,
      [&](const platform::Notification& n) { posted.push_back(notifications::userObject(n)); });
  map->handleSingleTap();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0]->globalRouteId(), "r1");
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_FALSE(posted[0].contains("ranking"));
  EXPECT_EQ(posted[0]["route"].asObjectOf<VXDatabaseRoute>(), opened[0]);
}

TEST_F(RouteSearchMapTest, ASearchNotCausedByTheMapDropsTheSelection) {
  showMap();
  deliver(results(5));
  map->mapView->selectAnnotation(pins()["B"]);
  runFor(0.5);
  found = results(4, "p");
  map->searchDidStart();
  map->searchDidUpdateData();
  runFor(0.5);
  EXPECT_EQ(map->selectedAnnotation, nullptr);
  EXPECT_FALSE(map->routeSmallInfoViewShown);
  EXPECT_LT(map->routeSmallInfoView->frame().minY(), map->view()->bounds().height() + 1);
  EXPECT_DOUBLE_EQ(map->routeSmallInfoViewBottomConstraint,
                   -map->routeSmallInfoView->frame().height());
  EXPECT_EQ(map->mapView->model()->traces.size(), 4u);
  // An empty result leaves the map as it was.
  found.clear();
  map->searchDidStart();
  map->searchDidUpdateData();
  EXPECT_EQ(map->mapView->model()->traces.size(), 4u);
  // Clearing empties it.
  map->searchClearData();
  EXPECT_TRUE(map->mapView->model()->traces.empty());
  EXPECT_TRUE(map->routesForTraces.empty());
}

TEST_F(RouteSearchMapTest, DeselectingKeepsTheCardAndTheRankingIsTheLetter) {
  showMap();
  deliver(results(5));
  auto a = pins()["A"];
  auto b = pins()["B"];
  map->mapView->selectAnnotation(a);
  runFor(0.5);
  EXPECT_EQ(cardName(), "Route r0");
  // B while A is selected: the card shows B without hiding in between.
  map->mapView->selectAnnotation(b);
  EXPECT_TRUE(map->routeSmallInfoViewShown);
  runFor(0.5);
  EXPECT_EQ(cardName(), "Route r1");
  EXPECT_FALSE(a->content()->highlighted());
  EXPECT_TRUE(map->routeSmallInfoViewShown);
  // Tapping the empty map: the trace is plain again, the card stays with B.
  map->mapView->deselectAnnotation(b);
  runFor(0.5);
  EXPECT_FALSE(b->content()->highlighted());
  EXPECT_TRUE(map->routeSmallInfoViewShown);
  std::vector<platform::Value> posted;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      kNotifyRouteSelectedSearchResult, nullptr,
      [&](const platform::Notification& n) { posted.push_back(notifications::userObject(n)); });
  map->handleSingleTap();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0]["ranking"].integerValue(), 2);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0]->globalRouteId(), "r1");
}

TEST_F(RouteSearchMapTest, MovingTheMapCancelsTheSearchAndReportsTheRegion) {
  server.post(
      routesApi("/routes/search"),
      Reply::json(R"({"totalCount": 1, "routes": [)" + routeJson("s1", "S") + "]}").delay(0.3));
  showMap();
  bool answered = false;
  routes->searchRoutes(
      VXRoutesSearchParameter(),
      [&](std::int32_t, const VXRouteModule::SearchResults&, const std::vector<RoutePtr>&) {
        answered = true;
      },
      [&](const platform::Error&) { answered = true; });
  ASSERT_TRUE(server.waitForRequests(1));
  map->mapViewRegionWillChange(*map->mapView);
  map->mapViewRegionDidChange(*map->mapView, {{52.6, 13.5}, {52.5, 13.4}});
  ASSERT_EQ(regions.size(), 1u);
  EXPECT_DOUBLE_EQ(regions[0].northeast.latitude, 52.6);
  EXPECT_TRUE(map->routeSearchInitiatedByMapRegionChange);
  platform::RunLoop::main().runUntil([] { return false; }, 1.0);
  EXPECT_FALSE(answered);
}

TEST_F(RouteSearchMapTest, ThePictureOfThreeResultsWithBSelected) {
  showMap();
  deliver(results(3));
  map->mapView->selectAnnotation(pins()["B"]);
  runFor(0.5);
  EXPECT_TRUE(platformMap().waitForTiles(30));
  window->layoutIfNeeded();
  auto picture = platform::ui::snapshotLayer(*window->layer(), 2)->bitmap();
  EXPECT_TRUE(matchesReference(belowStatusBar(picture), "routes", "search_map_selected.png", 6));
}

}  // namespace
}  // namespace kv::test
