#include "src/screens/training/vx_interval_workout_visualization_view_controller.h"

#include <algorithm>

#include "platform/ui/event.h"
#include "src/database/objects/vx_database_workout.h"
#include "src/framework/settings/vx_settings.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/workouts/vx_workout_constants.h"
#include "src/workouts/vx_workout_helper.h"

using platform::graphics::Color;
using platform::graphics::Rect;

void VXHighlightView::setIsHighlighted(bool flag, double animationDuration) {
  platform::ui::View::animateWithDuration(animationDuration, [this, flag] {
    if (flag == isHighlighted_)
      return;
    Rect f = frame();
    const double h = highlightHeight_;
    if (flag) {
      f.origin.y = -0.5 * h;
      f.size.height += 1.5 * h;
    } else {
      f.origin.y = 0;
      f.size.height -= 1.5 * h;
    }
    setFrame(f);
  });
  isHighlighted_ = flag;
}

VXIntervalWorkoutVisualizationViewController::VXIntervalWorkoutVisualizationViewController() =
    default;

void VXIntervalWorkoutVisualizationViewController::viewDidLoad() {
  platform::ui::ViewController::viewDidLoad();
  progressView_ = std::make_shared<platform::ui::View>();
  view()->addSubview(progressView_);
  if (workoutItems_)
    initialDataSetup();
  auto sheet = VXStyleSheet::globalStyleSheet();
  view()->setBackgroundColor(Color::clearColor());
  progressView_->setBackgroundColor(
      sheet->colorBlack().value_or(Color::blackColor()).withAlphaComponent(0.2));
}

void VXIntervalWorkoutVisualizationViewController::viewDidLayoutSubviews() {
  platform::ui::ViewController::viewDidLayoutSubviews();
  if (entries_)
    updateItems();
}

bool VXIntervalWorkoutVisualizationViewController::isWarmUpOrCoolDown(
    const VXDatabaseWorkoutItem& item) {
  auto intensity = item.intensity();
  return intensity == VXWorkoutIntensityWarmUp || intensity == VXWorkoutIntensityCoolDown;
}

float VXIntervalWorkoutVisualizationViewController::timeForDistanceWorkoutItem(
    const VXDatabaseWorkoutItem& item) const {
  double speedSum = 0;
  auto constraint = usePaceBoundsFromSettings_ ? nullptr : item.anyConstraint();
  if (constraint && constraint->minValue() && constraint->maxValue()) {
    speedSum = *constraint->minValue() + *constraint->maxValue();
  } else {
    auto s = VXSettings::settings();
    switch (item.intensity()) {
      case VXWorkoutIntensityFast:
        speedSum = s->get(settings::fastLowBoundSpeed) + s->get(settings::fastHighBoundSpeed);
        break;
      case VXWorkoutIntensitySteady:
        speedSum = s->get(settings::mediumLowBoundSpeed) + s->get(settings::mediumHighBoundSpeed);
        break;
      case VXWorkoutIntensitySlow:
        speedSum = s->get(settings::slowLowBoundSpeed) + s->get(settings::slowHighBoundSpeed);
        break;
      default:
        return 0;
    }
  }
  // Zones or constraints of 0 (or garbage below) give no speed to time the item at: no bar.
  if (!(speedSum > 0))
    return 0;
  const double time = item.value().value_or(0) / (speedSum * 0.5) * 1000;
  return time > 0 ? static_cast<float>(time) : 0;
}

bool VXIntervalWorkoutVisualizationViewController::addTimeAndColorToEntry(
    Entry& entry,
    const VXDatabaseWorkoutItem& item) const {
  float time = 0;
  switch (item.itemType()) {
    case VXWorkoutItemTypeDuration:
      time = static_cast<float>(std::max(0.0, item.value().value_or(0)));
      break;
    case VXWorkoutItemTypeDistance:
      time = timeForDistanceWorkoutItem(item);
      break;
    default:
      return false;
  }
  entry.color = VXWorkoutItemIntensityColor(item);
  entry.time = time;
  return true;
}

void VXIntervalWorkoutVisualizationViewController::setWorkoutItems(std::optional<Items> items) {
  workoutItems_ = std::move(items);
  resetCurrentSelectedIndexToDefault();
  initialDataSetup();
}

