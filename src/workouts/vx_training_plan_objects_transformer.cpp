/*
 * Imports training plans and plan categories from the server into the workout database, and turns
 * stored user plans back into server form. The two public transform calls run storeCategories or
 * storeUserPlans inside the workout store context; these build the object graph through the create
 * and write helpers, then save it category by category or plan by plan. Catalogue plans are
 * rewritten on every import, while a user plan whose reference id is already stored is skipped.
 * Constraints must be built before workout items, which look them up by server id. The helpers
 * leave saving to their caller, except for a session linked to a plan workout.
 */
#include "src/workouts/vx_training_plan_objects_transformer.h"

#include <algorithm>
#include <set>
#include <unordered_map>

#include "platform/coredata/predicate.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/database/objects/vx_database_training_plan.h"
#include "src/database/objects/vx_database_workout.h"
#include "src/workouts/vx_training_plan_helper.h"
#include "src/workouts/vx_workout_constants.h"
#include "src/workouts/vx_workout_log.h"
#include "src/workouts/vx_workout_store_context.h"

using platform::Value;

namespace {

// A failed read and an empty result both come back as nullptr. When several objects match, the
// first one returned is used.
template <typename T>
std::shared_ptr<T> findFirst(const std::string& attribute, const Value& value) {
  auto found = T::findAllByProperty(attribute, value);
  return found && !found->empty() ? found->front() : nullptr;
}

// A newly created object does not carry the searched key yet: the caller has to write it, or a
// later lookup cannot find the object. The caller also checks the result for nullptr.
template <typename T>
std::shared_ptr<T> findOrCreate(const std::string& attribute, const Value& value) {
  if (auto existing = findFirst<T>(attribute, value))
    return existing;
  return T::createObject();
}

// The stored objects whose key attribute holds one of the keys, the first match per key: one
// fetch for all the days (or workouts) of a plan instead of one for each.
template <typename T, typename Key>
std::unordered_map<std::int64_t, std::shared_ptr<T>> findAllByKeys(
    const std::string& attribute,
    const std::vector<std::int64_t>& keys,
    Key keyOf) {
  std::unordered_map<std::int64_t, std::shared_ptr<T>> byKey;
  // Without keys nothing can match, so the fetch is skipped.
  if (keys.empty())
    return byKey;
  platform::Array values;
  for (auto k : keys)
    values.emplace_back(k);
  auto predicate =
      platform::coredata::Predicate::parse(attribute + " IN %@", {Value(std::move(values))});
  if (!predicate)
    return byKey;
  auto found = T::findAllByPredicate(*predicate);
  // A failed read is logged and gives the same empty map as no match, so the import carries on.
  if (!found) {
    VXWorkoutLogWarning("plan objects cannot be read: " + found.error().localizedDescription());
    return byKey;
  }
  // emplace leaves an existing entry alone, which is what makes the first match win; assigning
  // through operator[] would keep the last.
  for (auto& o : *found)
    byKey.emplace(keyOf(*o), o);
  return byKey;
}

std::string stringOrEmpty(const std::optional<std::string>& v) {
  return v.value_or(std::string());
}

// No string means no date; nothing is parsed in that case.
std::optional<platform::Date> dayOf(const std::optional<std::string>& v) {
  return v ? VXTrainingPlanHelper::dateFromFormattedString(*v) : std::nullopt;
}

// Writes the fields that catalogue plans and user plans share. Absent texts are stored as empty
// strings, so a text the server no longer sends is cleared instead of keeping its old value.
// Reference id, dates and completion are written only by the user plan creator.
template <typename P>
void writeCatalogueFields(P& stored, const VXNetworkTrainingPlan& plan) {
  stored.setAuthorName(stringOrEmpty(plan.authorName));
  stored.setDescriptionText(stringOrEmpty(plan.descriptionText));
  stored.setDescriptionUrl(stringOrEmpty(plan.descriptionUrl));
  stored.setName(stringOrEmpty(plan.name));
  stored.setProductId(plan.productId);
  stored.setSortOrder(plan.sortOrder);
  stored.setSportTypeId(plan.sportTypeId);
  stored.setSumTrainingDays(plan.sumTrainingDays);
  stored.setSumTrainingWeeks(plan.sumTrainingWeeks);
}

}  // namespace

