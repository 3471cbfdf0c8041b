/*
 * Builds workouts as linked records and computes figures from them. The factories stack: the plain
 * one makes an empty workout, the one with a target adds an item to it, and the
 * distance-and-duration one hangs a constraint on that item. Adding and removing run through
 * onContextQueue and drop the result, so a change that fails does not reach the caller. The sums
 * keep no cache: they walk the items again at each call and so follow every edit. Add and remove
 * methods ignore a null child, which lets a factory's result be passed straight in.
 */
#include "src/database/objects/vx_database_workout.h"

#include <cstdint>
#include <functional>

#include "src/database/objects/vx_database_training_plan.h"

using platform::Value;

// Workouts.

VXDatabaseWorkout::Ptr VXDatabaseWorkout::createWorkoutForType(std::int64_t type) {
  auto workout = createObject();
  if (!workout)
    return nullptr;
  workout->setMeasurementSystem(0);
  workout->setWorkoutType(type);
  return workout;
}

// A null result means the workout itself could not be created. If only the item fails, the caller
// still gets the workout, without items, so firstWorkoutItem() can be null on a fresh workout.
VXDatabaseWorkout::Ptr VXDatabaseWorkout::createWorkoutForType(std::int64_t type,
                                                               double targetValue) {
  auto workout = createWorkoutForType(type);
  if (!workout)
    return nullptr;
  // A goal's item has no intensity: its start is not announced as an interval.
  auto item = VXDatabaseWorkoutItem::createWorkoutItemForType(
      workoutItemTypeForWorkoutType(workout->workoutType()), targetValue);
  if (!item)
    return workout;
  workout->addWorkoutItem(item);
  return workout;
}

// For 5000 m in 1800000 ms the single item has type 2 and value 5000, and its constraint has
// minimum and maximum 1800000. totalDistance() then gives 5000, totalDuration() 0 and
// totalConstraintsDuration() 1800000, because the time lives in the constraint and not in an
// item's value.
VXDatabaseWorkout::Ptr VXDatabaseWorkout::createDistanceAndDurationWorkoutWithDistance(
    double metres,
    double ms) {
  auto workout = createWorkoutForType(2, metres);
  if (!workout)
    return nullptr;
  if (auto item = workout->firstWorkoutItem())
    item->addWorkoutItemConstraint(
        VXDatabaseWorkoutItemConstraint::createConstraintWithType(1, ms, ms));
  return workout;
}

// Any type other than the three tested passes through unchanged, including values the model does
// not list.
std::int64_t VXDatabaseWorkout::workoutItemTypeForWorkoutType(std::int64_t type) {
  return type == -1 || type == 100 || type == 200 ? -1 : type;
}

std::shared_ptr<VXDatabaseTrainingPlanWorkout> VXDatabaseWorkout::trainingPlanWorkout() const {
  return relatedObjectOnQueue<VXDatabaseTrainingPlanWorkout>("trainingPlanWorkout");
}

// Only the presence of a related object counts here, so the base type is enough and nothing of the
// plan workout is read.
bool VXDatabaseWorkout::belongsToTrainingPlan() const {
  return relatedObjectOnQueue<VXManagedObject>("trainingPlanWorkout") != nullptr;
}

std::vector<std::shared_ptr<VXDatabaseWorkoutItem>> VXDatabaseWorkout::workoutItems() const {
  return relatedOnQueue<VXDatabaseWorkoutItem>("workoutItems");
}

std::shared_ptr<VXDatabaseWorkoutItem> VXDatabaseWorkout::firstWorkoutItem() const {
  auto items = workoutItems();
  return items.empty() ? nullptr : items.front();
}

void VXDatabaseWorkout::addWorkoutItem(const std::shared_ptr<VXDatabaseWorkoutItem>& item) {
  if (item)
    onContextQueue([&] { (void)addObject("workoutItems", item); });
}

void VXDatabaseWorkout::insertWorkoutItem(const std::shared_ptr<VXDatabaseWorkoutItem>& item,
                                          size_t index) {
  if (!item)
    return;
  onContextQueue([&] {
    // The count is read in the same queue block as the insertion. With three items, indexes 0 to 2
    // insert and 3 does nothing; an empty list accepts no index at all.
    if (index < countForKey("workoutItems"))
      (void)insertObject("workoutItems", item, index);
  });
}

void VXDatabaseWorkout::removeWorkoutItemAtIndex(size_t index) {
  onContextQueue([&] {
    // The index is resolved to an item inside the block that removes it, so both steps see the
    // same list. An index past the end is ignored.
    auto items = objectsForKey("workoutItems");
    if (index < items.size())
      (void)removeObject("workoutItems", items[index]);
  });
}

void VXDatabaseWorkout::removeWorkoutItem(const std::shared_ptr<VXDatabaseWorkoutItem>& item) {
  if (item)
    onContextQueue([&] { (void)removeObject("workoutItems", item); });
}

namespace {

// An item without a value adds 0. The items are dereferenced unchecked, so the list must hold no
// null.
double sumOf(const std::vector<std::shared_ptr<VXDatabaseWorkoutItem>>& items,
             const std::function<bool(const VXDatabaseWorkoutItem&)>& keep) {
  double sum = 0;
  for (const auto& item : items)
    if (keep(*item))
      sum += item->value().value_or(0);
  return sum;
}

}  // namespace

