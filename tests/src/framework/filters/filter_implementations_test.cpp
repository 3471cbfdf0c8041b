/*
 * Checks the filters that smooth, level or route speed samples, first each alone and then joined
 * in a chain. The averages and the median compute one result from the samples inside their window,
 * which is limited by count or by time; the leveler replaces single values. The dynamic and
 * adaptive filters hand the work to other filters, so their tests also look at the inner filter's
 * history or window size. Incremental calls build up a history, while batch calls compute from the
 * array they are given.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "src/framework/filters/adaptive_window_filter.h"
#include "src/framework/filters/dynamic_filter.h"
#include "src/framework/filters/filter_chain.h"
#include "src/framework/filters/leveler_filter.h"
#include "src/framework/filters/smoothing_filters.h"
#include "tests/src/framework/filters/filter_samples.h"

namespace {

using filter_samples::kT0;
using filter_samples::sample;

double secondsOf(const VXFilterDataPtr& d) {
  return d->timestamp->secondsSince1970 - kT0;
}

TEST(VXAverageFilterTest, MeanOverCountWindow) {
  auto filter = VXFilter::filterWithWindowSize<VXAverageFilter>(3);
  std::vector<double> results;
  for (int i = 1; i <= 4; ++i)
    results.push_back(*filter->incrementalFilterData(sample(i, i))->value);
  // The first two results average what has arrived so far; the fourth drops the 1 and gives (2 + 3
  // + 4) / 3 = 3.
  EXPECT_EQ(results, (std::vector<double>{1, 1.5, 2, 3}));
  EXPECT_EQ(filter->incrementalFilterData(nullptr), nullptr);
  EXPECT_EQ(filter->mainArray({}), nullptr);
}

TEST(VXAverageFilterTest, TimeWindowResultCarriesTheNewestTime) {
  auto filter = VXFilter::filterWithWindowSize<VXAverageFilter>(2);
  filter->setWindowType(VXFilterWindowTypeTime);
  // The batch is out of time order. Its newest sample is at 5 s, so a 2 s window reaches back to 3
  // s: the 100 at 0 s falls out and (4 + 2) / 2 = 3 remains.
  auto result = filter->filterDatas({sample(4, 5), sample(100, 0), sample(2, 4)});
  EXPECT_EQ(result->value, 3.0);
  EXPECT_EQ(secondsOf(result), 5.0);
}

// A count window of 0 drops even the sample just added, so each filter has to return null instead
// of dividing by zero or picking a middle element.
TEST(VXAverageFilterTest, EmptyWindowGivesNoResult) {
  auto filter = VXFilter::filterWithWindowSize<VXAverageFilter>(0);
  EXPECT_EQ(filter->incrementalFilterData(sample(1, 0)), nullptr);
  auto weighted = VXFilter::filterWithWindowSize<VXWeightedAverageFilter>(0);
  EXPECT_EQ(weighted->filterDatas({sample(1, 0)}), nullptr);
  auto median = VXFilter::filterWithWindowSize<VXMedianFilter>(0);
  EXPECT_EQ(median->incrementalFilterData(sample(1, 0)), nullptr);
}

TEST(VXWeightedAverageFilterTest, NewestWeighsMost) {
  auto filter = VXFilter::filterWithWindowSize<VXWeightedAverageFilter>(3);
  std::vector<double> results;
  for (double v : {3, 6, 9, 12})
    results.push_back(*filter->incrementalFilterData(sample(v, v))->value);
  // (3), (3 + 12) / 3, (3 + 12 + 27) / 6, (6 + 18 + 36) / 6
  EXPECT_EQ(results, (std::vector<double>{3, 5, 7, 10}));
  // Weights run from 1 for the oldest to 2 for the newest: (1 + 8) / 3 = 3.
  EXPECT_EQ(filter->filterLinear({sample(1, 0), sample(4, 1)})->value, 3.0);
}

TEST(VXMedianFilterTest, BatchMedianCarriesTheTimeOfItsSample) {
  VXMedianFilter filter;
  auto odd = filter.mainArray({sample(5, 0), sample(1, 1), sample(4, 2)});
  // Sorted, the values are 1, 4, 5; the middle one was taken at 2 s and lends the result its time.
  EXPECT_EQ(odd->value, 4.0);
  EXPECT_EQ(secondsOf(odd), 2.0);
  // Sorted 1, 2, 4, 5: the value is the mean of 2 and 4, but the time is that of the upper one,
  // the 4 at 2 s, and not that of the newest sample at 3 s.
  auto even = filter.mainArray({sample(5, 0), sample(1, 1), sample(4, 2), sample(2, 3)});
  EXPECT_EQ(even->value, 3.0);
  EXPECT_EQ(secondsOf(even), 2.0);
}

TEST(VXMedianFilterTest, TimeWindowOfThreeSeconds) {
  auto filter = VXFilter::filterWithWindowSize<VXMedianFilter>(3);
  filter->setWindowType(VXFilterWindowTypeTime);
  // Values chosen so that including the sample at 0 s would change the median.
  const double values[] = {100, 1, 2, 3, 4};
  VXFilterDataPtr result;
  for (int t = 0; t <= 4; ++t)
    result = filter->incrementalFilterData(sample(values[t], t));
  EXPECT_EQ(result->value, 2.5);  // over 1, 2, 3, 4
  EXPECT_EQ(secondsOf(result), 3.0);
}

TEST(VXLevelerFilterTest, ReplacesMatchingValuesOnACopy) {
  VXLevelerFilter leveler;
  leveler.setValue(0.0);
  // The speed is narrowed to float so that it and the limit are compared in the same precision.
  leveler.setPredicate(
      [](const VXFilterData& d) { return static_cast<float>(d.doubleValue()) < 0.5555556f; });
  auto slow = sample(0.5, 1);
  auto levelled = leveler.incrementalFilterData(slow);
  EXPECT_EQ(levelled->value, 0.0);
  EXPECT_EQ(levelled->timestamp, slow->timestamp);
  EXPECT_EQ(slow->value, 0.5);
  auto fast = sample(0.6, 2);
  // An unmatched sample also comes back as a new object, so callers cannot rely on getting their
  // own pointer back.
  auto kept = leveler.incrementalFilterData(fast);
  EXPECT_NE(kept, fast);
  EXPECT_EQ(kept->value, 0.6);

  // Without a predicate no value counts as a match, so 0.1 passes unchanged.
  VXLevelerFilter noPredicate;
  EXPECT_EQ(noPredicate.incrementalFilterData(sample(0.1, 0))->value, 0.1);
  // Incremental only: batch work yields nothing and leaves the history alone.
  const size_t before = leveler.history().size();
  EXPECT_EQ(leveler.filterDatas({sample(0.1, 3)}), nullptr);
  EXPECT_EQ(leveler.history().size(), before);
}

TEST(VXDynamicFilterTest, PicksTheFilterOfTheMatchingCondition) {
  VXDynamicFilter dynamic;
  auto median = std::make_shared<VXMedianFilter>();
  // The condition object itself serves as the key, so it is kept in a variable and passed twice;
  // the second call swaps the average for the median.
  auto above10 =
      VXDynamicFilter::makeCondition([](const VXFilterDataArray&, const VXFilterDataPtr& d) {
        return d && d->doubleValue() > 10;
      });
  dynamic.setFilter(std::make_shared<VXAverageFilter>(), above10);
  dynamic.setFilter(median, above10);  // same condition: replaces
  ASSERT_EQ(dynamic.filterDictionary().size(), 1u);

  auto low = sample(5, 0);
  // No condition matches 5, so the sample itself is returned and remembered as last, and the
  // median does not see it. That is why the next result is 20 and not 12.5.
  EXPECT_EQ(dynamic.incrementalFilterData(low), low);
  EXPECT_EQ(dynamic.lastFilterData(), low);
  EXPECT_TRUE(median->history().empty());

  auto high = dynamic.incrementalFilterData(sample(20, 1));
  EXPECT_EQ(high->value, 20.0);
  EXPECT_EQ(median->history().size(), 1u);
  EXPECT_EQ(dynamic.lastFilterData(), high);

  // The median of 12, 30 and 40. The 20 seen earlier is not mixed in, which would give 25, and the
  // replaced average would give about 27.3.
  EXPECT_EQ(dynamic.filterDatas({sample(30, 2), sample(12, 3), sample(40, 4)})->value, 30.0);
  dynamic.reset();
  EXPECT_TRUE(dynamic.history().empty());
  EXPECT_NE(dynamic.lastFilterData(), nullptr);
}

TEST(VXDynamicFilterTest, ConditionsSeeTheDynamicFiltersHistory) {
  VXDynamicFilter dynamic;
  std::vector<size_t> seen;
  dynamic.setFilter(
      std::make_shared<VXFilter>(),
      VXDynamicFilter::makeCondition([&](const VXFilterDataArray& history, const VXFilterDataPtr&) {
        // Runs before the new sample is stored, so the first call sees 0 entries. The false answer
        // keeps the inner filter out, yet the dynamic filter's own history still grows.
        seen.push_back(history.size());
        return false;
      }));
  for (int i = 0; i < 3; ++i)
    dynamic.incrementalFilterData(sample(i, i));
  EXPECT_EQ(seen, (std::vector<size_t>{0, 1, 2}));
}

TEST(VXAdaptiveWindowFilterTest, WindowFollowsTheRelativeChange) {
  struct Case {
    float newValue;
    float last;
    int window;
  };
  // The change is measured against the new value: 16 after 10 gives 6 / 16 = 0.375 and window 7,
  // 20 after 10 gives 0.5 and already window 4. A change of 0.05 still keeps 12, while 0.1 gives
  // 7. Zero after zero counts as no change, zero after 10 as a large one.
  for (const Case& c : {Case{16, 10, 7}, Case{20, 10, 4}, Case{10.5f, 10, 12}, Case{0, 10, 4},
                        Case{0, 0, 12}, Case{3, 0, 4}, Case{10, 9.5f, 12}, Case{10, 9, 7}}) {
    EXPECT_EQ(VXAdaptiveWindowFilter::windowSizeForChange(c.newValue, c.last), c.window)
        << c.newValue << " after " << c.last;
  }
}

TEST(VXAdaptiveWindowFilterTest, ResizesTheWrappedFilterBeforeEachSample) {
  auto adaptive = std::make_shared<VXAdaptiveWindowFilter>();
  auto average = std::make_shared<VXAverageFilter>();
  average->setWindowType(VXFilterWindowTypeTime);
  // Wraps the average and also becomes its delegate, so the delegate slot of the average is taken.
  adaptive->setFilter(average);
  EXPECT_EQ(average->delegate(), adaptive);

  // Seeds the previous value: 16 after 10 changes by 0.375, hence the window of 7. The sample is
  // stored in the average, not in the adaptive filter.
  adaptive->setLastFilterData(sample(10, 0));
  auto result = adaptive->incrementalFilterData(sample(16, 1));
  EXPECT_EQ(average->windowSize(), 7);
  EXPECT_EQ(adaptive->lastFilterData(), result);
  EXPECT_EQ(average->history().size(), 1u);
  EXPECT_TRUE(adaptive->history().empty());

  adaptive->incrementalFilterData(sample(40, 2));  // last smoothed 16, c = 0.6
  EXPECT_EQ(average->windowSize(), 4);

  // Batch work goes to the wrapped filter with the window it last had.
  EXPECT_EQ(adaptive->filterDatas({sample(1, 10), sample(3, 11)})->value, 2.0);
  EXPECT_EQ(average->windowSize(), 4);

  adaptive->reset();  // does not reach the wrapped filter
  EXPECT_FALSE(average->history().empty());
}

TEST(SpeedChainTest, SmoothsAndLevelsTheSpeedOfEachFix) {
  // The speed smoothing of session recording: median 3 s, adaptive average, leveler.
  VXFilterChain chain;
  auto median = VXFilter::filterWithWindowSize<VXMedianFilter>(3);
  median->setWindowType(VXFilterWindowTypeTime);
  auto adaptive = std::make_shared<VXAdaptiveWindowFilter>();
  adaptive->setWindowType(VXFilterWindowTypeTime);
  auto average = std::make_shared<VXAverageFilter>();
  average->setWindowType(VXFilterWindowTypeTime);
  adaptive->setFilter(average);
  auto leveler = std::make_shared<VXLevelerFilter>();
  leveler->setValue(0.0);
  leveler->setPredicate(
      [](const VXFilterData& d) { return static_cast<float>(d.doubleValue()) < 0.5555556f; });
  chain.addFilter(median);
  chain.addFilter(adaptive);
  chain.addFilter(leveler);
  // Has to come after addFilter, which sets the memory back to input.
  leveler->setFilterMemory(VXFilterMemoryNone);

  std::vector<double> out;
  for (int t = 0; t < 6; ++t)
    out.push_back(*chain.processFilterData(sample(3.0, t))->value);
  EXPECT_EQ(out, (std::vector<double>(6, 3.0)));
  EXPECT_EQ(average->windowSize(), 12);                            // steady signal
  // The median window holds 3, 3, 3 and 0.2 (3 s to 6 s), whose median is still 3.
  EXPECT_EQ(chain.processFilterData(sample(0.2, 6))->value, 3.0);  // median rejects one outlier
  for (int t = 7; t < 30; ++t)
    chain.processFilterData(sample(0.2, t));
  // The last mixed median is 1.6 at 7 s, so by 30 s even a 12 s average holds nothing but medians
  // of 0.2. That is under the leveler's limit and becomes 0.
  EXPECT_EQ(chain.processFilterData(sample(0.2, 30))->value, 0.0);
  EXPECT_TRUE(leveler->history().empty());
}

}  // namespace