// Accepts -1 to 10, the range of the VXWorkoutIntensity constants, and maps the rest to none: 10
// stays 10, while 11 and -2 both become -1. A new intensity constant above 10 needs this upper
// bound raised too.
std::int64_t VXTrainingPlanObjectsTransformer::dbItemIntensityForNetworkItemIntensity(
    std::int64_t intensity) {
  return intensity >= -1 && intensity <= 10 ? intensity : VXWorkoutIntensityNone;
}

// Only -1 stays unknown; every other server type is stored as pace. The result decides whether the
// bounds are converted and whether workout items may use the constraint.
std::int64_t VXTrainingPlanObjectsTransformer::dbConstraintTypeForNetworkConstraintType(
    std::int64_t type) {
  return type == -1 ? VXWorkoutConstraintTypeUnknown : VXWorkoutConstraintTypePace;
}

// The number is kept as it is and only changes signedness, so the server's base values have to
// agree with the stored item types.
std::int64_t VXTrainingPlanObjectsTransformer::dbItemTypeForNetworkItemBase(std::uint64_t base) {
  return static_cast<std::int64_t>(base);
}

// The block captures by reference, so it has to run while the caller's categories are still alive.
void VXTrainingPlanObjectsTransformer::
    transformNetworkTrainingPlanCategoriesToDatabaseTrainingPlanCategories(
        const std::vector<VXNetworkTrainingPlanCategory>& categories) {
  VXPerformInWorkoutStoreContext([&] { storeCategories(categories); });
}

// Each category is found or created, filled, linked to its plans and then saved once, so the links
// and the fields go out together. A category that cannot be created or saved does not stop the
// ones after it.
void VXTrainingPlanObjectsTransformer::storeCategories(
    const std::vector<VXNetworkTrainingPlanCategory>& categories) {
  for (const auto& c : categories) {
    auto category = createDatabaseObjectForNetworkTrainingPlanCategory(c);
    if (!category)
      continue;
    // Plans linked before this import. A catalogue plan found again in the store is already in
    // this list and must not be added a second time; the comparison is by pointer, not by product
    // id.
    const auto listed = category->plans();
    for (const auto& plan : c.plans) {
      auto stored = createDatabaseObjectForNetworkTrainingPlan(plan);
      if (stored && std::find(listed.begin(), listed.end(), stored) == listed.end())
        category->addTrainingPlan(stored);
    }
    if (auto saved = category->save(); !saved)
      VXWorkoutLogWarning("plan category not saved: " + saved.error().localizedDescription());
  }
}

// Finds the category by its global id and overwrites its fields, or fills a new one. Plans are
// linked and the object is saved by storeCategories.
std::shared_ptr<VXDatabaseTrainingPlanCategory>
VXTrainingPlanObjectsTransformer::createDatabaseObjectForNetworkTrainingPlanCategory(
    const VXNetworkTrainingPlanCategory& c) {
  auto category =
      findOrCreate<VXDatabaseTrainingPlanCategory>("categoryGlobalId", Value(c.categoryGlobalId));
  if (!category)
    return nullptr;
  // Needed for a new object, which has no id yet; for a found one it rewrites the same value.
  category->setCategoryGlobalId(c.categoryGlobalId);
  category->setImageRemoteUrl(stringOrEmpty(c.imageRemoteUrl));
  category->setName(stringOrEmpty(c.name));
  category->setSortOrder(c.sortOrder);
  return category;
}

// Matches by product id, whereas user plans are matched by reference id. A found plan has its
// catalogue fields overwritten; linking and saving are up to the caller.
std::shared_ptr<VXDatabaseTrainingPlan>
VXTrainingPlanObjectsTransformer::createDatabaseObjectForNetworkTrainingPlan(
    const VXNetworkTrainingPlan& plan) {
  // Catalogue plans only: a user's plan of the same product is a plan of its own.
  std::shared_ptr<VXDatabaseTrainingPlan> stored;
  auto predicate = platform::coredata::Predicate::parse("productId == %@", {Value(plan.productId)});
  if (predicate) {
    auto found = VXDatabaseTrainingPlan::findAllWithoutSubEntitiesByPredicate(*predicate, {}, true);
    if (found && !found->empty())
      stored = found->front();
  }
  if (!stored)
    stored = VXDatabaseTrainingPlan::createObject();
  if (!stored)
    return nullptr;
  writeCatalogueFields(*stored, plan);
  return stored;
}

