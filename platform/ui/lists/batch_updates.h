#pragma once

#include <functional>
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

  // Some change asked to be animated (table row animations).
  bool animated = false;

  // Whether there is any change (animated or not).
  bool empty() const;
  void clear() { *this = BatchUpdates{}; }
};

// The update calls of a list (table or collection), gathered into batches:
// changes made while a batch is open apply together when the outermost batch
// closes; a change made outside one is a batch of its own. A batch goes to the
// list's apply function, whose answer the call that closed it returns.
class BatchUpdateQueue {
 public:
  using Apply = std::function<Status(BatchUpdates)>;
  explicit BatchUpdateQueue(Apply apply) : apply_(std::move(apply)) {}

  void open() { ++depth_; }
  // Applies the gathered batch when this closes the outermost one.
  Status close();
  bool isOpen() const { return depth_ > 0; }
  // Drops the changes gathered so far (a reload takes everything anew); an
  // animation one of them asked for still applies to the batch.
  void clear();

  Status reloadItems(const std::vector<IndexPath>& paths, bool animated = false);
  Status insertItems(const std::vector<IndexPath>& paths, bool animated = false);
  Status deleteItems(const std::vector<IndexPath>& paths, bool animated = false);
  Status moveItem(const IndexPath& from, const IndexPath& to, bool animated = false);
  Status reloadSections(const IndexSet& sections, bool animated = false);
  Status insertSections(const IndexSet& sections, bool animated = false);
  Status deleteSections(const IndexSet& sections, bool animated = false);
  Status moveSection(int from, int to, bool animated = false);

 private:
  Status add(const std::function<void(BatchUpdates&)>& change, bool animated);
  Status applyPending();

  Apply apply_;
  int depth_ = 0;
  BatchUpdates pending_;
};

// Where everything that was shown before a batch went.
struct UpdateMapping {
  // New section of each old section; -1 when it was deleted.
  std::vector<int> sections;
  // New position of each old item; section -1 when it was deleted or reloaded
  // (its view must be built again).
  std::vector<std::vector<IndexPath>> items;

  IndexPath newIndexPath(const IndexPath& old) const;
  // The new positions of the old ones that stay, in their order.
  std::vector<IndexPath> remap(const std::vector<IndexPath>& old) const;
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