double VXDatabaseWorkout::totalDistance() const {
  return sumOf(workoutItems(),
               [](const auto& i) { return i.itemType() == 0 || i.itemType() == 2; });
}

double VXDatabaseWorkout::totalDuration() const {
  return sumOf(workoutItems(), [](const auto& i) { return i.itemType() == 1; });
}

// A part of totalDuration(), not an addition to it: a warm-up of 300000 ms and a run of 1200000 ms
// give 300000 here and 1500000 there. A warm-up set as a distance is left out.
double VXDatabaseWorkout::warmupDuration() const {
  return sumOf(workoutItems(),
               [](const auto& i) { return i.intensity() == 3 && i.itemType() == 1; });
}

double VXDatabaseWorkout::cooldownDuration() const {
  return sumOf(workoutItems(),
               [](const auto& i) { return i.intensity() == 4 && i.itemType() == 1; });
}

// The total stays nullopt until the first duration constraint is met. One without a maximum still
// turns it into 0, so 0 and nullopt mean different things to the caller.
std::optional<std::uint64_t> VXDatabaseWorkout::totalConstraintsDuration() const {
  std::optional<std::uint64_t> total;
  for (const auto& item : workoutItems()) {
    for (const auto& c : item->constraints()) {
      if (c->constraintType() != 1)
        continue;
      // Saturates: a stored maximum beyond 64 bits (or a sum of them) must not wrap to a
      // short workout.
      constexpr double kBeyond = 18446744073709551616.0;  // 2^64
      const double max = c->maxValue().value_or(0);
      // The negated test also sends NaN to 0. Both range checks must come before the cast, since
      // converting a negative or too large double to an unsigned integer is undefined behaviour.
      // Fractions are cut off.
      const std::uint64_t part = !(max > 0)       ? 0
                                 : max >= kBeyond ? UINT64_MAX
                                                  : static_cast<std::uint64_t>(max);
      const std::uint64_t sum = total.value_or(0);
      // Compares against the room left instead of adding first, because the unsigned sum would
      // already have wrapped by the time it was tested.
      total = part > UINT64_MAX - sum ? UINT64_MAX : sum + part;
    }
  }
  return total;
}

// Items.

VXDatabaseWorkoutItem::Ptr VXDatabaseWorkoutItem::createWorkoutItemForType(
    std::int64_t type,
    std::optional<double> targetValue,
    std::int64_t intensity) {
  auto item = createObject();
  if (!item)
    return nullptr;
  item->setIntensity(intensity);
  item->setItemType(type);
  item->setValue(targetValue);
  return item;
}

// The item belongs to no workout yet; the caller attaches it with addWorkoutItem.
VXDatabaseWorkoutItem::Ptr VXDatabaseWorkoutItem::createDistanceAndDurationWorkoutItemWithDistance(
    double metres,
    double ms) {
  auto item = createWorkoutItemForType(2, metres);
  if (item)
    item->addWorkoutItemConstraint(
        VXDatabaseWorkoutItemConstraint::createConstraintWithType(1, ms, ms));
  return item;
}

std::vector<std::shared_ptr<VXDatabaseWorkoutItemConstraint>> VXDatabaseWorkoutItem::constraints()
    const {
  return relatedOnQueue<VXDatabaseWorkoutItemConstraint>("constraints");
}

std::shared_ptr<VXDatabaseWorkoutItemConstraint> VXDatabaseWorkoutItem::anyConstraint() const {
  auto all = constraints();
  return all.empty() ? nullptr : all.front();
}

// Reads the type of the first constraint, not the item's own intensity(), which is a separate
// attribute.
std::int64_t VXDatabaseWorkoutItem::intensityLevel() const {
  auto c = anyConstraint();
  return c ? c->constraintType() : 0;
}

// This rewrites the constraint's type, so moving a type 1 constraint to another level also takes
// it out of totalConstraintsDuration().
void VXDatabaseWorkoutItem::setIntensityLevel(std::int64_t level) {
  if (auto c = anyConstraint())
    c->setConstraintType(level);
}

void VXDatabaseWorkoutItem::addWorkoutItemConstraint(
    const std::shared_ptr<VXDatabaseWorkoutItemConstraint>& c) {
  if (c)
    onContextQueue([&] { (void)addObject("constraints", c); });
}

void VXDatabaseWorkoutItem::removeWorkoutItemConstraint(
    const std::shared_ptr<VXDatabaseWorkoutItemConstraint>& c) {
  if (c)
    onContextQueue([&] { (void)removeObject("constraints", c); });
}

// Both limits are inclusive: 1000 is short for a distance item, 1001 is not. A missing value reads
// as 0 and counts as short for types 0 and 1, while other types, distance with duration among
// them, are never short.
bool VXDatabaseWorkoutItem::isShortWorkoutInterval() const {
  const std::int32_t v = Value(value().value_or(0)).intValue();
  switch (itemType()) {
    case 0:
      return v <= 1000;
    case 1:
      return v <= 300000;
    default:
      return false;
  }
}

VXDatabaseWorkoutItemConstraint::Ptr VXDatabaseWorkoutItemConstraint::createConstraintWithType(
    std::int64_t type,
    std::optional<double> minValue,
    std::optional<double> maxValue) {
  auto c = createObject();
  if (!c)
    return nullptr;
  c->setConstraintType(type);
  c->setMinValue(minValue);
  c->setMaxValue(maxValue);
  return c;
}
