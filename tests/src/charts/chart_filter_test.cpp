/*
 * Checks the series filters one by one on small lists, then the engine step that chains them. A
 * filter takes a shared value list and returns a list, and several hand back the very same list
 * when there is nothing to change. The tests therefore compare pointers as well as contents.
 * Missing input is covered in three forms that behave differently: a null list, a value that is
 * absent and a value that is NaN.
 */
#include "src/charts/vx_chart_filter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/src/charts/chart_test_util.h"

namespace kv::test {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Values run from 1 to n, so a value that survives a filter also tells its rank in the input.
VXChartValueList distinct(int n) {
  return ramp(n, 1, 1);
}

// Settings that would leave nothing return the input instead: 5 + 5 ignored values use up a list
// of 10, and cuts of 60 and 40 percent use up any list. A list of 11 keeps one value. Five percent
// of 19 is below one, so nothing is cut there. The min-max bounds are inclusive, keeping 29 and
// 241 and dropping NaN, while the ignored-value filter lets NaN through.
TEST(ChartFilterTest, CutsAsDocumented) {
  struct Case {
    const char* name;
    VXChartFilterPtr filter;
    VXChartValueList input;
    size_t kept;
    bool same;  // the very input list comes back
  } cases[] = {
      {"first-last 5/5 on 10",
       VXChartFilterIgnoreFirstLastValues::filterWithNumberOfIgnoredFirstValues(5, 5), distinct(10),
       10, true},
      {"first-last 5/5 on 11",
       VXChartFilterIgnoreFirstLastValues::filterWithNumberOfIgnoredFirstValues(5, 5), distinct(11),
       1, false},
      {"first-last negative",
       VXChartFilterIgnoreFirstLastValues::filterWithNumberOfIgnoredFirstValues(-3, 0),
       distinct(11), 11, true},
      {"iqr 5/0 on 100", VXChartFilterInterquartileRange::filterWithPercentCutOffTop(5, 0),
       distinct(100), 95, false},
      {"iqr 5/0 on 19", VXChartFilterInterquartileRange::filterWithPercentCutOffTop(5, 0),
       distinct(19), 19, true},  // nothing cut: nothing copied
      {"iqr 60/40", VXChartFilterInterquartileRange::filterWithPercentCutOffTop(60, 40),
       distinct(30), 30, true},
      {"percent 90 on 100", VXChartFilterPercentRange::filterWithPercentRange(90), distinct(100),
       88, false},
      {"percent 50 on 10", VXChartFilterPercentRange::filterWithPercentRange(50), distinct(10), 4,
       false},
      {"percent 95 on 10", VXChartFilterPercentRange::filterWithPercentRange(95), distinct(10), 10,
       true},
      {"percent 0 means 100", VXChartFilterPercentRange::filterWithPercentRange(0), distinct(10),
       10, true},
      {"percent 150 means 100", VXChartFilterPercentRange::filterWithPercentRange(150),
       distinct(10), 10, true},
      {"min-max 29..241", VXChartFilterMinMaxValue::filterWithMinValue(29, 241),
       samples({28, 29, 241, 242, kNaN}), 2, false},
      {"ignored 0, none there", VXChartFilterIgnoredValue::filterWithIgnoredValue(0.0),
       samples({1, 2}), 2, true},
      {"ignored 0", VXChartFilterIgnoredValue::filterWithIgnoredValue(0.0),
       samples({0, 1, kNaN, 0, 2}), 3, false},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto out = c.filter->process(c.input);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->size(), c.kept);
    // Compares the shared pointers, not the contents: equal means that no new list was made.
    EXPECT_EQ(out == c.input, c.same);
  }
}

// On 1 to 100 the first filter cuts the five highest, so 95 is the last value. The 90 percent
// range drops six at both ends, 1 to 6 and 95 to 100, which leaves the 88 values counted in the
// table above.
TEST(ChartFilterTest, IqrKeepsTheLowestValuesAndPercentRangeBothEnds) {
  auto iqr =
      VXChartFilterInterquartileRange::filterWithPercentCutOffTop(5, 0)->process(distinct(100));
  EXPECT_EQ(iqr->back().value, 95);
  auto pr = VXChartFilterPercentRange::filterWithPercentRange(90)->process(distinct(100));
  EXPECT_EQ(pr->front().value, 7);
  EXPECT_EQ(pr->back().value, 94);
}