void VXIntervalWorkoutVisualizationViewController::initialDataSetup() {
  if (entries_)
    for (auto& e : *entries_)
      if (e.view)
        e.view->removeFromSuperview();
  entries_.emplace();
  totalTime_ = 0;
  if (workoutItems_) {
    for (size_t i = 0; i < workoutItems_->size(); ++i) {
      const auto& item = (*workoutItems_)[i];
      Entry entry;
      if (!item || !addTimeAndColorToEntry(entry, *item))
        break;
      if (isWarmUpOrCoolDown(*item) && i == currentlySelectedIndex_)
        ++currentlySelectedIndex_;
      totalTime_ += entry.time;
      entries_->push_back(std::move(entry));
    }
  }
  if (isViewLoaded())
    updateItems();
}

void VXIntervalWorkoutVisualizationViewController::updateItems() {
  if (!entries_ || !isViewLoaded())
    return;
  auto root = view();
  const float W = static_cast<float>(root->bounds().size.width);
  const float H = static_cast<float>(root->bounds().size.height);
  const float pointer = pointerHeight_;
  auto white = VXStyleSheet::globalStyleSheet()->colorWhite().value_or(Color::whiteColor());
  float x = 0;
  const Entry* previous = nullptr;
  for (size_t i = 0; i < entries_->size(); ++i) {
    Entry& entry = (*entries_)[i];
    const float t = entry.time;
    if (!(t > 0 && totalTime_ > 0))
      continue;
    const float w = W * t / totalTime_;
    Rect frame = selectable_ && i == currentlySelectedIndex_
                     ? Rect(x, -0.5f * pointer, w, H + 1.5f * pointer)
                     : Rect(x, 0, w, H);
    if (!entry.view) {
      entry.view = std::make_shared<VXHighlightView>(frame);
      entry.view->setHighlightHeight(pointer);
      root->insertSubviewBelowSubview(entry.view, progressView_.get());
    } else if (entry.view->frame() != frame) {
      entry.view->setFrame(frame);
    }
    // The drawn frame says whether the bar stands out; the flag follows it.
    entry.view->setHighlightedState(selectable_ && i == currentlySelectedIndex_);
    // Only the separators are rebuilt, and only when they change, so a layout pass that
    // changes nothing leaves the row alone.
    const bool needsLine =
        previous && previous->color && entry.color && *previous->color == *entry.color;
    const Rect lineFrame(0, 0, 0.5, frame.size.height);
    const auto& subviews = entry.view->subviews();
    const bool hasLine = subviews.size() == 1 && subviews.front()->frame() == lineFrame;
    if (needsLine != hasLine || subviews.size() > 1) {
      for (auto old = subviews; auto& sub : old)
        sub->removeFromSuperview();
      if (needsLine) {
        auto line = std::make_shared<platform::ui::View>(lineFrame);
        line->setBackgroundColor(white);
        line->setAutoresizingMask(platform::ui::kAutoresizingFlexibleHeight);
        entry.view->addSubview(line);
      }
    }
    entry.view->setBackgroundColor(entry.color);
    entry.percent = t / totalTime_;
    entry.width = w;
    entry.origin = x;
    x += w;
    previous = &entry;
  }
}

void VXIntervalWorkoutVisualizationViewController::updateItemsAnimated(
    double duration,
    std::function<void(bool)> completion) {
  platform::ui::View::animateWithDuration(
      duration, [this] { updateItems(); }, std::move(completion));
}

void VXIntervalWorkoutVisualizationViewController::highlight(size_t index, bool on) {
  if (!entries_ || index >= entries_->size())
    return;
  if (auto& bar = (*entries_)[index].view)
    bar->setIsHighlighted(on, kItemAnimationDuration);
}

void VXIntervalWorkoutVisualizationViewController::setCurrentlySelectedIndex(size_t index) {
  highlight(currentlySelectedIndex_, false);
  currentlySelectedIndex_ = index;
  highlight(index, true);
}

void VXIntervalWorkoutVisualizationViewController::resetCurrentSelectedIndexToDefault() {
  if (!selectable_) {
    currentlySelectedIndex_ = 0;
    return;
  }
  if (!workoutItems_ || workoutItems_->empty())
    return;
  for (size_t i = 0; i < workoutItems_->size(); ++i) {
    if ((*workoutItems_)[i] && !isWarmUpOrCoolDown(*(*workoutItems_)[i])) {
      setCurrentlySelectedIndex(i);
      return;
    }
  }
}

