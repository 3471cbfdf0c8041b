#include "platform/coredata/managed_object_context.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "platform/coredata/detail/change_set.h"
#include "platform/coredata/detail/sqlite_store.h"
#include "platform/foundation/run_loop.h"

// GCC 12 reports moves of Value's variant as possibly uninitialized (a known false positive).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace platform::coredata {

using detail::ChangeSet;
using detail::Field;
using detail::ObjectChange;
using detail::RowState;

namespace {
enum PendingKind { kPendingInserted = 0, kPendingUpdated = 1, kPendingDeleted = 2 };
constexpr const char* kChangesKey = "_changes";

bool sameId(const ManagedObjectID& a, const ManagedObjectID& b) {
  return a == b;
}
}  // namespace

std::shared_ptr<ManagedObjectContext> ManagedObjectContext::create(ConcurrencyType type) {
  return std::make_shared<ManagedObjectContext>(type);
}

ManagedObjectContext::ManagedObjectContext(ConcurrencyType type) : type_(type) {
  queue_ = type == ConcurrencyType::MainQueue ? DispatchQueue::main()
                                              : DispatchQueue::createSerial("coredata.context");
}

ManagedObjectContext::~ManagedObjectContext() {
  mergeTokens_.clear();
}

void ManagedObjectContext::setPersistentStoreCoordinator(
    PersistentStoreCoordinatorPtr coordinator) {
  coordinator_ = std::move(coordinator);
}

PersistentStoreCoordinatorPtr ManagedObjectContext::persistentStoreCoordinator() const {
  if (coordinator_)
    return coordinator_;
  return parent_ ? parent_->persistentStoreCoordinator() : nullptr;
}

void ManagedObjectContext::setParentContext(std::shared_ptr<ManagedObjectContext> parent) {
  parent_ = std::move(parent);
}

std::shared_ptr<detail::SQLiteStore> ManagedObjectContext::rootStore() const {
  auto c = persistentStoreCoordinator();
  return c ? c->store() : nullptr;
}

void ManagedObjectContext::performBlock(std::function<void()> block) {
  auto self = std::static_pointer_cast<ManagedObjectContext>(shared_from_this());
  queue_->async([self, block = std::move(block)] {
    ++self->performDepth_;
    block();
    if (--self->performDepth_ == 0)
      self->processPendingChanges();
  });
}

void ManagedObjectContext::performBlockAndWait(const std::function<void()>& block) {
  runSync([&] {
    ++performDepth_;
    block();
    if (--performDepth_ == 0)
      processPendingChanges();
  });
}

void ManagedObjectContext::runSync(const std::function<void()>& fn) {
  if (queue_->isCurrent()) {
    fn();
  } else {
    queue_->sync(fn);
  }
}

// ---- registry and faults ------------------------------------------------------------------

const ManagedObjectID& ManagedObjectContext::resolveAlias(const ManagedObjectID& id) const {
  if (!id.isTemporaryID() || aliases_.empty())
    return id;
  auto it = aliases_.find(id);
  return it == aliases_.end() ? id : it->second;
}

ManagedObjectPtr ManagedObjectContext::liveObject(const ManagedObjectID& given) const {
  const ManagedObjectID& id = resolveAlias(given);
  auto it = registry_.find(id);
  return it == registry_.end() ? nullptr : it->second.lock();
}

ManagedObjectPtr ManagedObjectContext::registerObject(const ManagedObjectID& given) {
  if (auto o = liveObject(given))
    return o;
  const ManagedObjectID& id = resolveAlias(given);
  auto o = id.entity()->newInstance();
  o->context_ = std::static_pointer_cast<ManagedObjectContext>(shared_from_this());
  o->id_ = id;
  o->toMany_.resize(id.entity()->toManyCount());
  registry_[id] = o;
  if (registry_.size() > sweepAt_) {
    for (auto it = registry_.begin(); it != registry_.end();) {
      it = it->second.expired() ? registry_.erase(it) : std::next(it);
    }
    sweepAt_ = std::max<size_t>(1024, registry_.size() * 2);
  }
  return o;
}

