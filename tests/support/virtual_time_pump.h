#pragma once

#include <functional>

#include "platform/foundation/clock.h"
#include "platform/foundation/run_loop.h"

namespace kv::test {

// Runs the main run loop for seconds of virtual time, moving the clock on in
// small steps whenever nothing is left to run.
inline void pumpVirtualTime(platform::ScopedVirtualClock& clock,
                            double seconds,
                            double step = 0.02) {
  const double end = platform::Clock::current().monotonic() + seconds;
  while (platform::Clock::current().monotonic() < end) {
    if (platform::RunLoop::main().runUntilIdle() == 0)
      clock.advance(step);
  }
  platform::RunLoop::main().runUntilIdle();
}

// The same until condition holds; false when seconds passed first.
inline bool pumpVirtualTimeUntil(platform::ScopedVirtualClock& clock,
                                 const std::function<bool()>& condition,
                                 double seconds,
                                 double step = 0.02) {
  const double end = platform::Clock::current().monotonic() + seconds;
  while (!condition()) {
    if (platform::Clock::current().monotonic() > end)
      return false;
    if (platform::RunLoop::main().runUntilIdle() == 0)
      clock.advance(step);
  }
  return true;
}

}  // namespace kv::test
