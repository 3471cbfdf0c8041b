#include <gtest/gtest.h>

#include <cmath>

#include "platform/graphics/font.h"
#include "platform/graphics/image.h"
#include "platform/maps/map_view.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/window.h"
#include "tests/platform/maps/map_test_util.h"
#include "tests/support/bundled_fonts.h"
#include "tests/support/reference_image.h"
#include "tests/support/server_double.h"
#include "tests/support/tile_generator.h"

namespace platform::maps::test {
namespace {

const Coordinate2D kCentre{47.3769, 8.5417};
const CoordinateRegion kArea{kCentre, {0.012, 0.018}};

// A loop through the middle of the area, as a recorded run would draw it.
std::vector<Coordinate2D> loop() {
  std::vector<Coordinate2D> points;
  for (int i = 0; i <= 40; ++i) {
    double a = i * 2 * M_PI / 40;
    points.push_back({kCentre.latitude + 0.0035 * std::sin(a) + 0.0008 * std::sin(3 * a),
                      kCentre.longitude + 0.0055 * std::cos(a)});
  }
  return points;
}

class MapPictureTest : public MapTest {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(kv::test::useBundledFonts()); }

  // The map of the pictures: a trace, a start pin with its callout, an end pin.
  std::shared_ptr<MapView> makeMap() {
    auto map = std::make_shared<MapView>(Rect(0, 0, 300, 300));
    map->setDelegate(delegate);
    map->setRegion(kArea);
    auto points = loop();
    map->addOverlay(Polyline::polylineWithCoordinates(points));
    auto start = std::make_shared<PointAnnotation>(points.front(), "Start");
    start->setSubtitle("07:30");
    map->addAnnotation(start);
    map->addAnnotation(std::make_shared<PointAnnotation>(points[20], "Finish"));
    map->viewForAnnotation(start)->setCanShowCallout(true);
    map->selectAnnotation(start);
    return map;
  }

  graphics::Bitmap picture(MapView& map) {
    EXPECT_TRUE(map.waitForTiles(30));
    return map.snapshotImage(2)->bitmap();
  }

