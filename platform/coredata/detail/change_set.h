#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/coredata/detail/field.h"
#include "platform/coredata/object_id.h"
#include "platform/foundation/object.h"

namespace platform::coredata::detail {

// A list a save hands on: whole (kept 0), or the members from kept on, the receiver keeping its
// own members before that. A parent takes the rest only onto its list stamped base; a context
// merging a save reloads a list handed that way.
struct ListChange {
  int slot = -1;
  bool ordered = false;
  size_t kept = 0;
  std::uint64_t base = 0;
  std::uint64_t stamp = 0;                // names the list as handed to a parent
  std::vector<ManagedObjectID> members;   // from kept on
  std::vector<double> orders;             // from kept on (ordered lists)
  size_t permanentPrefix = 0;             // of members: those before it are permanent IDs
};

// A new stamp for a list's content, unique in the process.
std::uint64_t newListStamp();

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
