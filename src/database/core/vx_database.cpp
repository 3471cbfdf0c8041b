#include "src/database/core/vx_database.h"

#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <unordered_map>

#include "platform/coredata/block_context.h"
#include "platform/foundation/app_home.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/write_failures.h"
#include "src/database/core/vx_database_models.h"
#include "src/database/core/vx_user_secrets.h"
#include "src/database/traces/vx_trace_file_system.h"
#include "src/framework/logging/vx_logging_service.h"

using namespace platform;
using namespace platform::coredata;

namespace {

// The registries are written by set-up and reset only, but read from every thread.
struct Registries {
  std::mutex mutex;
  std::map<std::string, ManagedObjectContextPtr> roots;
  std::map<std::string, ManagedObjectContextPtr> mains;
  std::map<std::string, PersistentStoreCoordinatorPtr> coordinators;
  // Why the store of a model could not be opened, and its file.
  std::map<std::string, std::pair<std::string, Error>> storeErrors;
};

Registries& registries() {
  static Registries* r = new Registries();
  return *r;
}

template <typename Map>
typename Map::mapped_type lookup(Map& map, const std::string& key) {
  std::lock_guard lock(registries().mutex);
  auto it = map.find(key);
  return it == map.end() ? nullptr : it->second;
}

template <typename Map>
void store(Map& map, const std::string& key, typename Map::mapped_type value) {
  std::lock_guard lock(registries().mutex);
  if (value)
    map[key] = std::move(value);
  else
    map.erase(key);
}

std::atomic<bool> deleteOnMismatch{false};

// Files reset() deleted: they come back empty on purpose, not through a loss.
struct ReplacedStores {
  std::mutex mutex;
  std::set<std::string> paths;
};

ReplacedStores& replacedStores() {
  static auto* replaced = new ReplacedStores();
  return *replaced;
}

// The calling thread's contexts by key. Reset blocks reach it from the posting thread, so it is
// shared and locked.
struct ThreadContexts {
  std::mutex mutex;
  std::unordered_map<std::string, ManagedObjectContextPtr> contexts;
};

const std::shared_ptr<ThreadContexts>& threadContexts() {
  thread_local std::shared_ptr<ThreadContexts> contexts = std::make_shared<ThreadContexts>();
  return contexts;
}

void logError(const std::string& text) {
  if (auto log = VXLoggingService::sharedService())
    log->log(VXLogFlagError, text);
}

std::string bundleName() {
  if (auto bundle = Bundle::mainBundle()) {
    const Value& name = bundle->objectForInfoDictionaryKey("CFBundleName");
    if (name.isString() && !name.asString().empty())
      return name.asString();
  }
  return "Kestravon";
}

// New objects take their permanent IDs before every save, in every context: the parent knows
// them by those IDs, so a later fetch finds the same instance instead of making a second one.
Status saveOne(const ManagedObjectContextPtr& context) {
  auto inserted = context->insertedObjects();
  // Permanent IDs are row keys the store hands out, written to its file.
  Status ids = inserted.empty() ? Status() : context->obtainPermanentIDsForObjects(inserted);
  Status st = ids ? context->save() : ids;
  // The store's own context writes the file (and the IDs above do): a failure there (a full disk)
  // repeats with every save until it is over, so it is told once per file and counted. Only a
  // save into the file ends it; a child's save into its parent writes nothing.
  auto coordinator = context->persistentStoreCoordinator();
  const std::string path = coordinator ? coordinator->storePath() : std::string();
  const bool writesFile = !context->parentContext() || !ids;
  if (!path.empty() && writesFile) {
    if (st)
      WriteFailures::succeeded(kVXStoreWriteKind, path);
    else
      WriteFailures::failed(kVXStoreWriteKind, path, st.error());
  } else if (!st) {
    logError("Saving a context failed: " + st.error().localizedDescription());
  }
  return st;
}

void finish(const VXSaveCompletion& completion, bool ok, std::optional<Error> error) {
  DispatchQueue::main()->async([completion, ok, error] {
    if (completion)
      completion(ok, error);
  });
}

// One step of the background chain, on the context's queue.
void saveStep(const ManagedObjectContextPtr& context, const VXSaveCompletion& completion) {
  context->performBlock([context, completion] {
    Status st = saveOne(context);
    if (!st)
      return finish(completion, false, st.error());
    if (auto parent = context->parentContext())
      return saveStep(parent, completion);
    finish(completion, true, std::nullopt);
  });
}

std::string missingStackMessage(const char* what, const std::string& className) {
  return std::string("No ") + what + " for class " + className +
         ". Did you forget to add the class " + className + " when initializing the database?";
}

}  // namespace

