#include "platform/coredata/managed_object_context.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "platform/coredata/detail/change_set.h"
#include "platform/coredata/detail/id_remap.h"
#include "platform/coredata/detail/pending_changes.h"

namespace platform::coredata {

using detail::ChangeSet;
using detail::Field;
using detail::ObjectChange;

std::uint64_t detail::newListStamp() {
  static std::atomic<std::uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

namespace {

// A child hands its lists without the position keys this context stored: members (from `from`
// on) still in their place keep the keys this context has for them, so only moved and new ones
// get new keys. Answers how many members from `from` on are in their place.
size_t keepStoredKeys(const std::vector<ManagedObjectID>& oldMembers,
                      const std::vector<double>& oldOrders,
                      const std::vector<ManagedObjectID>& members,
                      std::vector<double>& orders,
                      size_t from) {
  size_t n = std::min(oldMembers.size(), members.size() - from);
  size_t i = 0;
  for (; i < n && oldMembers[i] == members[from + i]; ++i) {
    if (i < oldOrders.size() && from + i < orders.size() && !std::isnan(oldOrders[i]))
      orders[from + i] = oldOrders[i];
  }
  return i;
}

}  // namespace

bool ManagedObjectContext::takesListRest(const ManagedObjectID& owner,
                                         int slot,
                                         std::uint64_t base,
                                         size_t kept) const {
  if (base == 0 || kept == 0)
    return false;
  auto o = liveObject(owner);
  if (!o || !(o->flags_ & ManagedObject::kLoaded))
    return false;
  const auto& l = o->toMany_[slot];
  return l && l->stamp == base && kept <= l->stampedPrefix && kept <= l->members.size();
}

void ManagedObjectContext::takeList(std::unique_ptr<ManagedObject::ToMany>& mine,
                                    const detail::ListChange& l) {
  using ToMany = ManagedObject::ToMany;
  // A child that kept its temporary IDs names rows this context has since stored by them.
  auto resolveFrom = [this](ToMany& list, size_t from) {
    if (!aliases_.empty())
      detail::remapMembersFrom(aliases_, list.members, from);
  };
  size_t handedFrom = std::min(l.permanentPrefix, l.members.size());
  if (l.kept > 0) {
    // The child checked on this queue that this list holds the members it keeps.
    ToMany& list = *mine;
    std::vector<ManagedObjectID> oldTail(list.members.begin() + static_cast<long>(l.kept),
                                         list.members.end());
    std::vector<double> oldOrders;
    if (l.ordered) {
      oldOrders.assign(list.orders.begin() + static_cast<long>(l.kept), list.orders.end());
      list.orders.resize(l.kept);
      list.orders.insert(list.orders.end(), l.orders.begin(), l.orders.end());
    }
    list.members.resize(l.kept);
    list.members.insert(list.members.end(), l.members.begin(), l.members.end());
    if (list.permanentPrefix >= l.kept)
      list.permanentPrefix = l.kept + handedFrom;
    resolveFrom(list, l.kept + handedFrom);
    size_t same = l.kept + keepStoredKeys(oldTail, oldOrders, list.members, list.orders, l.kept);
    list.basePrefix = std::min(list.basePrefix, same);
    list.risingPrefix = std::min(list.risingPrefix, same);
    list.stamp = l.stamp;
    list.stampedPrefix = list.members.size();
    list.dirty = true;
    return;
  }
  auto list = std::make_unique<ToMany>();
  list->members = l.members;
  list->orders = l.orders;
  list->permanentPrefix = handedFrom;
  resolveFrom(*list, handedFrom);
  if (mine) {
    size_t same = keepStoredKeys(mine->members, mine->orders, list->members, list->orders, 0);
    list->baseStamp = mine->baseStamp;
    list->basePrefix = std::min(mine->basePrefix, same);
    list->risingPrefix = std::min(mine->risingPrefix, same);
  }
  list->stamp = l.stamp;
  list->stampedPrefix = list->members.size();
  list->dirty = true;
  mine = std::move(list);
}

void ManagedObjectContext::applyChanges(const ChangeSet& cs, bool asChanges) {
  using ToMany = ManagedObject::ToMany;
  if (!asChanges)
    remapIDs(cs.remaps);
  // Lists merged from another context's save; one handed as its changed end is loaded again
  // from below when next used.
  auto mergeList = [this](std::unique_ptr<ToMany>& mine, const detail::ListChange& l) {
    if (l.kept > 0) {
      mine.reset();
      return;
    }
    auto list = std::make_unique<ToMany>();
    list->members = l.members;
    list->orders = l.orders;
    list->permanentPrefix = std::min(l.permanentPrefix, l.members.size());
    if (!aliases_.empty())
      detail::remapMembersFrom(aliases_, list->members, list->permanentPrefix);
    mine = std::move(list);
  };
  for (const auto& oc : cs.inserted) {
    auto o = registerObject(oc.id);
    bool fresh = !(o->flags_ & ManagedObject::kLoaded);
    if (fresh || asChanges) {
      o->fields_.assign(o->entity().attributes().size(), Field());
      o->toOne_.assign(o->entity().toOneCount(), ManagedObjectID());
      for (size_t i = 0; i < oc.attributeSlots.size(); ++i)
        o->fields_[oc.attributeSlots[i]] = oc.attributeValues[i];
      for (size_t i = 0; i < oc.toOneSlots.size(); ++i)
        o->toOne_[oc.toOneSlots[i]] = resolveAlias(oc.toOneValues[i]);
      for (const auto& l : oc.lists) {
        auto& mine = o->toMany_[l.slot];
        if (asChanges) {
          mine.reset();
          takeList(mine, l);
        } else {
          mergeList(mine, l);
        }
      }
      o->flags_ |= ManagedObject::kLoaded;
      o->flags_ &= ~ManagedObject::kGone;
      noteTemporaryReferences(*o);
    }
    if (asChanges) {
      o->flags_ |= ManagedObject::kInserted;
      if (!(o->flags_ & ManagedObject::kInChangeList)) {
        o->flags_ |= ManagedObject::kInChangeList;
        changed_.push_back(o);
      }
    }
    noteChange(detail::kPendingInserted, o);
  }
  // Objects a child changed that this context has not loaded are loaded together rather than
  // one read each (a long session's rows, detached from their lists when it ends).
  std::vector<ManagedObjectPtr> updated;
  updated.reserve(cs.updated.size());
  for (const auto& oc : cs.updated)
    updated.push_back(asChanges ? objectWithID(oc.id) : liveObject(oc.id));
  if (asChanges)
    fulfillFaults(updated);
  size_t nAttrBase = 0;
  for (size_t k = 0; k < cs.updated.size(); ++k) {
    const auto& oc = cs.updated[k];
    const auto& o = updated[k];
    if (!o)
      continue;
    if (!(o->flags_ & ManagedObject::kLoaded)) {
      if (!asChanges) {
        noteChange(detail::kPendingUpdated, o);
        continue;  // loads the new values when first used
      }
      fulfillFault(*o);
    }
    nAttrBase = o->entity().attributes().size();
    auto isDirty = [&](size_t i) { return i < o->dirty_.size() && o->dirty_[i]; };
    for (size_t i = 0; i < oc.attributeSlots.size(); ++i) {
      int s = oc.attributeSlots[i];
      if (!asChanges && isDirty(s))
        continue;
      o->fields_[s] = oc.attributeValues[i];
      if (asChanges)
        markChanged(*o, s);
    }
    for (size_t i = 0; i < oc.toOneSlots.size(); ++i) {
      int s = oc.toOneSlots[i];
      if (!asChanges && isDirty(nAttrBase + s))
        continue;
      o->toOne_[s] = resolveAlias(oc.toOneValues[i]);
      if (asChanges)
        markChanged(*o, static_cast<int>(nAttrBase) + s);
    }
    for (const auto& l : oc.lists) {
      auto& mine = o->toMany_[l.slot];
      if (asChanges) {
        takeList(mine, l);
        markChanged(*o, -1);
      } else if (!mine || !mine->dirty) {
        mergeList(mine, l);
      }
    }
    if (!oc.toOneSlots.empty() || !oc.lists.empty())
      noteTemporaryReferences(*o);
    if (!asChanges)
      noteChange(detail::kPendingUpdated, o);
  }
  std::vector<ManagedObjectPtr> deleted;
  deleted.reserve(cs.deleted.size());
  std::vector<ManagedObjectID> keptAsIDs;
  // A root that holds no object of a deleted row keeps its ID alone, unless a Deny rule is to be
  // checked again or someone is told of this context's changes by object.
  const bool asIDs =
      asChanges && !parent_ && !cs.deleted.empty() &&
      !NotificationCenter::defaultCenter().hasObservers(
          kManagedObjectContextObjectsDidChangeNotification, static_cast<const Object*>(this));
  for (const auto& id : cs.deleted) {
    if (asIDs && !liveObject(id)) {
      const ManagedObjectID& resolved = resolveAlias(id);
      const auto& rs = resolved.entity()->relationships();
      if (!resolved.isTemporaryID() && std::none_of(rs.begin(), rs.end(), [](const auto& r) {
            return r.deleteRule == DeleteRule::Deny;
          })) {
        if (keptAsIDs.empty())
          keptAsIDs.reserve(cs.deleted.size());
        keptAsIDs.push_back(resolved);
        continue;
      }
    }
    if (auto o = asChanges ? objectWithID(id) : liveObject(id))
      deleted.push_back(std::move(o));
  }
  if (!keptAsIDs.empty())
    keepDeletedIDs(std::move(keptAsIDs));
  if (asChanges) {
    // The child ran the delete rules already; only a Deny rule is checked again here, on the
    // rows it names. The others stay faults: a long session's rows go without being read back.
    std::vector<ManagedObjectPtr> checked;
    for (const auto& o : deleted) {
      const auto& rs = o->entity().relationships();
      if (std::any_of(rs.begin(), rs.end(),
                      [](const auto& r) { return r.deleteRule == DeleteRule::Deny; }))
        checked.push_back(o);
    }
    fulfillFaults(checked);
  }
  for (const auto& o : deleted) {
    if (asChanges) {
      o->flags_ |= ManagedObject::kDeleted;
      if (!(o->flags_ & ManagedObject::kInChangeList)) {
        o->flags_ |= ManagedObject::kInChangeList;
        changed_.push_back(o);
      }
    } else {
      registry_.erase(o->id_);
      o->markGone();
    }
    noteChange(detail::kPendingDeleted, o);
  }
}

void ManagedObjectContext::processPendingChanges() {
  processingScheduled_ = false;
  if (pending_[0].empty() && pending_[1].empty() && pending_[2].empty())
    return;
  // Nobody listening: the lists of a large save are not built only to be dropped.
  if (!NotificationCenter::defaultCenter().hasObservers(
          kManagedObjectContextObjectsDidChangeNotification, static_cast<const Object*>(this))) {
    dropPending();
    return;
  }
  auto toArray = [](std::vector<ManagedObjectPtr>& v) {
    platform::Array a;
    a.reserve(v.size());
    // Built in place: moving a temporary Value here made GCC 12 warn of an
    // uninitialised read in std::variant's move (a false positive) once inlined.
    for (auto& o : v) {
      o->flags_ &= ~ManagedObject::kNoted;
      a.emplace_back(std::move(o));
    }
    v.clear();
    return Value(std::move(a));
  };
  Value info = Value::dictionary({});
  const char* keys[3] = {kInsertedObjectsKey, kUpdatedObjectsKey, kDeletedObjectsKey};
  for (int k = 0; k < 3; ++k) {
    if (!pending_[k].empty())
      info.set(keys[k], toArray(pending_[k]));
  }
  NotificationCenter::defaultCenter().post(kManagedObjectContextObjectsDidChangeNotification,
                                           std::static_pointer_cast<Object>(shared_from_this()),
                                           std::move(info));
}

void ManagedObjectContext::mergeChangesFromContextDidSaveNotification(const Notification& n) {
  auto cs = n.userInfo[detail::kChangesKey].asObjectOf<ChangeSet>();
  if (cs) {
    applyChanges(*cs, false);
  } else {
    for (const char* key : {kUpdatedObjectsKey, kDeletedObjectsKey}) {
      for (const auto& v : n.userInfo[key].asArray()) {
        auto other = v.asObjectOf<ManagedObject>();
        if (!other)
          continue;
        if (auto mine = liveObject(other->objectID()))
          refreshObject(mine, true);
      }
    }
  }
  if (performDepth_ == 0)
    processPendingChanges();
}

void ManagedObjectContext::observeAndMergeChangesFrom(
    const std::shared_ptr<ManagedObjectContext>& other) {
  if (!other)
    return;
  std::weak_ptr<ManagedObjectContext> weak =
      std::static_pointer_cast<ManagedObjectContext>(shared_from_this());
  mergeTokens_.push_back(NotificationCenter::defaultCenter().addObserver(
      kManagedObjectContextDidSaveNotification, static_cast<const Object*>(other.get()),
      [weak](const Notification& n) {
        auto self = weak.lock();
        if (!self)
          return;
        Notification copy = n;
        self->performBlock(
            [self, copy] { self->mergeChangesFromContextDidSaveNotification(copy); });
      }));
}

void ManagedObjectContext::stopMergingChanges() {
  mergeTokens_.clear();
}

}  // namespace platform::coredata
