#pragma once

#include <utility>
#include <vector>

#include "platform/coredata/detail/field.h"
#include "platform/coredata/object_id.h"
#include "platform/foundation/object.h"

namespace platform::coredata::detail {

struct ListChange {
  int slot = -1;
  std::vector<ManagedObjectID> members;
  std::vector<double> orders;
  size_t permanentPrefix = 0;  // members before it are permanent IDs
};

struct ObjectChange {
  ManagedObjectID id;
  std::vector<int> attributeSlots;
  std::vector<Field> attributeValues;
  std::vector<int> toOneSlots;
  std::vector<ManagedObjectID> toOneValues;
  std::vector<ListChange> lists;
};

// What one save changed, as copies: pushed into a parent context and carried by the did-save
// notification so other contexts can merge it on their own queue.
struct ChangeSet : public Object {
  std::vector<ObjectChange> inserted;
  std::vector<ObjectChange> updated;
  std::vector<ManagedObjectID> deleted;
  std::vector<std::pair<ManagedObjectID, ManagedObjectID>> remaps;  // temporary -> permanent
};

}  // namespace platform::coredata::detail
