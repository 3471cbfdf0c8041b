#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>

#include "src/framework/filters/filter.h"

namespace vx_filters {

// Seconds since 1970 of a sample; a missing sample or timestamp counts as the
// reference date 2001-01-01.
inline double timeOf(const VXFilterDataPtr& data) {
  return data ? data->timeValue() : platform::Date::kReferenceDateOffset;
}

inline double valueOf(const VXFilterDataPtr& data) {
  return data ? data->doubleValue() : 0.0;
}

// Stable and allocation-free; windows are small and nearly sorted, where this
// is linear. Larger batches fall back to std::stable_sort.
template <typename Less>
void stableInsertionSort(VXFilterDataArray& datas, Less less) {
  if (datas.size() > 64) {
    std::stable_sort(datas.begin(), datas.end(), less);
    return;
  }
  for (size_t i = 1; i < datas.size(); ++i) {
    if (!less(datas[i], datas[i - 1]))
      continue;
    VXFilterDataPtr moving = std::move(datas[i]);
    size_t j = i;
    while (j > 0 && less(moving, datas[j - 1])) {
      datas[j] = std::move(datas[j - 1]);
      --j;
    }
    datas[j] = std::move(moving);
  }
}

}  // namespace vx_filters
