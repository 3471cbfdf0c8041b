/*
 * Turns each location fix into one smoothed speed in metres per second. A first stage compares the
 * distance covered over session time with the GPS speed and picks or mixes the two. The result
 * runs through a filter chain that removes spikes, averages, and finally flattens near-standstill
 * values to 0. Both stages remember earlier fixes, so fixes must arrive in recording order, each
 * passed once.
 */
#include "src/session/vx_speed_calculator.h"

#include <cmath>

#include "src/database/traces/vx_database_trace_points.h"
#include "src/framework/filters/adaptive_window_filter.h"
#include "src/framework/filters/leveler_filter.h"
#include "src/framework/filters/smoothing_filters.h"
#include "src/framework/helpers/device_hardware.h"

namespace {
// 2 km/h as the float the filters compare with.
constexpr float kStandstillSpeed = 0.5555556f;
}  // namespace

// Pairs the raw fix with the session totals stored for it, widened to double for the differences
// taken later.
VXInternalLocation VXInternalLocation::locationFromCLLocation(const platform::Location& fix,
                                                              const VXDatabaseLocation& stored) {
  return {fix, static_cast<double>(stored.sessionDistance()),
          static_cast<double>(stored.sessionDuration())};
}

float VXHybridSpeed::speedFromLocation(const VXInternalLocation& n) {
  const float gpsSpeed = static_cast<float>(n.gpsLocation.speed);
  float result = gpsSpeed;
  if (n.sessionDurationInMilliseconds != 0 && lastLocation) {
    const VXInternalLocation& p = *lastLocation;
    const double d = useDistanceFromSession ? n.sessionDistanceInMeter - p.sessionDistanceInMeter
                                            : n.gpsLocation.distanceFromLocation(p.gpsLocation);
    const float dt = static_cast<float>(
        (n.sessionDurationInMilliseconds - p.sessionDurationInMilliseconds) / 1000.0);
    // Two fixes at the same session time make dt 0. Some distance then gives infinity, which
    // selects the GPS speed; no distance gives NaN, which fails both comparisons and ends as 0 in
    // the last branch.
    const float st = static_cast<float>(d / dt);
    if (st <= lowerBoundSTSpeedOnly) {
      result = st;
    } else if (st >= upperBoundGPSSpeedOnly) {
      result = gpsSpeed;
    } else {
      const float h = static_cast<float>(st - lowerBoundSTSpeedOnly) /
                      static_cast<float>(upperBoundGPSSpeedOnly - lowerBoundSTSpeedOnly);
      result = st * h + (1 - h) * gpsSpeed;
      if (std::isnan(result))
        result = 0;
    }
  }
  // Stored on every call, also when the GPS speed was returned, so the next fix is measured from
  // this one.
  lastLocation = n;
  return result;
}

VXSpeedCalculator::VXSpeedCalculator() : VXSpeedCalculator(platformType()) {}

// Filters run in the order they are added. The windows are set to the time type, so they depend on
// the timestamps of the fixes and not on their count.
VXSpeedCalculator::VXSpeedCalculator(unsigned platform) {
  if (platform == 6 || platform == 7 || platform == 8) {
    auto average = VXFilter::filterWithWindowSize<VXAverageFilter>(4);
    average->setWindowType(VXFilterWindowTypeTime);
    filterChain_->addFilter(average);
  } else {
    // The median comes first so that a single outlier is dropped before the averaging could spread
    // it.
    auto median = VXFilter::filterWithWindowSize<VXMedianFilter>(3);
    median->setWindowType(VXFilterWindowTypeTime);
    filterChain_->addFilter(median);
    auto adaptive = std::make_shared<VXAdaptiveWindowFilter>();
    adaptive->setWindowType(VXFilterWindowTypeTime);
    auto average = std::make_shared<VXAverageFilter>();
    average->setWindowType(VXFilterWindowTypeTime);
    adaptive->setFilter(average);
    filterChain_->addFilter(adaptive);
  }
  // Added last, so it judges the smoothed speed: one slow fix among fast ones does not by itself
  // force a 0.
  auto leveler = std::make_shared<VXLevelerFilter>();
  leveler->setValue(0);
  leveler->setPredicate([](const VXFilterData& data) {
    return static_cast<float>(data.doubleValue()) < kStandstillSpeed;
  });
  filterChain_->addFilter(leveler);
  leveler->setFilterMemory(VXFilterMemoryNone);
  // These replace the defaults of VXHybridSpeed: 15 and 25 km/h in metres per second instead of 10
  // and 20.
  hybridSpeed_.lowerBoundSTSpeedOnly = 4.1666669845581055;
  hybridSpeed_.upperBoundGPSSpeedOnly = 6.94444465637207;
}

float VXSpeedCalculator::speedFromLocation(const VXInternalLocation& location) {
  float hybrid = hybridSpeed_.speedFromLocation(location);
  // Keeps NaN out of the filters' windows, where it would spoil the sorting and the means.
  if (!std::isfinite(hybrid))
    hybrid = 0;
  // The fix's own timestamp goes along because the time windows need it.
  auto data = VXFilterData::filterDataWithValue(static_cast<double>(hybrid),
                                                location.gpsLocation.timestamp);
  auto result = filterChain_->processFilterData(data);
  const float speed = result ? static_cast<float>(result->doubleValue()) : 0.0f;
  // What the filters cannot make a number of is no movement.
  return std::isfinite(speed) ? speed : 0.0f;
}

void VXSpeedCalculator::reset() {
  filterChain_->resetFilters();
}
