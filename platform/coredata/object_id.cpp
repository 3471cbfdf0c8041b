/*
 * Creates, compares and prints object identities. The sign of the key carries the state: temporary
 * IDs get negative numbers and rows positive keys, and equality, hashing and the URI text branch
 * on it.
 */
#include "platform/coredata/object_id.h"

#include <atomic>
#include <mutex>
#include <set>

#include "platform/coredata/model.h"

namespace platform::coredata {

namespace {
std::atomic<std::int64_t> gNextTemporary{1};
}

const std::string* internStoreIdentifier(const std::string& id) {
  static std::mutex m;
  // Set nodes stay put as the set grows, so the returned pointers remain valid. Equal strings
  // yield one pointer, which lets operator== compare stores by address.
  static std::set<std::string>* ids = new std::set<std::string>();
  std::lock_guard lock(m);
  return &*ids->insert(id).first;
}

ManagedObjectID ManagedObjectID::makeTemporary(const EntityDescription* entity) {
  ManagedObjectID id;
  id.entity_ = entity;
  // Counts down: -1, then -2, so these keys cannot collide with row keys.
  id.key_ = -gNextTemporary.fetch_add(1);
  return id;
}

ManagedObjectID ManagedObjectID::makePermanent(const EntityDescription* entity,
                                               const std::string* storeId,
                                               std::int64_t primaryKey) {
  ManagedObjectID id;
  id.entity_ = entity;
  id.store_ = storeId;
  id.key_ = primaryKey;
  return id;
}

const std::string& ManagedObjectID::storeIdentifier() const {
  static const std::string empty;
  return store_ ? *store_ : empty;
}

std::string ManagedObjectID::URIRepresentation() const {
  if (!entity_)
    return {};
  if (isTemporaryID()) {
    return "x-coredata:///" + entity_->name() + "/t" + std::to_string(temporaryNumber());
  }
  return "x-coredata://" + storeIdentifier() + "/" + entity_->name() + "/p" + std::to_string(key_);
}

bool ManagedObjectID::operator==(const ManagedObjectID& o) const {
  if (key_ != o.key_)
    return false;
  if (!entity_ || !o.entity_)
    return entity_ == o.entity_;
  // Temporary numbers come from one process-wide counter, so equal keys suffice.
  if (key_ < 0)
    return true;
  // Rows are numbered per table, and a hierarchy shares one table.
  return store_ == o.store_ && &entity_->rootEntity() == &o.entity_->rootEntity();
}

size_t ManagedObjectID::hash() const {
  size_t h = std::hash<std::int64_t>()(key_);
  // Hashes the root entity because equality does: a parent and a sub-entity ID for one row must
  // land in the same bucket.
  if (entity_ && key_ > 0)
    h ^= std::hash<const void*>()(&entity_->rootEntity()) * 31;
  return h;
}

}  // namespace platform::coredata
