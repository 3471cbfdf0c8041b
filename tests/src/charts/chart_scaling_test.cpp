/*
 * Checks how the scaling engine picks label steps, label values and value bounds, and how axis,
 * series, segments and colour zones keep their own rules. The engine is created with a reference
 * series, derives its labels and may widen that series' bounds. Further series are then scaled so
 * that their labels fall on the same guide lines, which is why the reference has to come first.
 * The remaining tests need no engine: they build single objects and read back sizes, defaults and
 * copies.
 */
#include "src/charts/vx_chart_scaling_engine.h"

#include <gtest/gtest.h>

#include "src/charts/vx_chart_axis.h"
#include "src/charts/vx_chart_segment.h"
#include "tests/src/charts/chart_test_util.h"

namespace kv::test {
namespace {

using platform::graphics::Color;
using platform::graphics::Font;

// Fills in the rendered values alone, leaving the bounds for the engine to work out from them.
VXChartSeriesPtr rendered(unsigned contentType, VXChartValueList values) {
  auto s = VXChartSeries::seriesOfType(0, contentType);
  s->setRenderedValues(std::move(values));
  return s;
}

// The two ends and their midpoint, so the range is exactly lo to hi: 95 and 172 give 95, 133.5 and
// 172.
VXChartValueList spanning(double lo, double hi) {
  return makeValueList({{lo, 0}, {(lo + hi) / 2, 1}, {hi, 2}});
}

// The step grows with the span, at thresholds that differ by content type. For type 5, a span of
// 19 gives 5, 49 gives 10 and 77 gives 25. The first two type 7 cases both span 9.9 yet give 1 and
// 5, so the position of the ends counts as well as their distance.
TEST(ChartScalingTest, StepsByContentType) {
  struct Case {
    unsigned type;
    double lo, hi;
    int step;
  } cases[] = {{5, 95, 172, 25},  {5, 100, 119, 5},  {5, 100, 149, 10},  {6, 300, 359, 10},
               {6, 300, 420, 30}, {6, 300, 600, 60}, {7, 10.0, 19.9, 1}, {7, 10.5, 20.4, 5},
               {7, 0, 30, 10},    {8, 60, 75, 5},    {8, 60, 90, 10},    {8, 60, 100, 20},
               {0, 1, 30, 10}};
  for (auto& c : cases) {
    auto s = rendered(c.type, spanning(c.lo, c.hi));
    EXPECT_EQ(VXChartScalingEngine::labelStepWidthForSeries(*s, s->renderedValues()), c.step)
        << c.type << " " << c.lo << ".." << c.hi;
  }
  // Without any values there is no span, and the step falls back to 1.
  auto empty = rendered(7, nullptr);
  EXPECT_EQ(VXChartScalingEngine::labelStepWidthForSeries(*empty, nullptr), 1);
}

// Labels are multiples of the step inside the range: 95 to 172 with step 25 gives 150, 125 and
// 100. A bound that coincides with an end label is moved out by 5, so 150 becomes 155, while 172
// already lies above its label and stays. In the last case both ends are labels, and the five
// labels go down from 200 in steps of 37 with the last one set to 50.
TEST(ChartScalingTest, ReferenceLabelsAndHeadroom) {
  struct Case {
    double lo, hi;
    std::vector<double> labels;
    double max, min;
  } cases[] = {
      {95, 172, {150, 125, 100}, 172, 95},
      {95, 150, {150, 125, 100}, 155, 95},
      {50, 200, {200, 163, 126, 89, 50}, 205, 45},
  };
  for (auto& c : cases) {
    auto s = rendered(5, spanning(c.lo, c.hi));
    auto engine = VXChartScalingEngine::scalingEngineWithReferenceSeries(s);
    EXPECT_EQ(engine->referenceLabelValues(), c.labels) << c.hi;
    EXPECT_DOUBLE_EQ(*s->maxValue(), c.max);
    EXPECT_DOUBLE_EQ(*s->minValue(), c.min);
    ASSERT_EQ(engine->labelValues().size(), 1u);
  }
  auto s = rendered(5, spanning(95, 172));
  auto engine = VXChartScalingEngine::scalingEngineWithReferenceSeries(s);
  // The offsets are fractions of the distance between top and bottom label, here 150 - 100 = 50.
  // Above the top label remain (172 - 150) / 50 = 0.44, below the bottom one (100 - 95) / 50 =
  // 0.1.
  EXPECT_FLOAT_EQ(engine->referenceSeriesTopLabelOffset(), 0.44f);
  EXPECT_FLOAT_EQ(engine->referenceSeriesBottomLabelOffset(), 0.1f);
}

// With only zeros both end labels would be 0. They move out to 5 and -5 instead, and the maximum
// of 6 leaves some room above the top label.
TEST(ChartScalingTest, ZeroEndsMoveAStepOut) {
  auto s = rendered(5, makeValueList({{0.0, 0}, {0.0, 1}}));
  auto engine = VXChartScalingEngine::scalingEngineWithReferenceSeries(s);
  EXPECT_EQ(engine->referenceLabelValues().front(), 5);
  EXPECT_EQ(engine->referenceLabelValues().back(), -5);
  EXPECT_DOUBLE_EQ(*s->maxValue(), 6);
}

TEST(ChartScalingTest, EqualLabelsKeepFiniteOffsets) {
  // All values on one step: top and bottom label coincide.
  auto s = rendered(5, makeValueList({{150.0, 0}, {150.0, 1}}));
  // The distance between the end labels is 0 here, and the offsets are fractions of that distance.
  // A plain division would give infinity or NaN, which would spread to any series scaled with
  // them.
  auto engine = VXChartScalingEngine::scalingEngineWithReferenceSeries(s);
  EXPECT_TRUE(std::isfinite(engine->referenceSeriesTopLabelOffset()));
  EXPECT_TRUE(std::isfinite(engine->referenceSeriesBottomLabelOffset()));
  EXPECT_FLOAT_EQ(engine->referenceSeriesTopLabelOffset(), 0.2f);
}

TEST(ChartScalingTest, ScalesFurtherSeriesOntoTheGuides) {
  auto ref = rendered(5, spanning(95, 172));
  auto pace = rendered(6, spanning(300, 420));
  auto engine = VXChartScalingEngine::scalingEngineWithReferenceSeries(ref);
  // The second series gets as many labels as the reference, three, spread evenly over 300 to 420.
  // Its bounds then use the reference's offsets over the label distance of 120: 420 + 0.44 * 120 =
  // 472.8 and 300 - 0.1 * 120 = 288. This puts its labels at the same heights as those of the
  // reference.
  EXPECT_EQ(engine->scaleSeries(*pace), (std::vector<double>{420, 360, 300}));
  EXPECT_FLOAT_EQ(static_cast<float>(*pace->maxValue()), 472.8f);
  EXPECT_FLOAT_EQ(static_cast<float>(*pace->minValue()), 288.f);
  EXPECT_EQ(engine->labelValues().size(), 2u);

  auto ref5 = rendered(5, spanning(50, 200));
  auto engine5 = VXChartScalingEngine::scalingEngineWithReferenceSeries(ref5);
  auto pace5 = rendered(6, spanning(300, 420));
  // A reference with five labels asks for five here too, so the same data is now labelled every 30
  // instead of every 60.
  EXPECT_EQ(engine5->scaleSeries(*pace5), (std::vector<double>{420, 390, 360, 330, 300}));
}

TEST(ChartScalingTest, WideningEndsAndKeepsTheDataRange) {
  // Negative fractional values never land the label interval on a step.
  auto ref = rendered(5, spanning(95, 172));
  auto odd = rendered(7, makeValueList({{-3.3, 0}, {-0.7, 1}}));
  auto engine = VXChartScalingEngine::scalingEngineWithReferenceSeries(ref);
  auto labels = engine->scaleSeries(*odd);
  // The label count still has to match the guides, and the widened bounds must enclose the data
  // from -3.3 to -0.7.
  EXPECT_EQ(labels.size(), 3u);
  EXPECT_LE(static_cast<float>(*odd->minValue()), -3.3f);
  EXPECT_GE(static_cast<float>(*odd->maxValue()), -0.7f);
}

// A guide is a level line of two points. It takes padding and maximum from the reference series,
// since otherwise 125 would be drawn at another height than on the reference itself.
TEST(ChartScalingTest, LabelGuideFollowsTheReference) {
  auto ref = rendered(5, spanning(95, 172));
  ref->setPaddingTop(25.0);
  ref->setMinValue(90.0);
  ref->setMaxValue(180.0);
  auto guide = VXChartLabelGuide::labelGuideForSeries(*ref, 125);
  EXPECT_EQ(guide->contentType(), 3u);
  EXPECT_EQ(guide->lineWidth(), 0.5);
  ASSERT_EQ(guide->renderedValues()->size(), 2u);
  EXPECT_EQ(guide->renderedValues()->at(1).positionValue, 1);
  EXPECT_EQ(guide->paddingTop(), 25.0);
  EXPECT_EQ(guide->maxValue(), 180.0);
}

TEST(ChartScalingTest, AxisKeepsItsSpacingAndMeasuresLabels) {
  auto axis = VXChartAxis::axisWithLineWidth(1, Color::whiteColor(), 12);
  EXPECT_EQ(axis->labelToLineSpacing(), 12);
  EXPECT_EQ(axis->minHorizontalEdgeLabelSpacing(), 0);
  axis->setLabelToLineSpacing(5);
  // Line width and spacing add up: 1 + 5 = 6. A minimum height replaces the sum only while it is
  // larger, and a label adds its font height to the 6.
  EXPECT_EQ(axis->axisHeight(), 6);
  axis->setMinAxisHeight(20.0);
  EXPECT_EQ(axis->axisHeight(), 20);
  auto label =
      VXChartAxisLabel::axisLabelWithFont(Font::systemFontOfSize(10), Color::whiteColor(), 3);
  EXPECT_EQ(label->alignment(), 1u);
  EXPECT_GT(label->fontHeight(), 10);
  axis->setAxisLabels({label});
  axis->setMinAxisHeight(std::nullopt);
  EXPECT_DOUBLE_EQ(axis->axisHeight(), label->fontHeight() + 6);

  // An end only half a unit after the start is dropped, while one a full unit after it is kept.
  EXPECT_FALSE(VXChartAxisAnnotation::axisAnnotationWithStartPosition(10, 10.5, 1)->endPosition());
  EXPECT_EQ(VXChartAxisAnnotation::axisAnnotationWithStartPosition(10, 11, 1)->endPosition(), 11);
}

// An unknown type such as 9 becomes a line series but still reports 9. Bars ignore being made
// selectable.
TEST(ChartSeriesTest, FactoryPicksTheClass) {
  auto bar = VXChartSeries::seriesOfType(4, 5);
  EXPECT_TRUE(std::dynamic_pointer_cast<VXChartBarSeries>(bar));
  EXPECT_EQ(bar->delimitingAnnotations(), 3u);
  bar->setSelectable(true);
  EXPECT_FALSE(bar->selectable());
  auto odd = VXChartSeries::seriesOfType(9, 0);
  EXPECT_TRUE(std::dynamic_pointer_cast<VXChartLineSeries>(odd));
  EXPECT_EQ(odd->type(), 9u);
  EXPECT_EQ(VXChartSeries().delimitingAnnotations(), 0u);
  EXPECT_EQ(VXChartAreaSeries().minValue(), 0.0);
}

// Setting the reference joins the two ranges. The values reach down to 40, below the reference's
// 50, so both end up with 40. The padding is not merged: the reference's 25 replaces the 3.
TEST(ChartSeriesTest, ReferenceSeriesSharesAndWidensItsRange) {
  auto ref = VXChartSeries::seriesOfType(0, 5);
  ref->setMinValue(50.0);
  ref->setPaddingTop(25.0);
  auto s = VXChartSeries::seriesOfType(1, 5);
  s->setPaddingTop(3.0);
  s->setRenderedValues(makeValueList({{40.0, 0}, {60.0, 1}}));
  s->setReferenceSeries(ref);
  EXPECT_EQ(s->minValue(), 40.0);
  EXPECT_EQ(ref->minValue(), 40.0);
  EXPECT_EQ(s->paddingTop(), 25.0);
  EXPECT_EQ(s->maxValue(), 60.0);
}

// Stores a copy of each change list, so a test can check both how often the delegate was called
// and with what.
class RecordingSeriesDelegate : public VXChartSeriesDelegate {
 public:
  void seriesDidUpdateValues(const VXChartValues& changed) override { calls.push_back(changed); }
  std::vector<VXChartValues> calls;
};

TEST(ChartSeriesTest, UpdateValuesReplacesOnlyChangedPositions) {
  auto s = VXChartSeries::seriesOfType(4, 5);
  auto d = std::make_shared<RecordingSeriesDelegate>();
  s->setDelegate(d);
  s->setValues(samples({1, 2, 3}));
  auto before = s->values();
  // Neither entry changes anything: position 1 already holds 2.0, and there is no sample at
  // position 7. The delegate must stay silent and the list must remain the same.
  s->updateValues({{2.0, 1}, {9.0, 7}});
  EXPECT_TRUE(d->calls.empty());
  EXPECT_EQ(s->values(), before);
  s->updateValues({{5.0, 1}});
  ASSERT_EQ(d->calls.size(), 1u);
  EXPECT_EQ(d->calls[0], (VXChartValues{{5.0, 1}}));
  EXPECT_EQ(s->values()->at(1).value, 5.0);
  EXPECT_EQ(before->at(1).value, 2.0);  // the list handed out stays as it was
}

TEST(ChartSeriesTest, DescriptionsAndAnnotationLists) {
  EXPECT_EQ(VXChartSeriesValue::seriesValue(1.234, 5).description(),
            "VXChartSeriesValue: value='1.23'\tposition='5.00'");
  auto s = VXChartSeries::seriesOfType(0, 0);
  auto a = VXChartAnnotation::annotationWithType(2, 1.0, 3.0);
  // The same annotation may be added twice, and one removal takes out both entries. The list
  // fetched before keeps its two.
  s->addAnnotation(a);
  s->addAnnotation(a);
  auto held = s->annotations();
  s->removeAnnotation(a);
  EXPECT_TRUE(s->annotations().empty());
  EXPECT_EQ(held.size(), 2u);
}

TEST(ChartSegmentTest, SegmentAndZoneLayers) {
  auto seg = VXChartSegment::segmentWithBackgroundColor(Color::grayColor(), Color::whiteColor());
  auto first = VXChartSegmentLayer::layerForSegment(seg, {32, 100}, 0);
  EXPECT_TRUE(first->sublayers().empty());
  auto second = VXChartSegmentLayer::layerForSegment(seg, {32, 100}, 32);
  ASSERT_EQ(second->sublayers().size(), 1u);
  EXPECT_EQ(second->sublayers()[0]->frame(), platform::graphics::Rect(0, 0, 1, 100));
  // Labels keep 5 points from the edge: position 0 gives y 5, and position 1 gives 100 - 10 - 5 =
  // 85 for a label 10 high.
  EXPECT_NEAR(VXChartSegmentLayer::labelFrameWithContainerSize({40, 100}, 0, 10).origin.y, 5, 1e-6);
  EXPECT_NEAR(VXChartSegmentLayer::labelFrameWithContainerSize({40, 100}, 1, 10).origin.y, 85,
              1e-6);
  EXPECT_EQ(VXChartSegmentLayer::labelFrameWithContainerSize({40, 100}, 1, 10).size.width, 36);
  using platform::graphics::TextAlignment;
  EXPECT_EQ(VXChartSegmentLayer::alignmentModeStringForHorizontalLabelPosition(7),
            TextAlignment::Center);
  EXPECT_EQ(VXChartSegmentLayer::alignmentModeStringForHorizontalLabelPosition(3),
            TextAlignment::Natural);
  EXPECT_EQ(VXChartSegmentLayer::alignmentModeStringForHorizontalLabelPosition(4),
            TextAlignment::Justified);
  seg->setLabelText("1 km");
  EXPECT_EQ(VXChartSegmentLayer::layerForSegment(seg, {32, 100}, 32)->sublayers().size(), 2u);

  // A zone needs both limits. With one missing the factory returns null.
  EXPECT_FALSE(VXChartColorZone::colorZoneWithMinValue(1.0, std::nullopt, Color::redColor()));
  auto zone = VXChartColorZone::colorZoneWithMinValue(120.7, 140.0, Color::redColor(),
                                                      Color::blueColor(), true);
  EXPECT_EQ(zone->description(), "VXChartColorZone with threshold (120, 140), active=YES");
  // y grows downwards, so the lower limit has the larger y. The frame starts at 120 and is 180 -
  // 120 = 60 high, and the guide at 60 inside it marks the lower limit.
  zone->setMinYPosition(180);
  zone->setMaxYPosition(120);
  auto zl = VXChartColorZoneLayer::layerWithColorZone(zone, 300, std::nullopt, Color::whiteColor());
  EXPECT_EQ(zl->frame(), platform::graphics::Rect(0, 120, 300, 60));
  ASSERT_EQ(zl->sublayers().size(), 1u);
  EXPECT_EQ(zl->sublayers()[0]->frame(), platform::graphics::Rect(0, 60, 300, 0.5));
  zone->setMinYPosition(std::nullopt);
  auto empty =
      VXChartColorZoneLayer::layerWithColorZone(zone, 300, std::nullopt, Color::whiteColor());
  EXPECT_TRUE(empty->sublayers().empty());
}

}  // namespace
}  // namespace kv::test
