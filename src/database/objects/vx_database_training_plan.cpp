/*
 * Implements relation edits, look-ups and completion checks for training plans, their days and
 * their workouts. Collections are read through relatedOnQueue, and edits run addObject,
 * insertObject or removeObject inside onContextQueue. A null argument makes an edit do nothing.
 * The plan, the day and the workout each judge completion from their own accomplishedAt through
 * the shared afterEpoch test.
 */
#include "src/database/objects/vx_database_training_plan.h"

using platform::Date;
using platform::Result;

namespace {

// A missing date and a stored zero both count as not finished: 0 seconds gives false, 1 second
// gives true.
bool afterEpoch(const std::optional<Date>& d) {
  return d && d->timeIntervalSince1970() > 0;
}

}  // namespace

std::vector<std::shared_ptr<VXDatabaseTrainingPlan>> VXDatabaseTrainingPlanCategory::plans() const {
  return relatedOnQueue<VXDatabaseTrainingPlan>("plans");
}

void VXDatabaseTrainingPlanCategory::addTrainingPlan(
    const std::shared_ptr<VXDatabaseTrainingPlan>& plan) {
  if (plan)
    onContextQueue([&] { (void)addObject("plans", plan); });
}

void VXDatabaseTrainingPlanCategory::removeTrainingPlan(
    const std::shared_ptr<VXDatabaseTrainingPlan>& plan) {
  if (plan)
    onContextQueue([&] { (void)removeObject("plans", plan); });
}

// Started plans.

VXDatabaseUserTrainingPlan::Ptr VXDatabaseUserTrainingPlan::createObject(ContextPtr context) {
  const auto& cls = databaseClassInfo();
  // A null context falls back through contextOrCurrent; if that yields none, nothing is inserted
  // and the caller gets null.
  auto target = vxdb::contextOrCurrent(cls, context);
  return target ? std::dynamic_pointer_cast<VXDatabaseUserTrainingPlan>(vxdb::insert(cls, *target))
                : nullptr;
}

Result<std::vector<VXDatabaseUserTrainingPlan::Ptr>> VXDatabaseUserTrainingPlan::findAllByPredicate(
    const Predicate& predicate,
    const std::string& sortKeys,
    bool ascending) {
  auto request = platform::coredata::FetchRequest::withEntityName(kClassName);
  request.predicate = predicate;
  // Without sort keys the request carries no order, so callers must not rely on one.
  if (!sortKeys.empty())
    request.sortDescriptors = platform::coredata::sortDescriptorsFromKeys(sortKeys, ascending);
  // A failed fetch is returned as an error, which keeps it apart from an empty result.
  auto objects = vxdb::fetch(databaseClassInfo(), nullptr, request);
  if (!objects)
    return objects.error();
  std::vector<Ptr> out;
  for (auto& o : *objects) {
    // An object of another class is logged and skipped, so the result can be shorter than what was
    // fetched.
    if (auto plan = std::dynamic_pointer_cast<VXDatabaseUserTrainingPlan>(o))
      out.push_back(std::move(plan));
    else
      VXLogObjectOfAnotherClass(kClassName, o);
  }
  return out;
}

// The days are not consulted: a plan whose days are all finished still gives false until its own
// date is set.
bool VXDatabaseUserTrainingPlan::alreadyAccomplished() const {
  return afterEpoch(accomplishedAt());
}

std::vector<std::shared_ptr<VXDatabaseTrainingPlanDay>> VXDatabaseUserTrainingPlan::trainingDays()
    const {
  return relatedOnQueue<VXDatabaseTrainingPlanDay>("trainingDays");
}

void VXDatabaseUserTrainingPlan::addTrainingDay(
    const std::shared_ptr<VXDatabaseTrainingPlanDay>& day) {
  if (day)
    onContextQueue([&] { (void)addObject("trainingDays", day); });
}

void VXDatabaseUserTrainingPlan::removeTrainingDay(
    const std::shared_ptr<VXDatabaseTrainingPlanDay>& day) {
  if (day)
    onContextQueue([&] { (void)removeObject("trainingDays", day); });
}

std::vector<std::shared_ptr<VXDatabaseTrainingPlanWorkoutItemConstraint>>
VXDatabaseUserTrainingPlan::constraints() const {
  return relatedOnQueue<VXDatabaseTrainingPlanWorkoutItemConstraint>("constraints");
}

void VXDatabaseUserTrainingPlan::addTrainingPlanWorkoutItemConstraint(
    const std::shared_ptr<VXDatabaseTrainingPlanWorkoutItemConstraint>& c) {
  if (c)
    onContextQueue([&] { (void)addObject("constraints", c); });
}

void VXDatabaseUserTrainingPlan::removeTrainingPlanWorkoutItemConstraint(
    const std::shared_ptr<VXDatabaseTrainingPlanWorkoutItemConstraint>& c) {
  if (c)
    onContextQueue([&] { (void)removeObject("constraints", c); });
}

// Training days.

bool VXDatabaseTrainingPlanDay::alreadyAccomplished() const {
  return afterEpoch(accomplishedAt());
}

std::vector<std::shared_ptr<VXDatabaseTrainingPlanWorkout>> VXDatabaseTrainingPlanDay::workouts()
    const {
  return relatedOnQueue<VXDatabaseTrainingPlanWorkout>("workouts");
}

void VXDatabaseTrainingPlanDay::addTrainingPlanWorkout(
    const std::shared_ptr<VXDatabaseTrainingPlanWorkout>& workout) {
  if (workout)
    onContextQueue([&] { (void)addObject("workouts", workout); });
}

void VXDatabaseTrainingPlanDay::insertTrainingPlanWorkout(
    const std::shared_ptr<VXDatabaseTrainingPlanWorkout>& workout,
    size_t index) {
  if (!workout)
    return;
  // The count check and the insert share one block, so no other work on that queue runs between
  // them. With 3 workouts, indexes 0 to 2 are accepted and 3 is ignored.
  onContextQueue([&] {
    if (index < countForKey("workouts"))
      (void)insertObject("workouts", workout, index);
  });
}

void VXDatabaseTrainingPlanDay::removeTrainingPlanWorkoutAtIndex(size_t index) {
  onContextQueue([&] {
    // The index is resolved to an object first, because removeObject takes the object; an index
    // past the end changes nothing.
    auto all = objectsForKey("workouts");
    if (index < all.size())
      (void)removeObject("workouts", all[index]);
  });
}

void VXDatabaseTrainingPlanDay::removeTrainingPlanWorkout(
    const std::shared_ptr<VXDatabaseTrainingPlanWorkout>& workout) {
  if (workout)
    onContextQueue([&] { (void)removeObject("workouts", workout); });
}

// Plan workouts.

std::shared_ptr<VXDatabaseUserTrainingPlan> VXDatabaseTrainingPlanWorkout::trainingPlan() const {
  // Takes two hops, workout to day to plan, and gives null if either link is missing.
  auto day = trainingDay();
  return day ? day->trainingPlan() : nullptr;
}

// One positive id is enough: global id 0 with reference id 12 gives true.
bool VXDatabaseTrainingPlanWorkout::isTrainingActivity() const {
  return workoutGlobalId() > 0 || workoutReferenceId() > 0;
}

bool VXDatabaseTrainingPlanWorkout::alreadyAccomplished() const {
  return afterEpoch(accomplishedAt());
}
