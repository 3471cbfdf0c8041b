#include "platform/maps/map_tile_layer.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/graphics/image.h"
#include "platform/maps/map_overlay_layer.h"
#include "platform/maps/map_viewport.h"
#include "platform/ui/window.h"
#include "tests/platform/maps/map_test_util.h"

namespace platform::maps::test {
namespace {

// Level 16 exactly, centred on a tile corner: a 400-point view shows 2 x 2 tiles.
const double kLevel16Tile = kMapWorldSize / std::exp2(16);
const MapPoint kTileCorner{34001 * kLevel16Tile, 22001 * kLevel16Tile};

class MapTileLayerTest : public MapTest {
 protected:
  MapTileLayerTest() {
    overlays.insert(overlay, renderer, OverlayLevel::AboveLabels, 0);
    lookAt(kTileCorner);
  }
  void lookAt(MapPoint center) {
    camera.set(center, zoomScaleForTileLevel(16), 0, view->bounds().size);
  }
  // A drawing of the view as the screen makes it, at scale 2.
  void drawView() {
    auto ctx = graphics::Context::createImageContext(view->bounds().size, 2, true);
    tiles.draw(*ctx);
  }

  OverlayPtr overlay = std::make_shared<RectOverlay>(mapRectWorld());
  std::shared_ptr<CountingRenderer> renderer = std::make_shared<CountingRenderer>(overlay);
  std::shared_ptr<ui::View> view = std::make_shared<ui::View>(Rect(0, 0, 400, 400));
  MapViewport camera;
  MapOverlayLayer overlays{[this](std::optional<MapRect> r) { tiles.mapChangedIn(r); }};
  int loaded = 0, redraws = 0;
  MapTileLayer tiles{*view,
                     camera,
                     overlays,
                     {.finishedLoading = [this] { ++loaded; }, .redraw = [this] { ++redraws; }}};
};

TEST_F(MapTileLayerTest, DrawsEachVisibleTileOnceAndReportsWhenAllCame) {
  tiles.setDrawsTilesOnCallingThread(true);
  using Key = CountingRenderer::Key;
  EXPECT_TRUE(tiles.requestVisibleTiles());
  EXPECT_EQ(renderer->takeDrawn(),
            (std::multiset<Key>{
                {16, 34000, 22000}, {16, 34001, 22000}, {16, 34000, 22001}, {16, 34001, 22001}}));
  EXPECT_EQ(tiles.tilesDrawn(), 4u);
  EXPECT_EQ(redraws, 4);  // each tile, as it came
  EXPECT_FALSE(tiles.requestVisibleTiles());
  EXPECT_TRUE(renderer->takeDrawn().empty());
  // Half a tile east brings in one column.
  lookAt({kTileCorner.x + kLevel16Tile / 2, kTileCorner.y});
  EXPECT_TRUE(tiles.requestVisibleTiles());
  EXPECT_EQ(renderer->takeDrawn(), (std::multiset<Key>{{16, 34002, 22000}, {16, 34002, 22001}}));
}

TEST_F(MapTileLayerTest, OnAWorkerTheTilesArePendingUntilTheyComeBack) {
  tiles.setDrawingQueue(DispatchQueue::createSerial("map tile layer test"));
  EXPECT_TRUE(tiles.requestVisibleTiles());
  EXPECT_TRUE(tiles.hasPendingTiles());
  EXPECT_TRUE(tiles.waitForTiles(30));
  EXPECT_FALSE(tiles.hasPendingTiles());
  EXPECT_EQ(tiles.tilesDrawn(), 4u);
  EXPECT_EQ(loaded, 1);
  // A tile that changed is drawn again; its neighbours are not.
  renderer->takeDrawn();
  renderer->setNeedsDisplayInMapRect(mapRectMake(kTileCorner.x + 10, kTileCorner.y + 10, 5, 5));
  EXPECT_TRUE(tiles.waitForTiles(30));
  EXPECT_EQ(renderer->takeDrawn(), (std::multiset<CountingRenderer::Key>{{16, 34001, 22001}}));
}

// Out of a window every drawing draws all of the view; in one, a pan moves the kept pixels and
// draws only the strip that came into view, and a changed tile only itself.
TEST_F(MapTileLayerTest, InAWindowAPanDrawsOnlyWhatComesIntoView) {
  tiles.setDrawsTilesOnCallingThread(true);
  const Rect all = view->bounds();
  drawView();
  drawView();
  EXPECT_EQ(tiles.lastRedrawnParts(), std::vector<Rect>{all});

  auto window = std::make_shared<ui::Window>(Rect(0, 0, 400, 400));
  window->addSubview(view);
  drawView();
  EXPECT_EQ(tiles.lastRedrawnParts(), std::vector<Rect>{all});
  // 10 points east at scale 2, within the tiles drawn: 20 device pixels come in on the right.
  const double perPoint = 1 / zoomScaleForTileLevel(16);
  lookAt({kTileCorner.x + 10 * perPoint, kTileCorner.y});
  drawView();
  EXPECT_EQ(tiles.lastRedrawnParts(), std::vector<Rect>{Rect(390, 0, 10, 400)});
  // A changed tile: its rect and a pixel around it, no more.
  tiles.mapChangedIn(mapRectForTile(16, 34000, 22000));
  drawView();
  ASSERT_EQ(tiles.lastRedrawnParts().size(), 1u);
  EXPECT_EQ(tiles.lastRedrawnParts()[0], Rect(0, 0, 191, 201));
  tiles.drawAllAnew();
  drawView();
  EXPECT_EQ(tiles.lastRedrawnParts(), std::vector<Rect>{all});
  tiles.forgetKeptPixels();
  window->removeFromSuperview();
}

}  // namespace
}  // namespace platform::maps::test