void VXIntervalWorkoutVisualizationViewController::setSelectable(bool selectable) {
  selectable_ = selectable;
  if (selectable) {
    resetCurrentSelectedIndexToDefault();
    setCurrentlySelectedIndex(currentlySelectedIndex_);
  } else {
    highlight(currentlySelectedIndex_, false);
  }
}

size_t VXIntervalWorkoutVisualizationViewController::indexOfWorkoutItem(const ItemPtr& item) const {
  if (!workoutItems_ || !item)
    return kNotFound;
  auto it = std::find(workoutItems_->begin(), workoutItems_->end(), item);
  return it == workoutItems_->end() ? kNotFound : static_cast<size_t>(it - workoutItems_->begin());
}

void VXIntervalWorkoutVisualizationViewController::addWorkoutItemBeforeItem(
    const ItemPtr& item,
    const ItemPtr& existing) {
  size_t index = indexOfWorkoutItem(existing);
  if (index != kNotFound)
    addWorkoutItemAtIndex(item, index);
}

void VXIntervalWorkoutVisualizationViewController::addWorkoutItemAfterItem(
    const ItemPtr& item,
    const ItemPtr& existing) {
  size_t index = indexOfWorkoutItem(existing);
  if (index != kNotFound)
    addWorkoutItemAtIndex(item, index + 1);
}

void VXIntervalWorkoutVisualizationViewController::addWorkoutItemAtIndex(const ItemPtr& item,
                                                                         size_t index) {
  if (isAddingOrRemovingItem_ || !item)
    return;
  isAddingOrRemovingItem_ = true;
  Entry entry;
  if (!addTimeAndColorToEntry(entry, *item)) {
    isAddingOrRemovingItem_ = false;
    return;
  }
  if (!entries_)
    entries_.emplace();
  Items items = workoutItems_.value_or(Items{});
  // The entries follow the items; an index beyond them would leave the two apart.
  index = std::min({index, items.size(), entries_->size()});
  totalTime_ += entry.time;

  loadViewIfNeeded();
  float x0 = 0;
  if (index > 0) {
    const Entry& before = (*entries_)[index - 1];
    x0 = before.origin + static_cast<float>(before.width);
  }
  entry.view = std::make_shared<VXHighlightView>(Rect(x0, 0, 0, view()->bounds().size.height));
  entry.view->setHighlightHeight(pointerHeight_);
  entry.view->setBackgroundColor(entry.color);
  view()->insertSubviewBelowSubview(entry.view, progressView_.get());

  items.insert(items.begin() + static_cast<std::ptrdiff_t>(index), item);
  entries_->insert(entries_->begin() + static_cast<std::ptrdiff_t>(index), std::move(entry));

  const bool edge = isWarmUpOrCoolDown(*item);
  if (selectable_) {
    const size_t s = currentlySelectedIndex_;
    if (edge ? index <= s : index > s)
      setCurrentlySelectedIndex(s + 1);
  }
  workoutItems_ = std::move(items);

  std::weak_ptr<VXIntervalWorkoutVisualizationViewController> weak =
      sharedAs<VXIntervalWorkoutVisualizationViewController>();
  std::weak_ptr<VXHighlightView> bar = (*entries_)[index].view;
  updateItemsAnimated(kItemAnimationDuration, [weak, bar, edge](bool) {
    auto self = weak.lock();
    if (!self)
      return;
    if (!edge)
      if (auto b = bar.lock())
        b->setIsHighlighted(true, kItemAnimationDuration);
    self->isAddingOrRemovingItem_ = false;
  });
}

