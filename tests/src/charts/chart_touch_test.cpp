/*
 * Drives the chart's long-press handling with a fake data source, delegate and clock, and checks
 * the indicator, the reported values and the scrolling at the edges. Most tests call the rendering
 * engine directly: pressAt() rebuilds the annotation views for one x, and the clock is advanced by
 * hand to fire the scroll timer. The last two put the chart in a window and send synthesized
 * touches, so that the gesture states and the clean-up run as well. The chart must be laid out
 * before a press or a scroll, and updateChart() must follow when a series is added later.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/ui/window.h"
#include "src/charts/vx_chart.h"
#include "src/charts/vx_chart_rendering_engine.h"
#include "tests/src/charts/chart_fakes.h"

namespace kv::test {
namespace {

using platform::graphics::Color;
using platform::graphics::Rect;

class ChartTouchTest : public ChartViewTest {
 protected:
  // A flat line at y `y` of its view (paddings 25 above, 73 below, scale 0..100).
  std::shared_ptr<VXChartLineSeries> cappedAt(double y, bool selectable = false) {
    // Turns the wanted y back into a value: y 50 needs the value 51, and y 20 needs 81.
    double v = 101 - y;
    auto s = lineSeries(5, makeValueList({{v, 0}, {v, 100}}));
    s->setLineWidth(3);
    s->setPaddingTop(25.0);
    s->setPaddingBottom(73.0);
    s->setMinValue(0.0);
    s->setMaxValue(100.0);
    s->setTapIndicatorHeightCappedBySeries(true);
    s->setSelectable(selectable);
    return s;
  }
  // Needed only by tests that send touches, which have to travel through a visible window; the
  // others lay out the chart without one.
  void show() {
    window = std::make_shared<platform::ui::Window>(Rect(0, 0, 320, 200));
    window->addSubview(chart);
    window->makeKeyAndVisible();
    chart->layoutIfNeeded();
  }
  void TearDown() override {
    // Null in tests that did not call show(). The window holds the chart as a subview, so it is
    // let go before the base class tears down its own objects.
    if (window)
      window->setHidden(true);
    window.reset();
    ChartViewTest::TearDown();
  }
  platform::ui::View& indicator() {
    // Relies on the indicator being the container's first subview, so it is valid only after a
    // press has built the views.
    return *engine().longPressAnnotationViewContainer()->subviews()[0];
  }
  // The indicator and annotations for x, as a long press builds them.
  void pressAt(double x) {
    auto container = engine().longPressAnnotationViewContainer();
    // A copy, because removing a view changes the container's own list. Clearing it first keeps
    // the views of an earlier press out of index 0 and out of the counts.
    auto subviews = container->subviews();
    for (auto& v : subviews)
      v->removeFromSuperview();
    engine().addAnnotationViewsToSeriesWithTapPoint({x, 0});
  }

  std::shared_ptr<platform::ui::Window> window;
};

TEST_F(ChartTouchTest, IndicatorIsCappedByTheHighestLine) {
  auto first = cappedAt(50);
  chart->layoutIfNeeded();
  pressAt(160);
  // 76.5 is the top padding 25 plus the line's y 50 plus 1.5, half the line width. From there to
  // the bottom at 200 leaves the height of 123.5.
  EXPECT_FLOAT_EQ(static_cast<float>(indicator().frame().minY()), 76.5f);
  EXPECT_FLOAT_EQ(static_cast<float>(indicator().frame().height()), 123.5f);
  EXPECT_EQ(indicator().frame().minX(), 159);
  cappedAt(20);
  cappedAt(100);
  chart->updateChart();
  pressAt(160);
  // Of the lines at y 50, 20 and 100, the one at 20 lies highest and sets the top: 25 + 20 + 1.5 =
  // 46.5.
  EXPECT_FLOAT_EQ(static_cast<float>(indicator().frame().minY()), 46.5f);
  EXPECT_FLOAT_EQ(static_cast<float>(indicator().frame().height()), 153.5f);
}

TEST_F(ChartTouchTest, ACappedLineWithoutValueHidesTheIndicatorUntilAnotherOpensIt) {
  auto gap = lineSeries(5, makeValueList({{50.0, 80}, {60.0, 100}}));
  gap->setTapIndicatorHeightCappedBySeries(true);
  gap->setIgnoreChartMinPosition(false);
  dataSource->minP = 0.0;
  chart->layoutIfNeeded();
  // With positions 0 to 100 spread over 320 points, x 20 is position 6.25, well before the gap
  // series starts at 80.
  pressAt(20);
  EXPECT_EQ(indicator().frame().height(), 0);
  cappedAt(50);
  chart->updateChart();
  pressAt(20);
  EXPECT_FLOAT_EQ(static_cast<float>(indicator().frame().height()), 123.5f);
}

TEST_F(ChartTouchTest, SelectableSeriesReportTheirValueOrNoneInAGap) {
  dataSource->annotationViews = true;
  auto s = lineSeries(5, makeValueList({{100.0, 0},
                                        {110.0, 20},
                                        {std::numeric_limits<double>::quiet_NaN(), 40},
                                        {130.0, 60},
                                        {140.0, 100}}));
  s->setSelectable(true);
  s->setLevel(7);
  chart->layoutIfNeeded();
  pressAt(32);  // position 10
  ASSERT_EQ(delegate->values.size(), 1u);
  // Position 10 is halfway between 100 at 0 and 110 at 20, so the value is interpolated to 105.
  EXPECT_DOUBLE_EQ(delegate->values[0].second.value(), 105);
  // The annotation view is centred on the point; the aggregated view request
  // carries the annotation.
  ASSERT_EQ(engine().longPressAnnotationViewContainer()->subviews().size(), 2u);
  EXPECT_EQ(engine().longPressAnnotationViewContainer()->subviews()[1]->layer()->zPosition(), 7);
  ASSERT_EQ(dataSource->aggregated.size(), 1u);
  EXPECT_EQ(dataSource->aggregated[0], (std::pair<size_t, int>{1, 32}));
  pressAt(160);  // position 50: in the gap
  ASSERT_EQ(delegate->values.size(), 2u);
  // The NaN at 40 breaks the line between 20 and 60, so position 50 has no value. The delegate is
  // still called, with an empty optional, and only the indicator is left in the container.
  EXPECT_FALSE(delegate->values[1].second);
  EXPECT_EQ(engine().longPressAnnotationViewContainer()->subviews().size(), 1u);
  int touchAnnotations = 0;
  for (auto& a : s->annotations())
    touchAnnotations += a->type() == 1;
  EXPECT_EQ(touchAnnotations, 1);  // reused
}

TEST_F(ChartTouchTest, EdgeAutoScrollMovesSixPointsATick) {
  dataSource->segments = 30;
  dataSource->visible = 10;
  chart->layoutIfNeeded();
  engine().handleEdgeAutoScrollingForPoint({300, 0});
  EXPECT_TRUE(engine().isAutoScrolling());
  clock.advance(0.03);
  EXPECT_EQ(scrollView().contentOffset().x, 6);
  // The position is kept in content coordinates, so it moves along with the scroll although the
  // finger stays where it is.
  EXPECT_DOUBLE_EQ(engine().lastMoveX().value(), 306);
  // The clock then stands at 0.345, eleven and a half ticks of 0.03, so eleven have fired: 11 * 6
  // = 66. Stopping between two ticks keeps rounding out of the result.
  clock.advance(0.315);
  EXPECT_EQ(scrollView().contentOffset().x, 66);
  // Any move away from the edge stops it.
  engine().handleEdgeAutoScrollingForPoint({*engine().lastMoveX() - 1, 0});
  EXPECT_FALSE(engine().isAutoScrolling());
  clock.advance(0.3);
  EXPECT_EQ(scrollView().contentOffset().x, 66);
  // Within six points of the end it does not start.
  scrollView().setContentOffset({635, 0});
  // Thirty segments at ten per 320 points make the content 960 wide, so the largest offset is 640
  // and only 5 points are left.
  engine().handleEdgeAutoScrollingForPoint({935, 0});
  EXPECT_FALSE(engine().isAutoScrolling());
  // At the left edge it runs to the start and stops there.
  scrollView().setContentOffset({12, 0});
  engine().handleEdgeAutoScrollingForPoint({20, 0});
  EXPECT_TRUE(engine().autoScrollToLeft());
  // Two ticks of 6 use up the offset of 12; the remaining time must not push it below 0.
  clock.advance(0.2);
  EXPECT_EQ(scrollView().contentOffset().x, 0);
  EXPECT_FALSE(engine().isAutoScrolling());
}

TEST_F(ChartTouchTest, TheTimerDoesNotKeepTheEngineAlive) {
  dataSource->segments = 30;
  dataSource->visible = 10;
  chart->layoutIfNeeded();
  engine().handleEdgeAutoScrollingForPoint({300, 0});
  // Held weakly, so that resetting the chart destroys the engine unless the running timer owns it
  // too.
  std::weak_ptr<VXChartRenderingEngine> weak = chart->renderingEngine();
  chart.reset();
  EXPECT_TRUE(weak.expired());
  clock.advance(0.1);  // the timer finds nothing to run
}

TEST_F(ChartTouchTest, LongPressShowsTracksAndEnds) {
  dataSource->segments = 30;
  dataSource->visible = 10;
  auto s = lineSeries(5, ramp(11, 100, 10, 10));
  s->setSelectable(true);
  show();
  platform::ui::TouchSynthesizer touches(*window);
  auto finger = touches.down({100, 100});
  platform::ui::TouchSynthesizer::wait(0.4);
  auto container = engine().longPressAnnotationViewContainer();
  ASSERT_TRUE(container->superview());
  ASSERT_FALSE(delegate->moves.empty());
  // The delegate sees state 1 when the press is recognised, 2 on a move and 3 when the finger
  // lifts; a cancelled touch gives 4.
  EXPECT_EQ(delegate->moves.back().state, 1);
  touches.move(finger, {305, 100});  // near the right edge
  EXPECT_EQ(delegate->moves.back().state, 2);
  EXPECT_TRUE(engine().isAutoScrolling());
  touches.up(finger);
  EXPECT_EQ(delegate->moves.back().state, 3);
  EXPECT_FALSE(container->superview());
  EXPECT_FALSE(engine().isAutoScrolling());
  EXPECT_FALSE(engine().lastMoveX());
}

TEST_F(ChartTouchTest, ACancelledLongPressCleansUpAndReportsItsState) {
  dataSource->segments = 30;
  dataSource->visible = 10;
  lineSeries(5, ramp(11, 100, 10, 10))->setSelectable(true);
  show();
  platform::ui::TouchSynthesizer touches(*window);
  auto finger = touches.down({100, 100});
  platform::ui::TouchSynthesizer::wait(0.4);
  touches.move(finger, {305, 100});
  ASSERT_TRUE(engine().isAutoScrolling());
  touches.cancel(finger);
  EXPECT_EQ(delegate->moves.back().state, 4);
  EXPECT_FALSE(engine().longPressAnnotationViewContainer()->superview());
  EXPECT_TRUE(engine().longPressAnnotationViewContainer()->subviews().empty());
  EXPECT_FALSE(engine().isAutoScrolling());
  double offset = scrollView().contentOffset().x;
  // Time enough for many ticks: the unchanged offset shows that the timer has really stopped, not
  // just that the flag was cleared.
  clock.advance(1);
  EXPECT_EQ(scrollView().contentOffset().x, offset);
}

}  // namespace
}  // namespace kv::test
