/*
 * Syncs training plans with the server and ties sessions to plan workouts. A sync request runs
 * through the network engine, its answer is stored on a serial queue, and a block on the main
 * queue then clears the sync flag and posts the outcome. A user plan sync that finds no categories
 * first starts the catalogue sync and is resumed when that finishes. Accomplishment dates arrive
 * by two routes, the server's answer and a stopping session, and both use the same last-day check
 * to complete a plan.
 */
#include "src/workouts/vx_training_plan_module.h"

#include <algorithm>

#include "platform/coredata/fetched_results_controller.h"
#include "platform/coredata/predicate.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/database/objects/vx_database_training_plan.h"
#include "src/database/objects/vx_database_user.h"
#include "src/database/objects/vx_database_workout.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/network/objects/session.h"
#include "src/session/vx_session_module.h"
#include "src/workouts/vx_training_plan_objects_transformer.h"
#include "src/workouts/vx_workout_log.h"
#include "src/workouts/vx_workout_store_context.h"

using platform::Value;
using platform::coredata::Predicate;

namespace {

// A failed query is logged and becomes an empty list, so callers cannot tell it from a query
// without matches.
template <typename T>
std::vector<std::shared_ptr<T>> orEmpty(platform::Result<std::vector<std::shared_ptr<T>>> r) {
  if (!r) {
    VXWorkoutLogWarning("plan query failed: " + r.error().localizedDescription());
    return {};
  }
  return std::move(*r);
}

std::shared_ptr<platform::coredata::FetchedResultsController> controllerOrNull(
    platform::Result<std::shared_ptr<platform::coredata::FetchedResultsController>> r) {
  if (!r) {
    VXWorkoutLogWarning("plan query failed: " + r.error().localizedDescription());
    return nullptr;
  }
  return std::move(*r);
}

// Shared by the user plan queries. A format that does not parse gives an empty list without a log
// entry.
std::vector<std::shared_ptr<VXDatabaseUserTrainingPlan>> userPlans(const std::string& format,
                                                                   std::vector<Value> args,
                                                                   const std::string& sortKey) {
  auto predicate = Predicate::parse(format, args);
  if (!predicate)
    return {};
  return orEmpty(VXDatabaseUserTrainingPlan::findAllByPredicate(*predicate, sortKey, true));
}

// Links the server's activity id to the local plan workout; the first match wins, and a failed
// query looks the same as no match.
std::shared_ptr<VXDatabaseTrainingPlanWorkout> planWorkoutForReference(std::int64_t reference) {
  auto found =
      VXDatabaseTrainingPlanWorkout::findAllByProperty("workoutReferenceId", Value(reference));
  return found && !found->empty() ? found->front() : nullptr;
}

}  // namespace

VXTrainingPlanModule::VXTrainingPlanModule()
    : queue_(platform::DispatchQueue::createSerial(kQueueLabel)) {
  // The handler captures a bare this, so the destructor has to remove the observer before the
  // module is gone.
  notifications::addObserver(this, kNotifyVXUserModuleUserChanged,
                             [this](const platform::Notification&) { onUserChanged(); });
}

VXTrainingPlanModule::~VXTrainingPlanModule() {
  notifications::removeObserver(this);
  removeSelfAsTransformer();
}

// Only the user module is required. A missing network engine is handled at each sync, which then
// ends as failed.
bool VXTrainingPlanModule::checkForCorrectConfiguration() {
  return userModule.lock() != nullptr;
}

void VXTrainingPlanModule::frameworkDidFinishStartup() {
  registerSelfAsTransformer();
}

// Lets the new user start a sync while a request of the previous one is still running. That
// request is not cancelled; its answer is still stored, under the user id captured when it was
// sent.
void VXTrainingPlanModule::onUserChanged() {
  categoriesAreSyncing_ = false;
  userPlansAreSyncing_ = false;
}

void VXTrainingPlanModule::post(const char* name) {
  notifications::postNotificationName(name, sharedAs<platform::Object>(), Value());
}

std::string VXTrainingPlanModule::currentUserObjectId() const {
  auto users = userModule.lock();
  auto user = users ? users->currentUser() : nullptr;
  return user ? user->objectId() : std::string();
}

