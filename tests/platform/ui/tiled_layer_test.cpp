#include "platform/ui/tiled_layer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "platform/graphics/context.h"
#include "tests/platform/ui/ui_test_util.h"

namespace platform::ui {
namespace {

using Tile = std::pair<int, int>;

// Fills each tile with the current colour and records which tiles it drew, and
// how many draws ran at once.
class CountingDelegate : public LayerDelegate {
 public:
  bool drawLayerInContext(Layer&, graphics::Context& ctx) override {
    int now = ++running_;
    int seen = maxRunning_.load();
    while (now > seen && !maxRunning_.compare_exchange_weak(seen, now)) {
    }
    if (hold_) {
      std::unique_lock lock(mutex_);
      gate_.wait_for(lock, std::chrono::seconds(5), [this] { return open_; });
    }
    Rect clip = ctx.clipBoundingBox();
    {
      std::lock_guard lock(mutex_);
      drawn_.push_back({static_cast<int>(clip.minX() / 100), static_cast<int>(clip.minY() / 100)});
    }
    ctx.setFillColor(blue_ ? Color::rgba(0, 0, 1) : Color::rgba(1, 0, 0));
    ctx.fillRect(clip);
    --running_;
    return true;
  }

  std::multiset<Tile> takeDrawn() {
    std::lock_guard lock(mutex_);
    std::multiset<Tile> out(drawn_.begin(), drawn_.end());
    drawn_.clear();
    return out;
  }
  void hold() { hold_ = true; }
  void open() {
    {
      std::lock_guard lock(mutex_);
      open_ = true;
    }
    gate_.notify_all();
  }
  int maxRunning() const { return maxRunning_; }
  std::atomic<int> running_{0};
  std::atomic<bool> blue_{false};

 private:
  std::mutex mutex_;
  std::condition_variable gate_;
  bool open_ = false;
  std::atomic<bool> hold_{false};
  std::atomic<int> maxRunning_{0};
  std::vector<Tile> drawn_;
};

class TiledLayerTest : public test::UiTest {
 protected:
  TiledLayerTest() {
    // A 250 x 250 "window" with a clipping scroll layer of 200 x 150 inside,
    // scrolled so the 1000 x 1000 tiled content shows from (150, 50).
    window->setFrame(Rect(0, 0, 250, 250));
    scroller->setFrame(Rect(0, 0, 200, 150));
    scroller->setBounds(Rect(150, 50, 200, 150));
    scroller->setMasksToBounds(true);
    tiled->setTileSize(Size{100, 100});
    tiled->setFrame(Rect(0, 0, 1000, 1000));
    tiled->setContentsScale(2);
    tiled->setDelegate(&delegate);
    window->addSublayer(scroller);
    scroller->addSublayer(tiled);
    settle();  // layers outside views animate their changes
  }
  void TearDown() override {
    delegate.open();
    tiled->waitForTiles();
    tiled->setDelegate(nullptr);
    UiTest::TearDown();
  }

