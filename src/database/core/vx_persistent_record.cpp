/*
 * Saves, deletes and links stored records, and gives finders shared lookups, reads, inserts and
 * copies. A save runs through the context chain into the store, then writes the secrets pending in
 * that chain, then posts a notification; records bound to the sender answer it by saving
 * themselves. Parents list children as identifiers under class names, and a delete resolves that
 * list through findStoredObject before removing anything. Stored objects are reached inside blocks
 * on a context's queue, with results carried out through captured locals, so those blocks must
 * finish before the caller goes on.
 */
#include "src/database/core/vx_persistent_record.h"

#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/write_failures.h"
#include "src/database/core/vx_database_object.h"
#include "src/database/core/vx_user_secrets.h"
#include "src/framework/logging/vx_logging_service.h"

using namespace platform;
using namespace platform::coredata;

namespace {

constexpr const char* kChildObjectsKey = "childObjects";

void logRecordError(const std::string& text) {
  if (auto log = VXLoggingService::sharedService())
    log->log(VXLogFlagError, text);
}

// The record of a listed child as its own class, so its own delete runs.
std::shared_ptr<VXPersistentRecord> childRecord(const std::string& className,
                                                const ManagedObjectPtr& found) {
  // A found object that is itself a record is used as it is; otherwise one is made from the class
  // name.
  if (auto record = std::dynamic_pointer_cast<VXPersistentRecord>(found))
    return record;
  return VXDatabaseObjectWithClassName(className, found);
}

// The model's store is not open: why it could not be opened, when that is known.
Error storeError(const VXDatabaseClass& cls) {
  if (auto opening = VXDatabase::storeErrorForKey(cls.modelName))
    return *opening;
  return coreDataError(kPersistentStoreOperationError,
                       "The store of " + cls.modelName + " is not open");
}

// The context and its parents: what a save of the context writes into the store.
std::vector<const ManagedObjectContext*> saveChainOf(const ManagedObjectContextPtr& context) {
  // The pointers do not own their contexts, so the caller must hold the starting context while it
  // uses the chain. For a context with one parent the result is two entries, the context itself
  // first.
  std::vector<const ManagedObjectContext*> chain;
  for (auto c = context; c; c = c->parentContext())
    chain.push_back(c.get());
  return chain;
}

// After a background save of the chain: writes the secrets set in it and adjusts the outcome. A
// save that had nothing for the store but secrets to write succeeded once they are written.
void saveDetachedValues(const std::vector<const ManagedObjectContext*>& chain,
                        bool& ok,
                        std::optional<Error>& error) {
  // A store save that failed with an error writes no secrets. A false ok without an error means
  // there was nothing to save, and that case goes on, since secrets may still be waiting.
  if (!ok && error)
    return;
  // Asked before savePending, because the answer has to describe what was waiting before the
  // write.
  const bool pending = VXUserSecrets::hasPending(chain);
  if (Status detached = VXUserSecrets::savePending(chain); !detached) {
    ok = false;
    error = detached.error();
  } else if (pending) {
    // Example: ok comes in false with no error and one secret is pending. Once it is written ok
    // becomes true, so the caller hears of a success; with nothing pending ok would stay false.
    ok = true;
  }
}

}  // namespace

VXPersistentRecord::~VXPersistentRecord() = default;

ManagedObjectContextPtr VXPersistentRecord::managedObjectContext() const {
  auto object = persistentManagedObject();
  return object ? object->managedObjectContext() : nullptr;
}

// The block has finished when this returns, on either path, so callers may capture their locals by
// reference.
void VXPersistentRecord::onContextQueue(const std::function<void()>& block) const {
  if (auto context = managedObjectContext())
    context->performBlockAndWait(block);
  else
    block();
}

void VXPersistentRecord::postDidSave(const char* name) {
  NotificationCenter::defaultCenter().post(name, notificationObject());
}

