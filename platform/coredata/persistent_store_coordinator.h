#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/coredata/model.h"
#include "platform/coredata/object_id.h"
#include "platform/foundation/error.h"
#include "platform/foundation/object.h"

namespace platform::coredata {

namespace detail {
class SQLiteStore;
}

enum class StoreType { SQLite, InMemory };

// Holds the store of one model. Opening an existing file adds what the current model has
// and the file lacks (tables, columns, indexes); a file that cannot be opened is an error and
// stays untouched.
class PersistentStoreCoordinator : public Object {
 public:
  static std::shared_ptr<PersistentStoreCoordinator> create(
      std::shared_ptr<const ManagedObjectModel> model);
  explicit PersistentStoreCoordinator(std::shared_ptr<const ManagedObjectModel> model);
  ~PersistentStoreCoordinator() override;

  const ManagedObjectModel& managedObjectModel() const { return *model_; }
  std::shared_ptr<const ManagedObjectModel> model() const { return model_; }

  // One store per coordinator. The SQLite store uses a WAL journal.
  Status addPersistentStore(StoreType type, const std::string& path = {});
  void removePersistentStore();
  // Closes the store for good, its write-ahead log written back into the file (an error says
  // why it could not be, and the log then stays for the next open), and forgets it.
  Status closePersistentStore();
  bool hasStore() const;
  // Whether the store's file held no tables when the store was added: a new store, or one whose
  // data is gone.
  bool storeWasEmptyWhenAdded() const;
  std::string storeIdentifier() const;
  std::string storePath() const;

  // nil for a malformed URI or one of another store or model.
  std::optional<ManagedObjectID> managedObjectIDForURIRepresentation(std::string_view uri) const;

  // Removes a store file and its journal companions ("-wal", "-shm").
  static void destroyPersistentStoreAtPath(const std::string& path);

  // For contexts: the open store or nullptr.
  std::shared_ptr<detail::SQLiteStore> store() const;

 private:
  std::shared_ptr<const ManagedObjectModel> model_;
  mutable std::mutex mutex_;
  std::shared_ptr<detail::SQLiteStore> store_;
};

using PersistentStoreCoordinatorPtr = std::shared_ptr<PersistentStoreCoordinator>;

}  // namespace platform::coredata
