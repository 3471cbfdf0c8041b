#include "platform/foundation/dispatch_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/clock.h"
#include "platform/foundation/run_loop.h"
#include "tests/support/watchdog.h"

namespace platform {
namespace {

TEST(DispatchQueue, SerialQueueRunsBlocksInOrderOneAtATime) {
  auto q = DispatchQueue::createSerial("test.serial");
  std::vector<int> order;
  std::atomic<int> inside{0};
  std::atomic<bool> overlap{false};
  for (int i = 0; i < 200; ++i) {
    q->async([&, i] {
      if (inside.fetch_add(1) != 0)
        overlap = true;
      order.push_back(i);
      inside.fetch_sub(1);
    });
  }
  q->sync([] {});
  ASSERT_EQ(order.size(), 200u);
  for (int i = 0; i < 200; ++i)
    EXPECT_EQ(order[i], i);
  EXPECT_FALSE(overlap);
}

TEST(DispatchQueue, SyncOntoTheCurrentQueueRunsInline) {
  auto q = DispatchQueue::createSerial("test.reentrant");
  bool inner = false;
  q->sync([&] {
    EXPECT_TRUE(q->isCurrent());
    q->sync([&] { inner = true; });
  });
  EXPECT_TRUE(inner);
  EXPECT_FALSE(q->isCurrent());
}

// A wait onto an idle serial queue runs on the waiting thread, holding the queue: blocks added
// meanwhile run after it, in order, and never beside it. A wait onto a busy queue still runs
// after the blocks before it.
TEST(DispatchQueue, SyncOntoAnIdleSerialQueueRunsOnTheCallerAndKeepsTheOrder) {
  auto q = DispatchQueue::createSerial("test.take");
  std::vector<std::string> order;
  std::atomic<int> inside{0};
  std::atomic<bool> overlap{false};
  auto enter = [&](const std::string& what) {
    if (inside.fetch_add(1) != 0)
      overlap = true;
    order.push_back(what);
    inside.fetch_sub(1);
  };
  std::thread::id ranOn;
  std::promise<void> started;
  std::thread other;
  q->sync([&] {
    ranOn = std::this_thread::get_id();
    EXPECT_TRUE(q->isCurrent());
    enter("sync");
    q->async([&] { enter("async 1"); });
    // A second waiter from another thread queues behind the holder.
    other = std::thread([&] {
      started.set_value();
      q->sync([&] { enter("other sync"); });
    });
    started.get_future().wait();
    q->async([&] { enter("async 2"); });
  });
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  EXPECT_FALSE(q->isCurrent());
  other.join();
  q->sync([] {});
  EXPECT_FALSE(overlap);
  ASSERT_EQ(order.size(), 4u);
  EXPECT_EQ(order[0], "sync");
  EXPECT_EQ(order[1], "async 1");
  // The other thread's wait was queued before or after the second block, but after the first.
  EXPECT_TRUE((order[2] == "other sync" && order[3] == "async 2") ||
              (order[2] == "async 2" && order[3] == "other sync"));

  // Busy: a block still runs, so the wait goes behind it and the pending one.
  std::promise<void> release;
  auto released = release.get_future().share();
  order.clear();
  q->async([&, released] {
    released.wait();
    enter("slow");
  });
  q->async([&] { enter("pending"); });
  std::thread waiter([&] { q->sync([&] { enter("waited"); }); });
  release.set_value();
  waiter.join();
  EXPECT_EQ(order, (std::vector<std::string>{"slow", "pending", "waited"}));
}

TEST(DispatchQueue, MainQueueSyncFromMainIsInlineAndAsyncNeedsTheLoop) {
  auto main = DispatchQueue::main();
  bool ran = false;
  main->sync([&] { ran = true; });
  EXPECT_TRUE(ran);
  bool asyncRan = false;
  main->async([&] {
    EXPECT_TRUE(DispatchQueue::main()->isCurrent());
    asyncRan = true;
  });
  EXPECT_FALSE(asyncRan);
  RunLoop::main().runUntilIdle();
  EXPECT_TRUE(asyncRan);
}

TEST(DispatchQueue, WorkerPostsBackToMain) {
  auto q = DispatchQueue::createSerial("test.worker");
  bool onMain = false, done = false;
  q->async([&] {
    DispatchQueue::main()->async([&] {
      onMain = isMainThread();
      done = true;
    });
  });
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return done; }));
  EXPECT_TRUE(onMain);
}

