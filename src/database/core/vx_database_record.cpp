/*
 * Saves, deletes and identifies stored records, keeps the list of a record's children, and holds
 * the finder and copy helpers shared by the record classes. A successful save posts a notification
 * with the record as its sender; children registered through addChildObject listen for it and save
 * themselves, and their own notifications carry the save further down. Deletion takes another
 * path: it reads the ids kept in the childObjects attribute and looks each record up again. Work
 * on a context runs inside its performBlock or performBlockAndWait, and a record without a stored
 * object or context skips it.
 */
#include "src/database/core/vx_database_record.h"

#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "src/database/core/vx_database_object.h"
#include "src/framework/logging/vx_logging_service.h"

using namespace platform;
using namespace platform::coredata;

namespace {

constexpr const char* kChildObjectsKey = "childObjects";

// The address serves only as an identity. Adding and removing must both convert from
// VXDatabaseRecord*, because another base of the same object can have a different address.
const void* observerKey(const VXDatabaseRecord* record) {
  return record;
}

// Uses the Object address rather than the record's own, because the notification is posted with
// notificationObject() and the sender filter has to match that.
const void* senderOf(VXDatabaseRecord* record) {
  auto object = record->notificationObject();
  return static_cast<const Object*>(object.get());
}

}  // namespace

// Removes by key alone, so registrations under both save notifications go before the address can
// be reused by another record.
VXDatabaseRecord::~VXDatabaseRecord() {
  NotificationCenter::defaultCenter().removeObserver(observerKey(this));
}

ManagedObjectContextPtr VXDatabaseRecord::managedObjectContext() const {
  auto object = persistentManagedObject();
  return object ? object->managedObjectContext() : nullptr;
}

void VXDatabaseRecord::postDidSave(const char* name) {
  NotificationCenter::defaultCenter().post(name, notificationObject());
}

// Saves synchronously, and the children following this record save within the post, before this
// returns. A failed save posts nothing, so the children stay unsaved too. Without a context there
// is nothing to save and a default Status comes back.
Status VXDatabaseRecord::save() {
  auto context = managedObjectContext();
  if (!context)
    return {};
  Status st = VXDatabaseContexts::saveToPersistentStoreAndWait(context);
  if (st)
    postDidSave(kVXDatabaseObjectDidSaveNotification);
  return st;
}

void VXDatabaseRecord::saveInBackgroundWithCompletion(VXSaveCompletion completion) {
  auto context = managedObjectContext();
  if (!context)
    return;
  // The callback uses this after the method has returned; holding self keeps the record alive
  // until then.
  auto self = notificationObject();
  VXDatabaseContexts::saveToPersistentStore(
      context, [self, this, completion](bool ok, std::optional<Error> error) {
        // The caller's completion runs first, on success and on failure; the notification that
        // makes children save follows only when there is no error.
        if (completion)
          completion(ok, error);
        if (!error)
          postDidSave(kVXDatabaseObjectDidSaveInBackgroundNotification);
      });
}

// Posts no did-save notification, unlike saveInBackgroundWithCompletion, so children following
// this record are not saved along with it. Without a context neither callback runs.
void VXDatabaseRecord::saveInBackgroundWithErrorHandler(
    std::function<void(const Error&)> errorHandler,
    std::function<void()> completion) {
  auto context = managedObjectContext();
  if (!context)
    return;
  VXDatabaseContexts::saveToPersistentStore(
      context, [errorHandler = std::move(errorHandler), completion = std::move(completion)](
                   bool ok, std::optional<Error> error) {
        if (ok) {
          if (completion)
            completion();
        } else if (error && errorHandler) {
          errorHandler(*error);
        }
      });
}

Status VXDatabaseRecord::deleteObject() {
  auto object = persistentManagedObject();
  auto context = managedObjectContext();
  if (!object || !context)
    return {};
  // The child list is an attribute of the object about to be deleted, so it has to be read first.
  auto children = childObjects();
  context->performBlockAndWait([&] { context->deleteObject(object); });
  // Children go before the final save. The returned status tells only of that save, since the
  // results of the children's deletions are dropped.
  if (children)
    deleteChildObjects(*children);
  return VXDatabaseContexts::saveToPersistentStoreAndWait(context);
}

void VXDatabaseRecord::deleteChildObjects(const Dictionary& children) {
  for (const auto& [className, ids] : children) {
    const VXDatabaseClass* cls = VXDatabaseClassNamed(className);
    if (!cls)
      continue;
    for (const Value& id : ids.asArray()) {
      // Looks in the current thread's context and insists that the record exists, so a child
      // deleted earlier is skipped.
      auto found = vxdb::findStoredObject(*cls, id.asString(), nullptr, true);
      if (!found)
        continue;
      // A stored object that is itself a record deletes itself; any other gets a temporary
      // wrapper. Both reach deleteObject, which reads the child's own list, so grandchildren go as
      // well.
      if (auto record = std::dynamic_pointer_cast<VXDatabaseRecord>(found)) {
        record->deleteObject();
      } else {
        auto wrapper = std::make_shared<VXDatabaseObject>(*cls, found);
        wrapper->deleteObject();
      }
    }
  }
}