// An empty synchronous job on a serial queue returns once the earlier jobs are done. The blocks
// those jobs send to the main queue are not waited for, so flags and DidFinish may still lag
// behind.
void VXTrainingPlanModule::waitForQueue() {
  queue_->sync([] {});
}

void VXTrainingPlanModule::requestShopTrainingPlans() {
  if (categoriesAreSyncing_)
    return;
  auto engine = networkEngine.lock();
  post(kNotifyVXTrainingPlanModuleShopTrainingPlanSyncWillBegin);
  categoriesAreSyncing_ = true;
  // Callbacks hold the module weakly, so a pending request does not keep it alive and a late
  // answer is dropped once it is gone.
  std::weak_ptr<VXTrainingPlanModule> weak = sharedAs<VXTrainingPlanModule>();
  // Also drops a waiting user plan sync. That sync has not posted its own WillBegin yet, so it
  // ends without a user plan notification.
  auto fail = [weak](const std::shared_ptr<VXNErrorResponse>&) {
    auto self = weak.lock();
    if (!self)
      return;
    self->categoriesAreSyncing_ = false;
    self->syncRequestFromUserTrainingPlan_ = false;
    self->post(kNotifyVXTrainingPlanModuleShopTrainingPlanSyncDidFail);
  };
  // Ends through the same handler as a network error, so the WillBegin already posted is followed
  // by DidFail and the flag is released.
  if (!engine) {
    fail(nullptr);
    return;
  }
  engine->requestAvailableTrainingPlansWithSuccess(
      [weak](const std::shared_ptr<VXNTrainingPlanCategorySuccessResponse>& response) {
        auto self = weak.lock();
        if (!self)
          return;
        // Moves the database work off the callback's thread. The serial queue also keeps catalogue
        // and user plan storage from running at the same time.
        self->queue_->async([weak, response] {
          if (auto module = weak.lock())
            module->storeCategories(response);
        });
      },
      fail);
}

// Runs on the plan queue. A null response stores nothing but still ends the sync as finished, so a
// waiting user plan sync goes ahead.
void VXTrainingPlanModule::storeCategories(
    std::shared_ptr<VXNTrainingPlanCategorySuccessResponse> response) {
  if (response)
    VXTrainingPlanObjectsTransformer::
        transformNetworkTrainingPlanCategoriesToDatabaseTrainingPlanCategories(
            response->categories);
  std::weak_ptr<VXTrainingPlanModule> weak = sharedAs<VXTrainingPlanModule>();
  // The flags belong to the main thread; the chained sync starts there too.
  platform::DispatchQueue::main()->async([weak] {
    auto self = weak.lock();
    if (!self)
      return;
    self->categoriesAreSyncing_ = false;
    self->post(kNotifyVXTrainingPlanModuleShopTrainingPlanSyncDidFinish);
    if (self->syncRequestFromUserTrainingPlan_) {
      // Cleared before the chained call so that a later catalogue sync does not start another one.
      // Passing true skips the category count; with false, a catalogue that is still empty would
      // be requested again and again.
      self->syncRequestFromUserTrainingPlan_ = false;
      self->requestUserTrainingPlans(true);
    }
  });
}

void VXTrainingPlanModule::requestUserTrainingPlans() {
  requestUserTrainingPlans(false);
}

