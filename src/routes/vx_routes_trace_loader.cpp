/*
 * Loads a route's GPS trace through up to three steps, queued in the order memory cache, trace
 * file, server. Each step's completion block leads to _finishOperationWithLocationTrace, which
 * decodes the points, stores the trace where asked and publishes it as loadedTrace_. Server
 * answers are checked first, and a refused one ends in setError with nothing stored. The trace and
 * the two source flags are written under stateMutex_, since steps finish off the main thread while
 * callers may read. loaderForRouteObjectId lets callers share a loader that the pool already
 * holds.
 */
#include "src/routes/vx_routes_trace_loader.h"

#include <algorithm>
#include <limits>

#include "platform/foundation/app_home.h"
#include "platform/foundation/dispatch_queue.h"
#include "src/database/objects/vx_database_route.h"
#include "src/database/traces/vx_f_trace_converter.h"
#include "src/framework/logging/vx_logging_service.h"
#include "src/network/client/vx_network_engine.h"

namespace {

// Without a logging service the text is dropped and the load goes on.
void logRouteTraceError(const std::string& text) {
  if (auto log = VXLoggingService::sharedService())
    log->log(VXLogFlagError, text);
}

// An empty id, a failed lookup and an unknown route look the same to the callers: they get no
// route and skip the file work. Only the failed lookup is logged.
std::shared_ptr<VXDatabaseRoute> storedRoute(const std::string& objectId) {
  if (objectId.empty())
    return nullptr;
  auto found = VXDatabaseRoute::findByObjectId(objectId);
  if (!found) {
    logRouteTraceError("Cannot look up the route of a trace load: " +
                       found.error().localizedDescription());
    return nullptr;
  }
  return *found;
}

platform::Error damagedTraceError(const std::string& why) {
  return platform::Error(kVXRoutesTraceLoaderErrorDomain, VXRoutesTraceLoaderErrorDamagedTrace,
                         "The route trace from the server is damaged: " + why);
}

}  // namespace

// The result is the point count times the size of one raw record plus one decoded point. A
// negative count is taken as 0, because converted to size_t it would become a huge cost.
std::size_t VXRouteTraceCache::costOfTrace(VXDatabaseRouteLocationTrace& trace) {
  // A decoded point: the object, its control block and its place in the list.
  constexpr std::size_t kPointCost =
      sizeof(VXTraceRouteLocation) + 2 * sizeof(void*) + sizeof(std::shared_ptr<void>);
  const auto count = static_cast<std::size_t>(std::max(0, trace.traceCount()));
  return count * (VXTraceRecordSize(VXTraceKind::Route) + kPointCost);
}

const std::shared_ptr<VXRouteTraceCache>& sharedRouteTraceCache() {
  // Created on first use and then shared by all loaders; C++ makes this initialization run once
  // even when threads race for it.
  static const auto cache = std::make_shared<VXRouteTraceCache>();
  return cache;
}

void VXRouteTraceNetworkLoadingOperation::main() {
  auto engine = networkEngine();
  // finish() must be called on this path too, or the step would never end. It leaves neither a
  // response nor an error, which finishWithServerAnswer reads as "no trace".
  if (!engine || globalRouteId_.empty() || isCancelled()) {
    finish();
    return;
  }
  VXNetworkRoute route;
  route.globalRouteId = globalRouteId_;
  // The callbacks keep the step until the answer came; the engine calls exactly one.
  auto self = sharedAs<VXRouteTraceNetworkLoadingOperation>();
  engine->routeTraceWithQueuePriorityNormal(
      route,
      [self](const std::shared_ptr<VXNRouteTraceSuccessResponse>& response) {
        // The answer comes on the main queue; what the loader does with it (checking and
        // decoding up to its limit of points) belongs on a worker.
        platform::DispatchQueue::global()->async([self, response] {
          // The response is stored before finish(), because finishWithServerAnswer reads it from
          // the step once the step is done.
          self->setSuccessResponse(response);
          self->finish();
        });
      },
      [self](const std::shared_ptr<VXNErrorResponse>& response) {
        // A failure has nothing to decode, so it is handled right on the queue it arrives on.
        self->setErrorResponse(response);
        self->finish();
      });
}

// An id of "42" gives the key "route42".
std::string VXRoutesTraceLoader::identifierForGlobalRouteId(const std::string& globalRouteId) {
  return "route" + globalRouteId;
}

// Empties the memory cache only: trace files stay on disk, and a loader keeps the trace it has
// already loaded.
void VXRoutesTraceLoader::resetTraceCache() {
  sharedRouteTraceCache()->removeAllObjects();
}

