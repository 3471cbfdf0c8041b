/*
 * Checks the geometry, selection and animation of bar and phase series by reading layer frames
 * from a laid-out chart. Values go into a series in the shared model, a layout pass makes the
 * engine build the series views, and the tests then inspect those views. Bar tests share a fixed
 * scale, positions 0 to 10 and values 0 to 100, so on the default 320 by 200 chart one position is
 * 32 points wide and one value unit 2 points high. Tap tests also need the chart in a visible
 * window and a settled run loop before results can be read.
 */
#include <gtest/gtest.h>

#include "platform/ui/window.h"
#include "src/charts/vx_chart_tiled_series_bar_view.h"
#include "src/charts/vx_chart_tiled_series_phase_view.h"
#include "tests/src/charts/chart_fakes.h"

namespace kv::test {
namespace {

using platform::graphics::Color;
using platform::graphics::Rect;

// Stores copies of the reported values, so a test can compare them after the call that delivered
// them has returned.
class SelectionDelegate : public RecordingChartDelegate {
 public:
  void didSelectSeriesAtValue(VXChartSeries&, const VXChartSeriesValue& v) override {
    selections.push_back(v);
  }
  void didDeselectSeriesAtValue(VXChartSeries&, const VXChartSeriesValue& v) override {
    deselections.push_back(v);
  }
  std::vector<VXChartSeriesValue> selections, deselections;
};

class ChartBarTest : public ChartViewTest {
 protected:
  // Replaces the delegate installed by the base fixture, so the inherited recorder hears nothing
  // in these tests. An upper position of 10 gives ten one-position slots of 320 / 10 = 32 points.
  void SetUp() override {
    ChartViewTest::SetUp();
    chart->setDelegate(selection);
    dataSource->maxP = 10.0;
  }
  // The window holds the chart as a subview, so it is hidden and released before the base fixture
  // lets go of the chart. Tests that never call show() have no window, hence the null check.
  void TearDown() override {
    if (window)
      window->setHidden(true);
    window.reset();
    ChartViewTest::TearDown();
  }
  // Adds the series to the model at once, so call this before the layout that should show it. The
  // cast is unchecked and relies on type 4 producing a bar series. With bounds 0 and 100 on 200
  // points, a value of 30 becomes a bar 60 points high.
  std::shared_ptr<VXChartBarSeries> bars(VXChartValueList values, unsigned contentType = 5) {
    auto s =
        std::static_pointer_cast<VXChartBarSeries>(VXChartSeries::seriesOfType(4, contentType));
    s->setValues(std::move(values));
    s->setColor(Color::rgba(0.3, 0.6, 1));
    s->setSpacingBetweenBars(4);
    s->setMinValue(0.0);
    s->setMaxValue(100.0);
    s->setHighlightedBarColor(Color::rgba(1, 0.8, 0.2));
    model->addSeries(s);
    return s;
  }
  // Valid only after a layout has built the views: at(0) throws on an empty list, and the cast
  // gives null if the first view is of another kind.
  std::shared_ptr<VXChartTiledSeriesBarView> barView() {
    return std::dynamic_pointer_cast<VXChartTiledSeriesBarView>(engine().seriesViews().at(0));
  }
  // Synthesized touches are delivered through a window, so the chart has to sit in a visible one
  // and be laid out before the first tap.
  void show() {
    window = std::make_shared<platform::ui::Window>(Rect(0, 0, 320, 200));
    window->addSubview(chart);
    window->makeKeyAndVisible();
    chart->layoutIfNeeded();
    settle();
  }

