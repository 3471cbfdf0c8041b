#include "platform/foundation/dispatch_queue.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <limits>
#include <map>
#include <thread>
#include <vector>

#include "platform/foundation/clock.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/thread_checks.h"
#include "platform/foundation/worker_pool.h"

namespace platform {

namespace {

// The queues this thread holds: the queue whose block it runs and those it waited from. While it
// runs work another thread waits for, the waiter's queues are lent to it too: the waiter cannot
// run anything until the work is done, so a nested wait onto one of them runs inline.
struct HeldQueue {
  DispatchQueue* queue;
  const HeldQueue* next;  // what this thread held before
  const HeldQueue* lent;  // the waiter's queues, for work run on its behalf
};

thread_local const HeldQueue* tlsHeld = nullptr;

bool holds(const HeldQueue* frame, const DispatchQueue* queue) {
  for (; frame; frame = frame->next) {
    if (frame->queue == queue || holds(frame->lent, queue))
      return true;
  }
  return false;
}

bool holds(const DispatchQueue* queue) {
  return holds(tlsHeld, queue);
}

struct CurrentScope {
  explicit CurrentScope(DispatchQueue* queue, const HeldQueue* lent = nullptr)
      : frame{queue, tlsHeld, lent} {
    tlsHeld = &frame;
  }
  ~CurrentScope() { tlsHeld = frame.next; }
  CurrentScope(const CurrentScope&) = delete;
  CurrentScope& operator=(const CurrentScope&) = delete;
  HeldQueue frame;
};

DispatchQueue* mainQueue();

// Runs work on a queue through enqueue(block, lent) and blocks until it has run. The work holds
// the waiter's queues while it runs (the main thread always holds the main queue). A pool worker
// that waits lets another take its place. The block keeps its own reference to the latch, so the
// waiter may return while it is still unwinding.
template <typename Enqueue>
void runAndWait(Enqueue&& enqueue, const DispatchQueue::Work& work) {
  struct Latch {
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
  };
  auto latch = std::make_shared<Latch>();
  const HeldQueue mainFrame{mainQueue(), tlsHeld, nullptr};
  const HeldQueue* lent = isMainThread() ? &mainFrame : tlsHeld;
  enqueue(
      [latch, &work] {
        work();
        std::lock_guard lock(latch->mutex);
        latch->done = true;
        latch->cv.notify_all();
      },
      lent);
  WorkerPool::BlockingScope blocking;
  std::unique_lock lock(latch->mutex);
  latch->cv.wait(lock, [&] { return latch->done; });
}

class MainQueue final : public DispatchQueue {
 public:
  MainQueue() : DispatchQueue("com.apple.main-thread") {}

  void async(Work work) override { enqueue(std::move(work), nullptr); }

  void sync(Work work) override {
    if (isCurrent()) {
      CurrentScope scope(this);
      work();
      return;
    }
    runAndWait([this](Work w, const HeldQueue* lent) { enqueue(std::move(w), lent); }, work);
  }

  bool isCurrent() const override { return isMainThread() || holds(this); }
  bool isSerial() const override { return true; }

 private:
  void enqueue(Work work, const HeldQueue* lent) {
    RunLoop::main().post([this, lent, work = std::move(work)] {
      CurrentScope scope(this, lent);
      work();
    });
  }
};

// Runs its blocks one at a time, in order, on the shared worker pool. Pending blocks keep the
// queue alive, so it is destroyed only once it is idle, and its destruction never waits.
class SerialQueue final : public DispatchQueue {
 public:
  explicit SerialQueue(std::string label) : DispatchQueue(std::move(label)) {}

  void async(Work work) override { enqueue(std::move(work), nullptr); }

  void sync(Work work) override {
    if (isCurrent()) {
      CurrentScope scope(this);
      work();
      return;
    }
    // An idle queue is taken by the calling thread, which runs the work itself: handing it to
    // a worker and waiting cost two thread switches, more than most blocks waited for.
    if (tryTake()) {
      struct Give {
        SerialQueue* queue;
        ~Give() { queue->giveBack(); }
      } give{this};
      CurrentScope scope(this);
      work();
      return;
    }
    runAndWait([this](Work w, const HeldQueue* lent) { enqueue(std::move(w), lent); }, work);
  }

  bool isCurrent() const override { return holds(this); }
  bool isSerial() const override { return true; }

 private:
  // Takes the queue when no block runs or waits; its blocks added meanwhile wait for giveBack.
  bool tryTake() {
    std::lock_guard lock(mutex_);
    if (draining_)
      return false;
    draining_ = true;
    return true;
  }

  void giveBack() {
    {
      std::lock_guard lock(mutex_);
      if (items_.empty()) {
        draining_ = false;
        return;
      }
    }
    submitDrain(std::static_pointer_cast<SerialQueue>(shared_from_this()));
  }

  // Blocks run in one pool task before the queue lets other queues' work in.
  static constexpr int kBatch = 16;

  struct Item {
    Work work;
    const HeldQueue* lent = nullptr;
  };

  void enqueue(Work work, const HeldQueue* lent) {
    {
      std::lock_guard lock(mutex_);
      items_.push_back(Item{std::move(work), lent});
      if (draining_)
        return;
      draining_ = true;
    }
    submitDrain(std::static_pointer_cast<SerialQueue>(shared_from_this()));
  }

