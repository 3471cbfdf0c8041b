#pragma once

#include <memory>

class VXDatabaseUser;

// Where the session module reads the current user from (the user module answers it).
class VXSessionUserSource {
 public:
  virtual ~VXSessionUserSource() = default;
  // nullptr while nobody is logged in.
  virtual std::shared_ptr<VXDatabaseUser> currentUser() = 0;
};
