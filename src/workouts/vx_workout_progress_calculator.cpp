/*
 * Measures how far a session has come in one workout item. The base class divides a session value
 * by the item's value, and the subclasses change what is measured, where counting starts or what
 * counts as success. The factory makes a calculator the first time a workout type is asked for and
 * then returns the same object. That matters for intervals, whose calculator remembers where the
 * current item began. Results are not capped here, so a share can pass 1 and a remainder can fall
 * below 0.
 */
#include "src/workouts/vx_workout_progress_calculator.h"

#include "src/database/objects/vx_database_session_records.h"
#include "src/database/objects/vx_database_workout.h"
#include "src/session/vx_speed_module.h"
#include "src/workouts/vx_workout_constants.h"
#include "src/workouts/vx_workout_ghost_run_calculator.h"
#include "src/workouts/vx_workout_log.h"
#include "src/workouts/vx_workout_progress_controller.h"

namespace {

float sessionDistance(const VXDatabaseSession& s) {
  return s.distance();
}
float sessionDuration(const VXDatabaseSession& s) {
  // A float holds whole numbers exactly up to 16,777,216, which is about 4.66 hours in
  // milliseconds; longer durations are rounded slightly.
  return static_cast<float>(s.duration());
}

}  // namespace

// Base.

float VXWorkoutProgressCalculator::itemValue(const Item& item) {
  // A missing value reads as 0, so each method that divides by it has to test for 0 first.
  return static_cast<float>(item.value().value_or(0));
}

// Gives nullopt both for an item without constraints and for a constraint open at the top. The
// kind of constraint is not checked.
std::optional<float> VXWorkoutProgressCalculator::anyConstraintMax(const Item& item) {
  auto c = item.anyConstraint();
  if (!c)
    return std::nullopt;
  auto max = c->maxValue();
  if (!max)
    return std::nullopt;
  return static_cast<float>(*max);
}

float VXWorkoutProgressCalculator::sessionValue(const Session& session) const {
  // The path is compared as text, not resolved as a property, so a subclass that returns a new
  // path needs a branch here or it will measure 0.
  const std::string path = sessionValueKeyPath();
  if (path == "distance")
    return sessionDistance(session);
  if (path == "duration")
    return sessionDuration(session);
  if (path == "calories")
    return static_cast<float>(session.calories());
  return 0;
}

float VXWorkoutProgressCalculator::calculateCurrentProgress(const Item& item,
                                                            const Session& session) {
  const float v = itemValue(item);
  // With 2500 covered of 5000 this gives 0.5, and with 6000 it gives 1.2. An item value of 0 gives
  // 0, so such an item shows no progress however long the session runs.
  return v != 0 ? sessionValue(session) / v : 0;
}

float VXWorkoutProgressCalculator::calculateGhostProgress(const Item&, const Session&) {
  return 0;
}

float VXWorkoutProgressCalculator::calculateCurrentUserValue(const Item&, const Session& session) {
  return sessionValue(session);
}

float VXWorkoutProgressCalculator::calculateRemainingUserValue(const Item& item,
                                                               float userValue,
                                                               const Session&) {
  // Turns negative once the target is passed: 5000 - 5200 = -200.
  return itemValue(item) - userValue;
}

float VXWorkoutProgressCalculator::calculateSecondaryCurrentUserValue(const Item&, const Session&) {
  return 0;
}

float VXWorkoutProgressCalculator::calculateSecondaryRemainingUserValue(const Item&,
                                                                        float,
                                                                        const Session&) {
  return 0;
}

bool VXWorkoutProgressCalculator::isEndlessWorkoutItem(const Item&) {
  return false;
}

bool VXWorkoutProgressCalculator::checkWorkoutSuccess(const Item& item, const Session& session) {
  // Reaching the value exactly counts as success.
  return sessionValue(session) >= itemValue(item);
}

float VXWorkoutProgressCalculator::setNextWorkoutItemTargetValue(const Item&, const Session&, int) {
  return 0;
}

