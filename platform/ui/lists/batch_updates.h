#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/error.h"
#include "platform/ui/lists/index_path.h"

namespace platform::ui {

inline constexpr const char* kListUpdateErrorDomain = "NSInternalInconsistencyException";

// Changes of one batch of list updates: deletions and reloads name positions
// before the batch, insertions and move targets positions after it.
struct BatchUpdates {
  IndexSet deletedSections;
  IndexSet insertedSections;
  IndexSet reloadedSections;
  std::vector<std::pair<int, int>> movedSections;
  std::vector<IndexPath> deletedItems;
  std::vector<IndexPath> insertedItems;
  std::vector<IndexPath> reloadedItems;
  std::vector<std::pair<IndexPath, IndexPath>> movedItems;

  bool empty() const;
  void clear() { *this = BatchUpdates{}; }
};

// Where everything that was shown before a batch went.
struct UpdateMapping {
  // New section of each old section; -1 when it was deleted.
  std::vector<int> sections;
  // New position of each old item; section -1 when it was deleted or reloaded
  // (its view must be built again).
  std::vector<std::vector<IndexPath>> items;

  IndexPath newIndexPath(const IndexPath& old) const;
};

// Checks a batch against the item counts per section before and after it (the
// data source's new answers): every position in range, nothing named twice, and
// each count equal to the old one plus insertions minus deletions. The mapping,
// or an error naming the first mismatch. `item` is "row" or "item".
Result<UpdateMapping> resolveBatchUpdates(const std::vector<int>& oldCounts,
                                          const std::vector<int>& newCounts,
                                          const BatchUpdates& updates,
                                          const std::string& item);

}  // namespace platform::ui
