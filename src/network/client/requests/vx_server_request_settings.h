/*
 * Declares a request without inputs whose only behaviour of its own is to turn the answer into a
 * settings response.
 */
#pragma once

#include "src/network/client/vx_server_operation.h"

// GET /settings/apps: the server-side tuning settings.
class VXServerRequestSettings : public VXServerOperation {
 public:
  VXServerRequestSettings();
  std::shared_ptr<VXNSuccessResponse> successResponseForHTTPStatusCode(
      std::int64_t httpStatusCode,
      platform::Value responseDictionary) override;
};
