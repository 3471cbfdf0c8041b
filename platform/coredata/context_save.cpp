/*
 * Checks a context's pending changes, gathers them into one change set and passes it one level
 * down. A save validates before it announces anything, then either applies the set to the parent
 * on the parent's queue or, at the root, writes rows and position keys to the store. After a store
 * write, temporary IDs are replaced by permanent ones in live objects and in the change set, then
 * the change flags are cleared and observers told. The same remapping serves requests for
 * permanent IDs ahead of a save, which ask the parent first so that both agree on the ID of a row.
 */
#include "platform/coredata/managed_object_context.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <unordered_set>

#include "platform/coredata/detail/change_set.h"
#include "platform/coredata/detail/id_remap.h"
#include "platform/coredata/detail/pending_changes.h"
#include "platform/coredata/detail/sqlite_store.h"

// GCC 12 reports moves of Value's variant as possibly uninitialized (a known false positive).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace platform::coredata {

using detail::ChangeSet;
using detail::ObjectChange;

// Stops at the first violation, before anything has been handed on. A deleted object is checked
// only against its Deny relationships, so its empty attributes do not matter; the others are
// checked for required attributes and to-ones.
Status ManagedObjectContext::validate(const std::vector<ManagedObjectPtr>& changed) const {
  for (const auto& o : changed) {
    const auto& e = o->entity();
    if (o->isDeleted()) {
      for (const auto& r : e.relationships()) {
        if (r.deleteRule != DeleteRule::Deny)
          continue;
        std::vector<ManagedObjectID> targets;
        if (r.toMany) {
          targets = const_cast<ManagedObjectContext*>(this)->loadToMany(*o, r)->members;
        } else if (o->toOne_[r.slot]) {
          targets.push_back(o->toOne_[r.slot]);
        }
        for (const auto& id : targets) {
          auto t = liveObject(id);
          // A Deny target stands in the way unless it is going too, either as a live deleted
          // object or as an ID kept for deletion.
          if ((!t || !t->isDeleted()) && !deletedAsID(id)) {
            return coreDataError(kValidationRelationshipDeniedDeleteError,
                                 "The " + e.name() + " cannot be deleted while its relationship '" +
                                     r.name + "' is not empty");
          }
        }
      }
      continue;
    }
    for (const auto& a : e.attributes()) {
      if (!a.optional && detail::isNull(o->fields_[a.slot])) {
        return coreDataError(kValidationMissingMandatoryPropertyError,
                             "The attribute '" + a.name + "' of " + e.name() + " is required");
      }
    }
    for (const auto& r : e.relationships()) {
      if (!r.optional && !r.toMany && !o->toOne_[r.slot]) {
        return coreDataError(kValidationMissingMandatoryPropertyError,
                             "The relationship '" + r.name + "' of " + e.name() + " is required");
      }
    }
  }
  return {};
}

