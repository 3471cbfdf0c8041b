/*
 * Judges pauses by timing spells of slow and of moving samples. After the warm-up a sample starts
 * or continues one of the two spells, and the verdict flips once the opposite spell has lasted the
 * guard interval. Entering a pause also takes enough slow samples and a short enough gap before
 * the current one.
 */
#include "src/framework/filters/auto_pause_filter.h"

#include <cmath>

#include "src/framework/filters/sort.h"

namespace {

// Absolute seconds between two samples; a missing sample or timestamp counts
// as the reference date, so spells never measure negative.
double secondsBetween(const VXFilterDataPtr& a, const VXFilterDataPtr& b) {
  return std::fabs(vx_filters::timeOf(a) - vx_filters::timeOf(b));
}

}  // namespace

// firstFilterData_ is kept, as the warm-up is measured from it. The slow-sample count needs no
// clearing because the next slow spell restarts it.
void VXAutoPauseFilter::reset() {
  VXFilter::reset();
  autopause_ = false;
  firstMovingFilterData_ = nullptr;
  firstNonMovingFilterData_ = nullptr;
  lastFilterData_ = nullptr;
}

VXFilterDataPtr VXAutoPauseFilter::main(const VXFilterDataPtr& data) {
  if (!data)
    return nullptr;
  // Each step either decides or falls through to remembering the sample.
  [&] {
    if (!firstFilterData_) {
      firstFilterData_ = data;
      return;
    }
    if (secondsBetween(firstFilterData_, data) < warmupTimeInSeconds_) {
      autopause_ = false;
      return;
    }
    if (!autoPauseActivationEnabled_)
      return;

    if (data->doubleValue() <= speedThresholdInMPS_) {
      // Starting a spell clears the start of the other, so a single slow sample interrupts a
      // moving spell.
      if (!firstNonMovingFilterData_) {
        firstNonMovingFilterData_ = data;
        firstMovingFilterData_ = nullptr;
        filterDataBelowLevelCount_ = 0;
      }
      ++filterDataBelowLevelCount_;
    } else if (!firstMovingFilterData_) {
      firstMovingFilterData_ = data;
      firstNonMovingFilterData_ = nullptr;
    }

    if (autopause_) {
      // With a guard of 3 s, movement that starts at second 10 ends the pause with a sample at
      // second 13, if no slow one comes between.
      if (firstMovingFilterData_ &&
          secondsBetween(firstMovingFilterData_, data) >= guardIntervalInSeconds_) {
        autopause_ = false;
      }
      return;
    }
    if (!firstNonMovingFilterData_)
      return;
    if (secondsBetween(firstNonMovingFilterData_, data) < guardIntervalInSeconds_)
      return;
    if (static_cast<double>(filterDataBelowLevelCount_) < filterDataCountLevel_)
      return;
    if (secondsBetween(lastFilterData_, data) <= minimumTimeIntervalBetweenFilterDatasInSeconds_) {
      autopause_ = true;
    }
  }();
  // Must follow the decision, which measures the gap to the previous sample. The returns above
  // leave only the lambda, so warm-up samples are remembered too.
  lastFilterData_ = data;
  return data;
}
