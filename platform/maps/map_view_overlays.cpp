#include "platform/maps/map_view.h"

// The map view's overlays: their slots by level, adding and removing them, their drawing order.

#include <algorithm>
#include <mutex>

#include "platform/foundation/run_loop.h"
#include "platform/maps/detail/map_view_parts.h"

namespace platform::maps {

// Overlays.

std::vector<std::unique_ptr<MapView::Slot>>& MapView::levelSlots(OverlayLevel level) {
  return level == OverlayLevel::AboveRoads ? roads_ : labels_;
}

std::unique_ptr<MapView::Slot> MapView::makeSlot(const OverlayPtr& overlay,
                                                 OverlayRendererPtr renderer,
                                                 OverlayLevel level) {
  auto slot = std::make_unique<Slot>();
  slot->id = nextSlotId_++;
  slot->overlay = overlay;
  slot->renderer = std::move(renderer);
  slot->level = level;
  slot->gate = std::make_shared<DrawGate>();
  slot->tiles = std::make_unique<MapTileSet>();
  if (slot->renderer) {
    std::weak_ptr<int> alive = alive_;
    std::uint64_t id = slot->id;
    slot->renderer->setInvalidationHandler([this, alive, id](std::optional<MapRect> rect) {
      auto apply = [this, alive, id, rect] {
        if (!alive.expired())
          invalidateSlot(id, rect);
      };
      if (isMainThread())
        apply();
      else
        RunLoop::main().post(apply);
    });
  }
  return slot;
}

void MapView::retireSlot(std::unique_ptr<Slot> slot) {
  if (!slot)
    return;
  slot->tiles->cancelAll();
  if (slot->renderer)
    slot->renderer->setInvalidationHandler(nullptr);
  // Draws in flight end before the overlay is gone; none starts afterwards.
  std::unique_lock lock(slot->gate->lock);
  slot->gate->removed = true;
}

MapView::Slot* MapView::findSlot(const OverlayPtr& overlay) const {
  for (auto* list : {&roads_, &labels_})
    for (auto& slot : *list)
      if (slot->overlay == overlay)
        return slot.get();
  return nullptr;
}

MapView::Slot* MapView::findSlotById(std::uint64_t id) const {
  if (base_ && base_->id == id)
    return base_.get();
  for (auto* list : {&roads_, &labels_})
    for (auto& slot : *list)
      if (slot->id == id)
        return slot.get();
  return nullptr;
}

void MapView::insertSlot(const OverlayPtr& overlay, OverlayLevel level, size_t index) {
  if (!overlay)
    return;
  if (findSlot(overlay))
    removeOverlay(overlay);
  OverlayRendererPtr renderer;
  if (auto d = delegate()) {
    renderer = d->mapViewRendererForOverlay(*this, overlay);
    if (!renderer)
      renderer = d->mapViewViewForOverlay(*this, overlay);
  }
  auto& list = levelSlots(level);
  index = std::min(index, list.size());
  list.insert(list.begin() + long(index), makeSlot(overlay, std::move(renderer), level));
  setNeedsDisplay();
}

void MapView::addOverlay(const OverlayPtr& overlay, OverlayLevel level) {
  insertSlot(overlay, level, SIZE_MAX);
}

void MapView::addOverlays(const std::vector<OverlayPtr>& overlays, OverlayLevel level) {
  for (auto& o : overlays)
    addOverlay(o, level);
}

void MapView::insertOverlayAtIndex(const OverlayPtr& overlay, size_t index, OverlayLevel level) {
  insertSlot(overlay, level, index);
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
  Slot* s = findSlot(sibling);
  if (!s || overlay == sibling) {
    addOverlay(overlay);
    return;
  }
  if (findSlot(overlay))
    removeOverlay(overlay);
  auto& list = levelSlots(s->level);
  auto it = std::find_if(list.begin(), list.end(), [&](auto& e) { return e->overlay == sibling; });
  insertSlot(overlay, s->level, size_t(it - list.begin()) + after);
}

void MapView::removeOverlay(const OverlayPtr& overlay) {
  for (auto* list : {&roads_, &labels_}) {
    auto it =
        std::find_if(list->begin(), list->end(), [&](auto& e) { return e->overlay == overlay; });
    if (it != list->end()) {
      auto slot = std::move(*it);
      list->erase(it);
      retireSlot(std::move(slot));
      setNeedsDisplay();
      return;
    }
  }
}

void MapView::removeOverlays(const std::vector<OverlayPtr>& overlays) {
  for (auto& o : overlays)
    removeOverlay(o);
}

std::vector<OverlayPtr> MapView::overlaysInLevel(OverlayLevel level) const {
  std::vector<OverlayPtr> out;
  for (auto& slot : level == OverlayLevel::AboveRoads ? roads_ : labels_)
    out.push_back(slot->overlay);
  return out;
}

std::vector<OverlayPtr> MapView::overlays() const {
  auto out = overlaysInLevel(OverlayLevel::AboveRoads);
  auto above = overlaysInLevel(OverlayLevel::AboveLabels);
  out.insert(out.end(), above.begin(), above.end());
  return out;
}

OverlayRendererPtr MapView::rendererForOverlay(const OverlayPtr& overlay) const {
  Slot* slot = findSlot(overlay);
  return slot ? slot->renderer : nullptr;
}

std::vector<MapView::Slot*> MapView::drawingOrder() const {
  std::vector<Slot*> out;
  bool replaced = false;
  for (auto* list : {&roads_, &labels_})
    for (auto& slot : *list)
      if (slot->renderer && slot->overlay && slot->overlay->canReplaceMapContent())
        replaced = true;
  if (base_ && !replaced)
    out.push_back(base_.get());
  for (auto* list : {&roads_, &labels_})
    for (auto& slot : *list)
      if (slot->renderer)
        out.push_back(slot.get());
  return out;
}

void MapView::invalidateSlot(std::uint64_t id, std::optional<MapRect> rect) {
  Slot* slot = findSlotById(id);
  if (!slot)
    return;
  slot->tiles->invalidate(rect);
  if (!rect) {
    mapChangedIn(std::nullopt);  // an alpha, say: what is drawn changes now
    return;
  }
  // The kept tiles show until their new drawings come: ask for those, nothing to draw yet.
  if (window())
    requestVisibleTiles();
  else
    setNeedsDisplay();
}

size_t MapView::cachedTileCount() const {
  size_t count = base_ ? base_->tiles->size() : 0;
  for (auto* list : {&roads_, &labels_})
    for (auto& slot : *list)
      count += slot->tiles->size();
  return count;
}

}  // namespace platform::maps
