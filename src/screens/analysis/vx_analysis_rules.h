#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The arithmetic of the analysis tabs, apart from their views so it can be checked alone.

// Split bases and the table's three heights.
enum : unsigned {
  VXSplitBaseDistance = 0,
  VXSplitBaseDuration = 1,
};
enum VXPaceTableState : unsigned {
  VXPaceTableStateFullSize = 0,
  VXPaceTableStateNormal = 1,
  VXPaceTableStateOptions = 2,
};

// The split sizes offered per base: kilometres or miles for distance, minutes for duration.
struct VXSplitChoice {
  // 1 for distance, 5 for duration.
  static unsigned defaultSplitSize(unsigned splitBase);
  // 0 for an index outside 0..4.
  static unsigned splitSizeForIndex(long index, unsigned splitBase);
  // 0 for a size the base does not offer.
  static long segmentedControlIndexForSplitSize(unsigned splitSize, unsigned splitBase);
  // Milliseconds for duration; metres for distance (a mile counts 1609 m).
  static float splitValueForSize(unsigned splitSize, unsigned splitBase, bool metric);
};

// The number of bands a session spans: its length over the split value, a partial last split as
// its fraction. 0 when the split value is not above 0 (no bands rather than endless ones).
float VXNumberOfSplitSegments(float sessionLength, float splitValue);

// Label of a duration band: "%02d:%02d" of hours and minutes at the split's end.
std::string VXDurationBandLabel(std::int32_t overallDurationMs);
// Whether a split ending there ends on a whole multiple of the split size.
bool VXSplitEndsOnWholeSize(unsigned splitBase,
                            unsigned splitSize,
                            bool metric,
                            float overallDistance,
                            std::int32_t overallDurationMs);
// Whether the last band, a fraction of a full band wide, holds its centred icon.
bool VXLastBandHoldsIcon(double chartWidth, float numberOfBands, double iconWidth);

// What the table's container measures in each state and where a drag snaps.
struct VXPaceTableGeometry {
  double viewHeight = 0;
  double chartCardTop = 0;
  double chartCardHeight = 0;
  double headerHeight = 0;
  double chartFrameY = 0;

  // 0 for an unknown state.
  double containerHeightForState(unsigned state) const;
  // 0 for an unknown edge.
  double edgeHeight(unsigned edge) const;
  // The state a drag from startHeight to endHeight ends in.
  unsigned stateAfterDrag(double startHeight, double endHeight) const;
};

// Which outlier filters the pace series gets for its values (seconds per metre).
struct VXPaceFilterDecision {
  int ignoreFirst = 0;
  int ignoreLast = 0;
  bool firstLast = false;
  bool interquartile = false;
};
VXPaceFilterDecision VXDecidePaceFilters(const std::vector<float>& values);

// The heart-rate zones: index 0 is outside the zones, 1 to 5 are zones 1 to 5.
using VXZoneShares = std::array<float, 6>;

// Whole percents that add up to 100 (unless every share is 0). The last tab with a percent
// absorbs the rounding; what would take it below 0 goes to the biggest tab.
std::array<int, 6> VXZonePercentages(const VXZoneShares& shares);
// "0-%d", "%d-%d" ... "%d+" of the bounds; "-" for a tab whose bounds are not set.
std::array<std::string, 6> VXZoneRangeLabels(std::int32_t zoneBegin,
                                             std::int32_t zone12,
                                             std::int32_t zone23,
                                             std::int32_t zone34,
                                             std::int32_t zone45);
// Milliseconds spent in a zone of the given share of the session.
std::int64_t VXTimeInZoneMilliseconds(std::int64_t durationMs, float share);
// The index of the largest share above 0, the first of equal ones; -1 when all are 0.
int VXIndexOfBiggestSlice(const VXZoneShares& shares);
