/*
 * Joins the session's shared all-traces loader: the completion block is added under a fresh token
 * before start(), so this start cannot finish ahead of it.
 */
#include "src/database/loaders/vx_session_trace_request.h"

#include "src/database/loaders/vx_network_engine_resource_loader_pool.h"
#include "src/database/loaders/vx_session_trace_loader.h"

bool VXSessionTraceRequest::start(const std::shared_ptr<VXDatabaseSession>& session,
                                  std::function<void(bool failed)> done) {
  auto pool = VXNetworkEngineResourceLoaderPool::sharedInstance();
  // Without a pool or session, false is returned and the token stays unchanged.
  auto loader = pool && session ? pool->allTraceLoaderForSession(session) : nullptr;
  if (!loader)
    return false;
  requester_ = VXNewResourceRequesterToken();
  loader->addCompletionBlock(
      [done = std::move(done)](VXResourceLoader& finished) { done(finished.error().has_value()); },
      requester_);
  loader->start();
  return true;
}
