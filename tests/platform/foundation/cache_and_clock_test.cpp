#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/cache.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/date.h"
#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/error.h"
#include "platform/foundation/run_loop.h"

namespace platform {
namespace {

TEST(Cache, EvictsLeastRecentlyUsedOverTheLimit) {
  Cache<std::string, int> cache(2);
  cache.setObject("a", 1);
  cache.setObject("b", 2);
  EXPECT_EQ(cache.objectForKey("a"), 1);  // a is now the most recent
  cache.setObject("c", 3);
  EXPECT_FALSE(cache.objectForKey("b").has_value());
  EXPECT_EQ(cache.objectForKey("a"), 1);
  EXPECT_EQ(cache.objectForKey("c"), 3);
  cache.removeObject("a");
  EXPECT_EQ(cache.count(), 1u);
}

TEST(Cache, EvictsLeastRecentlyUsedOverTheTotalCost) {
  Cache<std::string, int> cache(10);
  cache.setTotalCostLimit(100);
  cache.setObject("a", 1, 40);
  cache.setObject("b", 2, 40);
  EXPECT_EQ(cache.totalCost(), 80u);
  EXPECT_EQ(cache.objectForKey("a"), 1);  // b is now the least recent
  cache.setObject("c", 3, 30);
  EXPECT_FALSE(cache.objectForKey("b").has_value());
  EXPECT_EQ(cache.totalCost(), 70u);
  // Replacing an entry counts its new cost only.
  cache.setObject("a", 4, 60);
  EXPECT_EQ(cache.totalCost(), 90u);
  // One object above the whole limit stays no longer than it takes to store it.
  cache.setObject("d", 5, 150);
  EXPECT_EQ(cache.count(), 0u);
  EXPECT_EQ(cache.totalCost(), 0u);
  cache.setObject("e", 6, 50);
  cache.setObject("f", 7);  // no cost given: counts 0
  cache.setTotalCostLimit(40);
  EXPECT_FALSE(cache.objectForKey("e").has_value());
  EXPECT_EQ(cache.objectForKey("f"), 7);
  cache.removeAllObjects();
  EXPECT_EQ(cache.totalCost(), 0u);
}

TEST(Cache, ConcurrentUse) {
  Cache<int, int> cache(64);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 2000; ++i) {
        cache.setObject(i % 100, t);
        cache.objectForKey((i * 7) % 100);
      }
    });
  }
  for (auto& t : threads)
    t.join();
  EXPECT_LE(cache.count(), 64u);
}