void VXIntervalWorkoutVisualizationViewController::removeWorkoutItem(const ItemPtr& item) {
  if (isAddingOrRemovingItem_)
    return;
  isAddingOrRemovingItem_ = true;
  const size_t k = indexOfWorkoutItem(item);
  if (k == kNotFound || !entries_ || k >= entries_->size()) {
    isAddingOrRemovingItem_ = false;
    return;
  }
  Entry& entry = (*entries_)[k];
  totalTime_ -= entry.time;
  entry.time = 0;
  const bool wasSelectable = selectable_;
  selectable_ = false;

  std::weak_ptr<VXIntervalWorkoutVisualizationViewController> weak =
      sharedAs<VXIntervalWorkoutVisualizationViewController>();
  updateItemsAnimated(kItemAnimationDuration, [weak, item, wasSelectable](bool) {
    auto self = weak.lock();
    if (!self)
      return;
    self->selectable_ = wasSelectable;
    // Looked up again: only this removal changes the row while the flag is set.
    const size_t index = self->indexOfWorkoutItem(item);
    if (index != kNotFound && self->entries_ && index < self->entries_->size()) {
      if (auto& bar = (*self->entries_)[index].view)
        bar->removeFromSuperview();
      self->entries_->erase(self->entries_->begin() + static_cast<std::ptrdiff_t>(index));
      self->workoutItems_->erase(self->workoutItems_->begin() + static_cast<std::ptrdiff_t>(index));
    }
    const size_t count = self->workoutItems_ ? self->workoutItems_->size() : 0;
    if (self->selectable_) {
      if (count == 0) {
        // The last item went: nothing is left to select or to tell the delegate about.
        self->currentlySelectedIndex_ = 0;
      } else {
        size_t s = self->currentlySelectedIndex_;
        if ((index <= s && s != 0) || s >= count)
          s = std::min(s - 1, count - 1);
        self->currentlySelectedIndex_ = s;
        if (isWarmUpOrCoolDown(*(*self->workoutItems_)[s]))
          self->resetCurrentSelectedIndexToDefault();
        else
          self->highlight(s, true);
        const size_t selected = self->currentlySelectedIndex_;
        if (auto d = self->delegate(); d && selected < count)
          d->intervalVisualizationDidSelectWorkout((*self->workoutItems_)[selected], selected);
      }
    }
    self->isAddingOrRemovingItem_ = false;
  });
}

void VXIntervalWorkoutVisualizationViewController::updateWorkoutItem(const ItemPtr& item) {
  const size_t index = indexOfWorkoutItem(item);
  if (index == kNotFound || !entries_ || index >= entries_->size())
    return;
  (*workoutItems_)[index] = item;
  Entry& entry = (*entries_)[index];
  totalTime_ -= entry.time;
  if (!addTimeAndColorToEntry(entry, *item))
    entry.time = 0;
  totalTime_ += entry.time;
  updateItemsAnimated(kItemAnimationDuration, {});
}

void VXIntervalWorkoutVisualizationViewController::updateProgress(float progress,
                                                                  size_t index,
                                                                  double animationDuration) {
  if (!entries_ || index >= entries_->size())
    return;
  loadViewIfNeeded();
  const Entry& entry = (*entries_)[index];
  const float W = static_cast<float>(view()->bounds().size.width);
  const float H = static_cast<float>(view()->bounds().size.height);
  const float f = entry.origin + static_cast<float>(entry.width) * progress;
  // Past the row's end the overlay is empty rather than a frame of negative width.
  const Rect target(f, 0, std::max(0.0f, W - f), H);
  if (progressView_->frame() == target)
    return;
  if (animationDuration > 0 && progressView_->frame().origin.x > 0) {
    platform::ui::View::animateWithDuration(animationDuration, 0,
                                            platform::ui::kAnimationOptionBeginFromCurrentState |
                                                platform::ui::kAnimationOptionCurveLinear,
                                            [this, target] { progressView_->setFrame(target); });
  } else {
    progressView_->setFrame(target);
  }
}

void VXIntervalWorkoutVisualizationViewController::selectItemAtPoint(platform::graphics::Point p) {
  if (!selectable_ || !entries_)
    return;
  for (size_t i = 0; i < entries_->size(); ++i) {
    const auto& bar = (*entries_)[i].view;
    if (!bar || !bar->frame().contains(p))
      continue;
    if (i == currentlySelectedIndex_ || !workoutItems_ || i >= workoutItems_->size() ||
        isWarmUpOrCoolDown(*(*workoutItems_)[i]))
      return;
    setCurrentlySelectedIndex(i);
    if (auto d = delegate())
      d->intervalVisualizationDidSelectWorkout((*workoutItems_)[i], i);
    return;
  }
}

void VXIntervalWorkoutVisualizationViewController::selectFromTouches(
    const platform::ui::TouchSet& touches) {
  if (!touches.empty() && isViewLoaded())
    selectItemAtPoint(touches.front()->locationInView(view().get()));
}

void VXIntervalWorkoutVisualizationViewController::touchesBegan(
    const platform::ui::TouchSet& touches,
    const platform::ui::Event* e) {
  platform::ui::ViewController::touchesBegan(touches, e);
  selectFromTouches(touches);
}

void VXIntervalWorkoutVisualizationViewController::touchesMoved(
    const platform::ui::TouchSet& touches,
    const platform::ui::Event* e) {
  platform::ui::ViewController::touchesMoved(touches, e);
  selectFromTouches(touches);
}
