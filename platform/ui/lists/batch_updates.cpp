/*
 * Gathers list changes into batches and works out where each old section and item ends up.
 * BatchUpdateQueue collects changes in pending_ and hands them to its apply function at once, or
 * when the outermost open() is closed. resolveBatchUpdates() checks a batch against the counts
 * before and after it, sections first because the item checks depend on the section mapping. The
 * UpdateMapping it returns then translates old positions into new ones.
 */
#include "platform/ui/lists/batch_updates.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

namespace platform::ui {

namespace {

Error inconsistency(const std::string& text) {
  return Error(kListUpdateErrorDomain, 1, "Invalid update: " + text);
}

// Old positions that leave and new positions that are taken by arrivals give
// the new position of every staying old position, in order. Error text when
// the counts do not add up.
std::optional<std::string> mapPositions(int oldCount,
                                        const std::set<int>& leaving,
                                        const std::set<int>& arriving,
                                        int newCount,
                                        std::vector<int>& out) {
  // With 4 old positions, leaving {1}, arriving {0} and 4 new ones, 3 stay and 3 + 1 matches. The
  // result is {1, -1, 2, 3}.
  int staying = oldCount - static_cast<int>(leaving.size());
  if (staying + static_cast<int>(arriving.size()) != newCount) {
    return "the number after the update (" + std::to_string(newCount) +
           ") must equal the number before it (" + std::to_string(oldCount) + "), plus " +
           std::to_string(arriving.size()) + " inserted or moved in, minus " +
           std::to_string(leaving.size()) + " deleted or moved out";
  }
  out.assign(oldCount, -1);
  int next = 0;
  for (int o = 0; o < oldCount; ++o) {
    if (leaving.count(o))
      continue;
    // Slots taken by arrivals are skipped, so those that stay fill the gaps in their old order.
    // The count check above keeps next within newCount, given arrivals that are in range.
    while (arriving.count(next))
      ++next;
    out[o] = next++;
  }
  return std::nullopt;
}

// False when the value was already there, which callers report as a position named twice.
bool addUnique(std::set<int>& set, int value) {
  return set.insert(value).second;
}

template <typename T>
void append(std::vector<T>& to, const std::vector<T>& more) {
  to.insert(to.end(), more.begin(), more.end());
}

}  // namespace

bool BatchUpdates::empty() const {
  return deletedSections.empty() && insertedSections.empty() && reloadedSections.empty() &&
         movedSections.empty() && deletedItems.empty() && insertedItems.empty() &&
         reloadedItems.empty() && movedItems.empty();
}

Status BatchUpdateQueue::close() {
  // A close without a matching open is ignored, which keeps depth_ from going negative.
  if (depth_ == 0)
    return Status::success();
  if (--depth_ > 0)
    return Status::success();
  // Runs even if nothing was gathered, so the apply function can receive an empty batch.
  return applyPending();
}

void BatchUpdateQueue::clear() {
  // Saved first because clearing the batch resets the flag. depth_ is untouched, so an open batch
  // stays open.
  bool animated = pending_.animated;
  pending_.clear();
  pending_.animated = animated;
}

// Every change call ends up here. While a batch is open, success means only that the change was
// recorded; errors surface from the close() that applies it. One animated change makes the whole
// batch animated.
Status BatchUpdateQueue::add(const std::function<void(BatchUpdates&)>& change, bool animated) {
  change(pending_);
  pending_.animated = pending_.animated || animated;
  if (depth_ > 0)
    return Status::success();
  return applyPending();
}

Status BatchUpdateQueue::applyPending() {
  // The batch is taken out before apply_ runs, so changes made from inside that call start a new
  // batch. The clear() is needed because a move leaves the vectors unspecified and merely copies
  // the animated flag.
  auto batch = std::move(pending_);
  pending_.clear();
  return apply_(std::move(batch));
}

Status BatchUpdateQueue::reloadItems(const std::vector<IndexPath>& paths, bool animated) {
  // Capturing by reference works because add() calls the function before it returns.
  return add([&](BatchUpdates& u) { append(u.reloadedItems, paths); }, animated);
}

Status BatchUpdateQueue::insertItems(const std::vector<IndexPath>& paths, bool animated) {
  return add([&](BatchUpdates& u) { append(u.insertedItems, paths); }, animated);
}

Status BatchUpdateQueue::deleteItems(const std::vector<IndexPath>& paths, bool animated) {
  return add([&](BatchUpdates& u) { append(u.deletedItems, paths); }, animated);
}

Status BatchUpdateQueue::moveItem(const IndexPath& from, const IndexPath& to, bool animated) {
  return add([&](BatchUpdates& u) { u.movedItems.emplace_back(from, to); }, animated);
}

Status BatchUpdateQueue::reloadSections(const IndexSet& sections, bool animated) {
  return add([&](BatchUpdates& u) { append(u.reloadedSections, sections); }, animated);
}

Status BatchUpdateQueue::insertSections(const IndexSet& sections, bool animated) {
  return add([&](BatchUpdates& u) { append(u.insertedSections, sections); }, animated);
}

Status BatchUpdateQueue::deleteSections(const IndexSet& sections, bool animated) {
  // Duplicates are kept here; resolveBatchUpdates() rejects them for deletions and insertions but
  // folds them for reloads.
  return add([&](BatchUpdates& u) { append(u.deletedSections, sections); }, animated);
}

Status BatchUpdateQueue::moveSection(int from, int to, bool animated) {
  return add([&](BatchUpdates& u) { u.movedSections.emplace_back(from, to); }, animated);
}

// Positions that are gone are dropped, so the result can be shorter and its indexes need not match
// those of the input.
std::vector<IndexPath> UpdateMapping::remap(const std::vector<IndexPath>& old) const {
  std::vector<IndexPath> out;
  for (const auto& p : old) {
    IndexPath np = newIndexPath(p);
    if (np.section >= 0)
      out.push_back(np);
  }
  return out;
}

// A position outside the old list gives the same {-1, -1} as one that was deleted or reloaded;
// callers cannot tell them apart.
IndexPath UpdateMapping::newIndexPath(const IndexPath& old) const {
  if (old.section < 0 || old.section >= static_cast<int>(items.size()))
    return IndexPath{-1, -1};
  const auto& rows = items[old.section];
  if (old.row < 0 || old.row >= static_cast<int>(rows.size()))
    return IndexPath{-1, -1};
  return rows[old.row];
}

Result<UpdateMapping> resolveBatchUpdates(const std::vector<int>& oldCounts,
                                          const std::vector<int>& newCounts,
                                          const BatchUpdates& u,
                                          const std::string& item) {
  const int oldSections = static_cast<int>(oldCounts.size());
  const int newSections = static_cast<int>(newCounts.size());

  // Sections.
  std::set<int> sectionsLeaving, sectionsArriving, deletedSections, insertedSections;
  std::set<int> reloadedSections;
  for (int s : u.deletedSections) {
    if (s < 0 || s >= oldSections)
      return inconsistency("attempt to delete section " + std::to_string(s) + ", but there are " +
                           std::to_string(oldSections) + " sections before the update");
    if (!addUnique(sectionsLeaving, s))
      return inconsistency("section " + std::to_string(s) + " is deleted or moved twice");
    deletedSections.insert(s);
  }
  // Deletions are read first so that this check can see them. A reloaded section does not count as
  // leaving: it keeps its place in the order, and it may also be moved.
  for (int s : u.reloadedSections) {
    if (s < 0 || s >= oldSections || deletedSections.count(s))
      return inconsistency("attempt to reload section " + std::to_string(s));
    reloadedSections.insert(s);
  }
  for (int s : u.insertedSections) {
    if (s < 0 || s >= newSections)
      return inconsistency("attempt to insert section " + std::to_string(s) + ", but there are " +
                           std::to_string(newSections) + " sections after the update");
    if (!addUnique(sectionsArriving, s))
      return inconsistency("section " + std::to_string(s) + " is inserted twice");
    insertedSections.insert(s);
  }
  std::map<int, int> sectionMoves;
  for (auto [from, to] : u.movedSections) {
    if (from < 0 || from >= oldSections || to < 0 || to >= newSections)
      return inconsistency("attempt to move section " + std::to_string(from) + " to " +
                           std::to_string(to));
    // Sharing the sets with deletions and insertions also catches a section that is both deleted
    // and moved, or a target that is also inserted.
    if (!addUnique(sectionsLeaving, from) || !addUnique(sectionsArriving, to))
      return inconsistency("section " + std::to_string(from) + " takes part in two changes");
    sectionMoves[from] = to;
  }
  UpdateMapping mapping;
  if (auto e = mapPositions(oldSections, sectionsLeaving, sectionsArriving, newSections,
                            mapping.sections))
    return inconsistency("invalid number of sections: " + *e);
  // Moved sections count as leaving, so mapPositions() gave them -1; their targets go in now.
  // Moving 0 to 2 among three sections turns {-1, 0, 1} into {2, 0, 1}.
  for (auto [from, to] : sectionMoves)
    mapping.sections[from] = to;
  // The inverse mapping, built after the moves are in. What remains -1 is an inserted section.
  // checkNew needs it because reloaded sections are named by their old index.
  std::vector<int> newToOld(newSections, -1);
  for (int o = 0; o < oldSections; ++o)
    if (mapping.sections[o] >= 0)
      newToOld[mapping.sections[o]] = o;

  // Items: what leaves each old section and arrives in each new one.
  std::vector<std::set<int>> leaving(oldSections), arriving(newSections);
  // Reloaded items are kept apart from leaving ones: they still occupy a slot in the new order,
  // though their mapping ends up as -1.
  std::vector<std::set<int>> reloaded(oldSections);
  auto checkOld = [&](const IndexPath& p, const char* verb) -> std::optional<Error> {
    // The section range is tested before the row, since it guards the index into oldCounts.
    if (p.section < 0 || p.section >= oldSections || p.row < 0 || p.row >= oldCounts[p.section])
      return inconsistency(std::string("attempt to ") + verb + " " + item + " " + p.description() +
                           ", which does not exist before the update");
    // Such a section is replaced as a whole, so single changes inside it have nothing to refer to.
    if (deletedSections.count(p.section) || reloadedSections.count(p.section))
      return inconsistency(std::string("attempt to ") + verb + " " + item + " " + p.description() +
                           " of a section that is deleted or reloaded too");
    return std::nullopt;
  };
  auto checkNew = [&](const IndexPath& p, const char* verb) -> std::optional<Error> {
    if (p.section < 0 || p.section >= newSections || p.row < 0 || p.row >= newCounts[p.section])
      return inconsistency(std::string("attempt to ") + verb + " " + item + " " + p.description() +
                           ", which does not exist after the update");
    if (insertedSections.count(p.section) ||
        (newToOld[p.section] >= 0 && reloadedSections.count(newToOld[p.section])))
      return inconsistency(std::string("attempt to ") + verb + " " + item + " " + p.description() +
                           " into a section that is inserted or reloaded too");
    return std::nullopt;
  };
  for (const auto& p : u.deletedItems) {
    if (auto e = checkOld(p, "delete"))
      return *e;
    if (!addUnique(leaving[p.section], p.row))
      return inconsistency(item + " " + p.description() + " is deleted or moved twice");
  }
  // Has to follow the deletions, whose entries in leaving it checks; the moves below in turn check
  // reloaded.
  for (const auto& p : u.reloadedItems) {
    if (auto e = checkOld(p, "reload"))
      return *e;
    if (leaving[p.section].count(p.row))
      return inconsistency(item + " " + p.description() + " is reloaded and deleted or moved");
    reloaded[p.section].insert(p.row);
  }
  for (const auto& p : u.insertedItems) {
    if (auto e = checkNew(p, "insert"))
      return *e;
    if (!addUnique(arriving[p.section], p.row))
      return inconsistency(item + " " + p.description() + " is inserted twice");
  }
  for (const auto& [from, to] : u.movedItems) {
    if (auto e = checkOld(from, "move"))
      return *e;
    if (auto e = checkNew(to, "move"))
      return *e;
    // A move is a departure from the old section plus an arrival in the new one, so both sets have
    // to accept it.
    if (reloaded[from.section].count(from.row) || !addUnique(leaving[from.section], from.row) ||
        !addUnique(arriving[to.section], to.row))
      return inconsistency(item + " " + from.description() + " takes part in two changes");
  }

  mapping.items.resize(oldSections);
  for (int o = 0; o < oldSections; ++o) {
    int n = mapping.sections[o];
    // Items of deleted and reloaded sections keep this default. A reloaded section also skips the
    // count check, so its number of items may change freely.
    mapping.items[o].assign(oldCounts[o], IndexPath{-1, -1});
    if (n < 0 || reloadedSections.count(o))
      continue;
    // Counts of sections that only moved are checked like any other.
    std::vector<int> rows;
    // Moves between sections balance here: with counts {3, 2} becoming {2, 3}, moving row 1 of
    // section 0 to row 0 of section 1 gives 3 - 1 = 2 and 2 + 1 = 3.
    if (auto e = mapPositions(oldCounts[o], leaving[o], arriving[n], newCounts[n], rows))
      return inconsistency("invalid number of " + item + "s in section " + std::to_string(n) +
                           ": " + *e);
    for (int r = 0; r < oldCounts[o]; ++r)
      if (rows[r] >= 0 && !reloaded[o].count(r))
        mapping.items[o][r] = IndexPath{n, rows[r]};
  }
  // Done last, because the loop above leaves moved items at -1.
  for (const auto& [from, to] : u.movedItems)
    mapping.items[from.section][from.row] = to;
  // New sections with no old counterpart take what arrives; nothing to check but range.
  return mapping;
}

}  // namespace platform::ui
