#include "platform/maps/map_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "platform/location/location_scripted.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/window.h"
#include "tests/platform/maps/map_test_util.h"

namespace platform::maps::test {
namespace {

const Coordinate2D kZurich{47.3769, 8.5417};

// Metres of a region's span, along its centre lines.
double widthMeters(const CoordinateRegion& r) {
  MapRect rect = mapRectForCoordinateRegion(r);
  return metersBetweenMapPoints({rect.minX(), rect.midY()}, {rect.maxX(), rect.midY()});
}

CoordinateRegion regionWithDistance(Coordinate2D c, double latMeters, double lonMeters) {
  double latDeg = latMeters / 111320.0;
  double lonDeg = lonMeters / (111320.0 * std::cos(c.latitude * M_PI / 180));
  return {c, {latDeg, lonDeg}};
}

using MapViewTest = MapTest;

TEST_F(MapViewTest, SetRegionFitsTheViewsAspect) {
  struct Case {
    double width, height, latitude;
  } cases[] = {{300, 600, 0}, {390, 844, 47.4}, {600, 300, -60}, {500, 500, 85}};
  for (const auto& c : cases) {
    auto map = std::make_shared<MapView>(Rect(0, 0, c.width, c.height));
    CoordinateRegion wanted = regionWithDistance({c.latitude, 8.5}, 700, 700);
    map->setRegion(wanted);
    MapRect asked = mapRectForCoordinateRegion(wanted);
    MapRect shown = map->visibleMapRect();
    // The view's aspect, all of the asked rect, and no more than needed.
    EXPECT_NEAR(shown.width() / shown.height(), c.width / c.height, 1e-9) << c.latitude;
    EXPECT_LE(shown.minX(), asked.minX() + 1e-6);
    EXPECT_GE(shown.maxX(), asked.maxX() - 1e-6);
    EXPECT_LE(shown.minY(), asked.minY() + 1e-6);
    EXPECT_GE(shown.maxY(), asked.maxY() - 1e-6);
    // (The height is centred on the region's centre, a hair off the rect's middle.)
    EXPECT_TRUE(std::abs(shown.width() - asked.width()) < 1e-6 ||
                std::abs(shown.height() / asked.height() - 1) < 1e-3);
    EXPECT_NEAR(map->centerCoordinate().latitude, c.latitude, 1e-6);
    // regionThatFits answers what setRegion shows.
    CoordinateRegion fits = map->regionThatFits(wanted);
    EXPECT_NEAR(fits.span.latitudeDelta, map->region().span.latitudeDelta, 1e-9);
  }
}

TEST_F(MapViewTest, MetersPerPointAndBadRegions) {
  // No width: no scale, not a division by zero.
  auto empty = std::make_shared<MapView>(Rect(0, 0, 0, 0));
  EXPECT_EQ(empty->metersPerPoint(), 0);

  auto map = std::make_shared<MapView>(Rect(0, 0, 350, 700));
  map->setRegion(regionWithDistance(kZurich, 700, 700));
  EXPECT_NEAR(map->metersPerPoint(), 2.0, 0.05);
  EXPECT_NEAR(widthMeters(map->region()), 700, 10);

  MapRect before = map->visibleMapRect();
  map->setCenterCoordinate({NAN, 8});
  map->setRegion({{NAN, NAN}, {1, 1}});
  map->setVisibleMapRect(mapRectNull());
  EXPECT_EQ(map->visibleMapRect(), before);

  // Zero and negative spans zoom in to the innermost level; huge ones out to the outermost.
  map->setRegion({kZurich, {0, -5}});
  EXPECT_NEAR(map->tileLevel(), MapView::kMaximumLevel, 1e-9);
  map->setRegion({kZurich, {1000, 1000}});
  EXPECT_NEAR(map->tileLevel(), MapView::kMinimumLevel, 1e-9);
  // Past the Mercator limit: clamped, the view stays over the world.
  map->setCenterCoordinate({89.9, 0});
  MapRect r = map->visibleMapRect();
  EXPECT_GE(r.minY(), 0);
  EXPECT_TRUE(std::isfinite(map->centerCoordinate().latitude));
}

TEST_F(MapViewTest, ProgrammaticChangesReportInOrder) {
  auto delegate = std::make_shared<RecordingDelegate>();
  auto map = std::make_shared<MapView>(Rect(0, 0, 320, 480));
  map->setDelegate(delegate);
  map->setRegion(regionWithDistance(kZurich, 700, 700));
  EXPECT_EQ(delegate->events, (std::vector<std::string>{"will", "did"}));
  delegate->events.clear();

  Coordinate2D start = map->centerCoordinate();
  map->setCenterCoordinate({47.3869, 8.5417}, true);
  EXPECT_EQ(delegate->events, (std::vector<std::string>{"will(animated)"}));
  clock.advance(0.15);
  double halfway = map->centerCoordinate().latitude;
  EXPECT_GT(halfway, start.latitude + 0.001);
  EXPECT_LT(halfway, 47.3869 - 0.001);
  EXPECT_EQ(delegate->events.size(), 1u);
  clock.advance(0.2);
  EXPECT_EQ(delegate->events, (std::vector<std::string>{"will(animated)", "did(animated)"}));
  EXPECT_NEAR(map->centerCoordinate().latitude, 47.3869, 1e-9);

  // A change while one animates ends the first where it is, reported, first.
  delegate->events.clear();
  map->setCenterCoordinate(kZurich, true);
  clock.advance(0.1);
  map->setRegion(regionWithDistance(kZurich, 5000, 5000), true);
  clock.advance(0.5);
  EXPECT_EQ(delegate->events, (std::vector<std::string>{"will(animated)", "did(animated)",
                                                        "will(animated)", "did(animated)"}));
  EXPECT_NEAR(map->centerCoordinate().latitude, kZurich.latitude, 1e-9);
}

// A map following its user moves a few points at a time: such a step lands at once, with
// no timer left running; a longer pan, a zoom or a turn still glides.
TEST_F(MapViewTest, ASmallPanLandsAtOnce) {
  struct Case {
    const char* what;
    double northMeters, spanMeters, heading;
    bool glides;
  } cases[] = {
      {"10 m, same zoom (about 5 points)", 10, 700, 0, false},
      {"to where it is", 0, 700, 0, false},
      {"100 m (about 50 points)", 100, 700, 0, true},
      {"10 m and zoomed", 10, 600, 0, true},
      {"in place, turned", 0, 700, 30, true},
  };
  for (const auto& c : cases) {
    auto delegate = std::make_shared<RecordingDelegate>();
    auto map = std::make_shared<MapView>(Rect(0, 0, 320, 480));
    map->setRegion(regionWithDistance(kZurich, 700, 700));
    map->setDelegate(delegate);
    const Coordinate2D to{kZurich.latitude + c.northMeters / 111320.0, kZurich.longitude};
    const double zoom = map->tileLevel();
    if (c.heading != 0) {
      MapCamera camera = map->camera();
      camera.heading = c.heading;
      map->setCamera(camera, true);
    } else if (c.spanMeters != 700) {
      map->setRegion(regionWithDistance(to, c.spanMeters, c.spanMeters), true);
    } else {
      map->setCenterCoordinate(to, true);
    }
    if (c.glides) {
      EXPECT_EQ(delegate->events, (std::vector<std::string>{"will(animated)"})) << c.what;
      clock.advance(0.4);
      EXPECT_EQ(delegate->events, (std::vector<std::string>{"will(animated)", "did(animated)"}))
          << c.what;
    } else {
      EXPECT_EQ(delegate->events, (std::vector<std::string>{"will", "did"})) << c.what;
      EXPECT_NEAR(map->centerCoordinate().latitude, to.latitude, 1e-9) << c.what;
      EXPECT_NEAR(map->tileLevel(), zoom, 1e-9) << c.what;
      clock.advance(0.4);
      EXPECT_EQ(delegate->events.size(), 2u) << c.what;
    }
  }
}

TEST_F(MapViewTest, PanAndPinchArithmetic) {
  auto delegate = std::make_shared<RecordingDelegate>();
  auto map = std::make_shared<MapView>(Rect(0, 0, 400, 400));
  map->setRegion(regionWithDistance(kZurich, 2000, 2000));
  map->setDelegate(delegate);
  double zoom = map->zoomScale();
  MapPoint center = mapPointForCoordinate(map->centerCoordinate());

  // The place under the finger follows it.
  Coordinate2D grabbed = map->convertPointToCoordinateFromView({100, 100}, map.get());
  map->panGesture(0, {});
  map->panGesture(1, {30, -20});
  map->panGesture(1, {60, 40});
  EXPECT_EQ(delegate->events, (std::vector<std::string>{"will"}));
  map->panGesture(2, {60, 40});
  EXPECT_EQ(delegate->events, (std::vector<std::string>{"will", "did"}));
  MapPoint moved = mapPointForCoordinate(map->centerCoordinate());
  EXPECT_NEAR(moved.x, center.x - 60 / zoom, 1e-3);
  EXPECT_NEAR(moved.y, center.y - 40 / zoom, 1e-3);
  Point p = map->convertCoordinateToPointToView(grabbed, map.get());
  EXPECT_NEAR(p.x, 160, 1e-6);
  EXPECT_NEAR(p.y, 140, 1e-6);

  // Pinching doubles the zoom about the centre, up to the innermost level.
  delegate->events.clear();
  map->pinchGesture(0, 1);
  map->pinchGesture(1, 2);
  map->pinchGesture(2, 2);
  EXPECT_EQ(delegate->events, (std::vector<std::string>{"will", "did"}));
  EXPECT_NEAR(map->zoomScale(), 2 * zoom, 1e-12);
  MapPoint after = mapPointForCoordinate(map->centerCoordinate());
  EXPECT_NEAR(after.x, moved.x, 1e-3);
  map->pinchGesture(0, 1);
  map->pinchGesture(2, 1e6);
  EXPECT_NEAR(map->tileLevel(), MapView::kMaximumLevel, 1e-9);

  // A double tap zooms in one level, animated, the tapped place staying put.
  map->setRegion(regionWithDistance(kZurich, 2000, 2000));
  zoom = map->zoomScale();
  delegate->events.clear();
  Coordinate2D tapped = map->convertPointToCoordinateFromView({300, 120}, map.get());
  map->doubleTapAt({300, 120});
  clock.advance(0.4);
  EXPECT_EQ(delegate->events, (std::vector<std::string>{"will(animated)", "did(animated)"}));
  EXPECT_NEAR(map->zoomScale(), 2 * zoom, 1e-12);
  Point q = map->convertCoordinateToPointToView(tapped, map.get());
  EXPECT_NEAR(q.x, 300, 1e-6);
  EXPECT_NEAR(q.y, 120, 1e-6);

  // Turning two fingers a quarter clockwise turns the map with them: north
  // goes to the right, the heading to 270; not while rotation is off.
  delegate->events.clear();
  map->rotationGesture(0, 0);
  map->rotationGesture(1, M_PI / 2);
  map->rotationGesture(2, M_PI / 2);
  EXPECT_EQ(delegate->events, (std::vector<std::string>{"will", "did"}));
  EXPECT_NEAR(map->camera().heading, 270, 1e-9);
  map->setRotateEnabled(false);
  map->rotationGesture(0, 0);
  map->rotationGesture(2, 1);
  EXPECT_NEAR(map->camera().heading, 270, 1e-9);

  // Heading turns the map: the screen's top shows east at 90 degrees.
  map->setCamera({kZurich, 90});
  Coordinate2D top = map->convertPointToCoordinateFromView({200, 0}, map.get());
  EXPECT_GT(top.longitude, kZurich.longitude);
  EXPECT_NEAR(top.latitude, kZurich.latitude, 1e-9);
}

TEST_F(MapViewTest, InvalidationRedrawsOnlyTheTilesItMeets) {
  auto delegate = std::make_shared<RecordingDelegate>();
  auto overlay = std::make_shared<RectOverlay>(mapRectWorld());
  auto renderer = std::make_shared<CountingRenderer>(overlay);
  delegate->rendererFor = [&](const OverlayPtr& o) -> OverlayRendererPtr {
    return o == overlay ? renderer : nullptr;
  };
  auto map = std::make_shared<MapView>(Rect(0, 0, 512, 512));
  map->setDelegate(delegate);
  map->setDrawsTilesOnCallingThread(true);
  // Exactly level 16, with the view on tile edges: 2 x 2 tiles.
  double size = kMapWorldSize / std::exp2(16);
  map->setVisibleMapRect(mapRectMake(34000 * size, 22000 * size, 2 * size, 2 * size));
  ASSERT_NEAR(map->tileLevel(), 16, 1e-9);
  map->addOverlay(overlay);
  map->snapshotImage(2);
  using Key = CountingRenderer::Key;
  EXPECT_EQ(renderer->takeDrawn(), (std::multiset<Key>{{16, 34000, 22000},
                                                       {16, 34001, 22000},
                                                       {16, 34000, 22001},
                                                       {16, 34001, 22001}}));
  EXPECT_GE(delegate->finishedLoading, 1);
  // Drawing again draws nothing new.
  map->setNeedsDisplay();
  map->snapshotImage(2);
  EXPECT_TRUE(renderer->takeDrawn().empty());
  // A rect inside one tile redraws that tile only; all of it, all four.
  renderer->setNeedsDisplayInMapRect(mapRectMake(34001.2 * size, 22000.5 * size, 10, 10));
  map->snapshotImage(2);
  EXPECT_EQ(renderer->takeDrawn(), (std::multiset<Key>{{16, 34001, 22000}}));
  renderer->setNeedsDisplay();
  map->snapshotImage(2);
  EXPECT_EQ(renderer->takeDrawn().size(), 4u);
  // Panning half a tile brings in one new column.
  map->setVisibleMapRect(mapRectMake(34000.5 * size, 22000 * size, 2 * size, 2 * size));
  map->snapshotImage(2);
  EXPECT_EQ(renderer->takeDrawn(),
            (std::multiset<Key>{{16, 34002, 22000}, {16, 34002, 22001}}));
}

TEST_F(MapViewTest, DrawsOnSeveralThreadsAndNeverAfterRemoval) {
  auto delegate = std::make_shared<RecordingDelegate>();
  auto overlay = std::make_shared<RectOverlay>(mapRectWorld());
  auto renderer = std::make_shared<CountingRenderer>(overlay);
  delegate->rendererFor = [&](const OverlayPtr& o) -> OverlayRendererPtr {
    return o == overlay ? renderer : nullptr;
  };
  auto map = std::make_shared<MapView>(Rect(0, 0, 1024, 1024));
  map->setDelegate(delegate);
  map->setRegion(regionWithDistance(kZurich, 3000, 3000));
  renderer->hold = true;
  map->addOverlay(overlay);
  map->snapshotImage(1);  // queues the visible tiles on the workers
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return renderer->maxRunning >= 2; }, 30));
  EXPECT_GE(renderer->maxRunning.load(), 2);
  // Removal waits for the draws under way; the queued ones never start.
  std::thread opener([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    renderer->release();
  });
  map->removeOverlay(overlay);
  renderer->removed = true;
  opener.join();
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return !map->hasPendingTiles(); }, 30));
  EXPECT_FALSE(renderer->calledAfterRemoval);
  EXPECT_TRUE(map->overlays().empty());
  EXPECT_EQ(map->rendererForOverlay(overlay), nullptr);
}

