#include "platform/foundation/run_loop.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/foundation/clock.h"

namespace platform {
namespace {

class RunLoopTest : public ::testing::Test {
 protected:
  void TearDown() override { RunLoop::main().runUntilIdle(); }
  ScopedVirtualClock clock_;
  RunLoop& loop_ = RunLoop::main();
};

TEST_F(RunLoopTest, PostedWorkRunsInOrder) {
  std::vector<int> order;
  for (int i = 0; i < 5; ++i) loop_.post([&, i] { order.push_back(i); });
  EXPECT_EQ(loop_.runUntilIdle(), 5u);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST_F(RunLoopTest, DelayedWorkAndTimersFireInDeadlineOrderAtTheirTime) {
  std::vector<std::pair<std::string, double>> fired;
  auto at = [&](const std::string& name) {
    fired.emplace_back(name, Clock::current().monotonic());
  };
  double start = Clock::current().monotonic();
  loop_.postAfter(3.0, [&] { at("after3"); });
  loop_.postAfter(1.0, [&] { at("after1"); });
  auto timer = loop_.scheduleTimer(2.0, true, [&](Timer&) { at("tick"); });
  clock_.advance(5.0);
  timer->invalidate();
  ASSERT_EQ(fired.size(), 4u);
  EXPECT_EQ(fired[0], std::make_pair(std::string("after1"), start + 1.0));
  EXPECT_EQ(fired[1], std::make_pair(std::string("tick"), start + 2.0));
  EXPECT_EQ(fired[2], std::make_pair(std::string("after3"), start + 3.0));
  EXPECT_EQ(fired[3], std::make_pair(std::string("tick"), start + 4.0));
  clock_.advance(10.0);
  EXPECT_EQ(fired.size(), 4u) << "an invalidated timer never fires again";
}

TEST_F(RunLoopTest, TimerInvalidatedFromItsOwnCallback) {
  int count = 0;
  auto timer = loop_.scheduleTimer(1.0, true, [&](Timer& t) {
    if (++count == 3) t.invalidate();
  });
  clock_.advance(10.0);
  EXPECT_EQ(count, 3);
  EXPECT_FALSE(timer->isValid());
  EXPECT_EQ(loop_.pendingCount(), 0u);
}

TEST_F(RunLoopTest, OneShotTimerFiresOnceAndBecomesInvalid) {
  int count = 0;
  auto timer = loop_.scheduleTimer(0.5, false, [&](Timer&) { ++count; });
  clock_.advance(0.49);
  EXPECT_EQ(count, 0);
  clock_.advance(0.01);
  EXPECT_EQ(count, 1);
  EXPECT_FALSE(timer->isValid());
  clock_.advance(5);
  EXPECT_EQ(count, 1);
}

TEST_F(RunLoopTest, CancelledPerformsDoNotRun) {
  int a = 0, b = 0, c = 0;
  int owner1 = 0, owner2 = 0;
  loop_.performAfterDelay(&owner1, "save", 1.0, [&] { ++a; });
  loop_.performAfterDelay(&owner1, "other", 1.0, [&] { ++b; });
  loop_.performAfterDelay(&owner2, "save", 1.0, [&] { ++c; });
  loop_.cancelPerforms(&owner1, "save");
  clock_.advance(2.0);
  EXPECT_EQ(std::make_tuple(a, b, c), std::make_tuple(0, 1, 1));
  loop_.performAfterDelay(&owner1, "x", 1.0, [&] { ++a; });
  loop_.performAfterDelay(&owner1, "y", 1.0, [&] { ++a; });
  loop_.cancelPerforms(&owner1);
  clock_.advance(2.0);
  EXPECT_EQ(a, 0);
}

TEST_F(RunLoopTest, CancelledDelayedWorkByToken) {
  bool ran = false;
  auto token = loop_.postAfter(1.0, [&] { ran = true; });
  loop_.cancel(token);
  clock_.advance(2.0);
  EXPECT_FALSE(ran);
}

TEST_F(RunLoopTest, RunUntilWaitsForWorkPostedFromAnotherThread) {
  bool done = false;
  std::thread worker([&] { loop_.post([&] { done = true; }); });
  EXPECT_TRUE(loop_.runUntil([&] { return done; }, 5.0));
  worker.join();
}

TEST_F(RunLoopTest, RunUntilTimesOutInRealTime) {
  EXPECT_FALSE(loop_.runUntil([] { return false; }, 0.01));
}

TEST(RunLoopThreads, MainThreadIsDetected) {
  EXPECT_TRUE(isMainThread());
  bool other = true;
  std::thread([&] { other = isMainThread(); }).join();
  EXPECT_FALSE(other);
}

TEST(RunLoopSystemClock, RunStopsFromATimerWithTheSystemClock) {
  auto& loop = RunLoop::main();
  int ticks = 0;
  auto timer = loop.scheduleTimer(0.001, true, [&](Timer& t) {
    if (++ticks == 3) {
      t.invalidate();
      loop.stop();
    }
  });
  loop.run();
  EXPECT_EQ(ticks, 3);
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

TEST(VirtualClockAdvance, WorkPostedBeforeAdvanceRunsAtTheCurrentTime) {
  ScopedVirtualClock clock;
  double start = Clock::current().monotonic();
  double ranAt = -1;
  RunLoop::main().post([&] { ranAt = Clock::current().monotonic(); });
  RunLoop::main().postAfter(2.0, [] {});
  clock.advance(5.0);
  EXPECT_EQ(ranAt, start);
}

}  // namespace
}  // namespace platform
