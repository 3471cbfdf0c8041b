/*
 * Pins down the base behaviour that the other filters build on: the sample type, the history with
 * its memory modes and windows, the delegate, and the chain. For a single sample the filter
 * notifies the delegate, lets it take over the result or computes it itself, stores input or
 * output by memory mode, reports the result and then trims the history. A batch skips the
 * delegate. A chain gives each filter its own copy, so changing one object does not reach another
 * filter's history.
 */
#include "src/framework/filters/filter.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "src/framework/filters/filter_chain.h"
#include "tests/src/framework/filters/filter_samples.h"

namespace {

using filter_samples::sample;

// Gives offsets in seconds from the same base that sample() adds, so the expected lists can use
// small numbers. Each sample must have a timestamp.
std::vector<double> times(const VXFilterDataArray& datas) {
  std::vector<double> out;
  for (const auto& d : datas)
    out.push_back(d->timestamp->secondsSince1970 - 1700000000.0);
  return out;
}

std::vector<double> values(const VXFilterDataArray& datas) {
  std::vector<double> out;
  for (const auto& d : datas)
    out.push_back(d->doubleValue());
  return out;
}

// Doubles every value, to tell results from inputs.
class DoublingFilter : public VXFilter {
 public:
  // Replaces only the computation and passes the timestamp on, so a time window can work on stored
  // outputs too. The data is dereferenced and must not be null.
  VXFilterDataPtr main(const VXFilterDataPtr& data) override {
    return VXFilterData::filterDataWithValue(data->doubleValue() * 2, data->timestamp);
  }
};

TEST(VXFilterDataTest, CopiesAndComparesByValue) {
  auto a = sample(2, 1);
  auto b = a->copy();
  EXPECT_NE(a.get(), b.get());
  EXPECT_EQ(b->value, a->value);
  EXPECT_EQ(b->timestamp, a->timestamp);
  EXPECT_EQ(sample(1, 9)->compare(*sample(2, 0)), std::weak_ordering::less);
  // Time plays no part in the comparison: 9 s and 0 s are equivalent when the values match.
  EXPECT_EQ(sample(2, 9)->compare(*sample(2, 0)), std::weak_ordering::equivalent);
  EXPECT_EQ(VXFilterData::filterDataWithIntegerValue(7)->value, 7.0);
  EXPECT_FALSE(VXFilterData::filterData()->value.has_value());
  EXPECT_FALSE(VXFilterData::filterData()->timestamp.has_value());
}

TEST(VXFilterTest, NewFilterKeepsEveryInput) {
  VXFilter filter;
  EXPECT_EQ(filter.windowType(), VXFilterWindowTypeCount);
  EXPECT_EQ(filter.filterMemory(), VXFilterMemoryInput);
  // For a count window -1 means no limit, so all 1000 samples below stay.
  EXPECT_EQ(filter.windowSize(), -1);
  for (int i = 0; i < 1000; ++i)
    filter.incrementalFilterData(sample(i, i));
  EXPECT_EQ(filter.history().size(), 1000u);
  // Empties the history and leaves the window size as configured.
  filter.reset();
  EXPECT_TRUE(filter.history().empty());
  EXPECT_EQ(filter.windowSize(), -1);
}

TEST(VXFilterTest, CountWindowPerMemoryMode) {
  struct Case {
    int memory;
    std::vector<double> expected;
  };
  // Input memory stores 1 to 4 and keeps the last three; output memory stores 2, 4, 6, 8 and keeps
  // 4, 6, 8. The unnamed mode 7 stores nothing, just like none.
  for (const Case& c : {Case{VXFilterMemoryInput, {2, 3, 4}}, Case{VXFilterMemoryOutput, {4, 6, 8}},
                        Case{VXFilterMemoryNone, {}}, Case{7, {}}}) {
    auto filter = VXFilter::filterWithWindowSize<DoublingFilter>(3);
    filter->setFilterMemory(c.memory);
    for (int i = 1; i <= 4; ++i)
      filter->incrementalFilterData(sample(i, i));
    EXPECT_EQ(values(filter->history()), c.expected) << "memory " << c.memory;
  }
}

TEST(VXFilterTest, InputMemoryKeepsTheObjectsPassedIn) {
  VXFilter filter;
  auto a = sample(1, 0);
  // The history shares the caller's object instead of copying it, so a later change to the sample
  // would show in the history. The base filter also returns that same object.
  EXPECT_EQ(filter.incrementalFilterData(a), a);
  ASSERT_EQ(filter.history().size(), 1u);
  EXPECT_EQ(filter.history()[0], a);
  EXPECT_EQ(filter.incrementalFilterData(nullptr), nullptr);
  EXPECT_EQ(filter.history().size(), 1u);
}

TEST(VXFilterTest, CountWindowOfZeroIsEmpty) {
  auto filter = VXFilter::filterWithWindowSize(0);
  // Unlike -1, a size of 0 is a real limit, and no sample fits in it.
  EXPECT_TRUE(filter->trimmedArrayWithinWindowSize({sample(1, 0), sample(2, 1)}).empty());
  filter->setWindowType(99);  // unnamed type: no trimming at all
  EXPECT_EQ(filter->trimmedArrayWithinWindowSize({sample(1, 0), sample(2, 1)}).size(), 2u);
}

TEST(VXFilterTest, TimeWindowKeepsSamplesUpToTheWindowOlderThanTheNewest) {
  auto filter = VXFilter::filterWithWindowSize(5);
  filter->setWindowType(VXFilterWindowTypeTime);
  for (double t : {0, 3, 5, 6})
    filter->incrementalFilterData(sample(t, t));
  // The newest sample is at 6 s, so the 5 s window starts at 1 s and drops the one at 0 s.
  EXPECT_EQ(times(filter->history()), (std::vector<double>{3, 5, 6}));
  // Now the window starts at 3 s, and the sample exactly 5 s old is kept: the edge is inclusive.
  filter->incrementalFilterData(sample(8, 8));
  EXPECT_EQ(times(filter->history()), (std::vector<double>{3, 5, 6, 8}));
}

TEST(VXFilterTest, TimeWindowSortsByTime) {
  auto filter = VXFilter::filterWithWindowSize(60);
  filter->setWindowType(VXFilterWindowTypeTime);
  // Trimming by time also reorders the history, so an index into it does not tell the order of
  // arrival.
  for (double t : {10, 8, 9})
    filter->incrementalFilterData(sample(t, t));
  EXPECT_EQ(times(filter->history()), (std::vector<double>{8, 9, 10}));
}

TEST(VXFilterTest, TimeWindowOfMinusOneKeepsOnlyTheNewest) {
  VXFilter filter;
  filter.setWindowType(VXFilterWindowTypeTime);
  // -1 lifts the limit for counts but not for time: the sample at 3 s pushes out the older ones,
  // both samples at 2 s included.
  for (double t : {1, 2, 2, 3})
    filter.incrementalFilterData(sample(t, t));
  EXPECT_EQ(times(filter.history()), (std::vector<double>{3}));
  EXPECT_TRUE(filter.trimmedArrayWithinWindowSize({}).empty());
}

TEST(VXFilterTest, WindowSizeBelowMinusOneIsRefused) {
  VXFilter filter;
  EXPECT_TRUE(filter.setWindowSize(4).ok());
  EXPECT_TRUE(filter.setWindowSize(-1).ok());
  // A refused size comes back as an error status and leaves the previous size, here -1, in place.
  auto status = filter.setWindowSize(-2);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().domain, "NSInvalidArgumentException");
  EXPECT_EQ(status.error().localizedDescription(), "Filter window size can't be -2.");
  EXPECT_EQ(filter.windowSize(), -1);
  // The factory returns a pointer and no status, so a refused size gives null, which the caller
  // has to check for.
  EXPECT_EQ(VXFilter::filterWithWindowSize(-5), nullptr);
}

