#include "platform/foundation/dispatch_queue.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <limits>
#include <map>
#include <thread>
#include <vector>

#include "platform/foundation/clock.h"
#include "platform/foundation/run_loop.h"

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

// Runs work on queue through enqueue(work, lent) and blocks until it has run. The work holds the
// waiter's queues while it runs (the main thread always holds the main queue). The block keeps its
// own reference to the latch, so the waiter may return while it is still unwinding.
template <typename Enqueue>
void runAndWait(Enqueue&& enqueue, const DispatchQueue::Work& work) {
  struct Latch {
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
  };
  auto latch = std::make_shared<Latch>();
  const HeldQueue mainFrame{DispatchQueue::main().get(), tlsHeld, nullptr};
  const HeldQueue* lent = isMainThread() ? &mainFrame : tlsHeld;
  enqueue(
      [latch, &work] {
        work();
        std::lock_guard lock(latch->mutex);
        latch->done = true;
        latch->cv.notify_all();
      },
      lent);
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

class SerialQueue final : public DispatchQueue {
 public:
  explicit SerialQueue(std::string label)
      : DispatchQueue(std::move(label)), state_(std::make_shared<State>()) {}

  ~SerialQueue() override {
    std::thread thread;
    {
      std::lock_guard lock(state_->mutex);
      state_->stopping = true;
      state_->cv.notify_all();
      thread = std::move(state_->thread);
    }
    if (thread.joinable()) {
      // The last reference may drop inside one of our own blocks.
      if (thread.get_id() == std::this_thread::get_id()) thread.detach();
      else thread.join();
    }
  }

  void async(Work work) override { enqueue(std::move(work), nullptr); }

  void sync(Work work) override {
    if (isCurrent()) {
      CurrentScope scope(this);
      work();
      return;
    }
    runAndWait([this](Work w, const HeldQueue* lent) { enqueue(std::move(w), lent); }, work);
  }

  bool isCurrent() const override { return holds(this); }
  bool isSerial() const override { return true; }

 private:
  struct Item {
    Work work;
    const HeldQueue* lent = nullptr;
  };
  struct State {
    std::mutex mutex;
    std::condition_variable cv;
    std::deque<Item> queue;
    std::thread thread;
    bool stopping = false;
  };

  void enqueue(Work work, const HeldQueue* lent) {
    std::lock_guard lock(state_->mutex);
    state_->queue.push_back(Item{std::move(work), lent});
    if (!state_->thread.joinable() && !state_->stopping) {
      state_->thread = std::thread([state = state_, self = this] { loop(state, self); });
    }
    state_->cv.notify_one();
  }

  // Runs on the queue's thread; holds the state so it outlives the queue object.
  static void loop(std::shared_ptr<State> state, DispatchQueue* self) {
    for (;;) {
      Item item;
      {
        std::unique_lock lock(state->mutex);
        state->cv.wait(lock, [&] { return state->stopping || !state->queue.empty(); });
        if (state->queue.empty()) return;  // stopping and drained
        item = std::move(state->queue.front());
        state->queue.pop_front();
      }
      CurrentScope scope(self, item.lent);
      item.work();
    }
  }

  std::shared_ptr<State> state_;
};

class GlobalQueue final : public DispatchQueue {
 public:
  GlobalQueue() : DispatchQueue("com.apple.root.default-qos") {
    unsigned n = std::max(4u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < n; ++i) {
      std::thread([this] { loop(); }).detach();
    }
  }

  void async(Work work) override {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(work));
    cv_.notify_one();
  }

  // A concurrent queue runs a sync block on the caller's thread.
  void sync(Work work) override {
    CurrentScope scope(this);
    work();
  }

  bool isCurrent() const override { return holds(this); }
  bool isSerial() const override { return false; }

 private:
  void loop() {
    for (;;) {
      Work work;
      {
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [&] { return !queue_.empty(); });
        work = std::move(queue_.front());
        queue_.pop_front();
      }
      CurrentScope scope(this);
      work();
    }
  }

  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<Work> queue_;
};

// Delayed work for queues other than the main one. With the system clock a
// thread waits for deadlines; with a virtual clock the clock's advance fires them.
class DelayScheduler final : public DeadlineSource {
 public:
  static DelayScheduler& shared() {
    static auto* s = new DelayScheduler();
    return *s;
  }

  void add(double deadline, std::weak_ptr<DispatchQueue> queue, DispatchQueue::Work work) {
    std::lock_guard lock(mutex_);
    items_.emplace(std::make_pair(deadline, ++sequence_), Entry{std::move(queue), std::move(work)});
    if (!thread_.joinable()) thread_ = std::thread([this] { loop(); });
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
    for (auto& entry : due) {
      if (auto q = entry.queue.lock()) q->async(std::move(entry.work));
    }
  }

 private:
  struct Entry {
    std::weak_ptr<DispatchQueue> queue;
    DispatchQueue::Work work;
  };

  DelayScheduler() { DeadlineSource::registerSource(this); }

  void loop() {
    for (;;) {
      {
        std::unique_lock lock(mutex_);
        Clock& clock = Clock::current();
        if (items_.empty() || clock.isVirtual()) {
          cv_.wait_for(lock, std::chrono::milliseconds(200));
        } else {
          double wait = items_.begin()->first.first - clock.monotonic();
          if (wait > 0) cv_.wait_for(lock, std::chrono::duration<double>(std::min(wait, 0.2)));
        }
      }
      if (!Clock::current().isVirtual()) fireDue();
    }
  }

  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::map<std::pair<double, std::uint64_t>, Entry> items_;
  std::uint64_t sequence_ = 0;
  std::thread thread_;
};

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
  return isMainThread() ? main().get() : nullptr;
}

void DispatchQueue::after(double seconds, Work work) {
  if (this == main().get()) {
    RunLoop::main().postAfter(seconds, [this, work = std::move(work)] {
      CurrentScope scope(this);
      work();
    });
    return;
  }
  double deadline = Clock::current().monotonic() + std::max(0.0, seconds);
  DelayScheduler::shared().add(deadline, weak_from_this(), std::move(work));
}

void runOnMainThread(std::function<void()> work) {
  if (isMainThread()) work();
  else DispatchQueue::main()->async(std::move(work));
}

}  // namespace platform