// The base class is initialized first, so it reads globalId before that is moved from. cacheName_
// is built from the member globalId_, which therefore has to stay declared before it in the class.
VXRoutesTraceLoader::VXRoutesTraceLoader(std::string routeObjectId,
                                         std::string globalId,
                                         std::shared_ptr<VXNetworkEngine> networkEngine)
    : VXResourceLoader(globalId),
      networkEngine_(std::move(networkEngine)),
      routeObjectId_(std::move(routeObjectId)),
      globalId_(std::move(globalId)),
      cacheName_(identifierForGlobalRouteId(globalId_)),
      cache_(sharedRouteTraceCache()) {}

// Hands out a shared pointer copied under the lock, so the trace stays alive for the caller
// whatever the loader does next.
std::shared_ptr<VXDatabaseRouteLocationTrace> VXRoutesTraceLoader::loadedTrace() const {
  std::lock_guard lock(stateMutex_);
  return loadedTrace_;
}
bool VXRoutesTraceLoader::loadedFromDisk() const {
  std::lock_guard lock(stateMutex_);
  return loadedFromDisk_;
}
bool VXRoutesTraceLoader::loadedFromMemory() const {
  std::lock_guard lock(stateMutex_);
  return loadedFromMemory_;
}

// The steps must be added before the base class starts, cheapest source first. Both switches are
// read here, so turning one off later does not remove a step already added.
void VXRoutesTraceLoader::_start() {
  if (useMemoryCache_)
    addMemoryStep();
  if (useDiskCache_ && !routeObjectId_.empty())
    addFileStep();
  // A route without a server id cannot be asked for: "/routes//trace" names nothing.
  if (!globalId_.empty())
    addServerStep();
  VXResourceLoader::_start();
}

void VXRoutesTraceLoader::addMemoryStep() {
  auto step = std::make_shared<VXCacheLoadingOperation>(cache_, cacheName_);
  // The block holds the loader weakly, so a waiting step does not keep it alive. It takes the step
  // as a raw pointer, because a shared one stored in the step's own block would be a cycle.
  std::weak_ptr<VXRoutesTraceLoader> weak = sharedAs<VXRoutesTraceLoader>();
  auto* raw = step.get();
  step->setCompletionBlockIfNotCanceled([weak, raw] {
    if (auto loader = weak.lock())
      loader->finishWithLocalTrace(&VXRoutesTraceLoader::loadedFromMemory_,
                                   raw->cachedObject().asObjectOf<VXDatabaseRouteLocationTrace>(),
                                   false);
  });
  _addLoadingOperation(step);
}

void VXRoutesTraceLoader::addFileStep() {
  auto route = storedRoute(routeObjectId_);
  auto stored = route ? route->routeTrace() : nullptr;
  // No stored route, no trace or no file path: the step is left out and the load relies on the
  // other sources.
  if (!stored || stored->filePath().empty())
    return;
  // Judged by the stored count, before the file is opened. The loader gets no error for this, so
  // the server step can still supply the trace.
  if (stored->traceCount() > kVXRouteTraceMaximumPoints) {
    logRouteTraceError("The stored trace of route " + globalId_ + " has " +
                       std::to_string(stored->traceCount()) + " points; not read");
    return;
  }
  // The loading operation works with any kind of trace; this factory makes it build a route trace,
  // which is why the result is cast back in the completion block.
  auto step = std::make_shared<VXTraceFileLoadingOperation>(
      platform::expandTilde(stored->filePath()), stored->traceCount(),
      [](const std::string& path, std::int32_t count) -> std::shared_ptr<VXDatabaseTrace> {
        return std::make_shared<VXDatabaseRouteLocationTrace>(path, count);
      });
  std::weak_ptr<VXRoutesTraceLoader> weak = sharedAs<VXRoutesTraceLoader>();
  auto* raw = step.get();
  step->setCompletionBlockIfNotCanceled([weak, raw] {
    // Read from the file: kept in memory, never written back.
    if (auto loader = weak.lock())
      loader->finishWithLocalTrace(
          &VXRoutesTraceLoader::loadedFromDisk_,
          std::dynamic_pointer_cast<VXDatabaseRouteLocationTrace>(raw->loadedTrace()),
          loader->useMemoryCache_);
  });
  _addLoadingOperation(step);
}

// The pointer to member lets the memory and file steps share this code while each sets its own
// flag. The lock is released before the call below, which takes the same non-recursive mutex
// itself.
void VXRoutesTraceLoader::finishWithLocalTrace(
    bool VXRoutesTraceLoader::*source,
    const std::shared_ptr<VXDatabaseRouteLocationTrace>& trace,
    bool cacheInMemory) {
  {
    std::lock_guard lock(stateMutex_);
    this->*source = true;
  }
  _finishOperationWithLocationTrace(trace, false, cacheInMemory);
}

