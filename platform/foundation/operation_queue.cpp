/*
 * Decides when operations run and tells their queue when they end. Adding an operation installs a
 * hook in its shared state; finishing, cancelling or the end of a dependency calls that hook,
 * which either removes the operation from the queue or looks for work that can now start. Each new
 * start goes through schedule, which hands ready operations to the main run loop or the worker
 * pool, where start runs main. The queue has one mutex and each operation state another. Where
 * both are held, the queue's is taken first, and hooks run with neither held.
 */
#include "platform/foundation/operation_queue.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>

#include "platform/foundation/run_loop.h"
#include "platform/foundation/worker_pool.h"

namespace platform {

// Held by shared_ptr apart from the Operation, so that dependencies, dependents and queue hooks
// can point to it weakly without keeping the operation alive.
struct Operation::State {
  mutable std::mutex mutex;
  mutable std::condition_variable cv;
  bool cancelled = false;
  bool executing = false;
  bool finished = false;
  bool dispatched = false;  // handed to a thread by a queue
  Priority priority = Priority::Normal;
  std::string name;
  std::function<void()> completion;
  std::vector<std::weak_ptr<State>> dependencies;
  // Operations that depend on this one: told when it finishes.
  std::vector<std::weak_ptr<State>> dependents;
  // The hooks of the queue holding the operation, called when it may have become ready
  // (a dependency finished, it was cancelled) and when it finished. They hold weak
  // references only.
  std::vector<std::function<void()>> queueHooks;

