#include "platform/foundation/thread_checks.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/dispatch_queue.h"
#include "tests/support/thread_checks.h"

namespace platform {
namespace {

// The test programs install a handler that fails the running test.
TEST(ThreadChecks, AMainThreadCallFromAnotherThreadFailsTheTest) {
  EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS(
      std::thread([] { assertMainThread("Window::makeKeyAndVisible"); }).join(),
      "Window::makeKeyAndVisible was called off the main thread");
}

TEST(ThreadChecks, TheMainThreadAndWorkItWaitsForPass) {
  kv::test::ThreadCheckCapture capture;
  assertMainThread("on the main thread");
  EXPECT_TRUE(isOnMainQueue());
  auto q = DispatchQueue::createSerial("test.checks");
  bool onMainQueue = false;
  q->sync([&] {
    assertMainThread("in work the main thread waits for");
    onMainQueue = isOnMainQueue();
  });
  EXPECT_TRUE(onMainQueue);
  bool elsewhere = true;
  std::thread([&] {
    elsewhere = isOnMainQueue();
    assertMainThread("on another thread");
  }).join();
  EXPECT_FALSE(elsewhere);
  EXPECT_EQ(capture.messages(),
            std::vector<std::string>{"on another thread was called off the main thread"});
}

}  // namespace
}  // namespace platform