// Logs the calls in order and imitates a delegate whose methods are optional: the two implements
// flags decide whether it acts as if it had the method. From processFilterData, std::nullopt means
// that nothing was supplied, and the filter then does its own work.
struct RecordingDelegate : VXFilterDelegate {
  bool implementsCan = false;
  bool answer = false;
  bool implementsProcess = false;
  VXFilterDataPtr supplied = VXFilterData::filterDataWithIntegerValue(42);
  std::vector<std::string> calls;

  void filterWillProcessFilterData(VXFilter&, const VXFilterDataPtr&) override {
    calls.push_back("will");
  }
  bool canProcessFilterData(const VXFilterDataPtr&, VXFilter&) override {
    calls.push_back("can");
    return implementsCan && answer;
  }
  std::optional<VXFilterDataPtr> processFilterData(const VXFilterDataPtr&, VXFilter&) override {
    if (!implementsProcess)
      return std::nullopt;
    calls.push_back("process");
    return supplied;
  }
  void filterDidProcessFilterDataWithResultFilterData(VXFilter& filter,
                                                      const VXFilterDataPtr&,
                                                      const VXFilterDataPtr&) override {
    // The history is updated but not trimmed yet.
    calls.push_back("did:" + std::to_string(filter.history().size()));
  }
};

TEST(VXFilterTest, DelegateMayTakeOverTheResult) {
  auto delegate = std::make_shared<RecordingDelegate>();
  delegate->implementsCan = true;
  delegate->answer = true;
  delegate->implementsProcess = true;
  // Window 1 with output memory: the supplied object is stored once per sample, and after trimming
  // the history holds it once.
  auto filter = VXFilter::filterWithWindowSize<DoublingFilter>(1);
  filter->setFilterMemory(VXFilterMemoryOutput);
  filter->setDelegate(delegate);
  filter->incrementalFilterData(sample(1, 0));
  auto result = filter->incrementalFilterData(sample(1, 1));
  EXPECT_EQ(result, delegate->supplied);
  EXPECT_EQ(filter->history(), VXFilterDataArray{delegate->supplied});
  // One sample gives will, can, process, did, in that order. The did:2 of the second round shows
  // that the last callback comes after storing but before the history is trimmed to 1.
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"will", "can", "process", "did:1", "will",
                                                       "can", "process", "did:2"}));
}