Status VXPersistentRecord::save() {
  auto context = managedObjectContext();
  // Without a context there is nothing to save: this counts as success and posts nothing.
  if (!context)
    return {};
  Status st = VXDatabaseContexts::saveToPersistentStoreAndWait(context);
  if (!st)
    return st;
  // The secrets follow the store save, so a store failure returns above with them unwritten. The
  // notification goes out even if writing them fails, as the records are in the store by then.
  Status detached = VXUserSecrets::savePending(saveChainOf(context));
  postDidSave(kVXDatabaseObjectDidSaveNotification);
  return detached;
}

void VXPersistentRecord::saveInBackgroundWithCompletion(VXSaveCompletion completion) {
  auto context = managedObjectContext();
  // Without a context the completion is not called.
  if (!context)
    return;
  // The strong reference keeps the notification object alive until the callback has run. The
  // captured context likewise keeps the chain's raw pointers valid.
  auto self = notificationObject();
  VXDatabaseContexts::saveToPersistentStore(
      context, [self, this, context, completion](bool ok, std::optional<Error> error) {
        saveDetachedValues(saveChainOf(context), ok, error);
        if (completion)
          completion(ok, error);
        // Tests the error and not ok: a save that found nothing to write (ok false, no error)
        // still posts, so records following this one get their turn to save.
        if (!error)
          postDidSave(kVXDatabaseObjectDidSaveInBackgroundNotification);
      });
}

void VXPersistentRecord::saveInBackgroundWithErrorHandler(
    std::function<void(const Error&)> errorHandler,
    std::function<void()> completion) {
  auto context = managedObjectContext();
  if (!context)
    return;
  auto self = notificationObject();
  VXDatabaseContexts::saveToPersistentStore(
      context, [self, context, errorHandler = std::move(errorHandler),
                completion = std::move(completion)](bool ok, std::optional<Error> error) {
        saveDetachedValues(saveChainOf(context), ok, error);
        // There are three outcomes: ok runs the completion, an error runs the handler, and ok
        // false without an error runs neither. No did-save notification is posted on this path, so
        // followers are not triggered.
        if (ok) {
          if (completion)
            completion();
        } else if (error && errorHandler) {
          errorHandler(*error);
        }
      });
}

Status VXPersistentRecord::deleteObject() {
  auto object = persistentManagedObject();
  auto context = managedObjectContext();
  if (!object || !context)
    return {};
  // Every child is found before anything goes, so a store that cannot be read loses nothing.
  std::vector<std::shared_ptr<VXPersistentRecord>> children;
  if (auto list = childObjects()) {
    for (const auto& [className, ids] : *list) {
      const VXDatabaseClass* cls = VXDatabaseClassNamed(className);
      if (!cls)
        continue;
      for (const Value& id : ids.asArray()) {
        // The null context means the calling thread's context for the child's class. A listed
        // child that is already gone comes back as nullptr and is skipped, while a read error ends
        // the delete here, with everything still in place.
        auto found = vxdb::findStoredObject(*cls, id.asString(), nullptr, true);
        if (!found)
          return found.error();
        if (*found)
          children.push_back(childRecord(className, *found));
      }
    }
  }
  context->performBlockAndWait([&] { context->deleteObject(object); });
  Status result;
  // Each child deletes its own listed children in turn. One failure does not stop the rest, and
  // the first error is kept: if the second and third of three children fail, the second's error is
  // reported.
  for (const auto& child : children) {
    Status st = child->deleteObject();
    if (!st && result)
      result = st;
  }
  Status saved = VXDatabaseContexts::saveToPersistentStoreAndWait(context);
  // A failure of this final save takes precedence over an error from a child.
  return saved ? result : saved;
}

std::string VXPersistentRecord::objectId() {
  auto object = persistentManagedObject();
  if (!object)
    return {};
  std::string uri;
  onContextQueue([&] {
    // A temporary identifier is replaced when the object is saved, so one written into a child
    // list would stop naming the record. The permanent one is therefore obtained before the URI is
    // read.
    if (object->objectID().isTemporaryID()) {
      if (auto context = object->managedObjectContext()) {
        // The store hands the key out and records it in its file: on a full disk every record
        // asked fails alike, told once with the store's other failed writes.
        Status st = context->obtainPermanentIDsForObjects({object});
        // The coordinator is needed only to report a failure: with a store path it counts as a
        // failed write of that store, otherwise it is just logged.
        auto coordinator = st ? nullptr : context->persistentStoreCoordinator();
        if (coordinator && !coordinator->storePath().empty())
          WriteFailures::failed(kVXStoreWriteKind, coordinator->storePath(), st.error());
        else if (!st)
          logRecordError("No permanent identifier: " + st.error().localizedDescription());
      }
    }
    uri = object->objectID().URIRepresentation();
  });
  return uri;
}

