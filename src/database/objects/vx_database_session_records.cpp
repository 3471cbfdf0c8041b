/*
 * Implements the stored session, the lookup of its attached records, and the list that holds a
 * user's sessions. Attached records are searched by the session's object identifier, bound to its
 * saves and put in a cache that the info getters and the workout methods share, so repeated calls
 * return the same instance. Deleting the session or replacing its workout must therefore also
 * update that cache. The list methods touch stored objects inside the list's context and wait for
 * the block to finish.
 */
#include "src/database/objects/vx_database_session_records.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/foundation/clock.h"

using namespace platform;

namespace {

// The clock counts seconds, and the fraction of a millisecond is dropped: 1.2345 becomes 1234.
std::int64_t nowMs() {
  return static_cast<std::int64_t>(std::floor(Clock::current().now() * 1000.0));
}

}  // namespace

template <typename T, bool kBackReference>
std::shared_ptr<T> VXDatabaseSession::infoLookup(bool listed, bool saveWhenCreated, bool create) {
  // The class name is the key, so each record type has one slot. A miss leaves an empty slot,
  // which fails the cast next time and leads to a fresh lookup, so neither an error nor an absent
  // record is remembered.
  auto& slot = infoCache_[T::kClassName];
  if (auto cached = std::dynamic_pointer_cast<T>(slot))
    return cached;
  std::string id = objectId();
  auto found = T::findAllByProperty("sessionObjectId", platform::Value(id));
  if (!found)
    return nullptr;  // logged by the finder
  // Should several records carry the identifier, the last one found is used.
  std::shared_ptr<T> record = found->empty() ? nullptr : found->back();
  if (!record && !create)
    return nullptr;
  if (!record) {
    record = listed ? T::createObjectWithParent(this) : T::createObject();
    if (!record)
      return nullptr;
    // Set before any save, because later lookups search by this identifier and would miss a record
    // stored without it.
    record->setSessionObjectId(id);
    if (saveWhenCreated)
      record->save();
  }
  // Found records need this as much as new ones, since the binding belongs to this wrapper.
  record->saveAlongSideDatabaseObject(this);
  if constexpr (kBackReference)
    record->setWeakSession(sharedAs<VXDatabaseSession>());
  slot = record;
  return record;
}

std::int32_t VXDatabaseSession::pause() const {
  // A running session's end is its own now (a replay's is dated by its track).
  std::int64_t end = isCompleted()
                         ? endUnixTimestamp()
                         : static_cast<std::int64_t>(std::floor(RecordingClock::now() * 1000.0));
  // Start 1000, end 61000 and duration 50000 give a pause of 10000; a duration of 65000 gives
  // -5000, which is returned as 0.
  std::int64_t result = end - startUnixTimestamp() - static_cast<std::int64_t>(duration());
  auto low = static_cast<std::int32_t>(static_cast<std::uint32_t>(result));
  return low < 0 ? 0 : low;
}

std::int32_t VXDatabaseSession::traceDuration() const {
  // Clamping happens in 64 bits, before the cast, so 3000000000 becomes 2147483647 and a negative
  // duration becomes 0.
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(duration(), 0, std::numeric_limits<std::int32_t>::max()));
}

void VXDatabaseSession::markForUpload() {
  setUpdatedUnixTimestamp(nowMs());
}

void VXDatabaseSession::markForReUpload() {
  markForUpload();
  setShouldReUpload(true);
}

// The record stays in the store; isMarkedAsDeleted() turns true because it only asks whether a
// deletion time is set.
void VXDatabaseSession::markAsDeleted() {
  setUpdatedUnixTimestamp(nowMs());
  setDeletedUnixTimestamp(nowMs());
}

