#include "platform/maps/map_view.h"

// The map view's overlays: their renderers asked of the delegate, kept by the overlay layer.

#include "platform/maps/detail/map_view_parts.h"

namespace platform::maps {

void MapView::insertOverlay(const OverlayPtr& overlay, OverlayLevel level, size_t index) {
  if (!overlay)
    return;
  // A move asks for its renderer anew.
  removeOverlay(overlay);
  OverlayRendererPtr renderer;
  if (auto d = delegate()) {
    renderer = d->mapViewRendererForOverlay(*this, overlay);
    if (!renderer)
      renderer = d->mapViewViewForOverlay(*this, overlay);
  }
  overlays_.insert(overlay, std::move(renderer), level, index);
  setNeedsDisplay();
}

void MapView::addOverlay(const OverlayPtr& overlay, OverlayLevel level) {
  insertOverlay(overlay, level, SIZE_MAX);
}

void MapView::addOverlays(const std::vector<OverlayPtr>& overlays, OverlayLevel level) {
  for (auto& o : overlays)
    addOverlay(o, level);
}

void MapView::insertOverlayAtIndex(const OverlayPtr& overlay, size_t index, OverlayLevel level) {
  insertOverlay(overlay, level, index);
}

void MapView::insertOverlayAboveOverlay(const OverlayPtr& overlay, const OverlayPtr& sibling) {
  insertOverlayBeside(overlay, sibling, 1);
}

void MapView::insertOverlayBelowOverlay(const OverlayPtr& overlay, const OverlayPtr& sibling) {
  insertOverlayBeside(overlay, sibling, 0);
}

// `after` 1 puts the overlay just above its sibling, 0 just below; a sibling not on the map adds
// it on top.
void MapView::insertOverlayBeside(const OverlayPtr& overlay,
                                  const OverlayPtr& sibling,
                                  size_t after) {
  if (!overlays_.position(sibling) || overlay == sibling) {
    addOverlay(overlay);
    return;
  }
  removeOverlay(overlay);
  auto at = overlays_.position(sibling);
  insertOverlay(overlay, at->first, at->second + after);
}

void MapView::removeOverlay(const OverlayPtr& overlay) {
  if (overlays_.remove(overlay))
    setNeedsDisplay();
}

void MapView::removeOverlays(const std::vector<OverlayPtr>& overlays) {
  for (auto& o : overlays)
    removeOverlay(o);
}

std::vector<OverlayPtr> MapView::overlaysInLevel(OverlayLevel level) const {
  return overlays_.overlays(level);
}

std::vector<OverlayPtr> MapView::overlays() const {
  auto out = overlaysInLevel(OverlayLevel::AboveRoads);
  auto above = overlaysInLevel(OverlayLevel::AboveLabels);
  out.insert(out.end(), above.begin(), above.end());
  return out;
}

OverlayRendererPtr MapView::rendererForOverlay(const OverlayPtr& overlay) const {
  return overlays_.renderer(overlay);
}

void MapView::overlayChanged(std::optional<MapRect> rect) {
  if (!rect) {
    tiles_.mapChangedIn(std::nullopt);  // an alpha, say: what is drawn changes now
    return;
  }
  // The kept tiles show until their new drawings come: ask for those, nothing to draw yet.
  if (window())
    tiles_.requestVisibleTiles();
  else
    setNeedsDisplay();
}

size_t MapView::cachedTileCount() const {
  return overlays_.tileCount();
}

}  // namespace platform::maps