std::string VXDatabaseRecord::objectId() {
  auto object = persistentManagedObject();
  if (!object)
    return {};
  // A temporary ID is replaced when the object is first saved, so a string made from it would stop
  // matching. Getting the permanent one now lets the result be kept in a child list before any
  // save.
  if (object->objectID().isTemporaryID()) {
    if (auto context = object->managedObjectContext())
      context->performBlockAndWait([&] { context->obtainPermanentIDsForObjects({object}); });
  }
  return object->objectID().URIRepresentation();
}

// Without a context the block is dropped, so callers must not count on it having run.
void VXDatabaseRecord::performBlock(std::function<void()> block) {
  if (auto context = managedObjectContext())
    context->performBlock(std::move(block));
}

void VXDatabaseRecord::performBlockAndWait(const std::function<void()>& block) {
  if (auto context = managedObjectContext())
    context->performBlockAndWait(block);
}

// ---- children --------------------------------------------------------------------------------

void VXDatabaseRecord::removeSavingNotifications() {
  auto& center = NotificationCenter::defaultCenter();
  center.removeObserver(observerKey(this), kVXDatabaseObjectDidSaveNotification);
  center.removeObserver(observerKey(this), kVXDatabaseObjectDidSaveInBackgroundNotification);
}

// Registers this record to save whenever the given parent instance does. Earlier registrations go
// first, so a record follows one parent at a time, and a null parent just ends the following.
void VXDatabaseRecord::saveAlongSideDatabaseObject(VXDatabaseRecord* parent) {
  removeSavingNotifications();
  if (!parent)
    return;
  // A weak reference keeps the notification center from owning the child; once the child is gone
  // the callback does nothing.
  std::weak_ptr<Object> weak = notificationObject();
  auto saveSelf = [weak](bool background) {
    auto self = weak.lock();
    auto* record = dynamic_cast<VXDatabaseRecord*>(self.get());
    if (!record)
      return;
    if (background)
      record->saveInBackground();
    else
      record->save();
  };
  auto& center = NotificationCenter::defaultCenter();
  const void* sender = senderOf(parent);
  // The sender filter is the parent's address, so saving a different wrapper of the same stored
  // record does not trigger this.
  center.addObserver(observerKey(this), kVXDatabaseObjectDidSaveNotification, sender,
                     [saveSelf](const Notification&) { saveSelf(false); });
  center.addObserver(observerKey(this), kVXDatabaseObjectDidSaveInBackgroundNotification, sender,
                     [saveSelf](const Notification&) { saveSelf(true); });
}

bool VXDatabaseRecord::supportsChildObjects() const {
  auto object = persistentManagedObject();
  return object && object->entity().hasAttribute(kChildObjectsKey);
}

// Returns a copy, so a change counts only after it is written back with setValue. Reading can
// itself change the record: a missing list is stored as an empty dictionary. nullopt means the
// entity has no such attribute.
std::optional<Dictionary> VXDatabaseRecord::childObjects() {
  if (!supportsChildObjects())
    return std::nullopt;
  Value v = persistentManagedObject()->valueForKey(kChildObjectsKey);
  if (!v.isDictionary()) {
    v = Value(Dictionary());
    persistentManagedObject()->setValue(kChildObjectsKey, v);
  }
  return v.asDictionary();
}

void VXDatabaseRecord::addChildObjectWithObjectId(const std::string& objectId,
                                                  const std::string& className) {
  auto children = childObjects();
  if (!children)
    return;
  // Ids are grouped by class name: adding "b" under "X" to {"X": ["a"]} gives {"X": ["a", "b"]}.
  // Duplicates are not checked, so adding "b" again lists it twice.
  Array ids = (*children)[className].asArray();
  ids.push_back(Value(objectId));
  (*children)[className] = Value(std::move(ids));
  persistentManagedObject()->setValue(kChildObjectsKey, Value(std::move(*children)));
}

void VXDatabaseRecord::addChildObject(VXDatabaseRecord* child) {
  if (!child)
    return;
  // Following does not depend on the list: if this entity has no childObjects attribute, the child
  // still saves along but is not listed.
  child->saveAlongSideDatabaseObject(this);
  addChildObjectWithObjectId(child->objectId(), child->databaseClass().className);
}

void VXDatabaseRecord::removeChildObject(VXDatabaseRecord& child) {
  // Ends this record's own following of its parent, as the original does; see the report.
  removeSavingNotifications();
  auto children = childObjects();
  if (!children)
    return;
  std::string id = child.objectId();
  auto it = children->find(child.databaseClass().className);
  if (it == children->end())
    return;
  // Drops every entry equal to the id: ["a", "b", "a"] without "a" leaves ["b"]. An emptied array
  // stays under its class name.
  Array kept;
  for (const Value& v : it->second.asArray())
    if (v.asString() != id)
      kept.push_back(v);
  it->second = Value(std::move(kept));
  persistentManagedObject()->setValue(kChildObjectsKey, Value(std::move(*children)));
}