void VXRoutesTraceLoader::addServerStep() {
  auto step = std::make_shared<VXRouteTraceNetworkLoadingOperation>(networkEngine_, globalId_);
  std::weak_ptr<VXRoutesTraceLoader> weak = sharedAs<VXRoutesTraceLoader>();
  auto* raw = step.get();
  step->setCompletionBlockIfNotCanceled([weak, raw] {
    if (auto loader = weak.lock())
      loader->finishWithServerAnswer(*raw);
  });
  _addLoadingOperation(step);
}

void VXRoutesTraceLoader::finishWithServerAnswer(const VXRouteTraceNetworkLoadingOperation& step) {
  // The engine's own error is preferred; without one, an error is made from the HTTP status code.
  if (auto failure = step.errorResponse()) {
    setError(failure->error
                 ? *failure->error
                 : platform::Error(kVXResourceLoadingErrorDomain, failure->httpStatusCode,
                                   "The route trace could not be loaded"));
    return;
  }
  auto answer = std::dynamic_pointer_cast<VXNRouteTraceSuccessResponse>(step.successResponse());
  // No answer, or one without bytes (204): no trace, and nothing is written.
  if (!answer || !answer->gpsTraceData || answer->gpsTraceData->empty())
    return;
  // Bytes that do not hold what they say are refused before anything is stored.
  auto records = VXFTraceConverter::recordCountOfTrace(*answer->gpsTraceData, VXTraceKind::Route);
  if (!records) {
    setError(damagedTraceError(records.error().localizedDescription()));
    return;
  }
  // The server's count is optional and is compared only when present: a count of 120 with bytes
  // for 119 points is refused.
  if (answer->count && *answer->count != *records) {
    setError(damagedTraceError("its count is " + std::to_string(*answer->count) +
                               ", its bytes hold " + std::to_string(*records) + " points"));
    return;
  }
  // Exactly 100000 points still pass; 100001 are refused.
  if (*records > kVXRouteTraceMaximumPoints) {
    setError(platform::Error(kVXRoutesTraceLoaderErrorDomain, VXRoutesTraceLoaderErrorTraceTooLarge,
                             "The route trace from the server has " + std::to_string(*records) +
                                 " points, more than the " +
                                 std::to_string(kVXRouteTraceMaximumPoints) + " a route may have"));
    return;
  }
  auto trace = std::make_shared<VXDatabaseRouteLocationTrace>(*answer->gpsTraceData, *records);
  _finishOperationWithLocationTrace(trace, useDiskCache_, useMemoryCache_);
}

// Shared end of all three sources. A null trace returns early and leaves loadedTrace_ as it was.
void VXRoutesTraceLoader::_finishOperationWithLocationTrace(
    const std::shared_ptr<VXDatabaseRouteLocationTrace>& trace,
    bool cacheOnDisk,
    bool cacheInMemory) {
  if (!trace)
    return;
  // Decoded here, on the loader's worker: the main thread gets the points ready.
  (void)trace->routeLocations();
  // Only a route found in the database gets a trace file. The route is looked up again here, so
  // one deleted during the download is skipped.
  if (cacheOnDisk && !routeObjectId_.empty()) {
    auto route = storedRoute(routeObjectId_);
    auto bytes = trace->traceData();
    if (route && bytes) {
      platform::Status written = route->addRouteLocationTraceData(
          *bytes, static_cast<std::uint64_t>(std::max(0, trace->traceCount())));
      // The route is saved only if adding the trace data worked. A failure of either is just
      // logged, and the trace is still cached and handed to the caller.
      if (written)
        written = route->save();
      if (!written)
        logRouteTraceError("A downloaded route trace could not be stored: " +
                           written.error().localizedDescription());
    }
  }
  if (cacheInMemory)
    cache_->setObject(cacheName_, platform::Value(trace), VXRouteTraceCache::costOfTrace(*trace));
  // Locked only now, so readers of the loader's state do not wait for decoding, file or database
  // work.
  std::lock_guard lock(stateMutex_);
  loadedTrace_ = trace;
}

std::shared_ptr<VXRoutesTraceLoader> loaderForRouteObjectId(
    VXResourceLoaderPool& pool,
    const std::string& routeObjectId,
    const std::string& globalRouteId,
    const std::shared_ptr<VXNetworkEngine>& networkEngine) {
  // The cast yields null for a loader of another type under the same identifier, and a new trace
  // loader is then made.
  if (auto running = std::dynamic_pointer_cast<VXRoutesTraceLoader>(
          pool.resourceLoaderForIdentifier(globalRouteId)))
    return running;
  auto loader = std::make_shared<VXRoutesTraceLoader>(routeObjectId, globalRouteId, networkEngine);
  // The delegate is set before the loader enters the pool. The loader is not started here; that is
  // left to the caller.
  loader->setQueueingDelegate(pool.sharedAs<VXResourceLoaderPool>());
  pool.addResourceLoader(loader);
  return loader;
}
