#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/error.h"
#include "platform/foundation/object.h"
#include "platform/foundation/value.h"

// Result of a server call that answered with a 2xx status. Endpoint parsers derive from
// it and fill their fields in their constructor; they never fail: what is missing or of
// another kind leaves its field at the initial value.
class VXNSuccessResponse : public platform::Object {
 public:
  VXNSuccessResponse(std::int64_t httpStatusCode, platform::Value responseDictionary);

  // "http status code { <status> } | dictionary { <dictionary> }".
  virtual std::string description() const;

  // Top-level value of the decoded body; null when the body was empty or not JSON.
  platform::Value responseDictionary;
  std::int64_t httpStatusCode = 0;
  // The raw body, kept only when the engine is asked to include it.
  std::optional<platform::Data> jsonData;
};

// Result of a failed server call. `httpStatusCode` is 0 when no HTTP answer applies.
class VXNErrorResponse : public platform::Object {
 public:
  VXNErrorResponse(std::int64_t httpStatusCode, std::optional<platform::Error> error);

  // "http status code { <status> } | error { <error> }".
  std::string description() const;

  std::optional<platform::Error> error;
  std::int64_t httpStatusCode = 0;
};

// For the endpoints whose answer 204 carries no result at all: nullptr for 204, else the
// parsed response.
template <typename Response>
std::shared_ptr<Response> responseUnlessNoContent(std::int64_t httpStatusCode,
                                                  platform::Value responseDictionary) {
  if (httpStatusCode == 204)
    return nullptr;
  return std::make_shared<Response>(httpStatusCode, std::move(responseDictionary));
}
