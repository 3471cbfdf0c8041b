#include "platform/foundation/worker_pool.h"

#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <future>
#include <mutex>
#include <set>
#include <vector>

#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/operation_queue.h"
#include "tests/support/gate.h"
#include "tests/support/watchdog.h"

namespace platform {
namespace {

pid_t threadId() {
  return static_cast<pid_t>(syscall(SYS_gettid));
}

using kv::test::Gate;

TEST(WorkerPool, RunsNoMoreTasksAtOnceThanItsLimit) {
  Gate gate;
  std::atomic<int> running{0}, most{0}, started{0}, done{0};
  {
    WorkerPool pool(2, 4);
    for (int i = 0; i < 6; ++i) {
      pool.submit([&] {
        int now = ++running;
        int seen = most.load();
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
        ++started;
        gate.wait();
        --running;
        ++done;
      });
    }
    while (started.load() < 2)
      std::this_thread::yield();
    gate.release();
    while (done.load() < 6)
      std::this_thread::yield();
    EXPECT_LE(pool.threadCount(), 2u);
  }
  EXPECT_EQ(most.load(), 2);
}

// A worker that waits for another task of the pool lets one more thread start, so the
// task it waits for runs even when every worker is busy.
TEST(WorkerPool, AWorkerWaitingForPoolWorkLetsAnotherThreadStart) {
  kv::test::Watchdog watchdog("a pool task waiting for another");
  WorkerPool pool(1, 2);
  std::promise<void> outerDone;
  pool.submit([&] {
    std::promise<void> inner;
    pool.submit([&] { inner.set_value(); });
    WorkerPool::BlockingScope blocking;
    inner.get_future().wait();
    outerDone.set_value();
  });
  outerDone.get_future().wait();
  EXPECT_LE(pool.threadCount(), 2u);
}

// Serial queues, the global queue and operation queues run on the shared pool: however many
// blocks and operations there are, they run on at most the pool's threads.
TEST(WorkerPool, QueuesAndOperationsShareABoundedSetOfThreads) {
  kv::test::Watchdog watchdog("blocks noting their threads");
  constexpr int kBlocks = 100 + 200 + 200;
  // Shared with the blocks: the global queue runs its blocks side by side, so the test must
  // not return while one of them still notes its thread.
  struct Seen {
    std::mutex mutex;
    std::condition_variable cv;
    std::set<pid_t> threads;
    int count = 0;
  };
  auto seen = std::make_shared<Seen>();
  auto note = [seen] {
    std::lock_guard lock(seen->mutex);
    seen->threads.insert(threadId());
    if (++seen->count == kBlocks)
      seen->cv.notify_all();
  };
  std::vector<DispatchQueuePtr> serials;
  for (int i = 0; i < 100; ++i) {
    serials.push_back(DispatchQueue::createSerial("test.bounded"));
    serials.back()->async(note);
  }
  for (int i = 0; i < 200; ++i)
    DispatchQueue::global()->async(note);
  auto operations = std::make_shared<OperationQueue>();
  for (int i = 0; i < 200; ++i)
    operations->addOperation(note);
  std::unique_lock lock(seen->mutex);
  seen->cv.wait(lock, [&] { return seen->count == kBlocks; });
  EXPECT_LE(seen->threads.size(), WorkerPool::shared().maxThreads());
}

// Serial queues waiting on one another in a chain longer than the busy limit still finish:
// each waiting worker lets another take its place.
TEST(WorkerPool, ChainsOfWaitsLongerThanTheBusyLimitFinish) {
  kv::test::Watchdog watchdog("a chain of serial queues waiting on each other");
  const unsigned length = WorkerPool::shared().maxBusy() + 4;
  std::vector<DispatchQueuePtr> chain;
  for (unsigned i = 0; i < length; ++i)
    chain.push_back(DispatchQueue::createSerial("test.chain"));
  std::function<void(unsigned)> step = [&](unsigned i) {
    if (i + 1 < chain.size())
      chain[i + 1]->sync([&, i] { step(i + 1); });
  };
  std::promise<void> done;
  chain[0]->async([&] {
    step(0);
    done.set_value();
  });
  done.get_future().wait();
}

}  // namespace
}  // namespace platform
