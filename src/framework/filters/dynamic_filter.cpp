/*
 * Routes a sample or a batch to the filter of the first matching condition, and hands back the
 * newest sample as it is when there is none. The chosen filter keeps its own history, while the
 * conditions look at this filter's history.
 */
#include "src/framework/filters/dynamic_filter.h"

void VXDynamicFilter::setFilter(const VXFilterPtr& filter, const ConditionPtr& condition) {
  if (!condition)
    return;
  for (auto& entry : filterDictionary_) {
    // Compared by pointer, so equal-looking conditions made separately are separate entries.
    // Replacing a filter keeps its place in the order.
    if (entry.first == condition) {
      entry.second = filter;
      return;
    }
  }
  filterDictionary_.emplace_back(condition, filter);
}

VXFilterPtr VXDynamicFilter::filterForFilterData(const VXFilterDataPtr& data) const {
  // A condition may change the dictionary; walk a snapshot.
  const auto entries = filterDictionary_;
  for (const auto& [condition, filter] : entries) {
    if ((*condition)(history(), data))
      return filter;
  }
  return nullptr;
}

VXFilterDataPtr VXDynamicFilter::main(const VXFilterDataPtr& data) {
  auto filter = filterForFilterData(data);
  lastFilterData_ = filter ? filter->incrementalFilterData(data) : data;
  return lastFilterData_;
}

VXFilterDataPtr VXDynamicFilter::mainArray(const VXFilterDataArray& datas) {
  if (datas.empty())
    return nullptr;
  // The newest sample alone chooses the filter for the whole batch.
  auto filter = filterForFilterData(datas.back());
  lastFilterData_ = filter ? filter->filterDatas(datas) : datas.back();
  return lastFilterData_;
}
