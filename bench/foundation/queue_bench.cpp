#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/operation_queue.h"
#include "platform/foundation/run_loop.h"

namespace {

using namespace platform;

// Blocks until count arrivals.
class Latch {
 public:
  explicit Latch(int count) : left_(count) {}
  void arrive() {
    std::lock_guard lock(mutex_);
    if (--left_ == 0)
      cv_.notify_all();
  }
  void wait() {
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [&] { return left_ == 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  int left_;
};

// A worker posts 100 blocks to the main queue, which the main run loop runs.
void BM_MainQueueWorkPostedFromAWorker(benchmark::State& state) {
  auto worker = DispatchQueue::createSerial("bench.poster");
  auto main = DispatchQueue::main();
  int ran = 0;
  for (auto _ : state) {
    const int target = ran + 100;
    worker->async([&] {
      for (int i = 0; i < 100; ++i)
        main->async([&] { ++ran; });
    });
    RunLoop::main().runUntil([&] { return ran == target; }, 60);
  }
  benchmark::DoNotOptimize(ran);
  state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_MainQueueWorkPostedFromAWorker);

// A wait from the main thread for an empty block on a serial queue.
void BM_SerialQueueSyncFromTheMainThread(benchmark::State& state) {
  auto q = DispatchQueue::createSerial("bench.sync");
  for (auto _ : state)
    q->sync([] {});
}
BENCHMARK(BM_SerialQueueSyncFromTheMainThread);

// 64 blocks on the global queue, waited for together.
void BM_GlobalQueueFanOut(benchmark::State& state) {
  auto global = DispatchQueue::global();
  for (auto _ : state) {
    Latch latch(64);
    for (int i = 0; i < 64; ++i)
      global->async([&] { latch.arrive(); });
    latch.wait();
  }
  state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(BM_GlobalQueueFanOut);

// 64 operations on an operation queue, waited for together.
void BM_OperationQueueFanOut(benchmark::State& state) {
  auto queue = std::make_shared<OperationQueue>();
  std::atomic<int> ran{0};
  for (auto _ : state) {
    for (int i = 0; i < 64; ++i)
      queue->addOperation([&] { ++ran; });
    queue->waitUntilAllOperationsAreFinished();
  }
  state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(BM_OperationQueueFanOut);

}  // namespace