// Called directly, this overwrites a stored plan with the same reference id. storeUserPlans calls
// it only after finding no such plan, so there it normally creates one. The user, category,
// constraints and days are added by storeUserPlans.
std::shared_ptr<VXDatabaseUserTrainingPlan>
VXTrainingPlanObjectsTransformer::createDatabaseObjectForUserNetworkTrainingPlan(
    const VXNetworkTrainingPlan& plan) {
  std::shared_ptr<VXDatabaseUserTrainingPlan> stored;
  auto predicate =
      platform::coredata::Predicate::parse("referenceId == %@", {Value(plan.referenceId)});
  if (predicate) {
    auto found = VXDatabaseUserTrainingPlan::findAllByPredicate(*predicate);
    if (found && !found->empty())
      stored = found->front();
  }
  if (!stored)
    stored = VXDatabaseUserTrainingPlan::createObject();
  if (!stored)
    return nullptr;
  writeCatalogueFields(*stored, plan);
  stored->setAccomplishedAt(plan.accomplishedAt);
  stored->setBeginDate(dayOf(plan.startedAtString));
  // Derived from the begin date set just above, so that setter has to run first. Both the parsed
  // dates and the server's strings are kept: the strings are what goes back into the server form.
  stored->setEndDate(
      VXTrainingPlanHelper::endDateForBeginDate(stored->beginDate(), plan.sumTrainingWeeks));
  stored->setReferenceId(plan.referenceId);
  stored->setStartedAtString(stringOrEmpty(plan.startedAtString));
  stored->setValidTo(dayOf(plan.validToString));
  stored->setValidToString(stringOrEmpty(plan.validToString));
  return stored;
}

// Makes a new constraint on each call, without looking for a stored one.
std::shared_ptr<VXDatabaseTrainingPlanWorkoutItemConstraint> VXTrainingPlanObjectsTransformer::
    createDatabaseObjectForTrainingPlanNetworkTrainingIntervalConstraint(
        const VXNetworkTrainingIntervalConstraint& constraint) {
  auto stored = VXDatabaseTrainingPlanWorkoutItemConstraint::createObject();
  if (!stored)
    return nullptr;
  // Has to come before the bounds, because the conversion below reads the type back from the
  // stored object.
  stored->setConstraintType(dbConstraintTypeForNetworkConstraintType(constraint.constraintType));
  stored->setGlobalId(constraint.constraintGlobalId);
  // A missing bound stays missing instead of becoming 0. For pace, 300000 is divided by 1000 to
  // 300 seconds per kilometre and again to 0.3 seconds per metre; for an unknown type the number
  // is stored unchanged.
  auto bound = [&](const std::optional<float>& v) -> std::optional<double> {
    if (!v)
      return std::nullopt;
    // Pace bounds come in milliseconds per kilometre; the store keeps seconds per metre.
    if (stored->constraintType() == VXWorkoutConstraintTypePace)
      return static_cast<double>(*v / 1000.0f / 1000.0f);
    return static_cast<double>(*v);
  };
  stored->setMaxValue(bound(constraint.maxValue));
  stored->setMinValue(bound(constraint.minValue));
  return stored;
}

// Looks up a single day and hands it to writeDay. storeUserPlans goes to writeDay directly with
// days it fetched in bulk.
std::shared_ptr<VXDatabaseTrainingPlanDay>
VXTrainingPlanObjectsTransformer::createDatabaseObjectForNetworkTrainingPlanDay(
    const VXNetworkTrainingDay& day) {
  return writeDay(
      findFirst<VXDatabaseTrainingPlanDay>("referenceId", Value(day.trainingDayReferenceId)), day);
}

std::shared_ptr<VXDatabaseTrainingPlanDay> VXTrainingPlanObjectsTransformer::writeDay(
    std::shared_ptr<VXDatabaseTrainingPlanDay> stored,
    const VXNetworkTrainingDay& day) {
  if (!stored)
    stored = VXDatabaseTrainingPlanDay::createObject();
  if (!stored)
    return nullptr;
  // All fields are overwritten, for a found day as for a new one; an absent schedule string clears
  // the date and stores an empty string.
  stored->setAccomplishedAt(day.accomplishedAt);
  stored->setScheduledAt(dayOf(day.scheduledAtString));
  stored->setDayNumber(day.dayNumber);
  stored->setIsLastTrainingDay(day.isLastTrainingDay);
  stored->setReferenceId(day.trainingDayReferenceId);
  stored->setScheduledAtString(stringOrEmpty(day.scheduledAtString));
  stored->setTrainingDayNumber(day.trainingDayNumber);
  stored->setWeekNumber(day.weekNumber);
  return stored;
}