std::string VXDatabaseSession::description() const {
  char buf[512];
  // Text beyond 511 characters is cut off. The casts make the arguments match %lld whatever type
  // int64_t is, and 90500 ms prints as 90.500 sec.
  std::snprintf(buf, sizeof buf,
                "Session (Id %lld): %.3f sec | %.3f km | SportType: %lld | StartTS: %lld | EndTS: "
                "%lld | Manual: %s | Manual Cal: %d | Dehydration: %.3f ml | UpdatedOnServer: %lld",
                static_cast<long long>(globalId()), duration() / 1000.0, distance() / 1000.0,
                static_cast<long long>(sportType()), static_cast<long long>(startUnixTimestamp()),
                static_cast<long long>(endUnixTimestamp()), manuallyEntered() ? "yes" : "no",
                calories(), dehydration().floatValue(),
                static_cast<long long>(updatedOnServerUnixTimestamp()));
  return buf;
}

platform::Result<VXDatabaseSession::Ptr> VXDatabaseSession::sessionWithGlobalId(
    std::int64_t globalId) {
  auto found = findAllByProperty("globalId", Value(globalId));
  if (!found)
    return found.error();
  // No match is a success holding nullptr, so callers must check the result and then the pointer.
  return found->empty() ? nullptr : found->front();
}

std::shared_ptr<VXDatabaseAdditionalSessionInfo> VXDatabaseSession::additionInfo() {
  return infoLookup<VXDatabaseAdditionalSessionInfo, false>(false, false);
}

// Shares its cache slot with additionInfo(), so a record created there is returned here even
// before it is saved.
std::shared_ptr<VXDatabaseAdditionalSessionInfo> VXDatabaseSession::storedAdditionInfo() {
  return infoLookup<VXDatabaseAdditionalSessionInfo, false>(false, false, false);
}

std::shared_ptr<VXDatabaseLiveTrackingInfo> VXDatabaseSession::liveTrackingInfo() {
  return infoLookup<VXDatabaseLiveTrackingInfo, false>(true, false);
}

// The true template argument asks for a reference back to this session, as the speed and heart
// rate infos also do.
std::shared_ptr<VXDatabaseGeoImageInfo> VXDatabaseSession::geoImageInfo() {
  return infoLookup<VXDatabaseGeoImageInfo, true>(true, false);
}

// Saved as soon as it is created, like the route and location infos, instead of waiting for a save
// of the session.
std::shared_ptr<VXDatabaseRecordsInfo> VXDatabaseSession::recordsInfo() {
  return infoLookup<VXDatabaseRecordsInfo, false>(true, true);
}

std::shared_ptr<VXDatabaseRouteInfo> VXDatabaseSession::routeInfo() {
  return infoLookup<VXDatabaseRouteInfo, false>(true, true);
}

std::shared_ptr<VXDatabaseStoryRunInfo> VXDatabaseSession::storyRunInfo() {
  return infoLookup<VXDatabaseStoryRunInfo, false>(true, false);
}

std::shared_ptr<VXDatabaseLocationInfo> VXDatabaseSession::locationInfo() {
  return infoLookup<VXDatabaseLocationInfo, false>(true, true);
}

std::shared_ptr<VXDatabaseSpeedInfo> VXDatabaseSession::speedInfo() {
  return infoLookup<VXDatabaseSpeedInfo, true>(true, false);
}

std::shared_ptr<VXDatabaseHeartRateInfo> VXDatabaseSession::heartRateInfo() {
  return infoLookup<VXDatabaseHeartRateInfo, true>(true, false);
}

platform::Status VXDatabaseSession::deleteObject() {
  // With no stored object there is nothing to delete, which counts as success.
  if (isTransient() || !coreDataObject())
    return {};
  auto extras =
      VXDatabaseAdditionalSessionInfo::findAllByProperty("sessionObjectId", Value(objectId()));
  if (!extras)
    return extras.error();
  // The qualified call runs the base version; an unqualified one would come back to this override.
  platform::Status result = VXDatabaseObject::deleteObject();
  if (!result)
    return result;
  // Later getters must not hand out records cached for the deleted session.
  infoCache_.clear();
  // A failure does not stop the loop: the remaining records are still tried, and the first error
  // is the one returned.
  for (const auto& extra : *extras) {
    platform::Status st = extra->deleteObject();
    if (!st && result)
      result = st;
  }
  return result;
}

