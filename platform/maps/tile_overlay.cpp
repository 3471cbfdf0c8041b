/*
 * Turns a map rect and a zoom scale into drawn overlay tiles. The renderer picks a level and its
 * tile range, then for each tile takes a decoded image from the loader's cache or asks the overlay
 * for bytes, waits for the answer, decodes and draws. The overlay builds URLs from its parsed
 * template and passes loads to the shared loader. A thread-local cancellation pointer links the
 * steps: the load, the wait and the tile loop read it, so the scope that sets it has to be on the
 * drawing thread.
 */
#include "platform/maps/tile_overlay.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <typeinfo>

#include "platform/foundation/http_client.h"
#include "platform/foundation/worker_pool.h"
#include "platform/graphics/context.h"
#include "platform/graphics/image.h"
#include "platform/maps/map_settings.h"
#include "platform/maps/tile_loader.h"

namespace platform::maps {
namespace {

// Null outside a scope, so readers test it first. The pointer is not owned here: the cancellation
// has to outlive the scope that set it.
thread_local URLLoadCancellation* t_cancellation = nullptr;

}  // namespace

URLLoadCancellation* currentTileCancellation() {
  return t_cancellation;
}

TileCancellationScope::TileCancellationScope(URLLoadCancellation* cancellation)
    : previous_(t_cancellation) {
  t_cancellation = cancellation;
}

TileCancellationScope::~TileCancellationScope() {
  // Putting the former pointer back, not null, lets scopes nest on one thread.
  t_cancellation = previous_;
}

TileOverlay::TileOverlay(std::string urlTemplate) : template_(std::move(urlTemplate)) {
  // Having no template is allowed, as for a subclass that overrides loadTileAtPath, so neither
  // parsed_ nor templateError_ is set.
  if (template_.empty())
    return;
  auto parsed = TileURLTemplate::parse(template_);
  if (parsed)
    parsed_ = *parsed;
  else
    templateError_ = parsed.error();
}

void TileOverlay::setTileSize(Size size) {
  // A size with a side under 1 or NaN is ignored and the former one stays.
  if (size.width >= 1 && size.height >= 1)
    tileSize_ = size;
}

Coordinate2D TileOverlay::coordinate() const {
  return coordinateForMapPoint({kMapWorldSize / 2, kMapWorldSize / 2});
}

std::string TileOverlay::URLForTilePath(const TileOverlayPath& path) const {
  return parsed_ ? parsed_->urlStringForPath(path, map_settings::apiKey()) : std::string();
}

void TileOverlay::loadTileAtPath(const TileOverlayPath& path, ResultHandler result) {
  if (!parsed_) {
    // An empty template has left no stored error, hence the general one.
    result(std::nullopt, templateError_.value_or(Error(map_error::kDomain, map_error::kUnknown,
                                                       "The tile overlay has no URL template")));
    return;
  }
  // The load blocks, so the default calls result on this thread before it returns.
  auto data = TileLoader::shared().load(*parsed_, path, currentTileCancellation());
  if (data)
    result(std::move(*data), std::nullopt);
  else
    result(std::nullopt, data.error());
}

TileOverlayRenderer::TileOverlayRenderer(std::shared_ptr<TileOverlay> overlay)
    : OverlayRenderer(overlay), tileOverlay_(std::move(overlay)) {}

namespace {

// Waits for one tile's answer, which may come on any thread.
std::optional<Data> fetchTile(TileOverlay& overlay, const TileOverlayPath& path) {
  struct Answer {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::optional<Data> data;
  };
  // Shared with the callback, which may still run after a timeout or cancellation has made this
  // function return.
  auto answer = std::make_shared<Answer>();
  overlay.loadTileAtPath(path, [answer](std::optional<Data> data, std::optional<Error>) {
    std::lock_guard lock(answer->mutex);
    if (answer->finished)
      return;
    answer->finished = true;
    answer->data = std::move(data);
    answer->done.notify_all();
  });
  // Locked only after loadTileAtPath returns: an overlay that answers within the call runs the
  // callback on this thread, which would deadlock on a lock already held.
  std::unique_lock lock(answer->mutex);
  if (!answer->finished) {
    WorkerPool::BlockingScope waiting;
    auto deadline = std::chrono::steady_clock::now() +
                    std::chrono::duration<double>(TileOverlayRenderer::kTileTimeout);
    auto* cancellation = currentTileCancellation();
    // Cancelling does not signal the condition variable, so the wait wakes about every 50 ms to
    // look at it and at the deadline.
    while (!answer->finished && std::chrono::steady_clock::now() < deadline &&
           !(cancellation && cancellation->isCancelled()))
      answer->done.wait_for(lock, std::chrono::milliseconds(50));
  }
  answer->finished = true;  // a late answer is dropped
  // A subclass can answer with bytes that never went through the loader, so the size limit is
  // applied here too.
  if (answer->data && answer->data->size() > TileLoader::kMaxTileBytes)
    return std::nullopt;
  return std::move(answer->data);
}

}  // namespace

void TileOverlayRenderer::drawMapRect(const MapRect& mapRect,
                                      double zoomScale,
                                      graphics::Context& ctx) {
  if (!tileOverlay_ || !(zoomScale > 0) || mapRectIsNull(mapRect))
    return;
  int level = int(std::lround(tileLevelForZoomScale(zoomScale)));
  if (level < tileOverlay_->minimumZ())
    return;
  // With level 23 and a maximum of 21, z is 21, and its larger tiles are drawn enlarged. The outer
  // clamp bounds whatever the setters accepted.
  int z = std::clamp(std::min(level, tileOverlay_->maximumZ()), 0, 30);
  MapTileRange range = mapTilesInRect(mapRect, z);
  // A map tile never spans more than a few overlay tiles; anything else is a
  // caller's mistake and would load without end.
  if (range.empty() || range.count() > 16)
    return;
  ctx.setInterpolationQuality(graphics::InterpolationQuality::High);
  const TileOverlay& overlay = *tileOverlay_;
  bool plain = typeid(overlay) == typeid(TileOverlay);
  for (long y = range.minY; y <= range.maxY; ++y) {
    for (long x = range.minX; x <= range.maxX; ++x) {
      auto* cancellation = currentTileCancellation();
      if (cancellation && cancellation->isCancelled())
        return;
      TileOverlayPath path{x, y, z, ctx.scale()};
      // A plain overlay's downloaded tiles are its URLs' bodies, so decoded ones
      // can be shared by URL; a subclass may load anything, and a tile file may
      // be rewritten, so those are decoded each time.
      std::string url = plain ? tileOverlay_->URLForTilePath(path) : std::string();
      if (url.rfind("file:", 0) == 0)
        url.clear();
      std::shared_ptr<const graphics::Image> image;
      if (!url.empty())
        image = TileLoader::shared().decodedTile(url);
      if (!image) {
        auto data = fetchTile(*tileOverlay_, path);
        // A tile that fails to load or decode leaves a gap while the others are still drawn.
        if (!data)
          continue;
        auto decoded = graphics::Image::decode(*data);
        if (!decoded)
          continue;
        image = std::move(*decoded);
        if (!url.empty())
          TileLoader::shared().storeDecodedTile(url, image);
      }
      image->drawInRect(ctx, rectForMapRect(mapRectForTile(z, x, y)));
    }
  }
}

}  // namespace platform::maps