// Distance within a time.

float VXWorkoutProgressDistanceAndDurationCalculator::calculateCurrentProgress(
    const Item& item,
    const Session& session) {
  // Reads the distance directly because this type follows two session values and one key path
  // could name only one. The remaining distance still comes from the base method, which subtracts
  // the user value from the item's value.
  const float v = itemValue(item);
  return v != 0 ? sessionDistance(session) / v : 0;
}

float VXWorkoutProgressDistanceAndDurationCalculator::calculateGhostProgress(
    const Item& item,
    const Session& session) {
  const float v = itemValue(item);
  const auto limit = anyConstraintMax(item);
  // Without a limit there is no runner to race: an infinite share would end the item at once.
  if (v == 0 || !limit || *limit <= 0)
    return 0;
  // The item's value cancels out, leaving elapsed time over the limit. For 5000 m in 1,500,000 ms,
  // after 600,000 ms the runner is at 0.4; a user at 1500 m has 0.3 and is behind. The test above
  // also keeps 0 / 0 out.
  return v / *limit * sessionDuration(session) / v;
}

float VXWorkoutProgressDistanceAndDurationCalculator::calculateCurrentUserValue(
    const Item&,
    const Session& session) {
  return sessionDistance(session);
}

float VXWorkoutProgressDistanceAndDurationCalculator::calculateSecondaryCurrentUserValue(
    const Item&,
    const Session& session) {
  return sessionDuration(session);
}

float VXWorkoutProgressDistanceAndDurationCalculator::calculateSecondaryRemainingUserValue(
    const Item& item,
    float secondaryValue,
    const Session&) {
  // Time left, negative once the limit has passed: 1,500,000 - 1,560,000 = -60,000.
  return anyConstraintMax(item).value_or(0) - secondaryValue;
}

bool VXWorkoutProgressDistanceAndDurationCalculator::checkWorkoutSuccess(const Item& item,
                                                                         const Session& session) {
  const auto limit = anyConstraintMax(item);
  // Finishing exactly on the limit is still in time. A limit that is absent or not positive is
  // ignored, matching the ghost progress, so distance alone decides.
  const bool inTime = !limit || *limit <= 0 || sessionDuration(session) <= *limit;
  return sessionDistance(session) >= itemValue(item) && inTime;
}

// Pace.

float VXWorkoutProgressPaceCalculator::currentSpeed() const {
  // The module is held weakly; once it is gone the speed reads as 0.
  auto module = speedModule.lock();
  return module ? module->currentSpeed() : 0;
}

float VXWorkoutProgressPaceCalculator::calculateCurrentProgress(const Item& item, const Session&) {
  const float v = itemValue(item);
  // A ratio to the target, not a share completed: 3.0 against 2.5 gives 1.2, faster than asked. A
  // target of 0 counts as met and gives 1.
  return v != 0 ? currentSpeed() / v : 1;
}

float VXWorkoutProgressPaceCalculator::calculateCurrentUserValue(const Item&, const Session&) {
  return currentSpeed();
}

// Interval.

bool VXWorkoutProgressIntervalCalculator::isMeasurable(const Item& item) {
  const auto type = item.itemType();
  return type == VXWorkoutItemTypeDistance || type == VXWorkoutItemTypeDuration;
}

float VXWorkoutProgressIntervalCalculator::calculateCurrentUserValue(const Item& item,
                                                                     const Session& session) {
  // The start value is in the unit of the current item, metres or milliseconds. With a start of
  // 400 and a session distance of 650, the user has covered 250 of this item.
  switch (item.itemType()) {
    case VXWorkoutItemTypeDuration:
      return sessionDuration(session) - lastItemTargetValue;
    case VXWorkoutItemTypeDistance:
      return sessionDistance(session) - lastItemTargetValue;
    default:
      return 0;
  }
}

