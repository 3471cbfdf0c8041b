/*
 * Sums gain and loss from single elevation samples with a three-state machine. addElevation drops
 * samples without a height, then hands each remaining one, with its distance from the last kept
 * elevation, to the handler of the current state. The handler adds to a total, moves the reference
 * height or changes the state.
 */
#include "src/metrics/elevation/vx_stateful_elevation_calculator.h"

#include <cmath>

namespace {
constexpr float kNoValue = -32768.0f;
constexpr float kLargestCountedStep = 40.0f;
}  // namespace

std::string VXStatefulElevationCalculator::nameForState(int state) {
  switch (state) {
    case Start:
      return "VXStatefulElevationCalculatorStateStart";
    case Gain:
      return "VXStatefulElevationCalculatorStateGain";
    case Loss:
      return "VXStatefulElevationCalculatorStateLoss";
    default:
      return "Unkown State";
  }
}

void VXStatefulElevationCalculator::addElevation(float elevation, std::int64_t source) {
  if (elevation == kNoValue || std::isnan(elevation))
    return;
  if (lastElevation_ == kNoValue) {
    lastElevation_ = elevation;
    lastElevationSource_ = source;
    return;
  }
  if (source != lastElevationSource_) {
    state_ = Start;
    lastElevation_ = elevation;
    lastElevationSource_ = source;
    return;
  }
  const float delta = std::fabs(elevation - lastElevation_);
  // A step of exactly 40 m still counts. After a larger one the reference moves, so the next
  // sample is measured from the new height.
  if (delta > kLargestCountedStep) {
    lastElevation_ = elevation;
    state_ = Start;
    return;
  }
  switch (state_) {
    case Start:
      handleStateStartForElevation(elevation, delta);
      break;
    case Gain:
      handleStateGainForElevation(elevation, delta);
      break;
    case Loss:
      handleStateLossForElevation(elevation, delta);
      break;
    default:
      break;
  }
}

void VXStatefulElevationCalculator::handleStateStartForElevation(float elevation, float delta) {
  // The reference stays put here, so small steps add up: with a threshold of 5, samples 100, 103,
  // 106 count a gain of 6 at the third.
  if (delta < threshold_)
    return;
  if (elevation > lastElevation_) {
    state_ = Gain;
    elevationGain_ += delta;
    lastElevation_ = elevation;
  } else if (elevation < lastElevation_) {
    state_ = Loss;
    elevationLoss_ += delta;
    lastElevation_ = elevation;
  }
}

void VXStatefulElevationCalculator::handleStateGainForElevation(float elevation, float delta) {
  // The reference follows the climb but not a small dip: with a threshold of 5, 110, 107, 112 adds
  // 2, while 110, 107, 104 counts a loss of 6.
  if (elevation >= lastElevation_) {
    elevationGain_ += delta;
    lastElevation_ = elevation;
  } else if (delta >= threshold_) {
    state_ = Loss;
    elevationLoss_ += delta;
    lastElevation_ = elevation;
  }
}

void VXStatefulElevationCalculator::handleStateLossForElevation(float elevation, float delta) {
  if (elevation <= lastElevation_) {
    elevationLoss_ += delta;
    lastElevation_ = elevation;
  } else if (delta >= threshold_) {
    state_ = Gain;
    elevationGain_ += delta;
    lastElevation_ = elevation;
  }
}
