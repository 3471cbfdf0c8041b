#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

namespace platform {

// All time goes through the installed clock so tests can use virtual time.
// now() is wall time (seconds since 1970); monotonic() never jumps and is what
// timers and delays are scheduled against.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual double now() const = 0;
  virtual double monotonic() const = 0;
  virtual bool isVirtual() const { return false; }
  // Clock seconds that pass in one real second.
  virtual double rate() const { return 1.0; }

  std::int64_t nowMillis() const;
  // Real seconds until the clock's monotonic time reaches `deadline` (0 when past).
  double realSecondsUntil(double deadline) const;

  // The clock in use (the system clock unless a test installed another).
  static Clock& current();
  // Installs a clock for the whole process; nullptr restores the system clock.
  static void setCurrent(std::shared_ptr<Clock> clock);
};

class SystemClock final : public Clock {
 public:
  double now() const override;
  double monotonic() const override;
};

// Runs `rate` times as fast as a base clock (the system clock unless given): with a replay
// sped up N times, every timer, duration and date keeps step with its fixes. Monotonic time
// goes on from the base's at creation. The date starts at the base's and never runs ahead of
// it: caught up, it goes at the base's pace.
class ScaledClock final : public Clock {
 public:
  explicit ScaledClock(double rate, std::shared_ptr<const Clock> base = nullptr);
  double now() const override;
  double monotonic() const override;
  double rate() const override { return rate_; }

  // Sets the date (never beyond the base's) without touching monotonic time or firing anything.
  void setWallTime(double secondsSince1970);

 private:
  const Clock& base() const;
  std::shared_ptr<const Clock> base_;
  double rate_;
  double baseStart_;                // the base's monotonic time at creation
  std::atomic<double> dateOffset_;  // date minus monotonic time, before the ceiling
};

// The date a recording's own records carry: a session's start, its fixes, samples and end. It is
// the installed clock's date, except while a replay dates its recording by a track: then it runs on
// from the date the replay gave, at the clock's pace and never beyond the clock's own date, while
// the rest of the app (status bar, plans, "today") keeps the clock's date. Any thread.
class RecordingClock {
 public:
  static double now();
  static std::int64_t nowMillis();
  // From now on the date runs on from `secondsSince1970`.
  static void setDate(double secondsSince1970);
  // The date stands at `secondsSince1970` until the next setDate (a session that waits to be
  // resumed where it was saved).
  static void holdDate(double secondsSince1970);
  // The clock's own date again; installing another clock does this too.
  static void reset();
  // Whether a replay dates the recording (running or held).
  static bool isDated();
  static bool isHeld();
};

// A clock for tests that moves only when told. advance() steps through every
// deadline due in the interval in order (timers on the main run loop, delayed
// dispatch work), setting the time to each deadline before running it.
// advance() must be called on the main thread.
class VirtualClock final : public Clock {
 public:
  explicit VirtualClock(double startWallTime = 1700000000.0);
  double now() const override;
  double monotonic() const override;
  bool isVirtual() const override { return true; }

  void advance(double seconds);
  // Moves time on at once, as a device that was asleep: what fell due meanwhile runs once, at
  // the new time, in the order it was due; a repeating timer skips the fires it missed.
  void jump(double seconds);
  // Earliest deadline of any source (monotonic), +infinity when none.
  double nextDeadline() const;
  // Sets the wall time without touching monotonic time or firing anything.
  void setWallTime(double secondsSince1970);

 private:
  void set(double monotonic);
  struct State;
  std::shared_ptr<State> state_;
};

// Installs a fresh VirtualClock for the lifetime of the object (tests).
class ScopedVirtualClock {
 public:
  explicit ScopedVirtualClock(double startWallTime = 1700000000.0);
  ~ScopedVirtualClock();
  ScopedVirtualClock(const ScopedVirtualClock&) = delete;
  ScopedVirtualClock& operator=(const ScopedVirtualClock&) = delete;
  VirtualClock& clock() { return *clock_; }
  void advance(double seconds) { clock_->advance(seconds); }
  VirtualClock* operator->() { return clock_.get(); }

 private:
  std::shared_ptr<VirtualClock> clock_;
};

// Something that holds work scheduled at monotonic deadlines (the main run loop,
// the delayed-dispatch scheduler). The virtual clock asks every source.
class DeadlineSource {
 public:
  virtual ~DeadlineSource() = default;
  // Earliest pending deadline, or +infinity.
  virtual double nextDeadline() const = 0;
  // Runs or hands off everything due at the current time.
  virtual void fireDue() = 0;
  // Another clock was installed: deadlines are waited for anew.
  virtual void clockChanged() {}

  static void registerSource(DeadlineSource* source);
  static void unregisterSource(DeadlineSource* source);
};

}  // namespace platform