TEST_F(MapViewTest, OverlayOrderAndLevels) {
  auto delegate = std::make_shared<RecordingDelegate>();
  auto map = std::make_shared<MapView>(Rect(0, 0, 320, 480));
  map->setDelegate(delegate);
  auto a = std::make_shared<RectOverlay>(mapRectWorld());
  auto b = std::make_shared<RectOverlay>(mapRectWorld());
  auto c = std::make_shared<RectOverlay>(mapRectWorld());
  auto d = std::make_shared<RectOverlay>(mapRectWorld());
  map->addOverlay(a);
  map->insertOverlayAtIndex(b, 0);
  map->insertOverlayAboveOverlay(c, b);
  map->addOverlay(d, OverlayLevel::AboveRoads);
  EXPECT_EQ(map->overlays(), (std::vector<OverlayPtr>{d, b, c, a}));
  EXPECT_EQ(map->overlaysInLevel(OverlayLevel::AboveLabels), (std::vector<OverlayPtr>{b, c, a}));
  map->insertOverlayBelowOverlay(d, b);  // moves it
  EXPECT_EQ(map->overlays(), (std::vector<OverlayPtr>{d, b, c, a}));
  map->removeOverlay(c);
  map->insertOverlayAtIndex(c, 99);
  EXPECT_EQ(map->overlays(), (std::vector<OverlayPtr>{d, b, a, c}));
  map->addOverlay(nullptr);
  EXPECT_EQ(map->overlays().size(), 4u);
}

