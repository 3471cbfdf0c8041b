#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>

#include "src/database/loaders/vx_trace_loading_operations.h"
#include "src/database/traces/vx_database_trace.h"
#include "src/framework/resources/vx_resource_loader.h"
#include "src/framework/resources/vx_resource_loader_pool.h"

class VXNetworkEngine;

// The memory cache of route traces shared by the whole app. Unlike the phone's cache it hears
// of no memory pressure, so it keeps at most kVXRouteTraceCacheCountLimit traces and
// kVXRouteTraceCacheCostLimit bytes of them, bytes and decoded points (the least recently used
// go first).
inline constexpr const char* kVXRouteTraceCacheName = "com.kestravon.cache.routetrace";
inline constexpr std::size_t kVXRouteTraceCacheCountLimit = 50;
inline constexpr std::size_t kVXRouteTraceCacheCostLimit = 32 * 1024 * 1024;
class VXRouteTraceCache : public VXResourceCache {
 public:
  VXRouteTraceCache() : VXResourceCache(kVXRouteTraceCacheCountLimit) {
    setTotalCostLimit(kVXRouteTraceCacheCostLimit);
  }
  const char* name() const { return kVXRouteTraceCacheName; }
  // What a trace takes in memory: its bytes and its decoded points.
  static std::size_t costOfTrace(VXDatabaseRouteLocationTrace& trace);
};
const std::shared_ptr<VXRouteTraceCache>& sharedRouteTraceCache();

// The most points a route trace may have (a route of 1,000 km with a point every 10 m): a
// larger one is refused before it is decoded.
inline constexpr std::int32_t kVXRouteTraceMaximumPoints = 100000;

// The server step of a route trace load: GET /routes/<id>/trace at normal priority. A step
// without an id asks nothing and ends without an answer.
class VXRouteTraceNetworkLoadingOperation : public VXNetworkEngineLoadingOperation {
 public:
  VXRouteTraceNetworkLoadingOperation(std::shared_ptr<VXNetworkEngine> networkEngine,
                                      std::string globalRouteId)
      : VXNetworkEngineLoadingOperation(std::move(networkEngine)),
        globalRouteId_(std::move(globalRouteId)) {}

  const std::string& globalRouteId() const { return globalRouteId_; }

 protected:
  void main() override;

 private:
  const std::string globalRouteId_;
};

inline constexpr const char* kVXRoutesTraceLoaderErrorDomain = "com.kestravon.ios.routes.trace";
enum VXRoutesTraceLoaderErrorCode : std::int64_t {
  // The server's trace bytes hold fewer records than their count, or another count than the
  // answer gives.
  VXRoutesTraceLoaderErrorDamagedTrace = 1,
  // More points than kVXRouteTraceMaximumPoints.
  VXRoutesTraceLoaderErrorTraceTooLarge = 2,
};

// Loads one route's trace from the first source that has it: the shared memory cache, the
// stored route's trace file, the server. What the server sends is written as the route's trace
// file (a stored route only, with useDiskCache) and into the memory cache (with
// useMemoryCache); a trace read from the file goes into the memory cache. The points are
// decoded here, off the main thread, so callers get them ready. Callers add their completion
// block, start the loader, then read error() and loadedTrace() (nullptr when no source had the
// trace).
class VXRoutesTraceLoader : public VXResourceLoader {
 public:
  // "route" followed by the id: the route's key in the memory cache.
  static std::string identifierForGlobalRouteId(const std::string& globalRouteId);
  static void resetTraceCache();

  // The loader's identifier is the server id; routeObjectId is empty for a route that is not
  // stored.
  VXRoutesTraceLoader(std::string routeObjectId,
                      std::string globalId,
                      std::shared_ptr<VXNetworkEngine> networkEngine);

  const std::shared_ptr<VXNetworkEngine>& networkEngine() const { return networkEngine_; }
  const std::string& routeObjectId() const { return routeObjectId_; }
  const std::string& globalId() const { return globalId_; }
  const std::string& cacheName() const { return cacheName_; }
  const std::shared_ptr<VXRouteTraceCache>& cache() const { return cache_; }

  // Set before start.
  bool useDiskCache() const { return useDiskCache_; }
  void setUseDiskCache(bool on) { useDiskCache_ = on; }
  bool useMemoryCache() const { return useMemoryCache_; }
  void setUseMemoryCache(bool on) { useMemoryCache_ = on; }

  std::shared_ptr<VXDatabaseRouteLocationTrace> loadedTrace() const;
  bool loadedFromDisk() const;
  bool loadedFromMemory() const;

 protected:
  void _start() override;

 private:
  void addMemoryStep();
  void addFileStep();
  void addServerStep();
  // The memory or file step's trace; source names the flag that says where it came from.
  void finishWithLocalTrace(bool VXRoutesTraceLoader::*source,
                            const std::shared_ptr<VXDatabaseRouteLocationTrace>& trace,
                            bool cacheInMemory);
  void finishWithServerAnswer(const VXRouteTraceNetworkLoadingOperation& step);
  void _finishOperationWithLocationTrace(const std::shared_ptr<VXDatabaseRouteLocationTrace>& trace,
                                         bool cacheOnDisk,
                                         bool cacheInMemory);

  const std::shared_ptr<VXNetworkEngine> networkEngine_;
  const std::string routeObjectId_;
  const std::string globalId_;
  const std::string cacheName_;
  const std::shared_ptr<VXRouteTraceCache> cache_;
  std::atomic<bool> useDiskCache_{true};
  std::atomic<bool> useMemoryCache_{true};
  mutable std::mutex stateMutex_;
  std::shared_ptr<VXDatabaseRouteLocationTrace> loadedTrace_;
  bool loadedFromDisk_ = false;
  bool loadedFromMemory_ = false;
};

// The pool's loader of the route (its identifier is the server id): the running one, whatever
// it was made with, or a new one added to the pool with the pool as its queueing delegate.
// Main thread (loaders leave the pool on it).
std::shared_ptr<VXRoutesTraceLoader> loaderForRouteObjectId(
    VXResourceLoaderPool& pool,
    const std::string& routeObjectId,
    const std::string& globalRouteId,
    const std::shared_ptr<VXNetworkEngine>& networkEngine);
