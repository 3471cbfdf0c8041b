#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/coredata/managed_object_context.h"
#include "platform/coredata/persistent_store_coordinator.h"
#include "platform/foundation/error.h"
#include "src/database/core/vx_database_class.h"
#include "src/database/core/vx_managed_object_context.h"

inline constexpr const char* kVXDatabaseObjectDidSaveNotification =
    "VXDatabaseObjectDidSaveNotification";
inline constexpr const char* kVXDatabaseObjectDidSaveInBackgroundNotification =
    "VXDatabaseObjectDidSaveInBackgroundNotification";
inline constexpr const char* kVXDatabaseContextForThreadKey =
    "VXDatabase_NSManagedObjectContextForThreadKey";
inline constexpr const char* kVXInternalInconsistencyDomain = "NSInternalInconsistencyException";

// The kind under which failed writes of a store file are told (platform::WriteFailures).
inline constexpr const char* kVXStoreWriteKind = "store";

using VXSaveCompletion = std::function<void(bool success, std::optional<platform::Error> error)>;

// The stack of every model: one store coordinator with one SQLite store, a private-queue root
// saving context and a main-queue child of it, registered by model name; per-thread children of
// the main context for every other thread.
class VXDatabase {
 public:
  // Sets up every model named by the classes that is not set up yet. A store that cannot be
  // opened (damaged, foreign) is reported and left as it is; its model is set up without a store,
  // so its fetches and lookups fail with that error and no other file is opened for it.
  static platform::Status setupDatabaseStackWithDatabaseClasses(
      const std::vector<const VXDatabaseClass*>& classes);
  // Resets every registered context and every per-thread context.
  static void cleanUp();
  // cleanUp, then deletes every store file with its "-wal" and "-shm" companions and forgets
  // every model.
  static void reset();
  // cleanUp, then closes every store and forgets it, keeping its files: a later setup opens
  // them again. Each store's write-ahead log is written back into its file first, so the files
  // alone hold every save; the error counts the stores for which that failed (a full disk), and
  // wraps the first one's cause: their logs stay beside them and are read at the next open.
  static platform::Status closeStores();
  // Why the store of a model could not be opened; nullopt when it is open (or not set up).
  static std::optional<platform::Error> storeErrorForKey(const std::string& key);
  // The stores set up that could not be opened, by model name, with their files.
  struct StoreFailure {
    std::string key;
    std::string path;
    platform::Error error;
  };
  static std::vector<StoreFailure> storesNotOpened();
  // The files of the stores whose file held no tables when it was opened (created at this
  // set-up, or emptied since the last), by model name; not those a reset() deleted.
  static std::map<std::string, std::string> storesOpenedEmpty();
  static void setShouldDeleteStoreOnModelMismatch(bool flag);
  static bool shouldDeleteStoreOnModelMismatch();

  static void setRootManagedObjectContext(platform::coredata::ManagedObjectContextPtr context,
                                          const std::string& key);
  static platform::coredata::ManagedObjectContextPtr rootManagedObjectContextForKey(
      const std::string& key);
  static void setManagedObjectContext(platform::coredata::ManagedObjectContextPtr context,
                                      const std::string& key);
  static platform::coredata::ManagedObjectContextPtr managedObjectContextForKey(
      const std::string& key);
  static void setPersistentStoreCoordinator(
      platform::coredata::PersistentStoreCoordinatorPtr coordinator,
      const std::string& key);
  static platform::coredata::PersistentStoreCoordinatorPtr persistentStoreCoordinatorForKey(
      const std::string& key);

  // Set-up steps.
  static std::shared_ptr<platform::coredata::ManagedObjectModel> managedObjectModelForDatabaseClass(
      const VXDatabaseClass& cls);
  static std::string sqliteDatabaseNameForCoreDataClass(const std::string& entityName);
  // Where a store of that name lives: Documents when a file of the name lies there, else the
  // app's folder in Application Support.
  static std::string storePathForName(const std::string& fileName);

 private:
  static platform::Status forgetStores(bool deleteFiles);
};

// The contexts of a class's model, as the stack hands them out.
class VXDatabaseContexts {
 public:
  static std::string managedObjectContextKeyForDatabaseClass(const VXDatabaseClass& cls);
  // The main context on the main thread, else the calling thread's own child of it. Fails with
  // an internal-consistency error when the model is not set up.
  static platform::Result<platform::coredata::ManagedObjectContextPtr> contextForCurrentThread(
      const VXDatabaseClass& cls);
  // A new private-queue child of the main context (merging the main context's saves when
  // asked); nullptr when the model is not set up.
  static VXManagedObjectContextPtr newContextForCurrentThread(const VXDatabaseClass& cls,
                                                              bool observeMainContext = true);
  static platform::coredata::PersistentStoreCoordinatorPtr storeCoordinatorForDatabase(
      const VXDatabaseClass& cls);

  // Saves the context and then each parent up to the store, waiting for each. Nothing happens
  // when the context has no changes. A failed save ends the chain and is returned.
  static platform::Status saveToPersistentStoreAndWait(
      const platform::coredata::ManagedObjectContextPtr& context);
  // The same chain, each context saving on its own queue; the completion runs on the main queue
  // with YES after the store's save, NO and the error after a failed save, NO and no error when
  // the context had no changes.
  static void saveToPersistentStore(const platform::coredata::ManagedObjectContextPtr& context,
                                    VXSaveCompletion completion);
};
