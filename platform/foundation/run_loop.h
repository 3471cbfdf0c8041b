#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/object.h"

namespace platform {

class RunLoop;

// A timer on a run loop. The run loop keeps a scheduled timer alive until it is
// invalidated (or, for one-shot timers, has fired).
class Timer : public Object {
 public:
  using Callback = std::function<void(Timer&)>;

  void invalidate();
  bool isValid() const;
  double interval() const { return interval_; }
  bool repeats() const { return repeats_; }
  // Monotonic time of the next firing.
  double fireTime() const;
  // Fires now (the callback runs once; a one-shot timer is then invalid).
  void fire();

  Timer(double interval, bool repeats, Callback cb);

 private:
  friend class RunLoop;
  double interval_;
  bool repeats_;
  Callback callback_;
  struct Shared;
  std::shared_ptr<Shared> shared_;
};

// True on the process's main thread.
bool isMainThread();

// The main thread's loop: posted work, delayed work, timers. post() may be
// called from any thread; running the loop is for the main thread.
class RunLoop {
 public:
  using Work = std::function<void()>;

  static RunLoop& main();

  // Work runs on the loop in posting order.
  void post(Work work);
  // Work runs once the clock has advanced by seconds; cancel through the token.
  std::uint64_t postAfter(double seconds, Work work);
  void cancel(std::uint64_t token);

  std::shared_ptr<Timer> scheduleTimer(double interval, bool repeats, Timer::Callback callback);

  // "perform after delay" keyed by owner and key; cancelPerforms drops the
  // pending ones of the owner (and key when not empty).
  void performAfterDelay(const void* owner, std::string key, double delay, Work work);
  void cancelPerforms(const void* owner, const std::string& key = {});

  // Runs everything that is ready now (posted work, due timers) until nothing is.
  // Returns the number of items run.
  size_t runUntilIdle();
  // One turn: the work posted so far, then the delayed work and timers due when the
  // turn began (what they post or schedule waits for the next turn). Returns the
  // number of items run; 0 means the loop was idle.
  size_t runOnce();
  // Runs the loop until condition() holds, waiting (real time) for posted work;
  // false if timeoutSeconds of real time pass first, also while work keeps coming.
  // The condition is checked again after posted work, due timers, wakeUp(), and
  // whenever work on a dispatch or operation queue ends (state changed there is seen
  // at once); a plain thread that changes what the condition reads calls wakeUp() or
  // posts.
  bool runUntil(const std::function<bool()>& condition, double timeoutSeconds = 5.0);
  // Blocks until work is posted, a deadline is due (system clock), wakeUp() or stop()
  // is called, or timeoutSeconds of real time pass (negative: no limit). Returns at
  // once when posted work waits. Runs nothing. Main thread.
  void waitForWork(double timeoutSeconds);
  // Called on the posting thread whenever work is posted, a deadline is added, or
  // wakeUp()/stop() is called: a host that waits for other events than the loop's
  // (a window system's) wakes itself up here. Empty to remove.
  void setWakeHandler(std::function<void()> handler);
  // Makes a runUntil() waiting on another thread check its condition again. Any thread.
  void wakeUp();
  // True while a runUntil() waits for its condition (cheap; for the queues' workers).
  bool isWaitingForCondition() const;
  // Runs until stop(); with a system clock, timers fire on time.
  void run();
  void stop();
  bool isRunning() const;

  // Earliest deadline of delayed work or timers (monotonic), +infinity when none.
  double nextDeadline() const;
  // Earliest deadline of delayed work alone, timers left out (monotonic), +infinity when none.
  double nextDelayedWorkDeadline() const;
  size_t pendingCount() const;
  // What is due first (diagnostics): the perform key, else the type name (mangled) of the
  // timer's callback or the work, with a timer's interval; empty when nothing waits.
  std::string describeNextDeadline() const;
  // True when posted work waits or delayed work or a timer is due now.
  bool hasWorkDue() const;

  RunLoop(const RunLoop&) = delete;
  RunLoop& operator=(const RunLoop&) = delete;
  ~RunLoop();

 private:
  RunLoop();
  friend class Timer;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
