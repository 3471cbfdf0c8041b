#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace platform::coredata {

class EntityDescription;

// Identity of a stored object. Temporary until the object is saved or permanent IDs are
// obtained; a permanent ID names a row of one store ("x-coredata://<store>/<Entity>/p<n>").
// Copyable value; two IDs are equal when they name the same row (or the same new object).
class ManagedObjectID {
 public:
  ManagedObjectID() = default;
  static ManagedObjectID makeTemporary(const EntityDescription* entity);
  static ManagedObjectID makePermanent(const EntityDescription* entity,
                                       const std::string* storeId,
                                       std::int64_t primaryKey);

  bool isNull() const { return entity_ == nullptr; }
  explicit operator bool() const { return !isNull(); }
  bool isTemporaryID() const { return key_ < 0; }
  const EntityDescription* entity() const { return entity_; }
  // Row key in the store; 0 for a temporary ID.
  std::int64_t primaryKey() const { return key_ > 0 ? key_ : 0; }
  std::int64_t temporaryNumber() const { return key_ < 0 ? -key_ : 0; }
  // Store identifier; empty for a temporary ID.
  const std::string& storeIdentifier() const;

  // "x-coredata://<store id>/<Entity>/p<n>", temporary ones "x-coredata:///<Entity>/t<n>".
  std::string URIRepresentation() const;

  bool operator==(const ManagedObjectID& o) const;
  bool operator!=(const ManagedObjectID& o) const { return !(*this == o); }
  size_t hash() const;

 private:
  const EntityDescription* entity_ = nullptr;
  const std::string* store_ = nullptr;  // interned, lives for the process
  std::int64_t key_ = 0;                // > 0 row key, < 0 temporary number
};

// Interns a store identifier for the life of the process.
const std::string* internStoreIdentifier(const std::string& id);

struct ManagedObjectIDHash {
  size_t operator()(const ManagedObjectID& id) const { return id.hash(); }
};

}  // namespace platform::coredata
