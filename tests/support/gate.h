#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace kv::test {

// Threads wait at it until the test opens it (a server's answer held back, a task kept running).
struct Gate {
  std::mutex mutex;
  std::condition_variable cv;
  bool open = false;
  void wait() {
    std::unique_lock lock(mutex);
    cv.wait(lock, [&] { return open; });
  }
  // The same with a limit, so that a failing test does not keep the waiting thread; false when
  // the limit passed first.
  template <class Rep, class Period>
  bool waitFor(std::chrono::duration<Rep, Period> limit) {
    std::unique_lock lock(mutex);
    return cv.wait_for(lock, limit, [&] { return open; });
  }
  void release() {
    {
      std::lock_guard lock(mutex);
      open = true;
    }
    cv.notify_all();
  }
};

}  // namespace kv::test
