#include "platform/coredata/managed_object_context.h"

#include <algorithm>
#include <cmath>

#include "platform/coredata/detail/change_set.h"
#include "platform/coredata/detail/pending_changes.h"

namespace platform::coredata {

using detail::ChangeSet;
using detail::Field;
using detail::ObjectChange;

void ManagedObjectContext::applyChanges(const ChangeSet& cs, bool asChanges) {
  if (!asChanges)
    remapIDs(cs.remaps);
  size_t pendingBefore = pending_[0].size() + pending_[1].size() + pending_[2].size();
  // A child that kept its temporary IDs names rows this context has since stored by them.
  auto copyList = [this](const detail::ListChange& l, bool dirty) {
    auto list = std::make_unique<ManagedObject::ToMany>();
    list->members = l.members;
    list->orders = l.orders;
    list->permanentPrefix = std::min(l.permanentPrefix, l.members.size());
    list->dirty = dirty;
    if (!aliases_.empty()) {
      for (size_t i = list->permanentPrefix; i < list->members.size(); ++i)
        list->members[i] = resolveAlias(list->members[i]);
    }
    return list;
  };
  // A child hands its lists without the position keys this context stored: members still in their
  // place keep the keys this context has for them, so only moved and new ones get new keys.
  auto keepStoredKeys = [](const ManagedObject::ToMany& old, ManagedObject::ToMany& now) {
    size_t n =
        std::min({old.members.size(), old.orders.size(), now.members.size(), now.orders.size()});
    for (size_t i = 0; i < n && old.members[i] == now.members[i]; ++i) {
      if (!std::isnan(old.orders[i]))
        now.orders[i] = old.orders[i];
    }
  };
  auto setLists = [&](ManagedObject& o, const ObjectChange& oc, bool dirty) {
    for (const auto& l : oc.lists)
      o.toMany_[l.slot] = copyList(l, dirty);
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
      setLists(*o, oc, asChanges);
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
  size_t nAttrBase = 0;
  for (const auto& oc : cs.updated) {
    auto o = asChanges ? objectWithID(oc.id) : liveObject(oc.id);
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
      if (!asChanges && mine && mine->dirty)
        continue;
      auto list = copyList(l, asChanges);
      if (asChanges && mine)
        keepStoredKeys(*mine, *list);
      mine = std::move(list);
      if (asChanges)
        markChanged(*o, -1);
    }
    if (!oc.toOneSlots.empty() || !oc.lists.empty())
      noteTemporaryReferences(*o);
    if (!asChanges)
      noteChange(detail::kPendingUpdated, o);
  }
  for (const auto& id : cs.deleted) {
    auto o = asChanges ? objectWithID(id) : liveObject(id);
    if (!o)
      continue;
    if (asChanges) {
      fulfillFault(*o);
      o->flags_ |= ManagedObject::kDeleted;
      if (!(o->flags_ & ManagedObject::kInChangeList)) {
        o->flags_ |= ManagedObject::kInChangeList;
        changed_.push_back(o);
      }
    } else {
      registry_.erase(id);
      o->flags_ = ManagedObject::kLoaded | ManagedObject::kGone;
    }
    noteChange(detail::kPendingDeleted, o);
  }
  (void)pendingBefore;
}

void ManagedObjectContext::processPendingChanges() {
  processingScheduled_ = false;
  if (pending_[0].empty() && pending_[1].empty() && pending_[2].empty())
    return;
  auto toArray = [](std::vector<ManagedObjectPtr>& v) {
    platform::Array a;
    a.reserve(v.size());
    // Built in place: moving a temporary Value here made GCC 12 warn of an
    // uninitialised read in std::variant's move (a false positive) once inlined.
    for (auto& o : v)
      a.emplace_back(std::move(o));
    v.clear();
    return Value(std::move(a));
  };
  Value info = Value::dictionary({});
  const char* keys[3] = {kInsertedObjectsKey, kUpdatedObjectsKey, kDeletedObjectsKey};
  for (int k = 0; k < 3; ++k) {
    if (!pending_[k].empty())
      info.set(keys[k], toArray(pending_[k]));
    pendingSeen_[k].clear();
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
