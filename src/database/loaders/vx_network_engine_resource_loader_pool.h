#pragma once

#include <memory>
#include <mutex>

#include "src/database/loaders/vx_session_trace_loader.h"
#include "src/framework/resources/vx_resource_loader_pool.h"

class VXDatabaseSession;
class VXNetworkEngine;

// The loader pool bound to the server client: hands out the trace loaders of stored sessions,
// one running loader per session and kind (a second request while it runs gets the same one).
// Callers add their completion block and start the loader.
class VXNetworkEngineResourceLoaderPool : public VXResourceLoaderPool {
 public:
  explicit VXNetworkEngineResourceLoaderPool(std::shared_ptr<VXNetworkEngine> networkEngine)
      : networkEngine_(std::move(networkEngine)) {}

  // The process-wide pool: the first call creates it, later calls are ignored (the pool the
  // screens already hold stays the one). Main thread.
  static void initializeWithNetworkEngine(std::shared_ptr<VXNetworkEngine> networkEngine);
  // nullptr before initializeWithNetworkEngine.
  static std::shared_ptr<VXNetworkEngineResourceLoaderPool> sharedInstance();
  // Tests: forgets the process-wide pool.
  static void resetSharedInstanceForTesting();

  const std::shared_ptr<VXNetworkEngine>& networkEngine() const { return networkEngine_; }

  std::shared_ptr<VXAllTracesLoader> allTraceLoaderForSession(
      const std::shared_ptr<VXDatabaseSession>& session);
  std::shared_ptr<VXSessionTraceLoader> locationTraceLoaderForSession(
      const std::shared_ptr<VXDatabaseSession>& session);
  std::shared_ptr<VXSessionTraceLoader> elevationTraceLoaderForSession(
      const std::shared_ptr<VXDatabaseSession>& session);
  std::shared_ptr<VXSessionTraceLoader> heartRateTraceLoaderForSession(
      const std::shared_ptr<VXDatabaseSession>& session);
  std::shared_ptr<VXSessionTraceLoader> speedTraceLoaderForSession(
      const std::shared_ptr<VXDatabaseSession>& session);

 private:
  template <typename Loader>
  std::shared_ptr<Loader> loaderFor(const std::shared_ptr<VXDatabaseSession>& session,
                                    const char* traceClassName);

  const std::shared_ptr<VXNetworkEngine> networkEngine_;
  std::mutex handOutMutex_;
};