TEST_F(MapViewTest, AnnotationViewsPlacementReuseAndSelection) {
  auto delegate = std::make_shared<RecordingDelegate>();
  auto map = std::make_shared<MapView>(Rect(0, 0, 320, 480));
  map->setRegion(regionWithDistance(kZurich, 1000, 1000));
  map->setDelegate(delegate);
  delegate->viewFor = [](MapView& m, const AnnotationPtr& a) -> AnnotationViewPtr {
    auto view = m.dequeueReusableAnnotationViewWithIdentifier("spot");
    if (!view)
      view = std::make_shared<AnnotationView>(a, "spot");
    view->setBounds(Rect(0, 0, 20, 20));
    view->setCanShowCallout(true);
    return view;
  };
  auto spot = std::make_shared<PointAnnotation>(kZurich, "Start");
  map->addAnnotation(spot);
  auto view = map->viewForAnnotation(spot);
  ASSERT_TRUE(view);
  EXPECT_EQ(view->superview(), map.get());
  EXPECT_NEAR(view->center().x, 160, 1e-6);
  EXPECT_NEAR(view->center().y, 240, 1e-6);
  // Placed again on a camera change.
  map->panGesture(0, {});
  map->panGesture(2, {10, 5});
  EXPECT_NEAR(view->center().x, 170, 1e-6);
  EXPECT_NEAR(view->center().y, 245, 1e-6);
  delegate->events.clear();

  // A tap on the view selects it and shows its title; a tap beside it deselects.
  map->tapAt({171, 244});
  EXPECT_EQ(delegate->events, (std::vector<std::string>{"select"}));
  EXPECT_TRUE(view->isSelected());
  EXPECT_EQ(map->selectedAnnotations(), (std::vector<AnnotationPtr>{spot}));
  ASSERT_TRUE(map->calloutView());
  EXPECT_LT(map->calloutView()->frame().maxY(), view->frame().minY() + 1);
  map->tapAt({20, 20});
  EXPECT_EQ(delegate->events, (std::vector<std::string>{"select", "deselect"}));
  EXPECT_FALSE(map->calloutView());

  // A removed view is reused for the next annotation.
  map->selectAnnotation(spot);
  map->removeAnnotation(spot);
  EXPECT_EQ(view->superview(), nullptr);
  EXPECT_TRUE(map->selectedAnnotations().empty());
  auto other = std::make_shared<PointAnnotation>(Coordinate2D{47.38, 8.54});
  map->addAnnotation(other);
  EXPECT_EQ(map->viewForAnnotation(other), view);
  EXPECT_EQ(view->annotation(), other);
  EXPECT_FALSE(view->isSelected());
  // An annotation at no place has its view hidden.
  auto nowhere = std::make_shared<PointAnnotation>(Coordinate2D{NAN, 8});
  map->addAnnotation(nowhere);
  EXPECT_TRUE(map->viewForAnnotation(nowhere)->isHidden());
}

