/*
 * Checks what happens to splits once they are cut: how the model collects, merges and posts them,
 * and how the calculations fill in speed, grade, elevation and heart rate. The model tests add
 * splits built by hand. The calculation tests either call a calculation directly with a calculator
 * and a split, or store a session and let the calculator run it while cutting. Unset values are
 * carried as markers, -1 for heart rate and -32768 for elevation, which must not leak into
 * averages or extremes.
 */
#include "src/metrics/splits/vx_split_calculator_model.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/metrics/splits/vx_split_calculations.h"
#include "src/metrics/splits/vx_split_calculator.h"
#include "tests/src/metrics/split_fixture.h"

namespace kv::test {
namespace {

std::shared_ptr<VXSplitItem> split(float distance,
                                   std::int32_t millis,
                                   int heartRate = -1,
                                   float elevation = -32768.0f) {
  auto item = std::make_shared<VXSplitItem>();
  item->splitDistance = distance;
  item->splitDuration = millis;
  item->heartRate = heartRate;
  item->elevation = elevation;
  // Has to come last, since speed and pace are derived from the distance and duration set above.
  VXSpeedAndPaceSplitCalculation::updateSpeedAndPaceForSplitItem(*item);
  return item;
}

// n splits of 100 m in 30 s, numbered distances.
std::shared_ptr<VXSplitCalculatorModel> hundreds(int n) {
  // The model takes the type first and the value second, the reverse of VXSplitCalculator's
  // constructor.
  auto model = std::make_shared<VXSplitCalculatorModel>(0, 100.0f);
  for (int i = 0; i < n; ++i) {
    // Each split is 1 s slower, 1 beat higher and 1 m higher than the one before, so groups get
    // different averages and there is a clear fastest one. Split 4 has 34 s, 144 and 204 m.
    auto item = split(100, 30000 + 1000 * i, 140 + i, 200.0f + i);
    item->overallDistance = 100.0f * (i + 1);
    model->addSplitItem(item);
  }
  return model;
}

TEST(SplitModel, StartsWithoutExtremes) {
  VXSplitCalculatorModel model(0, 100);
  EXPECT_EQ(model.fastestSplitItem, nullptr);
  EXPECT_EQ(model.slowestSplitItem, nullptr);
  // Minimums start at the largest value and maximums at a very low one, so the first real value
  // replaces them without a special case.
  EXPECT_EQ(model.minSpeed, std::numeric_limits<float>::max());
  EXPECT_EQ(model.maxHeartRate, -2147483647);
  // Splits below a tenth of the split value are ignored: under 10 m of 100 m, or under 6000 ms of
  // 60000 ms. Exactly a tenth still counts, and a duration split counts even with no distance.
  EXPECT_TRUE(model.shouldIgnoreSplitItem(split(9.9f, 1000).get()));
  EXPECT_FALSE(model.shouldIgnoreSplitItem(split(10, 1000).get()));
  EXPECT_TRUE(model.shouldIgnoreSplitItem(nullptr));
  VXSplitCalculatorModel byTime(1, 60000);
  EXPECT_TRUE(byTime.shouldIgnoreSplitItem(split(100, 5999).get()));
  EXPECT_FALSE(byTime.shouldIgnoreSplitItem(split(0, 6000).get()));
  // The elevation scale spans at least 100 m.
  model.minElevation = model.maxElevation = 200;
  EXPECT_FLOAT_EQ(model.maxElevationForColoredTrace(), 300);
  // This is the angle of a 20 % slope, atan(0.2), in degrees.
  EXPECT_NEAR(model.maxGradeInDegreeForColoredTrace(), 11.309933, 1e-5);
}

TEST(SplitModel, SummingGroupsTheSplits) {
  struct Case {
    int splits;
    float value;
    std::vector<float> distances;
  };
  // Whole splits are merged, never parts of them: 250 / 100 gives 2 per group, so five splits
  // become 200, 200 and 100 m while the summed model still reports 250. Leftover splits form a
  // shorter last group, such as the 300 m from 13 splits.
  for (const Case& c : std::vector<Case>{
           {13, 500, {500, 500, 300}}, {11, 500, {500, 500, 100}}, {5, 250, {200, 200, 100}}}) {
    SCOPED_TRACE(c.splits);
    auto model = hundreds(c.splits);
    auto summed = model->modelWithSummedSplitItemsForSplitValue(c.value);
    ASSERT_NE(summed, nullptr);
    EXPECT_FLOAT_EQ(summed->splitValue(), c.value);
    ASSERT_EQ(summed->splitItems.size(), c.distances.size());
    for (std::size_t i = 0; i < c.distances.size(); ++i)
      EXPECT_FLOAT_EQ(summed->splitItems[i]->splitDistance, c.distances[i]);
    EXPECT_FLOAT_EQ(summed->splitItems.back()->overallDistance, 100.0f * c.splits);
  }
  auto model = hundreds(13);
  auto summed = model->modelWithSummedSplitItemsForSplitValue(500);
  // 5 splits of 30..34 s, heart rate 140..144.
  EXPECT_EQ(summed->splitItems[0]->splitDuration, 160000);
  // Heart rate and elevation are averaged over the group, while distance and duration are added
  // up.
  EXPECT_EQ(summed->splitItems[0]->heartRate, 142);
  EXPECT_FLOAT_EQ(summed->splitItems[0]->elevation, 202);
  // Speed comes from the summed distance and time, 500 m / 160 s = 3.125. Averaging the five
  // single speeds would give about 3.131 and fail here.
  EXPECT_NEAR(summed->splitItems[0]->speed, 500.0f / 160.0f, 1e-5);
  // The first group is the fastest, the short last one the slowest (fewer metres per second).
  EXPECT_TRUE(summed->splitItems[0]->isFastestSplit);
  EXPECT_EQ(summed->fastestSplitItem, summed->splitItems[0]);
  // The model's own value returns the same object rather than a copy, so a caller may end up
  // sharing it. Values too small to hold one whole split, such as 50 for 100 m splits, return null
  // and have to be checked for.
  EXPECT_EQ(model->modelWithSummedSplitItemsForSplitValue(100), model);
  EXPECT_EQ(model->modelWithSummedSplitItemsForSplitValue(0), nullptr);
  EXPECT_EQ(model->modelWithSummedSplitItemsForSplitValue(50), nullptr);
}

TEST(SplitModel, SummingSkipsUnsetValues) {
  auto model = std::make_shared<VXSplitCalculatorModel>(0, 100.0f);
  model->addSplitItem(split(100, 30000, -1, -32768));
  model->addSplitItem(split(100, 30000, 150, 300));
  model->addSplitItem(split(100, 30000, -1, -32768));
  model->addSplitItem(split(100, 30000, -1, -32768));
  auto summed = model->modelWithSummedSplitItemsForSplitValue(200);
  ASSERT_EQ(summed->splitItems.size(), 2u);
  // The average divides by the number of set values. Counting the marker would give (150 - 1) / 2
  // = 74.5 for the heart rate and a height far below zero.
  EXPECT_EQ(summed->splitItems[0]->heartRate, 150);
  EXPECT_FLOAT_EQ(summed->splitItems[0]->elevation, 300);
  EXPECT_EQ(summed->splitItems[1]->heartRate, -1);  // none set: the marker
  EXPECT_FLOAT_EQ(summed->splitItems[1]->elevation, -32768);
  // The second group's marker stays out of the extremes; otherwise the minimum would be -1.
  EXPECT_EQ(summed->minHeartRate, 150);
  EXPECT_EQ(summed->maxHeartRate, 150);
  EXPECT_FLOAT_EQ(summed->minElevation, 300);
  // No split carries a cadence, so the minimum keeps its start value. Readers have to treat that
  // value as unset.
  EXPECT_EQ(summed->minCadence, std::numeric_limits<std::int32_t>::max());
}

TEST(SplitModel, StandingSplitsHaveNoFastestOrSlowest) {
  auto model = std::make_shared<VXSplitCalculatorModel>(0, 100.0f);
  for (int i = 0; i < 4; ++i)
    model->addSplitItem(split(100, 600000));  // 0.6 km/h: standing
  auto summed = model->modelWithSummedSplitItemsForSplitValue(200);
  EXPECT_EQ(summed->fastestSplitItem, nullptr);
  EXPECT_EQ(summed->slowestSplitItem, nullptr);
  EXPECT_EQ(summed->minPace, std::numeric_limits<float>::max());  // pace 0 is no pace
}

TEST(SplitModel, NewSplitsArePostedInOrderAfterTheCall) {
  std::vector<int> posted;
  auto model = std::make_shared<VXSplitCalculatorModel>(0, 100.0f);
  // Registered for this model as the sender, so splits added to other models are not counted.
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      kSplitCalculatorNewSplitAvailable, model.get(), [&posted](const platform::Notification& n) {
        posted.push_back(static_cast<int>(
            notifications::userObject(n).asObjectOf<VXSplitItem>()->overallDistance));
      });
  model->enableNotifications = true;
  auto a = split(100, 30000), b = split(100, 30000);
  a->overallDistance = 100;
  b->overallDistance = 200;
  model->addSplitItem(a);
  // A null split is accepted and posts nothing, as the final list of two shows.
  model->addSplitItem(nullptr);
  model->addSplitItem(b);
  // Adding a split only queues its post. The observer runs once the main loop does, in the order
  // of the adds.
  EXPECT_TRUE(posted.empty());
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(posted, (std::vector<int>{100, 200}));
}

// The calculations, called as the calculator calls them.
TEST(SplitCalculations, SpeedAndPace) {
  auto fast = split(100, 30000);
  // Speed is in metres per second and pace in seconds per metre: 100 / 30 = 3.33 and 30 / 100 =
  // 0.3.
  EXPECT_NEAR(fast->speed, 3.3333333f, 1e-6);
  EXPECT_NEAR(fast->pace, 0.3f, 1e-6);
  // 100 m in 500 s is 0.2 m/s, which counts as standing: both values become 0, and a pace of 0
  // means that there is none.
  auto crawl = split(100, 500000);
  EXPECT_EQ(crawl->speed, 0);
  EXPECT_EQ(crawl->pace, 0);

  VXSplitCalculator calculator;
  VXSpeedAndPaceSplitCalculation calculation;
  // The calculation runs before the split joins the model. It updates the model's extremes itself,
  // comparing the new split with the earlier ones.
  auto completed = [&](const std::shared_ptr<VXSplitItem>& item) {
    calculation.splitCalculatorCalculateSplitItemValuesWithLastLocation(
        calculator, nullptr, *splitLocation({0, 0}), *item);
    calculator.model()->addSplitItem(item);
  };
  // The tiny split would be the fastest with 5 m in 0.1 s = 50 m/s, and the standing one the
  // slowest, so either would spoil the extremes if it were counted.
  auto first = split(100, 30000), twin = split(100, 30000), slow = split(100, 60000),
       standing = split(100, 900000), tiny = split(5, 100);
  for (const auto& item : {first, twin, slow, standing, tiny})
    completed(item);
  const auto& model = *calculator.model();
  EXPECT_EQ(model.fastestSplitItem, first);  // ties keep the earlier split
  EXPECT_TRUE(first->isFastestSplit);
  EXPECT_FALSE(twin->isFastestSplit);
  EXPECT_EQ(model.slowestSplitItem, slow);
  EXPECT_NEAR(model.minPace, 0.3f, 1e-6);  // the standing split does not make it 0
  EXPECT_NEAR(model.maxPace, 0.6f, 1e-6);
  EXPECT_NEAR(model.maxSpeed, 3.3333333f, 1e-6);  // 5 m is below 10 %: ignored
}

TEST(SplitCalculations, Grade) {
  VXSplitCalculator calculator;
  VXGradeSplitCalculation grade;
  auto climb = split(100, 30000);
  climb->elevationGain = 5;
  auto still = split(0, 30000);
  // With distance and height change both 0 the slope would be 0 / 0. The expected result is a flat
  // grade of 0, not NaN.
  still->elevationGain = still->elevationLoss = 0;
  for (const auto& item : {climb, still})
    grade.splitCalculatorCalculateSplitItemValuesWithLastLocation(calculator, nullptr,
                                                                  *splitLocation({0, 0}), *item);
  // 5 m of gain over 100 m is atan(0.05) = 2.862 degrees.
  EXPECT_NEAR(climb->grade, 2.8624053f, 1e-5);
  EXPECT_EQ(climb->gradeZone, VXGradeZoneTypeUpward);
  EXPECT_EQ(still->grade, 0);
  EXPECT_EQ(still->gradeZone, VXGradeZoneTypeFlat);
  // Held by reference, so the check after the finishing call below sees the updated average.
  const auto& up = calculator.model()->gradeData.upwardZone;
  EXPECT_FLOAT_EQ(up.distance, 100);
  EXPECT_EQ(up.duration, 30000);
  // Distance and duration of a zone grow with each split, but the average is read after this
  // closing call. A zone without any distance keeps 0.
  grade.splitCalculatorDidFinishCalculationWithSplitItems(calculator, {climb, still});
  EXPECT_NEAR(up.average, 2.8624053f, 1e-5);
  EXPECT_EQ(calculator.model()->gradeData.downwardZone.average, 0);
}

class StoredSplitCalculations : public SplitSessionTest {};

TEST_F(StoredSplitCalculations, ElevationSkipsMissingHeights) {
  constexpr float kNone = -32768.0f;
  auto session = storedSession({{0, 0, 100},
                                {50, 20000, kNone},
                                {100, 40000, 110, 10, 0},
                                {150, 60000, kNone, 10, 0},
                                {200, 80000, kNone, 12, 3},
                                {250, 100000, 120, 15, 3}});
  VXSplitCalculator calculator;
  // Elevation stands before grade because grade works from the gain and loss that the elevation
  // calculation writes into the split.
  calculator.addCalculations({VXSplitCalculationClass::of<VXElevationSplitCalculation>(),
                              VXSplitCalculationClass::of<VXGradeSplitCalculation>()});
  calculator.calculateSplitsForSession(session);
  const auto& items = calculator.model()->splitItems;
  ASSERT_EQ(items.size(), 3u);
  EXPECT_FLOAT_EQ(items[0]->elevation, 100);  // fixes 0 and 1, the second without a height
  EXPECT_FLOAT_EQ(items[0]->elevationGain, 10);
  // The fix on a boundary belongs to the split that starts there: this one averages fixes 2 and 3,
  // of which only fix 2 has a height.
  EXPECT_FLOAT_EQ(items[1]->elevation, 110);
  // Gain and loss are differences of the running totals at the two ends: 12 - 10 = 2 and 3 - 0 =
  // 3.
  EXPECT_FLOAT_EQ(items[1]->elevationGain, 2);
  EXPECT_FLOAT_EQ(items[1]->elevationLoss, 3);
  EXPECT_FLOAT_EQ(items[2]->elevation, 110);  // only a missing height: the previous split's
  EXPECT_FLOAT_EQ(calculator.model()->minElevation, 100);
  // The 120 m of the last fix enter no split's average, so the maximum stays at 110.
  EXPECT_FLOAT_EQ(calculator.model()->maxElevation, 110);
  EXPECT_NE(items[0]->grade, -1337.0f);

  // A split ending at the first fix takes that fix's values.
  VXElevationSplitCalculation elevation;
  calculator.setSessionForCalculation(session);
  auto item = split(100, 30000);
  // An end index of 0 leaves no earlier fixes to average, so the location passed in has to supply
  // the values.
  item->endGpsTraceIndex = 0;
  elevation.splitCalculatorCalculateSplitItemValuesWithLastLocation(
      calculator, nullptr, *splitLocation({0, 0, 333, 4, 5}), *item);
  EXPECT_FLOAT_EQ(item->elevation, 333);
  EXPECT_FLOAT_EQ(item->elevationLoss, 5);
}

TEST_F(StoredSplitCalculations, HeartRateScansPastTheSplitEnd) {
  std::vector<SplitFix> fixes;
  for (int s = 0; s <= 130; s += 10)
    fixes.push_back({static_cast<float>(s), s * 1000});
  auto session = storedSession(fixes);
  std::vector<std::pair<int, std::int32_t>> samples;
  // One sample every 5 s, with 100 + i beats. Samples 16 to 25 are 0, and sample 26 at 130 s has a
  // reading again.
  for (int i = 0; i <= 26; ++i)
    samples.emplace_back(i >= 16 && i < 26 ? 0 : 100 + i, 5000 * i);  // 80..125 s: no reading
  addHeartRates(session, samples);
  // 62 s puts the boundaries between two samples, which shows which split takes the sample just
  // after its end.
  VXSplitCalculator calculator(62000, 1);
  calculator.addCalculations({VXSplitCalculationClass::of<VXHeartRateSplitCalculation>()});
  calculator.calculateSplitsForSession(session);
  const auto& items = calculator.model()->splitItems;
  ASSERT_EQ(items.size(), 3u);          // 62, 124 and the last 6 s
  // The average of 100 to 113 is 106.5, rounded to 107. The next split starts at the stored index
  // 13, so the sample at 65 s counts in both.
  EXPECT_EQ(items[0]->heartRate, 107);  // samples 0 … 60 s and the one at 65 s
  EXPECT_EQ(items[0]->heartRateTraceIndex, 13);
  EXPECT_EQ(items[1]->heartRate, 114);  // 65, 70 and 75 s; none after
  EXPECT_EQ(items[1]->heartRateTraceIndex, 25);
  EXPECT_EQ(items[2]->heartRate, 126);
  // The minimum comes from single samples, not from split averages, whose lowest is 107. Samples
  // of 0 are left out here as well.
  EXPECT_EQ(calculator.model()->minHeartRate, 100);
  EXPECT_EQ(calculator.model()->maxHeartRate, 126);

  // No reading at all in a split: the previous split's values.
  auto silent = storedSession(fixes);
  addHeartRates(silent, {{0, 0}, {0, 70000}});
  VXSplitCalculator quiet(62000, 1);
  quiet.addCalculations({VXSplitCalculationClass::of<VXHeartRateSplitCalculation>()});
  quiet.calculateSplitsForSession(silent);
  EXPECT_EQ(quiet.model()->splitItems[0]->heartRate, 0);
  EXPECT_EQ(quiet.model()->splitItems[1]->heartRate, 0);
}

}  // namespace
}  // namespace kv::test