// Unlike onContextQueue, which runs its block directly, this and performBlockAndWait drop the
// block when there is no context.
void VXPersistentRecord::performBlock(std::function<void()> block) {
  if (auto context = managedObjectContext())
    context->performBlock(std::move(block));
}

void VXPersistentRecord::performBlockAndWait(const std::function<void()>& block) {
  if (auto context = managedObjectContext())
    context->performBlockAndWait(block);
}

// ---- children --------------------------------------------------------------------------------

void VXPersistentRecord::removeSavingNotifications() {
  ObserverToken didSave, inBackground;  // released outside the lock
  // Locals are destroyed in reverse order, so the guard unlocks before the two tokens go.
  // Declaring the guard first would release them with the mutex held.
  std::lock_guard lock(bindingMutex_);
  didSave = std::move(didSaveToken_);
  inBackground = std::move(didSaveInBackgroundToken_);
}

// Any earlier binding is dropped first, so a record follows one parent at a time. Both ends are
// held weakly: following keeps neither the parent nor the child alive.
void VXPersistentRecord::saveAlongSideDatabaseObject(VXPersistentRecord* parent) {
  removeSavingNotifications();
  if (!parent)
    return;
  std::weak_ptr<Object> weakSelf = notificationObject();
  std::shared_ptr<Object> parentObject = parent->notificationObject();
  std::weak_ptr<Object> weakParent = parentObject;
  // The sender filter compares addresses only; the parent itself must have posted, not a later
  // object at its address.
  auto follow = [weakSelf, weakParent](bool background) {
    return [weakSelf, weakParent, background](const Notification& n) {
      auto parentNow = weakParent.lock();
      if (!parentNow || n.object != parentNow)
        return;
      auto self = weakSelf.lock();
      // The notification object must itself be a record for following to work; otherwise the
      // notification is ignored.
      auto* record = dynamic_cast<VXPersistentRecord*>(self.get());
      if (!record)
        return;
      // The child saves in the same manner as its parent did. Its own save posts in turn, so
      // records that follow the child are saved after it.
      if (background)
        record->saveInBackground();
      else
        (void)record->save();
    };
  };
  auto& center = NotificationCenter::defaultCenter();
  // Converted to Object first, because with several base classes the address of a base can differ
  // from that of the whole object.
  const void* sender = static_cast<const Object*>(parentObject.get());
  ObserverToken didSave =
      center.addObserver(kVXDatabaseObjectDidSaveNotification, sender, follow(false));
  ObserverToken inBackground =
      center.addObserver(kVXDatabaseObjectDidSaveInBackgroundNotification, sender, follow(true));
  // Registration is done before the lock is taken. The swap leaves any previous tokens in the
  // locals, which are released after the unlock.
  std::lock_guard lock(bindingMutex_);
  std::swap(didSaveToken_, didSave);
  std::swap(didSaveInBackgroundToken_, inBackground);
}

// An entity opts in to child lists by having the attribute; the list methods do nothing for other
// entities.
bool VXPersistentRecord::supportsChildObjects() const {
  auto object = persistentManagedObject();
  return object && object->entity().hasAttribute(kChildObjectsKey);
}

std::optional<Dictionary> VXPersistentRecord::childObjects() {
  if (!supportsChildObjects())
    return std::nullopt;
  auto object = persistentManagedObject();
  Dictionary children;
  onContextQueue([&] {
    Value v = object->valueForKey(kChildObjectsKey);
    // Reading can write: a missing or malformed list is replaced on the object by an empty
    // dictionary, which leaves the object with a change to save.
    if (!v.isDictionary()) {
      v = Value(Dictionary());
      (void)object->setValue(kChildObjectsKey, v);
    }
    children = v.asDictionary();
  });
  return children;
}