TEST(DispatchQueue, GlobalQueueRunsConcurrently) {
  auto g = DispatchQueue::global();
  std::promise<void> firstStarted, release;
  auto releaseFuture = release.get_future().share();
  std::atomic<int> done{0};
  g->async([&] {
    firstStarted.set_value();
    releaseFuture.wait();
    ++done;
  });
  firstStarted.get_future().wait();
  // A second block runs while the first is still blocked.
  std::promise<void> second;
  g->async([&] { second.set_value(); });
  EXPECT_EQ(second.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
  release.set_value();
  while (done.load() == 0)
    std::this_thread::yield();
}

TEST(DispatchQueue, AfterOnMainAndOnSerialFollowTheVirtualClock) {
  ScopedVirtualClock clock;
  auto q = DispatchQueue::createSerial("test.after");
  std::atomic<bool> serialRan{false};
  bool mainRan = false;
  DispatchQueue::main()->after(2.0, [&] { mainRan = true; });
  q->after(2.0, [&] { serialRan = true; });
  clock.advance(1.9);
  q->sync([] {});
  EXPECT_FALSE(mainRan);
  EXPECT_FALSE(serialRan);
  clock.advance(0.1);
  q->sync([] {});
  EXPECT_TRUE(mainRan);
  EXPECT_TRUE(serialRan);
}

// Work delayed on a serial queue runs on that queue when its deadline comes, also when the
// queue's owner released it in between.
TEST(DispatchQueue, DelayedWorkRunsOnASerialQueueReleasedBeforeItsDeadline) {
  ScopedVirtualClock clock;
  auto q = DispatchQueue::createSerial("test.after.released");
  std::weak_ptr<DispatchQueue> weak = q;
  std::promise<bool> ran;
  q->after(5.0, [&] { ran.set_value(weak.lock() && weak.lock()->isCurrent()); });
  q.reset();
  EXPECT_FALSE(weak.expired()) << "the pending work keeps its queue";
  auto result = ran.get_future();
  clock.advance(5.0);
  ASSERT_EQ(result.wait_for(std::chrono::seconds(30)), std::future_status::ready)
      << "the delayed work was dropped";
  EXPECT_TRUE(result.get()) << "the work ran on its own queue";
}

TEST(DispatchQueue, OnceRunsOnceUnderContention) {
  std::once_flag flag;
  std::atomic<int> count{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&] { dispatchOnce(flag, [&] { ++count; }); });
  for (auto& t : threads)
    t.join();
  EXPECT_EQ(count, 1);
}

TEST(DispatchQueue, RunOnMainThreadIsInlineOnMain) {
  bool ran = false;
  runOnMainThread([&] { ran = true; });
  EXPECT_TRUE(ran);
}

// A wait onto a queue that the waiting thread already holds runs inline: the waiter's queues
// pass to the work it waits for, so the nested wait cannot deadlock.
TEST(DispatchQueueNestedWait, AWaitOntoAQueueTheWaiterHoldsRunsInline) {
  struct Shape {
    const char* name;
    std::function<void(bool& ran)> run;
  };
  auto a = DispatchQueue::createSerial("test.nested.a");
  auto b = DispatchQueue::createSerial("test.nested.b");
  auto main = DispatchQueue::main();
  const Shape shapes[] = {
      {"main waits on a serial queue that waits on main",
       [&](bool& ran) {
         a->sync([&] {
           // An idle queue runs the work on the main thread itself; a busy one hands the main
           // queue over with the work.
           EXPECT_TRUE(a->isCurrent());
           EXPECT_TRUE(main->isCurrent()) << "the main queue was handed over";
           main->sync([&] { ran = true; });
         });
       }},
      {"a serial queue waits on another that waits on the first",
       [&](bool& ran) {
         a->sync(
             [&] { b->sync([&] { a->sync([&] { ran = a->isCurrent() && b->isCurrent(); }); }); });
       }},
      {"a serial queue waits on main that waits on the serial queue",
       [&](bool& ran) {
         bool done = false;
         a->async([&] {
           main->sync([&] {
             EXPECT_TRUE(isMainThread());
             a->sync([&] { ran = true; });
           });
           main->async([&] { done = true; });
         });
         ASSERT_TRUE(RunLoop::main().runUntil([&] { return done; }, 30));
       }},
  };
  for (const auto& shape : shapes) {
    SCOPED_TRACE(shape.name);
    kv::test::Watchdog watchdog(shape.name);
    bool ran = false;
    shape.run(ran);
    EXPECT_TRUE(ran);
  }
}