  std::shared_ptr<SelectionDelegate> selection = std::make_shared<SelectionDelegate>();
  std::shared_ptr<platform::ui::Window> window;
};

// Each slot is 32 points and 4 of them are spacing, which leaves 28 for the bar. The third bar
// starts at 2 * 32 = 64, and its height of 60 puts its top at 200 - 60 = 140.
TEST_F(ChartBarTest, BarsFillTheirSlots) {
  auto s = bars(samples({10, 20, 30, 40, 50, 60, 70, 80, 90, 100}));
  s->setSelectable(true);
  // A bar series still reports false after setSelectable(true), yet its bars do react to taps, as
  // TapsSelectAndDeselectBars shows.
  EXPECT_FALSE(s->selectable());
  chart->layoutIfNeeded();
  auto view = barView();
  EXPECT_EQ(view->barWidth(), 28);
  ASSERT_EQ(view->barLayers().count(), 10u);
  auto third = view->barLayers().objectAtIndex(2)->frame();
  EXPECT_EQ(third.minX(), 64);
  EXPECT_EQ(third.width(), 28);
  EXPECT_EQ(third.maxY(), 200);
  EXPECT_EQ(third.minY(), 140);  // 30 of 100 over 200 points
  EXPECT_EQ(view->layer()->sublayers().size(), 10u);
}

// The placeholder height is added beneath a real value as well as standing in for a zero. Zero
// gives 6 points with its top at 200 - 6 = 194, and 50 gives 100 + 6 = 106.
TEST_F(ChartBarTest, PlaceholdersStandOnTheZeroLine) {
  auto s = bars(samples({0, 50}));
  s->setPlaceholderBarHeight(6);
  s->setPlaceholderBarColor(Color::grayColor());
  chart->layoutIfNeeded();
  auto view = barView();
  auto zero = view->barLayers().objectAtIndex(0);
  EXPECT_EQ(zero->frame().height(), 6);
  EXPECT_EQ(zero->frame().minY(), 194);  // on the zero line at the bottom
  EXPECT_EQ(zero->backgroundColor(), Color::grayColor());
  EXPECT_EQ(view->barLayers().objectAtIndex(1)->frame().height(), 106);
}

TEST_F(ChartBarTest, PaceBarsUseTheRenderedScale) {
  // 0.05 s/m renders 50 s/km: half the 0..100 scale, not a sliver of it.
  auto s = bars(makeValueList({{0.05, 0}, {0.1, 1}}), 6);
  chart->layoutIfNeeded();
  // 0.05 * 1000 = 50 on a scale of 100 fills half of the 200 points. Left unconverted, the bar
  // would be a tenth of a point high.
  EXPECT_EQ(barView()->barLayers().objectAtIndex(0)->frame().height(), 100);
}

TEST_F(ChartBarTest, TapsSelectAndDeselectBars) {
  dataSource->annotationViews = true;
  auto s = bars(samples({10, 20, 30, 40, 50, 60, 70, 80, 90, 100}));
  show();
  platform::ui::TouchSynthesizer touches(*window);
  // x 70 lies inside bar 2, which spans 64 to 92, and y 190 lies below its top at 140, so the tap
  // hits the bar itself. Its middle, 64 + 14 = 78, is where the annotation is centred.
  touches.tap({70, 190});  // bar 2
  settle();
  auto view = barView();
  EXPECT_EQ(view->selectedPositionValue(), 2.0);
  ASSERT_EQ(selection->selections.size(), 1u);
  EXPECT_EQ(selection->selections[0], (VXChartSeriesValue{30.0, 2}));
  EXPECT_EQ(view->barLayers().objectAtIndex(2)->backgroundColor(), s->highlightedBarColor());
  ASSERT_TRUE(view->currentAnnotationView());
  EXPECT_EQ(view->currentAnnotationView()->center().x, 78);

  touches.tap({70, 190});  // the same bar: deselected
  settle();
  EXPECT_FALSE(view->selectedPositionValue());
  EXPECT_EQ(selection->deselections.size(), 1u);
  EXPECT_FALSE(view->currentAnnotationView());

  touches.tap({134, 190});  // bar 4
  settle();
  // Bar 4 has the value 50 and so its top at y 100. A tap at y 20 is in the right column but over
  // empty space, which clears the selection and restores the normal bar colour.
  touches.tap({134, 20});  // above it: a miss
  settle();
  EXPECT_FALSE(view->selectedPositionValue());
  EXPECT_EQ(selection->deselections.size(), 2u);
  EXPECT_EQ(view->barLayers().objectAtIndex(4)->backgroundColor(), s->color());
}

// Lookups outside the position range 0 to 10 give no value or the index -1, and so does a view
// whose upper bound is missing, even for position 1, which has a bar.
TEST_F(ChartBarTest, MissingBoundsAndStraySlotsAreMisses) {
  auto s = bars(samples({10, 20, 30}));
  chart->layoutIfNeeded();
  auto view = barView();
  EXPECT_FALSE(view->valueForPositionValue(50.0));
  EXPECT_EQ(view->indexForPositionValue(-5), -1);
  view->setMaxPosition(std::nullopt);
  EXPECT_EQ(view->indexForPositionValue(1), -1);
  EXPECT_FALSE(view->valueForPositionValue(1.0));
  view->selectBarAtPositionValue(1.0, 1);  // nothing to select
  EXPECT_FALSE(view->currentAnnotationView());
}

// Pairs passed to updateValues are value first, then position. On this scale 60 puts the top at
// 200 - 120 = 80, 90 puts it at 20 and 50 at 100.
TEST_F(ChartBarTest, ChangedValuesMoveOnlyTheirBars) {
  auto s = bars(samples({10, 20, 30}));
  chart->layoutIfNeeded();
  auto view = barView();
  auto untouched = view->barLayers().objectAtIndex(0)->frame();
  chart->updateValues({{60.0, 1}}, s);
  EXPECT_EQ(view->barLayers().objectAtIndex(1)->frame().minY(), 80);  // jumps: no animation
  EXPECT_EQ(view->barLayers().objectAtIndex(0)->frame(), untouched);

  // A kind of animation the view cannot run ends at the new height all the same.
  s->setAnimation(VXChartSeriesAnimation::animationOfType(7, 0.3));
  chart->updateValues({{90.0, 2}}, s);
  EXPECT_EQ(view->barLayers().objectAtIndex(2)->frame().minY(), 20);
  EXPECT_FALSE(view->animationInProgress());

  s->setAnimation(VXChartBarSeriesAnimation::animationOfType(2, 0.3, "linear", 0, 0.2));
  chart->updateValues({{50.0, 0}}, s);
  // Must be read before settle(), which runs the loop until the change has finished.
  EXPECT_TRUE(view->animationInProgress());
  settle();
  EXPECT_FALSE(view->animationInProgress());
  EXPECT_EQ(view->barLayers().objectAtIndex(0)->frame().minY(), 100);
}

TEST_F(ChartBarTest, GrowAnimationAndPicture) {
  auto s = bars(samples({10, 35, 60, 85, 0, 50, 75, 100, 25, 40}));
  s->setPlaceholderBarHeight(4);
  s->setPlaceholderBarColor(Color::white(0.4));
  s->setBarCornerRadius(3);
  s->setLevel(5);  // above the segments
  s->setAnimation(VXChartSeriesAnimation::animationOfType(2, 0.4));
  chart->setFrame(Rect(0, 0, 200, 120));
  chart->layoutIfNeeded();
  auto bar = barView()->barLayers().objectAtIndex(3);
  // While the bar grows, the presented bounds differ from the final bounds already set on the
  // layer. The check has to come before settle(), after which the two agree and the picture is
  // stable enough to compare.
  EXPECT_NE(bar->presented<Rect>("bounds", bar->bounds()), bar->bounds());
  settle();
  EXPECT_TRUE(matchesChartReference(picture(), "bars.png"));
}

// A phase runs from its own position to the next one, and the last runs to the upper bound. With
// 400 points for 40 positions and 200 points for 4 units, value 2 at position 10 spans x 100 to
// 300 and is 100 points high. Value 3 has no entry in the colour map and takes the default colour.
TEST_F(ChartBarTest, PhasesSpanUntilTheNextValue) {
  auto s = std::static_pointer_cast<VXChartPhaseSeries>(VXChartSeries::seriesOfType(5, 0));
  s->setValues(makeValueList({{2.0, 10}, {1.0, 0}, {3.0, 30}}));
  s->setPhaseColors({{1, Color::redColor()}, {2, Color::greenColor()}});
  s->setDefaultPhaseColor(Color::blueColor());
  s->setMinValue(0.0);
  s->setMaxValue(4.0);
  model->addSeries(s);
  dataSource->maxP = 40.0;
  chart->setFrame(Rect(0, 0, 400, 200));
  chart->layoutIfNeeded();
  auto view = std::dynamic_pointer_cast<VXChartTiledSeriesPhaseView>(engine().seriesViews().at(0));
  ASSERT_TRUE(view);
  EXPECT_EQ(s->values()->at(0).positionValue, 0);  // sorted
  ASSERT_EQ(view->phaseLayers().count(), 3u);
  EXPECT_EQ(view->phaseLayers().objectAtIndex(0)->frame(), Rect(0, 150, 100, 50));
  EXPECT_EQ(view->phaseLayers().objectAtIndex(1)->frame(), Rect(100, 100, 200, 100));
  EXPECT_EQ(view->phaseLayers().objectAtIndex(2)->frame(), Rect(300, 50, 100, 150));
  EXPECT_EQ(view->phaseLayers().objectAtIndex(2)->backgroundColor(), Color::blueColor());
  // Fading is no animation a phase runs: it takes its height at once.
  s->setAnimation(VXChartSeriesAnimation::animationOfType(1, 0.5));
  s->setInitialMinPhaseHeight(4);
  chart->updateChart();
  // The view is fetched again after updateChart, so the checks read the one the engine now holds
  // rather than one kept from the earlier render.
  view = std::dynamic_pointer_cast<VXChartTiledSeriesPhaseView>(engine().seriesViews().at(0));
  chart->layoutIfNeeded();
  view->layoutIfNeeded();
  EXPECT_EQ(view->phaseLayers().objectAtIndex(1)->frame(), Rect(100, 100, 200, 100));
  // x 150 falls within the second phase, 100 to 300, but y 20 is above its top at 100. With false
  // the height counts and nothing is found; with true the column alone is enough.
  EXPECT_EQ(view->phaseLayerForRect(Rect(150, 20, 1, 1), false), nullptr);
  EXPECT_EQ(view->phaseLayerForRect(Rect(150, 20, 1, 1), true),
            view->phaseLayers().objectAtIndex(1));
}

}  // namespace
}  // namespace kv::test
