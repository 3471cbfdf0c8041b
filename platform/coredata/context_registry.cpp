/*
 * Hands out one live object per row of a context and fills it with data when needed. A lookup
 * translates the given ID into the name this context uses for the row, then goes to a registry of
 * weak references, where a missing object is created unfilled. Values and lists follow through
 * snapshotsFor, membersFor and loadToMany, which turn to the parent or, without one, to the store.
 * Since a row can be temporary in one context and permanent in another, refreshNames runs before
 * rows from below are translated, and two shared version counters tell it when to look again.
 */
#include "platform/coredata/managed_object_context.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

#include "platform/coredata/detail/change_set.h"
#include "platform/coredata/detail/id_remap.h"
#include "platform/coredata/detail/sqlite_store.h"

namespace platform::coredata {

using detail::Field;
using detail::RowState;

namespace {
// Shared by the contexts of the process, hence atomic. remapIDs raises it, and refreshNames asks
// the parent about handed-down rows only after it has moved.
std::atomic<std::uint64_t> gAliasesVersion{0};
std::atomic<std::uint64_t> gNamesVersion{0};
}  // namespace

std::uint64_t detail::aliasesVersion() {
  return gAliasesVersion.load(std::memory_order_acquire);
}
void detail::aliasesChanged() {
  gAliasesVersion.fetch_add(1, std::memory_order_acq_rel);
}
std::uint64_t detail::namesVersion() {
  return gNamesVersion.load(std::memory_order_acquire);
}
void detail::namesChanged() {
  gNamesVersion.fetch_add(1, std::memory_order_acq_rel);
}

const ManagedObjectID& ManagedObjectContext::resolveAlias(const ManagedObjectID& id) const {
  if (!id.isTemporaryID() || aliases_.empty())
    return id;
  auto it = aliases_.find(id);
  return it == aliases_.end() ? id : it->second;
}

// Works in both directions: a temporary ID follows the aliases, while a permanent one goes back to
// the temporary ID the row still has here. If the parent stored T1 as P9 and this context kept T1,
// nameHere(P9) gives T1. registerObject files new objects under this form.
const ManagedObjectID& ManagedObjectContext::nameHere(const ManagedObjectID& id) const {
  if (id.isTemporaryID())
    return resolveAlias(id);
  if (namedHere_.empty())
    return id;
  auto it = namedHere_.find(id);
  return it == namedHere_.end() ? id : it->second;
}

void ManagedObjectContext::nameAsHere(RowState& row) const {
  if (namedHere_.empty())
    return;
  for (auto& t : row.toOne)
    t = nameHere(t);
}

void ManagedObjectContext::nameAsHere(std::vector<detail::ToManyMember>& members) const {
  if (namedHere_.empty())
    return;
  for (auto& m : members)
    m.id = nameHere(m.id);
}

// Fills both directions together, temporary to permanent in storedAs_ and the reverse in
// namedHere_. Answers true only for a name that is new, which decides whether refreshNames tells
// the other contexts.
bool ManagedObjectContext::learnName(const ManagedObjectID& temporary,
                                     const ManagedObjectID& permanent) {
  // An ID this context made permanent itself goes by the permanent one here.
  if (aliases_.count(temporary) || !storedAs_.emplace(temporary, permanent).second)
    return false;
  namedHere_.emplace(permanent, temporary);
  return true;
}

void ManagedObjectContext::refreshNames() {
  if (!parent_)
    return;
  // Both counters are read before the parent is asked. A change arriving in the meantime then
  // leaves a newer number behind, and the next call looks again instead of missing it.
  const std::uint64_t aliases = detail::aliasesVersion();
  const std::uint64_t names = detail::namesVersion();
  const bool learn = !handedTemporaries_.empty() && aliases != aliasesSeen_;
  if (!learn && names == namesSeen_)
    return;
  aliasesSeen_ = aliases;
  namesSeen_ = names;
  std::vector<ManagedObjectID> asked;
  if (learn)
    asked.assign(handedTemporaries_.begin(), handedTemporaries_.end());
  std::vector<std::optional<ManagedObjectID>> stored;
  std::vector<std::pair<ManagedObjectID, ManagedObjectID>> inherited;
  parent_->runSync([&] {
    // The parent brings itself up to date first, and its own parent before that, so names from
    // further down arrive in the same call.
    parent_->refreshNames();
    inherited.assign(parent_->storedAs_.begin(), parent_->storedAs_.end());
    if (!asked.empty())
      stored = parent_->storedIDsFor(asked);
  });
  for (const auto& [temporary, permanent] : inherited)
    learnName(temporary, permanent);
  // The children inherit the parent's names when they next look; those of the parent's own
  // parent come along with them.
  bool learned = false;
  for (size_t i = 0; i < stored.size(); ++i) {
    if (!stored[i])
      continue;
    learned = learnName(asked[i], *stored[i]) || learned;
    handedTemporaries_.erase(asked[i]);
  }
  if (learned)
    detail::namesChanged();
}

// Answers in the order of ids, with an empty entry where no permanent ID is known. What this
// context cannot tell goes down in one batch: if entries 1 and 3 are unknown here, rest has two
// IDs, at is {1, 3}, and below[1] lands in out[3].
std::vector<std::optional<ManagedObjectID>> ManagedObjectContext::storedIDsFor(
    const std::vector<ManagedObjectID>& ids) {
  std::vector<std::optional<ManagedObjectID>> out(ids.size());
  std::vector<ManagedObjectID> rest;
  std::vector<size_t> at;
  for (size_t i = 0; i < ids.size(); ++i) {
    const ManagedObjectID& resolved = resolveAlias(ids[i]);
    if (!resolved.isTemporaryID()) {
      out[i] = resolved;
    } else if (auto it = storedAs_.find(ids[i]); it != storedAs_.end()) {
      out[i] = it->second;
    } else if (parent_) {
      rest.push_back(ids[i]);
      at.push_back(i);
    }
  }
  if (!rest.empty()) {
    std::vector<std::optional<ManagedObjectID>> below;
    parent_->runSync([&] { below = parent_->storedIDsFor(rest); });
    for (size_t k = 0; k < below.size() && k < at.size(); ++k)
      out[at[k]] = below[k];
  }
  return out;
}

ManagedObjectPtr ManagedObjectContext::liveObject(const ManagedObjectID& given) const {
  const ManagedObjectID& id = nameHere(given);
  auto it = registry_.find(id);
  return it == registry_.end() ? nullptr : it->second.lock();
}

// Returns the object already living under this context's name for the row, or creates one without
// checking that the row exists. The registry holds it weakly, so it lasts only while something
// else holds it.
ManagedObjectPtr ManagedObjectContext::registerObject(const ManagedObjectID& given) {
  if (auto o = liveObject(given))
    return o;
  const ManagedObjectID& id = nameHere(given);
  auto o = id.entity()->newInstance();
  o->context_ = std::static_pointer_cast<ManagedObjectContext>(shared_from_this());
  o->mainQueueContext_ = type_ == ConcurrencyType::MainQueue;
  o->id_ = id;
  o->toMany_.resize(id.entity()->toManyCount());
  registry_[id] = o;
  // A row deleted by ID alone has its deletion moved onto the new object: the ID leaves the set
  // and the object joins the change list as deleted.
  if (deletedAsIDCount() > 0 && deletedIDSet().erase(id)) {
    o->flags_ |= ManagedObject::kDeleted | ManagedObject::kInChangeList;
    changed_.push_back(o);
  }
  // Expired entries are cleared in bulk, and the next limit follows from what remains, which
  // spreads the cost over many registrations. With 3000 survivors the next sweep comes past 6000
  // entries, with 100 past 1024.
  if (registry_.size() > sweepAt_) {
    for (auto it = registry_.begin(); it != registry_.end();) {
      it = it->second.expired() ? registry_.erase(it) : std::next(it);
    }
    sweepAt_ = std::max<size_t>(1024, registry_.size() * 2);
  }
  return o;
}

// Builds the set from deletedOrder_ at the first question that needs it, so deletions nobody looks
// up cost no hashing. From then on keepDeletedIDs has to add to both.
std::unordered_set<ManagedObjectID, ManagedObjectIDHash>& ManagedObjectContext::deletedIDSet()
    const {
  if (!deletedIndexed_) {
    deletedIDs_.reserve(deletedOrder_.size());
    deletedIDs_.insert(deletedOrder_.begin(), deletedOrder_.end());
    deletedIndexed_ = true;
  }
  return deletedIDs_;
}

bool ManagedObjectContext::deletedAsID(const ManagedObjectID& id) const {
  return deletedAsIDCount() > 0 && deletedIDSet().count(resolveAlias(id)) > 0;
}

void ManagedObjectContext::keepDeletedIDs(std::vector<ManagedObjectID>&& ids) {
  // One save's deletions name each row once: the first batch since the last save needs no set.
  if (!deletedIndexed_ && deletedOrder_.empty()) {
    deletedOrder_ = std::move(ids);
    return;
  }
  auto& set = deletedIDSet();
  deletedOrder_.reserve(deletedOrder_.size() + ids.size());
  for (const auto& id : ids) {
    if (set.insert(id).second)
      deletedOrder_.push_back(id);
  }
}

void ManagedObjectContext::dropDeletedIDs() {
  // Let go rather than cleared: clear() would zero a session's worth of buckets on every save.
  if (deletedIndexed_)
    decltype(deletedIDs_)().swap(deletedIDs_);
  if (!deletedOrder_.empty())
    decltype(deletedOrder_)().swap(deletedOrder_);
  deletedIndexed_ = false;
}

void ManagedObjectContext::materializeDeletedIDs() {
  // Copied first, because registerObject takes IDs out of the deleted set and that must not happen
  // while they are being walked.
  std::vector<ManagedObjectID> ids;
  forEachDeletedID([&](const ManagedObjectID& id) { ids.push_back(id); });
  for (const auto& id : ids)
    registerObject(id);
}

ManagedObjectPtr ManagedObjectContext::objectWithID(const ManagedObjectID& id) {
  checkQueue("ManagedObjectContext::objectWithID");
  if (id.isNull())
    return nullptr;
  // An ID from elsewhere may name a row this context knows by a temporary ID it kept.
  if (!id.isTemporaryID())
    refreshNames();
  return registerObject(id);
}

ManagedObjectPtr ManagedObjectContext::objectRegisteredForID(const ManagedObjectID& id) const {
  return liveObject(id);
}

Result<ManagedObjectPtr> ManagedObjectContext::existingObjectWithID(const ManagedObjectID& id) {
  auto o = objectWithID(id);
  if (!o || !fulfillFault(*o) || o->isDeleted()) {
    return coreDataError(kManagedObjectReferentialIntegrityError,
                         "No object exists for " + id.URIRepresentation());
  }
  return o;
}

std::vector<ManagedObjectPtr> ManagedObjectContext::registeredObjects() const {
  std::vector<ManagedObjectPtr> out;
  for (const auto& [id, w] : registry_) {
    if (auto o = w.lock())
      out.push_back(std::move(o));
  }
  return out;
}

// A row may bring fewer values than the entity has slots, so both vectors are sized to the entity
// and slot numbers stay valid indexes. Clearing kGone lets an object once found missing come back.
void ManagedObjectContext::adoptRow(ManagedObject& o, RowState&& row) {
  o.fields_ = std::move(row.attributes);
  o.toOne_ = std::move(row.toOne);
  o.fields_.resize(o.entity().attributes().size());
  o.toOne_.resize(o.entity().toOneCount());
  o.flags_ |= ManagedObject::kLoaded;
  o.flags_ &= ~ManagedObject::kGone;
  noteTemporaryReferences(o);
}

// Answers from loaded objects of this context first and then from below; with below set, its own
// objects are passed over, as filling a fault requires. The rows need not follow the order of ids,
// and deleted objects and those known to be gone are left out, so callers match by ID.
Result<std::vector<RowState>> ManagedObjectContext::snapshotsFor(
    const std::vector<ManagedObjectID>& ids,
    bool below) {
  // Rows come back named by the IDs asked for, even where this context or a parent knows the
  // row by the permanent ID a save gave it.
  refreshNames();
  std::vector<RowState> out;
  std::vector<ManagedObjectID> missing;
  std::unordered_map<ManagedObjectID, std::vector<ManagedObjectID>, ManagedObjectIDHash> askedAs;
  for (const auto& id : ids) {
    auto o = below ? nullptr : liveObject(id);
    // A deleted object may be a fault still: its row is not read for the contexts above.
    if ((o && o->isDeleted()) || (!below && !o && deletedAsID(id)))
      continue;
    if (o && (o->flags_ & ManagedObject::kLoaded)) {
      if (o->flags_ & ManagedObject::kGone)
        continue;
      out.push_back(RowState{id, o->fields_, o->toOne_});
      continue;
    }
    // Below this context the row goes by the ID this context's save gave it.
    const ManagedObjectID& resolved = resolveAlias(id);
    // Two asked IDs can mean one row. With T1 an alias of P9 and both asked for, P9 is fetched
    // once, names holds T1 and P9, and the caller gets the row under each.
    auto& names = askedAs[resolved];
    if (names.empty())
      missing.push_back(resolved);
    names.push_back(id);
  }
  if (missing.empty())
    return out;
  Result<std::vector<RowState>> more = std::vector<RowState>();
  if (parent_) {
    parent_->runSync([&] { more = parent_->snapshotsFor(missing, false); });
  } else if (auto store = rootStore()) {
    if (missing.size() == 1) {
      auto one = store->loadRow(missing[0]);
      if (!one)
        return one.error();
      if (*one)
        more->push_back(std::move(**one));
    } else {
      more = store->loadRows(missing);
    }
  } else {
    return coreDataError(kPersistentStoreOperationError, "The context has no persistent store");
  }
  if (!more)
    return more.error();
  for (auto& r : *more) {
    nameAsHere(r);
    auto it = askedAs.find(r.id);
    if (it == askedAs.end()) {
      out.push_back(std::move(r));
      continue;
    }
    const auto& names = it->second;
    for (size_t k = 0; k + 1 < names.size(); ++k)
      out.push_back(RowState{names[k], r.attributes, r.toOne});
    r.id = names.back();
    out.push_back(std::move(r));
  }
  return out;
}

// A failed read is remembered too: the object is marked loaded and gone, with empty slots in full
// number, and later calls return false without asking again.
bool ManagedObjectContext::fulfillFault(ManagedObject& o) {
  if (o.flags_ & ManagedObject::kLoaded)
    return !(o.flags_ & ManagedObject::kGone);
  auto rows = snapshotsFor({o.id_}, true);
  if (rows && !rows->empty()) {
    adoptRow(o, std::move(rows->front()));
    o.awakeFromFetch();
    return true;
  }
  // The row is gone (deleted elsewhere) or unreadable: the object reads as empty.
  o.fields_.assign(o.entity().attributes().size(), Field());
  o.toOne_.assign(o.entity().toOneCount(), ManagedObjectID());
  o.flags_ |= ManagedObject::kLoaded | ManagedObject::kGone;
  return false;
}

void ManagedObjectContext::fulfillFaults(const std::vector<ManagedObjectPtr>& objects) {
  std::vector<ManagedObjectID> ids;
  std::unordered_map<ManagedObjectID, ManagedObject*, ManagedObjectIDHash> byId;
  for (const auto& o : objects) {
    if (o && !(o->flags_ & ManagedObject::kLoaded)) {
      ids.push_back(o->id_);
      byId[o->id_] = o.get();
    }
  }
  if (ids.empty())
    return;
  auto rows = snapshotsFor(ids, true);
  if (rows) {
    for (auto& r : *rows) {
      auto it = byId.find(r.id);
      if (it == byId.end())
        continue;
      adoptRow(*it->second, std::move(r));
      it->second->awakeFromFetch();
    }
  }
  // Objects the batch brought no row for go one by one through fulfillFault, which tries once more
  // and marks those without a row as gone.
  for (auto& [id, o] : byId) {
    if (!(o->flags_ & ManagedObject::kLoaded))
      fulfillFault(*o);
  }
}

Result<std::vector<detail::ToManyMember>> ManagedObjectContext::membersFor(
    const ManagedObjectID& given,
    const RelationshipDescription& r,
    ListStamp* stamp) {
  const ManagedObjectID& owner = resolveAlias(given);
  if (auto o = liveObject(owner)) {
    if (auto& list = o->toMany_[r.slot]) {
      std::vector<detail::ToManyMember> out;
      out.reserve(list->members.size());
      for (size_t i = 0; i < list->members.size(); ++i) {
        out.push_back({list->members[i], r.ordered ? list->orders[i] : NAN});
      }
      if (stamp) {
        // The stamp names this state of the list, so that a child can later send only its changed
        // end. Zero means not yet stamped. A list stamped with 10 members and now 7 long vouches
        // for at most 7.
        if (list->stamp == 0) {
          list->stamp = detail::newListStamp();
          list->stampedPrefix = list->members.size();
        }
        *stamp = {list->stamp, std::min(list->stampedPrefix, list->members.size())};
      }
      return out;
    }
  }
  // Lists from further below name no list of this context: the caller hands its list whole.
  if (parent_) {
    refreshNames();
    Result<std::vector<detail::ToManyMember>> out = std::vector<detail::ToManyMember>();
    parent_->runSync([&] { out = parent_->membersFor(owner, r, nullptr); });
    if (out)
      nameAsHere(*out);
    return out;
  }
  auto store = rootStore();
  if (!store)
    return coreDataError(kPersistentStoreOperationError, "The context has no persistent store");
  return store->loadToMany(owner, r);
}

ManagedObject::ToMany* ManagedObjectContext::loadToMany(ManagedObject& o,
                                                        const RelationshipDescription& r) {
  auto& slot = o.toMany_[r.slot];
  if (slot)
    return slot.get();
  slot = std::make_unique<ManagedObject::ToMany>();
  // Ask below this context: the object itself has not loaded the list yet.
  Result<std::vector<detail::ToManyMember>> members = std::vector<detail::ToManyMember>();
  ListStamp base;
  bool fromStore = false;
  if (parent_) {
    refreshNames();
    parent_->runSync([&] { members = parent_->membersFor(o.id_, r, &base); });
    if (members)
      nameAsHere(*members);
  } else if (auto store = rootStore()) {
    members = store->loadToMany(resolveAlias(o.id_), r);
    fromStore = true;
  }
  if (members) {
    slot->members.reserve(members->size());
    for (const auto& m : *members) {
      slot->members.push_back(m.id);
      if (r.ordered)
        slot->orders.push_back(m.order);
    }
    // A root's list is the stored one; a child's follows its parent's as far as that is stamped.
    slot->baseStamp = base.stamp;
    slot->basePrefix = fromStore ? slot->members.size() : std::min(base.prefix, members->size());
    // Counts the leading keys that strictly rise, which assignOrders may then leave alone. Keys 1,
    // 2, 5, 4 give 3, and a NAN ends the run because it compares false.
    double prev = -std::numeric_limits<double>::infinity();
    size_t rising = 0;
    while (rising < slot->orders.size() && slot->orders[rising] > prev)
      prev = slot->orders[rising++];
    slot->risingPrefix = rising;
  }
  noteTemporaryReferences(o);
  return slot.get();
}

}  // namespace platform::coredata
