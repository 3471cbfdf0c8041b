/*
 * Fills in the speed, elevation, grade and heart rate of one split, and folds completed splits
 * into the extremes and totals of the calculator's model. Each calculation has one entry for a
 * split that has just been cut, which also updates the model, and one for the running split, which
 * changes the item alone. The calculator calls them in the order they were added, so the grade
 * step can read the gain and loss that the elevation step wrote. They reach the previous split
 * through calculator.lastSplitItem(), which must not move on until they have all run.
 */
#include "src/metrics/splits/vx_split_calculations.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "src/metrics/splits/vx_split_calculator.h"
#include "src/session/zones/vx_heart_rate_zones_helper.h"

// Speed and pace.

void VXSpeedAndPaceSplitCalculation::updateSpeedAndPaceForSplitItem(VXSplitItem& item) {
  // Duration is in milliseconds and distance in metres: 1000 m in 300000 ms gives 3.33 m/s and a
  // pace of 0.3 s/m. A split of no duration gets speed 0 instead of a division by zero.
  float speed = item.splitDuration != 0
                    ? item.splitDistance / (static_cast<float>(item.splitDuration) / 1000.0f)
                    : 0.0f;
  if (speed < 0.2777778f)  // 1 km/h
    speed = 0;
  item.speed = speed;
  item.pace = speed != 0 ? 1.0f / speed : 0.0f;
}

void VXSpeedAndPaceSplitCalculation::splitCalculatorCalculateSplitItemValuesWithLastLocation(
    VXSplitCalculator& calculator,
    const VXSessionLocationProtocol*,
    const VXSessionLocationProtocol&,
    VXSplitItem& item) {
  updateSpeedAndPaceForSplitItem(item);
  auto& model = *calculator.model();
  // An ignored split keeps its own speed and pace but cannot touch the model's extremes or flags.
  if (model.shouldIgnoreSplitItem(&item))
    return;
  // A standing split has no pace; it must not become the best pace.
  if (item.pace > 0) {
    model.minPace = std::min(model.minPace, item.pace);
    model.maxPace = std::max(model.maxPace, item.pace);
  }
  // The comparison is strict, so on equal speeds the earlier split keeps the flag. This test and
  // the one for the fastest split are independent, so one split can hold both flags.
  if (item.speed > 0 && item.speed < model.minSpeed) {
    model.minSpeed = item.speed;
    // The flag is taken from the former holder first, so that at most one split in the model's
    // keeping is marked slowest.
    if (model.slowestSplitItem)
      model.slowestSplitItem->isSlowestSplit = false;
    item.isSlowestSplit = true;
    model.slowestSplitItem = item.sharedAs<VXSplitItem>();
  }
  if (item.speed > 0 && item.speed > model.maxSpeed) {
    model.maxSpeed = item.speed;
    if (model.fastestSplitItem)
      model.fastestSplitItem->isFastestSplit = false;
    item.isFastestSplit = true;
    model.fastestSplitItem = item.sharedAs<VXSplitItem>();
  }
}

void VXSpeedAndPaceSplitCalculation::splitCalculatorUpdateSplitItemValuesWithLastLocation(
    VXSplitCalculator&,
    const VXSessionLocationProtocol*,
    const VXSessionLocationProtocol&,
    VXSplitItem& item) {
  updateSpeedAndPaceForSplitItem(item);
}

// Elevation.

void VXElevationSplitCalculation::splitCalculatorCalculateSplitItemValuesWithLastLocation(
    VXSplitCalculator& calculator,
    const VXSessionLocationProtocol* lastSplitLocation,
    const VXSessionLocationProtocol& newSplitLocation,
    VXSplitItem& item) {
  calculate(calculator, lastSplitLocation, newSplitLocation, item, true);
}

void VXElevationSplitCalculation::splitCalculatorUpdateSplitItemValuesWithLastLocation(
    VXSplitCalculator& calculator,
    const VXSessionLocationProtocol* lastSplitLocation,
    const VXSessionLocationProtocol& newSplitLocation,
    VXSplitItem& item) {
  calculate(calculator, lastSplitLocation, newSplitLocation, item, false);
}

