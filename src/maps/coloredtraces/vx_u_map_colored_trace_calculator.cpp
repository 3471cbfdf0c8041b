/*
 * Colours a trace by one measure. interpolatedColors locks the trace model, reads the session's
 * values once, turns each split it needs into an intensity and that into one of five colours, then
 * walks the locations by session distance and blends between neighbouring splits. The type set
 * beforehand decides which measure and bounds count, so it must be set before colours are asked
 * for. The model is held weakly: once it is gone there are no colours.
 */
#include "src/maps/coloredtraces/vx_u_map_colored_trace_calculator.h"

#include <algorithm>
#include <cmath>

#include "src/database/objects/vx_database_session_records.h"
#include "src/framework/helpers/helper.h"
#include "src/metrics/splits/vx_split_calculator_model.h"
#include "src/metrics/splits/vx_split_item.h"

namespace gfx = platform::graphics;
namespace bounds = colored_trace_bounds;

VXUMapColoredTraceCalculator::VXUMapColoredTraceCalculator(
    std::shared_ptr<VXDatabaseSession> session,
    std::weak_ptr<VXUMapTraceModel> traceModel)
    : traceModel_(std::move(traceModel)), session_(std::move(session)) {}

VXUMapColoredTraceCalculator::VXUMapColoredTraceCalculator(
    VXColoredTraceSessionValues values,
    std::weak_ptr<VXUMapTraceModel> traceModel)
    : traceModel_(std::move(traceModel)), values_(values) {}

// Values given directly win over a session. A session is read afresh on each call, and with
// neither all values are zero.
VXColoredTraceSessionValues VXUMapColoredTraceCalculator::sessionValues() const {
  if (values_)
    return *values_;
  return session_ ? VXColoredTraceSessionValues::fromSession(*session_)
                  : VXColoredTraceSessionValues{};
}

float VXUMapColoredTraceCalculator::calculateIntensityForSplitItem(
    const VXSplitItem& item,
    const VXSplitCalculatorModel& model,
    const VXColoredTraceSessionValues& session) const {
  float v = 0, lower = 0, upper = 0;
  switch (coloredTraceType_) {
    case kVXColoredTraceSpeed:
      v = item.speed;
      lower = bounds::minSpeedForColoredTraceWithSplitCalculationModel(session, model);
      upper = bounds::maxSpeedForColoredTraceWithSplitCalculationModel(session, model);
      break;
    case kVXColoredTracePace:
      // Pace is the inverse of speed, in seconds per metre: 2.5 m/s gives 0.4. A split at speed 0
      // has infinite pace, which the clamp below turns into 1 when the bounds are finite.
      v = 1.0f / item.speed;
      lower = bounds::minPaceForColoredTraceWithSplitCalculationModel(session, model);
      upper = bounds::maxPaceForColoredTraceWithSplitCalculationModel(session, model);
      break;
    case kVXColoredTraceElevation:
      v = item.elevation;
      lower = model.minElevationForColoredTrace();
      upper = model.maxElevationForColoredTrace();
      break;
    case kVXColoredTraceGrade:
      // A descent counts as much as a climb of the same steepness.
      v = std::abs(item.grade);
      lower = model.minGradeInDegreeForColoredTrace();
      upper = model.maxGradeInDegreeForColoredTrace();
      break;
    case kVXColoredTraceHeartRate:
      v = float(item.heartRate);
      lower = bounds::minHeartRateForColoredTrace(session);
      upper = bounds::maxHeartRateForColoredTrace(session);
      break;
    case kVXColoredTraceCadence:
      // Cadence isn't measured against bounds; the fixed value puts the whole trace into the
      // fourth colour band.
      return 0.7f;
    default:
      return 1.0f;
  }
  // Places the value linearly between the bounds: an elevation of 130 between 100 and 200 gives
  // 0.3. Equal bounds met exactly give 0/0, and that NaN must be replaced first because min and
  // max would let it through.
  float intensity = (v - lower) / (upper - lower);
  if (std::isnan(intensity))
    intensity = 1;
  return std::max(std::min(intensity, 1.0f), 0.0f);
}