TEST(Clock, VirtualClockMovesOnlyWhenTold) {
  ScopedVirtualClock clock(1'600'000'000.0);
  EXPECT_EQ(Clock::current().now(), 1'600'000'000.0);
  EXPECT_EQ(Date::now().millis(), 1'600'000'000'000);
  clock.advance(1.5);
  EXPECT_EQ(Clock::current().nowMillis(), 1'600'000'001'500);
  clock->setWallTime(10.0);
  EXPECT_EQ(Clock::current().now(), 10.0);
}

TEST(Clock, NextDeadlineIsTheEarliestOfTheMainLoopAndTheQueues) {
  ScopedVirtualClock clock;
  double start = clock->monotonic();
  EXPECT_EQ(clock->nextDeadline(), std::numeric_limits<double>::infinity());
  auto queue = DispatchQueue::createSerial("com.kestravon.test.deadline");
  queue->after(3.0, [] {});
  auto token = RunLoop::main().postAfter(2.0, [] {});
  EXPECT_DOUBLE_EQ(clock->nextDeadline(), start + 2.0);
  RunLoop::main().cancel(token);
  EXPECT_DOUBLE_EQ(clock->nextDeadline(), start + 3.0);
  clock.advance(3.0);
  queue->sync([] {});
  EXPECT_EQ(clock->nextDeadline(), std::numeric_limits<double>::infinity());
}

// Steps that add up to a deadline reach it, though their binary sums may fall a hair short,
// and the work runs with the clock at its deadline.
TEST(Clock, StepsThatAddUpToADeadlineFireItOnTheLastStep) {
  const struct {
    double delay, step;
    int steps;
  } cases[] = {{2.4, 0.8, 3}, {0.3, 0.1, 3}, {1.0, 0.1, 10}, {0.03, 0.01, 3}, {0.7, 0.1, 7}};
  for (const auto& c : cases) {
    ScopedVirtualClock clock;
    clock.advance(0.1);  // a start that is no round number
    const double start = clock->monotonic();
    int firedAtStep = 0, timerAtStep = 0, step = 0;
    double firedAt = 0;
    RunLoop::main().postAfter(c.delay, [&] {
      firedAtStep = step;
      firedAt = Clock::current().monotonic();
    });
    auto timer = RunLoop::main().scheduleTimer(c.delay, false, [&](Timer&) { timerAtStep = step; });
    for (step = 1; step <= c.steps + 1; ++step)
      clock.advance(c.step);
    EXPECT_EQ(firedAtStep, c.steps) << c.delay << " by " << c.step;
    EXPECT_EQ(timerAtStep, c.steps) << c.delay << " by " << c.step;
    EXPECT_EQ(firedAt, start + c.delay) << c.delay << " by " << c.step;
  }
}

// A jump moves time on at once: each timer due meanwhile fires once, at the new time and in the
// order it was due, and a repeating one goes on in its phase instead of firing for every second.
TEST(Clock, AJumpFiresWhatFellDueOnceAtTheNewTime) {
  ScopedVirtualClock clock;
  const double start = clock->monotonic();
  std::vector<std::string> fired;
  auto ticks = RunLoop::main().scheduleTimer(1.0, true, [&](Timer&) {
    fired.push_back("tick at " + std::to_string(Clock::current().monotonic() - start));
  });
  auto once = RunLoop::main().scheduleTimer(20.0, false, [&](Timer&) {
    fired.push_back("once at " + std::to_string(Clock::current().monotonic() - start));
  });
  clock->jump(86400.0 * 3650);
  const std::string later = std::to_string(86400.0 * 3650);
  EXPECT_EQ(fired, (std::vector<std::string>{"tick at " + later, "once at " + later}));
  EXPECT_DOUBLE_EQ(clock->nextDeadline(), start + 86400.0 * 3650 + 1.0);
  clock.advance(1.0);
  EXPECT_EQ(fired.size(), 3u);
  ticks->invalidate();
}

// A base clock the test sets by hand.
class HandClock final : public Clock {
 public:
  double now() const override { return date; }
  double monotonic() const override { return mono; }
  double date = 1'700'000'000.0;
  double mono = 500.0;
};

TEST(Clock, ScaledClockRunsItsRateFasterAndItsDateNeverAhead) {
  auto base = std::make_shared<HandClock>();
  ScaledClock clock(10.0, base);
  EXPECT_EQ(clock.rate(), 10.0);
  EXPECT_EQ(clock.monotonic(), 500.0);  // goes on from the base's
  EXPECT_EQ(clock.now(), base->date);

  // Dated back an hour, ten real seconds are 100 clock seconds of date and monotonic time.
  clock.setWallTime(base->date - 3600);
  base->mono += 10;
  base->date += 10;
  EXPECT_DOUBLE_EQ(clock.monotonic(), 600.0);
  EXPECT_DOUBLE_EQ(clock.now(), base->date - 3610 + 100);
  // Real seconds to a deadline are the clock's divided by its rate.
  EXPECT_DOUBLE_EQ(clock.realSecondsUntil(650.0), 5.0);
  EXPECT_EQ(clock.realSecondsUntil(550.0), 0.0);

  // Caught up with the real date, it goes at the real pace; it is never dated ahead of it.
  base->mono += 400;
  base->date += 400;
  EXPECT_EQ(clock.now(), base->date);
  clock.setWallTime(base->date + 60);
  EXPECT_EQ(clock.now(), base->date);

  // A rate that is no positive number runs at 1.
  for (double rate : {0.0, -2.0, std::numeric_limits<double>::quiet_NaN()})
    EXPECT_EQ(ScaledClock(rate, base).rate(), 1.0) << rate;
}

// A replay dates its recording without moving the app's date: the recording's date runs from the
// date given at the clock's pace, stands while held, never passes the clock's own date, and
// another clock forgets it.
TEST(Clock, RecordingClockRunsFromItsDateAndLeavesTheClocksDateAlone) {
  auto base = std::make_shared<HandClock>();
  auto clock = std::make_shared<ScaledClock>(10.0, base);
  Clock::setCurrent(clock);
  EXPECT_FALSE(RecordingClock::isDated());
  EXPECT_EQ(RecordingClock::now(), base->date);  // the clock's own date until a replay gives one

  const double track = base->date - 86400.0 * 900;  // about two and a half years back
  RecordingClock::setDate(track);
  EXPECT_TRUE(RecordingClock::isDated());
  base->mono += 6;  // six real seconds: a minute of the clock's
  base->date += 6;
  EXPECT_DOUBLE_EQ(RecordingClock::now(), track + 60);
  EXPECT_EQ(RecordingClock::nowMillis(), std::llround((track + 60) * 1000));
  EXPECT_EQ(clock->now(), base->date);  // the app's date stays the real one

  // Held, it stands; given again, it runs on from there.
  RecordingClock::holdDate(track + 30);
  EXPECT_TRUE(RecordingClock::isHeld());
  base->mono += 100;
  base->date += 100;
  EXPECT_DOUBLE_EQ(RecordingClock::now(), track + 30);
  RecordingClock::setDate(RecordingClock::now());
  EXPECT_FALSE(RecordingClock::isHeld());
  base->mono += 1;
  base->date += 1;
  EXPECT_DOUBLE_EQ(RecordingClock::now(), track + 40);

  // Never ahead of the clock's date, running or held; a date that is no number changes nothing.
  RecordingClock::setDate(base->date + 3600);
  EXPECT_EQ(RecordingClock::now(), base->date);
  RecordingClock::holdDate(base->date + 3600);
  EXPECT_EQ(RecordingClock::now(), base->date);
  RecordingClock::setDate(track);
  RecordingClock::setDate(std::numeric_limits<double>::quiet_NaN());
  EXPECT_DOUBLE_EQ(RecordingClock::now(), track);

  // Another clock: the recording's date ran on the old one's time, so it is the clock's again.
  Clock::setCurrent(base);
  EXPECT_FALSE(RecordingClock::isDated());
  EXPECT_EQ(RecordingClock::now(), base->date);
  RecordingClock::setDate(track);
  RecordingClock::reset();
  EXPECT_EQ(RecordingClock::now(), base->date);
  Clock::setCurrent(nullptr);
}

// The run loop and the delayed queue wait real time scaled by the clock's rate: a timer five
// clock seconds away fires long before five real seconds have passed.
TEST(Clock, WaitsForDeadlinesFollowTheClocksRate) {
  auto clock = std::make_shared<ScaledClock>(1000.0);
  Clock::setCurrent(clock);
  bool fired = false;
  auto timer = RunLoop::main().scheduleTimer(5.0, false, [&](Timer&) { fired = true; });
  EXPECT_TRUE(RunLoop::main().runUntil([&] { return fired; }, 3.0));
  auto queue = DispatchQueue::createSerial("com.kestravon.test.scaled");
  std::atomic<bool> ran{false};
  queue->after(5.0, [&] {
    ran = true;
    RunLoop::main().wakeUp();
  });
  EXPECT_TRUE(RunLoop::main().runUntil([&] { return ran.load(); }, 3.0));
  queue->sync([] {});
  Clock::setCurrent(nullptr);
}

TEST(Date, ReferenceDateAndDescription) {
  Date d = Date::withTimeIntervalSinceReferenceDate(0);
  EXPECT_EQ(d.timeIntervalSince1970(), 978307200.0);
  EXPECT_EQ(d.description(), "2001-01-01 00:00:00 +0000");
  EXPECT_EQ(Date(1.0e9).description(), "2001-09-09 01:46:40 +0000");
  EXPECT_EQ(Date::fromMillis(1500).millis(), 1500);
}

TEST(Error, DescriptionFallsBackToThePhoneText) {
  Error plain("com.kestravon.test", 7);
  EXPECT_EQ(plain.localizedDescription(),
            "The operation couldn\u2019t be completed. (com.kestravon.test error 7.)");
  Error described("d", 1, "Nope");
  EXPECT_EQ(described.localizedDescription(), "Nope");
  Result<int> r = Error("d", 2);
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.error().code, 2);
}

}  // namespace
}  // namespace platform
