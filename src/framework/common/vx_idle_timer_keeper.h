#pragma once

#include <memory>

namespace platform {
class Timer;
}

// Keeps the screen on while the app is in front. The system restarts its idle countdown only
// when the setting changes, so the keeper switches it off and on again at each tick.
class VXIdleTimerKeeper {
 public:
  static constexpr double kInterval = 45.0;

  VXIdleTimerKeeper() = default;
  VXIdleTimerKeeper(const VXIdleTimerKeeper&) = delete;
  VXIdleTimerKeeper& operator=(const VXIdleTimerKeeper&) = delete;
  ~VXIdleTimerKeeper();

  // Starts the ticks anew; the keeper's earlier timer stops.
  void start();
  void stop();
  const std::shared_ptr<platform::Timer>& timer() const { return timer_; }

 private:
  std::shared_ptr<platform::Timer> timer_;
};
