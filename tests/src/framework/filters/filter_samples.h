#pragma once

// Filter data for the filter tests: a value a number of seconds after kT0.
#include "src/framework/filters/filter.h"

namespace filter_samples {

inline constexpr double kT0 = 1700000000.0;

inline VXFilterDataPtr sample(double value, double seconds) {
  return VXFilterData::filterDataWithValue(value, platform::Date(kT0 + seconds));
}

}  // namespace filter_samples