// Describes an inserted object in full, an updated one by its dirty slots and a deleted one by its
// ID alone. With a parent it has to run on the parent's queue, since it asks which part of a list
// the parent still holds. The stamps collected in handed are for save to put on the lists once the
// parent has taken the changes.
std::shared_ptr<ChangeSet> ManagedObjectContext::collectChanges(
    const std::vector<ManagedObjectPtr>& changed,
    const ManagedObjectContext* parent,
    std::vector<std::pair<ManagedObject::ToMany*, std::uint64_t>>* handed) const {
  auto cs = std::make_shared<ChangeSet>();
  // Sized exactly: a save's handful of changes then stays among the allocator's small blocks.
  size_t nInserted = 0, nUpdated = 0, nDeleted = 0;
  for (const auto& o : changed)
    ++(o->isDeleted() ? nDeleted : o->isInserted() ? nInserted : nUpdated);
  cs->inserted.reserve(nInserted);
  cs->updated.reserve(nUpdated);
  cs->deleted.reserve(nDeleted + (parent ? 0 : deletedAsIDCount()));
  for (const auto& o : changed) {
    if (o->isDeleted()) {
      cs->deleted.push_back(o->id_);
      continue;
    }
    const auto& e = o->entity();
    bool all = o->isInserted();
    ObjectChange oc;
    oc.id = o->id_;
    size_t nAttr = e.attributes().size();
    if (all) {
      oc.attributeSlots.reserve(nAttr);
      oc.attributeValues.reserve(nAttr);
    }
    for (const auto& a : e.attributes()) {
      if (all || (static_cast<size_t>(a.slot) < o->dirty_.size() && o->dirty_[a.slot])) {
        oc.attributeSlots.push_back(a.slot);
        oc.attributeValues.push_back(o->fields_[a.slot]);
      }
    }
    for (const auto& r : e.relationships()) {
      if (r.toMany) {
        auto* l = o->toMany_[r.slot].get();
        if (!l || !(all || l->dirty))
          continue;
        detail::ListChange lc;
        lc.slot = r.slot;
        lc.ordered = r.ordered;
        size_t n = l->members.size();
        if (!all) {
          // Only the end past the shared front is sent if the receiver still has that front. With
          // 100 members, basePrefix 98 and permanentPrefix 99, kept is 98, two members travel, and
          // the permanent front becomes 1, counted within the shortened list. If the parent
          // declines, the whole list goes.
          size_t kept = std::min(l->basePrefix, n);
          if (!parent || parent->takesListRest(o->id_, r.slot, l->baseStamp, kept)) {
            lc.kept = kept;
            lc.base = l->baseStamp;
          }
        }
        lc.members.assign(l->members.begin() + static_cast<long>(lc.kept), l->members.end());
        if (r.ordered)
          lc.orders.assign(l->orders.begin() + static_cast<long>(lc.kept), l->orders.end());
        size_t permanent = std::min(l->permanentPrefix, n);
        lc.permanentPrefix = permanent > lc.kept ? permanent - lc.kept : 0;
        if (parent) {
          lc.stamp = detail::newListStamp();
          if (handed)
            handed->emplace_back(l, lc.stamp);
        }
        oc.lists.push_back(std::move(lc));
      } else if (all || (nAttr + r.slot < o->dirty_.size() && o->dirty_[nAttr + r.slot])) {
        // The dirty bits of to-ones follow those of the attributes: with 5 attributes, to-one slot
        // 2 is bit 7. A slot past the end of dirty_ counts as unchanged.
        oc.toOneSlots.push_back(r.slot);
        oc.toOneValues.push_back(o->toOne_[r.slot]);
      }
    }
    (all ? cs->inserted : cs->updated).push_back(std::move(oc));
  }
  return cs;
}

namespace {

using detail::IdMap;
using detail::remap;

// Remaps the members past a list's known-permanent front and moves that front up to the first
// member still temporary. Answers whether one is.
bool remapListTail(const IdMap& map,
                   std::vector<ManagedObjectID>& members,
                   size_t& permanentPrefix) {
  permanentPrefix = detail::remapMembersFrom(map, members, permanentPrefix);
  return permanentPrefix < members.size();
}

// Position keys for an ordered list from `from` on (the keys before it are stored and rise):
// members whose stored key still rises keep it; the others get keys between their neighbours,
// so appending writes only the new rows. Answers where the keys in out start: `from`, or 0 when
// the keys were too close together and the whole list was numbered again.
size_t assignOrders(const std::vector<double>& old, size_t from, std::vector<double>& out) {
  size_t n = old.size() - from;
  out.assign(n, NAN);
  std::vector<bool> keep(n, false);
  const bool hasFront = from > 0;
  const double front = hasFront ? old[from - 1] : 0;
  double prev = hasFront ? front : -std::numeric_limits<double>::infinity();
  // A key is kept when it is above the last one kept. From 1, 5, 2, 3 with from at 0, the keys 1
  // and 5 stay, and the last two members become 6 and 7 in the second pass.
  for (size_t i = 0; i < n; ++i) {
    if (!std::isnan(old[from + i]) && old[from + i] > prev) {
      keep[i] = true;
      out[i] = prev = old[from + i];
    }
  }
  for (size_t i = 0; i < n;) {
    if (keep[i]) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < n && !keep[j])
      ++j;
    size_t len = j - i;
    bool hasLo = i > 0 || hasFront, hasHi = j < n;
    double lo = i > 0 ? out[i - 1] : front, hi = hasHi ? out[j] : 0;
    if (!hasLo && !hasHi) {
      for (size_t k = 0; k < len; ++k)
        out[i + k] = static_cast<double>(k + 1);
    } else if (!hasLo) {
      // Nothing lies before the run, so its keys count up to the one after it: two members in
      // front of key 4 get 2 and 3. Keys may reach zero and below this way.
      for (size_t k = 0; k < len; ++k)
        out[i + k] = hi - static_cast<double>(len - k);
    } else if (!hasHi) {
      for (size_t k = 0; k < len; ++k)
        out[i + k] = lo + static_cast<double>(k + 1);
    } else {
      // Spreads the run evenly inside the gap: one member between 2 and 3 gets 2.5. Splitting the
      // same gap again and again exhausts the precision of a double, so each key is checked to lie
      // strictly between its neighbours.
      double stepSize = (hi - lo) / static_cast<double>(len + 1);
      bool room = stepSize > 0;
      for (size_t k = 0; k < len && room; ++k) {
        out[i + k] = lo + stepSize * static_cast<double>(k + 1);
        room = out[i + k] > (k ? out[i + k - 1] : lo) && out[i + k] < hi;
      }
      if (!room) {
        // Keys too close together: renumber the whole list.
        out.resize(old.size());
        for (size_t k = 0; k < out.size(); ++k)
          out[k] = static_cast<double>(k + 1);
        return 0;
      }
    }
    i = j;
  }
  return from;
}

}  // namespace

