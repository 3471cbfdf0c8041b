/*
 * Converts between stored metres and the fixed steps a slider moves over. Each table rises from
 * zero to a marker for "no limit" and is written in the unit the thumbs count in, so a limit is
 * converted for display and then looked up to find its index. The way back reads the step at an
 * index and converts it to whole metres. Rounding on the display side is what makes the two
 * directions meet again, and labels and validation depend on that.
 */
#include "src/routes/screens/vx_routes_search_filter_steps.h"

#include <algorithm>
#include <cmath>

#include "src/framework/units/vx_unit_converter.h"
#include "src/routes/screens/vx_routes_screen_helpers.h"

namespace {

using Kind = VXRoutesSearchFilterSteps::Kind;
constexpr std::int32_t kNoLimit = VXRoutesSearchFilterSteps::kUnlimited;

// Halves away from zero.
std::int32_t nearestWhole(float x) {
  return static_cast<std::int32_t>(std::round(x));
}

}  // namespace

// One pair of tables is filled for the life of the object. Each must start at 0, rise, and end
// with kNoLimit: the slider treats the last index as unlimited and buttonLabel reads the entry
// before it.
VXRoutesSearchFilterSteps::VXRoutesSearchFilterSteps(bool metric) : metric_(metric) {
  if (metric) {
    distance_ = {0,     1000,   2000,   3000,   4000,   5000,   6000,    7000,
                 8000,  9000,   10000,  15000,  20000,  30000,  40000,   50000,
                 75000, 100000, 150000, 200000, 300000, 400000, kNoLimit};
    elevation_ = {0,   50,  100, 150, 200,  250,  300,  400,  500,
                  600, 700, 800, 900, 1000, 1500, 2000, 2500, kNoLimit};
  } else {
    distance_ = {0,  1,  2,  3,  4,  5,  6,   7,   8,   9,   10,
                 15, 20, 30, 40, 50, 75, 100, 150, 200, 300, kNoLimit};
    elevation_ = {0,    100,  250,  500,  1000,  1500,  2000,  2500,
                  3000, 4000, 5000, 7500, 10000, 12500, 15000, kNoLimit};
  }
}

std::int32_t VXRoutesSearchFilterSteps::displayValue(Kind kind, std::int32_t metres) const {
  // The marker must pass unchanged, since a converted one would no longer equal kNoLimit.
  if (metric_ || metres == kNoLimit)
    return metres;
  const auto m = static_cast<float>(metres);
  if (kind == Kind::Distance)
    return nearestWhole(VXUnitConverter::meterToMiles(m));
  // Feet are rounded to the nearest ten to absorb the loss from storing whole metres: a 100 ft
  // step is stored as 30 m, which is 98.4 ft and becomes 100 again.
  return nearestWhole(VXUnitConverter::meterToFeet(m) / 10) * 10;
}

std::int32_t VXRoutesSearchFilterSteps::storedValue(Kind kind, std::int32_t step) const {
  if (metric_ || step == kNoLimit)
    return step;
  const auto s = static_cast<float>(step);
  // Miles are cut down to whole metres, so 1 mile is stored as 1609; displayValue rounds the
  // 0.9998 miles back to 1.
  if (kind == Kind::Distance)
    return static_cast<std::int32_t>(VXUnitConverter::milesToMeter(s));
  return nearestWhole(VXUnitConverter::feetToCm(s) / 100);
}

std::int32_t VXRoutesSearchFilterSteps::minimumOf(Kind kind,
                                                  const VXRoutesSearchParameter& f) const {
  return kind == Kind::Distance ? f.minDistance : f.minElevationGain;
}

std::int32_t VXRoutesSearchFilterSteps::maximumOf(Kind kind,
                                                  const VXRoutesSearchParameter& f) const {
  return kind == Kind::Distance ? f.maxDistance : f.maxElevationGain;
}

