#pragma once

#include <cstdint>
#include <functional>
#include <memory>

class VXDatabaseSession;

// A screen's request for every trace of its session: done is told once, with whether the
// loading failed, when the shared loader finishes.
class VXSessionTraceRequest {
 public:
  // False, and done is never told, when no loader serves the session. The loader keeps done
  // until it finishes.
  bool start(const std::shared_ptr<VXDatabaseSession>& session,
             std::function<void(bool failed)> done);

 private:
  // Tells this request's completion apart from other requesters' on the shared loader.
  std::uint64_t requester_ = 0;
};
