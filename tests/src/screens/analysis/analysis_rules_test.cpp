/*
 * Checks the arithmetic behind the analysis pages as plain function calls, with no window,
 * database or run loop. Most tests walk a table of inputs and expected results, and SCOPED_TRACE
 * names the row that failed. The rows sit on both sides of each limit and at empty or impossible
 * input, so a changed comparison or rounding shows up here before it reaches the pictures.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "src/screens/analysis/vx_analysis_rules.h"

namespace kv::test {
namespace {

TEST(AnalysisRulesTest, SplitSizesPerBase) {
  struct Case {
    long index;
    unsigned base;
    unsigned size;
  };
  // The last two rows lie just outside the segments, below 0 and past 4, and get size 0 instead of
  // reading beyond the list.
  const Case cases[] = {{0, VXSplitBaseDistance, 1},  {4, VXSplitBaseDistance, 20},
                        {2, VXSplitBaseDuration, 15}, {4, VXSplitBaseDuration, 60},
                        {-1, VXSplitBaseDistance, 0}, {5, VXSplitBaseDuration, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index * 10 + c.base);
    EXPECT_EQ(VXSplitChoice::splitSizeForIndex(c.index, c.base), c.size);
    // Size 0 stands for no segment, so only real sizes are turned back into their index.
    if (c.size != 0) {
      EXPECT_EQ(VXSplitChoice::segmentedControlIndexForSplitSize(c.size, c.base), c.index);
    }
  }
  // A size the base does not offer selects the first segment.
  EXPECT_EQ(VXSplitChoice::segmentedControlIndexForSplitSize(7, VXSplitBaseDistance), 0);
  // The same number can be valid for one base only: 1 is a distance size but not a duration size.
  EXPECT_EQ(VXSplitChoice::segmentedControlIndexForSplitSize(1, VXSplitBaseDuration), 0);
  EXPECT_EQ(VXSplitChoice::defaultSplitSize(VXSplitBaseDistance), 1u);
  EXPECT_EQ(VXSplitChoice::defaultSplitSize(VXSplitBaseDuration), 5u);
}

TEST(AnalysisRulesTest, SplitValuesAndSegmentCounts) {
  EXPECT_FLOAT_EQ(VXSplitChoice::splitValueForSize(1, VXSplitBaseDistance, true), 1000);
  // A mile of the split table is whole metres.
  EXPECT_FLOAT_EQ(VXSplitChoice::splitValueForSize(1, VXSplitBaseDistance, false), 1609);
  // Durations are in milliseconds: 5 x 60,000 = 300,000.
  EXPECT_FLOAT_EQ(VXSplitChoice::splitValueForSize(5, VXSplitBaseDuration, true), 300000);
  // A size of 0, as an index out of range yields, becomes a split value of 0, which the segment
  // count below turns into no bands.
  EXPECT_FLOAT_EQ(VXSplitChoice::splitValueForSize(0, VXSplitBaseDuration, true), 0);
  // The fraction is kept because it is the width of the last, unfinished band: 2500 m is two full
  // kilometres and half of one.
  EXPECT_FLOAT_EQ(VXNumberOfSplitSegments(2500, 1000), 2.5f);
  EXPECT_FLOAT_EQ(VXNumberOfSplitSegments(3000, 1000), 3.0f);
  // No split value, no bands (rather than endless ones).
  EXPECT_EQ(VXNumberOfSplitSegments(3000, 0), 0.0f);
  // An undefined total gives no bands, so NaN does not travel on into drawing code.
  EXPECT_EQ(VXNumberOfSplitSegments(NAN, 1000), 0.0f);
  EXPECT_EQ(VXNumberOfSplitSegments(0, 1000), 0.0f);
}

TEST(AnalysisRulesTest, DurationBandLabelsAndTheLastBand) {
  EXPECT_EQ(VXDurationBandLabel(5 * 60000), "00:05");
  EXPECT_EQ(VXDurationBandLabel(65 * 60000), "01:05");
  // Labels are hours and minutes, cut and not rounded: 63 minutes and 999 ms is still 01:03.
  EXPECT_EQ(VXDurationBandLabel(63 * 60000 + 999), "01:03");
  struct Case {
    unsigned base;
    unsigned size;
    bool metric;
    float distance;
    int durationMs;
    bool whole;
  };
  // Each row fills only the measure its base uses. 65 minutes is 13 splits of 5, while 63 leaves 3
  // over; 12 km leaves 2 km after two splits of 5 km. Miles use the table's 1609 m, so 4827 m is
  // three whole ones and 3000 m is not.
  const Case cases[] = {
      {VXSplitBaseDuration, 5, true, 0, 65 * 60000, true},
      {VXSplitBaseDuration, 5, true, 0, 63 * 60000, false},
      {VXSplitBaseDistance, 1, true, 10000, 0, true},
      {VXSplitBaseDistance, 1, true, 10300, 0, false},
      {VXSplitBaseDistance, 5, true, 10000, 0, true},
      {VXSplitBaseDistance, 5, true, 12000, 0, false},
      {VXSplitBaseDistance, 1, false, 3 * 1609, 0, true},
      {VXSplitBaseDistance, 1, false, 3000, 0, false},
  };
  for (const auto& c : cases) {
    // One of the two is always 0 in this table, so the sum shows the measure being tested.
    SCOPED_TRACE(c.distance + c.durationMs);
    EXPECT_EQ(VXSplitEndsOnWholeSize(c.base, c.size, c.metric, c.distance, c.durationMs), c.whole);
  }
  // 375 points, 10.3 bands: bands of 37 points, the last 11 wide. A 16-point icon needs
  // (37 - 16) / 2 + 16 = 26.5 points; a 4-point one 20.5.
  EXPECT_FALSE(VXLastBandHoldsIcon(375, 10.3f, 16));
  // At 10.9 bands the last one is about 30 points wide, more than the 19 or so that a 4-point icon
  // centred in a full band needs.
  EXPECT_TRUE(VXLastBandHoldsIcon(375, 10.9f, 4));
  // 2.5 bands: 125-point bands, the last 62 wide, short of the 70.5 a 16-point icon needs.
  EXPECT_FALSE(VXLastBandHoldsIcon(375, 2.5f, 16));
  // 0.9 of a 125-point band is about 112 points, well past the same 70.5.
  EXPECT_TRUE(VXLastBandHoldsIcon(375, 2.9f, 16));
}

TEST(AnalysisRulesTest, TableHeightsAndSnapRule) {
  VXPaceTableGeometry g;
  g.viewHeight = 600;
  g.chartCardTop = 127;
  g.chartCardHeight = 200;
  g.headerHeight = 40;
  g.chartFrameY = 1;
  // Full size takes everything below the top of the chart card: 600 - 127 = 473. Normal also
  // leaves room for the card, and options keeps just the 40-point header. An unknown state or edge
  // number gives 0.
  EXPECT_EQ(g.containerHeightForState(VXPaceTableStateFullSize), 473);
  EXPECT_EQ(g.containerHeightForState(VXPaceTableStateNormal), 265);
  EXPECT_EQ(g.containerHeightForState(VXPaceTableStateOptions), 40);
  EXPECT_EQ(g.containerHeightForState(7), 0);
  EXPECT_EQ(g.edgeHeight(0), 240);
  EXPECT_EQ(g.edgeHeight(1), 549);
  EXPECT_EQ(g.edgeHeight(2), 140);
  EXPECT_EQ(g.edgeHeight(3), 0);
  struct Case {
    double from;
    double to;
    unsigned state;
  };
  // The direction of the drag picks the edge, so start and end height both matter. A height
  // exactly on an edge goes to the smaller table. Edge 1 lies at 549, above the full size of 473,
  // so pulling down from full size leaves that state even after a short drag.
  const Case cases[] = {
      {100, 241, VXPaceTableStateFullSize},  // taller, above 240
      {100, 240, VXPaceTableStateNormal},    // taller, at 240
      {265, 550, VXPaceTableStateFullSize},  // taller
      {473, 550, VXPaceTableStateFullSize},  // taller again
      {560, 550, VXPaceTableStateFullSize},  // down, above edge 1
      {560, 549, VXPaceTableStateNormal},    // down, at edge 1
      {265, 141, VXPaceTableStateNormal},    // down, just above edge 2
      {265, 140, VXPaceTableStateOptions},   // down, at edge 2
      {265, 265, VXPaceTableStateNormal},    // not moved
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
    EXPECT_EQ(g.stateAfterDrag(c.from, c.to), c.state);
  }
}

TEST(AnalysisRulesTest, PaceFilterDecisions) {
  // Values are seconds per metre, so larger means slower: 0.3 is 5:00 per km and 0.9 is 15:00 per
  // km.
  auto series = [](int count, float base) { return std::vector<float>(count, base); };
  struct Case {
    const char* name;
    std::vector<float> values;
    bool firstLast;
    int first;
    int last;
    bool interquartile;
  };
  std::vector<Case> cases;
  {
    auto v = series(10, 0.3f);
    v[0] = 0.9f;  // slowest first, but ten values are too few
    cases.push_back({"10 values", v, false, 0, 0, true});
  }
  {
    auto v = series(11, 0.3f);
    v[0] = 0.9f;
    cases.push_back({"11 values, slowest first", v, true, 5, 0, true});
  }
  {
    auto v = series(11, 0.3f);
    // With 11 values the first five are 0 to 4 and the last five 6 to 10, which leaves index 5 in
    // neither.
    v[5] = 0.9f;  // the middle value is in neither end
    cases.push_back({"11 values, slowest in the middle", v, false, 0, 0, true});
  }
  {
    auto v = series(20, 0.3f);
    // Index 17 lies within 15 to 19, the last five of twenty, so only that end is dropped.
    v[17] = 0.9f;
    cases.push_back({"slowest only in the last five", v, true, 0, 5, true});
  }
  {
    auto v = series(20, 0.3f);
    v[1] = 0.9f;
    v[19] = 0.9f;
    cases.push_back({"slowest at both ends", v, true, 5, 5, true});
  }
  // Equal values make every point the slowest, so both ends are dropped. The range is zero, so
  // there is no quarter to compare the average with, and the interquartile filter stays off.
  cases.push_back({"all equal", series(30, 0.3f), true, 5, 5, false});
  // Average exactly at a quarter of the range: 0, 0, 0, 1 -> 0.25.
  cases.push_back({"exactly 25 %", {0.0f, 0.0f, 0.0f, 1.0f}, false, 0, 0, true});
  // The average is 0.5, half of the range and above the limit of a quarter, so this filter is off.
  // Four values are too few for the other one.
  cases.push_back({"above 25 %", {0.0f, 0.0f, 1.0f, 1.0f}, false, 0, 0, false});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto d = VXDecidePaceFilters(c.values);
    EXPECT_EQ(d.firstLast, c.firstLast);
    EXPECT_EQ(d.ignoreFirst, c.first);
    EXPECT_EQ(d.ignoreLast, c.last);
    EXPECT_EQ(d.interquartile, c.interquartile);
  }
}

TEST(AnalysisRulesTest, ZonePercentsAddUpToAHundred) {
  struct Case {
    const char* name;
    VXZoneShares shares;
    std::array<int, 6> percents;
  };
  // 12.5 % rounds up to 13, so the first row comes to 13 + 13 + 75 = 101 and the last non-zero
  // share gives one back. The second comes to 99, and its last 33 takes the missing one.
  const Case cases[] = {
      {"last non-zero absorbs", {0.125f, 0.125f, 0.75f, 0, 0, 0}, {13, 13, 74, 0, 0, 0}},
      {"sum of 99 raised", {0.333f, 0.333f, 0.333f, 0, 0, 0}, {33, 33, 34, 0, 0, 0}},
      {"all zero", {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}},
      // 13 x 4 + 49 + 1 = 102: the 1 % tab can give only 1, the biggest gives the rest.
      {"never below zero", {0.125f, 0.125f, 0.125f, 0.125f, 0.49f, 0.01f}, {13, 13, 13, 13, 48, 0}},
      {"exact", {0.1f, 0.2f, 0.3f, 0.4f, 0, 0}, {10, 20, 30, 40, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto percents = VXZonePercentages(c.shares);
    EXPECT_EQ(percents, c.percents);
    int sum = 0;
    for (int p : percents) {
      EXPECT_GE(p, 0);
      sum += p;
    }
    // 0 is allowed for the row without any shares, which is not padded up to 100.
    EXPECT_TRUE(sum == 100 || sum == 0);
  }
}

TEST(AnalysisRulesTest, ZoneRangesTimesAndBiggestSlice) {
  // Five borders make six labels. Each range ends one beat below the next border, so 140 belongs
  // to 140-149 and not to 120-139, and the last range is open.
  const auto labels = VXZoneRangeLabels(120, 140, 150, 160, 170);
  const std::array<std::string, 6> expected = {"0-119",   "120-139", "140-149",
                                               "150-159", "160-169", "170+"};
  EXPECT_EQ(labels, expected);
  // Zones of nobody are not ranges.
  const auto unset = VXZoneRangeLabels(0, 0, 0, 0, 0);
  for (const auto& label : unset)
    EXPECT_EQ(label, "-");
  // 1 h: 25 % is 15 min.
  EXPECT_EQ(VXTimeInZoneMilliseconds(3600000, 0.25f), 900000);
  // Half of 3,600,099 ms is 1,800,049 ms; the odd 49 ms are dropped.
  EXPECT_EQ(VXTimeInZoneMilliseconds(3600099, 0.5f), 1800000);
  EXPECT_EQ(VXTimeInZoneMilliseconds(0, 0.5f), 0);
  EXPECT_EQ(VXIndexOfBiggestSlice({0, 0.2f, 0.5f, 0.3f, 0, 0}), 2);
  // On a tie the first of the biggest slices wins.
  EXPECT_EQ(VXIndexOfBiggestSlice({0.4f, 0.4f, 0.2f, 0, 0, 0}), 0);
  // Without any time in a zone there is no biggest slice, and callers have to handle -1 before
  // using it as an index.
  EXPECT_EQ(VXIndexOfBiggestSlice({0, 0, 0, 0, 0, 0}), -1);
}

}  // namespace
}  // namespace kv::test
