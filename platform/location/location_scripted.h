#pragma once

#include <cstdint>
#include <functional>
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
  // Stamp each delivered fix with the clock's time it fell due, so fixes look
  // fresh to the app's age checks; false keeps the times of the script.
  bool stampWithClock = true;
  // Begin held at the first fix (see setHeld).
  bool held = false;
};

// A fix due at a number of seconds after the script starts.
struct TimedFix {
  double offset = 0;
  Location location;
};

// Plays a script of fixes on main run loop timers (so a virtual clock drives
// it), and lets tests push fixes and failures. The script's timeline runs only
// while the source runs and is not held: stopped or held, it stands where it
// was, and it goes on from there, so a receiver switched off for a while still
// delivers every fix of the script. Lives in a shared_ptr.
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

  // Held, the timeline stands at its place, as an athlete waiting at the start:
  // each start() delivers the fix it stands at (the last one played, before any
  // the first one) with speed 0, stamped now. Released, it plays on from there.
  void setHeld(bool held);
  // Released as if `ago` clock seconds before now: what fell due since comes at once.
  void release(double ago);
  // Holds the timeline just before the script's fix `index` (the last one for a larger index):
  // that fix is the position start() delivers, and the first to come once released. Running, the
  // position is delivered at once, as start() does.
  void standAt(size_t index);
  // Delivers at once, when running, the place the timeline has reached (between two fixes, on
  // the line from one to the other), standing, stamped now: where a receiver would find an
  // athlete who stopped there. Held, start() delivers the same place.
  void tellPosition();
  bool isHeld() const { return held_; }
  // Called right after a non-looping script's last fix was delivered, in the same
  // turn of the main run loop.
  void setFinishHandler(std::function<void()> handler) { finishHandler_ = std::move(handler); }

  const ReplayOptions& options() const { return options_; }
  size_t scriptSize() const { return script_.size(); }
  // The script, by its offsets.
  const std::vector<TimedFix>& script() const { return script_; }
  // Fixes delivered so far, pushed ones included.
  size_t deliveredCount() const { return delivered_; }
  // True once a non-looping script has played its last fix.
  bool finished() const { return finished_; }
  // Monotonic time the script's next fix is due; nullopt while stopped or held, or when
  // none is left.
  std::optional<double> nextFixDue() const;
  // Seconds of the script played so far.
  double playedSeconds() const;

 private:
  bool moving() const { return running_ && !held_; }
  double stepOffset(uint64_t step) const;
  double dueTime(uint64_t step) const;
  bool hasStep(uint64_t step) const;
  void freezeTimeline();
  void moveTimeline();
  void scheduleNext();
  void fireDue();
  void finishIfDone();
  void deliverPosition();
  // Where the timeline stands, and that place as a fix of an athlete standing there, now.
  Location standingPlace() const;
  Location standingFix() const;
  void deliver(Location location, std::optional<double> dueAt);

  std::string name_ = "scripted";
  std::vector<TimedFix> script_;
  ReplayOptions options_;
  double period_ = 0;  // script length of one loop
  std::optional<Error> startError_;
  Sink sink_;
  std::function<void()> finishHandler_;
  bool running_ = false;
  bool held_ = false;
  bool finished_ = false;
  double played_ = 0;        // script seconds played when the timeline last stood
  double movingSince_ = 0;   // monotonic time the timeline last began to move
  uint64_t next_ = 0;        // step index over all loops
  uint64_t generation_ = 0;  // bumped by start, stop and hold; stale timers see it
  size_t delivered_ = 0;
  std::optional<Location> lastPlayed_;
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