std::shared_ptr<VXDatabaseTrainingPlanWorkout>
VXTrainingPlanObjectsTransformer::createDatabaseObjectForTrainingPlanNetworkWorkout(
    const VXNetworkWorkout& workout) {
  return writePlanWorkout(findFirst<VXDatabaseTrainingPlanWorkout>(
                              "workoutReferenceId", Value(workout.trainingActivityReferenceId)),
                          workout);
}

std::shared_ptr<VXDatabaseTrainingPlanWorkout> VXTrainingPlanObjectsTransformer::writePlanWorkout(
    std::shared_ptr<VXDatabaseTrainingPlanWorkout> stored,
    const VXNetworkWorkout& workout) {
  // The runnable workout is created only together with its plan workout. A found plan workout
  // keeps the one it has, so its items stay attached to the same object.
  if (!stored) {
    stored = VXDatabaseTrainingPlanWorkout::createObject();
    if (!stored)
      return nullptr;
    stored->setWorkout(VXDatabaseWorkout::createObject());
  }
  stored->setAccomplishedAt(workout.accomplishedAt);
  stored->setGlobalSessionId(workout.globalSessionId);
  stored->setName(stringOrEmpty(workout.name));
  stored->setSportTypeId(workout.sportTypeId);
  stored->setWorkoutGlobalId(workout.workoutGlobalId);
  stored->setWorkoutReferenceId(workout.trainingActivityReferenceId);
  auto runnable = stored->workout();
  // The runnable workout can be missing, as its creation is not checked above; the plan workout is
  // still written and returned without it.
  if (runnable) {
    runnable->setCustomDescription(stringOrEmpty(workout.descriptionText));
    runnable->setCustomTitle(stringOrEmpty(workout.name));
    runnable->setMeasurementSystem(0);
    runnable->setWorkoutType(VXWorkoutTypeInterval);
  }
  // A positive session id means there may be a recorded session to connect to this workout. The
  // first check covers the lookup itself, the second whether it found a session. The session is
  // saved here because it is not part of the plan's graph, and a failed save does not stop the
  // import.
  if (workout.globalSessionId > 0 && runnable) {
    auto session = VXDatabaseSession::sessionWithGlobalId(workout.globalSessionId);
    if (session && *session && (*session)->setWorkout(runnable))
      (void)(*session)->save();
  }
  return stored;
}

// Converts one item without its constraints, which need the plan's constraint map and are attached
// by createDatabaseObjectsForNetworkWorkoutItems.
std::shared_ptr<VXDatabaseWorkoutItem>
VXTrainingPlanObjectsTransformer::createDatabaseObjectForNetworkWorkoutItem(
    const VXNetworkWorkoutItem& item) {
  auto stored = VXDatabaseWorkoutItem::createObject();
  if (!stored)
    return nullptr;
  stored->setGroupNumber(item.groupNumber);
  stored->setGroupRepeatCount(item.groupRepeatCount);
  stored->setIntensity(dbItemIntensityForNetworkItemIntensity(item.intensity));
  stored->setItemType(dbItemTypeForNetworkItemBase(item.base));
  stored->setSortOrder(item.sortOrder);
  stored->setValue(item.value);
  return stored;
}

// The bounds were converted when the plan constraint was made, so they are copied as they are;
// converting again would shrink a pace a million times.
std::shared_ptr<VXDatabaseWorkoutItemConstraint>
VXTrainingPlanObjectsTransformer::createDatabaseObjectFromDatabaseTrainingPlanIntervalConstraint(
    const VXDatabaseTrainingPlanWorkoutItemConstraint& constraint) {
  auto stored = VXDatabaseWorkoutItemConstraint::createConstraintWithType(
      constraint.constraintType(), constraint.minValue(), constraint.maxValue());
  return stored;
}

