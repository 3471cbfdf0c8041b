/*
 * Drives a whole map view through its public calls and checks the map, the delegate's event list
 * and the view's subviews. Most tests choose a source first, since that is what creates the
 * strategy holding the map, and then cover zooming, rotation, live locations and the notice shown
 * without internet. Animations and delayed reports run on the fixture's clock, so a test advances
 * it before reading their result. The last fixture skips the view and creates a strategy directly,
 * to check that no map is made while the application is in the background.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/foundation/application.h"
#include "platform/foundation/notification_center.h"
#include "platform/location/location_scripted.h"
#include "platform/ui/controls/label.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/framework/reachability/vx_internet_reachability_module.h"
#include "src/maps/mapkit/vx_u_map_kit_map_view_strategy.h"
#include "src/maps/vx_u_map_view.h"
#include "tests/src/maps/maps_test_util.h"

namespace {

using maps_test::location;
namespace maps = platform::maps;

class MapViewTest : public maps_test::MapsTest {
 protected:
  // Sets the delegate but picks no source, so the view has no strategy until the test calls
  // changeMapSourceType.
  std::shared_ptr<VXUMapView> makeView(double width = 320, double height = 480) {
    auto view = std::make_shared<VXUMapView>(platform::graphics::Rect(0, 0, width, height));
    view->setDelegate(delegate);
    return view;
  }
  // The cast to a reference throws if the current strategy is of another class; a source must have
  // been chosen before.
  static VXUMapKitMapViewStrategy& strategyOf(VXUMapView& view) {
    return dynamic_cast<VXUMapKitMapViewStrategy&>(*view.currentMapViewStrategy());
  }
  static maps::MapView& mapOf(VXUMapView& view) { return *strategyOf(view).mapKitMapView(); }

  std::shared_ptr<maps_test::RecordingMapDelegate> delegate =
      std::make_shared<maps_test::RecordingMapDelegate>();
};

TEST_F(MapViewTest, MapSourceChangesAndTheStrategyCache) {
  auto view = makeView();
  EXPECT_FALSE(std::make_shared<VXUMapView>()->changeMapSourceType(0));  // no delegate
  ASSERT_TRUE(view->changeMapSourceType(0));
  auto strategy = view->currentMapViewStrategy();
  ASSERT_TRUE(strategy);
  ASSERT_FALSE(view->subviews().empty());
  // The map is the first subview, so whatever else the view holds is drawn above it.
  EXPECT_EQ(view->subviews().front(), strategy->mapView());
  EXPECT_FALSE(view->changeMapSourceType(0));  // already shown
  EXPECT_TRUE(view->changeMapSourceType(1));
  // Sources 0 and 1 are served by the same strategy object, which only switches its map type.
  EXPECT_EQ(view->currentMapViewStrategy(), strategy);
  EXPECT_EQ(mapOf(*view).mapType(), maps::kMapTypeSatellite);
  EXPECT_FALSE(view->changeMapSourceType(5));  // no strategy shows offline maps
  delegate->sources = {0, 1};
  EXPECT_FALSE(view->changeMapSourceType(2));  // not offered by the screen
  // The refused changes to 5 and 2 must leave the last accepted source in place.
  EXPECT_EQ(view->mapSourceType(), 1);
  EXPECT_EQ(view->strategyCache().size(), 1u);

  // Another map on screen follows the stored choice.
  delegate->sources = {0, 1, 2};
  platform::NotificationCenter::defaultCenter().post(
      kNotifyMapSourceTypeChanged, nullptr,
      notifications::userInfoForUserObject(platform::Value(2)));
  EXPECT_EQ(view->mapSourceType(), 2);
}

TEST_F(MapViewTest, WebTileSourcesComeFromHttpsOrFileSettingsOnly) {
  auto view = makeView();
  ASSERT_TRUE(view->changeMapSourceType(0));
  auto& strategy = strategyOf(*view);
  auto defaults = platform::UserDefaults::standardUserDefaults();

  // Nothing set: the map keeps its background, no tiles are fetched.
  ASSERT_TRUE(view->changeMapSourceType(4));
  EXPECT_FALSE(strategy.tileOverlay());

  defaults->setObject(platform::Value("http://tiles.example/{z}/{x}/{y}.png"),
                      platform::map_settings::kOpenStreetMapTemplate);
  // Choosing the source already shown returns false and does nothing, so the test goes through 0
  // to make the strategy read the changed setting.
  ASSERT_TRUE(view->changeMapSourceType(0));
  ASSERT_TRUE(view->changeMapSourceType(4));
  EXPECT_FALSE(strategy.tileOverlay());  // plain HTTP refused

  defaults->setObject(platform::Value("https://osm.example/{z}/{x}/{y}.png"),
                      platform::map_settings::kOpenStreetMapTemplate);
  defaults->setObject(platform::Value("file:///tiles/cycle/{z}/{x}/{y}.png"),
                      platform::map_settings::kOpenCycleMapTemplate);
  ASSERT_TRUE(view->changeMapSourceType(0));
  ASSERT_TRUE(view->changeMapSourceType(4));
  ASSERT_TRUE(strategy.tileOverlay());
  EXPECT_EQ(strategy.tileOverlay()->URLTemplate(), "https://osm.example/{z}/{x}/{y}.png");
  EXPECT_TRUE(strategy.tileOverlay()->canReplaceMapContent());
  // Holding the old overlay keeps its address from being reused, so the inequality below proves
  // that a new object was made.
  auto osm = strategy.tileOverlay();
  ASSERT_TRUE(view->changeMapSourceType(3));  // 4 -> 3 replaces the overlay
  ASSERT_TRUE(strategy.tileOverlay());
  EXPECT_NE(strategy.tileOverlay(), osm);
  auto overlays = mapOf(*view).overlays();
  // The replaced overlay must also be off the map, not just forgotten by the strategy.
  EXPECT_EQ(std::count(overlays.begin(), overlays.end(), osm), 0);
  ASSERT_TRUE(view->changeMapSourceType(1));  // 3 -> 1: satellite, no overlay
  EXPECT_FALSE(strategy.tileOverlay());
  EXPECT_TRUE(mapOf(*view).overlays().empty());
}

TEST_F(MapViewTest, MetersPerPointWithoutMapOrWidthIsZero) {
  auto narrow = makeView(0, 0);
  ASSERT_TRUE(narrow->changeMapSourceType(0));
  EXPECT_EQ(narrow->metersPerPixel(), 0.0f);
  // Zoom updates skip a map without width: markers stay as they were.
  auto trace = std::make_shared<VXUMapTraceModel>();
  trace->setShowDistanceMarkers(true);
  trace->setLocationArray(maps_test::runNorth(301, 10));
  auto markers = trace->annotations();
  // Annotations 0 and 1 are start and end. The width set here makes thinning possible: 100 * 30 *
  // 1.7 / 1000 = 5.1 gives step 10, which hides all three kilometre markers.
  markers[2]->setViewWidth(30);  // the first distance marker
  trace->updateAnnotationsWithMetersPerPixel(100);
  ASSERT_TRUE(markers.back()->hidden());  // thinned: only every tenth shows
  narrow->setSessionTrace(trace);
  narrow->updateTracesAndAnnotations();
  // Had the zero metres per point been used, the step would be 1 and the marker visible again;
  // still hidden means that the update was skipped.
  EXPECT_TRUE(markers.back()->hidden());
  auto view = makeView();
  EXPECT_EQ(view->metersPerPixel(), 0.0f);  // no strategy yet
  ASSERT_TRUE(view->changeMapSourceType(0));
  view->zoomToRegion({{47.40, 8.56}, {47.36, 8.52}});
  float m = view->metersPerPixel();
  // 0.04 degrees of latitude are about 4450 m, and over 480 points that is roughly 9 m per point.
  // The range leaves room for the way the map fits the region.
  EXPECT_GT(m, 5.0f);
  EXPECT_LT(m, 30.0f);
}

TEST_F(MapViewTest, UserMovesAreReportedOnceAfterTheMapRests) {
  auto view = makeView();
  ASSERT_TRUE(view->changeMapSourceType(0));
  view->zoomToRegion({{47.40, 8.56}, {47.36, 8.52}});
  auto& map = mapOf(*view);
  // Choosing the source and the first zoom may have left events, and only those from here on
  // count.
  delegate->events.clear();

  // Programmatic moves: no report, even when their animation ends later.
  view->zoomToFitLastPosition();
  map.setCenterCoordinate({47.38, 8.55}, true);
  auto& strategy = strategyOf(*view);
  strategy.setMapViewDelegateEnabled(false);
  map.setCenterCoordinate({47.381, 8.551}, true);
  // Switched back on while the animation still runs: its end then reaches an enabled delegate and
  // must still not count as a move by the user.
  strategy.setMapViewDelegateEnabled(true);
  clock.advance(2);
  EXPECT_EQ(std::count(delegate->events.begin(), delegate->events.end(), "did"), 0);
  delegate->events.clear();

  // Two pans 0.3 s apart: one report, 0.5 s after the second.
  map.panGesture(0, {});
  map.panGesture(2, {20, 10});
  clock.advance(0.3);
  map.panGesture(0, {});
  map.panGesture(2, {-5, 30});
  clock.advance(0.4);
  // 0.7 s after the first pan but only 0.4 s after the second: the second pan has to restart the
  // wait, or a report would be here already.
  EXPECT_EQ(std::count(delegate->events.begin(), delegate->events.end(), "did"), 0);
  clock.advance(0.2);
  // Each pan announces its start, but the two share one report at the end.
  EXPECT_EQ(delegate->events, (std::vector<std::string>{"will", "will", "did"}));
}

TEST_F(MapViewTest, CompassVisibleBeyondSevenDegrees) {
  auto view = makeView();
  ASSERT_TRUE(view->changeMapSourceType(0));
  auto& map = mapOf(*view);
  struct Case {
    double heading;
    bool visible;
  };
  // Headings count by their distance from north in either direction: 350 is 10 degrees away and
  // shows the compass, 5 does not. The last case leaves it visible, which the checks after the
  // loop rely on.
  for (auto c : {Case{8, true}, Case{350, true}, Case{5, false}, Case{-8, true}}) {
    SCOPED_TRACE(c.heading);
    maps::MapCamera camera = map.camera();
    camera.heading = c.heading;
    map.setCamera(camera, false);
    EXPECT_EQ(strategyOf(*view).compassVisible(), c.visible);
  }
  EXPECT_EQ(delegate->events.back(), "compass on");
  view->resetRotation();
  EXPECT_EQ(map.camera().heading, 0);
  EXPECT_EQ(delegate->events.back(), "compass off");
}

TEST_F(MapViewTest, ZoomingToALocationAndFittingATrace) {
  auto view = makeView();
  ASSERT_TRUE(view->changeMapSourceType(0));
  auto& map = mapOf(*view);
  // Both spans are far above 1.5 degrees here, so going to a location also zooms in.
  view->zoomToRegion({{50, 12}, {45, 5}});
  view->zoomToLocation(platform::Location(47.37, 8.54));
  clock.advance(1);
  EXPECT_NEAR(map.region().span.latitudeDelta, 0.005, 0.003);
  EXPECT_NEAR(map.centerCoordinate().latitude, 47.37, 1e-6);
  // Latitude span above 1.5 but longitude span below (a tall map): only recentred.
  auto tall = makeView(150, 600);
  ASSERT_TRUE(tall->changeMapSourceType(0));
  tall->zoomToRegion({{49, 8.6}, {46, 8.0}});
  auto& tallMap = mapOf(*tall);
  double before = tallMap.region().span.longitudeDelta;
  // These two checks secure the setup: if the map fitted the region differently, the test below
  // would no longer cover the case of one span on each side of 1.5.
  ASSERT_LT(before, 1.5);
  ASSERT_GT(tallMap.region().span.latitudeDelta, 1.5);
  tall->zoomToLocation(platform::Location(47.0, 8.2));
  clock.advance(1);
  EXPECT_NEAR(tallMap.region().span.longitudeDelta, before, 1e-6);
  EXPECT_NEAR(tallMap.centerCoordinate().longitude, 8.2, 1e-6);

  // Coinciding points fit to 0.005 degrees.
  auto same = std::make_shared<VXUMapTraceModel>();
  auto locations = std::make_shared<VXUMapLocationArray>();
  locations->push_back(location(47.1, 8.1));
  locations->push_back(location(47.1, 8.1, 3));
  same->setLocationArray(locations);
  // Two equal points span nothing, so without a minimum the map would be asked to show an area of
  // size zero.
  view->zoomToFitTrace(same, false);
  EXPECT_GE(map.region().span.longitudeDelta, 0.005 - 1e-9);
  EXPECT_LT(map.region().span.longitudeDelta, 0.02);
  EXPECT_NEAR(map.centerCoordinate().latitude, 47.1, 1e-4);
}

TEST_F(MapViewTest, LegalNoticePositions) {
  auto view = makeView(320, 480);
  ASSERT_TRUE(view->changeMapSourceType(0));
  auto notice = mapOf(*view).attributionLabel();
  // A fixed size of 100 by 12 makes the expected places independent of the notice's text.
  notice->setFrame({0, 0, 100, 12});
  struct Case {
    int position;
    double x, y;
  };
  // With margins 5 and 22 in a view of 320 by 480, position 4 gives x = 320 - 100 - 5 = 215 and y
  // = 480 - 12 - 22 = 446. Position 5 shares that height but starts at 115, and position 7 sits
  // lower, at 459.
  for (auto c : {Case{1, 5, 22}, Case{3, 5, 480 - 12 - 22}, Case{4, 320 - 100 - 5, 446},
                 Case{5, 5 + 110, 446}, Case{7, 11, 480 - 12 - 9}}) {
    SCOPED_TRACE(c.position);
    view->positionLegalHintAt(c.position, 5, 22);
    EXPECT_EQ(notice->frame().origin.x, c.x);
    EXPECT_EQ(notice->frame().origin.y, c.y);
  }
}

TEST_F(MapViewTest, ZoomStatesAndHeadings) {
  auto view = makeView(300, 400);
  ASSERT_TRUE(view->changeMapSourceType(0));
  view->setMapZoomState(kVXUMapZoomStateFollowWithHeading);
  ASSERT_TRUE(view->locationManager());
  auto manager = view->locationManager();
  EXPECT_EQ(platform::LocationServices::shared().authorizationStatus(),
            platform::AuthorizationStatus::kAuthorizedWhenInUse);
  // The view's diagonal is 500 (300 and 400 as the sides), so a square of 500 covers it at any
  // rotation. Centred, its origin is (300 - 500) / 2 = -100 and (400 - 500) / 2 = -50.
  EXPECT_EQ(mapOf(*view).frame(), platform::graphics::Rect(-100, -50, 500, 500));
  platform::Heading bad;
  bad.magneticHeading = 90;
  // A negative accuracy marks a heading as invalid, so the map must not turn although the angle
  // itself looks usable.
  bad.headingAccuracy = -1;
  view->locationManagerDidUpdateHeading(*manager, bad);
  EXPECT_TRUE(mapOf(*view).transform().isIdentity());
  platform::Heading good = bad;
  good.headingAccuracy = 5;
  view->locationManagerDidUpdateHeading(*manager, good);
  clock.advance(0.2);
  EXPECT_FALSE(mapOf(*view).transform().isIdentity());
  view->setMapZoomState(kVXUMapZoomStateFree);
  // Leaving the heading mode has to undo the rotation as well as the enlarged frame.
  EXPECT_TRUE(mapOf(*view).transform().isIdentity());
  EXPECT_EQ(mapOf(*view).frame(), platform::graphics::Rect(0, 0, 300, 400));
  // The manager is kept for the next time a heading is needed, not dropped with the mode.
  EXPECT_EQ(view->locationManager(), manager);
}

TEST_F(MapViewTest, LiveMapFollowsNewLocationsWithOneLocationManager) {
  auto source = std::make_shared<platform::ScriptedLocationSource>();
  platform::LocationServices::shared().setSource(source);
  auto view = makeView();
  ASSERT_TRUE(view->changeMapSourceType(0));
  view->setUpdateTraceWithNewLocations(true);
  view->setMapZoomState(kVXUMapZoomStateFollow);
  auto trace = std::make_shared<VXUMapTraceModel>();
  auto locations = maps_test::runNorth(1);
  trace->setLocationArray(locations);
  view->setSessionTrace(trace);
  auto& strategy = strategyOf(*view);
  ASSERT_TRUE(strategy.traceForModelId(trace->modelId()));

  // The GPS module's manager receives the fixes.
  auto gps = platform::LocationManager::create();
  gps->startUpdatingLocation();
  // Remembered before the loop so that the check after it can tell whether the updates made
  // another manager.
  auto mapManager = VXUMapLocationAccess::sharedManager();
  // Each fix is 20 m further north, far enough from the last to be drawn, so the overlay ends with
  // as many points as the model: 1 + 20 = 21. It goes both through the source and straight to the
  // view.
  for (int i = 1; i <= 20; ++i) {
    auto fix = location(47.3769 + i * 20 / 111195.0, 8.5417, float(i * 20), i * 5000);
    source->push(platform::Location(fix->latitude(), fix->longitude()));
    platform::RunLoop::main().runUntilIdle();
    view->locationUpdated(fix);
    clock.advance(1);
  }
  clock.advance(1);
  EXPECT_EQ(trace->locationCount(), 21u);
  EXPECT_EQ(strategy.traceForModelId(trace->modelId())->pointCount(), 21u);
  EXPECT_EQ(VXUMapLocationAccess::sharedManager(), mapManager);
  EXPECT_FALSE(view->locationManager());  // no heading mode, no manager of its own
  // The last fix is 20 * 20 = 400 m north of the start, and both the map's centre and the end
  // marker have to be there.
  EXPECT_NEAR(mapOf(*view).centerCoordinate().latitude, 47.3769 + 400 / 111195.0, 1e-4);
  EXPECT_NEAR(trace->endMarker()->coordinate().latitude, 47.3769 + 400 / 111195.0, 1e-5);

  // Free zoom: the trace grows, the map stays.
  view->setMapZoomState(kVXUMapZoomStateFree);
  auto centre = mapOf(*view).centerCoordinate();
  // In the free state even an explicit request to fit must not move the map.
  view->zoomToFitAnimated(true);
  view->locationUpdated(location(47.3769 + 420 / 111195.0, 8.5417, 420, 110000));
  clock.advance(1);
  EXPECT_EQ(mapOf(*view).centerCoordinate(), centre);
  EXPECT_EQ(trace->locationCount(), 22u);
}

TEST_F(MapViewTest, ReachabilityHint) {
  auto module = std::make_shared<VXInternetReachabilityModule>();
  module->setSharedInstance(module);
  // Set before the view exists, so it starts out in the unreachable state.
  module->setIsInternetReachable(false);
  auto view = makeView(140, 300);
  view->updateInternetNotReachableStatus();
  EXPECT_FALSE(view->internetNotReachableView());  // too narrow
  // A new frame is enough to bring up the hint; the status is not asked for again.
  view->setFrame({0, 0, 320, 300});
  ASSERT_TRUE(view->internetNotReachableView());
  EXPECT_EQ(view->internetNotReachableView()->superview(), view.get());
  // At the common padding of 12 points, also from a sheet that does not answer it.
  EXPECT_EQ(view->internetNotReachableView()->frame().origin.x, 12);
  view->setFrame({0, 0, 100, 300});
  EXPECT_FALSE(view->internetNotReachableView());
  view->setFrame({0, 0, 320, 300});
  EXPECT_TRUE(view->internetNotReachableView());  // back while still unreachable
  module->setIsInternetReachable(true);
  // The view looks at the module again when this is posted, so the flag has to be changed first.
  platform::NotificationCenter::defaultCenter().post(kNotifyInternetReachabilityChanged);
  EXPECT_FALSE(view->internetNotReachableView());

  delegate->customHint = std::make_shared<platform::ui::View>(platform::graphics::Rect(1, 2, 3, 4));
  module->setIsInternetReachable(false);
  platform::NotificationCenter::defaultCenter().post(kNotifyInternetReachabilityChanged);
  EXPECT_EQ(view->internetNotReachableView(), delegate->customHint);
  // A hint supplied by the delegate keeps its own frame and is not moved to the common padding.
  EXPECT_EQ(delegate->customHint->frame(), platform::graphics::Rect(1, 2, 3, 4));
  // The shared instance outlives the test, so it is cleared to keep the unreachable state from
  // later tests.
  module->setSharedInstance(nullptr);
}

}  // namespace

namespace {

class MapCreationTest : public maps_test::MapsTest {};

TEST_F(MapCreationTest, NoMapIsMadeInTheBackground) {
  auto app = platform::Application::sharedApplication();
  app->enterBackground();
  // Lets work queued by the switch to the background finish before the strategy is created.
  platform::RunLoop::main().runUntilIdle();
  auto strategy = VXUMapKitMapViewStrategy::create(0, {0, 0, 320, 480});
  EXPECT_FALSE(strategy->mapKitMapView());
  // Without a map the strategy has to answer each call with a plain failure value: false, zero or
  // null.
  EXPECT_FALSE(strategy->changeMapSourceType(1));
  EXPECT_EQ(strategy->metersPerPixel(), 0.0f);
  EXPECT_FALSE(strategy->mapView());  // asked in the background: made on return
  app->enterForeground();
  platform::RunLoop::main().runUntilIdle();
  // The map appears on return to the foreground with no further request, using the frame given at
  // creation.
  ASSERT_TRUE(strategy->mapKitMapView());
  EXPECT_EQ(strategy->mapKitMapView()->frame(), platform::graphics::Rect(0, 0, 320, 480));
  EXPECT_TRUE(strategy->changeMapSourceType(1));
}

}  // namespace