// ---- shared finder helpers -------------------------------------------------------------------

namespace vxdb {

// A failure is logged here and turned into nullptr, which the helpers below check for.
ManagedObjectContextPtr contextFor(const VXDatabaseClass& cls) {
  auto r = VXDatabaseContexts::contextForCurrentThread(cls);
  if (!r) {
    if (auto log = VXLoggingService::sharedService())
      log->log(VXLogFlagError, r.error().localizedDescription());
    return nullptr;
  }
  return *r;
}

ManagedObjectContextPtr contextOrCurrent(const VXDatabaseClass& cls,
                                         const ManagedObjectContextPtr& context) {
  return context ? context : contextFor(cls);
}

ManagedObjectPtr findStoredObject(const VXDatabaseClass& cls,
                                  const std::string& objectId,
                                  ManagedObjectContextPtr context,
                                  bool mustExist) {
  context = contextOrCurrent(cls, context);
  if (!context)
    return nullptr;
  auto coordinator = mustExist ? context->persistentStoreCoordinator()
                               : VXDatabaseContexts::storeCoordinatorForDatabase(cls);
  if (!coordinator)
    return nullptr;
  // Text that is not a valid object URI, or that belongs to no store of this coordinator, gives no
  // ID.
  auto id = coordinator->managedObjectIDForURIRepresentation(objectId);
  if (!id)
    return nullptr;
  ManagedObjectPtr found;
  context->performBlockAndWait([&] {
    if (!mustExist) {
      // objectWithID does not check the store, so it can return an object whose record is gone;
      // existingObjectWithID below does check.
      found = context->objectWithID(*id);
      return;
    }
    auto r = context->existingObjectWithID(*id);
    if (r)
      found = *r;
  });
  return found;
}

std::vector<ManagedObjectPtr> fetch(const ManagedObjectContextPtr& context,
                                    const FetchRequest& request) {
  std::vector<ManagedObjectPtr> out;
  if (!context)
    return out;
  // performBlockAndWait returns only after the block has run, so capturing locals by reference is
  // valid here.
  context->performBlockAndWait([&] {
    auto r = context->executeFetchRequest(request);
    if (r)
      out = std::move(*r);
  });
  return out;
}

size_t count(const ManagedObjectContextPtr& context, const FetchRequest& request) {
  size_t n = 0;
  if (!context)
    return n;
  context->performBlockAndWait([&] {
    auto r = context->countForFetchRequest(request);
    if (r)
      n = *r;
  });
  return n;
}

ManagedObjectPtr insert(const VXDatabaseClass& cls, const ManagedObjectContextPtr& context) {
  ManagedObjectPtr object;
  if (context)
    context->performBlockAndWait([&] { object = context->insertNewObject(cls.entityName); });
  return object;
}

namespace {

// Must run on the context's queue; copyStoredObject sees to that. The copy stays unsaved.
ManagedObjectPtr copyInto(const ManagedObjectPtr& source,
                          const ManagedObjectContextPtr& context,
                          bool deep) {
  auto copy = context->insertNewObject(source->entity().name());
  if (!copy)
    return nullptr;
  const auto& entity = source->entity();
  for (const auto& a : entity.attributes())
    copy->setValue(a.name, source->valueForKey(a.name));
  auto local = [&](const ManagedObjectPtr& o) -> ManagedObjectPtr {
    if (!o)
      return nullptr;
    if (deep)
      return copyInto(o, context, true);
    // Related objects must belong to the same context as the copy, so one from elsewhere is
    // replaced by this context's instance with the same ID.
    return o->managedObjectContext() == context ? o : context->objectWithID(o->objectID());
  };
  for (const auto& r : entity.relationships()) {
    // A deep copy leaves these relationships unset, which keeps it from following a Nullify link
    // back to an owner. Copied objects are not remembered, so the remaining relationships must not
    // form a cycle, and an object reached by two paths is copied twice.
    if (deep && r.deleteRule == DeleteRule::Nullify)
      continue;
    if (!r.toMany) {
      copy->setObject(r.name, local(source->objectForKey(r.name)));
      continue;
    }
    for (const auto& member : source->objectsForKey(r.name))
      copy->addObject(r.name, local(member));
  }
  return copy;
}

}  // namespace

ManagedObjectPtr copyStoredObject(const ManagedObjectPtr& source,
                                  const ManagedObjectContextPtr& context,
                                  bool deep) {
  if (!source || !context)
    return nullptr;
  ManagedObjectPtr copy;
  context->performBlockAndWait([&] { copy = copyInto(source, context, deep); });
  return copy;
}

}  // namespace vxdb
