#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace platform {

// Grand Central Dispatch-like queues. The main queue runs on the main run loop;
// serial queues run blocks one at a time in order on their own thread; the
// global queue runs blocks concurrently on a pool.
class DispatchQueue : public std::enable_shared_from_this<DispatchQueue> {
 public:
  using Work = std::function<void()>;

  static std::shared_ptr<DispatchQueue> main();
  static std::shared_ptr<DispatchQueue> global();
  static std::shared_ptr<DispatchQueue> createSerial(std::string label);

  virtual ~DispatchQueue() = default;
  virtual void async(Work work) = 0;
  // Runs work on the queue and waits for it. Runs inline when the calling thread
  // holds the queue: it runs one of its blocks, or runs work that a thread holding
  // it waits for (the waiter's queues pass to the work it waits for), so nested
  // waits do not deadlock.
  virtual void sync(Work work) = 0;
  // Runs work after seconds of the installed clock. The queue is kept until then, as a block
  // added with async keeps it: work delayed on a queue that its owner releases still runs.
  void after(double seconds, Work work);
  // True when the calling code runs on this queue or holds it (see sync); for
  // the main queue, also anywhere on the main thread.
  virtual bool isCurrent() const = 0;
  const std::string& label() const { return label_; }
  virtual bool isSerial() const = 0;

  // The queue whose block is running on this thread, or nullptr.
  static DispatchQueue* current();

 protected:
  explicit DispatchQueue(std::string label) : label_(std::move(label)) {}
  std::string label_;
};

using DispatchQueuePtr = std::shared_ptr<DispatchQueue>;

// dispatch_once.
inline void dispatchOnce(std::once_flag& flag, const std::function<void()>& work) {
  std::call_once(flag, work);
}

// Posts work to the main queue, or runs it inline when already on the main thread.
void runOnMainThread(std::function<void()> work);

}  // namespace platform
