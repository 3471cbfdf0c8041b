/*
 * Passes samples to a wrapped filter and, as its delegate, sets its window before a sample is
 * processed and keeps the result afterwards. That result is the baseline for the next sample's
 * change. VXFilter's batch path makes no delegate calls, so it leaves the window as it is.
 */
#include "src/framework/filters/adaptive_window_filter.h"

#include <cmath>

void VXAdaptiveWindowFilter::setFilter(const VXFilterPtr& filter) {
  filter_ = filter;
  if (filter_)
    filter_->setDelegate(sharedAs<VXAdaptiveWindowFilter>());
}

VXFilterDataPtr VXAdaptiveWindowFilter::incrementalFilterData(const VXFilterDataPtr& data) {
  return filter_ ? filter_->incrementalFilterData(data) : nullptr;
}

VXFilterDataPtr VXAdaptiveWindowFilter::filterDatas(const VXFilterDataArray& datas) {
  return filter_ ? filter_->filterDatas(datas) : nullptr;
}

int VXAdaptiveWindowFilter::windowSizeForChange(float newValue, float lastValue) {
  // Divided by the new value itself, in single precision: 0/0 is not a number
  // (steady, 12) and x/0 infinite (jump, 4).
  const float change = std::fabs(newValue - lastValue) / newValue;
  // 10 after 5 gives 0.5 and window 4, 10 after 8 gives 0.2 and window 7, 10 after 9.5 gives 0.05
  // and window 12. A negative new value makes the ratio negative or zero, hence 12.
  const double c = change;
  if (c >= 0.4)
    return 4;
  if (c >= 0.1)
    return 7;
  return 12;
}

void VXAdaptiveWindowFilter::filterWillProcessFilterData(VXFilter& filter,
                                                         const VXFilterDataPtr& data) {
  if (&filter != filter_.get() || !data)
    return;
  const float a = static_cast<float>(data->doubleValue());
  // With no earlier result the baseline is 0, so a positive first sample has a change of 1 and
  // gets window 4.
  const float b = lastFilterData_ ? static_cast<float>(lastFilterData_->doubleValue()) : 0.0f;
  (void)filter.setWindowSize(windowSizeForChange(a, b));
}

void VXAdaptiveWindowFilter::filterDidProcessFilterDataWithResultFilterData(
    VXFilter& filter,
    const VXFilterDataPtr& data,
    const VXFilterDataPtr& result) {
  if (&filter != filter_.get())
    return;
  lastFilterData_ = result;
}
