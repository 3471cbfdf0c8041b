/*
 * Shared base for the chart tests: a fixture with a virtual clock and fixed fonts, builders for
 * value lists and a picture comparison. Time passes only when the clock is advanced, so animations
 * and timers run without real waiting.
 */
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "platform/foundation/clock.h"
#include "platform/foundation/run_loop.h"
#include "platform/graphics/font.h"
#include "src/charts/vx_chart_series.h"
#include "tests/support/bundled_fonts.h"
#include "tests/support/reference_picture.h"

namespace kv::test {

// Charts run on a virtual clock with the bundled fonts; afterwards the run loop
// runs out so nothing a test started reaches the next one.
class ChartTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(kv::test::useBundledFonts()); }
  void TearDown() override { settle(); }
  // Jumps the clock from one deadline to the next and runs what is due. The limit is fixed at the
  // start, so a timer that keeps rescheduling itself cannot hold the loop for ever. It ends as
  // well when the next deadline is not finite.
  void settle(double limitSeconds = 300) {
    auto& loop = platform::RunLoop::main();
    const double limit = clock->monotonic() + limitSeconds;
    loop.runUntilIdle();
    for (;;) {
      double next = loop.nextDeadline();
      if (!std::isfinite(next) || next > limit)
        break;
      // A deadline may already have passed, and the clock must not be turned back.
      clock.advance(std::max(0.0, next - clock->monotonic()));
      loop.runUntilIdle();
    }
  }

  platform::ScopedVirtualClock clock;
};

// Samples from values at positions 0, 1, 2, ...
inline VXChartValueList samples(std::initializer_list<double> values) {
  VXChartValues out;
  double p = 0;
  for (double v : values)
    out.push_back({v, p++});
  return makeValueList(std::move(out));
}

// ramp(11, 0, 1, 10) gives the values 0 to 10 at positions 0 to 100.
inline VXChartValueList ramp(int count, double from, double step, double positionStep = 1) {
  VXChartValues out;
  for (int i = 0; i < count; ++i)
    out.push_back({from + i * step, i * positionStep});
  return makeValueList(std::move(out));
}

inline ::testing::AssertionResult matchesChartReference(const platform::graphics::Bitmap& b,
                                                        const std::string& name) {
  return matchesReference(b, "charts", name, 6);
}

}  // namespace kv::test
