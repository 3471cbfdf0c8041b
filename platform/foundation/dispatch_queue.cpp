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

thread_local DispatchQueue* tlsCurrent = nullptr;

struct CurrentScope {
  explicit CurrentScope(DispatchQueue* q) : saved(tlsCurrent) { tlsCurrent = q; }
  ~CurrentScope() { tlsCurrent = saved; }
  DispatchQueue* saved;
};

// Runs work on queue and blocks until it has run. The block keeps its own
// reference to the latch, so the waiter may return while it is still unwinding.
void runAndWait(DispatchQueue& queue, DispatchQueue::Work work) {
  struct Latch {
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
  };
  auto latch = std::make_shared<Latch>();
  queue.async([latch, &work] {
    work();
    std::lock_guard lock(latch->mutex);
    latch->done = true;
    latch->cv.notify_all();
  });
  std::unique_lock lock(latch->mutex);
  latch->cv.wait(lock, [&] { return latch->done; });
}

class MainQueue final : public DispatchQueue {
 public:
  MainQueue() : DispatchQueue("com.apple.main-thread") {}

  void async(Work work) override {
    RunLoop::main().post([this, work = std::move(work)] {
      CurrentScope scope(this);
      work();
    });
  }

  void sync(Work work) override {
    if (isMainThread()) {
      CurrentScope scope(this);
      work();
      return;
    }
    runAndWait(*this, std::move(work));
  }

  bool isCurrent() const override { return isMainThread(); }
  bool isSerial() const override { return true; }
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

  void async(Work work) override {
    std::lock_guard lock(state_->mutex);
    state_->queue.push_back(std::move(work));
    if (!state_->thread.joinable() && !state_->stopping) {
      state_->thread = std::thread([state = state_, self = this] { loop(state, self); });
    }
    state_->cv.notify_one();
  }

  void sync(Work work) override {
    if (isCurrent()) {
      work();
      return;
    }
    runAndWait(*this, std::move(work));
  }

  bool isCurrent() const override { return tlsCurrent == this; }
  bool isSerial() const override { return true; }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable cv;
    std::deque<Work> queue;
    std::thread thread;
    bool stopping = false;
  };

  // Runs on the queue's thread; holds the state so it outlives the queue object.
  static void loop(std::shared_ptr<State> state, DispatchQueue* self) {
    for (;;) {
      Work work;
      {
        std::unique_lock lock(state->mutex);
        state->cv.wait(lock, [&] { return state->stopping || !state->queue.empty(); });
        if (state->queue.empty()) return;  // stopping and drained
        work = std::move(state->queue.front());
        state->queue.pop_front();
      }
      CurrentScope scope(self);
      work();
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

  bool isCurrent() const override { return tlsCurrent == this; }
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
  if (tlsCurrent) return tlsCurrent;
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