// Uses the same cache and last-match rule as infoLookup(), but passes a lookup error to the caller
// instead of turning it into nullptr.
platform::Result<std::shared_ptr<VXDatabaseWorkout>> VXDatabaseSession::workout() {
  auto& slot = infoCache_[VXDatabaseWorkout::kClassName];
  if (auto cached = std::dynamic_pointer_cast<VXDatabaseWorkout>(slot))
    return cached;
  auto found = VXDatabaseWorkout::findAllByProperty("sessionObjectId", Value(objectId()));
  if (!found)
    return found.error();
  if (found->empty())
    return std::shared_ptr<VXDatabaseWorkout>();
  auto workout = found->back();
  workout->saveAlongSideDatabaseObject(this);
  slot = workout;
  return workout;
}

platform::Status VXDatabaseSession::setWorkout(const std::shared_ptr<VXDatabaseWorkout>& workout) {
  auto old = this->workout();
  if (!old)
    return old.error();
  if (*old) {
    // Taken off the child list so that deleting this session later does not delete the released
    // workout.
    removeChildObject(**old);
    (*old)->setSessionObjectId({});
    platform::Status saved = (*old)->save();
    // Erased before the save is checked, because the old workout's identifier is already cleared
    // and the cache must not offer it again even if saving failed.
    infoCache_.erase(VXDatabaseWorkout::kClassName);
    if (!saved)
      return saved;
  }
  // Passing nullptr only releases the old workout.
  if (!workout)
    return {};
  workout->setSessionObjectId(objectId());
  workout->saveAlongSideDatabaseObject(this);
  if (!workout->belongsToTrainingPlan())
    addChildObject(workout.get());
  infoCache_[VXDatabaseWorkout::kClassName] = workout;
  return {};
}

std::string VXDatabaseSession::userObjectId() const {
  const auto& object = coreDataObject();
  if (!object)
    return {};
  std::string userId;
  // Captures by reference, which works because performBlockAndWait returns only after the block
  // has run.
  auto read = [&] {
    if (auto list = object->objectForKey("sessionInfo")) {
      Value v = list->valueForKey("userId");
      if (v.isString())
        userId = v.asString();
    }
  };
  if (auto context = object->managedObjectContext())
    context->performBlockAndWait(read);
  return userId;
}

// ---- session list ----------------------------------------------------------------------------

std::optional<Date> VXDatabaseSessionInfo::date(std::string_view key) const {
  Value v = value(key);
  if (!v.isDate())
    return std::nullopt;
  return v.asDate();
}

void VXDatabaseSessionInfo::setDate(std::string_view key, std::optional<Date> d) {
  setValue(key, d ? Value(*d) : Value());
}

void VXDatabaseSessionInfo::addSession(const VXDatabaseSession& session) {
  const auto& list = coreDataObject();
  auto context = list ? list->managedObjectContext() : nullptr;
  // Without a context or a stored session the call does nothing and reports nothing.
  if (!context || !session.coreDataObject())
    return;
  context->performBlockAndWait(
      [&] { (void)list->addObject("sessions", session.coreDataObject()); });
}

void VXDatabaseSessionInfo::removeSession(const VXDatabaseSession& session) {
  const auto& list = coreDataObject();
  auto context = list ? list->managedObjectContext() : nullptr;
  if (!context || !session.coreDataObject())
    return;
  context->performBlockAndWait(
      [&] { (void)list->removeObject("sessions", session.coreDataObject()); });
}

std::vector<VXDatabaseSession::Ptr> VXDatabaseSessionInfo::sessions() const {
  const auto& list = coreDataObject();
  auto context = list ? list->managedObjectContext() : nullptr;
  std::vector<coredata::ManagedObjectPtr> stored;
  if (context)
    context->performBlockAndWait([&] { stored = list->objectsForKey("sessions"); });
  // The stored objects are collected inside the block and wrapped after it; a list without a
  // context passes on an empty vector.
  return VXDatabaseSession::databaseObjectsFromCoreDataObjects(stored);
}