  std::shared_ptr<Layer> window = Layer::layer();
  std::shared_ptr<Layer> scroller = Layer::layer();
  std::shared_ptr<TiledLayer> tiled = TiledLayer::layer();
  CountingDelegate delegate;
};

// Tiles (column, row) covering x 150..350, y 50..200.
const std::multiset<Tile> kVisible = {{1, 0}, {2, 0}, {3, 0}, {1, 1}, {2, 1}, {3, 1}};

TEST_F(TiledLayerTest, DrawsOnlyVisibleTilesOnce) {
  EXPECT_EQ(tiled->visibleRect(), Rect(150, 50, 200, 150));
  ASSERT_TRUE(tiled->waitForTiles());
  EXPECT_EQ(delegate.takeDrawn(), kVisible);
  // Kept: drawing the tree again draws no tile.
  renderLayer(*graphics::Context::createImageContext(Size{250, 250}, 2, false), *window);
  ASSERT_TRUE(tiled->waitForTiles());
  EXPECT_TRUE(delegate.takeDrawn().empty());
  EXPECT_EQ(tiled->tilesDrawn(), kVisible.size());
}

TEST_F(TiledLayerTest, InvalidationRedrawsOnlyIntersectingTiles) {
  ASSERT_TRUE(tiled->waitForTiles());
  delegate.takeDrawn();
  tiled->setNeedsDisplayInRect(Rect(210, 60, 20, 20));  // inside tile (2, 0)
  ASSERT_TRUE(tiled->waitForTiles());
  EXPECT_EQ(delegate.takeDrawn(), (std::multiset<Tile>{{2, 0}}));
  tiled->setNeedsDisplayInRect(Rect(290, 90, 20, 20));  // corners of four tiles
  ASSERT_TRUE(tiled->waitForTiles());
  EXPECT_EQ(delegate.takeDrawn(), (std::multiset<Tile>{{2, 0}, {3, 0}, {2, 1}, {3, 1}}));
  tiled->setNeedsDisplay();
  ASSERT_TRUE(tiled->waitForTiles());
  EXPECT_EQ(delegate.takeDrawn(), kVisible);
  // Scrolling brings new tiles, only those are drawn.
  scroller->setBounds(Rect(150, 150, 200, 150));
  ASSERT_TRUE(tiled->waitForTiles());
  EXPECT_EQ(delegate.takeDrawn(), (std::multiset<Tile>{{1, 2}, {2, 2}, {3, 2}}));
}

TEST_F(TiledLayerTest, FreesTilesThatScrolledAway) {
  // Scrolling down the whole content keeps a bounded number of tiles.
  for (int y = 0; y <= 850; y += 50) {
    scroller->setBounds(Rect(150, y, 200, 150));
    ASSERT_TRUE(tiled->waitForTiles());
  }
  EXPECT_LE(tiled->cachedTileCount(), 9u + 16u);
  // Back at the top, the first rows are drawn again.
  delegate.takeDrawn();
  scroller->setBounds(Rect(150, 0, 200, 150));
  ASSERT_TRUE(tiled->waitForTiles());
  EXPECT_EQ(delegate.takeDrawn(), (std::multiset<Tile>{{1, 0}, {2, 0}, {3, 0}, {1, 1}, {2, 1}, {3, 1}}));
}

TEST_F(TiledLayerTest, DrawsSeveralTilesAtOnceAndDropsOutdatedOnes) {
  delegate.hold();
  tiled->requestVisibleTiles();
  // The draws wait at the gate together.
  for (int i = 0; i < 500 && delegate.running_ < 2; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_GE(delegate.maxRunning(), 2);
  // The content changes while they draw: their results are dropped.
  delegate.blue_ = true;
  tiled->setNeedsDisplay();
  delegate.open();
  ASSERT_TRUE(tiled->waitForTiles());
  auto drawn = delegate.takeDrawn();
  EXPECT_EQ(drawn.size(), 2 * kVisible.size());
  EXPECT_EQ(tiled->tilesDrawn(), kVisible.size());
  auto ctx = graphics::Context::createImageContext(Size{250, 250}, 1, true);
  renderLayer(*ctx, *window);
  EXPECT_EQ(ctx->bitmap().pixel(100, 100), graphics::argb(255, 0, 0, 255));
}

TEST_F(TiledLayerTest, NoDrawAfterTheDelegateIsCleared) {
  delegate.hold();
  tiled->requestVisibleTiles();
  std::thread opener([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    delegate.open();
  });
  // Waits for the draws in flight, then none reaches the delegate.
  tiled->setDelegate(nullptr);
  opener.join();
  EXPECT_EQ(delegate.running_, 0);
  delegate.takeDrawn();
  tiled->setNeedsDisplay();
  tiled->waitForTiles();
  EXPECT_TRUE(delegate.takeDrawn().empty());
}

TEST_F(TiledLayerTest, DrawsOnTheCallingThreadWhenAsked) {
  tiled->setDrawsOnCallingThread(true);
  tiled->requestVisibleTiles();
  // Drawn before the call returns, without running the run loop.
  EXPECT_FALSE(tiled->hasPendingTiles());
  EXPECT_EQ(delegate.takeDrawn(), kVisible);
  EXPECT_FALSE(tiled->requestVisibleTiles());
}

// Draws a 10-point red square at (120, 20) of the layer.
class SquareDelegate : public LayerDelegate {
 public:
  bool drawLayerInContext(Layer&, graphics::Context& ctx) override {
    ctx.setFillColor(Color::rgba(1, 0, 0));
    ctx.fillRect(Rect(120, 20, 10, 10));
    return true;
  }
};

TEST_F(TiledLayerTest, EdgeTilesKeepTheirScale) {
  // The layer ends inside its second column and first row of tiles.
  SquareDelegate square;
  auto edge = TiledLayer::layer();
  edge->setTileSize(Size{100, 100});
  edge->setFrame(Rect(0, 0, 150, 50));
  edge->setDrawsOnCallingThread(true);
  edge->setDelegate(&square);
  auto ctx = graphics::Context::createImageContext(Size{150, 50}, 1, false);
  renderLayer(*ctx, *edge, false);
  renderLayer(*ctx, *edge, false);  // the first pass queued the tiles
  EXPECT_NE(ctx->bitmap().pixel(125, 25), 0u);
  EXPECT_EQ(ctx->bitmap().pixel(140, 40), 0u);  // where a stretched tile put it
  edge->setDelegate(nullptr);
}

}  // namespace
}  // namespace platform::ui
