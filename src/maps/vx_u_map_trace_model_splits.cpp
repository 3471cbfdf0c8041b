/*
 * Keeps the split items behind a trace's colored line in step with the map's zoom, and fetches the
 * colours for it. A new split model first supplies its items unmerged; zooming out to 15 metres
 * per pixel or more then replaces them with groups of two to six neighbours. Each group becomes a
 * fresh item, so the split model's own items stay untouched. The colours come separately from the
 * calculator, which has to be set before they are asked for.
 */
#include <cmath>

#include "platform/foundation/log.h"
#include "src/framework/formatters/vx_formatter_protocol.h"
#include "src/maps/coloredtraces/vx_u_map_colored_trace_calculator.h"
#include "src/maps/vx_u_map_trace_model.h"
#include "src/metrics/splits/vx_split_calculator_model.h"
#include "src/metrics/splits/vx_split_item.h"

namespace {

// Marks a missing zone in a split item: averages skip it, and a group in which no split has a zone
// gets it back as its result.
constexpr std::int32_t kNoZone = -1337;
constexpr float kNoGrade = -1337.0f;

bool elevationIsSet(float elevation) {
  // The marker is narrowed to float first, so that it compares equal to a float field that was
  // assigned from it. NaN and infinity count as unset too.
  return std::isfinite(elevation) && elevation != float(kUndefinedValue);
}

// Sums the values that are set and answers their average, or the marker.
struct IntAverage {
  std::int64_t sum = 0;
  int count = 0;
  void add(std::int32_t v, std::int32_t unset) {
    if (v != unset) {
      sum += v;
      ++count;
    }
  }
  // Integer division drops the fraction: 140, 145 and an unset value give 285 / 2 = 142. With
  // nothing added the marker is returned, which avoids a division by zero.
  std::int32_t value(std::int32_t unset) const { return count ? std::int32_t(sum / count) : unset; }
};

}  // namespace

void VXUMapTraceModel::setSplitCalculatorModel(std::shared_ptr<VXSplitCalculatorModel> model) {
  splitCalculatorModel_ = std::move(model);
  coloredTraceSplitItems_ =
      splitCalculatorModel_ ? splitCalculatorModel_->splitItems : VXSplitItemArray{};
}

void VXUMapTraceModel::updateColoredTraceForColoredTraceType(int type) {
  if (!coloredTraceCalculator_) {
    platform::logInfo("No calculator for colored trace colors.");
    return;
  }
  coloredTraceCalculator_->setColoredTraceType(type);
  coloredTraceColorArray_ = coloredTraceCalculator_->interpolatedColors();
}

void VXUMapTraceModel::updateColoredTraceWithMetersPerPixel(float metersPerPixel) {
  // Merging starts from the original splits, so going from groups of two to groups of three does
  // not merge items twice.
  const VXSplitItemArray source =
      splitCalculatorModel_ ? splitCalculatorModel_->splitItems : VXSplitItemArray{};
  // Written as a negation so that NaN also lands here and shows the splits unmerged.
  if (!(metersPerPixel >= 15)) {
    coloredTraceSplitItems_ = source;
    currentSplitItemDividor_ = 1;
    return;
  }
  // Upper bounds are exclusive: 29.9 gives 2, 30 gives 3, and 150 or more gives 6.
  int d = metersPerPixel < 30    ? 2
          : metersPerPixel < 60  ? 3
          : metersPerPixel < 100 ? 4
          : metersPerPixel < 150 ? 5
                                 : 6;
  if (d == currentSplitItemDividor_)
    return;
  currentSplitItemDividor_ = d;
  VXSplitItemArray merged;
  size_t n = source.size();
  // Rounds down to whole groups: 7 splits with d = 3 give 6, so groups start at 0 and 3 and the
  // seventh split forms a shorter last group.
  size_t full = n / size_t(d) * size_t(d);
  for (size_t first = 0; first < full; first += size_t(d))
    merged.push_back(mergedSplitItem(source, first, size_t(d), d));
  if (full < n)
    merged.push_back(mergedSplitItem(source, full, n - full, d));
  coloredTraceSplitItems_ = std::move(merged);
}

