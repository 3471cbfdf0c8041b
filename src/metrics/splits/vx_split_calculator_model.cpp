/*
 * Collects completed splits in session order and derives coarser models from them. Adding a split
 * can announce it on the main queue. The joining method works in passes that depend on each other:
 * it sums groups of neighbouring splits, drops a short last group, marks the fastest and slowest,
 * and then takes the extremes of what is left.
 */
#include "src/metrics/splits/vx_split_calculator_model.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/dispatch_queue.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/metrics/splits/vx_split_calculations.h"

namespace {

// A mean over the values that are set; the marker when none is.
template <typename T>
struct VXSplitSetMean {
  double sum = 0;
  int count = 0;
  void add(T value, bool isSet) {
    if (!isSet)
      return;
    sum += static_cast<double>(value);
    ++count;
  }
  // Cadences 80, unset and 90 give 170 / 2 = 85; with a count of 0 the division is skipped.
  float meanOr(float marker) const { return count ? static_cast<float>(sum / count) : marker; }
};

// Until the caller divides it by the counter, zone.average holds a sum of grades, so each group
// weighs the same whatever its length.
void addToGradeZone(VXGradeZoneData& zone, int& counter, const VXSplitItem& item) {
  ++counter;
  zone.average += item.grade;
  zone.duration += item.splitDuration;
  zone.distance += item.splitDistance;
  zone.min = std::min(zone.min, item.grade);
  zone.max = std::max(zone.max, item.grade);
}

}  // namespace

VXSplitCalculatorModel::VXSplitCalculatorModel(unsigned splitType, float splitValue)
    : splitType_(splitType), splitValue_(splitValue) {
  splitItems.reserve(10);
}

void VXSplitCalculatorModel::addSplitItem(const std::shared_ptr<VXSplitItem>& item) {
  if (!item)
    return;
  splitItems.push_back(item);
  if (!enableNotifications)
    return;
  // The block holds shared pointers to the model and the item, which keeps both alive until the
  // main queue gets to it.
  auto self = sharedAs<VXSplitCalculatorModel>();
  platform::DispatchQueue::main()->async([self, item] {
    notifications::postNotificationName(kSplitCalculatorNewSplitAvailable, self,
                                        platform::Value(item));
  });
}

// A null item or another split type leaves the amount at 0, which is below the limit for a
// positive split value. With 1000 m splits, 99 m is ignored and 100 m counts.
bool VXSplitCalculatorModel::shouldIgnoreSplitItem(const VXSplitItem* item) const {
  double amount = 0;
  if (item && splitType_ == VXSplitTypeDistance)
    amount = item->splitDistance;
  else if (item && splitType_ == VXSplitTypeDuration)
    amount = static_cast<float>(item->splitDuration);
  return amount < static_cast<double>(splitValue_) * 0.1;
}

// Elevations of 200 to 220 m give 300 here, so small bumps on flat ground do not use up the whole
// colour scale.
float VXSplitCalculatorModel::maxElevationForColoredTrace() const {
  return std::max(maxElevation, minElevationForColoredTrace() + 100.0f);
}

