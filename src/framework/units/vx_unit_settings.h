#pragma once

#include <cstdint>

#include "src/framework/settings/vx_settings_key.h"

// The user's unit choices that callers hand to the converter and formatters.
namespace settings {
// Metric (true) or imperial units for distances, speeds, paces and heights.
VX_SETTING(bool, isMetric);
// Temperatures in degrees Celsius (true) or Fahrenheit.
VX_SETTING(bool, isCelsius);
// Body weight unit: 0 kilograms, 1 pounds, 2 stones.
VX_SETTING(std::uint64_t, weightUnit);
}  // namespace settings
