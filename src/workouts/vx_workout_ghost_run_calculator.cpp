/*
 * Measures the user and a ghost against one course length, giving each a progress fraction per
 * tick, and builds the ghost's workout from a past session. The splits are read once, and
 * calculateGhostProgress walks them with a cursor that never goes back, so session durations have
 * to arrive in rising order. The course totals are filled in on first use and shared by the
 * remaining-value and success checks. calculateCurrentProgress creates the voice commentary, so
 * ghost ticks that come before it are silent.
 */
#include "src/workouts/vx_workout_ghost_run_calculator.h"

#include <algorithm>

#include "src/database/objects/vx_database_session_records.h"
#include "src/database/objects/vx_database_workout.h"
#include "src/metrics/splits/vx_split_calculator.h"
#include "src/workouts/vx_workout_constants.h"

void VXWorkoutProgressGhostRunCalculator::setRandomSource(
    VXGhostRunVoiceFeedback::RandomSource source) {
  // Stored for a commentary made later and also handed to one that exists, so the call works
  // before or after the first tick.
  random_ = std::move(source);
  if (ghostRunVoicFeedback)
    ghostRunVoicFeedback->setRandomSource(random_);
}

void VXWorkoutProgressGhostRunCalculator::loadSplits(const Item& item) {
  if (splitsLoaded_)
    return;
  // Set before the workout is checked, so an item without a workout is not tried again. The split
  // list then stays empty and the ghost counts as finished.
  splitsLoaded_ = true;
  workout_ = item.workout();
  if (!workout_)
    return;
  for (const auto& split : workout_->workoutItems())
    splits_.push_back({itemValue(*split), targetDurationForWorkoutItem(*split)});
}

void VXWorkoutProgressGhostRunCalculator::setTotalWorkoutValuesForWorkout(
    const VXDatabaseWorkout& workout) {
  // A negative total means not read yet. A total of 0 is kept as a real result and not read again.
  if (totalConstraintsDurationOfCurrentWorkout < 0)
    totalConstraintsDurationOfCurrentWorkout =
        static_cast<float>(workout.totalConstraintsDuration().value_or(0));
  if (totalDistanceOfCurrentWorkout < 0)
    totalDistanceOfCurrentWorkout = static_cast<float>(workout.totalDistance());
}

std::int64_t VXWorkoutProgressGhostRunCalculator::targetDurationForWorkoutItem(const Item& item) {
  // The limit is in milliseconds. A split without a constraint gets 0, and the ghost crosses it as
  // soon as the time passes its start.
  auto max = anyConstraintMax(item);
  return max ? static_cast<std::int64_t>(*max) : 0;
}

float VXWorkoutProgressGhostRunCalculator::calculateCurrentProgress(const Item& item,
                                                                    const Session& session) {
  loadSplits(item);
  if (workout_)
    setTotalWorkoutValuesForWorkout(*workout_);
  if (!ghostRunVoicFeedback) {
    // The session is the running one, held by the session module; the commentary shares it.
    auto shared = const_cast<Session&>(session).sharedAs<VXDatabaseSession>();
    // The course length is given at construction, so the totals have to be loaded first. Without a
    // workout the total is still -1 and is raised to 0 here.
    ghostRunVoicFeedback = std::make_shared<VXGhostRunVoiceFeedback>(
        workout_, shared, std::max(totalDistanceOfCurrentWorkout, 0.0f));
    if (random_)
      ghostRunVoicFeedback->setRandomSource(random_);
  }
  if (totalDistanceOfCurrentWorkout <= 0)
    return 0;
  return session.distance() / totalDistanceOfCurrentWorkout;
}