// Flattens repeated groups into a plain list. With group 1 holding one item repeated once and
// group 2 holding items A and B repeated 3 times, the result is the first item, then A B A B A B:
// 1 + 2 * 3 = 7 items. Items within a group keep their input order, even when the input mixes
// groups.
std::vector<std::shared_ptr<VXDatabaseWorkoutItem>>
VXTrainingPlanObjectsTransformer::createDatabaseObjectsForNetworkWorkoutItems(
    const std::vector<VXNetworkWorkoutItem>& items,
    const PlanConstraints& constraints) {
  // The set removes duplicate group numbers and sorts them, which gives the ascending group order
  // of the result.
  std::set<std::int32_t> groups;
  for (const auto& item : items)
    groups.insert(item.groupNumber);
  std::vector<std::shared_ptr<VXDatabaseWorkoutItem>> result;
  for (const auto group : groups) {
    std::vector<std::shared_ptr<VXDatabaseWorkoutItem>> run;
    std::int32_t repeat = 0;
    for (const auto& item : items) {
      if (item.groupNumber != group)
        continue;
      auto stored = createDatabaseObjectForNetworkWorkoutItem(item);
      if (!stored)
        continue;
      for (const auto& c : item.constraints) {
        if (!c)
          continue;
        // Ids that are not in the plan's map and constraints of unknown type are passed over; the
        // item itself is still kept.
        auto it = constraints.find(c->constraintGlobalId);
        if (it == constraints.end() || !it->second ||
            it->second->constraintType() == VXWorkoutConstraintTypeUnknown)
          continue;
        stored->addWorkoutItemConstraint(
            createDatabaseObjectFromDatabaseTrainingPlanIntervalConstraint(*it->second));
      }
      run.push_back(stored);
      result.push_back(stored);
      // The count is read from each item in turn, so the last stored item of the group decides.
      repeat = item.groupRepeatCount;
    }
    // Starts at 1 because the first run is already in the result. A count of 0, 1 or less
    // therefore adds no copies, and the group still appears once.
    for (std::int32_t copy = 1; copy < repeat; ++copy)
      for (const auto& item : run)
        if (auto copied = item->deepCopyObject())
          result.push_back(copied);
  }
  return result;
}

void VXTrainingPlanObjectsTransformer::transformNetworkTrainingPlansToDatabaseUserTrainingPlans(
    const std::vector<VXNetworkTrainingPlan>& plans,
    const std::string& userObjectId) {
  VXPerformInWorkoutStoreContext([&] { storeUserPlans(plans, userObjectId); });
}

