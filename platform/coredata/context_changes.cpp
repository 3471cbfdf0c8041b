/*
 * Records inserts, updates, deletions and relationship edits in a managed object context, and can
 * discard them again. One list holds the objects with changes to save, another set holds what
 * observers have still to be told; flags on each object keep it from being listed twice, so lists
 * and flags must change together. An edit marks its object, notes the change and, on the main
 * queue, schedules the report. Relationship edits also update the other side, calling one another
 * with inverse maintenance off so that the exchange ends.
 */
#include "platform/coredata/managed_object_context.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "platform/coredata/detail/pending_changes.h"
#include "platform/coredata/detail/sqlite_store.h"
#include "platform/foundation/run_loop.h"

namespace platform::coredata {

using detail::Field;
using detail::RowState;

namespace {

bool sameId(const ManagedObjectID& a, const ManagedObjectID& b) {
  return a == b;
}

}  // namespace

void ManagedObjectContext::noteChange(int kind, const ManagedObjectPtr& o) {
  // Each kind has its own bit, shifted by the kind number, so the flag bits must follow the order
  // of the kinds. One object can wait in several lists, but once in each.
  const auto noted = static_cast<std::uint16_t>(ManagedObject::kNotedInserted << kind);
  if (!(o->flags_ & noted)) {
    o->flags_ |= noted;
    pending_[kind].push_back(o);
  }
  scheduleProcessing();
}

void ManagedObjectContext::dropPending() {
  for (auto& list : pending_) {
    for (const auto& o : list)
      o->flags_ &= ~ManagedObject::kNoted;
    list.clear();
  }
}

void ManagedObjectContext::scheduleProcessing() {
  // A main-queue context used straight from the main thread reports at the end of the event.
  if (processingScheduled_ || performDepth_ > 0 || type_ != ConcurrencyType::MainQueue ||
      !isMainThread()) {
    return;
  }
  processingScheduled_ = true;
  // Weak, so a queued report does not keep the context alive.
  std::weak_ptr<ManagedObjectContext> weak =
      std::static_pointer_cast<ManagedObjectContext>(shared_from_this());
  RunLoop::main().post([weak] {
    if (auto s = weak.lock())
      s->processPendingChanges();
  });
}

// dirtyIndex counts the attributes first and then the to-one slots: with 3 attributes, to-one slot
// 1 is index 4. To-many edits pass -1 because the list has a dirty flag of its own. An insertion
// still waiting to be reported needs no extra update note.
void ManagedObjectContext::markChanged(ManagedObject& o, int dirtyIndex) {
  if (dirtyIndex >= 0) {
    size_t n = o.entity().attributes().size() + o.entity().toOneCount();
    // The bits are allocated on the first change, so an empty dirty_ means that nothing is dirty.
    if (o.dirty_.size() < n)
      o.dirty_.resize(n);
    o.dirty_[dirtyIndex] = true;
  }
  auto self = std::static_pointer_cast<ManagedObject>(o.shared_from_this());
  if (!(o.flags_ & ManagedObject::kInChangeList)) {
    o.flags_ |= ManagedObject::kInChangeList;
    changed_.push_back(self);
  }
  // An inserted object is not marked updated as well, which keeps it out of updatedObjects.
  if (!(o.flags_ & (ManagedObject::kInserted | ManagedObject::kUpdated))) {
    o.flags_ |= ManagedObject::kUpdated;
  }
  // An inserted object whose insertion was already reported reports later changes
  // as updates, so observers (results controllers) see its new values.
  if (!(o.flags_ & ManagedObject::kInserted) || !(o.flags_ & ManagedObject::kNotedInserted))
    noteChange(detail::kPendingUpdated, self);
}

// Returns null when there is no coordinator, or when the entity is unknown or abstract.
ManagedObjectPtr ManagedObjectContext::insertNewObject(std::string_view entityName) {
  checkQueue("ManagedObjectContext::insertNewObject");
  auto coordinator = persistentStoreCoordinator();
  if (!coordinator)
    return nullptr;
  const EntityDescription* e = coordinator->managedObjectModel().entityNamed(entityName);
  if (!e || e->isAbstract())
    return nullptr;
  auto o = registerObject(ManagedObjectID::makeTemporary(e));
  o->fields_.clear();
  // One field per attribute, in the same order, since slots index both. An attribute without a
  // usable default gets an empty field.
  for (const auto& a : e->attributes()) {
    auto f = detail::fieldFromValue(a, a.defaultValue);
    o->fields_.push_back(f ? *f : Field());
  }
  o->toOne_.assign(e->toOneCount(), ManagedObjectID());
  // An empty list, not null: null stands for a list not loaded yet, and a new object has no stored
  // members to load.
  for (auto& l : o->toMany_)
    l = std::make_unique<ManagedObject::ToMany>();
  // Marked as loaded, so it is not treated as a fault. The change-list flag is set together with
  // the push below.
  o->flags_ = ManagedObject::kLoaded | ManagedObject::kInserted | ManagedObject::kInChangeList;
  changed_.push_back(o);
  noteChange(detail::kPendingInserted, o);
  // Called last, when the object is registered and filled and its hook can already set values.
  o->awakeFromInsert();
  return o;
}

namespace {

// Whether an object of the change list has a change to save (one inserted and deleted again
// has none).
bool savesAChange(const ManagedObject& o) {
  return o.hasChanges() && !(o.isInserted() && o.isDeleted());
}

// The objects of a change list that pass a test, in the order they changed.
template <typename Pred>
std::vector<ManagedObjectPtr> changedWhere(const std::vector<ManagedObjectPtr>& changed,
                                           Pred pred) {
  std::vector<ManagedObjectPtr> out;
  for (const auto& o : changed) {
    if (pred(*o))
      out.push_back(o);
  }
  return out;
}

}  // namespace

bool ManagedObjectContext::hasChanges() const {
  // Some deletions are held as IDs without an object, so changed_ alone does not show them.
  return deletedAsIDCount() > 0 ||
         std::any_of(changed_.begin(), changed_.end(),
                     [](const ManagedObjectPtr& o) { return savesAChange(*o); });
}

std::vector<ManagedObjectPtr> ManagedObjectContext::changedObjects() const {
  return changedWhere(changed_, savesAChange);
}

std::vector<ManagedObjectPtr> ManagedObjectContext::insertedObjects() const {
  // An object inserted and then deleted appears in none of the inserted, updated and deleted
  // lists.
  return changedWhere(changed_,
                      [](const ManagedObject& o) { return o.isInserted() && !o.isDeleted(); });
}

std::vector<ManagedObjectPtr> ManagedObjectContext::updatedObjects() const {
  return changedWhere(changed_,
                      [](const ManagedObject& o) { return o.isUpdated() && !o.isDeleted(); });
}

std::vector<ManagedObjectPtr> ManagedObjectContext::deletedObjects() const {
  // Deletions held as IDs have no object to return, so they are materialized first; that alters
  // the context, hence the const_cast.
  if (deletedAsIDCount() > 0)
    const_cast<ManagedObjectContext*>(this)->materializeDeletedIDs();
  return changedWhere(changed_,
                      [](const ManagedObject& o) { return o.isDeleted() && !o.isInserted(); });
}

// Points o at target and, if asked, repairs the other side. In a one-to-one pair where A moves
// from X to Y and Y belonged to B, X loses A, B loses Y, and Y gets A. An empty target only clears
// the reference.
void ManagedObjectContext::setToOne(ManagedObject& o,
                                    const RelationshipDescription& r,
                                    const ManagedObjectID& target,
                                    bool maintainInverse) {
  // Must come first: a fault has no to-one slots to read or write.
  fulfillFault(o);
  ManagedObjectID old = o.toOne_[r.slot];
  // An unchanged target returns before anything is marked dirty.
  if (sameId(old, target))
    return;
  o.toOne_[r.slot] = target;
  if (target.isTemporaryID())
    noteTemporaryHolder(o);
  markChanged(o, static_cast<int>(o.entity().attributes().size()) + r.slot);
  if (!maintainInverse || !r.inverseRelationship)
    return;
  const RelationshipDescription& inv = *r.inverseRelationship;
  if (old) {
    auto prev = objectWithID(old);
    if (fulfillFault(*prev) && !prev->isDeleted()) {
      if (inv.toMany) {
        removeMember(*prev, inv, o.id_, false);
      } else if (sameId(prev->toOne_[inv.slot], o.id_)) {
        setToOne(*prev, inv, ManagedObjectID(), false);
      }
    }
  }
  if (target) {
    auto t = objectWithID(target);
    fulfillFault(*t);
    if (inv.toMany) {
      // SIZE_MAX appends the member at the end.
      insertMember(*t, inv, o, SIZE_MAX, false);
    } else {
      ManagedObjectID partner = t->toOne_[inv.slot];
      if (partner && !sameId(partner, o.id_)) {
        auto p = objectWithID(partner);
        // The former partner is cleared only while it still refers to this target.
        if (fulfillFault(*p) && sameId(p->toOne_[r.slot], target))
          setToOne(*p, r, ManagedObjectID(), false);
      }
      setToOne(*t, inv, o.id_, false);
    }
  }
}

// Inserts member at index, or appends it for SIZE_MAX without checking whether it is listed. With
// inverse maintenance on, the member must be loaded, because its to-one slot is read directly.
void ManagedObjectContext::insertMember(ManagedObject& owner,
                                        const RelationshipDescription& r,
                                        ManagedObject& member,
                                        size_t index,
                                        bool maintainInverse) {
  auto* list = loadToMany(owner, r);
  if (index != SIZE_MAX) {
    // Explicit position: move the member when it is listed already.
    auto it = std::find(list->members.begin(), list->members.end(), member.id_);
    if (it != list->members.end()) {
      size_t at = static_cast<size_t>(it - list->members.begin());
      if (at == index)
        return;
      // Removed before the insertion, so index counts positions without the member: moving A to 2
      // in [A, B, C] leaves [B, C] and then gives [B, C, A].
      list->members.erase(it);
      list->erased(at);
      if (r.ordered)
        list->orders.erase(list->orders.begin() + static_cast<long>(at));
    }
  }
  // An index past the end is clamped and appends.
  size_t at = std::min(index, list->members.size());
  list->members.insert(list->members.begin() + static_cast<long>(at), member.id_);
  list->inserted(at, member.id_.isTemporaryID());
  if (member.id_.isTemporaryID())
    noteTemporaryHolder(owner);
  // orders runs parallel to members in an ordered relationship, so the new member takes an entry
  // at the same place.
  if (r.ordered)
    list->orders.insert(list->orders.begin() + static_cast<long>(at), NAN);
  list->dirty = true;
  markChanged(owner, -1);
  if (!maintainInverse || !r.inverseRelationship)
    return;
  const RelationshipDescription& inv = *r.inverseRelationship;
  ManagedObjectID prevOwner = member.toOne_[inv.slot];
  // The member leaves its former owner's list first, or it would be listed under two owners.
  if (prevOwner && !sameId(prevOwner, owner.id_)) {
    auto p = objectWithID(prevOwner);
    if (fulfillFault(*p))
      removeMember(*p, r, member.id_, false);
  }
  setToOne(member, inv, owner.id_, false);
}

void ManagedObjectContext::removeMember(ManagedObject& owner,
                                        const RelationshipDescription& r,
                                        const ManagedObjectID& memberId,
                                        bool maintainInverse) {
  auto* list = loadToMany(owner, r);
  // Searches from the back and removes the last occurrence: for A in [A, B, A], rend minus it is
  // 3, so position 2 goes.
  auto it = std::find(list->members.rbegin(), list->members.rend(), memberId);
  // A member that is not listed leaves the owner unmarked.
  if (it == list->members.rend())
    return;
  size_t at = static_cast<size_t>(list->members.rend() - it) - 1;
  list->members.erase(list->members.begin() + static_cast<long>(at));
  list->erased(at);
  if (r.ordered)
    list->orders.erase(list->orders.begin() + static_cast<long>(at));
  list->dirty = true;
  markChanged(owner, -1);
  if (!maintainInverse || !r.inverseRelationship)
    return;
  auto m = objectWithID(memberId);
  // The member may already point to another owner; then its reference stays.
  if (fulfillFault(*m) && sameId(m->toOne_[r.inverseRelationship->slot], owner.id_)) {
    setToOne(*m, *r.inverseRelationship, ManagedObjectID(), false);
  }
}

// Collects, per owner and relationship, the members that a bulk delete takes out of to-many lists.
// deleteObjects then rewrites each list once, where one removal at a time would shift the
// remaining entries again and again.
struct ManagedObjectContext::ListLeaves {
  struct Owner {
    ManagedObjectPtr object;  // null: gone, its list is not touched
    const RelationshipDescription* list;
    std::vector<ManagedObjectID> members;
  };
  std::vector<Owner> owners;