TEST_F(MapViewTest, ShowsTheLastFixWithoutAskingPermission) {
  auto source = std::make_shared<ScriptedLocationSource>();
  LocationServices::shared().setSource(source);
  auto map = std::make_shared<MapView>(Rect(0, 0, 320, 480));
  map->setRegion(regionWithDistance(kZurich, 1000, 1000));
  // No fix yet: nothing shown.
  map->setShowsUserLocation(true);
  EXPECT_TRUE(map->annotations().empty());
  EXPECT_EQ(LocationServices::shared().authorizationStatus(), AuthorizationStatus::kNotDetermined);

  // Another part of the app gets a fix.
  LocationServices::shared().setAuthorizationStatus(AuthorizationStatus::kAuthorizedWhenInUse);
  auto manager = LocationManager::create();
  manager->startUpdatingLocation();
  source->push(Location(kZurich.latitude, kZurich.longitude));
  RunLoop::main().runUntilIdle();
  manager->stopUpdatingLocation();
  ASSERT_TRUE(LocationServices::shared().lastLocation());

  map->updateUserLocation();
  ASSERT_EQ(map->annotations().size(), 1u);
  EXPECT_EQ(map->annotations()[0], map->userLocation());
  EXPECT_TRUE(map->isUserLocationVisible());
  auto dot = std::dynamic_pointer_cast<UserLocationView>(map->viewForAnnotation(map->userLocation()));
  ASSERT_TRUE(dot);
  EXPECT_NEAR(dot->center().x, 160, 1e-6);
  map->setShowsUserLocation(false);
  EXPECT_TRUE(map->annotations().empty());
}