  static void submitDrain(std::shared_ptr<SerialQueue> self) {
    WorkerPool::shared().submit([self = std::move(self)] { self->drain(self); });
  }

  void drain(const std::shared_ptr<SerialQueue>& self) {
    for (int n = 0; n < kBatch; ++n) {
      Item item;
      {
        std::lock_guard lock(mutex_);
        if (items_.empty()) {
          draining_ = false;
          return;
        }
        item = std::move(items_.front());
        items_.pop_front();
      }
      CurrentScope scope(this, item.lent);
      item.work();
    }
    submitDrain(self);
  }

  std::mutex mutex_;
  std::deque<Item> items_;
  bool draining_ = false;  // a pool task runs or will run the blocks, or a sync caller holds it
};

// Runs blocks concurrently on the shared worker pool.
class GlobalQueue final : public DispatchQueue {
 public:
  GlobalQueue() : DispatchQueue("com.apple.root.default-qos") {}

  void async(Work work) override {
    WorkerPool::shared().submit([this, work = std::move(work)] {
      CurrentScope scope(this);
      work();
    });
  }

  // A concurrent queue runs a sync block on the caller's thread.
  void sync(Work work) override {
    CurrentScope scope(this);
    work();
  }

  bool isCurrent() const override { return holds(this); }
  bool isSerial() const override { return false; }
};

// Delayed work for queues other than the main one. With the system clock a thread sleeps until
// the earliest deadline; with a virtual clock the clock's advance fires them.
class DelayScheduler final : public DeadlineSource {
 public:
  static DelayScheduler& shared() {
    static auto* s = new DelayScheduler();
    return *s;
  }

  void add(double deadline, std::shared_ptr<DispatchQueue> queue, DispatchQueue::Work work) {
    std::lock_guard lock(mutex_);
    bool earliest = items_.empty() || deadline < items_.begin()->first.first;
    items_.emplace(std::make_pair(deadline, ++sequence_), Entry{std::move(queue), std::move(work)});
    if (!thread_.joinable())
      thread_ = std::thread([this] { loop(); });
    else if (earliest)
      cv_.notify_all();
  }

  double nextDeadline() const override {
    std::lock_guard lock(mutex_);
    return items_.empty() ? std::numeric_limits<double>::infinity() : items_.begin()->first.first;
  }

  void fireDue() override {
    std::vector<Entry> due;
    {
      std::lock_guard lock(mutex_);
      double now = Clock::current().monotonic();
      while (!items_.empty() && items_.begin()->first.first <= now) {
        due.push_back(std::move(items_.begin()->second));
        items_.erase(items_.begin());
      }
    }
    for (auto& entry : due)
      entry.queue->async(std::move(entry.work));
  }

  void clockChanged() override {
    std::lock_guard lock(mutex_);
    cv_.notify_all();
  }

 private:
  struct Entry {
    // Kept until the work is handed over, as a block added with async keeps its queue.
    std::shared_ptr<DispatchQueue> queue;
    DispatchQueue::Work work;
  };

  DelayScheduler() { DeadlineSource::registerSource(this); }

  // Sleeps until the earliest deadline of the system clock, or until an earlier one is added or
  // the clock is replaced; never wakes otherwise.
  void loop() {
    pthread_setname_np(pthread_self(), "kv-delayed");
    std::unique_lock lock(mutex_);
    for (;;) {
      Clock& clock = Clock::current();
      if (items_.empty() || clock.isVirtual()) {
        cv_.wait(lock);
        continue;
      }
      double wait = clock.realSecondsUntil(items_.begin()->first.first);
      if (wait > 0) {
        cv_.wait_for(lock, std::chrono::duration<double>(wait));
        continue;
      }
      lock.unlock();
      fireDue();
      lock.lock();
    }
  }

  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::map<std::pair<double, std::uint64_t>, Entry> items_;
  std::uint64_t sequence_ = 0;
  std::thread thread_;
};

DispatchQueue* mainQueue() {
  static DispatchQueue* q = DispatchQueue::main().get();
  return q;
}

}  // namespace

std::shared_ptr<DispatchQueue> DispatchQueue::main() {
  static auto* q = new std::shared_ptr<DispatchQueue>(std::make_shared<MainQueue>());
  return *q;
}

std::shared_ptr<DispatchQueue> DispatchQueue::global() {
  static auto* q = new std::shared_ptr<DispatchQueue>(std::make_shared<GlobalQueue>());
  return *q;
}

std::shared_ptr<DispatchQueue> DispatchQueue::createSerial(std::string label) {
  return std::make_shared<SerialQueue>(std::move(label));
}

DispatchQueue* DispatchQueue::current() {
  if (tlsHeld)
    return tlsHeld->queue;
  return isMainThread() ? mainQueue() : nullptr;
}

void DispatchQueue::after(double seconds, Work work) {
  if (this == mainQueue()) {
    RunLoop::main().postAfter(seconds, [this, work = std::move(work)] {
      CurrentScope scope(this);
      work();
    });
    return;
  }
  double deadline = Clock::current().monotonic() + std::max(0.0, seconds);
  DelayScheduler::shared().add(deadline, shared_from_this(), std::move(work));
}

void runOnMainThread(std::function<void()> work) {
  if (isMainThread())
    work();
  else
    DispatchQueue::main()->async(std::move(work));
}

bool isOnMainQueue() {
  return isMainThread() || holds(mainQueue());
}

}  // namespace platform