  // Tells the queue the operation may have become ready.
  void readinessChanged() {
    // The hooks are copied under the lock and called after it is released: they lock this same
    // mutex again to read finished, and it is not recursive.
    std::vector<std::function<void()>> hooks;
    {
      std::lock_guard lock(mutex);
      if (finished)
        return;
      hooks = queueHooks;
    }
    for (auto& hook : hooks)
      hook();
  }
};

Operation::Operation() : state_(std::make_shared<State>()) {}
Operation::~Operation() = default;

void Operation::cancel() {
  {
    std::lock_guard lock(state_->mutex);
    if (state_->cancelled || state_->finished) return;
    state_->cancelled = true;
  }
  state_->readinessChanged();  // a cancelled operation is ready
}

bool Operation::isCancelled() const {
  std::lock_guard lock(state_->mutex);
  return state_->cancelled;
}

bool Operation::isExecuting() const {
  std::lock_guard lock(state_->mutex);
  return state_->executing;
}

bool Operation::isFinished() const {
  std::lock_guard lock(state_->mutex);
  return state_->finished;
}

// The dependency list is copied first so that two state mutexes are never held at once. A
// dependency that no longer exists does not hold the operation back, and cancelling skips the
// check altogether.
bool Operation::isReady() const {
  std::vector<std::weak_ptr<State>> deps;
  {
    std::lock_guard lock(state_->mutex);
    if (state_->cancelled) return true;
    deps = state_->dependencies;
  }
  for (const auto& weak : deps) {
    if (auto dep = weak.lock()) {
      std::lock_guard lock(dep->mutex);
      if (!dep->finished) return false;
    }
  }
  return true;
}

void Operation::setQueuePriority(Priority p) {
  std::lock_guard lock(state_->mutex);
  state_->priority = p;
}

Operation::Priority Operation::queuePriority() const {
  std::lock_guard lock(state_->mutex);
  return state_->priority;
}

// The two states are locked one after the other, not nested, so two threads linking operations in
// opposite directions cannot deadlock. A null operation or the operation itself is ignored.
void Operation::addDependency(const std::shared_ptr<Operation>& op) {
  if (!op || op.get() == this) return;
  {
    std::lock_guard lock(state_->mutex);
    state_->dependencies.push_back(op->state_);
  }
  std::lock_guard lock(op->state_->mutex);
  op->state_->dependents.push_back(state_);
}

void Operation::setCompletionBlock(std::function<void()> block) {
  std::lock_guard lock(state_->mutex);
  state_->completion = std::move(block);
}

void Operation::setName(std::string name) {
  std::lock_guard lock(state_->mutex);
  state_->name = std::move(name);
}

std::string Operation::name() const {
  std::lock_guard lock(state_->mutex);
  return state_->name;
}

void Operation::start() {
  {
    std::lock_guard lock(state_->mutex);
    if (state_->finished || state_->executing) return;
    if (!state_->cancelled) state_->executing = true;
  }
  // An operation cancelled before it starts skips main but still finishes, so its completion block
  // runs, its dependents are told and the queue gets its slot back.
  if (isCancelled()) {
    finish();
    return;
  }
  main();
  // An asynchronous operation stays executing after main returns, until it calls finish itself.
  if (!isAsynchronous()) finish();
}

// The first call does the work and later ones return early. Callbacks are moved out under the lock
// and run after it, which also drops whatever they captured once this call ends. The completion
// block runs before the hooks, so the operation is still listed in its queue at that point.
void Operation::finish() {
  std::function<void()> completion;
  std::vector<std::function<void()>> hooks;
  std::vector<std::weak_ptr<State>> dependents;
  {
    std::lock_guard lock(state_->mutex);
    if (state_->finished) return;
    state_->executing = false;
    state_->finished = true;
    completion = std::move(state_->completion);
    hooks = std::move(state_->queueHooks);
    dependents = std::move(state_->dependents);
    state_->cv.notify_all();
  }
  if (completion) completion();
  for (auto& hook : hooks) hook();
  // Only the direct dependents: their own dependents wait for them to finish.
  for (const auto& weak : dependents) {
    if (auto dependent = weak.lock())
      dependent->readinessChanged();
  }
}

// Waiters wake as soon as finished is set, which can be before the completion block has run.
void Operation::waitUntilFinished() const {
  WorkerPool::BlockingScope blocking;
  std::unique_lock lock(state_->mutex);
  state_->cv.wait(lock, [&] { return state_->finished; });
}

// Held by shared_ptr so that hooks can refer to it weakly; an operation that outlives its queue
// then finds nothing to notify.
struct OperationQueue::Impl : std::enable_shared_from_this<Impl> {
  mutable std::mutex mutex;
  std::condition_variable idle;
  std::vector<OperationPtr> operations;  // not finished, in the order added
  int maxConcurrent = kDefaultMaxConcurrent;
  int running = 0;
  bool suspended = false;
  bool isMain = false;
  std::string name;

  // Fills the free slots, one best candidate per round. With a maximum of 3 and 1 running, at most
  // two rounds pick something. A negative maximum means no limit, and 0 starts nothing.
  void schedule() {
    std::vector<OperationPtr> toRun;
    {
      std::lock_guard lock(mutex);
      for (;;) {
        if (suspended) break;
        if (maxConcurrent >= 0 && running >= maxConcurrent) break;
        OperationPtr best;
        for (const auto& op : operations) {
          {
            std::lock_guard l(op->state_->mutex);
            // Dispatched operations stay in the list until they finish, so this flag is what keeps
            // them from being started twice.
            if (op->state_->dispatched) continue;
          }
          if (!op->isReady()) continue;
          // The strict comparison keeps the earliest added among equal priorities.
          if (!best || op->queuePriority() > best->queuePriority()) best = op;
        }
        if (!best) break;
        {
          std::lock_guard l(best->state_->mutex);
          best->state_->dispatched = true;
        }
        // Counted at hand-over, not when the thread begins, so that the next round already sees
        // the slot as taken.
        ++running;
        toRun.push_back(best);
      }
    }
    for (auto& op : toRun) dispatch(op);
  }

  void dispatch(const OperationPtr& op) {
    if (isMain) {
      RunLoop::main().post([op] { op->start(); });
    } else {
      WorkerPool::shared().submit([op] { op->start(); });
    }
  }

