#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/error.h"
#include "platform/foundation/value.h"
#include "platform/maps/overlay_renderer.h"
#include "platform/maps/tile_template.h"

namespace platform {
class URLLoadCancellation;
}

namespace platform::maps {

// Map tiles from a URL template ({x}, {y}, {z}, {scale}; see TileURLTemplate)
// covering the world, or from an overridden loadTileAtPath.
class TileOverlay : public Object, public Overlay {
 public:
  // A template that is refused leaves the overlay without tiles
  // (templateError() says why).
  explicit TileOverlay(std::string urlTemplate = {});

  const std::string& URLTemplate() const { return template_; }
  const std::optional<Error>& templateError() const { return templateError_; }
  Size tileSize() const { return tileSize_; }
  void setTileSize(Size size);
  int minimumZ() const { return minimumZ_; }
  void setMinimumZ(int z) { minimumZ_ = z; }
  int maximumZ() const { return maximumZ_; }
  void setMaximumZ(int z) { maximumZ_ = z; }
  void setCanReplaceMapContent(bool replace) { canReplaceMapContent_ = replace; }

  Coordinate2D coordinate() const override;
  MapRect boundingMapRect() const override { return mapRectWorld(); }
  bool canReplaceMapContent() const override { return canReplaceMapContent_; }

  // The tile's URL; empty without a valid template.
  virtual std::string URLForTilePath(const TileOverlayPath& path) const;
  // Called on a worker thread; result gets the body or an error, on any thread.
  // The default reads the template's URL through the tile loader.
  using ResultHandler = std::function<void(std::optional<Data>, std::optional<Error>)>;
  virtual void loadTileAtPath(const TileOverlayPath& path, ResultHandler result);

 private:
  std::string template_;
  std::optional<TileURLTemplate> parsed_;
  std::optional<Error> templateError_;
  Size tileSize_{256, 256};
  int minimumZ_ = 0;
  int maximumZ_ = 21;
  bool canReplaceMapContent_ = false;
};

// Draws a tile overlay's images, decoded from what it loads. Levels past the
// overlay's maximum show its deepest tiles enlarged; above its minimum, none.
class TileOverlayRenderer : public OverlayRenderer {
 public:
  explicit TileOverlayRenderer(std::shared_ptr<TileOverlay> overlay);
  std::shared_ptr<TileOverlay> tileOverlay() const { return tileOverlay_; }
  void reloadData() { setNeedsDisplay(); }

  void drawMapRect(const MapRect& mapRect, double zoomScale, graphics::Context& ctx) override;

  // Longest wait for one tile (seconds).
  static constexpr double kTileTimeout = 30;

 private:
  std::shared_ptr<TileOverlay> tileOverlay_;
};

// The cancellation of the tile drawn on this thread: the map cancels tiles
// that left the view, and loads in flight for them end early.
URLLoadCancellation* currentTileCancellation();
class TileCancellationScope {
 public:
  explicit TileCancellationScope(URLLoadCancellation* cancellation);
  ~TileCancellationScope();
  TileCancellationScope(const TileCancellationScope&) = delete;
  TileCancellationScope& operator=(const TileCancellationScope&) = delete;

 private:
  URLLoadCancellation* previous_;
};

}  // namespace platform::maps