TEST(VXFilterTest, DelegateWithoutBothMethodsLeavesTheWorkToTheFilter) {
  auto delegate = std::make_shared<RecordingDelegate>();
  delegate->implementsProcess = true;  // but cannot answer "can process"
  DoublingFilter filter;
  filter.setDelegate(delegate);
  // The delegate answers no to the first question, so the filter doubles 3 itself.
  EXPECT_EQ(filter.incrementalFilterData(sample(3, 0))->value, 6.0);

  delegate->implementsProcess = false;  // answers yes, but supplies nothing
  delegate->implementsCan = delegate->answer = true;
  // A yes followed by std::nullopt falls back to the filter's own result, 4 * 2 = 8.
  EXPECT_EQ(filter.incrementalFilterData(sample(4, 0))->value, 8.0);

  filter.filterDatas({sample(1, 0)});
  // The test holds the owning pointer and the filter does not keep the delegate alive, so whoever
  // sets a delegate must hold on to it for as long as it is needed.
  delegate.reset();  // a vanished delegate is simply not called
  EXPECT_EQ(filter.incrementalFilterData(sample(5, 0))->value, 10.0);
}

TEST(VXFilterTest, BatchProcessingNeverCallsTheDelegate) {
  auto delegate = std::make_shared<RecordingDelegate>();
  VXFilter filter;
  filter.setDelegate(delegate);
  auto last = sample(3, 2);
  // The plain filter's batch result is the last sample, returned as the same object.
  EXPECT_EQ(filter.filterDatas({sample(1, 0), sample(2, 1), last}), last);
  EXPECT_TRUE(delegate->calls.empty());
  EXPECT_EQ(filter.history().size(), 3u);
  EXPECT_EQ(filter.mainArray({}), nullptr);
}

TEST(VXFilterChainTest, EachFilterWorksOnItsOwnCopy) {
  VXFilterChain chain;
  auto first = std::make_shared<VXFilter>();
  auto second = std::make_shared<VXFilter>();
  // addFilter overwrites this with input memory, so another mode has to be set after the filter
  // has joined the chain.
  first->setFilterMemory(VXFilterMemoryOutput);
  chain.addFilter(first);
  chain.addFilter(second);
  EXPECT_EQ(first->filterMemory(), VXFilterMemoryInput);

  auto input = sample(5, 0);
  auto result = chain.processFilterData(input);
  ASSERT_EQ(first->history().size(), 1u);
  ASSERT_EQ(second->history().size(), 1u);
  EXPECT_NE(first->history()[0], input);
  EXPECT_NE(second->history()[0], first->history()[0]);
  // The result is the very object in the second filter's history, so a caller who changes it
  // changes that history too.
  EXPECT_EQ(result, second->history()[0]);
  result->value = 99;  // the second filter's copy; the first's history is untouched
  EXPECT_EQ(first->history()[0]->value, 5.0);
  EXPECT_EQ(input->value, 5.0);
}

// Collects the final results, one entry for each finished run of the chain.
struct ChainObserver : VXFilterChainDelegate {
  std::vector<VXFilterDataPtr> results;
  void filterChainDidFinishProcessingWithResultFilterData(VXFilterChain&,
                                                          const VXFilterDataPtr& r) override {
    results.push_back(r);
  }
};

TEST(VXFilterChainTest, EmptyChainReturnsTheVeryObjectAndTellsTheDelegate) {
  VXFilterChain chain;
  auto observer = std::make_shared<ChainObserver>();
  chain.setDelegate(observer);
  auto input = sample(1, 0);
  // Without filters no copy is made and the input goes straight through, yet the delegate is still
  // told once.
  EXPECT_EQ(chain.processFilterData(input), input);
  EXPECT_EQ(observer->results, VXFilterDataArray{input});
  // Adding or removing null is ignored and leaves the chain empty.
  chain.addFilter(nullptr);
  chain.removeFilter(nullptr);
  EXPECT_TRUE(chain.filterChain().empty());
}

TEST(VXFilterChainTest, RemovesAndResetsFilters) {
  VXFilterChain chain;
  auto a = std::make_shared<VXFilter>();
  auto b = std::make_shared<DoublingFilter>();
  chain.addFilter(a);
  chain.addFilter(b);
  // The first filter passes 2 on and the second doubles it to 4; once the second is removed, the
  // same input stays 2.
  EXPECT_EQ(chain.processFilterData(sample(2, 0))->value, 4.0);
  // Clears the histories but leaves both filters in the chain.
  chain.resetFilters();
  EXPECT_TRUE(a->history().empty());
  EXPECT_TRUE(b->history().empty());
  chain.removeFilter(b);
  EXPECT_EQ(chain.filterChain().size(), 1u);
  EXPECT_EQ(chain.processFilterData(sample(2, 0))->value, 2.0);
}

}  // namespace
