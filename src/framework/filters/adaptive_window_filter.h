#pragma once

#include "src/framework/filters/filter.h"

// Wraps another filter and resizes its window from how fast the signal
// changes: the relative change between the new raw value and the last
// smoothed value picks a window of 4, 7 or 12 (in the wrapped filter's unit).
class VXAdaptiveWindowFilter : public VXFilter, public VXFilterDelegate {
 public:
  // Becomes the wrapped filter's delegate; the adaptive filter must live in a
  // shared pointer for that.
  void setFilter(const VXFilterPtr& filter);
  const VXFilterPtr& filter() const { return filter_; }
  const VXFilterDataPtr& lastFilterData() const { return lastFilterData_; }
  void setLastFilterData(VXFilterDataPtr data) { lastFilterData_ = std::move(data); }

  VXFilterDataPtr incrementalFilterData(const VXFilterDataPtr& data) override;
  VXFilterDataPtr filterDatas(const VXFilterDataArray& datas) override;

  void filterWillProcessFilterData(VXFilter& filter, const VXFilterDataPtr& data) override;
  void filterDidProcessFilterDataWithResultFilterData(VXFilter& filter,
                                                      const VXFilterDataPtr& data,
                                                      const VXFilterDataPtr& result) override;

  // The window size for a new raw value after the last smoothed one.
  static int windowSizeForChange(float newValue, float lastValue);

 private:
  VXFilterPtr filter_;
  VXFilterDataPtr lastFilterData_;
};
