/*
 * Checks how split values become the colors of a trace. A split's value is scaled between two
 * bounds to an intensity from 0 to 1, the intensity picks a color, and each location takes its
 * color from the splits around its distance. The fixture wires locations, split model and
 * calculator into one trace, and the tests call either the calculator or the trace's update
 * methods. The last test covers the merging of splits as the map zooms out.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "src/maps/coloredtraces/vx_u_map_colored_trace_calculator.h"
#include "src/metrics/splits/vx_split_calculator_model.h"
#include "src/metrics/splits/vx_split_item.h"
#include "tests/src/maps/maps_test_util.h"

namespace {

namespace gfx = platform::graphics;
using maps_test::location;

class ColoredTraceTest : public maps_test::MapsTest {
 protected:
  std::shared_ptr<VXSplitItem> item(float distance, float speed) {
    auto i = std::make_shared<VXSplitItem>();
    i->splitDistance = distance;
    i->speed = speed;
    return i;
  }
  // A trace over the split model with a calculator of the given session values.
  std::shared_ptr<VXUMapTraceModel> traceOver(std::vector<std::shared_ptr<VXSplitItem>> items,
                                              std::vector<float> distances,
                                              VXColoredTraceSessionValues session = {3, 150, 160}) {
    auto splits = std::make_shared<VXSplitCalculatorModel>(0, 1000.0f);
    // The speed limits are fixed at 1 and 8 instead of being taken from the items. For the default
    // session value of 3 the bounds come out at 1.2 and 5.7, so a split at 1.2 has intensity 0 and
    // one at 5.7 has intensity 1.
    splits->minSpeed = 1;
    splits->maxSpeed = 8;
    splits->splitItems = std::move(items);
    auto trace = std::make_shared<VXUMapTraceModel>();
    auto locations = std::make_shared<VXUMapLocationArray>();
    for (size_t i = 0; i < distances.size(); ++i)
      locations->push_back(location(47 + i * 0.001, 8, distances[i]));
    trace->setLocationArray(locations);
    trace->setSplitCalculatorModel(splits);
    trace->setColoredTraceCalculator(
        std::make_shared<VXUMapColoredTraceCalculator>(session, trace));
    return trace;
  }
};

void expectColor(const gfx::Color& c, double r, double g, double b) {
  auto rgba = c.rgbaComponents();
  EXPECT_NEAR(rgba.r, r, 1e-6);
  EXPECT_NEAR(rgba.g, g, 1e-6);
  EXPECT_NEAR(rgba.b, b, 1e-6);
}

TEST_F(ColoredTraceTest, IntensitiesAndBounds) {
  auto trace = traceOver({item(1000, 3.5f)}, {0});
  auto& calc = *trace->coloredTraceCalculator();
  auto& splits = *trace->splitCalculatorModel();
  VXColoredTraceSessionValues session{3, 150, 160};
  EXPECT_FLOAT_EQ(
      colored_trace_bounds::minSpeedForColoredTraceWithSplitCalculationModel(session, splits),
      1.2f);
  EXPECT_FLOAT_EQ(
      colored_trace_bounds::maxSpeedForColoredTraceWithSplitCalculationModel(session, splits),
      5.7f);
  EXPECT_FLOAT_EQ(colored_trace_bounds::minHeartRateForColoredTrace(session), 140);
  EXPECT_FLOAT_EQ(colored_trace_bounds::maxHeartRateForColoredTrace(session), 160);
  // The lower bound lies as far below 150 as the second value lies above it: 150 - 2 = 148. The
  // expected range is still 20 wide, so the upper bound is 168 rather than 152.
  VXColoredTraceSessionValues narrow{3, 150, 152};
  EXPECT_FLOAT_EQ(colored_trace_bounds::minHeartRateForColoredTrace(narrow), 148);
  EXPECT_FLOAT_EQ(colored_trace_bounds::maxHeartRateForColoredTrace(narrow), 168);

  struct Case {
    int type;
    float intensity;
    double r, g, b;
  };
  // Speed: (3.5 - 1.2) / (5.7 - 1.2) = 0.511. Pace works on reciprocals, so fast is low: (1/3.5 -
  // 1/5.7) / (1/1.2 - 1/5.7) = 0.17. No type and an unknown type both give 1, the red end.
  const Case cases[] = {
      {kVXColoredTraceSpeed, 0.511f, 1.00, 0.96, 0.02},
      {kVXColoredTracePace, 0.17f, 0.38, 0.84, 0.15},
      {kVXColoredTraceCadence, 0.7f, 1.00, 0.57, 0.02},
      {kVXColoredTraceNone, 1.0f, 1.00, 0.16, 0.16},
      {99, 1.0f, 1.00, 0.16, 0.16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    calc.setColoredTraceType(c.type);
    float i = calc.calculateIntensityForSplitItem(*splits.splitItems[0], splits, session);
    EXPECT_NEAR(i, c.intensity, 0.01);
    expectColor(VXUMapColoredTraceCalculator::colorForIntensity(i), c.r, c.g, c.b);
  }
  // A standing split (speed 0) is at the slow end of the pace scale.
  calc.setColoredTraceType(kVXColoredTracePace);
  EXPECT_EQ(calc.calculateIntensityForSplitItem(*item(1000, 0), splits, session), 1.0f);
}

TEST_F(ColoredTraceTest, ColoursBlendBetweenSplitMiddles) {
  // The middles of the splits lie at 500 m and 1500 m. Locations before the first or past the last
  // middle take that split's color unblended; 600 m is a tenth of the way between them, hence nine
  // parts green and one part red.
  auto trace = traceOver({item(1000, 1.2f), item(1000, 5.7f)}, {0, 400, 600, 1500, 2200});
  trace->updateColoredTraceForColoredTraceType(kVXColoredTraceSpeed);
  auto colors = trace->coloredTraceColorArray();
  ASSERT_TRUE(colors);
  ASSERT_EQ(colors->size(), 5u);
  gfx::Color green = VXUMapColoredTraceCalculator::colorForIntensity(0);
  gfx::Color red = VXUMapColoredTraceCalculator::colorForIntensity(1);
  EXPECT_EQ((*colors)[0], green);
  EXPECT_EQ((*colors)[1], green);
  auto mid = (*colors)[2].rgbaComponents();
  EXPECT_NEAR(mid.r, 0.9 * 0.38 + 0.1 * 1.0, 1e-6);
  EXPECT_NEAR(mid.g, 0.9 * 0.84 + 0.1 * 0.16, 1e-6);
  EXPECT_EQ((*colors)[3], red);
  EXPECT_EQ((*colors)[4], red);
}

TEST_F(ColoredTraceTest, SplitsWithoutDistanceAreNoAnchors) {
  // Used to hang: a split of 0 m kept the walk's base at 0 for ever.
  for (float bad : {0.0f, -5.0f, NAN}) {
    SCOPED_TRACE(bad);
    // The splits without a usable distance have to be skipped, which leaves the same two middles,
    // 500 m and 1500 m, for each bad value. So 0 m gets the pure low color and 2600 m the pure
    // high one.
    auto trace = traceOver({item(bad, 1.2f), item(1000, 1.2f), item(bad, 5.7f), item(1000, 5.7f)},
                           {0, 300, 900, 1500, 2100, 2600});
    trace->updateColoredTraceForColoredTraceType(kVXColoredTraceSpeed);
    auto colors = trace->coloredTraceColorArray();
    ASSERT_TRUE(colors);
    EXPECT_EQ(colors->size(), 6u);
    EXPECT_EQ(colors->front(), VXUMapColoredTraceCalculator::colorForIntensity(0));
    EXPECT_EQ(colors->back(), VXUMapColoredTraceCalculator::colorForIntensity(1));
  }
  // With no anchor left there is still one color per location.
  auto only = traceOver({item(0, 1.2f), item(0, 5.7f)}, {0, 10, 20});
  only->updateColoredTraceForColoredTraceType(kVXColoredTraceSpeed);
  ASSERT_TRUE(only->coloredTraceColorArray());
  EXPECT_EQ(only->coloredTraceColorArray()->size(), 3u);
}

TEST_F(ColoredTraceTest, NoSplitsGiveNoColoursAndNoCalculatorKeepsThem) {
  auto trace = traceOver({}, {0, 100});
  trace->updateColoredTraceForColoredTraceType(kVXColoredTraceSpeed);
  EXPECT_FALSE(trace->coloredTraceColorArray());
  auto single = traceOver({item(1000, 3.5f)}, {0, 500, 900});
  single->updateColoredTraceForColoredTraceType(kVXColoredTraceSpeed);
  ASSERT_EQ(single->coloredTraceColorArray()->size(), 3u);
  // Holding the pointer lets the last check show that the same array is kept, not an equal one.
  auto kept = single->coloredTraceColorArray();
  single->setColoredTraceCalculator(nullptr);
  single->updateColoredTraceForColoredTraceType(kVXColoredTracePace);
  EXPECT_EQ(single->coloredTraceColorArray(), kept);
}

TEST_F(ColoredTraceTest, MergingSplitItemsByZoom) {
  std::vector<std::shared_ptr<VXSplitItem>> items;
  for (int i = 0; i < 10; ++i) {
    auto it = item(1000, float(i + 1));
    it->overallDistance = float((i + 1) * 1000);
    it->splitDuration = 300000 + i;
    it->heartRate = i < 5 ? 140 + i : -1;  // the strap lost after five splits
    it->elevation = i % 2 ? 400.0f : static_cast<float>(kUndefinedValue);
    it->grade = i == 9 ? 2.0f : -1337.0f;
    items.push_back(it);
  }
  auto trace = traceOver(items, {0, 1000});

  trace->updateColoredTraceWithMetersPerPixel(40);  // divisor 3
  EXPECT_EQ(trace->currentSplitItemDividor(), 3);
  // Ten items by threes give groups of 3, 3, 3 and 1. Speed, heart rate and duration are averaged,
  // as in (1 + 2 + 3) / 3 = 2; an unset elevation is left out of the average.
  const auto& merged = trace->coloredTraceSplitItems();
  ASSERT_EQ(merged.size(), 4u);
  EXPECT_EQ(merged[0]->splitDistance, 3000);
  EXPECT_EQ(merged[0]->overallDistance, 3000);
  EXPECT_FLOAT_EQ(merged[0]->speed, 2);
  EXPECT_EQ(merged[0]->heartRate, 141);
  EXPECT_EQ(merged[0]->splitDuration, 300001);
  EXPECT_FLOAT_EQ(merged[0]->elevation, 400);  // only the split that has one
  EXPECT_EQ(merged[2]->heartRate, -1);         // none has one: the marker
  EXPECT_EQ(merged[2]->heartRateZone, -1337);
  EXPECT_EQ(merged[0]->grade, -1337.0f);
  // The last group holds item 10 alone.
  EXPECT_EQ(merged[3]->splitDistance, 3000);
  EXPECT_FLOAT_EQ(merged[3]->speed, 10);
  EXPECT_FLOAT_EQ(merged[3]->grade, 2);
  EXPECT_FLOAT_EQ(merged[3]->elevation, 400);

  // A copy to compare with: the items are shared pointers, so equality means the very same
  // objects.
  auto before = trace->coloredTraceSplitItems();
  trace->updateColoredTraceWithMetersPerPixel(50);  // same divisor: nothing rebuilt
  EXPECT_EQ(trace->coloredTraceSplitItems(), before);
  trace->updateColoredTraceWithMetersPerPixel(200);
  EXPECT_EQ(trace->coloredTraceSplitItems().size(), 2u);
  trace->updateColoredTraceWithMetersPerPixel(10);
  EXPECT_EQ(trace->coloredTraceSplitItems(), items);
  EXPECT_EQ(trace->currentSplitItemDividor(), 1);
}

}  // namespace