// An absent value is treated as 0 and so goes when 0 is ignored, unlike NaN, which equals nothing
// and is kept.
TEST(ChartFilterTest, IgnoredValueDropsMissingValuesAsZero) {
  VXChartValues in{{std::nullopt, 0}, {3.0, 1}};
  auto out = VXChartFilterIgnoredValue::filterWithIgnoredValue(0.0)->process(makeValueList(in));
  ASSERT_EQ(out->size(), 1u);
  EXPECT_EQ(out->front().value, 3);
}

// Callers must be ready for both outcomes on a null list: the first three filters return an empty
// list that can be used directly, the next two return null.
TEST(ChartFilterTest, NoneInGivesEmptyFromBuildersAndNoneFromTheOthers) {
  EXPECT_TRUE(VXChartFilterIgnoredValue::filterWithIgnoredValue(0.0)->process(nullptr)->empty());
  EXPECT_TRUE(VXChartFilterMinMaxValue::filterWithMinValue(0, 1)->process(nullptr)->empty());
  EXPECT_TRUE(VXChartFilterGaussianAverage::filterWithBucketSize(2)->process(nullptr)->empty());
  EXPECT_FALSE(VXChartFilterPercentRange::filterWithPercentRange(50)->process(nullptr));
  EXPECT_FALSE(VXChartFilterPixelPerValue::filterWithTotalChartWidth(100, 2)->process(nullptr));
  // The base filter gives null even for real input, so it cannot serve as a filter that passes
  // values through.
  EXPECT_FALSE(VXChartFilter().process(samples({1})));
}

// 600 points at 6 per value make 100 cells over positions 0 to 1000, each 10 wide. A sample on a
// boundary belongs to the lower cell, so the first averages the eleven samples 0 to 10 and the
// second the ten samples 11 to 20, giving 15.5.
TEST(ChartFilterTest, PixelPerValueAveragesCells) {
  auto out =
      VXChartFilterPixelPerValue::filterWithTotalChartWidth(600, 6)->process(ramp(1001, 0, 1));
  ASSERT_EQ(out->size(), 100u);
  EXPECT_FLOAT_EQ(out->at(0).positionValue, 5);     // 0..10
  EXPECT_FLOAT_EQ(out->at(1).positionValue, 15.5);  // 11..20
  EXPECT_FLOAT_EQ(out->at(1).value.value(), 15.5);
}

// 260 / 10 makes 26 cells over positions 0 to 259, a little under 10 wide. The samples 0 to 49
// fill five cells and 200 to 259 fill six, so 11 buckets come out and the empty cells between
// produce none. Index 5 is the first bucket after the gap.
TEST(ChartFilterTest, PixelPerValueStartsANewBucketInTheCellOfItsSample) {
  // After the gap the samples used to form one bucket each (26 in all).
  VXChartValues in;
  for (int p = 0; p < 50; ++p)
    in.push_back({1.0 * p, 1.0 * p});
  for (int p = 200; p < 260; ++p)
    in.push_back({1.0 * p, 1.0 * p});
  auto out =
      VXChartFilterPixelPerValue::filterWithTotalChartWidth(260, 10)->process(makeValueList(in));
  ASSERT_EQ(out->size(), 11u);
  EXPECT_FLOAT_EQ(out->at(5).positionValue, 204.5);  // 200..209
}

// Two samples at the same position have no span to divide into cells, and 0 points per value gives
// no cell count. In both cases the input list itself comes back.
TEST(ChartFilterTest, PixelPerValueLeavesFlatOrUnscaledInputAlone) {
  VXChartValues flat{{1.0, 5}, {2.0, 5}};
  auto list = makeValueList(flat);
  EXPECT_EQ(VXChartFilterPixelPerValue::filterWithTotalChartWidth(100, 2)->process(list), list);
  EXPECT_EQ(VXChartFilterPixelPerValue::filterWithTotalChartWidth(100, 0)->process(list), list);
}