// Pushes the changes one level only: a child's save leaves them in the parent until that is saved
// itself. On an error from validation or the store the changes remain pending, so a later save
// takes them up again.
Status ManagedObjectContext::save() {
  checkQueue("ManagedObjectContext::save");
  processPendingChanges();
  // Whoever is told of the saved objects gets every deleted one.
  if (deletedAsIDCount() > 0 &&
      NotificationCenter::defaultCenter().hasObservers(kManagedObjectContextDidSaveNotification,
                                                       static_cast<const Object*>(this))) {
    materializeDeletedIDs();
  }
  auto changed = changedObjects();
  if (changed.empty() && deletedAsIDCount() == 0) {
    clearChanges();
    return {};
  }
  if (auto st = validate(changed); !st)
    return st;
  auto self = std::static_pointer_cast<ManagedObjectContext>(shared_from_this());
  NotificationCenter::defaultCenter().post(kManagedObjectContextWillSaveNotification, self);
  // Noted per object, in the same order as changed, because clearChanges wipes the inserted and
  // updated flags before postDidSave sorts the objects by kind.
  std::vector<std::uint8_t> kinds;
  kinds.reserve(changed.size());
  for (const auto& o : changed) {
    o->willSave();
    kinds.push_back(o->isDeleted()    ? detail::kPendingDeleted
                    : o->isInserted() ? detail::kPendingInserted
                                      : detail::kPendingUpdated);
  }

  if (parent_) {
    std::shared_ptr<ChangeSet> cs;
    std::vector<std::pair<ManagedObject::ToMany*, std::uint64_t>> handed;
    parent_->runSync([&] {
      // Collected on the parent's queue while this context waits, so a list goes as its changed
      // end exactly when the parent still holds the rest.
      cs = collectChanges(changed, parent_.get(), &handed);
      parent_->applyChanges(*cs, true);
      if (parent_->performDepth_ == 0)
        parent_->processPendingChanges();
    });
    // Each list now builds on the stamp it was sent under, so that the next collectChanges can
    // name that state to the parent.
    for (auto& [list, stamp] : handed)
      list->baseStamp = stamp;
    // Rows handed down by temporary IDs: once stored, below names them by permanent ones.
    for (const auto& oc : cs->inserted) {
      if (oc.id.isTemporaryID())
        handedTemporaries_.insert(oc.id);
    }
    if (!handedTemporaries_.empty()) {
      for (const auto& id : cs->deleted)
        handedTemporaries_.erase(id);
    }
    clearChanges();
    for (const auto& o : changed)
      o->didSave();
    postDidSave(cs, changed, kinds);
    return {};
  }

  auto store = rootStore();
  if (!store) {
    return coreDataError(kPersistentStoreSaveError,
                         "The context has no persistent store to save to");
  }
  auto cs = collectChanges(changed, nullptr, nullptr);
  std::vector<detail::RowChange> rows;
  rows.reserve(cs->inserted.size() + cs->updated.size() + cs->deleted.size() + deletedAsIDCount());
  std::vector<ManagedObjectID> insertTemps;
  insertTemps.reserve(cs->inserted.size());
  for (const auto& oc : cs->inserted) {
    // The rows keep pointers into the change set, so cs->inserted and cs->updated must not grow
    // until apply has returned.
    rows.push_back({detail::RowChange::Kind::Insert, oc.id, &oc});
    insertTemps.push_back(oc.id);
  }
  for (const auto& oc : cs->updated) {
    // An object with only list changes has no value of its own to write; new positions of its
    // members travel in orders.
    if (oc.attributeSlots.empty() && oc.toOneSlots.empty())
      continue;
    rows.push_back({detail::RowChange::Kind::Update, oc.id, &oc});
  }
  for (const auto& id : cs->deleted) {
    if (!id.isTemporaryID())
      rows.push_back({detail::RowChange::Kind::Delete, id, nullptr});
  }
  // Deletions kept as IDs (all permanent), in the order they came.
  forEachDeletedID([&](const ManagedObjectID& id) {
    rows.push_back({detail::RowChange::Kind::Delete, id, nullptr});
    cs->deleted.push_back(id);
  });
  // New position keys, from the first member whose key is not yet stored in order.
  struct NewKeys {
    ManagedObject::ToMany* list;
    const RelationshipDescription* relationship;
    size_t from;
    std::vector<double> keys;
  };
  std::vector<detail::OrderChange> orders;
  std::vector<NewKeys> newOrders;
  for (const auto& o : changed) {
    if (o->isDeleted())
      continue;
    for (const auto& r : o->entity().relationships()) {
      if (!r.ordered)
        continue;
      auto* l = o->toMany_[r.slot].get();
      if (!l || !l->dirty)
        continue;
      NewKeys k{l, &r, 0, {}};
      // The rising front is already stored in order and is skipped. With keys 1, 2 and NAN and a
      // risingPrefix of 2, from is 2, the new key is 3, and a single position change is written.
      k.from = assignOrders(l->orders, std::min(l->risingPrefix, l->orders.size()), k.keys);
      for (size_t i = 0; i < k.keys.size(); ++i) {
        if (!(k.keys[i] == l->orders[k.from + i]))
          orders.push_back({l->members[k.from + i], &r, k.keys[i]});
      }
      newOrders.push_back(std::move(k));
    }
  }
  std::vector<detail::OrderedList> lists;
  // Filled in a second pass because it points at the keys inside newOrders, whose elements move
  // while that vector still grows.
  lists.reserve(newOrders.size());
  for (const auto& k : newOrders)
    lists.push_back({k.relationship, &k.list->members, &k.list->orders, k.from, &k.keys});
  auto ids = store->apply(rows, orders, lists);
  if (!ids)
    return ids.error();

  // The keys enter the live lists only after the store has accepted them; after a failure the old
  // keys stand and the next attempt works them out afresh.
  for (auto& k : newOrders) {
    std::copy(k.keys.begin(), k.keys.end(), k.list->orders.begin() + static_cast<long>(k.from));
    k.list->risingPrefix = k.list->orders.size();
  }
  std::vector<std::pair<ManagedObjectID, ManagedObjectID>> remaps;
  // Relies on apply returning IDs in the order of the inserted rows. Objects that already had a
  // permanent ID, obtained earlier, need no remap.
  for (size_t i = 0; i < insertTemps.size() && i < ids->size(); ++i) {
    if (insertTemps[i].isTemporaryID())
      remaps.emplace_back(insertTemps[i], (*ids)[i]);
  }
  remapIDs(remaps);
  // The change set now names the rows by their permanent IDs.
  if (!remaps.empty()) {
    IdMap map(remaps.begin(), remaps.end());
    auto fix = [&](ManagedObjectID& id) { remap(map, id); };
    for (auto* list : {&cs->inserted, &cs->updated}) {
      for (auto& oc : *list) {
        fix(oc.id);
        for (auto& t : oc.toOneValues)
          fix(t);
        for (auto& l : oc.lists)
          remapListTail(map, l.members, l.permanentPrefix);
      }
    }
  }
  // The change set was collected before the keys were assigned, so its orders are taken again from
  // the live lists, starting at kept to match the members it carries. The lookup by permanent ID
  // works because remapIDs has already run.
  for (auto* list : {&cs->inserted, &cs->updated}) {
    for (auto& oc : *list) {
      auto o = oc.lists.empty() ? nullptr : liveObject(oc.id);
      for (auto& l : oc.lists) {
        if (!o || !o->toMany_[l.slot])
          continue;
        const auto& stored = o->toMany_[l.slot]->orders;
        l.orders.assign(stored.begin() + static_cast<long>(std::min(l.kept, stored.size())),
                        stored.end());
      }
    }
  }
  cs->remaps = std::move(remaps);
  dropDeletedIDs();
  // The objects a save updated are mostly saved again soon (a recording updates the same few every
  // few seconds): kept loaded until the next save, they are not read back from the file, and their
  // lists keep the position keys the file has.
  // A new row that a kept object names by a to-one is kept too: moving that to-one on (the last
  // point of a series) changes the row's inverse in the next save.
  keptSaved_.clear();
  std::vector<const ManagedObjectPtr*> newRows;
  for (const auto& o : changed) {
    if (o->isDeleted())
      continue;
    bool ownsList = std::any_of(o->toMany_.begin(), o->toMany_.end(),
                                [](const auto& l) { return l != nullptr; });
    if (!o->isInserted() || ownsList)
      keptSaved_.push_back(o);
    else
      newRows.push_back(&o);
  }
  if (!newRows.empty()) {
    // The names are gathered before a new row is added, so this goes one step only: a row named by
    // nothing but a new row added here is not kept for that.
    std::unordered_set<ManagedObjectID, ManagedObjectIDHash> named;
    for (const auto& o : keptSaved_) {
      for (const auto& t : o->toOne_) {
        if (t)
          named.insert(t);
      }
    }
    for (const auto* o : newRows) {
      if (named.count((*o)->id_))
        keptSaved_.push_back(*o);
    }
  }
  clearChanges();
  for (const auto& o : changed)
    o->didSave();
  postDidSave(cs, changed, kinds);
  return {};
}

