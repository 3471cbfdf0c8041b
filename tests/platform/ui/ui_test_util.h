#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/foundation/clock.h"
#include "platform/foundation/run_loop.h"
#include "platform/graphics/image_io.h"
#include "platform/ui/render.h"
#include "tests/support/reference_picture.h"
#include "tests/support/temp_dir.h"

namespace platform::ui::test {

// The base of every UI test. The run loop, the animation engine, the windows and
// the screen are shared by the whole process, so a test runs on its own virtual
// clock and, before its objects go, lets everything it started run out: posted
// work, timers, animations. What it still leaves behind fails it (see
// ui_test_isolation.cpp).
class UiTest : public ::testing::Test {
 protected:
  UiTest();
  ~UiTest() override;
  // Fixtures that tear down more call this last.
  void TearDown() override { settle(); }
  // Runs posted work and advances the clock through every pending deadline,
  // for at most a few virtual minutes (repeating timers never run out).
  void settle();

  ScopedVirtualClock clock;
};

inline std::string dataPath(const std::string& name) {
  return (kv::test::testDataDir() / "ui" / name).string();
}

// Compares pixels with a reference PNG in tests/data/ui/ (tests/support).
inline ::testing::AssertionResult matchesReference(const graphics::Bitmap& actual,
                                                   const std::string& name,
                                                   int tolerance = 3) {
  return kv::test::matchesReference(actual, "ui", name, tolerance);
}

// Longest wait for a web page's load, which runs on other threads: a ceiling for a loaded
// two-core machine and the sanitizer builds (a capped 1 MiB page takes seconds there), not
// how long a load should take.
inline constexpr double kLoadCeiling = 60;

inline void drainRunLoop() {
  RunLoop::main().runUntilIdle();
}

}  // namespace platform::ui::test
