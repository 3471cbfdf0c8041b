/*
 * Times the foundation primitives on the calling thread: posting a notification, firing a timer,
 * running posted work, and filling and reading a dictionary Value. Observers, the timer and the
 * lookup dictionary are set up before the state loop, so only the loop body is measured, and
 * results go to DoNotOptimize so the compiler cannot drop the work. The timer and posted-work
 * cases share the main run loop.
 */
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/foundation/clock.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/value.h"

namespace {

using namespace platform;

void BM_PostNotificationToTenObservers(benchmark::State& state) {
  NotificationCenter center;
  std::vector<ObserverToken> tokens;
  int received = 0;
  for (int i = 0; i < 10; ++i) {
    tokens.push_back(center.addObserver("kNotifyGpsDataValid", nullptr,
                                        [&](const Notification&) { ++received; }));
  }
  // Unrelated observers the post has to skip.
  for (int i = 0; i < 40; ++i) {
    tokens.push_back(center.addObserver("other" + std::to_string(i), nullptr,
                                        [](const Notification&) {}));
  }
  // Fifty observers are registered and ten use this name, so one post raises received by 10.
  for (auto _ : state) center.post("kNotifyGpsDataValid");
  benchmark::DoNotOptimize(received);
}
BENCHMARK(BM_PostNotificationToTenObservers);

void BM_TimerDispatchThroughRunLoop(benchmark::State& state) {
  ScopedVirtualClock clock;
  auto& loop = RunLoop::main();
  int fired = 0;
  auto timer = loop.scheduleTimer(1.0, true, [&](Timer&) { ++fired; });
  // The step equals the timer's interval, so one iteration covers one firing without a real second
  // of waiting.
  for (auto _ : state) clock.advance(1.0);
  // The main loop outlives this function and the repeating block refers to the local fired, so the
  // timer must be stopped before returning.
  timer->invalidate();
  benchmark::DoNotOptimize(fired);
}
BENCHMARK(BM_TimerDispatchThroughRunLoop);

void BM_PostedWorkThroughRunLoop(benchmark::State& state) {
  auto& loop = RunLoop::main();
  int ran = 0;
  for (auto _ : state) {
    loop.post([&] { ++ran; });
    // Draining in the same iteration keeps posted blocks from piling up and runs them while ran
    // still exists.
    loop.runUntilIdle();
  }
  benchmark::DoNotOptimize(ran);
}
BENCHMARK(BM_PostedWorkThroughRunLoop);

void BM_ValueDictionaryBuild(benchmark::State& state) {
  for (auto _ : state) {
    Value v;
    v.set("distance", 1234.5);
    v.set("duration", 3600000);
    v.set("sportTypeId", 1);
    v.set("name", "Morning run");
    v.set("isManual", false);
    v.set("calories", 512);
    v.set("startTime", 1700000000000LL);
    v.set("endTime", 1700003600000LL);
    benchmark::DoNotOptimize(v);
  }
}
BENCHMARK(BM_ValueDictionaryBuild);

void BM_ValueDictionaryLookup(benchmark::State& state) {
  Value v;
  // Each value equals its index, so the loop below reads one hit (17) and one miss.
  for (int i = 0; i < 32; ++i) v.set("key" + std::to_string(i), i);
  double sum = 0;
  for (auto _ : state) {
    sum += v["key17"].doubleValue();
    sum += v["missing"].doubleValue();
  }
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_ValueDictionaryLookup);

}  // namespace