void VXPersistentRecord::addChildObjectWithObjectId(const std::string& objectId,
                                                    const std::string& className) {
  if (!supportsChildObjects())
    return;
  auto object = persistentManagedObject();
  // Reading, appending and writing back happen in one block, so another change made on the queue
  // cannot fall in between and be lost. Duplicates are not checked: adding "a" twice lists it
  // twice. The new list reaches the store with the next save.
  onContextQueue([&] {
    Value v = object->valueForKey(kChildObjectsKey);
    Dictionary children = v.isDictionary() ? v.asDictionary() : Dictionary();
    Array ids = children[className].asArray();
    ids.push_back(Value(objectId));
    children[className] = Value(std::move(ids));
    (void)object->setValue(kChildObjectsKey, Value(std::move(children)));
  });
}

void VXPersistentRecord::addChildObject(VXPersistentRecord* child) {
  if (!child)
    return;
  // The binding does not depend on the list: a child of a parent whose entity keeps none still
  // follows its saves.
  child->saveAlongSideDatabaseObject(this);
  addChildObjectWithObjectId(child->objectId(), child->databaseClass().className);
}

void VXPersistentRecord::removeChildObject(VXPersistentRecord& child) {
  // Ends this record's own following of a parent, not the child's: the one caller, a session
  // replacing its workout, follows no parent.
  removeSavingNotifications();
  if (!supportsChildObjects())
    return;
  // Taken before the block below, so the child's queue is not waited for from inside this record's
  // block.
  const std::string id = child.objectId();
  const std::string& className = child.databaseClass().className;
  auto object = persistentManagedObject();
  onContextQueue([&] {
    Value v = object->valueForKey(kChildObjectsKey);
    if (!v.isDictionary())
      return;
    Dictionary children = v.asDictionary();
    auto it = children.find(className);
    if (it == children.end())
      return;
    // Every matching entry goes and the others keep their order: removing "a" from "a", "b", "a"
    // leaves "b". When none are left the class name stays, with an empty array.
    Array kept;
    for (const Value& listed : it->second.asArray())
      if (listed.asString() != id)
        kept.push_back(listed);
    it->second = Value(std::move(kept));
    (void)object->setValue(kChildObjectsKey, Value(std::move(children)));
  });
}

// ---- shared finder helpers -------------------------------------------------------------------

