/*
 * Drives a whole chart through its rendering engine and checks segment layout, scrolling,
 * selection, unit conversion, labels, annotations and colour zones. Tests set fields on the fake
 * data source or add series to the model, then call layoutIfNeeded for the first render or
 * updateChart for a later one, and read the result from the engine, the scroll view or the
 * recording delegate. Scrolling and taps finish on the run loop, so settle() has to come before
 * their outcome is read. With the default 320-point chart and ten visible segments, a segment is
 * 32 points wide.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/foundation/run_loop.h"
#include "src/charts/vx_chart.h"
#include "src/charts/vx_chart_filter.h"
#include "src/charts/vx_chart_rendering_engine.h"
#include "tests/src/charts/chart_fakes.h"

namespace kv::test {
namespace {

using platform::graphics::Color;
using platform::graphics::Rect;

using ChartEngineTest = ChartViewTest;

// 320 / 10 gives 32 points per segment and 12.4 * 32 = 396.8 of content, which totalWidth cuts to
// 396. The partial segment still gets a layer of full width, so there are 13, the last starting at
// 12 * 32 = 384 and reaching past the content.
TEST_F(ChartEngineTest, ContentWidthAndSegmentLayers) {
  EXPECT_EQ(chart->totalWidth(), 0);  // before the first render
  dataSource->segments = 12.4f;
  dataSource->visible = 10;
  chart->layoutIfNeeded();
  EXPECT_NEAR(scrollView().contentSize().width, 396.8, 1e-4);
  EXPECT_EQ(chart->totalWidth(), 396);
  EXPECT_NEAR(engine().segmentWidth(), 32, 1e-4);
  auto container = engine().segmentsContainerLayer();
  ASSERT_TRUE(container);
  ASSERT_EQ(container->sublayers().size(), 13u);
  EXPECT_NEAR(container->sublayers()[12]->frame().minX(), 384, 1e-3);
  EXPECT_NEAR(container->sublayers()[12]->frame().width(), 32, 1e-3);
}

// Segments stretch when they would not fill the chart: five of them get 320 / 5 = 64 points rather
// than 32. Fitting squeezes all 30 into the same 320 points.
TEST_F(ChartEngineTest, ContentStaysAsWideAsTheChart) {
  struct Case {
    float segments, visible;
    bool fit;
    double segmentWidth;
  } cases[] = {{5, 10, false, 64},
               {30, 10, true, 320.0 / 30},
               {12, 0, false, 320.0 / 12},  // no visible count: the chart's width
               {12, -3, false, 320.0 / 12}};
  for (auto& c : cases) {
    dataSource->segments = c.segments;
    dataSource->visible = c.visible;
    chart->setFitChartToVisibleArea(c.fit);
    chart->updateChart();
    EXPECT_EQ(scrollView().contentSize().width, 320) << c.segments << "/" << c.visible;
    EXPECT_NEAR(engine().segmentWidth(), c.segmentWidth, 1e-9);
  }
}

TEST_F(ChartEngineTest, NoSegmentsMeansNoSegmentLayersAndNoSelection) {
  // NaN slips through a test for n <= 0 and infinity passes one for n > 0, so both need their own
  // case besides zero and negative counts.
  for (float n : {0.f, -2.f, std::numeric_limits<float>::quiet_NaN(),
                  std::numeric_limits<float>::infinity()}) {
    dataSource->segments = n;
    chart->updateChart();
    EXPECT_FALSE(engine().segmentsContainerLayer()) << n;
    chart->selectSegmentAtIndex(0);
    EXPECT_FALSE(engine().selectedSegmentIndex());
  }
}

// Ten visible segments on 325 points are 32.5 wide. At offset 5 the right edge of the view is at
// 330: segment 9 ends at 325 and counts, while segment 10 ends at 357.5 and does not.
TEST_F(ChartEngineTest, ScrollEndReportsTheLastSegmentEndingInView) {
  chart->setFrame(Rect(0, 0, 325, 200));
  dataSource->segments = 20;
  dataSource->visible = 10;
  chart->layoutIfNeeded();
  EXPECT_NEAR(engine().segmentWidth(), 32.5, 1e-9);
  scrollView().setContentOffset({5, 0});
  engine().scrollViewDidEndDecelerating(scrollView());
  EXPECT_EQ(delegate->scrollEnds, std::vector<int>{9});
}

// Thirty segments make 960 points, so the largest offset is 960 - 320 = 640. Segment 28 starts at
// 896 and is held to that limit, and segment 15 goes to its own left edge, 15 * 32 = 480. Segment
// 16 spans 512 to 544, already in view at offset 480, so nothing moves. Segment 3, reached from
// 600, ends at offset 0 and not at its left edge, 96.
TEST_F(ChartEngineTest, SelectingScrollsAfterTheCallReturns) {
  dataSource->segments = 30;
  dataSource->visible = 10;
  chart->layoutIfNeeded();
  struct Case {
    double offset;
    int index;
    double expected;
  } cases[] = {{600, 3, 0}, {0, 28, 640}, {0, 15, 480}, {480, 16, 480}};
  for (auto& c : cases) {
    // Clears the selection left by the previous case, so each one starts from none and from its
    // own offset.
    chart->deselectCurrentlySelectedSegment();
    scrollView().setContentOffset({c.offset, 0});
    chart->selectSegmentAtIndex(c.index);
    EXPECT_EQ(scrollView().contentOffset().x, c.offset);  // not yet
    settle();
    EXPECT_NEAR(scrollView().contentOffset().x, c.expected, 1e-9) << c.index;
    EXPECT_EQ(engine().selectedSegmentIndex(), c.index);
  }
  // The loop ended with index 16 selected, so that is the sublayer that carries the highlight.
  auto layer = std::dynamic_pointer_cast<VXChartSegmentLayer>(
      engine().segmentsContainerLayer()->sublayers()[16]);
  EXPECT_EQ(layer->backgroundColor(), layer->segment()->highlightedBackgroundColor());
  // A render keeps the index and shows no highlight.
  chart->updateChart();
  EXPECT_EQ(engine().selectedSegmentIndex(), 16);
  // Looked up again so that the check reads the layer in the container after the render, not the
  // highlighted one held from before.
  layer = std::dynamic_pointer_cast<VXChartSegmentLayer>(
      engine().segmentsContainerLayer()->sublayers()[16]);
  EXPECT_EQ(layer->backgroundColor(), layer->segment()->backgroundColor());
}

// Position 50 of 0 to 100 is halfway through 30 segments, so the view opens at 15 * 32 = 480. The
// offset is then moved to 0 by hand, and the second render must leave it there.
TEST_F(ChartEngineTest, DefaultPositionAtTheFirstRenderOnly) {
  dataSource->segments = 30;
  dataSource->visible = 10;
  dataSource->defaultPosition = 50.0;  // segment 15
  chart->layoutIfNeeded();
  settle();
  EXPECT_EQ(scrollView().contentOffset().x, 480);
  scrollView().setContentOffset({0, 0});
  chart->updateChart();
  settle();
  EXPECT_EQ(scrollView().contentOffset().x, 0);
  // Equal bounds map everything to the start.
  dataSource->minP = 100.0;
  chart->updateChart();
  chart->scrollToDefaultVisiblePositionAnimated(false);
  settle();
  EXPECT_EQ(scrollView().contentOffset().x, 0);
}

// Pace is multiplied by 1000 (0.25 to 250) and speed by 3.6 (2.5 to 9) for rendering, while heart
// rate stays as given. The series keep their source values, and label values are converted back
// before the delegate sees them, hence 0.33 and not 330. The first series passed to
// setLabeledSeries acts as the reference for the others.
TEST_F(ChartEngineTest, ConvertsUnitsAndReportsLabelsInSourceUnits) {
  auto pace = lineSeries(6, makeValueList({{0.25, 0}, {0.3, 50}, {0.35, 100}}));
  auto speed = lineSeries(7, makeValueList({{2.5, 0}, {3.0, 100}}));
  auto hr = lineSeries(5, ramp(3, 120, 10, 50));
  chart->setLabeledSeries({pace, hr});
  chart->layoutIfNeeded();
  EXPECT_FLOAT_EQ(static_cast<float>(*pace->renderedValues()->at(0).value), 250.f);
  EXPECT_FLOAT_EQ(static_cast<float>(*speed->renderedValues()->at(0).value), 9.f);
  EXPECT_EQ(*hr->renderedValues(), *hr->values());
  EXPECT_FLOAT_EQ(static_cast<float>(*pace->values()->at(0).value), 0.25f);
  ASSERT_FALSE(delegate->labelValues.empty());
  auto last = delegate->labelValues.back();
  ASSERT_EQ(last.size(), 2u);
  ASSERT_EQ(last[0].size(), 3u);
  EXPECT_NEAR(last[0][0], 0.33, 1e-6);
  EXPECT_NEAR(last[0][1], 0.3, 1e-6);
  EXPECT_EQ(chart->labelGuides().size(), 3u);
  EXPECT_EQ(chart->labelGuides()[0]->color(), Color::white(0.7, 0.7));
  ASSERT_FALSE(delegate->positions.empty());
  EXPECT_EQ(delegate->positions.back().size(), 3u);

  // The second labeled series alone: still both lists.
  size_t before = delegate->labelValues.size();
  chart->updateSeries(hr);
  ASSERT_EQ(delegate->labelValues.size(), before + 1);
  EXPECT_EQ(delegate->labelValues.back().size(), 2u);
  // The reference alone runs the full update.
  chart->updateSeries(pace);
  EXPECT_EQ(delegate->labelValues.size(), before + 2);

  // Without labeled series the guides disappear and an empty position list is still reported, but
  // all three series keep their views.
  chart->setLabeledSeries({});
  chart->updateChart();
  EXPECT_TRUE(chart->labelGuides().empty());
  EXPECT_EQ(engine().seriesViews().size(), 3u);
  EXPECT_TRUE(delegate->positions.back().empty());
}

// updateValues takes source units and writes them to the series' own list. Storing converted
// values there would make the next render multiply them by 1000 a second time.
TEST_F(ChartEngineTest, LiveValuesStayInSourceUnits) {
  auto pace = lineSeries(6, makeValueList({{0.25, 0}, {0.3, 1}}));
  chart->layoutIfNeeded();
  chart->updateValues({{0.4, 1}}, pace);
  EXPECT_FLOAT_EQ(static_cast<float>(*pace->values()->at(1).value), 0.4f);
  chart->updateChart();
  // Converted once: 400 s/km, not 400,000.
  EXPECT_FLOAT_EQ(static_cast<float>(*pace->renderedValues()->at(1).value), 400.f);
  // A series outside the model is left alone.
  auto stray = VXChartSeries::seriesOfType(0, 6);
  stray->setValues(makeValueList({{0.25, 0}}));
  chart->updateValues({{0.5, 0}}, stray);
  EXPECT_EQ(stray->values()->at(0).value, 0.25);
}

// A null value list and a list emptied by filters are different cases. The first gives no rendered
// list and no view; the second gives an empty rendered list and a view with no points.
TEST_F(ChartEngineTest, SeriesWithoutValuesGetNoViewAndFiltersMayEmptyOne) {
  auto none = lineSeries(5, nullptr);
  auto emptied = lineSeries(5, samples({0, 0}));
  emptied->addFilter(VXChartFilterIgnoredValue::filterWithIgnoredValue(0.0));
  chart->layoutIfNeeded();
  EXPECT_FALSE(none->renderedValues());
  ASSERT_TRUE(emptied->renderedValues());
  EXPECT_TRUE(emptied->renderedValues()->empty());
  auto views = engine().seriesViews();
  ASSERT_EQ(views.size(), 1u);
  EXPECT_EQ(views[0]->series(), emptied);
  EXPECT_TRUE(views[0]->seriesPathPoints().empty());
  EXPECT_FALSE(views[0]->valuesOfSeriesAtX(10));
  chart->updateSeries(emptied);
  model->removeSeries(emptied);
  chart->updateSeries(emptied);  // out of the model: its view goes
  EXPECT_TRUE(engine().seriesViews().empty());
}

// The second render is there to show that the start and end annotations, types 3 and 4, are not
// duplicated. The series has one point, so both stand in the same place, and the subviews are read
// in the order start, end, value.
TEST_F(ChartEngineTest, DelimitingAndValueAnnotations) {
  dataSource->annotationViews = true;
  auto s = lineSeries(5, makeValueList({{120.0, 50}}));
  s->setDelimitingAnnotations(2);
  s->addAnnotation(VXChartAnnotation::annotationWithType(2, 120.0, 50.0));
  chart->layoutIfNeeded();
  chart->updateChart();
  int starts = 0, ends = 0;
  for (auto& a : s->annotations()) {
    starts += a->type() == 3;
    ends += a->type() == 4;
  }
  EXPECT_EQ(starts, 1);  // reused, not added again
  EXPECT_EQ(ends, 1);
  auto view = engine().seriesViews().at(0);
  // Start, end and the value annotation standing on its point.
  ASSERT_EQ(view->subviews().size(), 3u);
  auto start = view->subviews()[0]->frame();
  EXPECT_EQ(start, view->subviews()[1]->frame());
  auto value = view->subviews()[2]->frame();
  // The bottom edge of the annotation view rests on the height of the value 120.
  EXPECT_EQ(value.maxY(), view->yValueForValue({120.0, 50}, view->frame().size));
}

// Zone positions include the 20 points of top padding, so the top edge is 20 and the bottom edge
// is the view height plus 20. The scale is 100 to 200: a zone from 0 is held to the bottom edge,
// and one from 250 to 300 lies outside and gets no positions.
TEST_F(ChartEngineTest, ZonePositionsAndBandsCopiedPerView) {
  auto hr = lineSeries(5, ramp(11, 100, 10, 10));  // 100..200
  hr->setColoredInColorZones(true);
  hr->setPaddingTop(20.0);
  hr->setMinValue(100.0);
  hr->setMaxValue(200.0);
  auto below = VXChartColorZone::colorZoneWithMinValue(0.0, 150.0, Color::rgba(0, 0, 1));
  auto above = VXChartColorZone::colorZoneWithMinValue(250.0, 300.0, Color::rgba(1, 0, 0));
  auto all = VXChartColorZone::colorZoneWithMinValue(-50.0, 500.0, Color::rgba(0, 1, 0));
  chart->setColorZones({below, above, all});
  chart->layoutIfNeeded();
  auto view = engine().seriesViews().at(0);
  int height = static_cast<int>(view->frame().height());
  EXPECT_EQ(below->minYPosition(), height + 20);
  EXPECT_FALSE(above->minYPosition());
  EXPECT_FALSE(above->maxYPosition());
  // Reaching past both ends: from the top to the bottom edge, not below it.
  EXPECT_EQ(all->maxYPosition(), 20);
  EXPECT_EQ(all->minYPosition(), height + 20);

  // Another zone-coloured series rendered later moves the shared zones; the
  // view already shown keeps the bands it was made with.
  auto before = view->snapshotImage(2)->bitmap();
  auto other = lineSeries(5, ramp(11, 0, 50, 10));
  other->setColoredInColorZones(true);
  chart->updateSeries(other);
  EXPECT_EQ(all->maxYPosition(), 1);  // its own scale now
  // Forces a fresh drawing, so the comparison does not merely find an earlier picture of the layer
  // unchanged.
  view->layer()->setNeedsDisplay();
  auto after = view->snapshotImage(2)->bitmap();
  EXPECT_TRUE(after == before);
}

// One zone is selected at a time. Selecting the second clears the first one's highlight even
// though the second has no highlight colour of its own, and an index past the end leaves the
// selection as it was.
TEST_F(ChartEngineTest, ZoneHighlightAnimationsAndTheModel) {
  auto zone = VXChartColorZone::colorZoneWithMinValue(0.0, 150.0, Color::rgba(0, 0, 1));
  zone->setColorHighlight(Color::white(1, 0.2));
  auto plain = VXChartColorZone::colorZoneWithMinValue(150.0, 200.0, Color::rgba(1, 0, 0));
  chart->setColorZones({zone, plain});
  chart->layoutIfNeeded();
  chart->highlightColorZoneAtIndex(0);
  auto layers = engine().colorZonesContainerLayer()->sublayers();
  EXPECT_EQ(layers[0]->backgroundColor(), zone->colorHighlight());
  chart->highlightColorZoneAtIndex(1);  // no highlight colour: selected, unchanged
  EXPECT_EQ(engine().selectedColorZoneIndex(), 1);
  EXPECT_EQ(layers[0]->backgroundColor(), Color::clearColor());
  chart->highlightColorZoneAtIndex(2);  // no such zone
  EXPECT_EQ(engine().selectedColorZoneIndex(), 1);
  chart->unhighlightCurrentlySelectedColorZone();
  EXPECT_FALSE(engine().selectedColorZoneIndex());

  auto s = lineSeries(5, samples({1, 2}));
  auto grow = VXChartSeriesAnimation::animationOfType(2, 0.3);
  chart->animation(grow, s, true);
  EXPECT_EQ(s->animation(), grow);
  chart->animation(grow, s, false);
  EXPECT_FALSE(s->animation());
  // lineSeries already added this series, so it is now in the model twice. A single removeSeries
  // takes out both entries, and removing from an empty model does nothing.
  model->addSeries(s);
  EXPECT_EQ(model->series().size(), 2u);  // listed twice
  model->removeSeries(s);
  EXPECT_TRUE(model->series().empty());
  VXChartModel().removeSeries(s);
}

// Segment 2 spans 64 to 96, so x 95 is just inside its right edge. A repeated tap is reported
// again without deselecting, unlike a repeated tap on a bar.
TEST_F(ChartEngineTest, TapSelectsTheSegmentUnderTheFinger) {
  auto window = std::make_shared<platform::ui::Window>(Rect(0, 0, 320, 200));
  window->addSubview(chart);
  window->makeKeyAndVisible();
  chart->layoutIfNeeded();
  platform::ui::TouchSynthesizer touches(*window);
  touches.tap({95, 100});
  settle();
  EXPECT_EQ(delegate->selected, std::vector<int>{2});
  EXPECT_EQ(engine().selectedSegmentIndex(), 2);
  touches.tap({95, 100});  // again: reported again, nothing changes
  settle();
  EXPECT_EQ(delegate->selected, (std::vector<int>{2, 2}));

  // With no segments left the same tap hits nothing, so the count of reports stays at two.
  dataSource->segments = 0;
  chart->updateChart();
  touches.tap({95, 100});
  settle();
  EXPECT_EQ(delegate->selected.size(), 2u);
  // This window is local to the test and the fixture's TearDown does not know it, so it is hidden
  // here.
  window->setHidden(true);
}

}  // namespace
}  // namespace kv::test