void VXTrainingPlanModule::requestUserTrainingPlans(bool chained) {
  if (userPlansAreSyncing_)
    return;
  if (!chained) {
    // Only a successful count of 0 diverts to the catalogue; when the count itself fails, the user
    // plan sync goes on.
    auto count = VXDatabaseTrainingPlanCategory::countOfEntities();
    if (count && *count == 0) {
      // Set before the call because a missing engine makes the catalogue sync fail at once, and
      // its failure handler must find the flag to clear it. If a catalogue sync is already
      // running, the call returns immediately and the running sync picks up the flag when it
      // finishes.
      syncRequestFromUserTrainingPlan_ = true;
      requestShopTrainingPlans();
      return;
    }
  }
  post(kNotifyVXTrainingPlanModuleUserTrainingPlanSyncWillBegin);
  userPlansAreSyncing_ = true;
  // Captured once and carried to storage, so the answer is filed under the user who asked even if
  // another one is current by then.
  const std::string userId = currentUserObjectId();
  VXNActiveTrainingPlansRequestParameters parameters;
  // Tells the server which plans and accomplished workouts are already known locally. Failed
  // queries leave these lists empty and the request is still sent.
  for (const auto& plan : userPlans("userObjectId == %@", {Value(userId)}, {}))
    parameters.localTrainingPlanReferenceIds.push_back(plan->referenceId());
  if (auto predicate = Predicate::parse(
          "(accomplishedAt != nil) && (trainingDay.trainingPlan.userObjectId == %@)",
          {Value(userId)})) {
    for (const auto& w : orEmpty(VXDatabaseTrainingPlanWorkout::findAllByPredicate(*predicate)))
      parameters.accomplishedTrainingActivityIds.push_back(w->workoutReferenceId());
  }
  std::weak_ptr<VXTrainingPlanModule> weak = sharedAs<VXTrainingPlanModule>();
  auto fail = [weak](const std::shared_ptr<VXNErrorResponse>&) {
    auto self = weak.lock();
    if (!self)
      return;
    self->userPlansAreSyncing_ = false;
    self->post(kNotifyVXTrainingPlanModuleUserTrainingPlanSyncDidFail);
  };
  auto engine = networkEngine.lock();
  if (!engine) {
    fail(nullptr);
    return;
  }
  engine->requestActiveTrainingPlansWithParameters(
      parameters,
      [weak, userId](const std::shared_ptr<VXNTrainingPlanDetailsSuccessResponse>& response) {
        auto self = weak.lock();
        if (!self)
          return;
        self->queue_->async([weak, response, userId] {
          if (auto module = weak.lock())
            module->storeUserPlans(response, userId);
        });
      },
      fail);
}

// Runs on the plan queue. With a null response or no user nothing is stored, yet the flag is
// cleared and DidFinish is posted, so the module is ready for the next sync.
void VXTrainingPlanModule::storeUserPlans(
    std::shared_ptr<VXNTrainingPlanDetailsSuccessResponse> response,
    const std::string& userObjectId) {
  if (response && !userObjectId.empty()) {
    // The block borrows the response and user id by reference, so it has to be finished before
    // this method returns.
    VXPerformInWorkoutStoreContext([&] {
      // Plans go in before the activities, which look up their plan workouts in the store by
      // reference id; in the other order, activities of a newly delivered plan would find nothing
      // and be skipped.
      VXTrainingPlanObjectsTransformer::transformNetworkTrainingPlansToDatabaseUserTrainingPlans(
          response->trainingPlans, userObjectId);
      applyTrainingActivities(*response);
    });
  }
  std::weak_ptr<VXTrainingPlanModule> weak = sharedAs<VXTrainingPlanModule>();
  platform::DispatchQueue::main()->async([weak] {
    auto self = weak.lock();
    if (!self)
      return;
    self->userPlansAreSyncing_ = false;
    self->post(kNotifyVXTrainingPlanModuleUserTrainingPlanSyncDidFinish);
  });
}

void VXTrainingPlanModule::applyTrainingActivities(
    const VXNTrainingPlanDetailsSuccessResponse& response) {
  for (const auto& activity : response.trainingActivities) {
    auto planWorkout = planWorkoutForReference(activity.trainingActivityReferenceId);
    if (!planWorkout)
      continue;
    // The day takes the date of its activity as well; with several activities on one day, the last
    // in the answer decides.
    auto day = planWorkout->trainingDay();
    if (day)
      day->setAccomplishedAt(activity.accomplishedAt);
    planWorkout->setAccomplishedAt(activity.accomplishedAt);
    // Only a positive id names a server session. The link to the runnable workout is made when
    // that session exists locally, and the session is saved only if setting the workout succeeds.
    if (activity.globalSessionId > 0) {
      planWorkout->setGlobalSessionId(activity.globalSessionId);
      auto session = VXDatabaseSession::sessionWithGlobalId(activity.globalSessionId);
      auto runnable = planWorkout->workout();
      if (session && *session && runnable && (*session)->setWorkout(runnable))
        (void)(*session)->save();
    }
    // Has to follow setAccomplishedAt on the plan workout, since the check reads that date.
    if (checkForAccomplishedUserTrainingPlanWithTrainingPlanWorkout(*planWorkout))
      if (auto plan = planWorkout->trainingPlan())
        plan->setAccomplishedAt(planWorkout->accomplishedAt());
    // Saved once per activity, through the day when there is one. A failure is logged and the loop
    // goes on with the next activity.
    auto saved = day ? day->save() : planWorkout->save();
    if (!saved)
      VXWorkoutLogWarning("plan day not saved: " + saved.error().localizedDescription());
  }
}

