#include "platform/foundation/worker_pool.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/foundation/run_loop.h"

namespace platform {

namespace {
// An idle worker ends after this long without work.
constexpr std::chrono::seconds kIdleTimeout{10};
}  // namespace

struct WorkerPool::Impl : std::enable_shared_from_this<Impl> {
  Impl(unsigned busy, unsigned most)
      : maxBusy(std::max(1u, busy)), maxThreads(std::max(busy, most)) {}

  // An idle worker waiting to be handed work.
  struct Idle {
    std::condition_variable cv;
    bool woken = false;
  };

  mutable std::mutex mutex;
  std::condition_variable exited;  // a thread ended
  std::deque<Task> tasks;
  // Idle workers, the most recently idle last: it is woken first, while its cache is warm,
  // and the others time out.
  std::vector<Idle*> idle;
  const unsigned maxBusy;
  const unsigned maxThreads;
  unsigned threads = 0;
  unsigned blocked = 0;  // in a BlockingScope
  bool stopping = false;

  // Under the lock: gets a worker for the queued tasks, waking an idle one or starting
  // a thread while the busy and thread limits allow.
  void balance() {
    if (tasks.empty() || stopping)
      return;
    if (!idle.empty()) {
      Idle* worker = idle.back();
      idle.pop_back();
      worker->woken = true;
      worker->cv.notify_one();
      return;
    }
    if (threads - blocked >= maxBusy || threads >= maxThreads)
      return;
    ++threads;
    try {
      std::thread([self = shared_from_this()] { self->run(); }).detach();
    } catch (const std::system_error&) {
      --threads;  // the running workers take the task later
    }
  }

  void run();

  // The pool whose worker the calling thread is.
  static thread_local Impl* current;
};

thread_local WorkerPool::Impl* WorkerPool::Impl::current = nullptr;

void WorkerPool::Impl::run() {
  pthread_setname_np(pthread_self(), "kv-worker");
  current = this;
  std::unique_lock lock(mutex);
  for (;;) {
    if (!tasks.empty() && !stopping) {
      Task task = std::move(tasks.front());
      tasks.pop_front();
      balance();  // more waiting: wake or start another worker
      lock.unlock();
      task();
      task = nullptr;  // its captures go before the lock is taken again
      // The main thread may be waiting for what the task changed. The fence orders the task's
      // writes before the check, as the waiter counts itself before it reads them.
      std::atomic_thread_fence(std::memory_order_seq_cst);
      if (RunLoop::main().isWaitingForCondition())
        RunLoop::main().wakeUp();
      lock.lock();
      continue;
    }
    if (stopping)
      break;
    Idle me;
    idle.push_back(&me);
    if (!me.cv.wait_for(lock, kIdleTimeout, [&] { return me.woken || stopping; })) {
      std::erase(idle, &me);
      break;  // idle for long: end the thread
    }
    if (!me.woken)
      std::erase(idle, &me);  // stopping
  }
  --threads;
  exited.notify_all();
}

WorkerPool& WorkerPool::shared() {
  static auto* pool = new WorkerPool(std::max(4u, std::thread::hardware_concurrency()), 64);
  return *pool;
}

WorkerPool::WorkerPool(unsigned maxBusy, unsigned maxThreads)
    : impl_(std::make_shared<Impl>(maxBusy, maxThreads)) {}

WorkerPool::~WorkerPool() {
  std::deque<Task> dropped;
  std::unique_lock lock(impl_->mutex);
  impl_->stopping = true;
  dropped.swap(impl_->tasks);
  for (auto* worker : impl_->idle)
    worker->cv.notify_one();
  impl_->exited.wait(lock, [&] { return impl_->threads == 0; });
  lock.unlock();
}

void WorkerPool::submit(Task task) {
  std::lock_guard lock(impl_->mutex);
  impl_->tasks.push_back(std::move(task));
  impl_->balance();
}

unsigned WorkerPool::maxBusy() const {
  return impl_->maxBusy;
}

unsigned WorkerPool::maxThreads() const {
  return impl_->maxThreads;
}

unsigned WorkerPool::threadCount() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->threads;
}

WorkerPool::BlockingScope::BlockingScope() : pool_(Impl::current) {
  if (!pool_)
    return;
  std::lock_guard lock(pool_->mutex);
  ++pool_->blocked;
  pool_->balance();
}

WorkerPool::BlockingScope::~BlockingScope() {
  if (!pool_)
    return;
  std::lock_guard lock(pool_->mutex);
  --pool_->blocked;
}

}  // namespace platform
