/*
 * Exercises OperationQueue and its operations through real threads: priority and order, the
 * concurrency limit, cancellation, dependencies, asynchronous completion and the main queue. The
 * tests queue work, sometimes behind a suspended queue so that nothing starts early, then call
 * waitUntilAllOperationsAreFinished() before reading results. Lambdas write to locals captured by
 * reference, so that wait also keeps those locals alive long enough. Two helper operations expose
 * a promise that is fulfilled inside main(), which lets a test act at a moment when the work is
 * known to be in flight.
 */
#include "platform/foundation/operation_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/foundation/run_loop.h"

namespace platform {
namespace {

TEST(OperationQueue, SerialQueueRunsByPriorityThenOrderAdded) {
  auto queue = std::make_shared<OperationQueue>();
  queue->setMaxConcurrentOperationCount(1);
  // Suspension holds back all four operations until they are queued. Otherwise "low" could start
  // as soon as it was added, before "high" existed. With a limit of one, the recorded order is
  // then exactly the order in which the queue picked them.
  queue->setSuspended(true);
  std::vector<std::string> order;
  std::mutex m;
  auto add = [&](const std::string& name, Operation::Priority p) {
    auto op = BlockOperation::create([&, name] {
      std::lock_guard lock(m);
      order.push_back(name);
    });
    op->setQueuePriority(p);
    queue->addOperation(op);
  };
  add("low", Operation::Priority::Low);
  add("n1", Operation::Priority::Normal);
  add("high", Operation::Priority::VeryHigh);
  add("n2", Operation::Priority::Normal);
  EXPECT_EQ(queue->operationCount(), 4u);
  queue->setSuspended(false);
  queue->waitUntilAllOperationsAreFinished();
  EXPECT_EQ(order, (std::vector<std::string>{"high", "n1", "n2", "low"}));
}

TEST(OperationQueue, MaxConcurrencyIsRespected) {
  auto queue = std::make_shared<OperationQueue>();
  queue->setMaxConcurrentOperationCount(2);
  std::atomic<int> running{0}, peak{0};
  for (int i = 0; i < 20; ++i) {
    queue->addOperation([&] {
      int now = ++running;
      int p = peak.load();
      // Raises the peak without losing a concurrent update. A failed exchange reloads p with the
      // current peak, so the loop ends either when this count is stored or when another thread has
      // recorded one at least as large.
      while (now > p && !peak.compare_exchange_weak(p, now)) {}
      std::this_thread::yield();
      --running;
    });
  }
  queue->waitUntilAllOperationsAreFinished();
  EXPECT_LE(peak.load(), 2);
  EXPECT_EQ(queue->operationCount(), 0u);
}

TEST(OperationQueue, CancelledOperationsSkipMainButComplete) {
  auto queue = std::make_shared<OperationQueue>();
  queue->setSuspended(true);
  std::atomic<int> ran{0}, completed{0};
  std::vector<OperationPtr> ops;
  for (int i = 0; i < 3; ++i) {
    auto op = BlockOperation::create([&] { ++ran; });
    op->setCompletionBlock([&] { ++completed; });
    ops.push_back(op);
    queue->addOperation(op);
  }
  // Cancelled while the queue is still suspended, so its block cannot have started. Its completion
  // block still runs, which gives two runs but three completions.
  ops[1]->cancel();
  EXPECT_TRUE(ops[1]->isCancelled());
  queue->setSuspended(false);
  queue->waitUntilAllOperationsAreFinished();
  EXPECT_EQ(ran, 2);
  EXPECT_EQ(completed, 3);
  queue->setSuspended(true);
  for (int i = 0; i < 3; ++i) queue->addOperation([&] { ++ran; });
  // The three blocks just added are cancelled before the queue resumes, so ran stays at 2. The
  // wait still returns, because cancelled operations also leave the queue.
  queue->cancelAllOperations();
  queue->setSuspended(false);
  queue->waitUntilAllOperationsAreFinished();
  EXPECT_EQ(ran, 2);
}

// Finishes later, from another thread, like a network request.
class LaterOperation : public Operation {
 public:
  // Returning from main() does not finish this operation. It stays executing until complete()
  // calls finish(), here from a different thread.
  bool isAsynchronous() const override { return true; }
  std::promise<void> started;
  void complete() { finish(); }

 protected:
  void main() override { started.set_value(); }
};

// Blocks in main() like a synchronous send until its cancel override aborts the wait.
class AbortableOperation : public Operation {
 public:
  std::promise<void> started;
  std::atomic<int> aborts{0};
  std::atomic<bool> sawCancelled{false};

  void cancel() override {
    // The base class is told first, so isCancelled() is already true when main() wakes and copies
    // it into sawCancelled.
    Operation::cancel();
    ++aborts;
    // The flag changes under the mutex that main() waits with, so the wake-up cannot slip between
    // its check and its sleep. If cancel() gets here before main() waits, the predicate finds
    // aborted_ set and main() does not block.
    std::lock_guard lock(mutex_);
    aborted_ = true;
    cv_.notify_all();
  }