// splitDistance is not copied, so the caller has to set it, as mergedSplitItem does.
std::shared_ptr<VXSplitItem> VXUMapTraceModel::newSplitItemFromSplitItem(
    const VXSplitItem& item) const {
  auto copy = std::make_shared<VXSplitItem>();
  copy->overallDistance = item.overallDistance;
  copy->overallDuration = item.overallDuration;
  copy->heartRateTraceIndex = item.heartRateTraceIndex;
  copy->cadenceTraceIndex = item.cadenceTraceIndex;
  copy->setGpsTraceIndex(item.gpsTraceIndex());
  copy->referenceLocation = item.referenceLocation;
  copy->splitDuration = item.splitDuration;
  copy->elevation = item.elevation;
  copy->elevationGain = item.elevationGain;
  copy->elevationLoss = item.elevationLoss;
  copy->pace = item.pace;
  copy->speed = item.speed;
  copy->heartRate = item.heartRate;
  copy->heartRateZone = item.heartRateZone;
  copy->cadence = item.cadence;
  copy->cadenceZone = item.cadenceZone;
  copy->splitCrankRevolutions = item.splitCrankRevolutions;
  copy->grade = item.grade;
  copy->gradeZone = item.gradeZone;
  return copy;
}

// Needs a count of at least 1 and a range inside items, since the first and last entries are read
// and the sums divided by count without a check.
std::shared_ptr<VXSplitItem> VXUMapTraceModel::mergedSplitItem(const VXSplitItemArray& items,
                                                               size_t first,
                                                               size_t count,
                                                               int dividor) const {
  const VXSplitItem& head = *items[first];
  auto merged = newSplitItemFromSplitItem(head);
  merged->splitDistance = float(dividor) * head.splitDistance;
  const VXSplitItem& last = *items[first + count - 1];
  merged->overallDistance = last.overallDistance;
  merged->overallDuration = last.overallDuration;
  merged->heartRateTraceIndex = last.heartRateTraceIndex;
  merged->cadenceTraceIndex = last.cadenceTraceIndex;
  merged->setGpsTraceIndex(last.gpsTraceIndex());
  merged->referenceLocation = last.referenceLocation;

  // Values that every split has are averaged over all; values a split may
  // lack (no sensor, no elevation) only over the splits that have them.
  std::int64_t duration = 0;
  double gain = 0, loss = 0, pace = 0, speed = 0, elevation = 0, grade = 0;
  int elevations = 0, grades = 0;
  IntAverage heartRate, heartRateZone, cadence, cadenceZone, crank, gradeZone;
  for (size_t i = first; i < first + count; ++i) {
    const VXSplitItem& item = *items[i];
    duration += item.splitDuration;
    gain += item.elevationGain;
    loss += item.elevationLoss;
    pace += item.pace;
    speed += item.speed;
    if (elevationIsSet(item.elevation)) {
      elevation += item.elevation;
      ++elevations;
    }
    // One NaN would turn the whole sum into NaN, so the finite check is needed besides the marker.
    if (std::isfinite(item.grade) && item.grade != kNoGrade) {
      grade += item.grade;
      ++grades;
    }
    heartRate.add(item.heartRate, -1);
    heartRateZone.add(item.heartRateZone, kNoZone);
    cadence.add(item.cadence, -1);
    cadenceZone.add(item.cadenceZone, kNoZone);
    crank.add(item.splitCrankRevolutions, -1);
    gradeZone.add(item.gradeZone, kNoZone);
  }
  double c = double(count);
  merged->splitDuration = std::int32_t(duration / std::int64_t(count));
  merged->elevationGain = float(gain / c);
  merged->elevationLoss = float(loss / c);
  merged->pace = float(pace / c);
  merged->speed = float(speed / c);
  merged->elevation = elevations ? float(elevation / elevations) : VXSplitItem().elevation;
  merged->grade = grades ? float(grade / grades) : kNoGrade;
  merged->heartRate = heartRate.value(-1);
  merged->heartRateZone = heartRateZone.value(kNoZone);
  merged->cadence = cadence.value(-1);
  merged->cadenceZone = cadenceZone.value(kNoZone);
  merged->splitCrankRevolutions = crank.value(-1);
  merged->gradeZone = gradeZone.value(kNoZone);
  return merged;
}
