#include "platform/ui/motion_effect.h"

#include <algorithm>
#include <map>

#include "platform/ui/view.h"

namespace platform::ui {
namespace {

struct ViewEffects {
  std::weak_ptr<const Object> view;  // tells a live view from a new one at the same address
  std::vector<std::shared_ptr<MotionEffect>> effects;
};

std::map<const View*, ViewEffects>& table() {
  static std::map<const View*, ViewEffects> effects;
  return effects;
}

Point& currentViewerOffset() {
  static Point offset;
  return offset;
}

// Moves the view's presentation by what its effects ask for at the current tilt.
void applyMotionEffects(const View& view, const std::vector<std::shared_ptr<MotionEffect>>& all) {
  Point offset;
  for (const auto& effect : all)
    for (const auto& [keyPath, value] :
         effect->keyPathsAndRelativeValuesForViewerOffset(currentViewerOffset())) {
      if (keyPath == "center.x")
        offset.x += value;
      else if (keyPath == "center.y")
        offset.y += value;
    }
  view.layer()->setMotionOffset(offset);
}

void dropEffectsOfGoneViews() {
  auto& all = table();
  for (auto it = all.begin(); it != all.end();) {
    if (it->second.view.expired())
      it = all.erase(it);
    else
      ++it;
  }
}

// The entry of a live view; entries of views that are gone are dropped.
ViewEffects* entryFor(const View& view, bool create) {
  dropEffectsOfGoneViews();
  auto& all = table();
  auto it = all.find(&view);
  if (it != all.end())
    return &it->second;
  if (!create)
    return nullptr;
  ViewEffects entry;
  entry.view = view.weak_from_this();
  return &all.emplace(&view, std::move(entry)).first->second;
}

}  // namespace

MotionEffectValues InterpolatingMotionEffect::keyPathsAndRelativeValuesForViewerOffset(
    Point viewerOffset) const {
  double offset = type_ == Type::TiltAlongHorizontalAxis ? viewerOffset.x : viewerOffset.y;
  offset = std::clamp(offset, -1.0, 1.0);
  return {{keyPath_, minimum_ + (offset + 1) / 2 * (maximum_ - minimum_)}};
}

MotionEffectValues MotionEffectGroup::keyPathsAndRelativeValuesForViewerOffset(
    Point viewerOffset) const {
  MotionEffectValues values;
  for (const auto& effect : effects_) {
    if (!effect)
      continue;
    auto part = effect->keyPathsAndRelativeValuesForViewerOffset(viewerOffset);
    values.insert(values.end(), part.begin(), part.end());
  }
  return values;
}

Point MotionEffect::viewerOffset() {
  return currentViewerOffset();
}

void MotionEffect::setViewerOffset(Point offset) {
  currentViewerOffset() = offset;
  dropEffectsOfGoneViews();
  for (auto& [view, entry] : table())
    if (auto live = entry.view.lock())
      applyMotionEffects(*view, entry.effects);
}

void addMotionEffect(View& view, std::shared_ptr<MotionEffect> effect) {
  if (!effect)
    return;
  ViewEffects* entry = entryFor(view, true);
  if (std::find(entry->effects.begin(), entry->effects.end(), effect) == entry->effects.end()) {
    entry->effects.push_back(std::move(effect));
    applyMotionEffects(view, entry->effects);
  }
}

void removeMotionEffect(View& view, const std::shared_ptr<MotionEffect>& effect) {
  ViewEffects* entry = entryFor(view, false);
  if (!entry)
    return;
  std::erase(entry->effects, effect);
  applyMotionEffects(view, entry->effects);
}

std::vector<std::shared_ptr<MotionEffect>> motionEffects(const View& view) {
  ViewEffects* entry = entryFor(view, false);
  return entry ? entry->effects : std::vector<std::shared_ptr<MotionEffect>>{};
}

void View::addMotionEffect(std::shared_ptr<MotionEffect> effect) {
  platform::ui::addMotionEffect(*this, std::move(effect));
}

void View::removeMotionEffect(const std::shared_ptr<MotionEffect>& effect) {
  platform::ui::removeMotionEffect(*this, effect);
}

std::vector<std::shared_ptr<MotionEffect>> View::motionEffects() const {
  return platform::ui::motionEffects(*this);
}

}  // namespace platform::ui
