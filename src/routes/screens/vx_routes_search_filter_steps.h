#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "src/routes/vx_routes_search_parameter.h"

// The vocabulary of the route search's distance and elevation-gain filters: the slider's
// steps in the display unit (km or m, miles or feet), the conversion between the stored
// metres and the display unit, the slider positions of a filter and the buttons' labels.
// The tables are fixed when made, for one unit system.
class VXRoutesSearchFilterSteps {
 public:
  enum class Kind { Distance, ElevationGain };
  static constexpr std::int32_t kUnlimited = std::numeric_limits<std::int32_t>::max();

  explicit VXRoutesSearchFilterSteps(bool metric);

  bool isMetric() const { return metric_; }
  const std::vector<std::int32_t>& filterStepsDistance() const { return distance_; }
  const std::vector<std::int32_t>& filterStepsElevation() const { return elevation_; }
  const std::vector<std::int32_t>& steps(Kind kind) const {
    return kind == Kind::Distance ? distance_ : elevation_;
  }

  // Stored metres in the display unit, and back; the unlimited maximum is kept as it is.
  // (Metric distances are shown in km but the steps hold metres.)
  std::int32_t displayValue(Kind kind, std::int32_t metres) const;
  std::int32_t storedValue(Kind kind, std::int32_t step) const;

  // The thumbs' step indexes for the filter's limits: the first step for a minimum and the
  // last for a maximum that matches no step.
  float sliderMinimumIndex(Kind kind, const VXRoutesSearchParameter& filter) const;
  float sliderMaximumIndex(Kind kind, const VXRoutesSearchParameter& filter) const;
  // Writes the steps under the thumbs into the filter, maximum first.
  void applySliderValues(Kind kind,
                         float selectedMinimum,
                         float selectedMaximum,
                         VXRoutesSearchParameter& filter) const;

  // "0 - 400+ km", "1 - 5 mi", ...
  std::string buttonLabel(Kind kind, const VXRoutesSearchParameter& filter) const;

  // Whether a stored filter's distance limits are steps of this table; one that is not is
  // replaced with the default filter.
  bool acceptsStoredFilter(const VXRoutesSearchParameter& filter) const;

 private:
  std::int32_t stepIndexOf(Kind kind, std::int32_t displayValue, std::int32_t fallback) const;
  std::int32_t minimumOf(Kind kind, const VXRoutesSearchParameter& filter) const;
  std::int32_t maximumOf(Kind kind, const VXRoutesSearchParameter& filter) const;

  bool metric_;
  std::vector<std::int32_t> distance_;
  std::vector<std::int32_t> elevation_;
};
