/*
 * Works out the numbers behind the analysis views: split sizes and bands, table heights, pace
 * filters and heart-rate zone figures. A segment index gives a split size, the size gives metres
 * or milliseconds, and a session's length over that gives its number of bands. No state is kept
 * between calls, so results depend on the arguments and, for the table, on the geometry's own
 * fields.
 */
#include "src/screens/analysis/vx_analysis_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Both tables need exactly five entries, as the index check and the search loop below count on it.
constexpr unsigned kDistanceSplitSizes[] = {1, 2, 5, 10, 20};
constexpr unsigned kDurationSplitSizes[] = {5, 10, 15, 30, 60};
constexpr float kMetresPerMile = 1609.0f;

const unsigned* splitSizesOfBase(unsigned splitBase) {
  return splitBase == VXSplitBaseDuration ? kDurationSplitSizes : kDistanceSplitSizes;
}

std::string formatted(const char* format, int a, int b) {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, format, a, b);
  return buffer;
}

}  // namespace

unsigned VXSplitChoice::defaultSplitSize(unsigned splitBase) {
  return splitBase == VXSplitBaseDuration ? 5 : 1;
}

unsigned VXSplitChoice::splitSizeForIndex(long index, unsigned splitBase) {
  if (index < 0 || index > 4)
    return 0;
  return splitSizesOfBase(splitBase)[index];
}

long VXSplitChoice::segmentedControlIndexForSplitSize(unsigned splitSize, unsigned splitBase) {
  const unsigned* sizes = splitSizesOfBase(splitBase);
  for (long i = 0; i < 5; ++i)
    if (sizes[i] == splitSize)
      return i;
  return 0;
}

float VXSplitChoice::splitValueForSize(unsigned splitSize, unsigned splitBase, bool metric) {
  if (splitBase == VXSplitBaseDuration)
    return static_cast<float>(splitSize) * 60000.0f;
  return static_cast<float>(splitSize) * (metric ? 1000.0f : kMetresPerMile);
}

// Written as a negated comparison so that a NaN split value is turned away too. 10500 m in splits
// of 2000 m gives 5.25 bands.
float VXNumberOfSplitSegments(float sessionLength, float splitValue) {
  if (!(splitValue > 0) || !std::isfinite(sessionLength) || sessionLength <= 0)
    return 0;
  return sessionLength / splitValue;
}

// Seconds are dropped, not rounded: 5430000 ms is 5430 s and reads "01:30".
std::string VXDurationBandLabel(std::int32_t overallDurationMs) {
  const int seconds = overallDurationMs / 1000;
  const int hours = seconds / 3600;
  const int minutes = (seconds - hours * 3600) / 60;
  return formatted("%02d:%02d", hours, minutes);
}

bool VXSplitEndsOnWholeSize(unsigned splitBase,
                            unsigned splitSize,
                            bool metric,
                            float overallDistance,
                            std::int32_t overallDurationMs) {
  if (splitSize == 0)
    return false;
  if (splitBase == VXSplitBaseDuration)
    return (overallDurationMs / 1000) % static_cast<std::int32_t>(splitSize * 60) == 0;
  const double units = overallDistance / (metric ? 1000.0 : static_cast<double>(kMetresPerMile));
  // An end just short of the boundary leaves a remainder near the full size, so both sides are
  // tested: 4.9996 km at size 5 is only 0.0004 below 5 and counts as whole.
  const double rest = std::fmod(units, static_cast<double>(splitSize));
  // Split ends are interpolated onto the boundary, so only rounding separates them from it.
  return rest < 1e-3 || splitSize - rest < 1e-3;
}

bool VXLastBandHoldsIcon(double chartWidth, float numberOfBands, double iconWidth) {
  if (!(numberOfBands > 0))
    return false;
  // At most ten bands share the chart's width. The icon is centred as in a full band, so the last
  // band must reach the icon's right edge: 320 wide with 4.5 bands gives bands of 64 and a last
  // one of 32, too narrow for a 20 wide icon, which ends at 42.
  const double divisor = numberOfBands < 10 ? std::ceil(numberOfBands) : 10.0;
  const double bandWidth = std::trunc(chartWidth / divisor);
  const double lastWidth = std::trunc(bandWidth * (numberOfBands - std::floor(numberOfBands)));
  return !(lastWidth < (bandWidth - iconWidth) / 2 + iconWidth);
}

double VXPaceTableGeometry::containerHeightForState(unsigned state) const {
  switch (state) {
    case VXPaceTableStateFullSize:
      return viewHeight - chartCardTop;
    case VXPaceTableStateNormal:
      return viewHeight - chartCardTop - chartCardHeight - 8;
    case VXPaceTableStateOptions:
      return headerHeight;
    default:
      return 0;
  }
}

double VXPaceTableGeometry::edgeHeight(unsigned edge) const {
  switch (edge) {
    case 0:
      return 240;
    case 1:
      return viewHeight - chartFrameY - 50;
    case 2:
      return headerHeight + 100;
    default:
      return 0;
  }
}

