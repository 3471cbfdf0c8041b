#pragma once

#include <gtest/gtest.h>

#include <string_view>

#include "platform/foundation/json.h"
#include "platform/foundation/value.h"

namespace kv::test {

// A JSON text the test writes itself; a typo fails the test instead of reading as null.
inline platform::Value json(std::string_view text) {
  auto result = platform::JSONSerialization::JSONObjectWithData(
      text, platform::JSONSerialization::kReadingAllowFragments);
  EXPECT_TRUE(result.ok()) << text;
  return result.ok() ? *result : platform::Value();
}

}  // namespace kv::test