// Ends a round of changes. Deleted objects leave the registry and lose their context, so a later
// lookup does not find them; the others stay registered and lose only their change marks.
void ManagedObjectContext::clearChanges() {
  for (const auto& o : changed_) {
    if (o->isDeleted()) {
      registry_.erase(o->id_);
      o->markGone();
      o->context_.reset();
    } else {
      o->flags_ &=
          ~(ManagedObject::kInserted | ManagedObject::kUpdated | ManagedObject::kInChangeList);
    }
    o->dirty_.clear();
    for (auto& l : o->toMany_) {
      if (l && l->dirty) {
        // Handed below: the list below holds it all now.
        l->basePrefix = l->members.size();
        l->dirty = false;
      }
    }
  }
  changed_.clear();
}

// Moves live objects to their new IDs, then repairs the references other objects hold. An alias is
// recorded only for an ID with an entry in registry_, though the object behind it may have
// expired. A caller with unregistered IDs has to enter the alias itself, as permanentIDsFor does.
void ManagedObjectContext::remapIDs(
    const std::vector<std::pair<ManagedObjectID, ManagedObjectID>>& remaps) {
  if (remaps.empty())
    return;
  IdMap map(remaps.begin(), remaps.end());
  for (const auto& [from, to] : remaps) {
    auto it = registry_.find(from);
    if (it == registry_.end())
      continue;
    auto o = it->second.lock();
    registry_.erase(it);
    aliases_[from] = to;
    if (!o)
      continue;
    o->id_ = to;
    registry_[to] = o;
  }
  // Only objects noted as naming a temporary ID can name one of these.
  for (auto it = temporaryHolders_.begin(); it != temporaryHolders_.end();) {
    auto o = it->second.lock();
    if (!o) {
      it = temporaryHolders_.erase(it);
      continue;
    }
    bool holds = false;
    for (auto& t : o->toOne_) {
      remap(map, t);
      holds = holds || t.isTemporaryID();
    }
    for (auto& l : o->toMany_) {
      if (!l)
        continue;
      // The remap stands left of the || because it has to run for each list, even when holds is
      // already true.
      holds = remapListTail(map, l->members, l->permanentPrefix) || holds;
    }
    it = holds ? std::next(it) : temporaryHolders_.erase(it);
  }
  if (!storedAs_.empty() || !handedTemporaries_.empty()) {
    // This context now uses the permanent IDs itself, so the open question to the parent and the
    // two-way translation are dropped. If namedHere_ kept its entry, nameHere would turn the
    // permanent ID back into the old one.
    for (const auto& [from, to] : remaps) {
      handedTemporaries_.erase(from);
      if (storedAs_.erase(from))
        namedHere_.erase(to);
    }
  }
  detail::aliasesChanged();
}

