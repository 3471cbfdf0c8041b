#pragma once

#include <cstddef>
#include <deque>
#include <vector>

// Internal to the receiver's decoder: tells a heartbeat from pulses that only look like one.
// Noise pulses come at random moments; a heart beats at an even pace within the limits of a
// heart. Pulses count as beats only once a run of them has kept such a pace, and only while
// most of the following ones keep it (a missed beat or a stray pulse now and then is allowed).
class VXDongleRhythm {
 public:
  // A run of this many intervals, each within kAcquireTolerance of the run's median, starts
  // the counting. Random pulses form such a run only rarely (at two a second, about once in
  // ten hours by themselves; the decoder's quiet rules leave fewer still).
  static constexpr std::size_t kAcquireIntervals = 8;
  static constexpr double kAcquireTolerance = 0.15;
  // Beats of a heart: above 30 and below 240 per minute.
  static constexpr double kShortestInterval = 0.25;
  static constexpr double kLongestInterval = 2.0;
  // While counting, a pulse keeps the pace when it comes one, two or three beat intervals
  // after the last pulse that kept it (within kTrackTolerance of the interval); at least
  // kTrackMinRegular of the last kTrackWindow pulses must.
  static constexpr double kTrackTolerance = 0.25;
  static constexpr std::size_t kTrackWindow = 6;
  static constexpr std::size_t kTrackMinRegular = 4;
  static constexpr int kLongestGapInBeats = 3;

  enum class Verdict {
    kNone,    // not counting: the pulse joins the run that may start it
    kLocked,  // the pulse completed an even run: its beats (lockedRun) count
    kBeat,    // counting: the pulse is a beat
    kLost,    // the pace broke: no heart rate until a new even run
  };

  // A pulse at audio-clock time t (seconds, increasing). quietBefore: the line was quiet since
  // the pulse before (otherwise the decoder's dead time hid other pulses, and the interval
  // says nothing about a pace).
  Verdict pulse(double t, bool quietBefore = true);
  // The run that locked, oldest first (kAcquireIntervals + 1 pulse times).
  const std::vector<double>& lockedRun() const { return run_; }
  bool isLocked() const { return locked_; }
  // The beat interval the pace follows (seconds); 0 while not counting.
  double beatInterval() const;
  void reset();

 private:
  static bool isEvenRun(const std::vector<double>& times);

  bool locked_ = false;
  std::vector<double> run_;
  // While counting: the last intervals of one beat, the last pulse that kept the pace and
  // whether each of the last pulses kept it.
  std::deque<double> intervals_;
  double lastRegular_ = 0;
  std::deque<bool> kept_;
};