// Looks for an exact match, so the value must already be in the display unit. In the metric
// distance table 5000 gives index 5, while 7500 gives the fallback.
std::int32_t VXRoutesSearchFilterSteps::stepIndexOf(Kind kind,
                                                    std::int32_t value,
                                                    std::int32_t fallback) const {
  const auto& table = steps(kind);
  auto it = std::find(table.begin(), table.end(), value);
  return it == table.end() ? fallback : static_cast<std::int32_t>(it - table.begin());
}

float VXRoutesSearchFilterSteps::sliderMinimumIndex(Kind kind,
                                                    const VXRoutesSearchParameter& f) const {
  // Falling back to index 0 means a minimum that fits no step shows as no lower limit.
  return static_cast<float>(stepIndexOf(kind, displayValue(kind, minimumOf(kind, f)), 0));
}

float VXRoutesSearchFilterSteps::sliderMaximumIndex(Kind kind,
                                                    const VXRoutesSearchParameter& f) const {
  const auto last = static_cast<std::int32_t>(steps(kind).size()) - 1;
  return static_cast<float>(stepIndexOf(kind, displayValue(kind, maximumOf(kind, f)), last));
}

void VXRoutesSearchFilterSteps::applySliderValues(Kind kind,
                                                  float selectedMinimum,
                                                  float selectedMaximum,
                                                  VXRoutesSearchParameter& f) const {
  const auto& table = steps(kind);
  const auto last = static_cast<std::int32_t>(table.size()) - 1;
  auto stepAt = [&](float index) {
    // The fraction of a thumb between two steps is dropped, so 5.8 picks step 5. The clamp then
    // keeps the index inside the table. In the imperial elevation table step 5 is 1500 ft, stored
    // as 457 m.
    const auto i = std::clamp(static_cast<std::int32_t>(index), 0, last);
    return storedValue(kind, table[static_cast<size_t>(i)]);
  };
  if (kind == Kind::Distance) {
    f.maxDistance = stepAt(selectedMaximum);
    f.minDistance = stepAt(selectedMinimum);
  } else {
    f.maxElevationGain = stepAt(selectedMaximum);
    f.minElevationGain = stepAt(selectedMinimum);
  }
}

std::string VXRoutesSearchFilterSteps::buttonLabel(Kind kind,
                                                   const VXRoutesSearchParameter& f) const {
  // Metric distance steps are held in metres but shown in kilometres, so this one case divides by
  // 1000: limits of 5000 and 10000 read "5 - 10 km".
  const bool metricDistance = metric_ && kind == Kind::Distance;
  auto shown = [&](std::int32_t metres) {
    const std::int32_t value = displayValue(kind, metres);
    return metricDistance ? value / 1000 : value;
  };
  const std::int32_t maximum = maximumOf(kind, f);
  std::string maxText;
  if (maximum == kNoLimit) {
    const auto& table = steps(kind);
    // An unlimited maximum is shown as the largest real step with a plus: "400+" for metric
    // distances, "300+" for miles.
    const std::int32_t secondLast = table[table.size() - 2];
    maxText = std::to_string(metricDistance ? secondLast / 1000 : secondLast) + "+";
  } else {
    maxText = std::to_string(shown(maximum));
  }
  std::string unit;
  if (kind == Kind::Distance)
    unit = metric_ ? vxRoutesLocalized("km", "unit km (kilometer)")
                   : vxRoutesLocalized("mi", "unit mi (miles)");
  else
    unit = metric_ ? vxRoutesLocalized("m", "unit m (meter)")
                   : vxRoutesLocalized("ft", "unit ft (feet)");
  return std::to_string(shown(minimumOf(kind, f))) + " - " + maxText + " " + unit;
}

bool VXRoutesSearchFilterSteps::acceptsStoredFilter(const VXRoutesSearchParameter& f) const {
  const auto& table = distance_;
  auto isStep = [&](std::int32_t metres) {
    // Compares after conversion, as the slider does. With miles, 20000 m shows as 12, which is no
    // step, so the filter is refused; an unlimited maximum matches the last entry.
    return std::find(table.begin(), table.end(), displayValue(Kind::Distance, metres)) !=
           table.end();
  };
  return isStep(f.minDistance) && isStep(f.maxDistance);
}
