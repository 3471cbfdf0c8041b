/*
 * Checks how a stream of timed speeds turns into a paused or moving verdict. Samples go in one at
 * a time, directly or through a chain, and the tests read the verdict back after chosen fixes. A
 * pause needs the warm-up to be over, a standing spell as long as the guard interval, enough
 * standing fixes and a short enough gap since the previous fix; a resume needs a moving spell of
 * the guard interval. The filter carries these spells from sample to sample, so the order of the
 * fixes in a test matters.
 */
#include "src/framework/filters/auto_pause_filter.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "src/framework/filters/filter_chain.h"

namespace {

constexpr double kPauseT0 = 1700000000.0;

// Seconds are relative to kPauseT0, and speed is in metres per second, the unit of the threshold
// it is compared with.
VXFilterDataPtr fix(double speed, double seconds) {
  return VXFilterData::filterDataWithValue(speed, platform::Date(kPauseT0 + seconds));
}

// Configured as session recording configures its filter.
std::shared_ptr<VXAutoPauseFilter> sessionFilter() {
  auto filter = std::make_shared<VXAutoPauseFilter>();
  filter->setWarmupTimeInSeconds(10);
  filter->setSpeedThresholdInMPS(0.5555555820465088);
  filter->setGuardIntervalInSeconds(4);
  filter->setAutoPauseActivationEnabled(true);
  // Works as an upper limit on the gap between two fixes: standing fixes 5 s apart do not pause,
  // while one that follows after 2 s can.
  filter->setMinimumTimeIntervalBetweenFilterDatasInSeconds(3);
  filter->setFilterDataCountLevel(2);
  return filter;
}

TEST(VXAutoPauseFilterTest, InitialValues) {
  VXAutoPauseFilter filter;
  EXPECT_FALSE(filter.isAutopause());
  EXPECT_TRUE(filter.isAutoPauseActivationEnabled());
  // The largest finite double, so with the default no gap between fixes is long enough to hold a
  // pause back.
  EXPECT_EQ(filter.minimumTimeIntervalBetweenFilterDatasInSeconds(), 1.7976931348623157e308);
  EXPECT_EQ(filter.guardIntervalInSeconds(), 0);
  EXPECT_EQ(filter.filterDataCountLevel(), 0);
}

// A standing first sample does not open a standing spell: it becomes both first and last and comes
// back as the same object. A null sample returns null and leaves the last one in place.
TEST(VXAutoPauseFilterTest, FirstSampleOnlyRecordsItself) {
  VXAutoPauseFilter filter;
  auto first = fix(0, 0);
  EXPECT_EQ(filter.incrementalFilterData(first), first);
  EXPECT_EQ(filter.firstFilterData(), first);
  EXPECT_EQ(filter.lastFilterData(), first);
  EXPECT_EQ(filter.firstNonMovingFilterData(), nullptr);
  EXPECT_FALSE(filter.isAutopause());
  EXPECT_EQ(filter.incrementalFilterData(nullptr), nullptr);
  EXPECT_EQ(filter.lastFilterData(), first);
}

TEST(VXAutoPauseFilterTest, WarmupForcesMoving) {
  auto filter = sessionFilter();
  filter->incrementalFilterData(fix(3, 0));
  filter->setAutopause(true);
  // 5 s after the first sample is inside the 10 s warm-up, so the verdict set by hand is
  // overwritten with moving, and this standing fix does not start a spell.
  filter->incrementalFilterData(fix(0, 5));
  EXPECT_FALSE(filter->isAutopause());
  EXPECT_EQ(filter->firstNonMovingFilterData(), nullptr);
}

// The worked timeline: moving until 19 s, then standing fixes once a second.
TEST(VXAutoPauseFilterTest, PausesAfterFourSecondsStandingAtOneSecondFixes) {
  auto filter = sessionFilter();
  VXFilterChain chain;
  chain.addFilter(filter);
  // Must follow addFilter, which sets the memory back to input; otherwise the history checked at
  // the end would fill up.
  filter->setFilterMemory(VXFilterMemoryNone);
  for (int t = 0; t <= 19; ++t)
    chain.processFilterData(fix(3, t));
  struct Step {
    int t;
    int count;
    bool paused;
  };
  // The spell starts at 20 s, whose fix already counts as 1. At 23 s the count is past the level
  // of 2 but the spell is 3 s long; at 24 s it reaches the guard of 4 s and the pause comes.
  for (const Step& s : {Step{20, 1, false}, Step{21, 2, false}, Step{22, 3, false},
                        Step{23, 4, false}, Step{24, 5, true}}) {
    chain.processFilterData(fix(0, s.t));
    EXPECT_EQ(filter->filterDataBelowLevelCount(), s.count) << "at " << s.t;
    EXPECT_EQ(filter->isAutopause(), s.paused) << "at " << s.t;
  }
  EXPECT_TRUE(filter->history().empty());
}

TEST(VXAutoPauseFilterTest, NoPauseWhileFixesAreFiveSecondsApart) {
  auto filter = sessionFilter();
  for (int t = 0; t <= 15; t += 5)
    filter->incrementalFilterData(fix(3, t));
  // By 60 s the spell is 40 s long with 9 standing fixes, so the 5 s gap alone keeps the filter
  // from pausing.
  for (int t = 20; t <= 60; t += 5) {
    filter->incrementalFilterData(fix(0, t));
    EXPECT_FALSE(filter->isAutopause()) << "at " << t;
  }
  filter->incrementalFilterData(fix(0, 62));  // 2 s gap: now it pauses
  EXPECT_TRUE(filter->isAutopause());
}

TEST(VXAutoPauseFilterTest, ResumesAfterFourSecondsMoving) {
  auto filter = sessionFilter();
  for (int t = 0; t <= 19; ++t)
    filter->incrementalFilterData(fix(3, t));
  for (int t = 20; t < 100; ++t)
    filter->incrementalFilterData(fix(0, t));
  ASSERT_TRUE(filter->isAutopause());
  // The moving spell starts at 100 s; 103 s is 3 s into it, and 104 s reaches the 4 s guard.
  for (int t = 100; t <= 103; ++t) {
    filter->incrementalFilterData(fix(3, t));
    EXPECT_TRUE(filter->isAutopause()) << "at " << t;
  }
  filter->incrementalFilterData(fix(3, 104));
  EXPECT_FALSE(filter->isAutopause());
}

TEST(VXAutoPauseFilterTest, StandingFixRestartsTheMovingSpell) {
  auto filter = sessionFilter();
  for (int t = 0; t <= 19; ++t)
    filter->incrementalFilterData(fix(3, t));
  for (int t = 20; t < 100; ++t)
    filter->incrementalFilterData(fix(0, t));
  filter->incrementalFilterData(fix(3, 100));
  filter->incrementalFilterData(fix(3, 101));
  // Ends the moving spell begun at 100 s, which would have resumed at 104 s. The next one starts
  // at 103 s and so resumes at 107 s.
  filter->incrementalFilterData(fix(0, 102));
  for (int t = 103; t <= 106; ++t) {
    filter->incrementalFilterData(fix(3, t));
    EXPECT_TRUE(filter->isAutopause()) << "at " << t;
  }
  filter->incrementalFilterData(fix(3, 107));
  EXPECT_FALSE(filter->isAutopause());
}

TEST(VXAutoPauseFilterTest, ThresholdSpeedCountsAsStanding) {
  VXAutoPauseFilter filter;
  filter.setSpeedThresholdInMPS(1.0);
  filter.setFilterDataCountLevel(1);
  filter.incrementalFilterData(fix(5, 0));
  filter.incrementalFilterData(fix(5, 1));
  filter.incrementalFilterData(fix(1.0, 2));  // guard 0, count 1: pauses at once
  EXPECT_TRUE(filter.isAutopause());
  filter.incrementalFilterData(fix(1.01, 3));  // and the first moving fix resumes
  EXPECT_FALSE(filter.isAutopause());
}

TEST(VXAutoPauseFilterTest, ResetKeepsTheWarmupOver) {
  auto filter = sessionFilter();
  for (int t = 0; t <= 19; ++t)
    filter->incrementalFilterData(fix(3, t));
  for (int t = 20; t <= 24; ++t)
    filter->incrementalFilterData(fix(0, t));
  ASSERT_TRUE(filter->isAutopause());
  auto first = filter->firstFilterData();
  // Clears the verdict and the last sample but keeps the first, from which the warm-up is
  // measured: 25 s is already past 10 s.
  filter->reset();
  EXPECT_FALSE(filter->isAutopause());
  EXPECT_EQ(filter->firstFilterData(), first);
  EXPECT_EQ(filter->lastFilterData(), nullptr);
  // No warm-up again: a standing spell pauses after the guard interval. Right
  // after the reset the gap is measured from the reference date, so the first
  // sample cannot pause.
  for (int t = 25; t <= 29; ++t)
    filter->incrementalFilterData(fix(0, t));
  EXPECT_TRUE(filter->isAutopause());
}

TEST(VXAutoPauseFilterTest, DisabledActivationFreezesTheVerdict) {
  auto filter = sessionFilter();
  for (int t = 0; t <= 19; ++t)
    filter->incrementalFilterData(fix(3, t));
  filter->incrementalFilterData(fix(0, 20));  // standing spell begins, count 1
  filter->setAutoPauseActivationEnabled(false);
  // Fixes are still tracked while activation is off: if the last sample had stayed at 20 s, the
  // gap at 61 s would be 41 s, over the limit of 3 s, and would block the pause.
  for (int t = 21; t <= 60; ++t)
    filter->incrementalFilterData(fix(0, t));
  EXPECT_FALSE(filter->isAutopause());
  filter->setAutoPauseActivationEnabled(true);
  filter->incrementalFilterData(fix(0, 61));  // the spell from 20 s still counts
  EXPECT_TRUE(filter->isAutopause());
  // Switching off freezes a pause as well: moving fixes over 28 s do not resume.
  filter->setAutoPauseActivationEnabled(false);
  for (int t = 62; t <= 90; ++t)
    filter->incrementalFilterData(fix(5, t));
  EXPECT_TRUE(filter->isAutopause());
}

// The refused batch leaves no trace: neither the history nor the first sample is set.
TEST(VXAutoPauseFilterTest, BatchProcessingIsNotSupported) {
  VXAutoPauseFilter filter;
  EXPECT_EQ(filter.filterDatas({fix(0, 0), fix(0, 1)}), nullptr);
  EXPECT_TRUE(filter.history().empty());
  EXPECT_EQ(filter.firstFilterData(), nullptr);
}

TEST(VXAutoPauseFilterTest, OutOfOrderSamplesMeasureAbsoluteTime) {
  VXAutoPauseFilter filter;
  filter.setGuardIntervalInSeconds(4);
  filter.setFilterDataCountLevel(2);
  filter.incrementalFilterData(fix(3, 100));
  filter.incrementalFilterData(fix(0, 100));
  // With a signed difference the spell would be -5 s long and miss the guard of 4 s.
  filter.incrementalFilterData(fix(0, 95));  // 5 s earlier still spans 5 s
  EXPECT_TRUE(filter.isAutopause());
}

}  // namespace
