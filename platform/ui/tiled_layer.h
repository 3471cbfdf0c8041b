#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <utility>

#include "platform/foundation/dispatch_queue.h"
#include "platform/ui/layer.h"

namespace platform::ui {

struct TiledLayerDrawer;

// A layer whose delegate draws it one tile at a time on worker threads, so a
// large drawing never blocks the main thread nor needs one huge bitmap. Only
// tiles in the visible area (the window and every enclosing layer that clips,
// such as a scroll view) are drawn; each is kept until setNeedsDisplay or
// setNeedsDisplayInRect covers it. A tile drawn for content that changed while
// it was drawing is dropped and drawn again.
//
// The delegate's drawLayerInContext is called on a worker, possibly on several
// at once, with the context clipped to the tile (clipBoundingBox()). A delegate
// that goes away first clears itself with setDelegate(nullptr), which waits for
// draws in flight.
class TiledLayer : public Layer {
 public:
  static std::shared_ptr<TiledLayer> layer();
  TiledLayer();
  ~TiledLayer() override;

  // Tile size in points, drawn at the contents scale; 256 x 256 by default.
  Size tileSize() const { return tileSize_; }
  void setTileSize(Size size);
  // One level of detail: tiles are drawn at the contents scale only.
  size_t levelsOfDetail() const { return 1; }

  void setNeedsDisplay() override;
  void setNeedsDisplayInRect(const Rect& rect) override;
  void setDelegate(LayerDelegate* delegate) override;

  // Draws the tiles that are ready and queues the visible ones that are not.
  bool drawInContext(graphics::Context& ctx) override;

  // The part of the bounds that can be seen (null when none).
  Rect visibleRect() const;
  // Queues the visible tiles that are missing or outdated; true when any is pending.
  bool requestVisibleTiles();
  bool hasPendingTiles() const { return pending_ > 0; }
  // Settling: runs the main run loop until the visible tiles are drawn, for at
  // most `timeoutSeconds` of real time; false when some are still missing.
  bool waitForTiles(double timeoutSeconds = 5.0);

  // Tests and screenshots may draw tiles on the calling thread instead.
  bool drawsOnCallingThread() const { return drawsOnCallingThread_; }
  void setDrawsOnCallingThread(bool sync) { drawsOnCallingThread_ = sync; }

  // Where tiles are drawn; the global concurrent queue by default.
  void setDrawingQueue(DispatchQueuePtr queue) { drawingQueue_ = std::move(queue); }

  // Tiles drawn and kept so far (for tests and benchmarks).
  size_t tilesDrawn() const { return tilesDrawn_; }
  size_t cachedTileCount() const { return tiles_.size(); }

 private:
  using TileKey = std::pair<long, long>;  // column, row
  struct Tile {
    std::shared_ptr<const Image> image;
    unsigned version = 1;       // bumped whenever its area is invalidated
    unsigned drawnVersion = 0;  // version the image shows (none yet)
    bool requested = false;     // a draw for `version` is queued
  };

  // Tiles kept beyond the visible ones at least.
  static constexpr size_t kSpareTiles = 16;
  Rect tileRect(TileKey key) const;
  void pruneTiles(const std::set<TileKey>& visible);
  void queueTile(TileKey key, Tile& tile);
  void tileDrawn(TileKey key, unsigned version, std::shared_ptr<const Image> image);

  Size tileSize_{256, 256};
  std::map<TileKey, Tile> tiles_;  // main thread only
  std::atomic<int> pending_{0};
  std::atomic<size_t> tilesDrawn_{0};
  bool drawsOnCallingThread_ = false;
  DispatchQueuePtr drawingQueue_;
  // Shared with the workers; setDelegate and the destructor wait for their draws.
  std::shared_ptr<TiledLayerDrawer> drawer_;
  std::uint64_t settleToken_ = 0;  // screenshots wait for pending tiles
};

}  // namespace platform::ui
