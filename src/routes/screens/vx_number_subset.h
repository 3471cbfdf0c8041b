#pragma once

#include <cstddef>

// Splitting a list of `count` elements into at most `maxSubsets` consecutive subsets of
// nearly equal length, as the elevation profile thins a trace. Indices only: the callers
// hold the elements.
struct VXNumberSubsetRange {
  std::size_t location = 0;
  std::size_t length = 0;
  bool operator==(const VXNumberSubsetRange&) const = default;
};

// The smaller of maxSubsets and count.
std::size_t countForSubsetWithMaxValues(std::size_t count, std::size_t maxSubsets);
// The index-th subset. With count at most maxSubsets, the one element at index.
VXNumberSubsetRange subsetForIndex(std::size_t count, std::size_t index, std::size_t maxSubsets);
// The index of the middle element of the index-th subset (never past the last element).
std::size_t centerObjectInSubsetForIndex(std::size_t count,
                                         std::size_t index,
                                         std::size_t maxSubsets);
