#pragma once

// The map's tiles: which the camera shows, drawing them on workers (or the calling thread) for
// each overlay, and drawing them into the view, keeping the pixels of the last drawing so a pan
// draws only what comes into view.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/foundation/dispatch_queue.h"
#include "platform/graphics/color.h"
#include "platform/maps/map_types.h"

namespace platform::graphics {
class Context;
class Image;
}  // namespace platform::graphics
namespace platform::ui {
class View;
}

namespace platform::maps {

class MapOverlayLayer;
class MapViewport;
struct MapOverlaySlot;
struct MapTileJob;
struct MapTileKey;

class MapTileLayer {
 public:
  struct Callbacks {
    // Every tile wanted for the visible area has been drawn.
    std::function<void()> finishedLoading;
    // What the tiles show changed: the view is to be rendered again.
    std::function<void()> redraw;
  };

  // Shows the overlays' tiles in the view's bounds, as the camera has them.
  MapTileLayer(const ui::View& view,
               const MapViewport& camera,
               const MapOverlayLayer& overlays,
               Callbacks callbacks);
  ~MapTileLayer();
  MapTileLayer(const MapTileLayer&) = delete;
  MapTileLayer& operator=(const MapTileLayer&) = delete;

  void setBackgroundColor(graphics::Color color) { background_ = color; }
  // Asks for the visible tiles not drawn as they now are; true when some are missing.
  bool requestVisibleTiles();
  // Runs the main run loop until the visible tiles are drawn, for at most timeoutSeconds of
  // real time; false when some are still missing.
  bool waitForTiles(double timeoutSeconds);
  bool hasPendingTiles() const { return pending_ > 0; }
  void setDrawsTilesOnCallingThread(bool sync) { drawsOnCallingThread_ = sync; }
  void setDrawingQueue(DispatchQueuePtr queue) { drawingQueue_ = std::move(queue); }
  std::uint64_t tilesDrawn() const { return tilesDrawn_; }

  // The tiles, drawn straight into the context that renders the view: a map view keeps no
  // picture of itself, so a pan only moves what is drawn.
  void draw(graphics::Context& ctx);
  // The parts of the view (points) the last drawing drew anew.
  const std::vector<Rect>& lastRedrawnParts() const { return redrawnParts_; }
  // What the tiles show changed: in that map rect, or everywhere (nullopt).
  void mapChangedIn(std::optional<MapRect> rect);
  // The next drawing draws all anew.
  void drawAllAnew() { kept_.whole = true; }
  // Out of sight: the kept pixels are not worth their memory.
  void forgetKeptPixels() { kept_ = {}; }

 private:
  void queueTile(MapOverlaySlot& slot,
                 MapTileKey key,
                 unsigned version,
                 std::shared_ptr<MapTileJob> job);
  void tileDrawn(std::uint64_t slotId,
                 MapTileKey key,
                 unsigned version,
                 std::shared_ptr<const graphics::Image> image);
  void reportLoaded();
  bool drawFromKeptPixels(graphics::Context& ctx);
  // The map (background and tiles) as seen from center, into the context's clip.
  void drawMap(graphics::Context& ctx, MapPoint center);

  const ui::View& view_;
  const MapViewport& camera_;
  const MapOverlayLayer& overlays_;
  Callbacks callbacks_;
  graphics::Color background_;
  std::atomic<int> pending_{0};
  std::atomic<std::uint64_t> tilesDrawn_{0};
  bool loadingReported_ = false;
  bool drawsOnCallingThread_ = false;
  DispatchQueuePtr drawingQueue_;
  std::uint64_t settleToken_ = 0;
  std::shared_ptr<int> alive_;  // weak copies tell posted work the layer is gone

  // The map as last drawn at the screen's scale. A pan at the same zoom moves these pixels
  // and draws only what came into view; the map is then drawn from the anchor's centre moved
  // by whole pixels, so the moved pixels equal a whole drawing.
  struct KeptPixels {
    std::shared_ptr<graphics::Context> pixels;     // null: nothing kept
    std::shared_ptr<const graphics::Image> image;  // a copy of them to draw
    double scale = 0;
    int width = 0, height = 0;
    double zoom = 0;
    MapPoint anchor;      // where a drawing at whole-pixel offsets starts from
    long dx = 0, dy = 0;  // the kept pixels' offset from the anchor, device pixels
    bool whole = true;    // everything changed since
    std::vector<MapRect> changed;
  };
  KeptPixels kept_;
  std::vector<Rect> redrawnParts_;
};

}  // namespace platform::maps
