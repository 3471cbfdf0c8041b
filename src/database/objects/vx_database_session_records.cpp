#include "src/database/objects/vx_database_session_records.h"

#include <cmath>
#include <cstdio>

#include "platform/foundation/clock.h"

using namespace platform;

namespace {

std::int64_t nowMs() {
  return static_cast<std::int64_t>(std::floor(Clock::current().now() * 1000.0));
}

// Finds the last record of T for the session or creates one, binds it to the session's saves.
template <typename T>
std::shared_ptr<T> lookup(VXDatabaseSession& session,
                          std::map<std::string, std::shared_ptr<VXDatabaseObject>>& cache,
                          bool listed) {
  auto& slot = cache[T::kClassName];
  if (slot)
    return std::static_pointer_cast<T>(slot);
  std::string id = session.objectId();
  auto found = T::findAllByProperty("sessionObjectId", Value(id));
  std::shared_ptr<T> record = found.empty() ? nullptr : found.back();
  if (!record) {
    record = listed ? T::createObjectWithParent(&session) : T::createObject();
    if (!record)
      return nullptr;
    record->setSessionObjectId(id);
  }
  record->saveAlongSideDatabaseObject(&session);
  slot = record;
  return record;
}

}  // namespace

std::int32_t VXDatabaseSession::pause() const {
  std::int64_t end = isCompleted() ? endUnixTimestamp() : nowMs();
  std::int64_t result = end - startUnixTimestamp() - static_cast<std::int64_t>(duration());
  auto low = static_cast<std::int32_t>(static_cast<std::uint32_t>(result));
  return low < 0 ? 0 : low;
}

void VXDatabaseSession::markForUpload() {
  setUpdatedUnixTimestamp(nowMs());
}

void VXDatabaseSession::markForReUpload() {
  markForUpload();
  setShouldReUpload(true);
}

void VXDatabaseSession::markAsDeleted() {
  setUpdatedUnixTimestamp(nowMs());
  setDeletedUnixTimestamp(nowMs());
}

std::string VXDatabaseSession::description() const {
  char buf[512];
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

VXDatabaseSession::Ptr VXDatabaseSession::sessionWithGlobalId(std::int64_t globalId) {
  auto found = findAllByProperty("globalId", Value(globalId));
  return found.empty() ? nullptr : found.front();
}

std::shared_ptr<VXDatabaseAdditionalSessionInfo> VXDatabaseSession::additionInfo() {
  return lookup<VXDatabaseAdditionalSessionInfo>(*this, infoCache_, false);
}

std::shared_ptr<VXDatabaseLiveTrackingInfo> VXDatabaseSession::liveTrackingInfo() {
  return lookup<VXDatabaseLiveTrackingInfo>(*this, infoCache_, true);
}