 protected:
  void main() override {
    started.set_value();
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [&] { return aborted_; });
    sawCancelled = isCancelled();
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool aborted_ = false;
};

// A subclass's cancel() reaches work in flight, whoever cancels: the operation itself or
// its queue.
TEST(OperationQueue, CancelOverrideAbortsTheWorkInFlight) {
  for (bool byQueue : {false, true}) {
    SCOPED_TRACE(byQueue ? "cancelAllOperations" : "cancel");
    auto queue = std::make_shared<OperationQueue>();
    auto op = std::make_shared<AbortableOperation>();
    queue->addOperation(op);
    // Without this wait the cancel could arrive before main() began. The operation would then skip
    // main(), and sawCancelled would stay false.
    op->started.get_future().wait();
    EXPECT_TRUE(op->isExecuting());
    if (byQueue)
      queue->cancelAllOperations();
    else
      std::thread([op] { op->cancel(); }).join();
    queue->waitUntilAllOperationsAreFinished();
    EXPECT_TRUE(op->isFinished());
    EXPECT_TRUE(op->isCancelled());
    EXPECT_TRUE(op->sawCancelled);
    EXPECT_EQ(op->aborts, 1);
  }
}

TEST(OperationQueue, AsynchronousOperationStaysExecutingUntilFinished) {
  auto queue = std::make_shared<OperationQueue>();
  queue->setMaxConcurrentOperationCount(1);
  auto later = std::make_shared<LaterOperation>();
  std::atomic<bool> nextRan{false};
  queue->addOperation(later);
  queue->addOperation([&] { nextRan = true; });
  later->started.get_future().wait();
  EXPECT_TRUE(later->isExecuting());
  EXPECT_FALSE(later->isFinished());
  // The limit is one and the first operation still holds that slot although its main() has been
  // entered, so the second block cannot have run. Both are still listed by the queue.
  EXPECT_FALSE(nextRan);
  EXPECT_EQ(queue->operations().size(), 2u);
  std::thread([later] { later->complete(); }).join();
  queue->waitUntilAllOperationsAreFinished();
  EXPECT_TRUE(later->isFinished());
  EXPECT_TRUE(nextRan);
}

TEST(OperationQueue, DependenciesOrderOperations) {
  auto queue = std::make_shared<OperationQueue>();
  std::vector<int> order;
  std::mutex m;
  auto a = BlockOperation::create([&] { std::lock_guard l(m); order.push_back(1); });
  auto b = BlockOperation::create([&] { std::lock_guard l(m); order.push_back(2); });
  b->addDependency(a);
  // The dependent goes in first, so insertion order alone would give 2, 1. It is not ready even
  // though its dependency has not been queued yet.
  queue->addOperation(b);
  EXPECT_FALSE(b->isReady());
  queue->addOperation(a);
  queue->waitUntilAllOperationsAreFinished();
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST(OperationQueue, MainQueueRunsOnTheMainRunLoop) {
  auto queue = OperationQueue::mainQueue();
  bool onMain = false;
  queue->addOperation([&] { onMain = isMainThread(); });
  // The block has to run on the main thread, and onMain is a plain bool that is read only after
  // this wait.
  queue->waitUntilAllOperationsAreFinished();
  EXPECT_TRUE(onMain);
}

// An operation is released by its queue and its owner while the operation it depends on
// finishes on another thread: finishing must touch only what is still alive. (Under the
// address and thread sanitizers a dangling reference shows here.)
TEST(OperationQueue, DependentReleasedWhileItsDependencyFinishes) {
  auto queue = std::make_shared<OperationQueue>();
  for (int i = 0; i < 300; ++i) {
    auto dependency = std::make_shared<LaterOperation>();
    auto dependent = BlockOperation::create([] {});
    auto dependentOfDependent = BlockOperation::create([] {});
    dependent->addDependency(dependency);
    dependentOfDependent->addDependency(dependent);
    queue->addOperation(dependency);
    queue->addOperation(dependent);
    queue->addOperation(dependentOfDependent);
    dependency->started.get_future().wait();
    std::promise<void> go;
    auto goNow = go.get_future().share();
    // Moving the pointer into the thread takes away the test's own reference, so the reset() below
    // really gives it up. The lambda is mutable because it modifies that captured pointer.
    std::thread canceller([dependent = std::move(dependent), goNow]() mutable {
      goNow.wait();
      dependent->cancel();  // ready at once: it runs, leaves the queue and is released
      dependent.reset();
    });
    // Opens the gate just before complete(), so cancelling and finishing overlap. Which comes
    // first varies between rounds, hence the 300 repetitions.
    go.set_value();
    dependency->complete();
    canceller.join();
  }
  queue->waitUntilAllOperationsAreFinished();
  EXPECT_EQ(queue->operationCount(), 0u);
}

}  // namespace
}  // namespace platform