TEST_F(MapViewTest, TheDotFollowsDeliveredFixesWithoutATimer) {
  auto source = std::make_shared<ScriptedLocationSource>();
  LocationServices::shared().setSource(source);
  LocationServices::shared().setAuthorizationStatus(AuthorizationStatus::kAuthorizedWhenInUse);
  auto window = std::make_shared<ui::Window>(Rect(0, 0, 320, 480));
  auto map = std::make_shared<MapView>(Rect(0, 0, 320, 480));
  map->setRegion(regionWithDistance(kZurich, 1000, 1000));
  window->addSubview(map);
  map->setShowsUserLocation(true);
  RunLoop::main().runUntilIdle();
  // Shown and waiting for a fix, the map keeps no timer of its own.
  EXPECT_EQ(RunLoop::main().nextDeadline(), INFINITY) << RunLoop::main().describeNextDeadline();

  auto manager = LocationManager::create();
  manager->startUpdatingLocation();
  auto dotX = [&] {
    auto dot = map->viewForAnnotation(map->userLocation());
    return dot ? dot->center().x : NAN;
  };
  const double eastStep = 100.0 / (111320.0 * std::cos(kZurich.latitude * M_PI / 180));
  source->push(Location(kZurich.latitude, kZurich.longitude));
  RunLoop::main().runUntilIdle();  // no time passes: the delivery itself moves the dot
  ASSERT_EQ(map->annotations().size(), 1u);
  EXPECT_NEAR(dotX(), 160, 1e-6);
  source->push(Location(kZurich.latitude, kZurich.longitude + eastStep));
  RunLoop::main().runUntilIdle();
  EXPECT_NEAR(dotX(), 160 + 100 / map->metersPerPoint(), 0.5);

  // Out of the window it stops following; back in, it shows the fix that came meanwhile.
  map->removeFromSuperview();
  source->push(Location(kZurich.latitude, kZurich.longitude));
  RunLoop::main().runUntilIdle();
  EXPECT_GT(dotX(), 170);
  window->addSubview(map);
  EXPECT_NEAR(dotX(), 160, 1e-6);
  manager->stopUpdatingLocation();
  // The fix forgotten (a reset): the dot goes.
  LocationServices::shared().reset();
  EXPECT_TRUE(map->annotations().empty());
}