  std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
};

TEST_F(MapPictureTest, GeneratedTilesATraceAndAnnotations) {
  kv::test::TempDir tiles;
  map_settings::setBaseTemplateOverride(kv::test::writeTilesAround(tiles.path(), kArea, 14, 16));
  UserDefaults::standardUserDefaults()->setObject(Value("Tiles: Kestravon test generator"),
                                                  map_settings::kAttribution);
  auto map = makeMap();
  EXPECT_TRUE(kv::test::matchesReferenceImage(picture(*map), "maps/tiles_trace_annotations.png"));
}

TEST_F(MapPictureTest, WithoutTilesAPlainBackgroundUnderTheSameOverlay) {
  auto map = makeMap();
  EXPECT_TRUE(map->attributionLabel()->isHidden());
  EXPECT_TRUE(kv::test::matchesReferenceImage(picture(*map), "maps/plain_trace_annotations.png"));
  map->setMapType(kMapTypeSatellite);
  EXPECT_TRUE(kv::test::matchesReferenceImage(picture(*map), "maps/plain_satellite.png"));
}

TEST_F(MapPictureTest, APanDrawsOnlyWhatComesIntoViewAndAChangedTileOnlyItself) {
  kv::test::TempDir tiles;
  map_settings::setBaseTemplateOverride(kv::test::writeTilesAround(tiles.path(), kArea, 14, 16));
  auto window = std::make_shared<ui::Window>(Rect(0, 0, 300, 300));
  auto map = makeMap();
  window->addSubview(map);
  picture(*map);
  ASSERT_EQ(map->lastRedrawnParts(), std::vector<Rect>{map->bounds()});
  // Each picture equals the whole map drawn again.
  auto equalsAWholeDrawing = [&](const graphics::Bitmap& drawn) {
    map->setNeedsDisplay();
    auto whole = picture(*map);
    EXPECT_EQ(map->lastRedrawnParts(), std::vector<Rect>{map->bounds()});
    return drawn == whole;
  };

  // A runner's few points right and up, then back left (scale 2): the map moves by whole
  // pixels from where it was first drawn (7.3 points: 7.5; then 4.8 back: 12.5), and only the
  // strips that come into view are drawn.
  struct Pan {
    Point by;
    std::vector<Rect> drawn;
  };
  for (const Pan& pan : {Pan{{7.3, -3.6}, {Rect(292.5, 0, 7.5, 300), Rect(0, 0, 300, 3.5)}},
                         Pan{{-12.1, 0}, {Rect(0, 0, 12.5, 300)}}}) {
    SCOPED_TRACE(pan.by.x);
    const auto before = map->tilesDrawn();
    map->setCenterCoordinate(
        map->convertPointToCoordinateFromView({150 + pan.by.x, 150 + pan.by.y}, map.get()), true);
    auto moved = picture(*map);
    EXPECT_EQ(map->tilesDrawn(), before);  // the tiles in view were there already
    EXPECT_EQ(map->lastRedrawnParts(), pan.drawn);
    EXPECT_TRUE(equalsAWholeDrawing(moved));
  }

  // The trace changed in a small rect: its tiles are drawn again, and only they are redrawn
  // in the view.
  picture(*map);
  const MapPoint middle = map->mapPointForPoint({150, 150});
  map->rendererForOverlay(map->overlays().front())
      ->setNeedsDisplayInMapRect(mapRectMake(middle.x, middle.y, 1, 1));
  auto changed = picture(*map);
  ASSERT_FALSE(map->lastRedrawnParts().empty());
  double area = 0;
  for (const Rect& part : map->lastRedrawnParts())
    area += part.width() * part.height();
  EXPECT_LT(area, 300 * 300 * 0.45);  // a tile of this zoom is about 183 points wide
  EXPECT_TRUE(equalsAWholeDrawing(changed));
}

TEST_F(MapPictureTest, ATileOverlayFromTheServer) {
  kv::test::ServerDouble server;
  server.setFallback([](const kv::test::RecordedRequest& r) {
    int z = 0, x = 0, y = 0;
    if (std::sscanf(r.path.c_str(), "/tiles/%d/%d/%d.png", &z, &x, &y) != 3)
      return kv::test::Reply::withStatus(404);
    auto png = kv::test::generateTilePng(z, x, y);
    return kv::test::Reply::bytes(std::string(png.begin(), png.end()), "image/png");
  });
  auto map = std::make_shared<MapView>(Rect(0, 0, 300, 300));
  map->setDelegate(delegate);
  map->setRegion(kArea);
  auto overlay = std::make_shared<TileOverlay>(server.url("/tiles/{z}/{x}/{y}.png"));
  map->addOverlay(overlay, OverlayLevel::AboveRoads);
  map->rendererForOverlay(overlay)->setAlpha(0.7);
  auto circle = Circle::circleWithCenterCoordinate(kCentre, 250);
  auto ring = std::make_shared<CircleRenderer>(circle);
  ring->setFillColor(graphics::Color::rgba(1, 0.5, 0, 0.3));
  ring->setStrokeColor(graphics::Color::rgba(1, 0.5, 0));
  ring->setLineWidth(3);
  delegate->rendererFor = [&](const OverlayPtr& o) -> OverlayRendererPtr {
    return o == circle ? ring : nullptr;
  };
  map->addOverlay(circle);
  auto bitmap = picture(*map);
  EXPECT_TRUE(kv::test::matchesReferenceImage(bitmap, "maps/tile_overlay_circle.png"));
  // One request per tile, even when drawn again.
  size_t requests = server.requestCount();
  EXPECT_GE(requests, 4u);
  map->rendererForOverlay(overlay)->setNeedsDisplay();
  picture(*map);
  EXPECT_EQ(server.requestCount(), requests);
  for (auto& r : server.requests())
    EXPECT_EQ(r.header("User-Agent"), map_settings::kUserAgent);
}

}  // namespace
}  // namespace platform::maps::test
