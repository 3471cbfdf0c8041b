/*
 * Keeps at most one open store behind a mutex, publishing it on add and dropping it on remove or
 * close. Queries read it under the lock and answer with empty or false values when there is none.
 * store() hands out shared ownership, so a caller already holding the store keeps it alive after
 * removal.
 */
#include "platform/coredata/persistent_store_coordinator.h"

#include <filesystem>

#include "platform/coredata/detail/sqlite_store.h"

namespace platform::coredata {

std::shared_ptr<PersistentStoreCoordinator> PersistentStoreCoordinator::create(
    std::shared_ptr<const ManagedObjectModel> model) {
  return std::make_shared<PersistentStoreCoordinator>(std::move(model));
}

PersistentStoreCoordinator::PersistentStoreCoordinator(
    std::shared_ptr<const ManagedObjectModel> model)
    : model_(std::move(model)) {}

PersistentStoreCoordinator::~PersistentStoreCoordinator() = default;

Status PersistentStoreCoordinator::addPersistentStore(StoreType type, const std::string& path) {
  std::lock_guard lock(mutex_);
  if (store_)
    return coreDataError(kPersistentStoreOperationError, "The coordinator already has a store");
  if (type == StoreType::SQLite && path.empty()) {
    return coreDataError(kPersistentStoreOpenError, "An SQLite store needs a file path");
  }
  // An in-memory store ignores the given path. The lock stays held while opening, so two
  // concurrent adds cannot both pass the check above.
  auto store = detail::SQLiteStore::open(model_, type == StoreType::InMemory ? ":memory:" : path);
  if (!store)
    return store.error();
  store_ = std::shared_ptr<detail::SQLiteStore>(std::move(*store));
  return {};
}

void PersistentStoreCoordinator::removePersistentStore() {
  std::lock_guard lock(mutex_);
  store_.reset();
}

Status PersistentStoreCoordinator::closePersistentStore() {
  std::shared_ptr<detail::SQLiteStore> store;
  {
    std::lock_guard lock(mutex_);
    // Taken out under the lock but closed outside it: other callers see no store at once and do
    // not wait for the close. With no store, closing succeeds.
    store = std::move(store_);
  }
  return store ? store->close() : Status();
}

bool PersistentStoreCoordinator::storeWasEmptyWhenAdded() const {
  std::lock_guard lock(mutex_);
  return store_ && store_->openedEmpty();
}

bool PersistentStoreCoordinator::hasStore() const {
  std::lock_guard lock(mutex_);
  return store_ != nullptr;
}

std::string PersistentStoreCoordinator::storeIdentifier() const {
  std::lock_guard lock(mutex_);
  return store_ ? store_->identifier() : std::string();
}

std::string PersistentStoreCoordinator::storePath() const {
  std::lock_guard lock(mutex_);
  return store_ ? store_->path() : std::string();
}

std::optional<ManagedObjectID> PersistentStoreCoordinator::managedObjectIDForURIRepresentation(
    std::string_view uri) const {
  // store() locks for itself, so the mutex must not be held here; it is not recursive.
  auto s = store();
  return s ? s->idForURI(uri) : std::nullopt;
}

void PersistentStoreCoordinator::destroyPersistentStoreAtPath(const std::string& path) {
  // The error_code overload does not throw on filesystem errors, so a missing companion file does
  // not stop the loop.
  std::error_code ec;
  for (const char* suffix : {"", "-wal", "-shm"})
    std::filesystem::remove(path + suffix, ec);
}

std::shared_ptr<detail::SQLiteStore> PersistentStoreCoordinator::store() const {
  std::lock_guard lock(mutex_);
  return store_;
}

}  // namespace platform::coredata