// Holders are kept weakly, so being noted does not keep an object alive. Past holdersSweepAt_ the
// expired ones go, and the limit becomes twice the survivors but at least 256: 200 left gives 400.
void ManagedObjectContext::noteTemporaryHolder(ManagedObject& o) {
  auto [it, fresh] = temporaryHolders_.try_emplace(&o);
  // A dead entry may sit at the address of a new object.
  if (fresh || it->second.expired())
    it->second = std::static_pointer_cast<ManagedObject>(o.shared_from_this());
  if (temporaryHolders_.size() > holdersSweepAt_) {
    std::erase_if(temporaryHolders_, [](const auto& e) { return e.second.expired(); });
    holdersSweepAt_ = std::max<size_t>(256, temporaryHolders_.size() * 2);
  }
}

void ManagedObjectContext::noteTemporaryReferences(ManagedObject& o) {
  bool holds = false;
  for (const auto& t : o.toOne_)
    holds = holds || t.isTemporaryID();
  for (auto& l : o.toMany_) {
    if (!l)
      continue;
    // The scan resumes at the known-permanent front, so earlier members are not looked at again.
    // For permanent, permanent, temporary, permanent, it moves from 0 to 2 and the object is noted
    // as a holder.
    size_t i = std::min(l->permanentPrefix, l->members.size());
    while (i < l->members.size() && !l->members[i].isTemporaryID())
      ++i;
    l->permanentPrefix = i;
    holds = holds || i < l->members.size();
  }
  if (holds)
    noteTemporaryHolder(o);
}

