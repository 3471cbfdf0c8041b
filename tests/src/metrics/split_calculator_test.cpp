/*
 * Feeds hand-written fixes to a split calculator and checks where it cuts a run into splits by
 * distance or by time. The early tests pass locations in memory one by one, then read the finished
 * splits from the model and the running one from the calculator. The later ones store a session in
 * the database and let the calculator walk it. Distances and durations of the fixes are running
 * totals since the session start, so an expected split is the difference of two totals.
 */
#include "src/metrics/splits/vx_split_calculator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/metrics/splits/vx_split_calculations.h"
#include "tests/src/metrics/split_fixture.h"

namespace kv::test {
namespace {

// The overall values are totals at the end of the split, while splitDistance covers the split
// alone: the second 100 m split has 200 and 100.
struct ExpectedSplit {
  float overallDistance;
  std::int32_t overallDuration;
  float splitDistance;
  std::int64_t startIndex, endIndex;
};

// Feeds the fixes as a stored session is walked: each with the next one, the last marked.
void feed(VXSplitCalculator& calculator, const std::vector<SplitFix>& fixes, bool markLast) {
  // All locations are built before the first call, because a call also gets the following one. The
  // vector keeps them alive while the raw pointer to the next one is in use.
  std::vector<std::shared_ptr<VXTraceLocation>> locations;
  for (const auto& fix : fixes)
    locations.push_back(splitLocation(fix));
  // k starts at 0 in each call of this helper, so a second feed into the same calculator numbers
  // its fixes from 0 again.
  for (std::size_t k = 0; k < locations.size(); ++k)
    calculator.calculateSplitWithNewLocation(
        locations[k], k + 1 < locations.size() ? locations[k + 1].get() : nullptr,
        static_cast<std::int64_t>(k), markLast && k + 1 == locations.size());
}

// A distance split waits out a standstill: with fixes at 100 m from 100 to 120 s it ends at 120 s
// and index 4. A duration split can fall inside one: 60 s lies between the fixes at 50 and 70 s,
// both at 100 m, so it ends at 100 m.
TEST(SplitCalculator, CutsSplitsAsTheLocationsArrive) {
  struct Case {
    const char* name;
    // 0 cuts by distance with the value in metres, 1 by duration with the value in milliseconds.
    unsigned type;
    float value;
    std::vector<SplitFix> fixes;
    bool markLast;
    std::vector<ExpectedSplit> splits;
    // False when the last fix fed has just cut a split, true once a further fix lands inside the
    // next one.
    bool hasCurrentSplit;
  };
  // In the first case the 100 m boundary lies 40 m into the 70 m between the fixes at 60 and 130
  // m, so its time is 60000 + 70000 * 40 / 70 = 100000 ms. The end index is that of the later fix,
  // 2, and the next split starts there. The remaining 50 m become a split because the last fix is
  // marked; the second case also has 50 m left, but without the mark they are not cut.
  const std::vector<Case> cases = {
      {"interpolated, final partial split",
       0,
       100,
       {{0, 0}, {60, 60000}, {130, 130000}, {250, 250000}},
       true,
       {{100, 100000, 100, 0, 2}, {200, 200000, 100, 2, 3}, {250, 250000, 50, 3, 3}},
       false},
      {"three splits in one step",
       0,
       100,
       {{40, 40000}, {350, 350000}},
       false,
       {{100, 100000, 100, 0, 1}, {200, 200000, 100, 1, 1}, {300, 300000, 100, 1, 1}},
       false},
      {"exact boundary uses the location",
       0,
       100,
       {{0, 0}, {100, 50000}, {150, 75000}},
       false,
       {{100, 50000, 100, 0, 1}},
       true},
      {"standstill at the boundary ends on its last fix",
       0,
       100,
       {{0, 0}, {95, 95000}, {100, 100000}, {100, 110000}, {100, 120000}, {120, 140000}},
       false,
       {{100, 120000, 100, 0, 4}},
       true},
      {"60 s splits across a standstill",
       1,
       60000,
       {{0, 0}, {100, 50000}, {100, 70000}, {200, 100000}},
       true,
       {{100, 60000, 100, 0, 2}, {200, 100000, 100, 2, 3}},
       false},
      {"repeated duration ignored", 0, 100, {{0, 0}, {50, 10000}, {60, 10000}}, false, {}, true},
      {"type 2 cuts nothing", 2, 100, {{0, 0}, {150, 100000}, {300, 200000}}, true, {}, false},
      {"no size cuts nothing", 0, 0, {{0, 0}, {150, 100000}}, true, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto calculator = std::make_shared<VXSplitCalculator>(c.value, c.type);
    feed(*calculator, c.fixes, c.markLast);
    const auto& items = calculator->model()->splitItems;
    // Fatal on purpose: with a different count the loop below could read past the end of c.splits.
    // It ends the whole test, so the cases after a failing one do not run.
    ASSERT_EQ(items.size(), c.splits.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_FLOAT_EQ(items[i]->overallDistance, c.splits[i].overallDistance);
      EXPECT_EQ(items[i]->overallDuration, c.splits[i].overallDuration);
      EXPECT_FLOAT_EQ(items[i]->splitDistance, c.splits[i].splitDistance);
      EXPECT_EQ(items[i]->startGpsTraceIndex, c.splits[i].startIndex);
      EXPECT_EQ(items[i]->endGpsTraceIndex, c.splits[i].endIndex);
    }
    EXPECT_EQ(calculator->currentSplitItem() != nullptr, c.hasCurrentSplit);
  }
}

TEST(SplitCalculator, SplitPointsAndTheRunningSplit) {
  // Duration split inside a standstill: the position lies between the two fixes.
  VXSplitCalculator byTime(60000, 1);
  // The 60 s boundary is halfway from 50 to 70 s, so the latitude is 1.0 + (2.0 - 1.0) * 10 / 20 =
  // 1.5, although the distance stands still.
  feed(byTime,
       {{0, 0, 100, 0, 0, 1.0f}, {100, 50000, 100, 0, 0, 1.0f}, {100, 70000, 100, 0, 0, 2.0f}},
       false);
  ASSERT_EQ(byTime.model()->splitItems.size(), 1u);
  const auto& point = *byTime.model()->splitItems[0]->referenceLocation;
  EXPECT_NEAR(point.latitude(), 1.5f, 1e-6);
  EXPECT_EQ(point.unixTimestamp(), kSplitSessionStart + 60000);

  // A fix on the boundary is the split point itself; the running split follows the next fix.
  VXSplitCalculator byDistance;
  // Kept in variables because the checks below compare pointers: the calculator has to hand back
  // these very objects, not equal ones.
  auto first = splitLocation({0, 0});
  auto onBoundary = splitLocation({100, 50000});
  byDistance.calculateSplitWithNewLocation(first, 0, false);
  EXPECT_EQ(byDistance.lastLocation(), first);
  EXPECT_EQ(byDistance.currentSplitItem(), nullptr);  // the first fix only starts
  byDistance.calculateSplitWithNewLocation(onBoundary, 1, false);
  EXPECT_EQ(byDistance.model()->splitItems[0]->referenceLocation, onBoundary);
  byDistance.calculateSplitWithNewLocation(splitLocation({130, 65000}), 2, false);
  ASSERT_NE(byDistance.currentSplitItem(), nullptr);
  // Counted from the boundary fix: 130 - 100 = 30 m and 65000 - 50000 = 15000 ms, starting at its
  // index 1.
  EXPECT_FLOAT_EQ(byDistance.currentSplitItem()->splitDistance, 30);
  EXPECT_EQ(byDistance.currentSplitItem()->splitDuration, 15000);
  EXPECT_EQ(byDistance.currentSplitItem()->startGpsTraceIndex, 1);

  // Nothing for a missing location or a negative index.
  byDistance.calculateSplitWithNewLocation(nullptr, 3, true);
  // If it were taken, 400 m would close more splits at 200, 300 and 400 m, so the unchanged count
  // proves that the index was refused.
  byDistance.calculateSplitWithNewLocation(splitLocation({400, 90000}), -1, true);
  EXPECT_EQ(byDistance.model()->splitItems.size(), 1u);
}

TEST(SplitCalculator, EqualTimesOrDistancesNeverMakeNaNSplitPoints) {
  // A session resumed beyond the first boundary: the first two fixes share the distance.
  VXSplitCalculator byDistance;
  // The 100 m boundary lies before both fixes, and the distance between them is 0, so a plain
  // interpolation would divide by zero.
  feed(byDistance, {{150, 10000}, {150, 20000}}, true);
  // Two fixes at the same session time, the second marked last.
  VXSplitCalculator byTime(60000, 1);
  feed(byTime, {{0, 130000}, {300, 130000}}, true);
  for (const auto* calculator : {&byDistance, &byTime}) {
    // Without a split the loop below would check nothing and still pass.
    ASSERT_FALSE(calculator->model()->splitItems.empty());
    for (const auto& item : calculator->model()->splitItems) {
      const auto& p = *item->referenceLocation;
      EXPECT_TRUE(std::isfinite(p.sessionDistance()) && std::isfinite(p.latitude()) &&
                  std::isfinite(p.sessionElevationGain()))
          << item->description();
      // An integer cannot hold NaN, and converting NaN to one is undefined, so these fields are
      // checked by range instead.
      EXPECT_GE(p.sessionDuration(), 0);
      EXPECT_GE(p.unixTimestamp(), kSplitSessionStart);
    }
  }
  // With no span to interpolate over, the split point takes its other value from the later fix:
  // 20000 ms here and 300 m in the duration run.
  EXPECT_EQ(byDistance.model()->splitItems[0]->referenceLocation->sessionDuration(), 20000);
  EXPECT_FLOAT_EQ(byTime.model()->splitItems[0]->referenceLocation->sessionDistance(), 300);
}

TEST(SplitCalculator, PostsTheRunningSplitAndNewSplits) {
  platform::RunLoop::main().runUntilIdle();  // nothing left over from other tests
  std::vector<std::string> posted;
  std::vector<platform::ObserverToken> tokens;
  // The sender is null because the calculator is created further down. The name is copied into the
  // lambda since the loop variable ends with each pass.
  for (const char* name : {kSplitCalculatorCurrentSplitUpdated, kSplitCalculatorNewSplitAvailable})
    tokens.push_back(platform::NotificationCenter::defaultCenter().addObserver(
        name, nullptr, [&posted, name](const platform::Notification& n) {
          // A payload that is not a split item is recorded as -1, so it shows up in the comparison
          // instead of crashing the observer.
          auto item = notifications::userObject(n).asObjectOf<VXSplitItem>();
          posted.push_back(std::string(name) + " " +
                           std::to_string(item ? static_cast<int>(item->overallDistance) : -1));
        }));
  auto calculator = std::make_shared<VXSplitCalculator>(100.0f, 0u);
  feed(*calculator, {{0, 0}, {50, 25000}}, false);
  EXPECT_TRUE(posted.empty());  // off by default
  calculator->setEnableNotifications(true);
  // The fix at 150 m cuts the 100 m split and leaves no running split to post. The fix at 180 m
  // opens one, and its post overtakes the one for the earlier cut.
  feed(*calculator, {{150, 75000}, {180, 90000}}, false);
  // The running split is posted at once, the new split later from the main queue.
  EXPECT_EQ(posted, std::vector<std::string>{"kSplitCalculatorCurrentSplitUpdated 180"});
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(posted.back(), "kSplitCalculatorNewSplitAvailable 100");
}

TEST(SplitCalculator, CalculationsNeedTheirDependenciesFirst) {
  VXSplitCalculator calculator;
  // Grade is named twice, before and after the elevation calculation it depends on. Three
  // calculations remain with grade last, so the early mention did not win its place and the repeat
  // did not add a second one.
  calculator.addCalculations({VXSplitCalculationClass::of<VXGradeSplitCalculation>(),
                              VXSplitCalculationClass::of<VXSpeedAndPaceSplitCalculation>(),
                              VXSplitCalculationClass::of<VXElevationSplitCalculation>(),
                              VXSplitCalculationClass::of<VXGradeSplitCalculation>()});
  ASSERT_EQ(calculator.calculations().size(), 3u);
  EXPECT_EQ(calculator.calculations()[0]->className(), "VXSpeedAndPaceSplitCalculation");
  EXPECT_EQ(calculator.calculations()[2]->className(), "VXGradeSplitCalculation");
}

class StoredSessionSplits : public SplitSessionTest {};

// 2.5 m/s with a climb of 1 m per 10 m, 1 fix per 4 s.
std::vector<SplitFix> steadyRun(int fixes) {
  std::vector<SplitFix> out;
  for (int i = 0; i < fixes; ++i) {
    const float d = 10.0f * static_cast<float>(i);
    // Height and gain rise together and the loss stays 0. Fix 15, for example, is at 150 m, 60 s,
    // 115 m of height and 15 m of gain.
    out.push_back({d, 4000 * i, 100 + d / 10, d / 10, 0});
  }
  return out;
}

TEST_F(StoredSessionSplits, RecoveryEqualsTheFullRunLessTheLastSplit) {
  // The results must not depend on whether the fixes are still database rows or already in a trace
  // file.
  for (bool traceFile : {false, true}) {
    SCOPED_TRACE(traceFile);
    auto session = storedSession(steadyRun(136), traceFile);  // 1350 m
    VXSplitCalculator full, recovered;
    full.calculateSplitsForSession(session);
    recovered.recoverSplitsForSession(session);
    ASSERT_EQ(full.model()->splitItems.size(), 14u);
    // The 13 full splits reach 1300 m. Recovery leaves the remaining 50 m open so that a running
    // session can continue them, where the full run closes them as split 14.
    ASSERT_EQ(recovered.model()->splitItems.size(), 13u);
    EXPECT_FLOAT_EQ(full.model()->splitItems.back()->splitDistance, 50);
    for (std::size_t i = 0; i < 13; ++i) {
      EXPECT_FLOAT_EQ(full.model()->splitItems[i]->overallDistance,
                      recovered.model()->splitItems[i]->overallDistance);
      EXPECT_EQ(full.model()->splitItems[i]->overallDuration,
                recovered.model()->splitItems[i]->overallDuration);
    }
    EXPECT_EQ(full.session(), session);
    EXPECT_FALSE(recovered.enableNotifications());
  }
  // A nil session keeps the previous model.
  VXSplitCalculator calculator;
  auto before = calculator.model();
  calculator.calculateSplitsForSession(nullptr);
  EXPECT_EQ(calculator.model(), before);
}

TEST_F(StoredSessionSplits, SwitchingToDurationSplitsRecalculates) {
  auto session = storedSession(steadyRun(51));  // 500 m in 200 s
  VXSplitCalculator calculator;
  calculator.setSessionForCalculation(session);
  calculator.recalculateSplitsForSplitValue(60000, 0);  // same type: nothing, value not taken
  EXPECT_FLOAT_EQ(calculator.splitValue(), 100);
  // The type changes, so the bound session is walked again with the new value. At 2.5 m/s the
  // first 60 s cover 150 m.
  calculator.recalculateSplitsForSplitValue(60000, 1);
  ASSERT_EQ(calculator.model()->splitItems.size(), 4u);  // 60, 120, 180 and the last 20 s
  EXPECT_EQ(calculator.model()->splitItems.back()->splitDuration, 20000);
  EXPECT_FLOAT_EQ(calculator.model()->splitItems[0]->overallDistance, 150);
}

}  // namespace
}  // namespace kv::test
