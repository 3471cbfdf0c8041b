#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/coredata/fetch_request.h"
#include "platform/coredata/managed_object.h"
#include "platform/coredata/managed_object_context.h"
#include "platform/foundation/error.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/object.h"
#include "src/database/core/vx_database.h"
#include "src/database/core/vx_database_class.h"

// What wrappers and managed objects share: saving with the two notifications, deleting with the
// listed children, identifiers, and binding a child record to a parent's saves. Stored objects
// are read and written on their context's queue.
class VXPersistentRecord {
 public:
  VXPersistentRecord() = default;
  VXPersistentRecord(const VXPersistentRecord&) = delete;
  VXPersistentRecord& operator=(const VXPersistentRecord&) = delete;
  virtual ~VXPersistentRecord();

  // The stored object; nullptr for a transient wrapper or a wrapper of nothing.
  virtual platform::coredata::ManagedObjectPtr persistentManagedObject() const = 0;
  // The object the save notifications carry.
  virtual std::shared_ptr<platform::Object> notificationObject() = 0;
  virtual const VXDatabaseClass& databaseClass() const = 0;

  platform::coredata::ManagedObjectContextPtr managedObjectContext() const;

  // Saves through every parent context into the store, then posts the did-save notification.
  // A failed save is returned and posts nothing. Values kept outside the store (the users'
  // secrets) set in the context or its parents are written once the store save succeeded, also
  // those of other records; a failure to write them is what the save reports.
  platform::Status save();
  void saveInBackground() { saveInBackgroundWithCompletion(nullptr); }
  // The completion and then the background notification come on the main queue; a failed save
  // posts no notification.
  void saveInBackgroundWithCompletion(VXSaveCompletion completion);
  // The background save reported as an error handler (failure) or a completion (success), on
  // the main queue. Nothing runs when nothing needed saving.
  void saveInBackgroundWithErrorHandler(std::function<void(const platform::Error&)> errorHandler,
                                        std::function<void()> completion);
  // Deletes the stored object and the listed children (each by its own class, so a record that
  // owns files removes them), then saves. When a child cannot be looked up nothing is deleted.
  virtual platform::Status deleteObject();

  // The permanent object URI; a new object gets its permanent ID here. Empty without an object.
  std::string objectId();

  void performBlock(std::function<void()> block);
  void performBlockAndWait(const std::function<void()>& block);

  // Child records. The child follows this record's saves; its identifier goes into the child
  // list when the entity has one.
  void addChildObject(VXPersistentRecord* child);
  // Follows the parent's saves (a null parent only stops following).
  void saveAlongSideDatabaseObject(VXPersistentRecord* parent);
  void addChildObjectWithObjectId(const std::string& objectId, const std::string& className);
  void removeChildObject(VXPersistentRecord& child);
  // The child list (class name -> identifiers); nullopt when the entity keeps none.
  std::optional<platform::Dictionary> childObjects();

 protected:
  void removeSavingNotifications();
  bool supportsChildObjects() const;
  // Runs the block on the stored object's context queue, or at once when it has no context.
  void onContextQueue(const std::function<void()>& block) const;

 private:
  void postDidSave(const char* name);

  std::mutex bindingMutex_;
  platform::ObserverToken didSaveToken_;
  platform::ObserverToken didSaveInBackgroundToken_;
};

// Shared lookups of the finders, for the class's model in a context.
namespace vxdb {

// The calling thread's context of the class; the internal-consistency error when the model is
// not set up.
platform::Result<platform::coredata::ManagedObjectContextPtr> contextFor(
    const VXDatabaseClass& cls);
// The given context, or the calling thread's when none is given.
platform::Result<platform::coredata::ManagedObjectContextPtr> contextOrCurrent(
    const VXDatabaseClass& cls,
    const platform::coredata::ManagedObjectContextPtr& context);

// The stored object of an identifier in the context (calling thread's when null); nullptr when
// the identifier names no record of the class's store. With mustExist, a record that is gone
// gives nullptr too, and one that cannot be read an error.
platform::Result<platform::coredata::ManagedObjectPtr> findStoredObject(
    const VXDatabaseClass& cls,
    const std::string& objectId,
    platform::coredata::ManagedObjectContextPtr context,
    bool mustExist);

// Fetches and counts on the context's queue (calling thread's context when null).
platform::Result<std::vector<platform::coredata::ManagedObjectPtr>> fetch(
    const VXDatabaseClass& cls,
    const platform::coredata::ManagedObjectContextPtr& context,
    const platform::coredata::FetchRequest& request);
platform::Result<size_t> count(const VXDatabaseClass& cls,
                               const platform::coredata::ManagedObjectContextPtr& context,
                               const platform::coredata::FetchRequest& request);

// A new object of the entity, inserted into the context.
platform::coredata::ManagedObjectPtr insert(
    const VXDatabaseClass& cls,
    const platform::coredata::ManagedObjectContextPtr& context);

// A new object of the source's entity in the context with the source's attribute values and, for
// a plain copy, its relationships shared. A deep copy copies the related objects of every
// relationship whose delete rule is not nullify and leaves the nullify ones empty.
platform::coredata::ManagedObjectPtr copyStoredObject(
    const platform::coredata::ManagedObjectPtr& source,
    const platform::coredata::ManagedObjectContextPtr& context,
    bool deep);

}  // namespace vxdb