ManagedObjectPtr ManagedObjectContext::objectWithID(const ManagedObjectID& id) {
  if (id.isNull())
    return nullptr;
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

void ManagedObjectContext::adoptRow(ManagedObject& o, RowState&& row) {
  o.fields_ = std::move(row.attributes);
  o.toOne_ = std::move(row.toOne);
  o.fields_.resize(o.entity().attributes().size());
  o.toOne_.resize(o.entity().toOneCount());
  o.flags_ |= ManagedObject::kLoaded;
  o.flags_ &= ~ManagedObject::kGone;
}

Result<std::vector<RowState>> ManagedObjectContext::snapshotsFor(
    const std::vector<ManagedObjectID>& ids,
    bool below) {
  // Rows come back named by the IDs asked for, even where this context or a parent knows the
  // row by the permanent ID a save gave it.
  std::vector<RowState> out;
  std::vector<ManagedObjectID> missing;
  std::unordered_map<ManagedObjectID, std::vector<ManagedObjectID>, ManagedObjectIDHash> askedAs;
  for (const auto& id : ids) {
    auto o = below ? nullptr : liveObject(id);
    if (o && (o->flags_ & ManagedObject::kLoaded)) {
      if (o->isDeleted() || (o->flags_ & ManagedObject::kGone))
        continue;
      out.push_back(RowState{id, o->fields_, o->toOne_});
      continue;
    }
    // Below this context the row goes by the ID this context's save gave it.
    const ManagedObjectID& resolved = resolveAlias(id);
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
  for (auto& [id, o] : byId) {
    if (!(o->flags_ & ManagedObject::kLoaded))
      fulfillFault(*o);
  }
}

Result<std::vector<detail::ToManyMember>> ManagedObjectContext::membersFor(
    const ManagedObjectID& given,
    const RelationshipDescription& r) {
  const ManagedObjectID& owner = resolveAlias(given);
  if (auto o = liveObject(owner)) {
    if (auto& list = o->toMany_[r.slot]) {
      std::vector<detail::ToManyMember> out;
      out.reserve(list->members.size());
      for (size_t i = 0; i < list->members.size(); ++i) {
        out.push_back({list->members[i], r.ordered ? list->orders[i] : NAN});
      }
      return out;
    }
  }
  if (parent_) {
    Result<std::vector<detail::ToManyMember>> out = std::vector<detail::ToManyMember>();
    parent_->runSync([&] { out = parent_->membersFor(owner, r); });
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
  if (parent_) {
    parent_->runSync([&] { members = parent_->membersFor(o.id_, r); });
  } else if (auto store = rootStore()) {
    members = store->loadToMany(resolveAlias(o.id_), r);
  }
  if (members) {
    slot->members.reserve(members->size());
    for (const auto& m : *members) {
      slot->members.push_back(m.id);
      if (r.ordered)
        slot->orders.push_back(m.order);
    }
  }
  return slot.get();
}

// ---- changes -------------------------------------------------------------------------------

void ManagedObjectContext::noteChange(int kind, const ManagedObjectPtr& o) {
  if (pendingSeen_[kind].insert(o.get()).second)
    pending_[kind].push_back(o);
  scheduleProcessing();
}

void ManagedObjectContext::scheduleProcessing() {
  // A main-queue context used straight from the main thread reports at the end of the event.
  if (processingScheduled_ || performDepth_ > 0 || type_ != ConcurrencyType::MainQueue ||
      !isMainThread()) {
    return;
  }
  processingScheduled_ = true;
  std::weak_ptr<ManagedObjectContext> weak =
      std::static_pointer_cast<ManagedObjectContext>(shared_from_this());
  RunLoop::main().post([weak] {
    if (auto s = weak.lock())
      s->processPendingChanges();
  });
}

void ManagedObjectContext::markChanged(ManagedObject& o, int dirtyIndex) {
  if (dirtyIndex >= 0) {
    size_t n = o.entity().attributes().size() + o.entity().toOneCount();
    if (o.dirty_.size() < n)
      o.dirty_.resize(n);
    o.dirty_[dirtyIndex] = true;
  }
  auto self = std::static_pointer_cast<ManagedObject>(o.shared_from_this());
  if (!(o.flags_ & ManagedObject::kInChangeList)) {
    o.flags_ |= ManagedObject::kInChangeList;
    changed_.push_back(self);
  }
  if (!(o.flags_ & (ManagedObject::kInserted | ManagedObject::kUpdated))) {
    o.flags_ |= ManagedObject::kUpdated;
  }
  // An inserted object whose insertion was already reported reports later changes
  // as updates, so observers (results controllers) see its new values.
  if (!(o.flags_ & ManagedObject::kInserted) || !pendingSeen_[kPendingInserted].count(&o))
    noteChange(kPendingUpdated, self);
}

ManagedObjectPtr ManagedObjectContext::insertNewObject(std::string_view entityName) {
  auto coordinator = persistentStoreCoordinator();
  if (!coordinator)
    return nullptr;
  const EntityDescription* e = coordinator->managedObjectModel().entityNamed(entityName);
  if (!e || e->isAbstract())
    return nullptr;
  auto o = registerObject(ManagedObjectID::makeTemporary(e));
  o->fields_.clear();
  for (const auto& a : e->attributes()) {
    auto f = detail::fieldFromValue(a, a.defaultValue);
    o->fields_.push_back(f ? *f : Field());
  }
  o->toOne_.assign(e->toOneCount(), ManagedObjectID());
  for (auto& l : o->toMany_)
    l = std::make_unique<ManagedObject::ToMany>();
  o->flags_ = ManagedObject::kLoaded | ManagedObject::kInserted | ManagedObject::kInChangeList;
  changed_.push_back(o);
  noteChange(kPendingInserted, o);
  o->awakeFromInsert();
  return o;
}

bool ManagedObjectContext::hasChanges() const {
  return !changedObjects().empty();
}

namespace {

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

std::vector<ManagedObjectPtr> ManagedObjectContext::changedObjects() const {
  return changedWhere(changed_, [](const ManagedObject& o) {
    return o.hasChanges() && !(o.isInserted() && o.isDeleted());
  });
}

std::vector<ManagedObjectPtr> ManagedObjectContext::insertedObjects() const {
  return changedWhere(changed_,
                      [](const ManagedObject& o) { return o.isInserted() && !o.isDeleted(); });
}

std::vector<ManagedObjectPtr> ManagedObjectContext::updatedObjects() const {
  return changedWhere(changed_,
                      [](const ManagedObject& o) { return o.isUpdated() && !o.isDeleted(); });
}

std::vector<ManagedObjectPtr> ManagedObjectContext::deletedObjects() const {
  return changedWhere(changed_,
                      [](const ManagedObject& o) { return o.isDeleted() && !o.isInserted(); });
}

std::vector<ManagedObjectPtr> ManagedObjectContext::registeredObjects() const {
  std::vector<ManagedObjectPtr> out;
  for (const auto& [id, w] : registry_) {
    if (auto o = w.lock())
      out.push_back(std::move(o));
  }
  return out;
}

// ---- relationships ---------------------------------------------------------------------------

void ManagedObjectContext::setToOne(ManagedObject& o,
                                    const RelationshipDescription& r,
                                    const ManagedObjectID& target,
                                    bool maintainInverse) {
  fulfillFault(o);
  ManagedObjectID old = o.toOne_[r.slot];
  if (sameId(old, target))
    return;
  o.toOne_[r.slot] = target;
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
      insertMember(*t, inv, o, SIZE_MAX, false);
    } else {
      ManagedObjectID partner = t->toOne_[inv.slot];
      if (partner && !sameId(partner, o.id_)) {
        auto p = objectWithID(partner);
        if (fulfillFault(*p) && sameId(p->toOne_[r.slot], target))
          setToOne(*p, r, ManagedObjectID(), false);
      }
      setToOne(*t, inv, o.id_, false);
    }
  }
}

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
      list->members.erase(it);
      if (r.ordered)
        list->orders.erase(list->orders.begin() + static_cast<long>(at));
    }
  }
  size_t at = std::min(index, list->members.size());
  list->members.insert(list->members.begin() + static_cast<long>(at), member.id_);
  if (r.ordered)
    list->orders.insert(list->orders.begin() + static_cast<long>(at), NAN);
  list->dirty = true;
  markChanged(owner, -1);
  if (!maintainInverse || !r.inverseRelationship)
    return;
  const RelationshipDescription& inv = *r.inverseRelationship;
  ManagedObjectID prevOwner = member.toOne_[inv.slot];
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
  auto it = std::find(list->members.rbegin(), list->members.rend(), memberId);
  if (it == list->members.rend())
    return;
  size_t at = static_cast<size_t>(list->members.rend() - it) - 1;
  list->members.erase(list->members.begin() + static_cast<long>(at));
  if (r.ordered)
    list->orders.erase(list->orders.begin() + static_cast<long>(at));
  list->dirty = true;
  markChanged(owner, -1);
  if (!maintainInverse || !r.inverseRelationship)
    return;
  auto m = objectWithID(memberId);
  if (fulfillFault(*m) && sameId(m->toOne_[r.inverseRelationship->slot], owner.id_)) {
    setToOne(*m, *r.inverseRelationship, ManagedObjectID(), false);
  }
}

