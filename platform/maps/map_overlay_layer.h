#pragma once

// The map's overlays: the base tiles beneath, then two levels each bottom to top. Each overlay
// has a slot with its renderer and the tiles drawn of it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/maps/overlay.h"
#include "platform/maps/overlay_renderer.h"

namespace platform::maps {

class MapTileSet;

// Overlays lie above the roads or above the labels of the base map.
enum class OverlayLevel { AboveRoads = 0, AboveLabels = 1 };

// What a worker needs to draw a tile after the overlay may have left the map:
// draws share the lock; removal takes it alone and so waits for them.
struct MapDrawGate;

struct MapOverlaySlot {
  std::uint64_t id = 0;  // tiles drawn on a worker come back to the slot by it
  OverlayPtr overlay;
  OverlayRendererPtr renderer;  // none: listed, not drawn
  OverlayLevel level = OverlayLevel::AboveLabels;
  std::unique_ptr<MapTileSet> tiles;
  std::shared_ptr<MapDrawGate> gate;

  MapOverlaySlot();
  ~MapOverlaySlot();
};

class MapOverlayLayer {
 public:
  // A renderer's overlay changed in that map rect (everywhere: nullopt); its slot's tiles are
  // marked to be drawn again. On the main thread, whichever thread the renderer told.
  using Changed = std::function<void(std::optional<MapRect>)>;

  explicit MapOverlayLayer(Changed changed);
  // Waits for the draws in flight, as removal does.
  ~MapOverlayLayer();
  MapOverlayLayer(const MapOverlayLayer&) = delete;
  MapOverlayLayer& operator=(const MapOverlayLayer&) = delete;

  // The base tiles' overlay; none for a plain map.
  OverlayPtr base() const;
  void setBase(OverlayPtr overlay, OverlayRendererPtr renderer);

  // Puts the overlay at index of its level (past the end: on top).
  void insert(const OverlayPtr& overlay,
              OverlayRendererPtr renderer,
              OverlayLevel level,
              size_t index);
  // Waits for the overlay's draws in flight; its renderer is not called again. False when it
  // was not on the map.
  bool remove(const OverlayPtr& overlay);
  // Its level and index there; none when it is not on the map.
  std::optional<std::pair<OverlayLevel, size_t>> position(const OverlayPtr& overlay) const;
  std::vector<OverlayPtr> overlays(OverlayLevel level) const;
  OverlayRendererPtr renderer(const OverlayPtr& overlay) const;

  // The slots to draw, bottom to top: the base unless an overlay replaces the map's content,
  // then those with a renderer.
  std::vector<MapOverlaySlot*> drawingOrder() const;
  MapOverlaySlot* slot(std::uint64_t id) const;
  // Tiles kept by all slots.
  size_t tileCount() const;

 private:
  using Slots = std::vector<std::unique_ptr<MapOverlaySlot>>;

  Slots& level(OverlayLevel level) { return level == OverlayLevel::AboveRoads ? roads_ : labels_; }
  const Slots& level(OverlayLevel level) const {
    return level == OverlayLevel::AboveRoads ? roads_ : labels_;
  }
  std::unique_ptr<MapOverlaySlot> makeSlot(OverlayPtr overlay,
                                           OverlayRendererPtr renderer,
                                           OverlayLevel level);
  static void retire(std::unique_ptr<MapOverlaySlot> slot);
  void invalidate(std::uint64_t id, std::optional<MapRect> rect);

  Changed changed_;
  std::unique_ptr<MapOverlaySlot> base_;
  Slots roads_;
  Slots labels_;
  std::uint64_t nextId_ = 1;
  std::shared_ptr<int> alive_;  // weak copies tell posted work the layer is gone
};

}  // namespace platform::maps
