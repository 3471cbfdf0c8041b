/*
 * Turns a window of samples into one smoothed sample: a mean, a weighted mean or a median. main()
 * works on the history plus the new sample, mainArray() on a given batch, and both hand the window
 * to resultForWindow(). The window sits in a buffer that the filter reuses between calls, so it is
 * released only after the result has been built.
 */
#include "src/framework/filters/smoothing_filters.h"

#include "src/framework/filters/sort.h"

// An empty window (a count window of 0) gives no result rather than a sample
// whose value is not a number: callers read results as plain speeds.

VXFilterDataPtr VXAverageFilter::main(const VXFilterDataPtr& data) {
  if (!data)
    return nullptr;
  auto& window = windowWithHistoryAnd(data);
  VXFilterDataPtr result = window.empty() ? nullptr : resultForWindow(window);
  releaseWindow();
  return result;
}

VXFilterDataPtr VXAverageFilter::mainArray(const VXFilterDataArray& datas) {
  if (datas.empty())
    return nullptr;
  auto& window = windowOf(datas);
  VXFilterDataPtr result = window.empty() ? nullptr : resultForWindow(window);
  releaseWindow();
  return result;
}

VXFilterDataPtr VXAverageFilter::resultForWindow(const VXFilterDataArray& window) const {
  double sum = 0;
  for (const auto& data : window)
    sum += vx_filters::valueOf(data);
  const auto& last = window.back();
  return VXFilterData::filterDataWithValue(sum / static_cast<double>(window.size()),
                                           last ? last->timestamp : std::nullopt);
}

VXFilterDataPtr VXWeightedAverageFilter::filterLinear(const VXFilterDataArray& datas) {
  return mainArray(datas);
}

VXFilterDataPtr VXWeightedAverageFilter::resultForWindow(const VXFilterDataArray& window) const {
  double sum = 0;
  double k = 0;
  for (const auto& data : window) {
    k += 1;
    sum += k * vx_filters::valueOf(data);
  }
  const auto& last = window.back();
  // k ends as the window size, so the divisor is the sum of the weights 1 to k. Samples 10, 20, 30
  // add up to 10 + 40 + 90 = 140, and 140 / (3 * 4 / 2) is about 23.3.
  return VXFilterData::filterDataWithValue(sum / (k * (k + 1) / 2),
                                           last ? last->timestamp : std::nullopt);
}

VXFilterDataPtr VXMedianFilter::main(const VXFilterDataPtr& data) {
  if (!data)
    return nullptr;
  VXFilterDataPtr result = resultForWindow(windowWithHistoryAnd(data));
  releaseWindow();
  return result;
}

VXFilterDataPtr VXMedianFilter::mainArray(const VXFilterDataArray& datas) {
  if (datas.empty())
    return nullptr;
  VXFilterDataPtr result = resultForWindow(windowOf(datas));
  releaseWindow();
  return result;
}

VXFilterDataPtr VXMedianFilter::resultForWindow(VXFilterDataArray& window) const {
  if (window.empty())
    return nullptr;
  // Sorting moves only the pointers in the buffer; the samples themselves are untouched.
  vx_filters::stableInsertionSort(window, [](const VXFilterDataPtr& a, const VXFilterDataPtr& b) {
    return vx_filters::valueOf(a) < vx_filters::valueOf(b);
  });
  const size_t n = window.size();
  const auto& upper = window[n / 2];
  std::optional<platform::Date> time = upper ? upper->timestamp : std::nullopt;
  // An odd count passes the optional on, so a missing median value stays missing instead of
  // becoming 0.
  if (n % 2 == 1) {
    return VXFilterData::filterDataWithValue(upper ? upper->value : std::nullopt, time);
  }
  // Values 1, 2, 3, 10 give n = 4 and (3 + 2) * 0.5 = 2.5.
  const double mean = (vx_filters::valueOf(upper) + vx_filters::valueOf(window[n / 2 - 1])) * 0.5;
  return VXFilterData::filterDataWithValue(mean, time);
}
