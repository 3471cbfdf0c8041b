#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/foundation/clock.h"
#include "platform/foundation/run_loop.h"
#include "platform/graphics/image_io.h"
#include "platform/ui/render.h"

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
  const char* root = std::getenv("KV_SOURCE_DIR");
  return std::string(root ? root : ".") + "/tests/data/ui/" + name;
}

// Compares pixels with a reference PNG in tests/data/ui/, each channel within
// `tolerance`. KV_UPDATE_REFERENCES=1 writes the reference instead.
inline ::testing::AssertionResult matchesReference(const graphics::Bitmap& actual,
                                                   const std::string& name,
                                                   int tolerance = 3) {
  std::string path = dataPath(name);
  if (std::getenv("KV_UPDATE_REFERENCES")) {
    auto st = writePng(actual, path);
    if (!st)
      return ::testing::AssertionFailure() << st.error().localizedDescription();
  }
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return ::testing::AssertionFailure() << "no reference " << path;
  Data data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto decoded = graphics::decodePng(data);
  if (!decoded)
    return ::testing::AssertionFailure() << "unreadable reference " << path;
  const auto& ref = decoded->bitmap;
  if (ref.width() != actual.width() || ref.height() != actual.height())
    return ::testing::AssertionFailure() << "size " << actual.width() << "x" << actual.height()
                                         << " vs " << ref.width() << "x" << ref.height();
  for (int y = 0; y < ref.height(); ++y)
    for (int x = 0; x < ref.width(); ++x)
      for (int s = 0; s < 32; s += 8) {
        int a = (actual.pixel(x, y) >> s) & 0xff, e = (ref.pixel(x, y) >> s) & 0xff;
        if (std::abs(a - e) > tolerance) {
          writePng(actual, ::testing::TempDir() + "/" + name);
          return ::testing::AssertionFailure()
                 << "pixel " << x << "," << y << " differs (actual written to "
                 << ::testing::TempDir() << name << ")";
        }
      }
  return ::testing::AssertionSuccess();
}

inline void drainRunLoop() {
  RunLoop::main().runUntilIdle();
}

}  // namespace platform::ui::test
