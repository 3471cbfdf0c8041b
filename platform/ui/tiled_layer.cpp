#include "platform/ui/tiled_layer.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <shared_mutex>

#include "platform/foundation/run_loop.h"
#include "platform/graphics/context.h"
#include "platform/graphics/image_context.h"
#include "platform/ui/settling.h"

namespace platform::ui {

// What a worker needs to draw a tile after the layer may have gone: draws share
// the lock, so several run at once; clearing the delegate or destroying the
// layer takes it alone and so waits for them.
struct TiledLayerDrawer {
  std::shared_mutex lock;
  TiledLayer* layer = nullptr;
  LayerDelegate* delegate = nullptr;
};

std::shared_ptr<TiledLayer> TiledLayer::layer() {
  return std::make_shared<TiledLayer>();
}

TiledLayer::TiledLayer() : drawer_(std::make_shared<TiledLayerDrawer>()) {
  drawer_->layer = this;
  settleToken_ = addPendingDrawingCheck([this] { return pending_ > 0; });
}

TiledLayer::~TiledLayer() {
  removePendingDrawingCheck(settleToken_);
  std::unique_lock lock(drawer_->lock);
  drawer_->layer = nullptr;
  drawer_->delegate = nullptr;
}

void TiledLayer::setTileSize(Size size) {
  if (!(size.width >= 1) || !(size.height >= 1) || size == tileSize_)
    return;
  tileSize_ = size;
  tiles_.clear();
  invalidate();
}

void TiledLayer::setDelegate(LayerDelegate* delegate) {
  {
    std::unique_lock lock(drawer_->lock);
    drawer_->delegate = delegate;
  }
  Layer::setDelegate(delegate);
}

void TiledLayer::setNeedsDisplay() {
  for (auto& [key, tile] : tiles_) {
    ++tile.version;
    tile.requested = false;
  }
  invalidate();
}

void TiledLayer::setNeedsDisplayInRect(const Rect& rect) {
  Rect r = rect.standardized();
  for (auto& [key, tile] : tiles_) {
    if (tileRect(key).intersects(r)) {
      ++tile.version;
      tile.requested = false;
    }
  }
  invalidate();
}

Rect TiledLayer::tileRect(TileKey key) const {
  return Rect(key.first * tileSize_.width, key.second * tileSize_.height, tileSize_.width,
              tileSize_.height);
}

Rect TiledLayer::visibleRect() const {
  Rect visible = bounds();
  for (const Layer* l = superlayer(); l; l = l->superlayer()) {
    // Clipping ancestors (scroll views) and the window bound what can be seen.
    if (l->masksToBounds() || !l->superlayer())
      visible = visible.intersection(l->convertRectToLayer(l->bounds(), this));
    if (visible.isNull())
      break;
  }
  return visible;
}

template <typename F>
static void forEachTileIn(const Rect& area, Size tileSize, F&& f) {
  if (area.isNull() || area.isEmpty())
    return;
  long c0 = static_cast<long>(std::floor(area.minX() / tileSize.width));
  long r0 = static_cast<long>(std::floor(area.minY() / tileSize.height));
  long c1 = static_cast<long>(std::ceil(area.maxX() / tileSize.width));
  long r1 = static_cast<long>(std::ceil(area.maxY() / tileSize.height));
  for (long r = r0; r < r1; ++r)
    for (long c = c0; c < c1; ++c)
      f(std::pair<long, long>{c, r});
}

bool TiledLayer::drawInContext(graphics::Context& ctx) {
  Rect area = visibleRect().intersection(ctx.clipBoundingBox());
  bool drew = false;
  forEachTileIn(area, tileSize_, [&](TileKey key) {
    Tile& tile = tiles_[key];
    if (tile.drawnVersion != tile.version && !tile.requested)
      queueTile(key, tile);
    if (tile.image) {
      // An outdated tile stays until its replacement is drawn. A tile on the
      // right or bottom edge holds only the part inside the bounds.
      tile.image->drawInRect(ctx, tileRect(key).intersection(bounds()));
      drew = true;
    }
  });
  return drew;
}

bool TiledLayer::requestVisibleTiles() {
  bool missing = false;
  std::set<TileKey> visible;
  forEachTileIn(visibleRect(), tileSize_, [&](TileKey key) {
    visible.insert(key);
    Tile& tile = tiles_[key];
    if (tile.drawnVersion == tile.version)
      return;
    missing = true;
    if (!tile.requested)
      queueTile(key, tile);
  });
  pruneTiles(visible);
  return missing;
}

void TiledLayer::pruneTiles(const std::set<TileKey>& visible) {
  // Tiles that scrolled away are freed once more than a screenful is kept
  // beyond the visible ones; those being drawn stay until they come back.
  if (tiles_.size() <= visible.size() + std::max<size_t>(visible.size(), kSpareTiles))
    return;
  for (auto it = tiles_.begin(); it != tiles_.end();) {
    if (!visible.count(it->first) && !it->second.requested)
      it = tiles_.erase(it);
    else
      ++it;
  }
}

bool TiledLayer::waitForTiles(double timeoutSeconds) {
  if (!requestVisibleTiles())
    return true;
  return RunLoop::main().runUntil([this] { return pending_ == 0 && !requestVisibleTiles(); },
                                  timeoutSeconds);
}

void TiledLayer::queueTile(TileKey key, Tile& tile) {
  tile.requested = true;
  Rect rect = tileRect(key).intersection(bounds());
  if (rect.isNull() || rect.isEmpty()) {
    // Outside the bounds: nothing to draw, and nothing to wait for.
    tile.image.reset();
    tile.drawnVersion = tile.version;
    return;
  }
  double scale = contentsScale() > 0 ? contentsScale() : 1;
  bool opaque = isOpaque();
  unsigned version = tile.version;
  ++pending_;
  auto drawer = drawer_;
  auto weak = std::weak_ptr<Object>(weak_from_this());
  auto draw = [drawer, rect, scale, opaque]() -> std::shared_ptr<const Image> {
    std::shared_lock lock(drawer->lock);
    if (!drawer->layer || !drawer->delegate)
      return nullptr;
    auto ctx = graphics::Context::createImageContext(rect.size, scale, opaque);
    ctx->translateCTM(-rect.minX(), -rect.minY());
    ctx->clipToRect(rect);
    graphics::pushContext(ctx);
    bool drew = drawer->delegate->drawLayerInContext(*drawer->layer, *ctx);
    graphics::popContext();
    return drew ? ctx->takeImage() : nullptr;
  };
  if (drawsOnCallingThread_ || !drawer_->delegate) {
    tileDrawn(key, version, draw());
    return;
  }
  auto queue = drawingQueue_ ? drawingQueue_ : DispatchQueue::global();
  queue->async([draw, weak, key, version] {
    auto image = draw();
    DispatchQueue::main()->async([weak, key, version, image] {
      if (auto self = std::static_pointer_cast<TiledLayer>(weak.lock()))
        self->tileDrawn(key, version, image);
    });
  });
}

void TiledLayer::tileDrawn(TileKey key, unsigned version, std::shared_ptr<const Image> image) {
  --pending_;
  auto it = tiles_.find(key);
  if (it == tiles_.end() || it->second.version != version)
    return;  // drawn for content that has changed since: dropped
  Tile& tile = it->second;
  tile.requested = false;
  tile.image = std::move(image);
  tile.drawnVersion = version;
  ++tilesDrawn_;
  invalidate();
}

}  // namespace platform::ui
