#pragma once

#include <functional>
#include <memory>

namespace platform {

// A bounded set of worker threads shared by the global queue, serial queues and
// operation queues; URL loading and other services may hand it short tasks too.
// Threads start on demand up to a limit of busy workers and end after a while idle.
// A worker that must wait for other pool work (a sync onto a queue, waiting for an
// operation) says so with a BlockingScope: while it waits, another worker may start
// in its place, up to a hard limit on threads.
class WorkerPool {
  struct Impl;

 public:
  using Task = std::function<void()>;

  // The process's pool: as many busy workers as cores (at least 4), at most 64 threads.
  static WorkerPool& shared();

  // maxBusy: workers running tasks at once, not counting those in a BlockingScope;
  // maxThreads: threads at most, blocked ones included.
  WorkerPool(unsigned maxBusy, unsigned maxThreads);
  // Waits for the running tasks and ends the threads; queued tasks are dropped. Not
  // from one of the pool's own tasks.
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Runs task on a worker, in submission order as workers free up.
  void submit(Task task);

  unsigned maxBusy() const;
  unsigned maxThreads() const;
  // Threads alive now.
  unsigned threadCount() const;

  // Marks the calling thread as waiting for other work while it lives (nothing
  // outside the pool's workers).
  class BlockingScope {
   public:
    BlockingScope();
    ~BlockingScope();
    BlockingScope(const BlockingScope&) = delete;
    BlockingScope& operator=(const BlockingScope&) = delete;

   private:
    Impl* pool_;
  };

 private:
  std::shared_ptr<Impl> impl_;
};

}  // namespace platform