TEST(DispatchQueueNestedWait, OnlyTheWorkWaitedForHoldsTheWaitersQueues) {
  auto a = DispatchQueue::createSerial("test.handover.a");
  auto main = DispatchQueue::main();
  std::atomic<int> laterHeldMain{-1};
  std::promise<void> later;
  a->sync([&] {
    // Queued from inside the handed-over block, but run after the waiter returned.
    a->async([&] {
      laterHeldMain = main->isCurrent() ? 1 : 0;
      later.set_value();
    });
  });
  later.get_future().wait();
  EXPECT_EQ(laterHeldMain, 0);
  EXPECT_FALSE(a->isCurrent());
  // A thread that waits on nothing of main's still waits for the main thread.
  std::atomic<bool> onMain{false};
  std::thread other([&] { main->sync([&] { onMain = isMainThread(); }); });
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return onMain.load(); }, 30));
  other.join();
}

// Destroying a serial queue never waits for its blocks: not when the main thread drops the last
// reference while a block waits for the main queue, nor when that main-queue block drops it.
TEST(DispatchQueueLifetime, DestroyingASerialQueueNeverWaitsForItsBlocks) {
  struct Case {
    const char* name;
    bool dropInsideMainBlock;
  };
  const Case cases[] = {{"dropped on the main thread", false},
                        {"dropped inside the main-queue block it waits for", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kv::test::Watchdog watchdog(c.name);
    auto q = DispatchQueue::createSerial("test.lifetime");
    std::weak_ptr<DispatchQueue> weak = q;
    std::promise<void> started;
    bool done = false;
    q->async([&] {
      started.set_value();
      DispatchQueue::main()->sync([&] {
        if (c.dropInsideMainBlock)
          q.reset();
      });
      DispatchQueue::main()->async([&] { done = true; });
    });
    started.get_future().wait();
    if (!c.dropInsideMainBlock)
      q.reset();
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return done; }, 30));
    while (!weak.expired())  // gone once its last block has ended
      std::this_thread::yield();
  }
}

namespace {
// Voluntary context switches of the process's thread with the given name, -1 when there is none.
long wakeUpsOfThread(const std::string& name) {
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string line;
    if (!std::getline(comm, line) || line != name)
      continue;
    std::ifstream status(task.path() / "status");
    while (std::getline(status, line)) {
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
        return std::stol(line.substr(line.find(':') + 1));
    }
  }
  return -1;
}
}  // namespace

// The delayed-work thread sleeps until the next deadline: one wake-up for a block a second
// away, not one every fraction of a second.
TEST(DispatchQueueAfter, TheDelayedWorkThreadSleepsUntilTheNextDeadline) {
  auto q = DispatchQueue::createSerial("test.sleep");
  std::promise<void> first;
  q->after(0, [&] { first.set_value(); });  // starts the thread
  first.get_future().wait();
  long before = wakeUpsOfThread("kv-delayed");
  ASSERT_GE(before, 0);
  std::promise<void> ran;
  q->after(1.0, [&] { ran.set_value(); });
  ran.get_future().wait();
  long wakeUps = wakeUpsOfThread("kv-delayed") - before;
  EXPECT_LE(wakeUps, 3) << "woken " << wakeUps << " times for one deadline";
}

}  // namespace
}  // namespace platform
