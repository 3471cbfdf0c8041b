/*
 * Declares a speed filter whose useful output is a verdict beside the stream, to be read after
 * each sample is fed in. The settings are looked up afresh for every sample, so a change takes
 * effect with the next one. With the default settings, the second sample already sets a pause if
 * its speed is 0.
 */
#pragma once

#include <limits>

#include "src/framework/filters/filter.h"

// Decides from a stream of speed samples (m/s) whether the athlete has stopped.
// Passes every sample through unchanged and keeps the verdict in isAutopause().
// Works incrementally only.
class VXAutoPauseFilter : public VXFilter {
 public:
  VXFilterDataPtr main(const VXFilterDataPtr& data) override;
  // VXFilter::filterDatas returns null before getting here, as batch support is off; a direct call
  // gets null as well, instead of the base class's last sample.
  VXFilterDataPtr mainArray(const VXFilterDataArray& datas) override { return nullptr; }
  bool supportsBatchProcessing() const override { return false; }
  // Clears the verdict and the spells; the warm-up, once over, stays over.
  void reset() override;

  bool isAutopause() const { return autopause_; }
  // Changes the verdict alone. The spells stay as they are, so the next sample may overturn it.
  void setAutopause(bool autopause) { autopause_ = autopause; }
  bool isAutoPauseActivationEnabled() const { return autoPauseActivationEnabled_; }
  // Switching this off freezes the verdict once the warm-up is over: samples then neither start
  // spells nor end a pause already set.
  void setAutoPauseActivationEnabled(bool enabled) { autoPauseActivationEnabled_ = enabled; }
  double guardIntervalInSeconds() const { return guardIntervalInSeconds_; }
  // Applies in both directions, to entering a pause and to leaving it.
  void setGuardIntervalInSeconds(double seconds) { guardIntervalInSeconds_ = seconds; }
  double warmupTimeInSeconds() const { return warmupTimeInSeconds_; }
  void setWarmupTimeInSeconds(double seconds) { warmupTimeInSeconds_ = seconds; }
  double speedThresholdInMPS() const { return speedThresholdInMPS_; }
  // A speed equal to the threshold counts as slow.
  void setSpeedThresholdInMPS(double mps) { speedThresholdInMPS_ = mps; }
  double filterDataCountLevel() const { return filterDataCountLevel_; }
  // Compared with a whole count, so a level of 2.5 takes 3 slow samples.
  void setFilterDataCountLevel(double level) { filterDataCountLevel_ = level; }
  double minimumTimeIntervalBetweenFilterDatasInSeconds() const {
    return minimumTimeIntervalBetweenFilterDatasInSeconds_;
  }
  // Works as an upper bound, whatever the name suggests: a pause starts only if the previous
  // sample is at most this many seconds away.
  void setMinimumTimeIntervalBetweenFilterDatasInSeconds(double seconds) {
    minimumTimeIntervalBetweenFilterDatasInSeconds_ = seconds;
  }

  const VXFilterDataPtr& firstFilterData() const { return firstFilterData_; }
  // Moves the start of the warm-up; after null, the next sample becomes the new start.
  void setFirstFilterData(VXFilterDataPtr data) { firstFilterData_ = std::move(data); }
  const VXFilterDataPtr& lastFilterData() const { return lastFilterData_; }
  void setLastFilterData(VXFilterDataPtr data) { lastFilterData_ = std::move(data); }
  const VXFilterDataPtr& firstNonMovingFilterData() const { return firstNonMovingFilterData_; }
  void setFirstNonMovingFilterData(VXFilterDataPtr data) {
    firstNonMovingFilterData_ = std::move(data);
  }
  const VXFilterDataPtr& firstMovingFilterData() const { return firstMovingFilterData_; }
  void setFirstMovingFilterData(VXFilterDataPtr data) { firstMovingFilterData_ = std::move(data); }
  int filterDataBelowLevelCount() const { return filterDataBelowLevelCount_; }

 private:
  VXFilterDataPtr lastFilterData_;
  VXFilterDataPtr firstFilterData_;
  VXFilterDataPtr firstNonMovingFilterData_;
  VXFilterDataPtr firstMovingFilterData_;
  // Slow samples in the latest slow spell. It keeps its value when movement starts and restarts
  // with the next slow spell.
  int filterDataBelowLevelCount_ = 0;
  bool autopause_ = false;
  bool autoPauseActivationEnabled_ = true;
  double guardIntervalInSeconds_ = 0;
  double warmupTimeInSeconds_ = 0;
  double speedThresholdInMPS_ = 0;
  double filterDataCountLevel_ = 0;
  // The default is so large that the gap between samples does not hold back a pause.
  double minimumTimeIntervalBetweenFilterDatasInSeconds_ = std::numeric_limits<double>::max();
};