// Entry i of kinds belongs to entry i of saved. The arrays are built only when someone listens,
// and rows deleted by ID appear in them because save turned those into objects beforehand under
// the same test.
void ManagedObjectContext::postDidSave(const std::shared_ptr<ChangeSet>& cs,
                                       const std::vector<ManagedObjectPtr>& saved,
                                       const std::vector<std::uint8_t>& kinds) {
  if (!NotificationCenter::defaultCenter().hasObservers(kManagedObjectContextDidSaveNotification,
                                                        static_cast<const Object*>(this))) {
    return;
  }
  auto toArray = [&](std::uint8_t kind) {
    platform::Array a;
    a.reserve(static_cast<size_t>(std::count(kinds.begin(), kinds.end(), kind)));
    for (size_t i = 0; i < saved.size(); ++i) {
      if (kinds[i] == kind)
        a.emplace_back(saved[i]);
    }
    return Value(std::move(a));
  };
  Value info;
  info.set(kInsertedObjectsKey, toArray(detail::kPendingInserted));
  info.set(kUpdatedObjectsKey, toArray(detail::kPendingUpdated));
  info.set(kDeletedObjectsKey, toArray(detail::kPendingDeleted));
  info.set(detail::kChangesKey, Value(std::static_pointer_cast<Object>(cs)));
  NotificationCenter::defaultCenter().post(kManagedObjectContextDidSaveNotification,
                                           std::static_pointer_cast<Object>(shared_from_this()),
                                           std::move(info));
}