// Reads the workout's stored date, so callers set it first. A workout without a day never
// completes a plan.
bool VXTrainingPlanModule::checkForAccomplishedUserTrainingPlanWithTrainingPlanWorkout(
    const VXDatabaseTrainingPlanWorkout& planWorkout) {
  auto day = planWorkout.trainingDay();
  return day && day->isLastTrainingDay() && planWorkout.accomplishedAt().has_value();
}

// Both date queries, this one and the expired one, demand a missing accomplishedAt, so a plan
// completed before its validTo does not turn up as expired later.
std::vector<std::shared_ptr<VXDatabaseUserTrainingPlan>>
VXTrainingPlanModule::findAllActiveTrainingPlans() {
  return userPlans("userObjectId == %@ AND validTo > %@ AND accomplishedAt == nil",
                   {Value(currentUserObjectId()), Value(platform::Date::now())}, "beginDate");
}

std::vector<std::shared_ptr<VXDatabaseUserTrainingPlan>>
VXTrainingPlanModule::findAllAccomplishedTrainingPlans() {
  return userPlans("userObjectId == %@ AND accomplishedAt != nil", {Value(currentUserObjectId())},
                   "accomplishedAt");
}

std::vector<std::shared_ptr<VXDatabaseUserTrainingPlan>>
VXTrainingPlanModule::findAllExpiredTrainingPlans() {
  return userPlans("userObjectId == %@ AND validTo < %@ AND accomplishedAt == nil",
                   {Value(currentUserObjectId()), Value(platform::Date::now())}, "validTo");
}

std::vector<std::shared_ptr<VXDatabaseTrainingPlanCategory>>
VXTrainingPlanModule::findAllShopCategories() {
  return orEmpty(VXDatabaseTrainingPlanCategory::findAllSortedByProperty("sortOrder", true));
}

std::shared_ptr<platform::coredata::FetchedResultsController>
VXTrainingPlanModule::fetchShopTrainingPlansForCategoryId(std::int64_t categoryGlobalId) {
  auto predicate = Predicate::parse("category.categoryGlobalId == %@", {Value(categoryGlobalId)});
  if (!predicate)
    return nullptr;
  return controllerOrNull(
      VXDatabaseTrainingPlan::fetchAllWithoutSubEntitiesByPredicate(*predicate, "sortOrder", true));
}

std::shared_ptr<VXDatabaseTrainingPlan> VXTrainingPlanModule::shopTrainingPlanForProductId(
    std::int64_t productId) {
  auto predicate = Predicate::parse("productId == %@", {Value(productId)});
  if (!predicate)
    return nullptr;
  // Loads the plan without its sub-entities and takes the first match; a failed query also ends as
  // nullptr.
  auto found =
      orEmpty(VXDatabaseTrainingPlan::findAllWithoutSubEntitiesByPredicate(*predicate, {}, true));
  return found.empty() ? nullptr : found.front();
}

// Matches on the reference id alone, whichever user the plan belongs to.
std::shared_ptr<VXDatabaseUserTrainingPlan> VXTrainingPlanModule::userTrainingPlanForReferenceId(
    std::int64_t referenceId) {
  auto found = userPlans("referenceId == %@", {Value(referenceId)}, {});
  return found.empty() ? nullptr : found.front();
}

