#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

// Thins a long ordered series to at most maxCount evenly spaced objects, walking back from the
// last one (which is always kept).
class VXObjectsFromRangeHelper {
 public:
  template <typename T>
  static std::optional<std::vector<T>> arrayOfObjectsInOrderedSet(const std::vector<T>& set,
                                                                  std::int64_t startIndex,
                                                                  std::uint64_t maxCount) {
    const auto n = static_cast<std::int64_t>(set.size());
    if (startIndex < 0 || maxCount == 0 || n < 1 || n - startIndex < 1 ||
        maxCount >= (std::uint64_t{1} << 31))
      return std::nullopt;
    // Single precision, as the step has always been computed.
    float ratio = static_cast<float>(n - startIndex) / static_cast<float>(maxCount);
    std::int64_t step = ratio < 1.0f ? 1 : static_cast<std::int64_t>(std::ceil(ratio));
    std::vector<T> reversed;
    for (std::int64_t i = n - 1; i >= startIndex && reversed.size() < maxCount; i -= step)
      reversed.push_back(set[static_cast<size_t>(i)]);
    return std::vector<T>(reversed.rbegin(), reversed.rend());
  }
};
