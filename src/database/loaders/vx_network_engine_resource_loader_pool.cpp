/*
 * Keeps one process-wide pool and hands out trace loaders from it. The request methods for the
 * different kinds all go through one template, which returns the loader already registered for
 * that session and kind or creates and registers a new one. The caller gets the loader unstarted
 * if it is new.
 */
#include "src/database/loaders/vx_network_engine_resource_loader_pool.h"

#include "src/database/objects/vx_database_session_records.h"

namespace {

struct Shared {
  std::mutex mutex;
  std::shared_ptr<VXNetworkEngineResourceLoaderPool> pool;
};

// Allocated once and not deleted, so the mutex and the pool stay usable while other statics are
// destroyed at exit.
Shared& shared() {
  static Shared* s = new Shared();
  return *s;
}

}  // namespace

void VXNetworkEngineResourceLoaderPool::initializeWithNetworkEngine(
    std::shared_ptr<VXNetworkEngine> networkEngine) {
  auto& s = shared();
  std::lock_guard lock(s.mutex);
  // Releasing the first pool here would leave the screens without one; the app calls this once.
  if (s.pool)
    return;
  s.pool = std::make_shared<VXNetworkEngineResourceLoaderPool>(std::move(networkEngine));
}

// The pointer is copied under the lock, so a caller keeps its pool alive even if the shared one is
// reset meanwhile.
std::shared_ptr<VXNetworkEngineResourceLoaderPool>
VXNetworkEngineResourceLoaderPool::sharedInstance() {
  auto& s = shared();
  std::lock_guard lock(s.mutex);
  return s.pool;
}

void VXNetworkEngineResourceLoaderPool::resetSharedInstanceForTesting() {
  auto& s = shared();
  std::lock_guard lock(s.mutex);
  s.pool.reset();
}

template <typename Loader>
std::shared_ptr<Loader> VXNetworkEngineResourceLoaderPool::loaderFor(
    const std::shared_ptr<VXDatabaseSession>& session,
    const char* traceClassName) {
  if (!session)
    return nullptr;
  const std::string identifier =
      VXSessionTraceLoader::identifierForSessionObjectId(session->objectId(), traceClassName);
  // Lookup and registration happen under one lock: otherwise two threads could both find nothing
  // and each create a loader for the same trace.
  std::lock_guard lock(handOutMutex_);
  if (auto running = std::dynamic_pointer_cast<Loader>(resourceLoaderForIdentifier(identifier)))
    return running;
  auto loader = std::make_shared<Loader>(session, networkEngine_);
  // The delegate is set before the loader is registered, so no other caller can be handed one
  // without it.
  loader->setQueueingDelegate(sharedAs<VXNetworkEngineResourceLoaderPool>());
  addResourceLoader(loader);
  return loader;
}

std::shared_ptr<VXAllTracesLoader> VXNetworkEngineResourceLoaderPool::allTraceLoaderForSession(
    const std::shared_ptr<VXDatabaseSession>& session) {
  // Without a class name the identifier is the bare object id, which keeps this loader apart from
  // those of the single kinds.
  return loaderFor<VXAllTracesLoader>(session, nullptr);
}

std::shared_ptr<VXSessionTraceLoader>
VXNetworkEngineResourceLoaderPool::locationTraceLoaderForSession(
    const std::shared_ptr<VXDatabaseSession>& session) {
  return loaderFor<VXLocationTraceLoader>(session, VXTraceKindTraits::location().traceClassName);
}

std::shared_ptr<VXSessionTraceLoader>
VXNetworkEngineResourceLoaderPool::elevationTraceLoaderForSession(
    const std::shared_ptr<VXDatabaseSession>& session) {
  return loaderFor<VXElevationTraceLoader>(session, VXTraceKindTraits::elevation().traceClassName);
}

std::shared_ptr<VXSessionTraceLoader>
VXNetworkEngineResourceLoaderPool::heartRateTraceLoaderForSession(
    const std::shared_ptr<VXDatabaseSession>& session) {
  return loaderFor<VXHeartRateTraceLoader>(session, VXTraceKindTraits::heartRate().traceClassName);
}

std::shared_ptr<VXSessionTraceLoader> VXNetworkEngineResourceLoaderPool::speedTraceLoaderForSession(
    const std::shared_ptr<VXDatabaseSession>& session) {
  return loaderFor<VXSpeedTraceLoader>(session, VXTraceKindTraits::speed().traceClassName);
}