float VXWorkoutProgressIntervalCalculator::calculateCurrentProgress(const Item& item,
                                                                    const Session& session) {
  if (!isMeasurable(item)) {
    // Nothing measures it: pass it over rather than hold the workout forever.
    VXWorkoutLogWarning("interval item of type " + std::to_string(item.itemType()) +
                        " cannot be measured; skipped");
    return 1;
  }
  // An item without a length is complete at once; this also avoids dividing by 0.
  const float v = itemValue(item);
  if (v == 0)
    return 1;
  return calculateCurrentUserValue(item, session) / v;
}

// Call this once per completed item: when both items are of one kind, each call adds the completed
// length to the stored start again.
float VXWorkoutProgressIntervalCalculator::setNextWorkoutItemTargetValue(const Item& completed,
                                                                         const Session& session,
                                                                         int newIndex) {
  auto controller = controller_.lock();
  std::shared_ptr<VXDatabaseWorkoutItem> next;
  if (controller)
    next = controller->workoutItemAtIndex(newIndex);
  // With no controller or no item at the index there is nothing to start, so the old start value
  // stays.
  if (!next)
    return lastItemTargetValue;
  const auto nextType = next->itemType();
  // Items of one kind chain by length, so an overshoot counts for the next: a 400 m item begun at
  // 0 and finished at 406 m puts the next start at 400, with 6 m already covered. When the kind
  // changes, metres cannot carry over into milliseconds, so the start is the session's current
  // value. An item that cannot be measured leaves the start alone, and a measurable one after it
  // starts at the current value.
  const bool sameKind = completed.itemType() == nextType;
  if (nextType == VXWorkoutItemTypeDistance)
    lastItemTargetValue =
        sameKind ? lastItemTargetValue + itemValue(completed) : sessionDistance(session);
  else if (nextType == VXWorkoutItemTypeDuration)
    lastItemTargetValue =
        sameKind ? lastItemTargetValue + itemValue(completed) : sessionDuration(session);
  return lastItemTargetValue;
}

// Factory.

std::shared_ptr<VXWorkoutProgressCalculator>
VXWorkoutProgressCalculatorFactory::calculatorForWorkoutType(
    std::int64_t workoutType,
    const std::shared_ptr<VXWorkoutProgressController>& controller) {
  // A cached calculator keeps the controller and speed module of the call that made it; passing
  // others later has no effect until clearCache().
  if (auto it = cache_.find(workoutType); it != cache_.end())
    return it->second;
  std::shared_ptr<VXWorkoutProgressCalculator> made;
  switch (workoutType) {
    case VXWorkoutTypeDistance:
      made = std::make_shared<VXWorkoutProgressDistanceCalculator>();
      break;
    case VXWorkoutTypeDuration:
      made = std::make_shared<VXWorkoutProgressDurationCalculator>();
      break;
    case VXWorkoutTypeDistanceAndDuration:
      made = std::make_shared<VXWorkoutProgressDistanceAndDurationCalculator>();
      break;
    case VXWorkoutTypePace: {
      auto pace = std::make_shared<VXWorkoutProgressPaceCalculator>();
      if (controller)
        pace->speedModule = controller->speedModule();
      made = pace;
      break;
    }
    case VXWorkoutTypeCalories:
      made = std::make_shared<VXWorkoutProgressCaloriesCalculator>();
      break;
    case VXWorkoutTypeInterval: {
      auto interval = std::make_shared<VXWorkoutProgressIntervalCalculator>(controller);
      // Takes over the start value held in the progress record, so an interval under way goes on
      // from there. With 800 stored and the session at 950 m, the item stands at 150 m, where a
      // start of 0 would give 950.
      if (controller && controller->currentProgress())
        interval->lastItemTargetValue = controller->currentProgress()->lastWorkoutItemTargetValue;
      made = interval;
      break;
    }
    case VXWorkoutTypeGhostRun:
      made = std::make_shared<VXWorkoutProgressGhostRunCalculator>();
      break;
    default:
      // An unknown type is not cached, and callers have to be ready for nullptr.
      return nullptr;
  }
  cache_[workoutType] = made;
  return made;
}