  // The operation with this state finished: it leaves the queue.
  void finished(const Operation::State* state) {
    {
      std::lock_guard lock(mutex);
      auto it = std::find_if(operations.begin(), operations.end(),
                             [state](const OperationPtr& o) { return o->state_.get() == state; });
      // The slot is given back only with the removal, so a repeated call for the same operation
      // does not lower the count again.
      if (it != operations.end()) {
        operations.erase(it);
        --running;
      }
      if (operations.empty()) idle.notify_all();
    }
    // Called after the lock is released, because it takes the same mutex.
    schedule();
  }
};

OperationQueue::OperationQueue() : OperationQueue(false) {}

OperationQueue::OperationQueue(bool main) : impl_(std::make_shared<Impl>()) {
  impl_->isMain = main;
  if (main) {
    impl_->maxConcurrent = 1;
    impl_->name = "NSOperationQueue Main Queue";
  }
}

OperationQueue::~OperationQueue() = default;

std::shared_ptr<OperationQueue> OperationQueue::mainQueue() {
  // Never deleted, so the main queue stays usable while static objects are destroyed.
  static auto* q = new std::shared_ptr<OperationQueue>(new OperationQueue(true));
  return *q;
}

void OperationQueue::addOperation(OperationPtr op) {
  if (!op) return;
  std::weak_ptr<Impl> weak = impl_;
  std::weak_ptr<Operation::State> weakState = op->state_;
  {
    std::lock_guard lock(op->state_->mutex);
    // An operation that has finished or was already handed to a thread is ignored without a word.
    if (op->state_->finished || op->state_->dispatched) return;
    // Readiness changes (dependency finished, cancel) and the end of the operation.
    op->state_->queueHooks.push_back([weak, weakState] {
      auto impl = weak.lock();
      auto state = weakState.lock();
      if (!impl || !state)
        return;
      // One hook serves both events, so it reads the state to tell an ending from a readiness
      // change.
      bool done;
      {
        std::lock_guard l(state->mutex);
        done = state->finished;
      }
      if (done)
        impl->finished(state.get());
      else
        impl->schedule();
    });
  }
  {
    std::lock_guard lock(impl_->mutex);
    impl_->operations.push_back(std::move(op));
  }
  impl_->schedule();
}

void OperationQueue::addOperation(std::function<void()> block) {
  addOperation(BlockOperation::create(std::move(block)));
}

void OperationQueue::cancelAllOperations() {
  // The loop runs over a copy of the list: cancel calls back into schedule, which needs the
  // queue's lock.
  for (auto& op : operations()) op->cancel();
}

void OperationQueue::setSuspended(bool suspended) {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->suspended = suspended;
  }
  // Suspending only holds back new starts; operations already handed over run on.
  if (!suspended) impl_->schedule();
}

bool OperationQueue::isSuspended() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->suspended;
}

void OperationQueue::setMaxConcurrentOperationCount(int count) {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->maxConcurrent = count;
  }
  // A higher limit may let waiting operations start now. A lower one stops nothing that runs.
  impl_->schedule();
}

int OperationQueue::maxConcurrentOperationCount() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->maxConcurrent;
}

void OperationQueue::setName(std::string name) {
  std::lock_guard lock(impl_->mutex);
  impl_->name = std::move(name);
}

std::string OperationQueue::name() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->name;
}

std::vector<OperationPtr> OperationQueue::operations() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->operations;
}

size_t OperationQueue::operationCount() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->operations.size();
}

void OperationQueue::waitUntilAllOperationsAreFinished() {
  if (impl_->isMain && isMainThread()) {
    // Blocking the main thread would keep its run loop from running these very operations, so the
    // loop is driven here until the list is empty.
    RunLoop::main().runUntil([this] { return operationCount() == 0; }, 1e9);
    return;
  }
  WorkerPool::BlockingScope blocking;
  std::unique_lock lock(impl_->mutex);
  impl_->idle.wait(lock, [&] { return impl_->operations.empty(); });
}

}  // namespace platform