// ---- set-up and reset ------------------------------------------------------------------------

Status VXDatabase::setupDatabaseStackWithDatabaseClasses(
    const std::vector<const VXDatabaseClass*>& classes) {
  bool startingUp = false;
  {
    std::lock_guard lock(registries().mutex);
    startingUp = registries().coordinators.empty();
  }
  // At start-up (and after a reset), before anything is fetched or written.
  if (startingUp) {
    VXRegisterDatabaseObjectClasses();
    VXTraceFileSystem::removeInterruptedWrites();
  }
  Status result;
  for (const VXDatabaseClass* cls : classes) {
    if (!cls)
      continue;
    const std::string& key = cls->managedObjectModelBaseFileName();
    if (persistentStoreCoordinatorForKey(key))
      continue;
    auto model = managedObjectModelForDatabaseClass(*cls);
    if (!model) {
      result = Error(kVXInternalInconsistencyDomain, 0, "No data model named " + key);
      logError(result.error().localizedDescription());
      continue;
    }
    auto coordinator = PersistentStoreCoordinator::create(model);
    std::string path = storePathForName(
        sqliteDatabaseNameForCoreDataClass(cls->coreDataClassForPersistentObject()));
    Status added = coordinator->addPersistentStore(StoreType::SQLite, path);
    if (!added) {
      // The file stays untouched. The model is set up all the same, without a store, so no
      // later set-up opens another file for it; every fetch and lookup reports this error.
      logError("Cannot open the store " + path + ": " + added.error().localizedDescription());
      result = added;
      std::lock_guard lock(registries().mutex);
      registries().storeErrors[key] = {path, added.error()};
    }
    auto root = ManagedObjectContext::create(ConcurrencyType::PrivateQueue);
    root->setName("root:" + key);
    root->setPersistentStoreCoordinator(coordinator);
    auto main = ManagedObjectContext::create(ConcurrencyType::MainQueue);
    main->setName("main:" + key);
    main->setParentContext(root);
    setRootManagedObjectContext(root, key);
    setManagedObjectContext(main, key);
    setPersistentStoreCoordinator(coordinator, key);
  }
  return result;
}

void VXDatabase::cleanUp() {
  std::vector<ManagedObjectContextPtr> mains, roots;
  {
    std::lock_guard lock(registries().mutex);
    for (auto& [k, c] : registries().mains)
      mains.push_back(c);
    for (auto& [k, c] : registries().roots)
      roots.push_back(c);
  }
  for (auto& c : mains)
    c->performBlockAndWait([&] { c->reset(); });
  for (auto& c : roots)
    c->performBlockAndWait([&] { c->reset(); });
  // Secrets set on users and not saved go with the contexts' other changes.
  VXUserSecrets::reset();
  NotificationCenter::defaultCenter().post(kVXResetAllManagedObjectContexts, nullptr, Value());
}

void VXDatabase::reset() {
  cleanUp();
  // The users go with the stores, and so do their secrets.
  if (Status removed = VXUserSecrets::removeEveryUser(); !removed)
    logError("Removing the users' secrets failed: " + removed.error().localizedDescription());
  forgetStores(true);
}

Status VXDatabase::closeStores() {
  cleanUp();
  return forgetStores(false);
}

Status VXDatabase::forgetStores(bool deleteFiles) {
  std::vector<PersistentStoreCoordinatorPtr> coordinators;
  {
    std::lock_guard lock(registries().mutex);
    for (auto& [k, c] : registries().coordinators)
      coordinators.push_back(c);
  }
  std::optional<Error> firstUnclosed;
  int unclosed = 0;
  for (auto& coordinator : coordinators) {
    std::string path = coordinator->storePath();
    Status closed = coordinator->closePersistentStore();
    if (deleteFiles) {
      if (!path.empty()) {
        PersistentStoreCoordinator::destroyPersistentStoreAtPath(path);
        std::lock_guard lock(replacedStores().mutex);
        replacedStores().paths.insert(path);
      }
    } else if (!closed) {
      ++unclosed;
      if (!firstUnclosed)
        firstUnclosed = closed.error();
    }
  }
  // On a full disk every store fails alike: one error for them all.
  Status result;
  if (firstUnclosed) {
    Error error(kVXInternalInconsistencyDomain, 0,
                "The logs of " + std::to_string(unclosed) +
                    (unclosed == 1 ? " store stay" : " stores stay") +
                    " beside their files and are read at the next start: " +
                    firstUnclosed->localizedDescription());
    result = error.withUnderlying(*firstUnclosed);
  }
  std::lock_guard lock(registries().mutex);
  registries().roots.clear();
  registries().mains.clear();
  registries().coordinators.clear();
  registries().storeErrors.clear();
  return result;
}