float VXWorkoutProgressGhostRunCalculator::calculateGhostProgress(const Item& item,
                                                                  const Session& session) {
  loadSplits(item);
  // True for an empty split list and on each tick after the finish, so the commentary is not
  // called again.
  if (currentGhostWorkoutItemIndex >= splits_.size())
    return 1.0f;
  const std::int64_t t = session.duration();
  const Split* split = &splits_[currentGhostWorkoutItemIndex];
  // With splits of 50 m in 15000 ms and 50 m in 20000 ms, t = 25000 passes the first, leaving sums
  // of 15000 ms and 50 m. The second is current, and the ghost stands at 50 + 50 / 20000 * 10000 =
  // 75 m, or 0.75 of 100 m. At exactly t = 15000 it is still in the first split, at its end.
  while (durationToCurrentGhostWorkoutItem + split->duration < t) {
    durationToCurrentGhostWorkoutItem += split->duration;
    distanceToCurrentGhostWorkoutItem += split->distance;
    if (++currentGhostWorkoutItemIndex >= splits_.size()) {
      // This tick crossed the ghost's finish (ticks rarely land on its exact millisecond):
      // the commentary hears of the whole distance once, here.
      if (workout_)
        setTotalWorkoutValuesForWorkout(*workout_);
      if (ghostRunVoicFeedback)
        ghostRunVoicFeedback->giveVoiceFeedback(
            std::max(distanceToCurrentGhostWorkoutItem, totalDistanceOfCurrentWorkout));
      return 1.0f;
    }
    split = &splits_[currentGhostWorkoutItemIndex];
  }
  if (workout_)
    setTotalWorkoutValuesForWorkout(*workout_);
  if (totalDistanceOfCurrentWorkout <= 0)
    return 0;
  // A split without a time limit has no speed. Using 0 avoids the division and leaves the ghost at
  // the split's start.
  const float speed =
      split->duration != 0 ? split->distance / static_cast<float>(split->duration) : 0;
  const float ghost = distanceToCurrentGhostWorkoutItem +
                      speed * static_cast<float>(t - durationToCurrentGhostWorkoutItem);
  if (ghostRunVoicFeedback)
    ghostRunVoicFeedback->giveVoiceFeedback(ghost);
  return ghost / totalDistanceOfCurrentWorkout;
}

float VXWorkoutProgressGhostRunCalculator::calculateCurrentUserValue(const Item&,
                                                                     const Session& session) {
  return session.distance();
}

float VXWorkoutProgressGhostRunCalculator::calculateRemainingUserValue(const Item&,
                                                                       float userValue,
                                                                       const Session&) {
  // Falls below 0 once the user has run farther than the course.
  return std::max(totalDistanceOfCurrentWorkout, 0.0f) - userValue;
}

float VXWorkoutProgressGhostRunCalculator::calculateSecondaryCurrentUserValue(
    const Item&,
    const Session& session) {
  return static_cast<float>(session.duration());
}

float VXWorkoutProgressGhostRunCalculator::calculateSecondaryRemainingUserValue(
    const Item&,
    float secondaryValue,
    const Session&) {
  return std::max(totalConstraintsDurationOfCurrentWorkout, 0.0f) - secondaryValue;
}

bool VXWorkoutProgressGhostRunCalculator::checkWorkoutSuccess(const Item& item,
                                                              const Session& session) {
  loadSplits(item);
  if (workout_)
    setTotalWorkoutValuesForWorkout(*workout_);
  // Both limits are inclusive. Without a workout both totals stay -1, and the time test fails for
  // a duration of 0 or more.
  return session.distance() >= totalDistanceOfCurrentWorkout &&
         static_cast<float>(session.duration()) <= totalConstraintsDurationOfCurrentWorkout;
}

std::shared_ptr<VXDatabaseWorkout> createGhostRunWorkoutBasedOnSession(
    const std::shared_ptr<VXDatabaseSession>& session) {
  if (!session)
    return nullptr;
  VXSplitCalculator splits(50.0f, VXSplitTypeDistance);
  splits.calculateSplitsForSession(session);
  const auto& model = splits.model();
  if (!model || model->splitItems.empty())
    return nullptr;
  auto workout = VXDatabaseWorkout::createWorkoutForType(VXWorkoutTypeGhostRun);
  if (!workout)
    return nullptr;
  for (const auto& split : model->splitItems) {
    // The time the past run took for the split becomes the item's limit, which the calculator
    // later reads back as the ghost's time. Items are added in running order, which is also the
    // order the ghost covers them.
    auto item = VXDatabaseWorkoutItem::createDistanceAndDurationWorkoutItemWithDistance(
        split->splitDistance, static_cast<double>(split->splitDuration));
    workout->addWorkoutItem(item);
  }
  return workout;
}

std::shared_ptr<VXDatabaseWorkout> createGhostRunWorkoutBasedOnSessionObjectId(
    const std::string& sessionObjectId) {
  auto found = VXDatabaseSession::findByObjectId(sessionObjectId);
  // A failed lookup and a lookup that finds no session both give nullptr.
  if (!found || !*found)
    return nullptr;
  return createGhostRunWorkoutBasedOnSession(*found);
}
