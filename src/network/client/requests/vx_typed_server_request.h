#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "src/network/client/vx_server_operation.h"

// A request whose success answer is parsed into Response and nothing else happens.
template <typename Response, typename Base = VXServerOperation>
class VXTypedServerRequest : public Base {
 public:
  using Base::Base;

  std::shared_ptr<VXNSuccessResponse> successResponseForHTTPStatusCode(
      std::int64_t httpStatusCode,
      platform::Value responseDictionary) override {
    return std::make_shared<Response>(httpStatusCode, std::move(responseDictionary));
  }
};