// Growing and shrinking snap at different heights. With a view of 600, a chart frame at 100 and a
// header of 40, growing past 240 opens the table fully, while shrinking keeps it full above 450,
// normal above 140 and otherwise leaves the options. An unchanged height is treated as shrinking.
unsigned VXPaceTableGeometry::stateAfterDrag(double startHeight, double endHeight) const {
  if (startHeight < endHeight)
    return endHeight > edgeHeight(0) ? VXPaceTableStateFullSize : VXPaceTableStateNormal;
  if (endHeight > edgeHeight(1))
    return VXPaceTableStateFullSize;
  if (endHeight > edgeHeight(2))
    return VXPaceTableStateNormal;
  return VXPaceTableStateOptions;
}

VXPaceFilterDecision VXDecidePaceFilters(const std::vector<float>& values) {
  VXPaceFilterDecision decision;
  if (values.empty())
    return decision;
  float minimum = values.front();
  float maximum = values.front();
  double sum = 0;
  for (float v : values) {
    minimum = std::min(minimum, v);
    maximum = std::max(maximum, v);
    sum += v;
  }
  const float average = static_cast<float>(sum / static_cast<double>(values.size()));
  // Eleven values are the least that leave one over when five are ignored at both ends. The exact
  // comparison works because maximum is a copy of one of the values.
  if (values.size() >= 11) {
    bool first = false;
    bool last = false;
    for (size_t i = 0; i < 5; ++i) {
      first = first || values[i] == maximum;
      last = last || values[values.size() - 1 - i] == maximum;
    }
    if (first || last) {
      decision.firstLast = true;
      decision.ignoreFirst = first ? 5 : 0;
      decision.ignoreLast = last ? 5 : 0;
    }
  }
  // An average in the lowest quarter of the range means a few high values stretch it: nine of 0.3
  // and one of 1.3 average 0.4, a tenth of the way up. The first test avoids dividing by a range
  // of 0.
  if (maximum > minimum && (average - minimum) / (maximum - minimum) <= 0.25f)
    decision.interquartile = true;
  return decision;
}

std::array<int, 6> VXZonePercentages(const VXZoneShares& shares) {
  std::array<int, 6> percents{};
  int sum = 0;
  size_t lastNonZero = 0;
  for (size_t i = 0; i < shares.size(); ++i) {
    const float share = std::isfinite(shares[i]) ? shares[i] : 0.0f;
    percents[i] = static_cast<int>(std::lround(share * 100.0f));
    sum += percents[i];
    if (percents[i] != 0)
      lastNonZero = i;
  }
  // When everything rounds to 0 there is no tab to correct, and going on would give the first one
  // 100.
  if (sum == 0 || sum == 100)
    return percents;
  int rest = 100 - sum;
  // The correction may be negative, so it stops where the last tab reaches 0. Percents 21, 21, 21,
  // 21, 17, 1 add up to 102: the last drops to 0 and the first 21, the biggest, gives up the other
  // 1.
  const int absorbed = std::max(rest, -percents[lastNonZero]);
  percents[lastNonZero] += absorbed;
  rest -= absorbed;
  if (rest != 0) {
    size_t biggest = 0;
    for (size_t i = 1; i < percents.size(); ++i)
      if (percents[i] > percents[biggest])
        biggest = i;
    percents[biggest] += rest;
  }
  return percents;
}

std::array<std::string, 6> VXZoneRangeLabels(std::int32_t zoneBegin,
                                             std::int32_t zone12,
                                             std::int32_t zone23,
                                             std::int32_t zone34,
                                             std::int32_t zone45) {
  // A zone's upper bound is the next zone's first beat, hence the minus one: bounds 120 and 140
  // read "120-139".
  auto range = [](std::int32_t low, std::int32_t high) -> std::string {
    if (low <= 0 || high <= low)
      return "-";
    return formatted("%d-%d", low, high - 1);
  };
  std::array<std::string, 6> labels;
  labels[0] = zoneBegin > 1 ? formatted("0-%d", zoneBegin - 1, 0) : "-";
  labels[1] = range(zoneBegin, zone12);
  labels[2] = range(zone12, zone23);
  labels[3] = range(zone23, zone34);
  labels[4] = range(zone34, zone45);
  labels[5] = zone45 > 0 ? formatted("%d+", zone45, 0) : "-";
  return labels;
}

std::int64_t VXTimeInZoneMilliseconds(std::int64_t durationMs, float share) {
  // Whole tenths of a second are taken first, so anything below 100 ms is lost: 3600000 ms at a
  // share of 0.25 is 36000 times 25, or 900000 ms.
  const float hundredth = static_cast<float>(durationMs / 100);
  return static_cast<std::int64_t>(hundredth * (share * 100.0f));
}

int VXIndexOfBiggestSlice(const VXZoneShares& shares) {
  int biggest = -1;
  for (int i = 0; i < static_cast<int>(shares.size()); ++i)
    if (shares[i] > 0 && (biggest < 0 || shares[i] > shares[biggest]))
      biggest = i;
  return biggest;
}