std::optional<Error> VXDatabase::storeErrorForKey(const std::string& key) {
  std::lock_guard lock(registries().mutex);
  auto it = registries().storeErrors.find(key);
  return it == registries().storeErrors.end() ? std::nullopt
                                              : std::optional<Error>(it->second.second);
}

std::vector<VXDatabase::StoreFailure> VXDatabase::storesNotOpened() {
  std::lock_guard lock(registries().mutex);
  std::vector<StoreFailure> failures;
  for (const auto& [key, failure] : registries().storeErrors)
    failures.push_back({key, failure.first, failure.second});
  return failures;
}

std::map<std::string, std::string> VXDatabase::storesOpenedEmpty() {
  std::vector<std::pair<std::string, PersistentStoreCoordinatorPtr>> coordinators;
  {
    std::lock_guard lock(registries().mutex);
    coordinators.assign(registries().coordinators.begin(), registries().coordinators.end());
  }
  std::map<std::string, std::string> empty;
  std::lock_guard lock(replacedStores().mutex);
  for (const auto& [key, coordinator] : coordinators) {
    const std::string path = coordinator->storePath();
    if (coordinator->storeWasEmptyWhenAdded() && !replacedStores().paths.count(path))
      empty[key] = path;
  }
  return empty;
}

void VXDatabase::setShouldDeleteStoreOnModelMismatch(bool flag) {
  deleteOnMismatch = flag;
}

bool VXDatabase::shouldDeleteStoreOnModelMismatch() {
  return deleteOnMismatch;
}

// ---- registries ------------------------------------------------------------------------------

void VXDatabase::setRootManagedObjectContext(ManagedObjectContextPtr context,
                                             const std::string& key) {
  store(registries().roots, key, std::move(context));
}

ManagedObjectContextPtr VXDatabase::rootManagedObjectContextForKey(const std::string& key) {
  return lookup(registries().roots, key);
}

void VXDatabase::setManagedObjectContext(ManagedObjectContextPtr context, const std::string& key) {
  store(registries().mains, key, std::move(context));
}

ManagedObjectContextPtr VXDatabase::managedObjectContextForKey(const std::string& key) {
  return lookup(registries().mains, key);
}

void VXDatabase::setPersistentStoreCoordinator(PersistentStoreCoordinatorPtr coordinator,
                                               const std::string& key) {
  store(registries().coordinators, key, std::move(coordinator));
}

PersistentStoreCoordinatorPtr VXDatabase::persistentStoreCoordinatorForKey(const std::string& key) {
  return lookup(registries().coordinators, key);
}

std::shared_ptr<ManagedObjectModel> VXDatabase::managedObjectModelForDatabaseClass(
    const VXDatabaseClass& cls) {
  if (cls.modelName.empty())
    return nullptr;
  return VXDatabaseModelNamed(cls.modelName);
}

std::string VXDatabase::sqliteDatabaseNameForCoreDataClass(const std::string& entityName) {
  return entityName + ".sqlite";
}

std::string VXDatabase::storePathForName(const std::string& fileName) {
  namespace fs = std::filesystem;
  fs::path inDocuments = fs::path(documentsDirectory()) / fileName;
  std::error_code ec;
  if (fs::exists(inDocuments, ec))
    return inDocuments.string();
  fs::path folder = fs::path(applicationSupportDirectory()) / bundleName();
  fs::create_directories(folder, ec);
  return (folder / fileName).string();
}

// ---- contexts --------------------------------------------------------------------------------

std::string VXDatabaseContexts::managedObjectContextKeyForDatabaseClass(
    const VXDatabaseClass& cls) {
  return std::string(kVXDatabaseContextForThreadKey) + cls.managedObjectModelBaseFileName();
}

