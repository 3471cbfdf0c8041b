#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/location/location_source.h"

namespace platform {

class Timer;

// How a timeline of fixes is played.
struct ReplayOptions {
  // Timeline speed: 2 plays a one-hour track in 30 minutes. Must be > 0.
  double speed = 1.0;
  // Start over after the last fix (one average step later).
  bool loop = false;
  // Stamp each delivered fix with the clock's time of delivery, so fixes look
  // fresh to the app's age checks; false keeps the times of the script.
  bool stampWithClock = true;
};

// A fix due at a number of seconds after the script starts.
struct TimedFix {
  double offset = 0;
  Location location;
};

// Plays a script of fixes on main run loop timers (so a virtual clock drives
// it), and lets tests push fixes and failures. The script's timeline starts at
// the first start() and runs on while stopped: fixes that fell due meanwhile
// are skipped, as a receiver switched off misses them. Lives in a shared_ptr.
class ScriptedLocationSource : public LocationSource {
 public:
  explicit ScriptedLocationSource(std::vector<TimedFix> script = {}, ReplayOptions options = {});
  ~ScriptedLocationSource() override;

  std::string name() const override { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  Status start(Sink sink) override;
  void stop() override;
  bool isRunning() const override { return running_; }

  // Delivers a fix (as is) on the next turn of the main run loop, when running then.
  void push(Location location);
  // Reports a failure on the next turn of the main run loop, when running then.
  void fail(Error error);
  // Makes the next start() fail with this error (nullopt: start normally).
  void setStartError(std::optional<Error> error) { startError_ = std::move(error); }

  const ReplayOptions& options() const { return options_; }
  size_t scriptSize() const { return script_.size(); }
  // Fixes delivered so far, pushed ones included.
  size_t deliveredCount() const { return delivered_; }
  // True once a non-looping script has played its last fix.
  bool finished() const { return finished_; }
  // Monotonic time the script's next fix is due; nullopt while stopped or when none is left.
  std::optional<double> nextFixDue() const;

 private:
  double dueTime(uint64_t step) const;
  bool hasStep(uint64_t step) const;
  void skipMissed(double now);
  void scheduleNext();
  void fireDue();
  void deliver(Location location, bool fromScript);

  std::string name_ = "scripted";
  std::vector<TimedFix> script_;
  ReplayOptions options_;
  double period_ = 0;  // script length of one loop
  std::optional<Error> startError_;
  Sink sink_;
  bool running_ = false;
  bool finished_ = false;
  std::optional<double> origin_;  // monotonic time of the timeline's start
  uint64_t next_ = 0;             // step index over all loops
  uint64_t generation_ = 0;       // bumped by start and stop; stale timers see it
  size_t delivered_ = 0;
  std::shared_ptr<Timer> timer_;
};

// Compass readings pushed by tests (or a simulated compass).
class ScriptedHeadingSource : public HeadingSource {
 public:
  Status start(Sink sink) override;
  void stop() override;
  bool isRunning() const override { return running_; }
  // Delivers on the next turn of the main run loop, when running then.
  void push(Heading heading);

 private:
  Sink sink_;
  bool running_ = false;
};

}  // namespace platform
