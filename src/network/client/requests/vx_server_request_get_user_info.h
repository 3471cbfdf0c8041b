#pragma once

#include <cstdint>

#include "src/network/client/vx_server_operation.h"

// GET /users/<id>: a user's profile. Loading the engine's own user copies the
// profile into the engine's user.
class VXServerRequestGetUserInfo : public VXServerOperation {
 public:
  explicit VXServerRequestGetUserInfo(std::int64_t globalId);
  std::shared_ptr<VXNSuccessResponse> successResponseForHTTPStatusCode(
      std::int64_t httpStatusCode,
      platform::Value responseDictionary) override;

  std::int64_t globalId = 0;
};