void VXElevationSplitCalculation::calculate(VXSplitCalculator& calculator,
                                            const VXSessionLocationProtocol* lastSplitLocation,
                                            const VXSessionLocationProtocol& newSplitLocation,
                                            VXSplitItem& item,
                                            bool completed) {
  const VXLocationSeries locations = calculator.locationSeries();
  const std::int64_t end = item.endGpsTraceIndex;
  // The end index must lie inside the series; otherwise the item's elevation fields stay as they
  // were.
  if (end < 0 || static_cast<std::uint64_t>(end) >= locations.size())
    return;
  // At index 0 there is no earlier location to average over, so the location's own elevation and
  // session totals stand for the split.
  if (end == 0) {
    item.elevation = newSplitLocation.elevation();
    item.elevationGain = newSplitLocation.sessionElevationGain();
    item.elevationLoss = newSplitLocation.sessionElevationLoss();
    return;
  }
  const auto& lastItem = calculator.lastSplitItem();
  // This is still the previous split, because cutSplit replaces lastSplitItem only after the
  // calculations have run.
  const std::int64_t start = lastItem ? lastItem->endGpsTraceIndex : 0;
  if (start < 0 || end - start < 1)
    return;
  auto& model = *calculator.model();
  double sum = 0;
  int count = 0;
  // The end index is left out and becomes the start of the next split's range. If the last split
  // ended at 10 and this one ends at 14, locations 10 to 13 are averaged, and none is counted in
  // two splits.
  for (std::int64_t i = start; i < end; ++i) {
    const float elevation = locations.at(static_cast<std::size_t>(i))->elevation();
    // The undefined marker would distort the average and the extremes, and a NaN would turn the
    // whole sum into NaN.
    if (elevation == static_cast<float>(kUndefinedValue) || std::isnan(elevation))
      continue;
    sum += elevation;
    ++count;
    // The running split is averaged afresh for each new location, so its values stay out of the
    // model until it is cut.
    if (completed) {
      model.minElevation = std::min(model.minElevation, elevation);
      model.maxElevation = std::max(model.maxElevation, elevation);
    }
  }
  // With no usable elevation in the range, the previous split's average carries over, or 0 for the
  // first split.
  item.elevation =
      count ? static_cast<float>(sum / count) : (lastItem ? lastItem->elevation : 0.0f);
  // Gain and loss are differences of running session totals: 120 m now and 85 m at the last split
  // point give a gain of 35 m. Without a last split point the totals count from 0.
  item.elevationGain = newSplitLocation.sessionElevationGain() -
                       (lastSplitLocation ? lastSplitLocation->sessionElevationGain() : 0.0f);
  item.elevationLoss = newSplitLocation.sessionElevationLoss() -
                       (lastSplitLocation ? lastSplitLocation->sessionElevationLoss() : 0.0f);
}

// Grade.

VXFGradeZonesHelper& VXGradeSplitCalculation::zones() {
  // Created at first use and then kept for all later splits.
  if (!zones_)
    zones_ = std::make_unique<VXFGradeZonesHelper>();
  return *zones_;
}

void VXGradeSplitCalculation::calculateGrade(VXSplitItem& item) {
  // The grade is an angle in degrees, not a percentage: 50 m up and 10 m down over 1000 m give
  // atan(0.04), about 2.3. Net descent makes it negative.
  const float angle = std::atan((item.elevationGain - item.elevationLoss) / item.splitDistance);
  double grade = static_cast<double>(angle * 180.0f) / std::numbers::pi;
  // A split with neither distance nor net climb divides 0 by 0; the resulting NaN counts as level.
  if (std::isnan(grade))
    grade = 0;
  item.grade = static_cast<float>(grade);
  item.gradeZone = zones().gradeZoneTypeForGrade(item.grade);
}

std::optional<std::vector<VXSplitCalculationClass>> VXGradeSplitCalculation::dependencyClasses()
    const {
  return std::vector<VXSplitCalculationClass>{
      VXSplitCalculationClass::of<VXElevationSplitCalculation>()};
}

void VXGradeSplitCalculation::splitCalculatorCalculateSplitItemValuesWithLastLocation(
    VXSplitCalculator& calculator,
    const VXSessionLocationProtocol*,
    const VXSessionLocationProtocol&,
    VXSplitItem& item) {
  calculateGrade(item);
  auto& data = calculator.model()->gradeData;
  VXGradeZoneData* zone = nullptr;
  if (item.gradeZone == VXGradeZoneTypeUpward)
    zone = &data.upwardZone;
  else if (item.gradeZone == VXGradeZoneTypeFlat)
    zone = &data.flatZone;
  else if (item.gradeZone == VXGradeZoneTypeDownward)
    zone = &data.downwardZone;
  // A grade outside the three zones adds nothing to the totals.
  if (!zone)
    return;
  zone->distance += item.splitDistance;
  zone->duration += item.splitDuration;
  // The zone's bounds hold magnitudes, so a grade of -3 enters the downward zone as 3.
  zone->min = std::min(zone->min, std::fabs(item.grade));
  zone->max = std::max(zone->max, std::fabs(item.grade));
}

