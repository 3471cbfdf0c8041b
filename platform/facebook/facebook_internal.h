/*
 * Scales the platform clock's reading by 1000 and truncates it to whole milliseconds.
 */
#pragma once

#include <cstdint>

#include "platform/foundation/clock.h"

namespace platform::facebook::internal {

inline std::int64_t nowMs() {
  return static_cast<std::int64_t>(Clock::current().now() * 1000);
}

}  // namespace platform::facebook::internal
