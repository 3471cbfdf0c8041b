/*
 * Keeps the map's overlays in slots, one optional base and two ordered lists, and ties each slot
 * to its renderer, tiles and draw gate. makeSlot wires a renderer's invalidation back to the slot
 * by id, and retire undoes that whenever a slot leaves. Ids are handed out once and not reused, so
 * late work for a removed slot finds nothing. The lists themselves have no lock: invalidations
 * told on another thread are posted to the main one before they touch them.
 */
#include "platform/maps/map_overlay_layer.h"

#include <algorithm>
#include <mutex>
#include <shared_mutex>

#include "platform/foundation/run_loop.h"
#include "platform/maps/detail/map_view_parts.h"

namespace platform::maps {

MapOverlaySlot::MapOverlaySlot() = default;
MapOverlaySlot::~MapOverlaySlot() = default;

MapOverlayLayer::MapOverlayLayer(Changed changed)
    : changed_(std::move(changed)), alive_(std::make_shared<int>(0)) {}

MapOverlayLayer::~MapOverlayLayer() {
  // Goes first, so that an invalidation already posted to the main thread finds the layer gone and
  // does nothing.
  alive_.reset();
  retire(std::move(base_));
  for (auto* list : {&roads_, &labels_})
    for (auto& slot : *list)
      retire(std::move(slot));
}

std::unique_ptr<MapOverlaySlot> MapOverlayLayer::makeSlot(OverlayPtr overlay,
                                                          OverlayRendererPtr renderer,
                                                          OverlayLevel level) {
  auto slot = std::make_unique<MapOverlaySlot>();
  slot->id = nextId_++;
  slot->overlay = std::move(overlay);
  slot->renderer = std::move(renderer);
  slot->level = level;
  // The gate is shared rather than owned, since a draw on a worker may hold it after the slot has
  // been destroyed.
  slot->gate = std::make_shared<MapDrawGate>();
  slot->tiles = std::make_unique<MapTileSet>();
  if (slot->renderer) {
    std::weak_ptr<int> alive = alive_;
    // The handler keeps the id, not the slot's address: by the time a posted call runs the slot
    // may have been removed, and invalidate then finds none and returns.
    std::uint64_t id = slot->id;
    slot->renderer->setInvalidationHandler([this, alive, id](std::optional<MapRect> rect) {
      auto apply = [this, alive, id, rect] {
        if (!alive.expired())
          invalidate(id, rect);
      };
      if (isMainThread())
        apply();
      else
        RunLoop::main().post(apply);
    });
  }
  return slot;
}

void MapOverlayLayer::retire(std::unique_ptr<MapOverlaySlot> slot) {
  if (!slot)
    return;
  // Cancelling before taking the lock gives draws in flight the chance to stop early, which
  // shortens the wait below.
  slot->tiles->cancelAll();
  if (slot->renderer)
    slot->renderer->setInvalidationHandler(nullptr);
  // Draws in flight end before the overlay is gone; none starts afterwards.
  std::unique_lock lock(slot->gate->lock);
  slot->gate->removed = true;
}

void MapOverlayLayer::invalidate(std::uint64_t id, std::optional<MapRect> rect) {
  if (MapOverlaySlot* s = slot(id)) {
    s->tiles->invalidate(rect);
    changed_(rect);
  }
}

OverlayPtr MapOverlayLayer::base() const {
  return base_ ? base_->overlay : nullptr;
}

void MapOverlayLayer::setBase(OverlayPtr overlay, OverlayRendererPtr renderer) {
  retire(std::move(base_));
  // The base stays outside both lists, so position and remove do not find it. A null overlay just
  // clears it.
  if (overlay)
    base_ = makeSlot(std::move(overlay), std::move(renderer), OverlayLevel::AboveRoads);
}

void MapOverlayLayer::insert(const OverlayPtr& overlay,
                             OverlayRendererPtr renderer,
                             OverlayLevel at,
                             size_t index) {
  // An overlay already on the map, on either level, is taken off first, so index counts the list
  // without it: moving A of A, B, C to index 2 gives B, C, A. It also gets a new slot, and its
  // tiles are drawn afresh.
  remove(overlay);
  auto& list = level(at);
  index = std::min(index, list.size());
  list.insert(list.begin() + long(index), makeSlot(overlay, std::move(renderer), at));
}

bool MapOverlayLayer::remove(const OverlayPtr& overlay) {
  auto at = position(overlay);
  if (!at)
    return false;
  auto& list = level(at->first);
  // The slot leaves the list before retire waits for its draws, and erasing the emptied pointer
  // destroys nothing.
  auto slot = std::move(list[at->second]);
  list.erase(list.begin() + long(at->second));
  retire(std::move(slot));
  return true;
}

std::optional<std::pair<OverlayLevel, size_t>> MapOverlayLayer::position(
    const OverlayPtr& overlay) const {
  for (OverlayLevel at : {OverlayLevel::AboveRoads, OverlayLevel::AboveLabels}) {
    const auto& list = level(at);
    auto it =
        std::find_if(list.begin(), list.end(), [&](auto& e) { return e->overlay == overlay; });
    if (it != list.end())
      return std::pair{at, size_t(it - list.begin())};
  }
  return std::nullopt;
}

std::vector<OverlayPtr> MapOverlayLayer::overlays(OverlayLevel at) const {
  std::vector<OverlayPtr> out;
  for (auto& slot : level(at))
    out.push_back(slot->overlay);
  return out;
}

OverlayRendererPtr MapOverlayLayer::renderer(const OverlayPtr& overlay) const {
  auto at = position(overlay);
  return at ? level(at->first)[at->second]->renderer : nullptr;
}

std::vector<MapOverlaySlot*> MapOverlayLayer::drawingOrder() const {
  std::vector<MapOverlaySlot*> out;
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

// Null is a normal answer: a tile or invalidation may arrive after its slot was removed.
MapOverlaySlot* MapOverlayLayer::slot(std::uint64_t id) const {
  if (base_ && base_->id == id)
    return base_.get();
  for (auto* list : {&roads_, &labels_})
    for (auto& slot : *list)
      if (slot->id == id)
        return slot.get();
  return nullptr;
}

size_t MapOverlayLayer::tileCount() const {
  size_t count = base_ ? base_->tiles->size() : 0;
  for (auto* list : {&roads_, &labels_})
    for (auto& slot : *list)
      count += slot->tiles->size();
  return count;
}

}  // namespace platform::maps
