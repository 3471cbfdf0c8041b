/*
 * Drives the full map screen and its helpers: options, stored settings, legend, markers, live
 * updates and layout. The fixture sets up a 320 by 480 screen with bundled fonts, opens the
 * controller for one usage and presses buttons through their control events. Animations and
 * replayed fixes move on a virtual clock, so a test advances it before it looks at a delayed
 * result. Choices go from a button to the settings and the map, while live locations arrive as
 * notifications. Some tests compare the rendered screen with stored pictures.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>

#include "platform/foundation/notification_center.h"
#include "platform/graphics/font.h"
#include "platform/location/gpx.h"
#include "platform/location/location_gpx.h"
#include "platform/location/location_manager.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/nib_registry.h"
#include "platform/ui/screen.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/maps/coloredtraces/vx_colored_traces_helper.h"
#include "src/maps/coloredtraces/vx_map_colored_trace_range_views.h"
#include "src/maps/coloredtraces/vx_u_map_colored_trace_calculator.h"
#include "src/maps/controller/vx_map_option_art.h"
#include "src/maps/controller/vx_map_view_controller.h"
#include "src/maps/mapkit/vx_u_map_kit_map_view_strategy.h"
#include "src/maps/vx_map_view_settings.h"
#include "src/metrics/splits/vx_split_calculations.h"
#include "src/metrics/splits/vx_split_calculator.h"
#include "src/metrics/splits/vx_split_calculator_model.h"
#include "src/session/vx_gps_notifications.h"
#include "src/uikit/stylesheet/vx_kestravon_style_sheet.h"
#include "tests/src/maps/maps_test_util.h"
#include "tests/support/app_appearance.h"
#include "tests/support/bundled_fonts.h"
#include "tests/support/reference_image.h"
#include "tests/support/tile_generator.h"

namespace {

namespace gfx = platform::graphics;
namespace ui = platform::ui;

// The demo track as a recorded session: locations with distance and time.
VXUMapLocationArrayPtr demoRun() {
  auto track = platform::readGpxFile(kv::test::testDataDir().parent_path().parent_path() /
                                     "resources/tracks/demo.gpx");
  auto out = std::make_shared<VXUMapLocationArray>();
  // An unreadable track gives an empty array, not a failure here; a test that depends on the data
  // has to check its size.
  if (!track)
    return out;
  double distance = 0;
  for (size_t i = 0; i < track->points.size(); ++i) {
    const auto& p = track->points[i];
    // The first point has no predecessor, so the distance starts at 0 and grows by one leg per
    // point.
    if (i > 0)
      distance += track->points[i - 1].distanceFromLocation(p);
    auto l = VXTraceLocation::createObject();
    l->setLatitude(float(p.coordinate.latitude));
    l->setLongitude(float(p.coordinate.longitude));
    l->setElevation(float(p.altitude));
    l->setSessionDistance(float(distance));
    // Seconds become whole milliseconds: 12.5 s is stored as 12500.
    l->setSessionDuration(std::int32_t(track->offsetOf(i) * 1000));
    l->setSpeed(float(std::max(p.speed, 0.0)));
    out->push_back(l);
  }
  return out;
}

// Feeds the run to a split calculator location by location and returns its model. Splits are 1000
// m long. An empty run never reaches the calculator, so the model comes back without any location
// in it.
std::shared_ptr<VXSplitCalculatorModel> splitsOf(const VXUMapLocationArray& run) {
  auto calculator = std::make_shared<VXSplitCalculator>(1000.0f, VXSplitTypeDistance);
  calculator->addCalculations({VXSplitCalculationClass::of<VXSpeedAndPaceSplitCalculation>(),
                               VXSplitCalculationClass::of<VXElevationSplitCalculation>()});
  // Only the last location carries the final flag; without it the calculator would not be told
  // that the run has ended.
  for (size_t i = 0; i < run.size(); ++i)
    calculator->calculateSplitWithNewLocation(run[i], std::int64_t(i), i + 1 == run.size());
  return calculator->model();
}

class MapScreenTest : public maps_test::MapsTest {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(kv::test::useBundledFonts()); }
  MapScreenTest() {
    ui::Screen::mainScreen().setSize({320, 480});
    kv::test::useAppAppearance();
  }
  ~MapScreenTest() override { kv::test::dropAppAppearance(); }

  // Loading comes first, because the frame is set on the loaded view; the layout pass then makes
  // the frames inside it readable at once.
  std::shared_ptr<VXMapViewController> screen(int usage) {
    auto c = VXMapViewController::initForUsage(usage);
    c->loadViewIfNeeded();
    c->view()->setFrame({0, 0, 320, 480});
    c->view()->layoutIfNeeded();
    return c;
  }
  // Works only while the map uses the MapKit strategy; the reference cast throws std::bad_cast for
  // another one.
  platform::maps::MapView& mapOf(VXMapViewController& c) {
    return *dynamic_cast<VXUMapKitMapViewStrategy&>(*c.mapView()->currentMapViewStrategy())
                .mapKitMapView();
  }
  // The index is a row position, not an option value, and is not checked here: the list must hold
  // more than i rows.
  ui::Button& listButton(VXMapViewController& c, size_t i) { return *c.optionBar()->rows()[i]; }
  // A press on an option, as a finger makes it.
  static void tap(ui::Button& button) {
    button.sendActionsForControlEvents(ui::kControlEventTouchUpInside);
  }
  // Finds a button by its tag, so tests do not depend on the order in the bar. A missing tag
  // throws, which fails the test.
  ui::Button& barButton(VXMapViewController& c, int tag) {
    for (const auto& b : c.mapOptionButtons())
      if (b->tag() == tag)
        return *b;
    throw std::runtime_error("no button");
  }
  // Gets the screen ready for a picture: the clock step lets animations finish, then the tiles are
  // awaited, and the layout runs last.
  void settle(VXMapViewController& c) {
    clock.advance(1);
    EXPECT_TRUE(mapOf(c).waitForTiles(30));
    c.view()->layoutIfNeeded();
  }

  VXColoredTraceSessionValues session{2.9f, 150, 165};
};

TEST_F(MapScreenTest, SessionDetailRendersTheColoredTraceMarkersAndLegend) {
  // Declared first and so destroyed last: the tile directory outlives the screen that reads from
  // it.
  kv::test::TempDir tiles;
  platform::CoordinateRegion area{{52.514, 13.362}, {0.03, 0.05}};
  // Has to come before the screen is created, so that its map loads the generated tiles.
  platform::map_settings::setBaseTemplateOverride(
      kv::test::writeTilesAround(tiles.path(), area, 13, 15));
  VXSettings::settings()->set(settings::mapMarkersEnabled, true);
  auto run = demoRun();
  ASSERT_GT(run->size(), 800u);
  auto splits = splitsOf(*run);
  ASSERT_GE(splits->splitItems.size(), 4u);

  auto c = screen(kVXMapUsageSessionDetail);
  c->addTraceForLocations(run, splits, session, true);
  EXPECT_EQ(c->options()->coloredTraceType(), 2);  // the built-in default: pace
  EXPECT_TRUE(c->options()->coloredTraceShown());
  auto trace = c->mapView()->model()->sessionTrace;
  ASSERT_TRUE(trace);
  EXPECT_TRUE(trace->showColoredTrace());
  ASSERT_TRUE(trace->coloredTraceColorArray());
  // One color per location, even though there are far fewer splits than locations.
  EXPECT_EQ(trace->coloredTraceColorArray()->size(), run->size());
  c->setFullscreen(true);
  clock.advance(1);
  EXPECT_FALSE(c->rangeIndicator()->isHidden());
  EXPECT_EQ(c->rangeIndicator()->coloredTraceTypeLabel()->text(), "Pace");
  settle(*c);
  EXPECT_TRUE(kv::test::looksLike(*c->view(), "maps", "session_detail_colored_trace.png", 3, 2));
}

// Luminance 0 … 1 of a premultiplied ARGB pixel over black.
double luminanceOf(std::uint32_t argb) {
  // The alpha byte is ignored: a premultiplied channel is already what shows over black. A pixel
  // 0xff808080 gives 128 / 255, about 0.5, as the three weights add up to 1.
  const double r = (argb >> 16) & 0xff, g = (argb >> 8) & 0xff, b = argb & 0xff;
  return (0.2126 * r + 0.7152 * g + 0.0722 * b) / 255.0;
}

// The number of a distance marker reads on it: drawn and left out, the marker's middle differs
// by a clear contrast in many pixels.
TEST_F(MapScreenTest, DistanceMarkerNumbersReadOnTheMarker) {
  // Both pictures come from the same code with the title as the only difference, so a differing
  // pixel belongs to the number.
  auto render = [](const char* title) {
    auto map = std::make_shared<VXUMapView>(gfx::Rect(0, 0, 100, 100));
    auto annotation = std::make_shared<VXUMapAnnotation>(kVXUMapAnnotationDistance,
                                                         platform::Coordinate2D{52.5, 13.4});
    annotation->setTitle(std::string(title));
    auto view = std::make_shared<ui::View>(gfx::Rect(0, 0, 10, 10));
    map->createDefaultDistanceMarkerForAnnotation(annotation, *view);
    return view->snapshotImage(2);
  };
  for (const char* number : {"3", "8", "12"}) {
    auto with = render(number);
    auto without = render("");
    ASSERT_TRUE(with && without);
    const auto& a = with->bitmap();
    const auto& b = without->bitmap();
    // The loop below reads both bitmaps with the coordinates of the first, so their sizes must
    // match.
    ASSERT_EQ(a.width(), b.width());
    ASSERT_EQ(a.height(), b.height());
    // Each comparison adds 0 or 1, so this counts the pixels whose luminance differs by more than
    // 0.4.
    int contrasting = 0;
    for (int y = 0; y < a.height(); ++y)
      for (int x = 0; x < a.width(); ++x)
        contrasting += std::abs(luminanceOf(a.pixel(x, y)) - luminanceOf(b.pixel(x, y))) > 0.4;
    EXPECT_GT(contrasting, 20) << number;
  }
}

// The close button of the full-screen map sits below the legend while the legend shows, and at
// its own place otherwise.
TEST_F(MapScreenTest, TheCloseButtonLeavesTheLegendFree) {
  auto c = screen(kVXMapUsageSessionDetail);
  c->setFullscreen(true);
  clock.advance(1);
  // Lays the view out before each reading, since a changed constraint does not move the frame
  // until then.
  auto button = [&] {
    c->view()->layoutIfNeeded();
    return c->shrinkMapButton()->frame();
  };
  c->setRangeIndicatorHidden(false);
  const auto legend = c->rangeIndicator()->frame();
  EXPECT_GE(button().minY(), legend.maxY());
  // The compass moves the button as well, but must not pull it back into the legend.
  c->mapViewCompassVisibilityChanged(*c->mapView(), true);
  clock.advance(1);
  EXPECT_GE(button().minY(), legend.maxY());
  // With the legend gone the compass alone decides: 55 while it shows, 20 once it is hidden.
  c->setRangeIndicatorHidden(true);
  EXPECT_EQ(button().minY(), 55);
  c->mapViewCompassVisibilityChanged(*c->mapView(), false);
  clock.advance(1);
  EXPECT_EQ(button().minY(), 20);
}

TEST_F(MapScreenTest, OptionPanelInBothSchemes) {
  auto run = demoRun();
  auto splits = splitsOf(*run);
  auto c = screen(kVXMapUsageSessionDetail);
  VXSettings::settings()->set(settings::currentColoredTraceType, 0);
  // Opened again after type 0 is stored, so the run starts with a plain trace and the light
  // scheme.
  c = screen(kVXMapUsageSessionDetail);
  c->addTraceForLocations(run, splits, session, false);
  EXPECT_EQ(c->options()->supportedColoredTraceTypes(),
            (std::vector<int>{0, 1, 2, 3, 4}));  // no heart rate
  EXPECT_FALSE(c->options()->coloredTraceShown());
  c->setFullscreen(true);
  clock.advance(1);
  EXPECT_TRUE(c->optionBar()->shown());
  EXPECT_EQ(c->optionBar()->barBottom(), 0);
  tap(barButton(*c, kVXMapOptionColoredTrace));
  clock.advance(1);
  EXPECT_TRUE(c->optionBar()->listShown());
  EXPECT_EQ(c->optionBar()->listHeight(), 5 * 44);
  // The tap recognizer is there while the list is open and goes with it, as checked again after
  // the choice.
  EXPECT_TRUE(c->optionBar()->tapRecognizerAttached());
  EXPECT_TRUE(listButton(*c, 0).isSelected());
  settle(*c);
  EXPECT_TRUE(kv::test::looksLike(*c->view(), "maps", "map_options_light.png", 3, 2));

  // Speed: the trace colours, the dark scheme and the legend come.
  tap(listButton(*c, 1));
  // Choosing a row closes the list in an animation, so its state is read after the clock step.
  clock.advance(1);
  EXPECT_EQ(c->options()->coloredTraceType(), 1);
  EXPECT_EQ(VXSettings::settings()->get(settings::currentColoredTraceType), 1);
  EXPECT_TRUE(c->options()->coloredTraceShown());
  EXPECT_FALSE(c->rangeIndicator()->isHidden());
  EXPECT_FALSE(c->optionBar()->listShown());
  EXPECT_FALSE(c->optionBar()->tapRecognizerAttached());
  EXPECT_EQ(c->preferredStatusBarStyle(), ui::StatusBarStyle::LightContent);
  // Reopens the list, so that the picture shows it in the dark scheme too.
  tap(barButton(*c, kVXMapOptionColoredTrace));
  settle(*c);
  EXPECT_TRUE(kv::test::looksLike(*c->view(), "maps", "map_options_dark.png", 3, 2));

  // Switching lists while open: collapse, refill, reopen.
  tap(barButton(*c, kVXMapOptionMapType));
  // The old button loses its selection at once; the new list and its button are read after the
  // step, when the collapse and the reopening are done.
  EXPECT_FALSE(barButton(*c, kVXMapOptionColoredTrace).isSelected());
  clock.advance(1);
  EXPECT_EQ(c->optionBar()->activeList(), 1);
  EXPECT_TRUE(barButton(*c, kVXMapOptionMapType).isSelected());
  EXPECT_EQ(c->optionBar()->listHeight(), 4 * 44);

  // Back to no colored trace: plain, light, no legend.
  tap(barButton(*c, kVXMapOptionColoredTrace));
  clock.advance(1);
  tap(listButton(*c, 0));
  EXPECT_FALSE(c->options()->coloredTraceShown());
  EXPECT_TRUE(c->rangeIndicator()->isHidden());
  EXPECT_FALSE(c->mapView()->model()->sessionTrace->showColoredTrace());
}

TEST_F(MapScreenTest, MapTypeChoicesAreStoredAndAnnounced) {
  auto c = screen(kVXMapUsageRouteDetail);
  // A second map on another screen, to show that a choice made on one screen reaches a map
  // elsewhere.
  auto other = std::make_shared<VXUMapView>(gfx::Rect(0, 0, 200, 200));
  auto otherScreen = std::make_shared<maps_test::RecordingMapDelegate>();
  other->setDelegate(otherScreen);
  ASSERT_TRUE(other->changeMapSourceType(0));
  int posted = 0;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      kNotifyMapSourceTypeChanged, nullptr, [&](const platform::Notification&) { ++posted; });
  c->setFullscreen(true);
  tap(barButton(*c, kVXMapOptionMapType));
  clock.advance(1);
  tap(listButton(*c, 0));  // the type in use
  // Picking the current type again posts nothing; only a real change is announced.
  EXPECT_EQ(posted, 0);
  tap(barButton(*c, kVXMapOptionMapType));
  clock.advance(1);
  // Row position and type value can differ: the fourth row stands for type 4, so the tag is what
  // names the type.
  ASSERT_EQ(listButton(*c, 3).tag(), 4);
  tap(listButton(*c, 1));  // satellite
  EXPECT_EQ(posted, 1);
  EXPECT_EQ(VXSettings::settings()->get(settings::currentMapSourceType), 1);
  EXPECT_EQ(c->mapView()->mapSourceType(), 1);
  EXPECT_EQ(other->mapSourceType(), 1);

  // A stored type the map refuses leaves it on the standard map.
  VXSettings::settings()->set(settings::currentMapSourceType, 3);
  auto refused = screen(kVXMapUsageRouteDetail);
  // The options keep the stored 3 while the map itself shows 0.
  EXPECT_EQ(refused->options()->mapType(), 3);
  EXPECT_EQ(refused->mapView()->mapSourceType(), 0);
}

TEST_F(MapScreenTest, ZoomStateAndMarkerButtons) {
  auto c = screen(kVXMapUsageLiveSession);
  EXPECT_EQ(c->mapView()->mapZoomState(), 1);
  // The store now says 0 while the map is in state 1. A tap steps on from the stored value, so the
  // first one gives 1 and not 2; after 2 the cycle starts again at 0.
  VXSettings::settings()->set(settings::currentMapZoomState, platform::Value(0));
  auto& heading = barButton(*c, kVXMapOptionZoomState);
  for (int expected : {1, 2, 0, 1}) {
    tap(heading);
    EXPECT_EQ(c->mapView()->mapZoomState(), expected);
    EXPECT_EQ(VXSettings::settings()->get(settings::currentMapZoomState).intValue(), expected);
    EXPECT_TRUE(heading.imageForState(ui::kControlStateNormal));
  }
  EXPECT_FALSE(VXMapOptionArt::imageForMapZoomState(3));
  auto& markers = barButton(*c, kVXMapOptionDistanceMarkers);
  tap(markers);
  EXPECT_TRUE(markers.isSelected());
  EXPECT_TRUE(VXSettings::settings()->get(settings::mapMarkersEnabled));
  tap(markers);
  EXPECT_FALSE(VXSettings::settings()->get(settings::mapMarkersEnabled));
}

TEST_F(MapScreenTest, LiveMapFollowsStoredFixes) {
  auto c = screen(kVXMapUsageLiveSession);
  auto run = demoRun();
  // Starts with one location and no splits, like a session that has just begun; the other
  // locations follow as notifications.
  auto start = std::make_shared<VXUMapLocationArray>(run->begin(), run->begin() + 1);
  c->addTraceForLocations(start, nullptr, session, false);
  auto trace = c->mapView()->model()->sessionTrace;
  ASSERT_TRUE(trace);
  EXPECT_TRUE(trace->startMarker());
  EXPECT_TRUE(trace->endMarker()->hidden());
  // 199 notifications on top of the one starting location make the 200 counted below.
  for (size_t i = 1; i < 200; ++i)
    notifications::postNotificationName(
        kNotifyGpsDataValid,
        platform::Value(std::dynamic_pointer_cast<platform::Object>((*run)[i])));
  notifications::postNotificationName(kNotifyGpsDataValid);  // no location: ignored
  EXPECT_EQ(trace->locationCount(), 200u);
  auto overlay = dynamic_cast<VXUMapKitMapViewStrategy&>(*c->mapView()->currentMapViewStrategy())
                     .traceForModelId(trace->modelId());
  ASSERT_TRUE(overlay);
  // The overlay may hold fewer points than the trace has locations, hence a lower limit instead of
  // an exact count.
  EXPECT_GT(overlay->pointCount(), 150u);

  // The composite icons are 100 x 100 pixels.
  auto icon = VXMapOptionArt::imageForColoredTraceType(0, gfx::Color::whiteColor());
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->bitmap().width(), 100);
  EXPECT_TRUE(VXMapOptionArt::imageForColoredTraceType(6, gfx::Color::whiteColor()));
  EXPECT_EQ(VXMapOptionArt::localizedTitleForColoredTraceType(6), "Cadence");
  EXPECT_FALSE(VXMapOptionArt::localizedTitleForColoredTraceType(7));
}

TEST_F(MapScreenTest, ValueRangeViewLayout) {
  VXUValueRangeView view({0, 0, 200, 50});
  // The height does not follow the given frame: 50 was asked for, 30 is used.
  EXPECT_EQ(view.frame().size.height, 30);
  view.setLeftText("5:00");
  view.setRightText("7:30");
  view.setCenterText("PACE");
  view.setIconImage(gfx::Image::imageNamed("ic_values_pace"));
  // Kept so that the old icon view can be asked for its superview after the new icon has replaced
  // it.
  auto first = view.iconImageView();
  view.setIconImage(gfx::Image::imageNamed("ic_values_speed"));
  EXPECT_EQ(first->superview(), nullptr);
  view.layoutIfNeeded();
  EXPECT_EQ(view.leftTextLabel()->frame().origin.x, 10);
  EXPECT_GE(view.centeredTextLabel()->frame().origin.y, 8);
  EXPECT_EQ(view.iconImageView()->frame().size.width, view.iconImageView()->frame().size.height);
  // Copied, because the snapshot is a temporary that ends with this statement. At scale 2 the
  // pixel (10, 1) lies at the point (5, 0.5), within the topmost point of the view.
  auto bitmap = view.snapshotImage(2)->bitmap();
  EXPECT_EQ(bitmap.pixel(10, 1), gfx::Color::blackColor().premultipliedArgb());  // the black line
}

}  // namespace

namespace {

// Turns each replayed fix into a stored session location, as the GPS module does.
class StoringGps : public platform::LocationManagerDelegate {
 public:
  void locationManagerDidUpdateLocations(platform::LocationManager&,
                                         const std::vector<platform::Location>& fixes) override {
    // A batch can hold several fixes; each is posted on its own and in order, since the distance
    // is summed from fix to fix.
    for (const auto& fix : fixes) {
      // The first fix has nothing to measure from and is stored at distance 0.
      if (last)
        distance += last->distanceFromLocation(fix);
      last = fix;
      auto l = VXTraceLocation::createObject();
      l->setLatitude(float(fix.coordinate.latitude));
      l->setLongitude(float(fix.coordinate.longitude));
      l->setSessionDistance(float(distance));
      notifications::postNotificationName(
          kNotifyGpsDataValid, platform::Value(std::dynamic_pointer_cast<platform::Object>(l)));
    }
  }
  std::optional<platform::Location> last;
  // Summed in double and narrowed only when stored, so float rounding does not pile up over the
  // track.
  double distance = 0;
};

TEST_F(MapScreenTest, LiveMapFollowsAReplayedTrack) {
  auto source = platform::GpxLocationSource::open(
      kv::test::testDataDir().parent_path().parent_path() / "resources/tracks/demo.gpx");
  ASSERT_TRUE(source);
  platform::LocationServices::shared().setSource(*source);
  auto c = screen(kVXMapUsageLiveSession);
  auto gps = platform::LocationManager::create();
  auto storing = std::make_shared<StoringGps>();
  gps->setDelegate(storing);
  gps->startUpdatingLocation();
  clock.advance(0.1);
  // The trace starts empty, so the locations counted below came in as notifications.
  c->addTraceForLocations(std::make_shared<VXUMapLocationArray>(), nullptr, session, false);
  auto trace = c->mapView()->model()->sessionTrace;
  ASSERT_TRUE(trace);
  for (int second = 0; second < 240; ++second)
    clock.advance(1);
  ASSERT_TRUE(storing->last);
  EXPECT_GT(trace->locationCount(), 100u);
  // Following: the map is centred on the newest position.
  auto centre = mapOf(*c).centerCoordinate();
  // 0.0005 degrees of latitude is about 56 m, so the map may trail the fix a little.
  EXPECT_NEAR(centre.latitude, storing->last->coordinate.latitude, 0.0005);
  EXPECT_NEAR(centre.longitude, storing->last->coordinate.longitude, 0.0005);
  // Exact, because StoringGps narrowed the latitude to float in the same way.
  EXPECT_EQ(trace->endMarker()->coordinate().latitude, float(storing->last->coordinate.latitude));
  gps->stopUpdatingLocation();
}

TEST_F(MapScreenTest, ColoredTraceChoicesFollowTheSession) {
  auto run = demoRun();
  auto splits = splitsOf(*run);
  // A stored heart-rate choice for a session without heart rates falls back to pace.
  VXSettings::settings()->set(settings::currentColoredTraceType, 5);
  auto c = screen(kVXMapUsageSessionDetail);
  c->addTraceForLocations(run, splits, session, false);
  EXPECT_EQ(c->options()->coloredTraceType(), 2);
  // Without GPS samples only the plain trace is offered.
  auto none = screen(kVXMapUsageSessionDetail);
  // The empty array wins over the splits and the heart-rate flag.
  none->addTraceForLocations(std::make_shared<VXUMapLocationArray>(), splits, session, true);
  EXPECT_EQ(none->options()->supportedColoredTraceTypes(), (std::vector<int>{0}));
  // Type 0: a plain trace in the active colour, no legend.
  VXSettings::settings()->set(settings::currentColoredTraceType, 0);
  auto plain = screen(kVXMapUsageSessionDetail);
  plain->addTraceForLocations(run, splits, session, true);
  EXPECT_FALSE(plain->options()->coloredTraceShown());
  EXPECT_TRUE(plain->rangeIndicator()->isHidden());
  EXPECT_EQ(plain->mapView()->model()->sessionTrace->simpleTraceColor(), plain->activeTraceColor());

  // A route added beside a session trace gets no distance markers.
  VXSettings::settings()->set(settings::mapMarkersEnabled, true);
  auto route = plain->addRouteTraceWithLocations(*run, gfx::Color::redColor());
  EXPECT_FALSE(route->showDistanceMarkers());
  EXPECT_TRUE(route->highlighted());
  EXPECT_TRUE(route->startMarker()->hidden());
}

TEST_F(MapScreenTest, CompassAndBottomView) {
  auto c = screen(kVXMapUsageLiveSession);
  auto nib = ui::NibRegistry::shared().loadNib("VXMapViewController");
  ASSERT_TRUE(nib);  // the screen's nib, registered when first loaded
  EXPECT_TRUE(nib->view);
  c->mapViewCompassVisibilityChanged(*c->mapView(), true);
  EXPECT_EQ(c->shrinkMapButtonTopConstant(), 55);
  c->mapViewCompassVisibilityChanged(*c->mapView(), false);
  EXPECT_EQ(c->shrinkMapButtonTopConstant(), 20);

  auto bottom = std::make_shared<ui::View>(gfx::Rect(0, 0, 320, 70));
  c->setCustomBottomView(bottom);
  EXPECT_EQ(bottom->superview(), c->customBottomViewContainer().get());
  // Without animation the constants hold right away; the animated way out further down needs the
  // clock step.
  c->slideInCustomBottomView(false);
  EXPECT_EQ(c->customBottomViewContainerHeightConstant(), 70);
  EXPECT_EQ(c->customBottomViewContainerBottomConstant(), 50);
  c->slideOutCustomBottomView(true);
  clock.advance(1);
  // Sliding out moves the container back by its bottom constant alone and keeps its height.
  EXPECT_EQ(c->customBottomViewContainerHeightConstant(), 70);
  EXPECT_EQ(c->customBottomViewContainerBottomConstant(), 0);
}

TEST_F(MapScreenTest, BoundTextsAndNames) {
  auto splits = std::make_shared<VXSplitCalculatorModel>(0, 1000.0f);
  splits->minElevation = 30;
  splits->maxElevation = 60;
  EXPECT_EQ(
      VXColoredTracesHelper::stringForMinValueFromSplitCalculatorModel(*splits, session, 4, true),
      "0%");
  EXPECT_EQ(
      VXColoredTracesHelper::stringForMaxValueFromSplitCalculatorModel(*splits, session, 4, true),
      "± 20%");
  // The upper elevation bound is 130, the minimum of 30 plus 100, and not the model's maximum of
  // 60.
  EXPECT_EQ(
      VXColoredTracesHelper::maxValueFromSplitCalculatorModel(*splits, session, 3).floatValue(),
      130.0f);
  // Type 0 has no value at all, while type 6 below has a minimum of 0; callers have to tell null
  // from zero.
  EXPECT_TRUE(
      VXColoredTracesHelper::minValueFromSplitCalculatorModel(*splits, session, 0).isNull());
  EXPECT_EQ(
      VXColoredTracesHelper::minValueFromSplitCalculatorModel(*splits, session, 6).integerValue(),
      0);
  EXPECT_EQ(VXColoredTracesHelper::stringForTrackDisplayOptions(5), "HEART RATE");
  EXPECT_FALSE(VXColoredTracesHelper::stringForTrackDisplayOptions(0));
  EXPECT_EQ(VXColoredTracesHelper::stringForTrackDisplayOptions(9), "");
}

TEST_F(MapScreenTest, UnitsChangeRebuildsMarkers) {
  auto c = screen(kVXMapUsageSessionDetail);
  auto run = demoRun();
  c->showTraceLocations(run);
  auto trace = c->mapView()->model()->sessionTrace;
  auto count = [&] {
    return std::count_if(trace->annotations().begin(), trace->annotations().end(),
                         [](const auto& a) { return a->type() == kVXUMapAnnotationDistance; });
  };
  EXPECT_EQ(count(), 5);
  // Storing the setting is enough; the test does not ask the trace to rebuild. The counts fit one
  // marker per kilometre or mile: the run is past 5 km, and 3 miles are 4.83 km while a fourth
  // would need 6.44 km.
  VXSettings::settings()->set(settings::isMetric, false);
  EXPECT_EQ(count(), 3);
  EXPECT_TRUE(trace->startMarker());
  EXPECT_TRUE(trace->endMarker());
}

}  // namespace
