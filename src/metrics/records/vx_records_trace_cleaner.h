#pragma once

#include <memory>
#include <vector>

#include "src/database/traces/vx_trace_protocols.h"

class VXDatabaseSession;

// A session's locations without the fixes that go back in time or distance.
class VXRecordsTraceCleaner {
 public:
  // The only location of a one-fix session; otherwise the fixes with a duration and distance of
  // at least 0 that are not below the previous kept fix in either.
  static std::vector<std::shared_ptr<VXSessionLocationProtocol>> filteredLocationsFromSession(
      const std::shared_ptr<VXDatabaseSession>& session);
};