void VXGradeSplitCalculation::splitCalculatorUpdateSplitItemValuesWithLastLocation(
    VXSplitCalculator&,
    const VXSessionLocationProtocol*,
    const VXSessionLocationProtocol&,
    VXSplitItem& item) {
  calculateGrade(item);
}

void VXGradeSplitCalculation::splitCalculatorDidFinishCalculationWithSplitItems(
    VXSplitCalculator& calculator,
    const std::vector<std::shared_ptr<VXSplitItem>>& items) {
  if (items.empty())
    return;
  double upward = 0, downward = 0;
  int upwardCount = 0, downwardCount = 0;
  for (const auto& item : items) {
    // The zone is worked out again from the stored grade, so the item's gradeZone is not read
    // here.
    const int zone = zones().gradeZoneTypeForGrade(item->grade);
    if (zone == VXGradeZoneTypeUpward) {
      upward += item->grade;
      ++upwardCount;
    } else if (zone == VXGradeZoneTypeDownward) {
      downward += std::fabs(item->grade);
      ++downwardCount;
    }
  }
  auto& data = calculator.model()->gradeData;
  // A plain mean over splits, not weighted by length: grades of 2 and 4 average 3 whatever their
  // distances. A zone without splits gets 0, and the downward mean is positive because magnitudes
  // were summed.
  data.upwardZone.average = upwardCount ? static_cast<float>(upward / upwardCount) : 0.0f;
  data.downwardZone.average = downwardCount ? static_cast<float>(downward / downwardCount) : 0.0f;
  data.flatZone.average = 0;
}

// Heart rate.

void VXHeartRateSplitCalculation::splitCalculatorCalculateSplitItemValuesWithLastLocation(
    VXSplitCalculator& calculator,
    const VXSessionLocationProtocol*,
    const VXSessionLocationProtocol&,
    VXSplitItem& item) {
  calculate(calculator, item, true);
}

void VXHeartRateSplitCalculation::splitCalculatorUpdateSplitItemValuesWithLastLocation(
    VXSplitCalculator& calculator,
    const VXSessionLocationProtocol*,
    const VXSessionLocationProtocol&,
    VXSplitItem& item) {
  calculate(calculator, item, false);
}

void VXHeartRateSplitCalculation::calculate(VXSplitCalculator& calculator,
                                            VXSplitItem& item,
                                            bool completed) {
  const VXHeartRateSeries samples = calculator.heartRateSeries();
  if (samples.empty())
    return;
  const auto& lastItem = calculator.lastSplitItem();
  std::size_t start = 0;
  // Reading resumes at the sample where the previous split stopped, so each call scans just its
  // own stretch of the series.
  if (lastItem && lastItem->heartRateTraceIndex > 0)
    start = static_cast<std::size_t>(lastItem->heartRateTraceIndex);
  auto& model = *calculator.model();
  double sum = 0;
  int count = 0;
  std::size_t next = start;
  // If the first candidate sample is already later than the split's end, nothing is read and the
  // previous values carry over below.
  if (start < samples.size() && samples.at(start)->sessionDuration() <= item.overallDuration) {
    while (next < samples.size()) {
      const VXSessionHeartRateProtocol* sample = samples.at(next);
      ++next;
      const std::int32_t rate = sample->heartRate();
      // Readings below 1 are no measurement and would pull down the average and the minimum.
      if (rate >= 1) {
        sum += rate;
        ++count;
        if (completed) {
          model.minHeartRate = std::min(model.minHeartRate, rate);
          model.maxHeartRate = std::max(model.maxHeartRate, rate);
        }
      }
      // Tested after the sample is counted, so the first sample past the end still belongs to this
      // split. With samples at 0, 5, 10 and 15 s and an end at 12 s, all four are read.
      if (sample->sessionDuration() > item.overallDuration)
        break;
    }
  }
  if (count) {
    item.heartRate = static_cast<std::int32_t>(std::round(sum / count));
    item.heartRateZone =
        VXHeartRateZonesHelper::heartRateZoneForHeartRate(item.heartRate, calculator.session());
    // The index of the last sample read, 3 in the case of four samples read from 0. The next split
    // starts there, so that sample can count in both.
    item.heartRateTraceIndex = static_cast<std::int32_t>(next) - 1;
  } else {
    item.heartRate = lastItem ? lastItem->heartRate : 0;
    item.heartRateZone = lastItem ? lastItem->heartRateZone : 0;
    item.heartRateTraceIndex = lastItem ? lastItem->heartRateTraceIndex : 0;
  }
}
