#include "src/screens/training/vx_interval_workout_edit_model.h"

#include <algorithm>

#include "platform/foundation/log.h"
#include "src/database/objects/vx_database_workout.h"
#include "src/framework/units/vx_unit_converter.h"

using ItemPtr = VXIntervalWorkoutEditModel::ItemPtr;

int VXIntervalWorkoutEditModel::regularIntervalCount() const {
  int count = 0;
  if (workout_)
    for (const auto& item : workout_->workoutItems())
      if (item->intensity() != kWarmUpIntensity && item->intensity() != kCoolDownIntensity)
        ++count;
  return count;
}

ItemPtr VXIntervalWorkoutEditModel::firstItemOfIntensity(std::int64_t intensity) const {
  if (workout_)
    for (const auto& item : workout_->workoutItems())
      if (item->intensity() == intensity)
        return item;
  return nullptr;
}

void VXIntervalWorkoutEditModel::notify(
    void (VXIntervalWorkoutEditListener::*event)(const ItemPtr&),
    const ItemPtr& item) {
  if (auto listener = listener_.lock())
    ((*listener).*event)(item);
}

void VXIntervalWorkoutEditModel::added(const ItemPtr& item,
                                       const ItemPtr& anchor,
                                       bool before,
                                       size_t index) {
  if (auto listener = listener_.lock())
    listener->intervalAdded(item, anchor, before, index);
}

bool VXIntervalWorkoutEditModel::setEdgeDuration(bool warmUp, double ms) {
  if (!workout_)
    return false;
  auto item = firstItemOfIntensity(warmUp ? kWarmUpIntensity : kCoolDownIntensity);
  if (item && ms <= 0) {
    notify(&VXIntervalWorkoutEditListener::intervalWillBeRemoved, item);
    workout_->removeWorkoutItem(item);
    (void)item->deleteObject();
    return false;
  }
  if (item) {
    item->setValue(ms);
    notify(&VXIntervalWorkoutEditListener::intervalUpdated, item);
    return true;
  }
  if (ms <= 0)
    return false;
  const auto items = workout_->workoutItems();
  if (warmUp) {
    auto created = VXDatabaseWorkoutItem::createWarmUpWorkoutItem(ms);
    added(created, items.empty() ? nullptr : items.front(), true, 0);
    if (items.empty())
      workout_->addWorkoutItem(created);
    else
      workout_->insertWorkoutItem(created, 0);
  } else {
    auto created = VXDatabaseWorkoutItem::createCoolDownWorkoutItem(ms);
    added(created, items.empty() ? nullptr : items.back(), false, 0);
    workout_->addWorkoutItem(created);
  }
  return true;
}

ItemPtr VXIntervalWorkoutEditModel::newInterval(const ItemPtr& shown, bool metric) {
  if (shown && shown->itemType() == 1)
    return VXDatabaseWorkoutItem::createDurationWorkoutItem(60000.0, 1);
  return VXDatabaseWorkoutItem::createDistanceWorkoutItem(
      metric ? 1000.0 : static_cast<double>(VXUnitConverter::milesToMeter(1.0f)), 1);
}

void VXIntervalWorkoutEditModel::insertInterval(const ItemPtr& item, size_t selected, bool before) {
  if (!workout_ || !item)
    return;
  const auto items = workout_->workoutItems();
  const auto anchor = selected < items.size() ? items[selected] : nullptr;
  const size_t at = before ? selected : selected + 1;
  if (at < items.size())
    workout_->insertWorkoutItem(item, at);
  else
    workout_->addWorkoutItem(item);
  added(item, anchor, before, before ? 0 : items.size());
}

std::optional<size_t> VXIntervalWorkoutEditModel::deleteInterval(const ItemPtr& item) {
  if (!item || !workout_ || !canDeleteInterval())
    return std::nullopt;
  const auto items = workout_->workoutItems();
  auto it = std::find(items.begin(), items.end(), item);
  if (it == items.end())
    return std::nullopt;
  const size_t index = static_cast<size_t>(it - items.begin());
  notify(&VXIntervalWorkoutEditListener::intervalWillBeRemoved, item);
  workout_->removeWorkoutItem(item);
  (void)item->deleteObject();
  return index > 0 ? index - 1 : 0;
}

void VXIntervalWorkoutEditModel::setName(const std::string& name) {
  if (workout_)
    workout_->setCustomTitle(name);
}

bool VXIntervalWorkoutEditModel::save() {
  if (!workout_)
    return false;
  auto saved = workout_->save();
  if (saved)
    return true;
  platform::log(platform::LogLevel::Error,
                "The interval workout could not be saved: " + saved.error().localizedDescription());
  return false;
}