namespace vxdb {

Result<ManagedObjectContextPtr> contextFor(const VXDatabaseClass& cls) {
  auto r = VXDatabaseContexts::contextForCurrentThread(cls);
  if (!r)
    logRecordError(r.error().localizedDescription());
  return r;
}

Result<ManagedObjectContextPtr> contextOrCurrent(const VXDatabaseClass& cls,
                                                 const ManagedObjectContextPtr& context) {
  // A given context is used as it is, without a check that it belongs to the class's model.
  if (context)
    return context;
  return contextFor(cls);
}

Result<ManagedObjectPtr> findStoredObject(const VXDatabaseClass& cls,
                                          const std::string& objectId,
                                          ManagedObjectContextPtr given,
                                          bool mustExist) {
  auto context = contextOrCurrent(cls, given);
  if (!context)
    return context.error();
  // A record that must exist is looked up through the coordinator of the context that will read
  // it; otherwise the class's own database coordinator translates the identifier.
  auto coordinator = mustExist ? (*context)->persistentStoreCoordinator()
                               : VXDatabaseContexts::storeCoordinatorForDatabase(cls);
  if (!coordinator)
    return ManagedObjectPtr();
  // Without its store nobody can tell whether the identifier names a record.
  if (!coordinator->hasStore())
    return storeError(cls);
  auto id = coordinator->managedObjectIDForURIRepresentation(objectId);
  // An identifier the coordinator cannot translate is a missing record, not an error.
  if (!id)
    return ManagedObjectPtr();
  const auto& ctx = *context;
  ManagedObjectPtr found;
  std::optional<Error> error;
  ctx->performBlockAndWait([&] {
    auto object = ctx->objectWithID(*id);
    // An object that is already loaded needs no fetch. Without mustExist a placeholder is returned
    // unread, so the caller may hold an object whose row no longer exists.
    if (!mustExist || !object || !object->isFault()) {
      found = object && !object->isDeleted() ? object : nullptr;
      return;
    }
    // A placeholder is loaded by fetching it, so a store that cannot be read is an error and
    // not a missing record.
    auto request = FetchRequest::withEntityName(object->entity().name());
    // Matches the object itself, so an empty result means that its row is gone.
    request.predicate = Predicate::comparison(Expression::self(), Predicate::Operator::Equal,
                                              Expression::constant(Value(object)));
    auto rows = ctx->executeFetchRequest(request);
    if (!rows)
      error = rows.error();
    else if (!rows->empty())
      found = rows->front();
  });
  if (error)
    return *error;
  return found;
}

namespace {

// Reads the class's store on the context's queue (the calling thread's context when none is
// given). A failure is logged; when the store could not be opened, that is the error.
template <typename T, typename Read>
Result<T> readStore(const VXDatabaseClass& cls,
                    const ManagedObjectContextPtr& given,
                    const std::string& what,
                    Read read) {
  auto context = contextOrCurrent(cls, given);
  if (!context)
    return context.error();
  const auto& ctx = *context;
  // Starts empty and is filled inside the block; reading it below relies on performBlockAndWait
  // having run the block to its end.
  std::optional<Result<T>> out;
  ctx->performBlockAndWait([&] { out = read(*ctx); });
  if (!*out) {
    logRecordError(what + " failed: " + out->error().localizedDescription());
    // The log keeps the read's own error, while the caller gets the reason the store did not open,
    // if one is recorded.
    if (auto opening = VXDatabase::storeErrorForKey(cls.modelName))
      return *opening;
  }
  return std::move(*out);
}

}  // namespace

Result<std::vector<ManagedObjectPtr>> fetch(const VXDatabaseClass& cls,
                                            const ManagedObjectContextPtr& given,
                                            const FetchRequest& request) {
  // The request is captured by reference, which holds because readStore waits for the read.
  return readStore<std::vector<ManagedObjectPtr>>(
      cls, given, "Fetching " + request.entityName,
      [&](ManagedObjectContext& ctx) { return ctx.executeFetchRequest(request); });
}

Result<size_t> count(const VXDatabaseClass& cls,
                     const ManagedObjectContextPtr& given,
                     const FetchRequest& request) {
  return readStore<size_t>(
      cls, given, "Counting " + request.entityName,
      [&](ManagedObjectContext& ctx) { return ctx.countForFetchRequest(request); });
}

ManagedObjectPtr insert(const VXDatabaseClass& cls, const ManagedObjectContextPtr& context) {
  if (!context)
    return nullptr;
  // An object of a store that is not open could never be saved.
  auto coordinator = context->persistentStoreCoordinator();
  // Only a coordinator without a store stops the insert; a context with no coordinator at all goes
  // on.
  if (coordinator && !coordinator->hasStore()) {
    logRecordError("Cannot create " + cls.className + ": " +
                   storeError(cls).localizedDescription());
    return nullptr;
  }
  ManagedObjectPtr object;
  context->performBlockAndWait([&] { object = context->insertNewObject(cls.entityName); });
  return object;
}

namespace {

// Must run on the target context's queue, which copyStoredObject enters once for the whole
// recursion. Nothing records what has been copied, so in a deep copy an object reached by two
// paths is copied twice.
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
    // Related objects must belong to the same context, so one from elsewhere is replaced by the
    // target context's object with the same identifier.
    return o->managedObjectContext() == context ? o : context->objectWithID(o->objectID());
  };
  for (const auto& r : entity.relationships()) {
    // Keeps a deep copy from walking back up. If an owner cascades to its parts and each part
    // points back with a nullify rule, following that pointer would copy the owner again, then its
    // parts, without end.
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
  // The copy is only inserted into the context; saving it is left to the caller.
  context->performBlockAndWait([&] { copy = copyInto(source, context, deep); });
  return copy;
}

}  // namespace vxdb
