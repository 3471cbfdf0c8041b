/*
 * Checks how a layer lists overlays by level, picks what is drawn and in which order, and passes
 * on the renderers' requests to redraw. The fixture collects those requests in changes. Requests
 * from another thread arrive when the main run loop next runs, so the tests run it by hand and can
 * look at the state before and after. Removing an overlay also has to agree with drawing threads,
 * through a gate whose lock is shared by draws.
 */
#include "platform/maps/map_overlay_layer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <shared_mutex>
#include <thread>

#include "platform/maps/detail/map_view_parts.h"
#include "tests/platform/maps/map_test_util.h"

namespace platform::maps::test {
namespace {

class MapOverlayLayerTest : public MapTest {
 protected:
  static OverlayPtr overlay() { return std::make_shared<RectOverlay>(mapRectWorld()); }
  static OverlayRendererPtr rendererOf(const OverlayPtr& o) {
    return std::make_shared<CountingRenderer>(o);
  }
  std::vector<std::optional<MapRect>> changes;
  // Declared after changes, which its callback writes to, so the list outlives the layer.
  MapOverlayLayer layer{[this](std::optional<MapRect> r) { changes.push_back(r); }};
};

TEST_F(MapOverlayLayerTest, KeepsEachLevelsOrderAndMovesAnOverlayAddedAgain) {
  auto a = overlay(), b = overlay(), c = overlay(), d = overlay();
  // Positions past the end mean the end, as with SIZE_MAX here and 7 in an empty level below. B
  // then goes in at 0 and C at 1, which gives B, C, A.
  layer.insert(a, rendererOf(a), OverlayLevel::AboveLabels, SIZE_MAX);
  layer.insert(b, rendererOf(b), OverlayLevel::AboveLabels, 0);
  layer.insert(c, rendererOf(c), OverlayLevel::AboveLabels, 1);
  layer.insert(d, nullptr, OverlayLevel::AboveRoads, 7);
  EXPECT_EQ(layer.overlays(OverlayLevel::AboveLabels), (std::vector<OverlayPtr>{b, c, a}));
  EXPECT_EQ(layer.overlays(OverlayLevel::AboveRoads), (std::vector<OverlayPtr>{d}));
  EXPECT_EQ(layer.position(c), (std::pair{OverlayLevel::AboveLabels, size_t(1)}));
  // Added again: moved, not listed twice.
  layer.insert(b, rendererOf(b), OverlayLevel::AboveRoads, 0);
  EXPECT_EQ(layer.overlays(OverlayLevel::AboveLabels), (std::vector<OverlayPtr>{c, a}));
  EXPECT_EQ(layer.overlays(OverlayLevel::AboveRoads), (std::vector<OverlayPtr>{b, d}));
  EXPECT_TRUE(layer.remove(c));
  EXPECT_FALSE(layer.remove(c));
  EXPECT_FALSE(layer.position(c));
  EXPECT_EQ(layer.renderer(c), nullptr);
  EXPECT_NE(layer.renderer(a), nullptr);
}

TEST_F(MapOverlayLayerTest, DrawsTheBaseBeneathUnlessAnOverlayReplacesIt) {
  auto base = std::make_shared<TileOverlay>("http://127.0.0.1:1/{z}/{x}/{y}.png");
  layer.setBase(base, std::make_shared<TileOverlayRenderer>(base));
  auto line = overlay(), listed = overlay();
  layer.insert(line, rendererOf(line), OverlayLevel::AboveLabels, SIZE_MAX);
  layer.insert(listed, nullptr, OverlayLevel::AboveRoads, SIZE_MAX);
  // Reads the order afresh at each call, so it shows the effect of the insertions and removals
  // made in between.
  auto drawn = [&] {
    std::vector<OverlayPtr> out;
    for (MapOverlaySlot* s : layer.drawingOrder())
      out.push_back(s->overlay);
    return out;
  };
  // One without a renderer is listed, not drawn.
  EXPECT_EQ(drawn(), (std::vector<OverlayPtr>{base, line}));
  auto replacing = std::make_shared<TileOverlay>("http://127.0.0.1:1/{z}/{x}/{y}.png");
  // This flag is what drops the base from the drawing; the overlay is otherwise an ordinary one in
  // its level.
  replacing->setCanReplaceMapContent(true);
  layer.insert(replacing, std::make_shared<TileOverlayRenderer>(replacing),
               OverlayLevel::AboveRoads, 0);
  EXPECT_EQ(drawn(), (std::vector<OverlayPtr>{replacing, line}));
  layer.remove(replacing);
  layer.setBase(nullptr, nullptr);
  EXPECT_EQ(layer.base(), nullptr);
  EXPECT_EQ(drawn(), (std::vector<OverlayPtr>{line}));
}

// A renderer told from a worker reaches the layer on the main thread; once the overlay left the
// map, or the layer went, nothing more is heard.
TEST_F(MapOverlayLayerTest, ChangesComeOnTheMainThreadAndStopWithRemoval) {
  auto o = overlay();
  auto renderer = rendererOf(o);
  layer.insert(o, renderer, OverlayLevel::AboveLabels, 0);
  // Called on the main thread, so the change is reported at once without running the loop. It
  // carries no rect, which stands for the whole overlay.
  renderer->setNeedsDisplay();
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_FALSE(changes[0]);
  const MapRect part = mapRectMake(10, 20, 30, 40);
  // Joined before the check, so the request has been made for certain and is merely waiting for
  // the main loop.
  std::thread([&] { renderer->setNeedsDisplayInMapRect(part); }).join();
  EXPECT_EQ(changes.size(), 1u);
  RunLoop::main().runUntilIdle();
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[1], part);

  // This request is already queued when the overlay is removed, and must still be dropped when the
  // loop gets to it.
  std::thread([&] { renderer->setNeedsDisplay(); }).join();
  layer.remove(o);
  RunLoop::main().runUntilIdle();
  renderer->setNeedsDisplay();
  EXPECT_EQ(changes.size(), 2u);
}

// Removal waits for a draw that holds the gate, and marks it so no draw starts afterwards.
TEST_F(MapOverlayLayerTest, RemovalWaitsForTheDrawInFlight) {
  auto o = overlay();
  layer.insert(o, rendererOf(o), OverlayLevel::AboveLabels, 0);
  // Holding its own reference keeps the gate alive for the thread and the last check after the
  // slot has gone.
  std::shared_ptr<MapDrawGate> gate = layer.drawingOrder().front()->gate;
  std::atomic<bool> drawing{false}, finished{false};
  std::thread draw([&] {
    std::shared_lock lock(gate->lock);
    drawing = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Set while the lock is still held, so a removal that truly waits for the lock must find it
    // true.
    finished = true;
  });
  // Removal may start only once the thread holds the lock, or there would be nothing to wait for.
  while (!drawing)
    std::this_thread::yield();
  layer.remove(o);
  EXPECT_TRUE(finished);
  EXPECT_TRUE(gate->removed);
  draw.join();
}

}  // namespace
}  // namespace platform::maps::test