  // The member leaves the owner's list, as removeMember would now: not when the owner is gone or
  // deleted already.
  void add(ManagedObjectContext& context,
           const ManagedObjectID& owner,
           const RelationshipDescription& list,
           const ManagedObjectID& member) {
    // A series' rows name one owner: the last one is almost always it.
    auto it = std::find_if(owners.rbegin(), owners.rend(), [&](const Owner& o) {
      return o.list == &list && o.object && sameId(o.object->id_, context.resolveAlias(owner));
    });
    if (it == owners.rend()) {
      auto t = context.objectWithID(owner);
      if (!context.fulfillFault(*t))
        return;
      owners.push_back({std::move(t), &list, {}});
      // Taken anew, because push_back can move the vector and invalidate iterators.
      it = owners.rbegin();
    }
    // Tested for each member, since an owner can be deleted between two calls.
    if (!it->object->isDeleted())
      it->members.push_back(member);
  }
};

bool ManagedObjectContext::owns(const ManagedObject& o) const {
  // Compares the owners of the references: no count is taken, as context() would.
  const std::weak_ptr<const Object> self = weak_from_this();
  // Two weak pointers share an owner when neither orders before the other.
  return !o.context_.owner_before(self) && !self.owner_before(o.context_);
}

void ManagedObjectContext::deleteObject(const ManagedObjectPtr& object) {
  checkQueue("ManagedObjectContext::deleteObject");
  if (!object || object->context() != this || object->isDeleted())
    return;
  // Without a collector, each affected list is updated at once.
  deleteRecursive(object);
}

// Works in two passes: first every object is deleted and the list removals are gathered, then each
// affected list is compacted once.
void ManagedObjectContext::deleteObjects(const std::vector<ManagedObjectPtr>& objects) {
  checkQueue("ManagedObjectContext::deleteObjects");
  ListLeaves leaves;
  changed_.reserve(changed_.size() + objects.size());
  pending_[detail::kPendingDeleted].reserve(pending_[detail::kPendingDeleted].size() +
                                            objects.size());
  for (const auto& o : objects) {
    // Also skips duplicates in the input and objects that an earlier cascade has deleted.
    if (o && owns(*o) && !o->isDeleted())
      deleteRecursive(o, &leaves);
  }
  for (auto& owner : leaves.owners) {
    if (owner.members.empty())
      continue;
    ManagedObject* t = owner.object.get();
    const RelationshipDescription& r = *owner.list;
    auto* list = loadToMany(*t, r);
    // Each deleted member leaves once, its last place, as removeMember takes it. Members deleted
    // from the back (a series emptied) are found in one walk; any other order is looked up.
    const auto& members = list->members;
    std::vector<bool> drop(members.size(), false);
    size_t next = 0;
    // Matches the deleted members in the order of deletion while walking back. For [A, B, C] with
    // C, then B deleted, one walk finds both; with B, then C, it ends with C unmatched.
    for (size_t i = members.size(); i-- > 0 && next < owner.members.size();) {
      if (sameId(members[i], owner.members[next])) {
        drop[i] = true;
        ++next;
      }
    }
    if (next < owner.members.size()) {
      // The partial matches are discarded before the lookup. Erasing each ID when found marks only
      // its last occurrence.
      drop.assign(members.size(), false);
      std::unordered_set<ManagedObjectID, ManagedObjectIDHash> leaving(owner.members.begin(),
                                                                       owner.members.end());
      for (size_t i = members.size(); i-- > 0 && !leaving.empty();)
        drop[i] = leaving.erase(members[i]) > 0;
    }
    // first is the lowest position dropped, before the number dropped within the permanent prefix.
    size_t first = SIZE_MAX, before = 0;
    for (size_t i = 0; i < drop.size(); ++i) {
      if (!drop[i])
        continue;
      first = std::min(first, i);
      if (i < list->permanentPrefix)
        ++before;
    }
    // Nothing was listed, so the owner is not marked as changed.
    if (first == SIZE_MAX)
      continue;
    // Closes the gaps in place, keeping the order. Dropping positions 1 and 3 of [A, B, C, D]
    // moves C to 1 and cuts the list to [A, C]; orders moves in step.
    size_t out = first;
    for (size_t i = first; i < list->members.size(); ++i) {
      if (drop[i])
        continue;
      list->members[out] = list->members[i];
      if (r.ordered)
        list->orders[out] = list->orders[i];
      ++out;
    }
    list->members.resize(out);
    if (r.ordered)
      list->orders.resize(out);
    // With a prefix of 3 in that example, only position 1 lies inside it, so it shrinks to 2.
    list->permanentPrefix -= before;
    list->touched(first);
    list->dirty = true;
    markChanged(*t, -1);
  }
}

void ManagedObjectContext::deleteRecursive(const ManagedObjectPtr& o, ListLeaves* leaves) {
  // The relationships must be loaded before the delete rules can follow them.
  fulfillFault(*o);
  // Set before the relationships are walked, so a cascade that leads back here finds the object
  // deleted and stops.
  o->flags_ |= ManagedObject::kDeleted;
  if (!(o->flags_ & ManagedObject::kInChangeList)) {
    o->flags_ |= ManagedObject::kInChangeList;
    changed_.push_back(o);
  }
  noteChange(detail::kPendingDeleted, o);
  for (const auto& r : o->entity().relationships()) {
    // These two rules leave the objects on the other side untouched.
    if (r.deleteRule == DeleteRule::Deny || r.deleteRule == DeleteRule::NoAction)
      continue;
    // A copy of the IDs, because the calls below can change lists during the loop. The object's
    // own references stay; only the other side is edited.
    std::vector<ManagedObjectID> targets;
    if (r.toMany) {
      targets = loadToMany(*o, r)->members;
    } else if (o->toOne_[r.slot]) {
      targets.push_back(o->toOne_[r.slot]);
    }
    // Leaving a list: gathered, the list is updated once.
    if (leaves && !r.toMany && r.deleteRule == DeleteRule::Nullify && r.inverseRelationship &&
        r.inverseRelationship->toMany) {
      if (!targets.empty())
        leaves->add(*this, targets.front(), *r.inverseRelationship, o->id_);
      continue;
    }
    for (const auto& id : targets) {
      auto t = objectWithID(id);
      // Targets that cannot be loaded or are already deleted need no update.
      if (!fulfillFault(*t) || t->isDeleted())
        continue;
      if (r.deleteRule == DeleteRule::Cascade) {
        deleteRecursive(t, leaves);
      } else if (r.inverseRelationship) {
        const auto& inv = *r.inverseRelationship;
        if (inv.toMany) {
          removeMember(*t, inv, o->id_, false);
        } else if (sameId(t->toOne_[inv.slot], o->id_)) {
          setToOne(*t, inv, ManagedObjectID(), false);
        }
      }
    }
  }
}

// Detaches every living object and empties the context, unsaved changes included. Objects still
// held by callers are marked gone and no longer belong to a context.
void ManagedObjectContext::reset() {
  checkQueue("ManagedObjectContext::reset");
  for (auto& [id, w] : registry_) {
    // The registry holds weak references; an object nobody uses any more is skipped.
    auto o = w.lock();
    if (!o)
      continue;
    o->willTurnIntoFault();
    o->context_.reset();
    o->markGone();
    o->didTurnIntoFault();
  }
  registry_.clear();
  aliases_.clear();
  namedHere_.clear();
  storedAs_.clear();
  handedTemporaries_.clear();
  namesSeen_ = 0;
  temporaryHolders_.clear();
  keptSaved_.clear();
  changed_.clear();
  dropDeletedIDs();
  dropPending();
  // Posted last, so observers find the context already empty; one notice covers all objects.
  NotificationCenter::defaultCenter().post(kManagedObjectContextObjectsDidChangeNotification,
                                           std::static_pointer_cast<Object>(shared_from_this()),
                                           Value::dictionary({{kInvalidatedAllObjectsKey, true}}));
}

// Discards unsaved changes: inserted objects are gone for good, the others become faults again.
void ManagedObjectContext::rollback() {
  // Their rows were never touched here.
  dropDeletedIDs();
  // The copy keeps the objects alive and can be walked while changed_ is emptied.
  auto changed = changed_;
  for (const auto& o : changed) {
    if (o->isInserted()) {
      registry_.erase(o->id_);
      o->markGone();
      o->context_.reset();
    }
  }
  changed_.clear();
  for (const auto& o : changed) {
    if (o->flags_ & ManagedObject::kGone)
      continue;
    // Cleared before the refresh, which would otherwise search changed_ for each object.
    o->flags_ &=
        ~(ManagedObject::kUpdated | ManagedObject::kDeleted | ManagedObject::kInChangeList);
    o->dirty_.clear();
    refreshObject(o, false);
  }
  // Lists of unchanged objects may hold members that were inserted and are now gone.
  for (auto& [id, w] : registry_) {
    if (auto o = w.lock()) {
      for (auto& l : o->toMany_)
        l.reset();
    }
  }
  dropPending();
}

// Without merging, turns the object into a fault and drops its unsaved changes. With merging,
// loads the stored values under the changes made here. Inserted objects are ignored, as they have
// no stored row.
void ManagedObjectContext::refreshObject(const ManagedObjectPtr& o, bool mergeChanges) {
  if (!o || o->context() != this || o->isInserted())
    return;
  // A deletion taken from a child leaves the object a fault: there is nothing to merge into it.
  if (mergeChanges && o->isDeleted() && !(o->flags_ & ManagedObject::kLoaded))
    return;
  if (!mergeChanges || !(o->flags_ & ManagedObject::kLoaded)) {
    if (o->flags_ & ManagedObject::kInChangeList) {
      changed_.erase(std::remove(changed_.begin(), changed_.end(), o), changed_.end());
    }
    o->willTurnIntoFault();
    // Keeps only the noted bits, because the object can still be waiting in the pending lists; the
    // deleted and updated marks go.
    o->flags_ &= ManagedObject::kNoted;
    o->fields_.clear();
    o->toOne_.clear();
    o->dirty_.clear();
    for (auto& l : o->toMany_)
      l.reset();
    o->didTurnIntoFault();
    return;
  }
  auto rows = snapshotsFor({o->id_}, true);
  // Without a row the object keeps its present values.
  if (!rows || rows->empty())
    return;
  RowState& row = rows->front();
  size_t nAttr = o->entity().attributes().size();
  // dirty_ can be shorter than the index or empty; missing entries count as unchanged.
  auto isDirty = [&](size_t i) { return i < o->dirty_.size() && o->dirty_[i]; };
  for (size_t s = 0; s < row.attributes.size() && s < o->fields_.size(); ++s) {
    if (!isDirty(s))
      o->fields_[s] = row.attributes[s];
  }
  for (size_t s = 0; s < row.toOne.size() && s < o->toOne_.size(); ++s) {
    // The to-one bits follow the attribute bits, as in markChanged.
    if (!isDirty(nAttr + s))
      o->toOne_[s] = row.toOne[s];
  }
  for (auto& l : o->toMany_) {
    // An unchanged list is dropped and loaded again when next used; a list edited here is kept
    // whole.
    if (l && !l->dirty)
      l.reset();
  }
  noteTemporaryReferences(*o);
}

}  // namespace platform::coredata