// Stores only plans whose reference id is not yet known. Each plan is built completely, from
// constraints to days, workouts and items, before its single save, and a failure in one plan
// leaves the others to be processed.
void VXTrainingPlanObjectsTransformer::storeUserPlans(
    const std::vector<VXNetworkTrainingPlan>& plans,
    const std::string& userObjectId) {
  for (const auto& plan : plans) {
    auto predicate =
        platform::coredata::Predicate::parse("referenceId == %@", {Value(plan.referenceId)});
    if (!predicate)
      continue;
    auto existing = VXDatabaseUserTrainingPlan::findAllByPredicate(*predicate);
    // Without a readable answer it is unknown whether the plan exists, so it is skipped rather
    // than stored a second time.
    if (!existing) {
      VXWorkoutLogWarning("user plans cannot be read: " + existing.error().localizedDescription());
      continue;
    }
    if (!existing->empty())
      continue;
    // The category is only looked up, never created here; a plan whose category is not stored is
    // kept without one.
    std::shared_ptr<VXDatabaseTrainingPlanCategory> category;
    if (plan.category)
      category = findFirst<VXDatabaseTrainingPlanCategory>("categoryGlobalId",
                                                           Value(plan.category->categoryGlobalId));
    auto stored = createDatabaseObjectForUserNetworkTrainingPlan(plan);
    if (!stored)
      continue;
    stored->setUserObjectId(userObjectId);
    if (category)
      category->addTrainingPlan(stored);
    PlanConstraints constraints;
    for (const auto& [id, network] : plan.constraintsDict) {
      if (!network)
        continue;
      auto c = createDatabaseObjectForTrainingPlanNetworkTrainingIntervalConstraint(*network);
      if (!c)
        continue;
      stored->addTrainingPlanWorkoutItemConstraint(c);
      // Keyed by the constraint's own global id and not by the dictionary key, since workout items
      // refer to constraints by that id.
      constraints.emplace(c->globalId(), c);
    }
    // Days and plan workouts are found or created by their server ids, looked up for the whole
    // plan at once; one made here is found again by a later day or workout with its id.
    std::vector<std::int64_t> dayIds, workoutIds;
    for (const auto& day : plan.trainingDays) {
      dayIds.push_back(day.trainingDayReferenceId);
      for (const auto& workout : day.workouts)
        workoutIds.push_back(workout.trainingActivityReferenceId);
    }
    auto days = findAllByKeys<VXDatabaseTrainingPlanDay>(
        "referenceId", dayIds, [](const auto& d) { return d.referenceId(); });
    auto planWorkouts = findAllByKeys<VXDatabaseTrainingPlanWorkout>(
        "workoutReferenceId", workoutIds, [](const auto& w) { return w.workoutReferenceId(); });
    for (const auto& day : plan.trainingDays) {
      // operator[] adds an empty entry for an id that was not fetched, and writeDay takes nullptr
      // as the request to create one. The reference stays valid while the map is unchanged, so the
      // result can be put back through it.
      auto& known = days[day.trainingDayReferenceId];
      auto storedDay = writeDay(known, day);
      if (!storedDay)
        continue;
      // Remembers a new day, so that a second entry with the same id in this plan writes to the
      // same object. The workouts below are handled the same way.
      known = storedDay;
      stored->addTrainingDay(storedDay);
      for (const auto& workout : day.workouts) {
        auto& knownWorkout = planWorkouts[workout.trainingActivityReferenceId];
        auto planWorkout = writePlanWorkout(knownWorkout, workout);
        if (!planWorkout)
          continue;
        knownWorkout = planWorkout;
        storedDay->addTrainingPlanWorkout(planWorkout);
        auto runnable = planWorkout->workout();
        if (!runnable)
          continue;
        // The items are built with this plan's constraint map, already filled above, and added in
        // the flattened order of the groups.
        for (const auto& item :
             createDatabaseObjectsForNetworkWorkoutItems(workout.workoutItems, constraints))
          runnable->addWorkoutItem(item);
      }
    }
    if (auto saved = stored->save(); !saved)
      VXWorkoutLogWarning("user plan not saved: " + saved.error().localizedDescription());
  }
}

// Restores the plan's own fields only: category, constraints and training days keep their
// defaults. The dates travel as the stored strings, not as the parsed begin, end and valid-to
// dates.
VXNetworkTrainingPlan
VXTrainingPlanObjectsTransformer::createNetworkObjectFromDatabaseUserTrainingPlan(
    const VXDatabaseUserTrainingPlan& plan) {
  VXNetworkTrainingPlan out;
  // Reverses stringOrEmpty. A text the server sent as empty also comes back as absent, since the
  // store does not keep the two apart.
  auto optional = [](std::string s) {
    return s.empty() ? std::nullopt : std::optional<std::string>(std::move(s));
  };
  out.authorName = optional(plan.authorName());
  out.descriptionText = optional(plan.descriptionText());
  out.descriptionUrl = optional(plan.descriptionUrl());
  out.name = optional(plan.name());
  out.accomplishedAt = plan.accomplishedAt();
  out.startedAtString = optional(plan.startedAtString());
  out.validToString = optional(plan.validToString());
  out.productId = plan.productId();
  out.referenceId = plan.referenceId();
  out.sortOrder = static_cast<std::int32_t>(plan.sortOrder());
  out.sportTypeId = static_cast<std::int32_t>(plan.sportTypeId());
  out.sumTrainingDays = static_cast<std::int32_t>(plan.sumTrainingDays());
  out.sumTrainingWeeks = static_cast<std::int32_t>(plan.sumTrainingWeeks());
  return out;
}

// Null entries are left out, so the result can be shorter than the input and its indexes need not
// match.
std::vector<VXNetworkTrainingPlan>
VXTrainingPlanObjectsTransformer::networkTrainingPlansForDatabaseUserTrainingPlans(
    const std::vector<std::shared_ptr<VXDatabaseUserTrainingPlan>>& plans) {
  std::vector<VXNetworkTrainingPlan> out;
  for (const auto& plan : plans)
    if (plan)
      out.push_back(createNetworkObjectFromDatabaseUserTrainingPlan(*plan));
  return out;
}
