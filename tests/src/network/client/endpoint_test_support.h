#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "platform/foundation/json.h"
#include "tests/src/network/client/client_fixture.h"

namespace kv::test {

// Typed callbacks for the engine's call methods that fill an Outcome.
template <typename Response>
VXNetworkEngine::Success<Response> successInto(const std::shared_ptr<Outcome>& outcome) {
  return [outcome](const std::shared_ptr<Response>& response) {
    std::lock_guard lock(outcome->mutex);
    outcome->success = response;
    ++outcome->successes;
  };
}

inline VXNetworkEngine::ErrorBlock errorInto(const std::shared_ptr<Outcome>& outcome) {
  return [outcome](const std::shared_ptr<VXNErrorResponse>& response) {
    std::lock_guard lock(outcome->mutex);
    outcome->error = response;
    ++outcome->errors;
  };
}

// JSON text with sorted keys, so two bodies compare regardless of key order;
// "" for an empty body, "<not JSON>" for anything else.
inline std::string canonicalJson(const std::string& text) {
  if (text.empty())
    return "";
  auto parsed = platform::JSONSerialization::JSONObjectWithData(text);
  if (!parsed.ok())
    return "<not JSON>";
  auto written = platform::JSONSerialization::dataWithJSONObject(parsed.value());
  return written.ok() ? written.value() : "<not JSON>";
}

}  // namespace kv::test