TEST_F(MapViewTest, AttributionComesFromTheSettings) {
  auto map = std::make_shared<MapView>(Rect(0, 0, 320, 480));
  EXPECT_TRUE(map->attributionLabel()->isHidden());
  UserDefaults::standardUserDefaults()->setObject(Value("© Test Tiles"), map_settings::kAttribution);
  map_settings::setBaseTemplateOverride("file:///nowhere/{z}/{x}/{y}.png");
  auto tiled = std::make_shared<MapView>(Rect(0, 0, 320, 480));
  EXPECT_FALSE(tiled->attributionLabel()->isHidden());
  EXPECT_EQ(tiled->attributionLabel()->text(), "© Test Tiles");
  // The first label among the map's subviews, at the bottom left.
  EXPECT_EQ(tiled->subviews().front(), tiled->attributionLabel());
  EXPECT_NEAR(tiled->attributionLabel()->frame().minX(), 11, 1e-9);
  EXPECT_NEAR(tiled->attributionLabel()->frame().maxY(), 480 - 9, 1e-9);
  // A refused template shows the plain background and no notice.
  map_settings::setBaseTemplateOverride("https://tiles.example.org/static.png");
  auto refused = std::make_shared<MapView>(Rect(0, 0, 320, 480));
  EXPECT_TRUE(refused->attributionLabel()->isHidden());
}

}  // namespace
}  // namespace platform::maps::test