std::shared_ptr<VXSplitCalculatorModel>
VXSplitCalculatorModel::modelWithSummedSplitItemsForSplitValue(float value) {
  if (!(value > 0) || !(splitValue_ > 0))
    return nullptr;
  // The quotient is cut to a whole number of items: 5000 over 1000 joins five splits, 800 over
  // 1000 gives 0 and ends below.
  const auto group = static_cast<std::size_t>(value / splitValue_);
  if (group == 0)
    return nullptr;
  if (group == 1)
    return sharedAs<VXSplitCalculatorModel>();

  VXGradeData grades;
  // Only the fields that are summed get zeroed; min and max keep the starting values of
  // VXGradeData.
  for (auto* zone : {&grades.upwardZone, &grades.downwardZone, &grades.flatZone}) {
    zone->duration = 0;
    zone->distance = 0;
    zone->average = 0;
  }
  int upward = 0, downward = 0, flat = 0;
  VXFGradeZonesHelper zones;

  auto result = std::make_shared<VXSplitCalculatorModel>(splitType_, value);
  // The last group takes what remains: seven items in groups of three become 0-2, 3-5 and 6 alone.
  for (std::size_t begin = 0; begin < splitItems.size(); begin += group) {
    const std::size_t end = std::min(begin + group, splitItems.size());
    auto summed = std::make_shared<VXSplitItem>();
    VXSplitSetMean<std::int32_t> cadence, heartRate;
    VXSplitSetMean<float> grade, elevation;
    for (std::size_t i = begin; i < end; ++i) {
      const VXSplitItem& item = *splitItems[i];
      summed->splitDistance += item.splitDistance;
      summed->splitDuration += item.splitDuration;
      summed->elevationGain += item.elevationGain;
      summed->elevationLoss += item.elevationLoss;
      cadence.add(item.cadence, item.hasCadence());
      heartRate.add(item.heartRate, item.hasHeartRate());
      grade.add(item.grade, item.hasGrade());
      elevation.add(item.elevation, item.hasElevation());
    }
    // The overall values are running totals of the session, so the group takes them from its last
    // item instead of adding them up.
    const VXSplitItem& last = *splitItems[end - 1];
    summed->overallDistance = last.overallDistance;
    summed->overallDuration = last.overallDuration;
    // Nothing has written summed->cadence yet, so it still holds the unset marker that a group
    // without values must keep. The cast cuts the fraction: 85.5 becomes 85.
    summed->cadence =
        static_cast<std::int32_t>(cadence.meanOr(static_cast<float>(summed->cadence)));
    summed->heartRate =
        static_cast<std::int32_t>(heartRate.meanOr(static_cast<float>(summed->heartRate)));
    summed->grade = grade.meanOr(summed->grade);
    summed->elevation = elevation.meanOr(summed->elevation);
    // Has to follow the sums above, since speed and pace belong to the joined split and are not
    // averaged from its items.
    VXSpeedAndPaceSplitCalculation::updateSpeedAndPaceForSplitItem(*summed);
    if (summed->hasGrade()) {
      summed->gradeZone = zones.gradeZoneTypeForGrade(summed->grade);
      if (summed->gradeZone == VXGradeZoneTypeUpward)
        addToGradeZone(grades.upwardZone, upward, *summed);
      else if (summed->gradeZone == VXGradeZoneTypeFlat)
        addToGradeZone(grades.flatZone, flat, *summed);
      else if (summed->gradeZone == VXGradeZoneTypeDownward)
        addToGradeZone(grades.downwardZone, downward, *summed);
    }
    result->splitItems.push_back(std::move(summed));
  }
  if (upward)
    grades.upwardZone.average /= static_cast<float>(upward);
  if (downward)
    grades.downwardZone.average /= static_cast<float>(downward);
  if (flat)
    grades.flatZone.average /= static_cast<float>(flat);
  result->gradeData = grades;

  // The limit is that of the new split value: with 5000 m splits a rest below 500 m goes. Dropping
  // it before the ranking keeps a short rest from becoming the fastest or slowest split.
  if (!result->splitItems.empty() && result->shouldIgnoreSplitItem(result->splitItems.back().get()))
    result->splitItems.pop_back();

  // Sorts a copy of the pointers, so the result stays in session order while the flags set below
  // reach the same items. Among equal speeds the later split becomes the fastest and the earlier
  // one the slowest: 3.0, 2.5, 3.0 marks the third and the second.
  auto bySpeed = result->splitItems;
  std::stable_sort(bySpeed.begin(), bySpeed.end(),
                   [](const auto& a, const auto& b) { return a->speed < b->speed; });
  if (!bySpeed.empty() && bySpeed.back()->speed > 0) {
    bySpeed.back()->isFastestSplit = true;
    result->fastestSplitItem = bySpeed.back();
    // Splits with speed 0 are passed over as slowest. If a single split has a speed, it gets both
    // flags.
    for (const auto& item : bySpeed) {
      if (item->speed != 0) {
        item->isSlowestSplit = true;
        result->slowestSplitItem = item;
        break;
      }
    }
  }

  for (const auto& item : result->splitItems) {
    result->minSpeed = std::min(result->minSpeed, item->speed);
    result->maxSpeed = std::max(result->maxSpeed, item->speed);
    // A pace of 0 means standing and would otherwise pass for the quickest pace; the checks below
    // keep unset markers out in the same way.
    if (item->pace > 0) {
      result->minPace = std::min(result->minPace, item->pace);
      result->maxPace = std::max(result->maxPace, item->pace);
    }
    if (item->hasCadence()) {
      result->minCadence = std::min(result->minCadence, item->cadence);
      result->maxCadence = std::max(result->maxCadence, item->cadence);
    }
    if (item->hasHeartRate()) {
      result->minHeartRate = std::min(result->minHeartRate, item->heartRate);
      result->maxHeartRate = std::max(result->maxHeartRate, item->heartRate);
    }
    if (item->hasElevation()) {
      result->minElevation = std::min(result->minElevation, item->elevation);
      result->maxElevation = std::max(result->maxElevation, item->elevation);
    }
  }
  return result;
}