TEST(ChartFilterTest, GaussianUsesTheWeightsPresent) {
  auto g = VXChartFilterGaussianAverage::filterWithBucketSize(1);
  // Outer taps weigh about 0.00034 each.
  auto out = g->process(samples({10, 20, 30}));
  ASSERT_EQ(out->size(), 3u);
  // The neighbours 10 and 30 carry equal weight around 20 and cancel out.
  EXPECT_NEAR(out->at(1).value.value(), 20, 1e-9);
  // At an edge only the neighbour that exists counts. With its small weight w the result is (10 +
  // 20w) / (1 + w), close to 10 + 10w, or about 10.00335.
  EXPECT_NEAR(out->at(0).value.value(), 10 + 10 * 0.000335, 1e-4);

  // A NaN neighbour: the rest is weighted by what is present, so a flat
  // signal stays flat (the old scaling by 1 + missing weight raised it).
  auto gap = g->process(samples({50, kNaN, 50}));
  EXPECT_NEAR(gap->at(0).value.value(), 50, 1e-9);
  EXPECT_NEAR(gap->at(2).value.value(), 50, 1e-9);
  // The NaN sample itself is filled from its two neighbours, so smoothing closes the gap.
  EXPECT_NEAR(gap->at(1).value.value(), 50, 1e-9);
  // Every tap missing gives NaN, not 0.
  auto none = g->process(samples({kNaN, kNaN}));
  EXPECT_TRUE(std::isnan(none->at(0).value.value()));
}

// A bucket below one leaves nothing to average, so the same list is returned rather than a copy.
TEST(ChartFilterTest, GaussianBelowOneBucketKeepsTheInput) {
  auto in = samples({1, 2, 3});
  for (std::int64_t b : {0, -2}) {
    auto out = VXChartFilterGaussianAverage::filterWithBucketSize(b)->process(in);
    EXPECT_EQ(out, in) << b;
  }
}

// Percentages out of range fall back to 5 and are not moved to the nearest limit: 150 and -1 both
// become 5. A negative count becomes 0, while the valid 4 beside it is kept.
TEST(ChartFilterTest, FactoriesClampTheirArguments) {
  auto iqr = VXChartFilterInterquartileRange::filterWithPercentCutOffTop(150, -1);
  EXPECT_EQ(iqr->percentTop(), 5);
  EXPECT_EQ(iqr->percentBottom(), 5);
  auto fl = VXChartFilterIgnoreFirstLastValues::filterWithNumberOfIgnoredFirstValues(-1, 4);
  EXPECT_EQ(fl->numberIgnoredFirst(), 0);
  EXPECT_EQ(fl->numberIgnoredLast(), 4);
}

// Dropping zeros leaves 100, 120 and 300, and the range 29 to 241 then removes 300. Without
// filters the series' own list is returned, not a copy.
TEST(ChartFilterTest, EngineRunsFiltersInOrder) {
  auto s = VXChartSeries::seriesOfType(0, 5);
  s->setValues(samples({0, 100, 0, 120, 300}));
  EXPECT_EQ(VXChartDataProcessingEngine::filterDataForSeries(*s), s->values());
  auto ignored = VXChartFilterIgnoredValue::filterWithIgnoredValue(0.0);
  s->addFilter(ignored);
  s->addFilter(VXChartFilterMinMaxValue::filterWithMinValue(29, 241));
  s->addFilter(ignored);
  auto out = VXChartDataProcessingEngine::filterDataForSeries(*s);
  ASSERT_EQ(out->size(), 2u);
  // The same filter was added twice and one call removes both entries, leaving just the min-max
  // filter.
  s->removeFilter(ignored);
  EXPECT_EQ(s->filters().size(), 1u);
}

}  // namespace
}  // namespace kv::test