// Gives objects permanent IDs without saving them. Null entries, objects of other contexts and
// those already permanent are skipped, and an error from the store returns before this context has
// remapped anything.
Status ManagedObjectContext::obtainPermanentIDsForObjects(
    const std::vector<ManagedObjectPtr>& objects) {
  auto store = rootStore();
  if (!store)
    return coreDataError(kPersistentStoreOperationError, "The context has no persistent store");
  std::map<const EntityDescription*, std::vector<ManagedObjectPtr>> byEntity;
  for (const auto& o : objects) {
    if (o && o->context() == this && o->id_.isTemporaryID())
      byEntity[&o->entity()].push_back(o);
  }
  std::vector<std::pair<ManagedObjectID, ManagedObjectID>> remaps;
  if (parent_ && !byEntity.empty()) {
    // An object already saved into the parent must get the parent's permanent ID,
    // else the ID handed out here would name no row once the parent saves.
    std::vector<ManagedObjectID> temporary;
    for (const auto& [e, list] : byEntity)
      for (const auto& o : list)
        temporary.push_back(o->id_);
    std::vector<std::optional<ManagedObjectID>> known;
    parent_->runSync([&] { known = parent_->permanentIDsFor(temporary); });
    // k runs through known in the order temporary was filled. Both loops walk byEntity and its
    // lists alike, so a list may be replaced only after its own entries are matched.
    size_t k = 0;
    for (auto& [e, list] : byEntity) {
      std::vector<ManagedObjectPtr> unknown;
      for (auto& o : list) {
        if (k < known.size() && known[k])
          remaps.emplace_back(o->id_, *known[k]);
        else
          unknown.push_back(o);
        ++k;
      }
      list = std::move(unknown);
    }
  }
  for (auto& [e, list] : byEntity) {
    if (list.empty())
      continue;
    auto ids = store->reserveIDs(*e, list.size());
    if (!ids)
      return ids.error();
    for (size_t i = 0; i < list.size(); ++i)
      remaps.emplace_back(list[i]->id_, (*ids)[i]);
  }
  remapIDs(remaps);
  return {};
}

// Answers in the order of ids; an entry stays empty where no permanent ID could be found or
// obtained. The question can change this context: live objects and rows known by a stored name
// become permanent on the way, and obtainPermanentIDsForObjects passes it further down.
std::vector<std::optional<ManagedObjectID>> ManagedObjectContext::permanentIDsFor(
    const std::vector<ManagedObjectID>& ids) {
  refreshNames();
  std::vector<std::optional<ManagedObjectID>> out(ids.size());
  std::vector<ManagedObjectPtr> held;
  std::vector<ManagedObjectID> named;
  for (size_t i = 0; i < ids.size(); ++i) {
    const ManagedObjectID& resolved = resolveAlias(ids[i]);
    if (!resolved.isTemporaryID()) {
      out[i] = resolved;
    } else if (auto o = liveObject(ids[i])) {
      held.push_back(o);
    } else if (storedAs_.count(ids[i])) {
      named.push_back(ids[i]);
    }
  }
  if (!named.empty()) {
    // Stored rows this context knows by temporary IDs: it goes by the permanent ones from now
    // on, as does every context down to the one that gave them.
    std::vector<std::optional<ManagedObjectID>> below;
    if (parent_)
      parent_->runSync([&] { below = parent_->permanentIDsFor(named); });
    std::vector<std::pair<ManagedObjectID, ManagedObjectID>> remaps;
    for (size_t k = 0; k < named.size(); ++k) {
      remaps.emplace_back(named[k],
                          k < below.size() && below[k] ? *below[k] : storedAs_.at(named[k]));
      // remapIDs records aliases only for registered IDs, and no live object was found for these,
      // so the alias is written here.
      aliases_[remaps.back().first] = remaps.back().second;
    }
    remapIDs(remaps);
    for (size_t i = 0; i < ids.size(); ++i) {
      const ManagedObjectID& resolved = resolveAlias(ids[i]);
      if (!out[i] && !resolved.isTemporaryID())
        out[i] = resolved;
    }
  }
  if (!held.empty() && obtainPermanentIDsForObjects(held)) {
    for (size_t i = 0; i < ids.size(); ++i) {
      if (out[i])
        continue;
      const ManagedObjectID& resolved = resolveAlias(ids[i]);
      if (!resolved.isTemporaryID())
        out[i] = resolved;
    }
  }
  return out;
}

}  // namespace platform::coredata