void ManagedObjectContext::deleteObject(const ManagedObjectPtr& object) {
  if (!object || object->context() != this || object->isDeleted())
    return;
  deleteRecursive(object);
}

void ManagedObjectContext::deleteRecursive(const ManagedObjectPtr& o) {
  fulfillFault(*o);
  o->flags_ |= ManagedObject::kDeleted;
  if (!(o->flags_ & ManagedObject::kInChangeList)) {
    o->flags_ |= ManagedObject::kInChangeList;
    changed_.push_back(o);
  }
  noteChange(kPendingDeleted, o);
  for (const auto& r : o->entity().relationships()) {
    if (r.deleteRule == DeleteRule::Deny || r.deleteRule == DeleteRule::NoAction)
      continue;
    std::vector<ManagedObjectID> targets;
    if (r.toMany) {
      targets = loadToMany(*o, r)->members;
    } else if (o->toOne_[r.slot]) {
      targets.push_back(o->toOne_[r.slot]);
    }
    for (const auto& id : targets) {
      auto t = objectWithID(id);
      if (!fulfillFault(*t) || t->isDeleted())
        continue;
      if (r.deleteRule == DeleteRule::Cascade) {
        deleteRecursive(t);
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

// ---- saving --------------------------------------------------------------------------------

Status ManagedObjectContext::validate() const {
  for (const auto& o : changedObjects()) {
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
          if (!t || !t->isDeleted()) {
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

std::shared_ptr<ChangeSet> ManagedObjectContext::collectChanges(bool) const {
  auto cs = std::make_shared<ChangeSet>();
  for (const auto& o : changedObjects()) {
    if (o->isDeleted()) {
      cs->deleted.push_back(o->id_);
      continue;
    }
    const auto& e = o->entity();
    bool all = o->isInserted();
    ObjectChange oc;
    oc.id = o->id_;
    size_t nAttr = e.attributes().size();
    for (const auto& a : e.attributes()) {
      if (all || (static_cast<size_t>(a.slot) < o->dirty_.size() && o->dirty_[a.slot])) {
        oc.attributeSlots.push_back(a.slot);
        oc.attributeValues.push_back(o->fields_[a.slot]);
      }
    }
    for (const auto& r : e.relationships()) {
      if (r.toMany) {
        const auto& l = o->toMany_[r.slot];
        if (l && (all || l->dirty))
          oc.lists.push_back({r.slot, l->members, l->orders});
      } else if (all || (nAttr + r.slot < o->dirty_.size() && o->dirty_[nAttr + r.slot])) {
        oc.toOneSlots.push_back(r.slot);
        oc.toOneValues.push_back(o->toOne_[r.slot]);
      }
    }
    (all ? cs->inserted : cs->updated).push_back(std::move(oc));
  }
  return cs;
}

namespace {

// Position keys for an ordered list: members whose stored key still rises keep it; the others
// get keys between their neighbours, so appending writes only the new rows.
std::vector<double> assignOrders(const std::vector<double>& old) {
  size_t n = old.size();
  std::vector<double> out(n, NAN);
  std::vector<bool> keep(n, false);
  double prev = -std::numeric_limits<double>::infinity();
  for (size_t i = 0; i < n; ++i) {
    if (!std::isnan(old[i]) && old[i] > prev) {
      keep[i] = true;
      out[i] = prev = old[i];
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
    bool hasLo = i > 0, hasHi = j < n;
    double lo = hasLo ? out[i - 1] : 0, hi = hasHi ? out[j] : 0;
    if (!hasLo && !hasHi) {
      for (size_t k = 0; k < len; ++k)
        out[i + k] = static_cast<double>(k + 1);
    } else if (!hasLo) {
      for (size_t k = 0; k < len; ++k)
        out[i + k] = hi - static_cast<double>(len - k);
    } else if (!hasHi) {
      for (size_t k = 0; k < len; ++k)
        out[i + k] = lo + static_cast<double>(k + 1);
    } else {
      double stepSize = (hi - lo) / static_cast<double>(len + 1);
      bool room = stepSize > 0;
      for (size_t k = 0; k < len && room; ++k) {
        out[i + k] = lo + stepSize * static_cast<double>(k + 1);
        room = out[i + k] > (k ? out[i + k - 1] : lo) && out[i + k] < hi;
      }
      if (!room) {
        // Keys too close together: renumber the whole list.
        for (size_t k = 0; k < n; ++k)
          out[k] = static_cast<double>(k + 1);
        return out;
      }
    }
    i = j;
  }
  return out;
}

}  // namespace

Status ManagedObjectContext::save() {
  processPendingChanges();
  auto changed = changedObjects();
  if (changed.empty()) {
    clearChanges();
    return {};
  }
  if (auto st = validate(); !st)
    return st;
  auto self = std::static_pointer_cast<ManagedObjectContext>(shared_from_this());
  NotificationCenter::defaultCenter().post(kManagedObjectContextWillSaveNotification, self);
  for (const auto& o : changed)
    o->willSave();

  std::vector<ManagedObjectPtr> inserted, updated, deleted;
  for (const auto& o : changed) {
    (o->isDeleted() ? deleted : o->isInserted() ? inserted : updated).push_back(o);
  }

  if (parent_) {
    auto cs = collectChanges(false);
    parent_->runSync([&] {
      parent_->applyChanges(*cs, true);
      if (parent_->performDepth_ == 0)
        parent_->processPendingChanges();
    });
    clearChanges();
    for (const auto& o : changed)
      o->didSave();
    postDidSave(cs, inserted, updated, deleted);
    return {};
  }

  auto store = rootStore();
  if (!store) {
    return coreDataError(kPersistentStoreSaveError,
                         "The context has no persistent store to save to");
  }
  auto cs = collectChanges(true);
  std::vector<detail::RowChange> rows;
  rows.reserve(cs->inserted.size() + cs->updated.size() + cs->deleted.size());
  std::vector<ManagedObjectID> insertTemps;
  insertTemps.reserve(cs->inserted.size());
  for (const auto& oc : cs->inserted) {
    rows.push_back({detail::RowChange::Kind::Insert, oc.id, &oc});
    insertTemps.push_back(oc.id);
  }
  for (const auto& oc : cs->updated) {
    if (oc.attributeSlots.empty() && oc.toOneSlots.empty())
      continue;
    rows.push_back({detail::RowChange::Kind::Update, oc.id, &oc});
  }
  for (const auto& id : cs->deleted) {
    if (!id.isTemporaryID())
      rows.push_back({detail::RowChange::Kind::Delete, id, nullptr});
  }
  std::vector<detail::OrderChange> orders;
  std::vector<std::pair<ManagedObject::ToMany*, std::vector<double>>> newOrders;
  for (const auto& o : changed) {
    if (o->isDeleted())
      continue;
    for (const auto& r : o->entity().relationships()) {
      if (!r.ordered)
        continue;
      auto* l = o->toMany_[r.slot].get();
      if (!l || !l->dirty)
        continue;
      auto keys = assignOrders(l->orders);
      for (size_t i = 0; i < keys.size(); ++i) {
        if (!(keys[i] == l->orders[i]))
          orders.push_back({l->members[i], &r, keys[i]});
      }
      newOrders.emplace_back(l, std::move(keys));
    }
  }
  auto ids = store->apply(rows, orders);
  if (!ids)
    return ids.error();

  for (auto& [l, keys] : newOrders)
    l->orders = std::move(keys);
  std::vector<std::pair<ManagedObjectID, ManagedObjectID>> remaps;
  for (size_t i = 0; i < insertTemps.size() && i < ids->size(); ++i) {
    if (insertTemps[i].isTemporaryID())
      remaps.emplace_back(insertTemps[i], (*ids)[i]);
  }
  remapIDs(remaps);
  // The change set now names the rows by their permanent IDs.
  if (!remaps.empty()) {
    std::unordered_map<ManagedObjectID, ManagedObjectID, ManagedObjectIDHash> map(remaps.begin(),
                                                                                  remaps.end());
    auto fix = [&](ManagedObjectID& id) {
      if (!id.isTemporaryID())
        return;
      auto it = map.find(id);
      if (it != map.end())
        id = it->second;
    };
    for (auto* list : {&cs->inserted, &cs->updated}) {
      for (auto& oc : *list) {
        fix(oc.id);
        for (auto& t : oc.toOneValues)
          fix(t);
        for (auto& l : oc.lists) {
          for (auto& m : l.members)
            fix(m);
        }
      }
    }
  }
  for (auto* list : {&cs->inserted, &cs->updated}) {
    for (auto& oc : *list) {
      auto o = liveObject(oc.id);
      for (auto& l : oc.lists) {
        if (o && o->toMany_[l.slot])
          l.orders = o->toMany_[l.slot]->orders;
      }
    }
  }
  cs->remaps = std::move(remaps);
  clearChanges();
  for (const auto& o : changed)
    o->didSave();
  postDidSave(cs, inserted, updated, deleted);
  return {};
}

void ManagedObjectContext::clearChanges() {
  for (const auto& o : changed_) {
    if (o->isDeleted()) {
      registry_.erase(o->id_);
      o->flags_ = ManagedObject::kLoaded | ManagedObject::kGone;
      o->context_.reset();
    } else {
      o->flags_ &=
          ~(ManagedObject::kInserted | ManagedObject::kUpdated | ManagedObject::kInChangeList);
    }
    o->dirty_.clear();
    for (auto& l : o->toMany_) {
      if (l)
        l->dirty = false;
    }
  }
  changed_.clear();
}

void ManagedObjectContext::remapIDs(
    const std::vector<std::pair<ManagedObjectID, ManagedObjectID>>& remaps) {
  if (remaps.empty())
    return;
  std::unordered_map<ManagedObjectID, ManagedObjectID, ManagedObjectIDHash> map(remaps.begin(),
                                                                                remaps.end());
  bool any = false;
  for (const auto& [from, to] : remaps) {
    auto it = registry_.find(from);
    if (it == registry_.end())
      continue;
    auto o = it->second.lock();
    registry_.erase(it);
    aliases_[from] = to;
    if (!o)
      continue;
    any = true;
    o->id_ = to;
    registry_[to] = o;
  }
  if (!any)
    return;
  auto fix = [&](ManagedObjectID& id) {
    if (!id.isTemporaryID())
      return;
    auto it = map.find(id);
    if (it != map.end())
      id = it->second;
  };
  for (auto& [id, w] : registry_) {
    auto o = w.lock();
    if (!o)
      continue;
    for (auto& t : o->toOne_)
      fix(t);
    for (auto& l : o->toMany_) {
      if (!l)
        continue;
      for (auto& m : l->members)
        fix(m);
    }
  }
}

void ManagedObjectContext::postDidSave(const std::shared_ptr<ChangeSet>& cs,
                                       const std::vector<ManagedObjectPtr>& inserted,
                                       const std::vector<ManagedObjectPtr>& updated,
                                       const std::vector<ManagedObjectPtr>& deleted) {
  auto toArray = [](const std::vector<ManagedObjectPtr>& v) {
    platform::Array a;
    for (const auto& o : v)
      a.push_back(Value(o));
    return Value(std::move(a));
  };
  Value info;
  info.set(kInsertedObjectsKey, toArray(inserted));
  info.set(kUpdatedObjectsKey, toArray(updated));
  info.set(kDeletedObjectsKey, toArray(deleted));
  info.set(kChangesKey, Value(std::static_pointer_cast<Object>(cs)));
  NotificationCenter::defaultCenter().post(kManagedObjectContextDidSaveNotification,
                                           std::static_pointer_cast<Object>(shared_from_this()),
                                           info);
}

void ManagedObjectContext::applyChanges(const ChangeSet& cs, bool asChanges) {
  if (!asChanges)
    remapIDs(cs.remaps);
  size_t pendingBefore = pending_[0].size() + pending_[1].size() + pending_[2].size();
  auto setLists = [](ManagedObject& o, const ObjectChange& oc, bool dirty) {
    for (const auto& l : oc.lists) {
      auto list = std::make_unique<ManagedObject::ToMany>();
      list->members = l.members;
      list->orders = l.orders;
      list->dirty = dirty;
      o.toMany_[l.slot] = std::move(list);
    }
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
        o->toOne_[oc.toOneSlots[i]] = oc.toOneValues[i];
      setLists(*o, oc, asChanges);
      o->flags_ |= ManagedObject::kLoaded;
      o->flags_ &= ~ManagedObject::kGone;
    }
    if (asChanges) {
      o->flags_ |= ManagedObject::kInserted;
      if (!(o->flags_ & ManagedObject::kInChangeList)) {
        o->flags_ |= ManagedObject::kInChangeList;
        changed_.push_back(o);
      }
    }
    noteChange(kPendingInserted, o);
  }
  size_t nAttrBase = 0;
  for (const auto& oc : cs.updated) {
    auto o = asChanges ? objectWithID(oc.id) : liveObject(oc.id);
    if (!o)
      continue;
    if (!(o->flags_ & ManagedObject::kLoaded)) {
      if (!asChanges) {
        noteChange(kPendingUpdated, o);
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
      o->toOne_[s] = oc.toOneValues[i];
      if (asChanges)
        markChanged(*o, static_cast<int>(nAttrBase) + s);
    }
    for (const auto& l : oc.lists) {
      auto& mine = o->toMany_[l.slot];
      if (!asChanges && mine && mine->dirty)
        continue;
      auto list = std::make_unique<ManagedObject::ToMany>();
      list->members = l.members;
      list->orders = l.orders;
      list->dirty = asChanges;
      mine = std::move(list);
      if (asChanges)
        markChanged(*o, -1);
    }
    if (!asChanges)
      noteChange(kPendingUpdated, o);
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
    noteChange(kPendingDeleted, o);
  }
  (void)pendingBefore;
}

// ---- notifications -----------------------------------------------------------------------------

void ManagedObjectContext::processPendingChanges() {
  processingScheduled_ = false;
  if (pending_[0].empty() && pending_[1].empty() && pending_[2].empty())
    return;
  auto toArray = [](std::vector<ManagedObjectPtr>& v) {
    platform::Array a;
    for (auto& o : v)
      a.push_back(Value(std::move(o)));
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
                                           info);
}

void ManagedObjectContext::mergeChangesFromContextDidSaveNotification(const Notification& n) {
  auto cs = n.userInfo[kChangesKey].asObjectOf<ChangeSet>();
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

// ---- reset, rollback, refresh ----------------------------------------------------------------

void ManagedObjectContext::reset() {
  for (auto& [id, w] : registry_) {
    auto o = w.lock();
    if (!o)
      continue;
    o->willTurnIntoFault();
    o->context_.reset();
    o->flags_ = ManagedObject::kLoaded | ManagedObject::kGone;
    o->didTurnIntoFault();
  }
  registry_.clear();
  aliases_.clear();
  changed_.clear();
  for (int k = 0; k < 3; ++k) {
    pending_[k].clear();
    pendingSeen_[k].clear();
  }
  NotificationCenter::defaultCenter().post(kManagedObjectContextObjectsDidChangeNotification,
                                           std::static_pointer_cast<Object>(shared_from_this()),
                                           Value::dictionary({{kInvalidatedAllObjectsKey, true}}));
}

void ManagedObjectContext::rollback() {
  auto changed = changed_;
  for (const auto& o : changed) {
    if (o->isInserted()) {
      registry_.erase(o->id_);
      o->flags_ = ManagedObject::kLoaded | ManagedObject::kGone;
      o->context_.reset();
    }
  }
  changed_.clear();
  for (const auto& o : changed) {
    if (o->flags_ & ManagedObject::kGone)
      continue;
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
  for (int k = 0; k < 3; ++k) {
    pending_[k].clear();
    pendingSeen_[k].clear();
  }
}

void ManagedObjectContext::refreshObject(const ManagedObjectPtr& o, bool mergeChanges) {
  if (!o || o->context() != this || o->isInserted())
    return;
  if (!mergeChanges || !(o->flags_ & ManagedObject::kLoaded)) {
    if (o->flags_ & ManagedObject::kInChangeList) {
      changed_.erase(std::remove(changed_.begin(), changed_.end(), o), changed_.end());
    }
    o->willTurnIntoFault();
    o->flags_ = 0;
    o->fields_.clear();
    o->toOne_.clear();
    o->dirty_.clear();
    for (auto& l : o->toMany_)
      l.reset();
    o->didTurnIntoFault();
    return;
  }
  auto rows = snapshotsFor({o->id_}, true);
  if (!rows || rows->empty())
    return;
  RowState& row = rows->front();
  size_t nAttr = o->entity().attributes().size();
  auto isDirty = [&](size_t i) { return i < o->dirty_.size() && o->dirty_[i]; };
  for (size_t s = 0; s < row.attributes.size() && s < o->fields_.size(); ++s) {
    if (!isDirty(s))
      o->fields_[s] = row.attributes[s];
  }
  for (size_t s = 0; s < row.toOne.size() && s < o->toOne_.size(); ++s) {
    if (!isDirty(nAttr + s))
      o->toOne_[s] = row.toOne[s];
  }
  for (auto& l : o->toMany_) {
    if (l && !l->dirty)
      l.reset();
  }
}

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

std::vector<std::optional<ManagedObjectID>> ManagedObjectContext::permanentIDsFor(
    const std::vector<ManagedObjectID>& ids) {
  std::vector<std::optional<ManagedObjectID>> out(ids.size());
  std::vector<ManagedObjectPtr> held;
  for (size_t i = 0; i < ids.size(); ++i) {
    const ManagedObjectID& resolved = resolveAlias(ids[i]);
    if (!resolved.isTemporaryID()) {
      out[i] = resolved;
    } else if (auto o = liveObject(ids[i])) {
      held.push_back(o);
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

// ---- fetching --------------------------------------------------------------------------------

Status ManagedObjectContext::collectPending(
    const FetchRequest& request,
    std::unordered_set<ManagedObjectID, ManagedObjectIDHash>& dirty,
    std::unordered_set<ManagedObjectID, ManagedObjectIDHash>& deleted) {
  if (parent_) {
    Status st;
    parent_->runSync([&] { st = parent_->collectPending(request, dirty, deleted); });
    if (!st)
      return st;
  }
  for (const auto& o : changed_) {
    if (!o->hasChanges())
      continue;
    if (o->isDeleted()) {
      deleted.insert(o->id_);
      dirty.erase(o->id_);
    } else {
      dirty.insert(o->id_);
    }
  }
  return {};
}

Result<std::vector<ManagedObjectPtr>> ManagedObjectContext::fetchObjects(const FetchRequest& req,
                                                                         bool applyWindow) {
  auto coordinator = persistentStoreCoordinator();
  auto store = rootStore();
  if (!coordinator || !store) {
    return coreDataError(kPersistentStoreOperationError,
                         "The context has no persistent store to fetch from");
  }
  const EntityDescription* entity = coordinator->managedObjectModel().entityNamed(req.entityName);
  if (!entity)
    return coreDataError(kValidationValueError, "Unknown entity '" + req.entityName + "'");
  std::unordered_set<ManagedObjectID, ManagedObjectIDHash> dirty, deleted;
  if (auto st = collectPending(req, dirty, deleted); !st)
    return st.error();
  auto matchesEntity = [&](const EntityDescription& e) {
    return req.includesSubentities ? e.isKindOfEntity(*entity) : &e == entity;
  };
  for (auto it = dirty.begin(); it != dirty.end();) {
    it = matchesEntity(*it->entity()) || &it->entity()->rootEntity() == &entity->rootEntity()
             ? std::next(it)
             : dirty.erase(it);
  }
  auto plan = store->plan(*entity, req.predicate, req.sortDescriptors);
  if (!plan)
    return plan.error();
  bool overlay = !dirty.empty() || !deleted.empty();
  bool sqlWindow = applyWindow && !overlay && !plan->residual && plan->sortedInSql;
  auto rows = store->fetch(*entity, req.includesSubentities, *plan, sqlWindow ? req.fetchLimit : 0,
                           sqlWindow ? req.fetchOffset : 0);
  if (!rows)
    return rows.error();
  std::vector<ManagedObjectPtr> out;
  out.reserve(rows->size());
  for (auto& row : *rows) {
    if (overlay && (dirty.count(row.id) || deleted.count(row.id)))
      continue;
    auto o = liveObject(row.id);
    if (!o)
      o = registerObject(row.id);
    if (!(o->flags_ & ManagedObject::kLoaded)) {
      adoptRow(*o, std::move(row));
      o->awakeFromFetch();
    }
    if (plan->residual && !plan->residual->evaluate(Value(o)))
      continue;
    out.push_back(std::move(o));
  }
  for (const auto& id : dirty) {
    if (deleted.count(id))
      continue;
    auto o = objectWithID(id);
    if (!fulfillFault(*o) || o->isDeleted() || !matchesEntity(o->entity()))
      continue;
    if (req.predicate && !req.predicate->evaluate(Value(o)))
      continue;
    out.push_back(std::move(o));
  }
  if (!req.sortDescriptors.empty() && (!plan->sortedInSql || !dirty.empty())) {
    std::vector<std::vector<Value>> keys(out.size());
    std::vector<size_t> index(out.size());
    for (size_t i = 0; i < out.size(); ++i) {
      index[i] = i;
      for (const auto& s : req.sortDescriptors)
        keys[i].push_back(out[i]->valueForKeyPath(s.key));
    }
    std::stable_sort(index.begin(), index.end(), [&](size_t a, size_t b) {
      for (size_t k = 0; k < req.sortDescriptors.size(); ++k) {
        auto c = compareValues(keys[a][k], keys[b][k]);
        if (c && *c != 0)
          return req.sortDescriptors[k].ascending ? *c < 0 : *c > 0;
      }
      const auto& ia = out[a]->objectID();
      const auto& ib = out[b]->objectID();
      if (ia.isTemporaryID() != ib.isTemporaryID())
        return !ia.isTemporaryID();
      return ia.isTemporaryID() ? ia.temporaryNumber() < ib.temporaryNumber()
                                : ia.primaryKey() < ib.primaryKey();
    });
    std::vector<ManagedObjectPtr> sorted;
    sorted.reserve(out.size());
    for (size_t i : index)
      sorted.push_back(out[i]);
    out = std::move(sorted);
  }
  if (applyWindow && !sqlWindow) {
    size_t start = std::min(req.fetchOffset, out.size());
    size_t end = req.fetchLimit ? std::min(out.size(), start + req.fetchLimit) : out.size();
    out = std::vector<ManagedObjectPtr>(out.begin() + static_cast<long>(start),
                                        out.begin() + static_cast<long>(end));
  }
  return out;
}

Result<std::vector<ManagedObjectPtr>> ManagedObjectContext::executeFetchRequest(
    const FetchRequest& request) {
  return fetchObjects(request, true);
}

Result<std::vector<ManagedObjectID>> ManagedObjectContext::fetchObjectIDs(
    const FetchRequest& request) {
  auto objects = fetchObjects(request, true);
  if (!objects)
    return objects.error();
  std::vector<ManagedObjectID> ids;
  for (const auto& o : *objects)
    ids.push_back(o->objectID());
  return ids;
}

Result<size_t> ManagedObjectContext::countForFetchRequest(const FetchRequest& request) {
  auto objects = fetchObjects(request, true);
  if (!objects)
    return objects.error();
  return objects->size();
}

Result<std::vector<Value>> ManagedObjectContext::fetchDictionaries(const FetchRequest& request) {
  FetchRequest all = request;
  if (!request.expressionsToFetch.empty()) {
    all.sortDescriptors.clear();
    all.fetchLimit = all.fetchOffset = 0;
  }
  auto objects = fetchObjects(all, true);
  if (!objects)
    return objects.error();
  std::vector<Value> out;
  if (request.expressionsToFetch.empty()) {
    for (const auto& o : *objects) {
      Value row = Value::dictionary({});
      if (request.propertiesToFetch.empty()) {
        for (const auto& a : o->entity().attributes()) {
          Value v = o->valueForKey(a.name);
          if (!v.isNull())
            row.set(a.name, v);
        }
      } else {
        for (const auto& k : request.propertiesToFetch) {
          Value v = o->valueForKeyPath(k);
          if (!v.isNull())
            row.set(k, v);
        }
      }
      out.push_back(std::move(row));
    }
    return out;
  }
  Value row = Value::dictionary({});
  for (const auto& ex : request.expressionsToFetch) {
    std::string fn = ex.function;
    if (!fn.empty() && fn.back() == ':')
      fn.pop_back();
    double sum = 0;
    size_t n = 0;
    Value best;
    for (const auto& o : *objects) {
      Value v = o->valueForKeyPath(ex.keyPath);
      if (v.isNull())
        continue;
      ++n;
      sum += v.doubleValue();
      if (best.isNull()) {
        best = v;
      } else if (auto c = compareValues(v, best)) {
        if ((fn == "max" && *c > 0) || (fn == "min" && *c < 0))
          best = v;
      }
    }
    Value result;
    if (fn == "sum")
      result = Value(sum);
    else if (fn == "average")
      result = n ? Value(sum / static_cast<double>(n)) : Value();
    else if (fn == "count")
      result = Value(static_cast<long long>(n));
    else if (fn == "max" || fn == "min")
      result = best;
    else
      return coreDataError(kValidationValueError,
                           "Unknown aggregate function '" + ex.function + "'");
    if (!result.isNull() && result.isNumber()) {
      switch (ex.resultType) {
        case AttributeType::Float:
          result = Value(static_cast<double>(result.floatValue()));
          break;
        case AttributeType::Double:
          result = Value(result.doubleValue());
          break;
        case AttributeType::Int16:
        case AttributeType::Int32:
        case AttributeType::Int64:
        case AttributeType::Integer:
          result = Value(static_cast<long long>(std::llround(result.doubleValue())));
          break;
        default:
          break;
      }
    }
    row.set(ex.name, result);
  }
  out.push_back(std::move(row));
  return out;
}

}  // namespace platform::coredata
