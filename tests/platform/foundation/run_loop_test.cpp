#include "platform/foundation/run_loop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/clock.h"
#include "platform/foundation/dispatch_queue.h"
#include "tests/support/watchdog.h"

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
  for (int i = 0; i < 5; ++i)
    loop_.post([&, i] { order.push_back(i); });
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
    if (++count == 3)
      t.invalidate();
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

// Work that posts itself again never lets the loop go idle; a wait with a time-out
// still ends, and says whether its condition held.
TEST_F(RunLoopTest, RunUntilHonoursItsTimeoutWhileWorkKeepsComing) {
  kv::test::Watchdog watchdog("a wait for a condition while work keeps coming");
  int turns = 0;
  bool endless = true;
  std::function<void()> again = [&] {
    ++turns;
    if (endless)
      loop_.post(again);
  };
  loop_.post(again);
  EXPECT_FALSE(loop_.runUntil([] { return false; }, 0.05));
  EXPECT_GT(turns, 1);
  int seen = turns;
  EXPECT_TRUE(loop_.runUntil([&] { return turns > seen; }, 0.05));
  endless = false;
  loop_.runUntilIdle();
}

TEST_F(RunLoopTest, RunOnceRunsOneTurnAndWhatItPostsWaitsForTheNext) {
  std::vector<std::string> ran;
  loop_.post([&] {
    ran.push_back("posted");
    loop_.post([&] { ran.push_back("posted by posted"); });
  });
  loop_.postAfter(1.0, [&] { ran.push_back("delayed"); });
  EXPECT_EQ(loop_.runOnce(), 1u);
  EXPECT_EQ(ran, (std::vector<std::string>{"posted"}));
  EXPECT_EQ(loop_.runOnce(), 1u);
  EXPECT_EQ(loop_.runOnce(), 0u) << "idle: the delayed work is not due";
  clock_.advance(1.0);
  EXPECT_EQ(ran.back(), "delayed");
  EXPECT_EQ(loop_.runOnce(), 0u);
}

// A host that waits for its own events (a window system's) is woken through the
// handler by work posted on another thread; waitForWork wakes the same way.
TEST_F(RunLoopTest, WorkFromAnotherThreadWakesAWaitingHost) {
  kv::test::Watchdog watchdog("a host waiting for work from another thread");
  std::atomic<int> wakes{0};
  loop_.setWakeHandler([&] { ++wakes; });
  std::thread worker([&] { loop_.post([] {}); });
  worker.join();
  EXPECT_GE(wakes.load(), 1);
  loop_.waitForWork(3600.0);  // returns at once: work waits
  EXPECT_EQ(loop_.runOnce(), 1u);

  std::atomic<bool> waiting{false};
  std::thread poster([&] {
    while (!waiting.load())
      std::this_thread::yield();
    loop_.post([] {});
  });
  waiting = true;
  loop_.waitForWork(3600.0);
  poster.join();
  EXPECT_EQ(loop_.runOnce(), 1u);
  loop_.setWakeHandler({});
  int before = wakes.load();
  loop_.post([] {});
  EXPECT_EQ(wakes.load(), before) << "a removed handler is not called";
  loop_.runUntilIdle();
  loop_.waitForWork(0.001);  // nothing comes: the time-out ends it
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

// A clock whose time moves only when the code under test spends it.
class SteppedClock final : public Clock {
 public:
  double now() const override { return 1700000000.0 + monotonic(); }
  double monotonic() const override { return time_.load(); }
  bool isVirtual() const override { return true; }
  void spend(double seconds) { time_.store(time_.load() + seconds); }

 private:
  std::atomic<double> time_{1000.0};
};

// A repeating timer whose callback takes longer than its interval fires again at the first
// tick of its own phase after the callback: the missed ticks are skipped, and work posted
// meanwhile (stop() included) runs before the next fire.
TEST(RunLoopSlowTimer, FiresAgainAfterItsCallbackAndLetsPostedWorkAndStopRun) {
  auto clock = std::make_shared<SteppedClock>();
  Clock::setCurrent(clock);
  struct Restore {
    ~Restore() {
      Clock::setCurrent(nullptr);
      RunLoop::main().runUntilIdle();
    }
  } restore;
  auto& loop = RunLoop::main();
  const double interval = 1.0 / 60;
  const double start = clock->monotonic();
  std::vector<std::string> events;
  int fires = 0;
  auto timer = loop.scheduleTimer(interval, true, [&](Timer& t) {
    events.push_back("tick");
    if (++fires > 100)
      t.invalidate();     // a loop that never gets past the timer
    clock->spend(0.040);  // 2.4 intervals
    if (fires == 1)
      loop.post([&] { events.push_back("posted"); });
    if (fires == 2)
      loop.post([&] {
        events.push_back("stop");
        loop.stop();
      });
  });
  clock->spend(interval);
  loop.runUntilIdle();
  ASSERT_EQ(events, (std::vector<std::string>{"tick", "posted"}));
  // Fired at the first tick, busy until 3.4 ticks: due again at the fourth.
  EXPECT_NEAR(timer->fireTime(), start + 4 * interval, 1e-9);

  clock->spend(timer->fireTime() - clock->monotonic() + 1e-9);
  loop.run();
  EXPECT_EQ(events, (std::vector<std::string>{"tick", "posted", "tick", "stop"}));
  EXPECT_NEAR(timer->fireTime(), start + 7 * interval, 1e-9);
  timer->invalidate();
}

// Work scheduled from another thread for before the deadline the loop sleeps towards runs on
// time: the loop wakes and waits for the new earliest deadline.
TEST(RunLoopSystemClock, AnEarlierDeadlineFromAnotherThreadWakesTheLoop) {
  auto& loop = RunLoop::main();
  auto far = loop.postAfter(600.0, [] {});
  kv::test::Watchdog watchdog("a run loop sleeping towards a later deadline");
  std::thread other([&] {
    while (!loop.isRunning())
      std::this_thread::yield();
    loop.postAfter(0.001, [&] { loop.stop(); });
  });
  loop.run();
  other.join();
  loop.cancel(far);
}

// A wait for a condition hears about state changed off the main thread without a post: work
// ending on a dispatch queue wakes it, and so does wakeUp() from a plain thread.
TEST(RunLoopSystemClock, WaitForAConditionWakesWhenOtherThreadsChangeIt) {
  auto queue = DispatchQueue::createSerial("waker");
  for (bool onQueue : {true, false}) {
    SCOPED_TRACE(onQueue ? "dispatch queue" : "thread calling wakeUp()");
    kv::test::Watchdog watchdog("a wait for a condition changed on another thread");
    std::atomic<int> checks{0};
    std::atomic<bool> done{false};
    auto change = [&] {
      while (checks.load() == 0)  // the loop has looked once and found nothing
        std::this_thread::yield();
      done = true;
    };
    std::thread other;
    if (onQueue) {
      queue->async(change);
    } else {
      other = std::thread([&] {
        change();
        RunLoop::main().wakeUp();
      });
    }
    EXPECT_TRUE(RunLoop::main().runUntil(
        [&] {
          ++checks;
          return done.load();
        },
        3600.0));
    if (other.joinable())
      other.join();
  }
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
