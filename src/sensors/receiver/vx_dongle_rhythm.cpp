/*
 * Works in two states. Until locked, pulse() slides a window of nine times along and waits for
 * isEvenRun to accept it. Locking seeds the intervals whose median is the pace, and later pulses
 * are measured against that pace while they slowly update it. When too few keep it, reset() leads
 * back to the first state.
 */
#include "src/sensors/receiver/vx_dongle_rhythm.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr std::size_t kReferenceIntervals = 5;

double medianOf(std::vector<double> values) {
  if (values.empty())
    return 0;
  std::sort(values.begin(), values.end());
  const std::size_t mid = values.size() / 2;
  return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

}  // namespace

bool VXDongleRhythm::isEvenRun(const std::vector<double>& times) {
  std::vector<double> intervals;
  for (std::size_t k = 1; k < times.size(); ++k) {
    const double v = times[k] - times[k - 1];
    if (!(v > kShortestInterval && v < kLongestInterval))
      return false;
    intervals.push_back(v);
  }
  const double median = medianOf(intervals);
  return std::all_of(intervals.begin(), intervals.end(), [median](double v) {
    return std::fabs(v - median) <= kAcquireTolerance * median;
  });
}

double VXDongleRhythm::beatInterval() const {
  return locked_ ? medianOf({intervals_.begin(), intervals_.end()}) : 0;
}

void VXDongleRhythm::reset() {
  locked_ = false;
  run_.clear();
  intervals_.clear();
  kept_.clear();
  lastRegular_ = 0;
}

VXDongleRhythm::Verdict VXDongleRhythm::pulse(double t, bool quietBefore) {
  if (!locked_) {
    if (!quietBefore)
      run_.clear();
    run_.push_back(t);
    if (run_.size() > kAcquireIntervals + 1)
      run_.erase(run_.begin());
    if (run_.size() < kAcquireIntervals + 1 || !isEvenRun(run_))
      return Verdict::kNone;
    locked_ = true;
    intervals_.clear();
    // With nine times k runs from 4 to 8, which takes the five newest intervals.
    for (std::size_t k = run_.size() - kReferenceIntervals; k < run_.size(); ++k)
      intervals_.push_back(run_[k] - run_[k - 1]);
    lastRegular_ = t;
    // Starting with a full window means that three bad pulses are needed to lose the pace.
    kept_.assign(kTrackWindow, true);
    return Verdict::kLocked;
  }
  const double interval = beatInterval();
  const double since = t - lastRegular_;
  int beats = 0;
  for (int k = 1; k <= kLongestGapInBeats && beats == 0; ++k) {
    // At an interval of 0.8 the bands are 0.6 to 1.0, 1.4 to 1.8 and 2.2 to 2.6.
    if (std::fabs(since - k * interval) <= kTrackTolerance * interval)
      beats = k;
  }
  kept_.push_back(beats > 0 && quietBefore);
  kept_.pop_front();
  if (beats > 0) {
    lastRegular_ = t;
    // A gap of missed beats says little about the pace.
    if (beats == 1 && since > kShortestInterval && since < kLongestInterval) {
      intervals_.push_back(since);
      if (intervals_.size() > kReferenceIntervals)
        intervals_.pop_front();
    }
  }
  if (static_cast<std::size_t>(std::count(kept_.begin(), kept_.end(), true)) < kTrackMinRegular) {
    reset();
    // Added after reset(), which empties the run, so this pulse can open the next one.
    run_.push_back(t);
    return Verdict::kLost;
  }
  return Verdict::kBeat;
}