// Each band includes its lower limit and excludes its upper one; 0.3 falls into the second.
// Whatever passes no test gets the last colour.
gfx::Color VXUMapColoredTraceCalculator::colorForIntensity(float intensity) {
  double i = intensity;
  if (i < 0.2)
    return gfx::Color::rgba(0.38, 0.84, 0.15, 1);
  if (i < 0.4)
    return gfx::Color::rgba(0.70, 0.87, 0.00, 1);
  if (i < 0.6)
    return gfx::Color::rgba(1.00, 0.96, 0.02, 1);
  if (i < 0.8)
    return gfx::Color::rgba(1.00, 0.57, 0.02, 1);
  return gfx::Color::rgba(1.00, 0.16, 0.16, 1);
}

VXUMapColorArrayPtr VXUMapColoredTraceCalculator::interpolatedColors() const {
  auto model = traceModel();
  if (!model)
    return nullptr;
  const VXSplitItemArray& items = model->coloredTraceSplitItems();
  size_t n = items.size();
  if (n == 0 || !model->splitCalculatorModel())
    return nullptr;
  const VXSplitCalculatorModel& splits = *model->splitCalculatorModel();
  VXColoredTraceSessionValues session = sessionValues();
  auto colorOf = [&](size_t index) {
    return colorForIntensity(calculateIntensityForSplitItem(*items[index], splits, session));
  };
  auto colors = std::make_shared<VXUMapColorArray>();
  size_t m = model->locationCount();
  colors->reserve(m);
  // A single split has no neighbour to blend with, and the walk below reads the colour of split 1,
  // so this case must end here.
  if (n == 1) {
    colors->assign(m, colorOf(0));
    return colors;
  }
  const VXUMapLocationArray& locations = *model->locationArray();
  // A split that spans no distance (or none that is a number) is never an
  // anchor: the walk passes over it.
  auto anchors = [](const VXSplitItem& item) {
    return std::isfinite(item.splitDistance) && item.splitDistance > 0;
  };
  // Here a and b are the colours of splits j and j + 1, and base is the distance from which their
  // blend starts. Moving on needs j + 2 < n, so that b still has a split. The walk never goes
  // back, so it relies on locations ordered by distance.
  size_t j = 0;
  gfx::Color a = colorOf(0), b = colorOf(1);
  float base = 0;
  bool firstHalf = true;
  auto advance = [&] {
    if (anchors(*items[j]))
      base += items[j]->splitDistance;
    ++j;
    a = colorOf(j);
    b = colorOf(j + 1);
  };
  for (size_t k = 0; k < m; ++k) {
    // A missing location gets a NaN distance and so the current colour; it can't be skipped, as
    // colours and locations must match index by index.
    float d = locations[k] ? locations[k]->sessionDistance() : NAN;
    while (!anchors(*items[j]) && j + 2 < n)
      advance();
    const VXSplitItem& cur = *items[j];
    if (!std::isfinite(d) || !anchors(cur)) {
      colors->push_back(a);
      continue;
    }
    float t = (d - base) / cur.splitDistance;
    if (firstHalf) {
      if (t < 0.5f) {
        colors->push_back(a);
        continue;
      }
      firstHalf = false;
      // The first half of the first split has a flat colour; blending starts at its middle. With
      // splits of 1000, distance 800 gives t = (800 - 500) / 1000 = 0.3, and at 1500 the next pair
      // takes over.
      base = 0.5f * cur.splitDistance;
      t = (d - base) / cur.splitDistance;
    }
    if (t < 1) {
      colors->push_back(VXHelper::interpolatedColorBetween(a, b, t));
    } else if (j + 2 >= n) {
      // Past the last pair there is nothing left to blend towards, so the rest keeps the last
      // split's colour.
      colors->push_back(b);
    } else {
      advance();
      while (!anchors(*items[j]) && j + 2 < n)
        advance();
      const VXSplitItem& now = *items[j];
      if (!anchors(now)) {
        colors->push_back(a);
        continue;
      }
      t = (d - base) / now.splitDistance;
      colors->push_back(VXHelper::interpolatedColorBetween(a, b, t));
    }
  }
  return colors;
}

float VXUMapColoredTraceCalculator::avgPaceForSessionInSecondsPerKilometer() const {
  return bounds::avgPaceInSecondsPerKilometer(sessionValues());
}

float VXUMapColoredTraceCalculator::maxPaceForSessionInSecondsPerKilometer() const {
  // A higher pace is a slower one: an average of 300 gives 390 here and 240 for the minimum.
  return avgPaceForSessionInSecondsPerKilometer() + 90;
}

float VXUMapColoredTraceCalculator::minPaceForSessionInSecondsPerKilometer() const {
  return avgPaceForSessionInSecondsPerKilometer() - 60;
}
