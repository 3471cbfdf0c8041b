/*
 * Fills the view with square tiles, kept per slot and drawn through that slot's renderer. Drawing
 * the view requests the visible tiles that lack a current image, and each request runs on a queue
 * or, if so set, at once. Finished images come back through tileDrawn, which stores them and asks
 * for a redraw; on the queue path they are posted to the main run loop first. pending_ counts the
 * drawings not yet reported back, and when it reaches zero the delegate is told once that loading
 * has finished.
 */
#include "platform/maps/map_view.h"

// The map view's tiles: which are visible, loading and drawing them on the workers, keeping a
// few spare, and drawing them into the view.

#include <algorithm>
#include <cmath>
#include <set>

#include "platform/foundation/run_loop.h"
#include "platform/graphics/context.h"
#include "platform/graphics/image.h"
#include "platform/graphics/image_context.h"
#include "platform/graphics/text.h"
#include "platform/maps/detail/map_view_parts.h"
#include "platform/ui/screen.h"

namespace platform::maps {

using graphics::Color;

namespace {

// Tiles kept per renderer beyond the visible ones, so panning back is quick.
constexpr size_t kSpareTiles = 64;

Color backgroundForMapType(int type) {
  switch (type) {
    case kMapTypeSatellite:
    case kMapTypeHybrid:
      return Color::rgba(0.17, 0.23, 0.18);
    default:
      return Color::rgba(0.95, 0.93, 0.89);
  }
}

}  // namespace

// Tiles.

int MapView::drawLevel() const {
  // Takes the nearest whole level, so 12.4 draws level 12 and 12.5 draws level 13; drawTiles
  // stretches or shrinks the tiles to make up the difference.
  return std::clamp(int(std::lround(tileLevelForZoomScale(zoom_))), kMinimumLevel, kMaximumLevel);
}

std::vector<MapView::TileKey> MapView::visibleTiles(int level) const {
  std::vector<TileKey> keys;
  MapTileRange range = mapTilesInRect(visibleMapRect(), level);
  // Both ends of the range are included: x 3 to 5 and y 2 to 3 give six tiles.
  for (long y = range.minY; y <= range.maxY; ++y)
    for (long x = range.minX; x <= range.maxX; ++x)
      keys.push_back({level, x, y});
  return keys;
}

// Returns true if a visible tile lacked its current drawing when looked at. That holds even if
// queueTile then drew it at once, so it takes another call to get false.
bool MapView::requestVisibleTiles() {
  int level = drawLevel();
  auto keys = visibleTiles(level);
  bool missing = false;
  for (Slot* slot : drawingOrder()) {
    // A slot without an overlay covers the whole world, so none of its tiles is skipped for lying
    // outside.
    MapRect bounds = slot->overlay ? slot->overlay->boundingMapRect() : mapRectWorld();
    for (const TileKey& key : keys) {
      if (!mapRectIntersectsRect(bounds, mapRectForTile(key.z, key.x, key.y)))
        continue;
      Tile& tile = slot->tiles[key];
      // A tile with a newer version counts as missing but keeps its old image, which is shown
      // until the new one arrives.
      if (tile.drawnVersion == tile.version)
        continue;
      missing = true;
      if (!tile.requested)
        queueTile(*slot, key, tile);
    }
    pruneTiles(*slot, level, keys);
  }
  return missing;
}

void MapView::pruneTiles(Slot& slot, int level, const std::vector<TileKey>& visible) {
  std::set<TileKey> keep(visible.begin(), visible.end());
  // Tiles that left the view stop loading; kept images stay up to a limit.
  for (auto& [key, tile] : slot.tiles) {
    if (tile.requested && !keep.count(key) && tile.job) {
      // The cancelled job still reports to tileDrawn, so pending_ is lowered there and not here.
      tile.job->cancellation.cancel();
      tile.job.reset();
      tile.requested = false;
    }
  }
  if (slot.tiles.size() <= keep.size() + kSpareTiles)
    return;
  for (auto it = slot.tiles.begin(); it != slot.tiles.end();) {
    const TileKey& k = it->first;
    bool parent = k.z == level - 1 && keep.count({level, k.x * 2, k.y * 2});
    if (!keep.count(k) && !parent && !it->second.requested)
      it = slot.tiles.erase(it);
    else
      ++it;
  }
}

void MapView::queueTile(Slot& slot, TileKey key, Tile& tile) {
  tile.requested = true;
  tile.job = std::make_shared<TileJob>();
  loadingReported_ = false;
  double scale = ui::Screen::mainScreen().scale();
  // Copied, because the tile's version may move on during the drawing; tileDrawn compares the two.
  unsigned version = tile.version;
  MapRect tileRect = mapRectForTile(key.z, key.x, key.y);
  double zoom = zoomScaleForTileLevel(key.z);
  auto gate = slot.gate;
  auto renderer = slot.renderer;
  auto job = tile.job;
  auto draw = [gate, renderer, job, tileRect, zoom,
               scale]() -> std::shared_ptr<const graphics::Image> {
    if (job->cancellation.isCancelled())
      return nullptr;
    // Shared, so several tiles can draw at once under one gate. It is held until the image is
    // taken, which makes an exclusive holder wait for drawings under way.
    std::shared_lock lock(gate->lock);
    if (gate->removed || !renderer->canDrawMapRect(tileRect, zoom))
      return nullptr;
    auto ctx = graphics::Context::createImageContext({double(kMapTileSize), double(kMapTileSize)},
                                                     scale, false);
    // Renderer points are map points from the overlay's origin.
    Point origin = renderer->pointForMapPoint(tileRect.origin);
    // Puts the tile's origin at the image's corner: at zoom 0.25, a point 40 map points to the
    // right of it lands at x 10.
    ctx->scaleCTM(zoom, zoom);
    ctx->translateCTM(-origin.x, -origin.y);
    ctx->clipToRect(renderer->rectForMapRect(tileRect));
    graphics::pushContext(ctx);
    {
      TileCancellationScope cancellation(&job->cancellation);
      renderer->drawMapRect(tileRect, zoom, *ctx);
    }
    graphics::popContext();
    // A drawing cancelled midway may be incomplete, so it yields no image.
    if (job->cancellation.isCancelled())
      return nullptr;
    return ctx->takeImage();
  };
  // Counted before either path below, as tileDrawn takes one off for each drawing.
  ++pending_;
  std::uint64_t id = slot.id;
  if (drawsOnCallingThread_) {
    tileDrawn(id, key, version, draw());
    return;
  }
  // The view may be gone when the image arrives, so this is checked on the main run loop before
  // the view is touched.
  std::weak_ptr<int> alive = alive_;
  auto queue = drawingQueue_ ? drawingQueue_ : DispatchQueue::global();
  queue->async([this, alive, draw, id, key, version] {
    auto image = draw();
    RunLoop::main().post([this, alive, id, key, version, image] {
      if (!alive.expired())
        tileDrawn(id, key, version, image);
    });
  });
}

void MapView::tileDrawn(std::uint64_t slotId,
                        TileKey key,
                        unsigned version,
                        std::shared_ptr<const graphics::Image> image) {
  // Lowered even if the slot has gone, or loading would never count as finished.
  --pending_;
  Slot* slot = findSlotById(slotId);
  if (slot) {
    auto it = slot->tiles.find(key);
    // A tile drawn for an outdated version, or no longer wanted, is dropped.
    if (it != slot->tiles.end() && it->second.version == version && it->second.requested) {
      Tile& tile = it->second;
      tile.requested = false;
      tile.job.reset();
      // The image is null where the renderer has nothing to draw. The version is still recorded,
      // so the tile is not requested again until it changes.
      tile.image = std::move(image);
      tile.drawnVersion = version;
      ++tilesDrawn_;
      setNeedsDisplay();
    }
  }
  if (pending_ == 0 && !loadingReported_) {
    loadingReported_ = true;
    if (auto d = delegate())
      d->mapViewDidFinishLoadingMap(*this);
  }
}

bool MapView::waitForTiles(double timeoutSeconds) {
  layoutIfNeeded();
  if (!requestVisibleTiles() && pending_ == 0)
    return true;
  // The main run loop has to run here, since finished tiles are posted to it. Once nothing is
  // pending the tiles are checked again, which may queue more and prolong the wait.
  return RunLoop::main().runUntil([this] { return pending_ == 0 && !requestVisibleTiles(); },
                                  timeoutSeconds);
}

void MapView::drawTiles(graphics::Context& ctx) {
  Rect b = bounds();
  auto order = drawingOrder();
  ctx.setFillColor(backgroundForMapType(mapType_));
  ctx.fillRect(b);
  requestVisibleTiles();
  if (pending_ == 0 && !loadingReported_) {
    // Nothing to wait for (a plain map): loaded once drawn.
    loadingReported_ = true;
    std::weak_ptr<int> alive = alive_;
    // Posted, so that the delegate is not called in the middle of drawing.
    RunLoop::main().post([this, alive] {
      if (!alive.expired())
        if (auto d = delegate())
          d->mapViewDidFinishLoadingMap(*this);
    });
  }
  int level = drawLevel();
  auto keys = visibleTiles(level);
  double scale = zoom_ / zoomScaleForTileLevel(level);  // screen points per tile point
  ctx.saveGState();
  // The origin moves to the view's centre, where center_ lies, so the heading turns the map about
  // that point.
  ctx.translateCTM(b.midX(), b.midY());
  ctx.rotateCTM(-heading_ * kMapPi / 180);
  // Unturned, tiles lie on whole pixels: each is then copied rather than
  // resampled, and neighbours meet without a blended seam.
  graphics::AffineTransform ctm = ctx.getCTM();
  bool upright = ctm.b == 0 && ctm.c == 0;
  graphics::AffineTransform toUser = ctm.inverted();
  auto snap = [&](const Rect& r) {
    if (!upright)
      return r;
    Rect d = ctm.apply(r);
    double x0 = std::round(d.minX()), y0 = std::round(d.minY());
    // Edges are rounded, not sizes, so neighbours agree on the edge they share: edges at 0.4,
    // 100.8 and 201.2 become 0, 101 and 201, giving widths of 101 and 100 without a gap.
    return toUser.apply(Rect(x0, y0, std::round(d.maxX()) - x0, std::round(d.maxY()) - y0));
  };
  for (Slot* slot : order) {
    double alpha = slot->renderer->alpha();
    if (alpha <= 0)
      continue;
    for (const TileKey& key : keys) {
      auto it = slot->tiles.find(key);
      MapRect tile = mapRectForTile(key.z, key.x, key.y);
      Rect rect((tile.minX() - center_.x) * zoom_, (tile.minY() - center_.y) * zoom_,
                kMapTileSize * scale, kMapTileSize * scale);
      rect = snap(rect);
      if (it != slot->tiles.end() && it->second.image) {
        it->second.image->drawInRect(ctx, rect, graphics::BlendMode::Normal, alpha);
        continue;
      }
      // Until it comes, the enclosing tile of the level above stands in.
      auto parent = slot->tiles.find({key.z - 1, key.x / 2, key.y / 2});
      if (parent != slot->tiles.end() && parent->second.image) {
        MapRect ptile = mapRectForTile(key.z - 1, key.x / 2, key.y / 2);
        Rect prect =
            snap(Rect((ptile.minX() - center_.x) * zoom_, (ptile.minY() - center_.y) * zoom_,
                      kMapTileSize * scale * 2, kMapTileSize * scale * 2));
        ctx.saveGState();
        // The parent is twice as wide and high, so only the quarter under this tile may show. Tile
        // x 5 has parent 2, which spans x 4 and 5; unclipped, it would paint over tile 4 as well.
        ctx.clipToRect(rect);
        parent->second.image->drawInRect(ctx, prect, graphics::BlendMode::Normal, alpha);
        ctx.restoreGState();
      }
    }
  }
  ctx.restoreGState();
}

}  // namespace platform::maps
