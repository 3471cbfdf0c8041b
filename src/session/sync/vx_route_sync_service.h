#pragma once

// What the session sync needs of the route module: the route sync of the current user. Start-up
// hands the route module to the sync manager.
class VXRouteSyncService {
 public:
  virtual ~VXRouteSyncService() = default;
  virtual void syncRoutesForCurrentUser() = 0;
};
