/*
 * Runs a timer thread beside the guarded scope; the destructor signals it through shared state and
 * joins it, and if the time runs out first the thread ends the process.
 */
#include "tests/support/watchdog.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace kv::test {

struct Watchdog::State {
  std::mutex mutex;
  std::condition_variable cv;
  bool done = false;
  std::thread thread;
};

Watchdog::Watchdog(std::string what, double seconds) : state_(std::make_shared<State>()) {
  state_->thread = std::thread([state = state_, what = std::move(what), seconds] {
    std::unique_lock lock(state->mutex);
    // The predicate ignores spurious wakeups and catches a done flag set before the wait began.
    if (state->cv.wait_for(lock, std::chrono::duration<double>(seconds),
                           [&] { return state->done; }))
      return;
    std::fprintf(stderr, "Watchdog: \"%s\" did not finish within %.0f s (deadlock?)\n",
                 what.c_str(), seconds);
    std::fflush(stderr);
    // Skips static destructors and exit handlers, which could block on the same deadlock.
    std::_Exit(3);
  });
}

Watchdog::~Watchdog() {
  {
    std::lock_guard lock(state_->mutex);
    state_->done = true;
  }
  state_->cv.notify_all();
  state_->thread.join();
}

}  // namespace kv::test
