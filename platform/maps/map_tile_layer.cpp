/*
 * Renders the overlays' tiles in the background and composes them into the map view. A draw
 * requests the tiles in sight; queueTile renders each into its own image, and tileDrawn hands it
 * to its slot and asks for a redraw. The view is then painted by drawFromKeptPixels, which moves
 * the previous picture and fills in what is new, or by drawMap alone when that declines. pending_
 * counts tiles queued but not delivered, and the finished-loading callback follows when it returns
 * to zero. Workers touch none of these fields; results are posted to the main thread.
 */
#include "platform/maps/map_tile_layer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/foundation/run_loop.h"
#include "platform/graphics/context.h"
#include "platform/graphics/image.h"
#include "platform/graphics/image_context.h"
#include "platform/maps/detail/map_view_parts.h"
#include "platform/maps/map_overlay_layer.h"
#include "platform/maps/map_viewport.h"
#include "platform/maps/tile_overlay.h"
#include "platform/ui/screen.h"
#include "platform/ui/settling.h"
#include "platform/ui/view.h"

namespace platform::maps {

MapTileLayer::MapTileLayer(const ui::View& view,
                           const MapViewport& camera,
                           const MapOverlayLayer& overlays,
                           Callbacks callbacks)
    : view_(view),
      camera_(camera),
      overlays_(overlays),
      callbacks_(std::move(callbacks)),
      alive_(std::make_shared<int>(0)) {
  std::weak_ptr<int> alive = alive_;
  // The check holds a weak pointer, so it answers false once the layer is gone.
  settleToken_ =
      ui::addPendingDrawingCheck([this, alive] { return !alive.expired() && pending_ > 0; });
}

MapTileLayer::~MapTileLayer() {
  ui::removePendingDrawingCheck(settleToken_);
}

bool MapTileLayer::requestVisibleTiles() {
  int level = camera_.drawnTileLevel();
  auto keys = mapTileKeysInRect(camera_.visibleMapRect(view_.bounds().size), level);
  bool missing = false;
  for (MapOverlaySlot* slot : overlays_.drawingOrder()) {
    MapRect bounds = slot->overlay ? slot->overlay->boundingMapRect() : mapRectWorld();
    // The |= matters: a short-circuiting || would stop asking the remaining slots after the first
    // one with a missing tile.
    missing |= slot->tiles->request(keys, bounds, [&](const MapTileSet::Request& r) {
      queueTile(*slot, r.key, r.version, r.job);
    });
    slot->tiles->prune(level, keys);
  }
  return missing;
}

void MapTileLayer::queueTile(MapOverlaySlot& slot,
                             MapTileKey key,
                             unsigned version,
                             std::shared_ptr<MapTileJob> job) {
  // New work opens a new round of loading, so its end is reported again.
  loadingReported_ = false;
  double scale = ui::Screen::mainScreen().scale();
  MapRect tileRect = mapRectForTile(key.z, key.x, key.y);
  double zoom = zoomScaleForTileLevel(key.z);
  // The draw owns copies of the gate, renderer and job, because the slot may be removed while it
  // waits in the queue.
  auto gate = slot.gate;
  auto renderer = slot.renderer;
  auto draw = [gate, renderer, job, tileRect, zoom,
               scale]() -> std::shared_ptr<const graphics::Image> {
    if (job->cancellation.isCancelled())
      return nullptr;
    // Held until the image is taken, so that removal waits for this draw. Being shared, it does
    // not make tiles wait for one another.
    std::shared_lock lock(gate->lock);
    if (gate->removed || !renderer->canDrawMapRect(tileRect, zoom))
      return nullptr;
    auto ctx = graphics::Context::createImageContext({double(kMapTileSize), double(kMapTileSize)},
                                                     scale, false);
    // Renderer points are map points from the overlay's origin.
    Point origin = renderer->pointForMapPoint(tileRect.origin);
    // The zoom brings the tile to 256 points: at level 18 a tile spans 1024 map points and the
    // zoom is 1/4. The translation comes second so that it is in the renderer's own points.
    ctx->scaleCTM(zoom, zoom);
    ctx->translateCTM(-origin.x, -origin.y);
    ctx->clipToRect(renderer->rectForMapRect(tileRect));
    graphics::pushContext(ctx);
    {
      TileCancellationScope cancellation(&job->cancellation);
      renderer->drawMapRect(tileRect, zoom, *ctx);
    }
    graphics::popContext();
    // A cancelled drawing may be half done, so it is dropped. The null still goes to tileDrawn,
    // which keeps pending_ in balance.
    if (job->cancellation.isCancelled())
      return nullptr;
    return ctx->takeImage();
  };
  // Counted before drawing, since on the calling thread tileDrawn takes it off again within this
  // very call.
  ++pending_;
  std::uint64_t id = slot.id;
  if (drawsOnCallingThread_) {
    tileDrawn(id, key, version, draw());
    return;
  }
  std::weak_ptr<int> alive = alive_;
  auto queue = drawingQueue_ ? drawingQueue_ : DispatchQueue::global();
  // The worker merely carries this along; it is used on the main thread, after the check that the
  // layer is still there.
  queue->async([this, alive, draw, id, key, version] {
    auto image = draw();
    RunLoop::main().post([this, alive, id, key, version, image] {
      if (!alive.expired())
        tileDrawn(id, key, version, image);
    });
  });
}

void MapTileLayer::tileDrawn(std::uint64_t slotId,
                             MapTileKey key,
                             unsigned version,
                             std::shared_ptr<const graphics::Image> image) {
  // Comes off whether or not the tile is still wanted, or a removed overlay would keep the map
  // loading for ever.
  --pending_;
  MapOverlaySlot* slot = overlays_.slot(slotId);
  // The version goes along so that the tile set can tell which request this image answers.
  if (slot && slot->tiles->accept(key, version, std::move(image))) {
    ++tilesDrawn_;
    mapChangedIn(mapRectForTile(key.z, key.x, key.y));
  }
  if (pending_ == 0 && !loadingReported_) {
    loadingReported_ = true;
    callbacks_.finishedLoading();
  }
}

void MapTileLayer::mapChangedIn(std::optional<MapRect> rect) {
  // Beyond a few parts one drawing of all costs less than many small ones.
  constexpr size_t kMostParts = 16;
  // The seventeenth change since the last drawing, or one without a rect, turns the list into a
  // full redraw.
  if (!rect || kept_.changed.size() >= kMostParts)
    kept_.whole = true;
  else
    kept_.changed.push_back(*rect);
  callbacks_.redraw();
}

bool MapTileLayer::waitForTiles(double timeoutSeconds) {
  // The request comes first, as it is what starts the work. In the wait below the order is
  // reversed: tiles are requested again only when none is pending, which catches any that were
  // invalidated meanwhile.
  if (!requestVisibleTiles() && pending_ == 0)
    return true;
  return RunLoop::main().runUntil([this] { return pending_ == 0 && !requestVisibleTiles(); },
                                  timeoutSeconds);
}

void MapTileLayer::draw(graphics::Context& ctx) {
  requestVisibleTiles();
  if (pending_ == 0 && !loadingReported_) {
    // Nothing to wait for (a plain map): loaded once drawn.
    loadingReported_ = true;
    std::weak_ptr<int> alive = alive_;
    RunLoop::main().post([this, alive] {
      if (!alive.expired())
        callbacks_.finishedLoading();
    });
  }
  redrawnParts_.clear();
  if (drawFromKeptPixels(ctx))
    return;
  redrawnParts_.push_back(view_.bounds());
  drawMap(ctx, camera_.center());
}

bool MapTileLayer::drawFromKeptPixels(graphics::Context& ctx) {
  // Only in a window: a map drawn once for a picture keeps nothing. Upright, at whole device
  // pixels: the kept pixels then land exactly where a drawing would put them.
  if (!view_.window())
    return false;
  const graphics::AffineTransform m = ctx.getCTM();
  const double s = m.a;
  const Rect b = view_.bounds();
  // Allows for rounding in the transform, and rejects values that are not finite.
  auto whole = [](double v) { return std::isfinite(v) && std::abs(v - std::round(v)) < 1e-6; };
  if (camera_.heading() != 0 || m.b != 0 || m.c != 0 || m.d != s || !(s > 0) ||
      !(camera_.zoom() > 0) || !whole(s * b.minX() + m.tx) || !whole(s * b.minY() + m.ty) ||
      !whole(s * b.width()) || !whole(s * b.height()))
    return false;
  const int w = int(std::lround(s * b.width())), h = int(std::lround(s * b.height()));
  if (w <= 0 || h <= 0)
    return false;
  const double perMapPoint = camera_.zoom() * s;  // device pixels
  KeptPixels& k = kept_;
  long dx = 0, dy = 0;
  bool anchored = k.scale == s && k.width == w && k.height == h && k.zoom == camera_.zoom();
  if (anchored) {
    // The offset is measured from the anchor, not from the last drawing, so rounding does not add
    // up as the map is panned. With perMapPoint 1, a centre 3.4 map points east of the anchor
    // gives -3.4, so dx is -3 and the picture sits three pixels to the left.
    const double fx = (k.anchor.x - camera_.center().x) * perMapPoint;
    const double fy = (k.anchor.y - camera_.center().y) * perMapPoint;
    // Keeps the values within what a 32-bit long holds before lround; NaN fails as well.
    anchored = std::abs(fx) < 1e9 && std::abs(fy) < 1e9;
    if (anchored) {
      dx = std::lround(fx);
      dy = std::lround(fy);
      // Nothing kept is still in view: start again from here.
      anchored = std::labs(dx - k.dx) < w && std::labs(dy - k.dy) < h;
    }
  }
  if (!anchored) {
    // Clearing drops the old pixels too, which leads to the full drawing below.
    k = {};
    k.scale = s;
    k.width = w;
    k.height = h;
    k.zoom = camera_.zoom();
    k.anchor = camera_.center();
    dx = dy = 0;
  }
  // The centre actually drawn: the camera's, moved to a whole device pixel from the anchor and so
  // at most half a pixel off. New parts then line up with the pixels kept.
  const MapPoint from{k.anchor.x - double(dx) / perMapPoint, k.anchor.y - double(dy) / perMapPoint};

  // Device pixel rectangles of the view to draw anew.
  struct Part {
    int x, y, w, h;
  };
  std::vector<Part> parts;
  auto add = [&](double x0, double y0, double x1, double y1) {
    // Clamped before rounding: a tile far away gives coordinates no int holds.
    auto across = [](double v, int size) { return std::clamp(v, 0.0, double(size)); };
    const int ix0 = int(std::floor(across(x0, w))), iy0 = int(std::floor(across(y0, h)));
    const int ix1 = int(std::ceil(across(x1, w))), iy1 = int(std::ceil(across(y1, h)));
    if (ix1 > ix0 && iy1 > iy0)
      parts.push_back({ix0, iy0, ix1 - ix0, iy1 - iy0});
  };
  // How far the picture has moved since the last drawing, positive to the right and down.
  const long sx = dx - k.dx, sy = dy - k.dy;
  if (!k.pixels || k.whole) {
    k.pixels = graphics::Context::createImageContext({w / s, h / s}, s, true);
    // Copying rows needs exactly the expected size. Otherwise nothing is kept, and the caller
    // draws the whole map directly.
    if (k.pixels->pixelWidth() != w || k.pixels->pixelHeight() != h) {
      k = {};
      return false;
    }
    k.pixels->translateCTM(-b.minX(), -b.minY());
    add(0, 0, w, h);
  } else if (sx != 0 || sy != 0 || !k.changed.empty()) {
    // The kept pixels move with the map; what comes into view is drawn.
    graphics::Bitmap& pixels = k.pixels->mutableBitmap();
    // The columns that stay in view, at their new place. With w 100 and sx 10, columns 0 to 89
    // move to 10 to 99 and the strip from 0 to 10 is drawn anew; with sx -10 they come from 10 and
    // the strip is at the right.
    const int x0 = int(std::max(0L, sx)), x1 = int(std::min(long(w), w + sx));
    const int y0 = int(std::max(0L, sy)), y1 = int(std::min(long(h), h + sy));
    auto moveRow = [&](int y) {
      std::memmove(pixels.row(y) + x0, pixels.row(int(y - sy)) + (x0 - sx),
                   size_t(x1 - x0) * sizeof(std::uint32_t));
    };
    // Rows are copied within one bitmap, so when moving down the lowest goes first; otherwise a
    // row would be overwritten before it was read. Overlap within a row is left to memmove.
    if (sy > 0)
      for (int y = y1 - 1; y >= y0; --y)
        moveRow(y);
    else
      for (int y = y0; y < y1; ++y)
        moveRow(y);
    if (sx > 0)
      add(0, 0, double(sx), h);
    if (sx < 0)
      add(double(w + sx), 0, w, h);
    if (sy > 0)
      add(0, 0, w, double(sy));
    if (sy < 0)
      add(0, double(h + sy), w, h);
    // Tiles that changed, with a pixel around for their rounded edges and smoothing.
    for (const MapRect& r : k.changed)
      add((r.minX() - from.x) * perMapPoint + w / 2.0 - 2,
          (r.minY() - from.y) * perMapPoint + h / 2.0 - 2,
          (r.maxX() - from.x) * perMapPoint + w / 2.0 + 2,
          (r.maxY() - from.y) * perMapPoint + h / 2.0 + 2);
  }
  // Drawn where a whole drawing is, through a clip: the same pixels come out.
  for (const Part& p : parts) {
    // Back from device pixels to view points, the units the context's scale expects.
    const Rect part(b.minX() + p.x / s, b.minY() + p.y / s, p.w / s, p.h / s);
    k.pixels->saveGState();
    k.pixels->clipToRect(part);
    drawMap(*k.pixels, from);
    k.pixels->restoreGState();
    redrawnParts_.push_back(part);
  }
  // With nothing redrawn the last image still matches the pixels and is used again.
  if (!parts.empty() || !k.image)
    k.image = k.pixels->makeImage();
  // Recorded after the pixels have moved, because the next shift is taken against these values.
  k.dx = dx;
  k.dy = dy;
  k.whole = false;
  k.changed.clear();
  k.image->drawInRect(ctx, Rect(b.minX(), b.minY(), w / s, h / s));
  return true;
}

// The centre is passed in because kept pixels are drawn around a rounded one; zoom, heading and
// the tiles needed still come from the camera.
void MapTileLayer::drawMap(graphics::Context& ctx, MapPoint center) {
  Rect b = view_.bounds();
  auto order = overlays_.drawingOrder();
  ctx.setFillColor(background_);
  ctx.fillRect(b);
  int level = camera_.drawnTileLevel();
  auto keys = mapTileKeysInRect(camera_.visibleMapRect(b.size), level);
  // At zoom 0.3 with tiles of level 18, whose zoom is 0.25, this is 1.2, so a tile covers 307.2
  // points.
  double scale = camera_.zoom() / zoomScaleForTileLevel(level);  // screen points per tile point
  ctx.saveGState();
  ctx.translateCTM(b.midX(), b.midY());
  ctx.rotateCTM(-camera_.heading() * kMapPi / 180);
  // Unturned, tiles lie on whole pixels: each is then copied rather than
  // resampled, and neighbours meet without a blended seam.
  graphics::AffineTransform ctm = ctx.getCTM();
  bool upright = ctm.b == 0 && ctm.c == 0;
  graphics::AffineTransform toUser = ctm.inverted();
  auto snap = [&](const Rect& r) {
    if (!upright)
      return r;
    Rect d = ctm.apply(r);
    // The edges are rounded, not the size, so neighbours share an edge: a tile from 0.4 to 307.6
    // becomes 0 to 308, and the next one starts at 308.
    double x0 = std::round(d.minX()), y0 = std::round(d.minY());
    return toUser.apply(Rect(x0, y0, std::round(d.maxX()) - x0, std::round(d.maxY()) - y0));
  };
  for (MapOverlaySlot* slot : order) {
    double alpha = slot->renderer->alpha();
    if (alpha <= 0)
      continue;
    for (const MapTileKey& key : keys) {
      const graphics::Image* image = slot->tiles->image(key);
      MapRect tile = mapRectForTile(key.z, key.x, key.y);
      Rect rect((tile.minX() - center.x) * camera_.zoom(),
                (tile.minY() - center.y) * camera_.zoom(), kMapTileSize * scale,
                kMapTileSize * scale);
      rect = snap(rect);
      if (image) {
        image->drawInRect(ctx, rect, graphics::BlendMode::Normal, alpha);
        continue;
      }
      // Until it comes, the enclosing tile of the level above stands in.
      if (const graphics::Image* parent = slot->tiles->image({key.z - 1, key.x / 2, key.y / 2})) {
        MapRect ptile = mapRectForTile(key.z - 1, key.x / 2, key.y / 2);
        // The parent covers two tiles each way, hence the doubled size. Clipped to this tile, just
        // the matching quarter shows: tile (5, 3) lies in parent (2, 1).
        Rect prect = snap(Rect((ptile.minX() - center.x) * camera_.zoom(),
                               (ptile.minY() - center.y) * camera_.zoom(), kMapTileSize * scale * 2,
                               kMapTileSize * scale * 2));
        ctx.saveGState();
        ctx.clipToRect(rect);
        parent->drawInRect(ctx, prect, graphics::BlendMode::Normal, alpha);
        ctx.restoreGState();
      }
    }
  }
  ctx.restoreGState();
}

}  // namespace platform::maps
