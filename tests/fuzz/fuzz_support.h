#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/foundation/json.h"
#include "platform/foundation/value.h"

namespace kv::fuzz {

// The input as a server body: decoded JSON, or null when it is none (as the client does).
inline platform::Value jsonBody(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), data ? size : 0);
  auto result = platform::JSONSerialization::JSONObjectWithData(
      text, platform::JSONSerialization::kReadingAllowFragments);
  return result.ok() ? *result : platform::Value();
}

// A broken invariant is a finding: stop loudly so the fuzzer keeps the input.
inline void check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
    std::abort();
  }
}

}  // namespace kv::fuzz
