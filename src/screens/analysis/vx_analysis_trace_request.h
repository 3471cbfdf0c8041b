#pragma once

#include <cstdint>
#include <functional>
#include <memory>

class VXDatabaseSession;

// An analysis page's request for every trace of its session: done is told once, with whether
// the loading failed, when the shared loader finishes.
class VXAnalysisTraceRequest {
 public:
  // False, and done is never told, when no loader serves the session. done should hold its
  // page weakly: the loader keeps it until it finishes.
  bool start(const std::shared_ptr<VXDatabaseSession>& session,
             std::function<void(bool failed)> done);

 private:
  // Tells this request's completion apart from other requesters' on the shared loader.
  std::uint64_t requester_ = 0;
};