// Follows session, workout and plan workout, and leaves quietly where a link is missing, so a run
// outside a plan changes nothing here. The session comes from the notification, or from
// currentSession() when the notification carries none.
void VXTrainingPlanModule::sessionDidStop(const platform::Notification& n) {
  VXSessionAwareObject::sessionDidStop(n);
  auto session = notifications::userObject(n).asObjectOf<VXDatabaseSession>();
  if (!session)
    session = currentSession();
  if (!session)
    return;
  auto workout = session->workout();
  if (!workout || !*workout)
    return;
  auto planWorkout = (*workout)->trainingPlanWorkout();
  if (!planWorkout)
    return;
  // The end time is in milliseconds and Date takes seconds; dividing by 1000.0 keeps the fraction,
  // so 1500 becomes 1.5.
  const auto at = platform::Date(static_cast<double>(session->endUnixTimestamp()) / 1000.0);
  planWorkout->setAccomplishedAt(at);
  auto day = planWorkout->trainingDay();
  if (day)
    day->setAccomplishedAt(at);
  auto plan = planWorkout->trainingPlan();
  // The workout's date was set above, so in effect this asks whether its day is the plan's last.
  if (checkForAccomplishedUserTrainingPlanWithTrainingPlanWorkout(*planWorkout) && plan)
    plan->setAccomplishedAt(at);
  // Saved here: nothing else is bound to save the plan's objects.
  auto saved = planWorkout->save();
  if (!saved)
    VXWorkoutLogWarning("plan workout accomplishment not saved: " +
                        saved.error().localizedDescription());
}

// Upload direction: copies the plan workout's server ids into the network session. For a session
// outside a plan network.workout is left untouched, and a missing day or plan leaves just its own
// id unset.
void VXTrainingPlanModule::writeDatabaseObject(const std::shared_ptr<VXDatabaseSession>& database,
                                               VXNetworkSession& network) {
  if (!database)
    return;
  auto workout = database->workout();
  if (!workout || !*workout)
    return;
  auto planWorkout = (*workout)->trainingPlanWorkout();
  if (!planWorkout)
    return;
  VXNetworkWorkout out;
  out.trainingActivityReferenceId = planWorkout->workoutReferenceId();
  if (auto day = planWorkout->trainingDay())
    out.trainingDayReferenceId = day->referenceId();
  if (auto plan = planWorkout->trainingPlan())
    out.trainingPlanReferenceId = plan->referenceId();
  network.workout = std::move(out);
}

// Download direction: the activity id alone finds the local plan workout, so the plan must already
// be stored here; otherwise the session stays unlinked. The session is changed but not saved.
void VXTrainingPlanModule::writeNetworkObject(const VXNetworkSession& network,
                                              const std::shared_ptr<VXDatabaseSession>& database) {
  if (!database || !network.workout)
    return;
  auto planWorkout = planWorkoutForReference(network.workout->trainingActivityReferenceId);
  if (!planWorkout)
    return;
  if (auto runnable = planWorkout->workout())
    (void)database->setWorkout(runnable);
}

std::shared_ptr<platform::coredata::FetchedResultsController> fetchWeeksFromTrainingDays(
    const VXDatabaseUserTrainingPlan& plan) {
  auto predicate = Predicate::parse("trainingPlan.referenceId == %@", {Value(plan.referenceId())});
  if (!predicate)
    return nullptr;
  // Sorted by week first because sections are cut by weekNumber, which needs the days of a week to
  // be adjacent.
  return controllerOrNull(VXDatabaseTrainingPlanDay::fetchAllByPredicate(
      *predicate, "weekNumber,dayNumber", true, "weekNumber"));
}

// Relies on the order of workoutItems() and on sortOrder restarting with each repetition. The
// result index equals the group number: an unused number in between gives an empty array, and a
// workout without items gives one empty group.
std::vector<std::vector<std::shared_ptr<VXDatabaseWorkoutItem>>> foldedWorkoutItemGroups(
    const VXDatabaseWorkout& workout) {
  const auto items = workout.workoutItems();
  std::int64_t highest = 0;
  for (const auto& item : items)
    highest = std::max(highest, item->groupNumber());
  std::vector<std::vector<std::shared_ptr<VXDatabaseWorkoutItem>>> groups;
  for (std::int64_t g = 0; g <= highest; ++g) {
    auto& group = groups.emplace_back();
    std::int64_t k = 0;
    for (const auto& item : items) {
      if (item->groupNumber() != g)
        continue;
      // k counts the items taken, so a smaller sortOrder marks the start of a repetition. For 0,
      // 1, 0, 1 the first two are taken, then 0 < 2 ends the group; a single repeated item, 0, 0,
      // stops at 0 < 1.
      if (item->sortOrder() < k)
        break;
      group.push_back(item);
      ++k;
    }
  }
  return groups;
}
