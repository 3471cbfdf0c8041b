/*
 * Cuts a list of indices into nearly equal runs and picks the middle index of a run. Lists no
 * longer than maxSubsets are passed through one element at a time.
 */
#include "src/routes/screens/vx_number_subset.h"

#include <algorithm>
#include <cmath>

std::size_t countForSubsetWithMaxValues(std::size_t count, std::size_t maxSubsets) {
  return std::min(count, maxSubsets);
}

VXNumberSubsetRange subsetForIndex(std::size_t count, std::size_t index, std::size_t maxSubsets) {
  if (count <= maxSubsets)
    return {index, 1};
  // Single precision, halves away from zero: the boundaries the stored profiles were cut at.
  const float c = static_cast<float>(count);
  const float n = static_cast<float>(maxSubsets);
  // Ten elements in four subsets have the boundaries 0, 3, 5, 8 and 10, since 2.5 and 7.5 round
  // up. One subset's end is computed like the next one's start, so no gap or overlap arises.
  const auto start = static_cast<std::size_t>(std::round(c * static_cast<float>(index) / n));
  const auto end = static_cast<std::size_t>(std::round(c * static_cast<float>(index + 1) / n));
  return {start, end > start ? end - start : 0};
}

std::size_t centerObjectInSubsetForIndex(std::size_t count,
                                         std::size_t index,
                                         std::size_t maxSubsets) {
  if (count <= maxSubsets)
    return index;
  const VXNumberSubsetRange range = subsetForIndex(count, index, maxSubsets);
  // An even length takes the later of the two middle elements: location 3 with length 2 gives 4.
  const auto centre = range.location +
                      static_cast<std::size_t>(std::floor(static_cast<double>(range.length) * 0.5));
  return count == 0 ? 0 : std::min(centre, count - 1);
}