Result<ManagedObjectContextPtr> VXDatabaseContexts::contextForCurrentThread(
    const VXDatabaseClass& cls) {
  auto main = VXDatabase::managedObjectContextForKey(cls.managedObjectModelBaseFileName());
  if (!main)
    return Error(kVXInternalInconsistencyDomain, 0,
                 missingStackMessage("main context", cls.className));
  if (!main->parentContext())
    return Error(kVXInternalInconsistencyDomain, 0,
                 missingStackMessage("root saving context", cls.className));
  // Code in a block of the main context or of one below it works in that context: the block may
  // run on any thread, and objects made there must be the block's own.
  auto current = currentBlockContext();
  if (current) {
    for (auto c = current; c; c = c->parentContext()) {
      if (c == main)
        return current;
    }
  }
  // A private context's block (a root's, say) gets the thread's own context, also when a wait
  // from the main thread runs it there.
  if (isMainThread() && !(current && current->concurrencyType() == ConcurrencyType::PrivateQueue))
    return main;

  const auto& dict = threadContexts();
  std::string key = managedObjectContextKeyForDatabaseClass(cls);
  {
    ManagedObjectContextPtr stale;  // released outside the lock
    std::lock_guard lock(dict->mutex);
    auto it = dict->contexts.find(key);
    // Pool threads outlive a stack: a context made for an earlier main context (one a late
    // block made after the reset went round) would read a store that is closed.
    if (it != dict->contexts.end() && it->second->parentContext() == main)
      return it->second;
    if (it != dict->contexts.end()) {
      stale = std::move(it->second);
      dict->contexts.erase(it);
    }
  }
  auto context = VXManagedObjectContext::create(ConcurrencyType::PrivateQueue);
  context->setName("thread:" + cls.managedObjectModelBaseFileName());
  context->setParentContext(main);
  std::weak_ptr<ThreadContexts> weakDict = dict;
  context->registerForResetWithResetBlock([weakDict, key] {
    auto d = weakDict.lock();
    if (!d)
      return;
    ManagedObjectContextPtr dropped;  // released outside the lock
    std::lock_guard lock(d->mutex);
    auto it = d->contexts.find(key);
    if (it != d->contexts.end()) {
      dropped = std::move(it->second);
      d->contexts.erase(it);
    }
  });
  context->observeAndMergeChangesFrom(main);
  std::lock_guard lock(dict->mutex);
  dict->contexts[key] = context;
  return ManagedObjectContextPtr(context);
}

VXManagedObjectContextPtr VXDatabaseContexts::newContextForCurrentThread(const VXDatabaseClass& cls,
                                                                         bool observeMainContext) {
  auto main = VXDatabase::managedObjectContextForKey(cls.managedObjectModelBaseFileName());
  if (!main || !main->parentContext())
    return nullptr;
  auto context = VXManagedObjectContext::create(ConcurrencyType::PrivateQueue);
  context->setParentContext(main);
  if (observeMainContext)
    context->observeAndMergeChangesFrom(main);
  return context;
}

PersistentStoreCoordinatorPtr VXDatabaseContexts::storeCoordinatorForDatabase(
    const VXDatabaseClass& cls) {
  return VXDatabase::persistentStoreCoordinatorForKey(cls.managedObjectModelBaseFileName());
}

Status VXDatabaseContexts::saveToPersistentStoreAndWait(const ManagedObjectContextPtr& context) {
  if (!context)
    return {};
  bool changes = false;
  context->performBlockAndWait([&] { changes = context->hasChanges(); });
  if (!changes) {
    // The store's context may still hold what an earlier save pushed into it and could not
    // write (that save failed): this one writes it, and nothing of the contexts in between.
    auto root = context;
    while (root->parentContext())
      root = root->parentContext();
    if (root == context)
      return {};
    root->performBlockAndWait([&] { changes = root->hasChanges(); });
    if (!changes)
      return {};
    Status st;
    root->performBlockAndWait([&] { st = saveOne(root); });
    return st;
  }
  for (auto c = context; c; c = c->parentContext()) {
    Status st;
    c->performBlockAndWait([&] { st = saveOne(c); });
    if (!st)
      return st;
  }
  return {};
}

void VXDatabaseContexts::saveToPersistentStore(const ManagedObjectContextPtr& context,
                                               VXSaveCompletion completion) {
  if (!context)
    return finish(completion, false, std::nullopt);
  context->performBlock([context, completion] {
    if (!context->hasChanges())
      return finish(completion, false, std::nullopt);
    saveStep(context, completion);
  });
}
