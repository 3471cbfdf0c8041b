#pragma once

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/coredata/object_id.h"

namespace platform::coredata::detail {

// Temporary IDs and the permanent ones a save gave them.
using IdMap = std::unordered_map<ManagedObjectID, ManagedObjectID, ManagedObjectIDHash>;

// Bumped when some context makes temporary IDs permanent, and when one learns permanent names
// for temporary IDs it kept: contexts that kept temporary IDs look again only then.
std::uint64_t aliasesVersion();
void aliasesChanged();
std::uint64_t namesVersion();
void namesChanged();

// Puts the permanent ID a save gave in place of a temporary one.
inline void remap(const IdMap& map, ManagedObjectID& id) {
  if (!id.isTemporaryID())
    return;
  auto it = map.find(id);
  if (it != map.end())
    id = it->second;
}

// Remaps a list's members from `from` on (the front before it is known to be permanent) and
// answers the first member still temporary, or the list's size when none is.
inline size_t remapMembersFrom(const IdMap& map,
                               std::vector<ManagedObjectID>& members,
                               size_t from) {
  size_t firstTemporary = members.size();
  for (size_t i = std::min(from, members.size()); i < members.size(); ++i) {
    remap(map, members[i]);
    if (members[i].isTemporaryID())
      firstTemporary = std::min(firstTemporary, i);
  }
  return firstTemporary;
}

}  // namespace platform::coredata::detail
