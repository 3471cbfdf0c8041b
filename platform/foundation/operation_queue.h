#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/object.h"

namespace platform {

class OperationQueue;

// A unit of work on an OperationQueue. Override main() for synchronous work;
// asynchronous operations return true from isAsynchronous(), start their work in
// main() and call finish() when done (from any thread).
//
// cancel() may be called from any thread, also while main() runs. A subclass whose
// work can be aborted (a network send, a wait) overrides it, calls Operation::cancel()
// first and then aborts the work in flight; main() still returns (or finish() is still
// called) as usual, and isCancelled() is true from then on.
class Operation : public Object {
 public:
  enum class Priority { VeryLow = -8, Low = -4, Normal = 0, High = 4, VeryHigh = 8 };

  Operation();
  ~Operation() override;

  virtual void cancel();
  bool isCancelled() const;
  bool isExecuting() const;
  bool isFinished() const;
  // Ready when every dependency has finished.
  bool isReady() const;
  virtual bool isAsynchronous() const { return false; }

  void setQueuePriority(Priority p);
  Priority queuePriority() const;
  void addDependency(const std::shared_ptr<Operation>& op);
  void setCompletionBlock(std::function<void()> block);
  void setName(std::string name);
  std::string name() const;

  // Runs the operation on the calling thread (what the queue does).
  void start();
  // Blocks until finished.
  void waitUntilFinished() const;

 protected:
  virtual void main() {}
  // For asynchronous operations: marks the operation finished.
  void finish();

 private:
  friend class OperationQueue;
  struct State;
  std::shared_ptr<State> state_;
};

class BlockOperation : public Operation {
 public:
  explicit BlockOperation(std::function<void()> block) : block_(std::move(block)) {}
  static std::shared_ptr<BlockOperation> create(std::function<void()> block) {
    return std::make_shared<BlockOperation>(std::move(block));
  }

 protected:
  void main() override {
    if (block_) block_();
  }

 private:
  std::function<void()> block_;
};

using OperationPtr = std::shared_ptr<Operation>;

// Runs operations by priority (then in the order added), up to a maximum at
// once, on worker threads; mainQueue() runs them on the main run loop.
class OperationQueue : public Object {
 public:
  static constexpr int kDefaultMaxConcurrent = -1;

  OperationQueue();
  ~OperationQueue() override;
  static std::shared_ptr<OperationQueue> mainQueue();

  void addOperation(OperationPtr op);
  void addOperation(std::function<void()> block);
  void cancelAllOperations();
  void setSuspended(bool suspended);
  bool isSuspended() const;
  void setMaxConcurrentOperationCount(int count);
  int maxConcurrentOperationCount() const;
  void setName(std::string name);
  std::string name() const;
  // Operations not yet finished, in the order added.
  std::vector<OperationPtr> operations() const;
  size_t operationCount() const;
  // Blocks until every operation has finished. Not on the main thread for mainQueue().
  void waitUntilAllOperationsAreFinished();

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
  explicit OperationQueue(bool main);
};

}  // namespace platform
