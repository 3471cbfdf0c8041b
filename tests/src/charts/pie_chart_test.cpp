/*
 * Feeds a pie chart with slice values and colours from a fake source and checks the layers it
 * builds, how it turns and selects slices, and which slice a touch hits. A test fills the source,
 * calls reloadData() and reads the slice layers, whose angles are final at once while the
 * presented ones still animate. settle() lets the animations finish, and checks that depend on the
 * selection made after the first one have to wait for it. Angles are in radians and grow clockwise
 * on screen, because y points down.
 */
#include "src/charts/vx_pie_chart.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "tests/src/charts/chart_test_util.h"

namespace kv::test {
namespace {

using platform::graphics::Color;
using platform::graphics::Point;
using platform::graphics::Rect;

constexpr double kPi = std::numbers::pi;

// One object plays both the data source and the delegate, so a test sets its input and reads the
// selections in the same place.
class FakePieSource : public VXPieChartDataSource, public VXPieChartDelegate {
 public:
  std::uint64_t numberOfSlicesInPieChart(VXPieChart&) override { return values.size(); }
  double pieChartValueForSliceAtIndex(VXPieChart&, std::uint64_t i) override { return values[i]; }
  std::optional<Color> pieChartColorForSliceAtIndex(VXPieChart&, std::uint64_t i) override {
    // The colour list may be shorter than the value list; slices past its end get no colour, like
    // those with an empty entry.
    return i < colors.size() ? colors[i] : std::nullopt;
  }
  void pieChartDidSelectSliceAtIndex(VXPieChart&, std::uint64_t i) override {
    selected.push_back(i);
  }
  std::vector<double> values;
  std::vector<std::optional<Color>> colors;
  std::vector<std::uint64_t> selected;
};

class PieChartTest : public ChartTest {
 protected:
  std::shared_ptr<VXPieChart> makeChart(Rect frame) {
    auto chart = VXPieChart::pieChartWithFrame(frame);
    chart->setDataSource(source);
    chart->setDelegate(source);
    return chart;
  }
  double mid(const VXPieSlice& s) {
    // Brings the middle into the range -pi to pi, since the pie may have turned by full circles: a
    // slice from 2 pi to 3 pi has its middle at 5/2 pi, which becomes pi / 2.
    return std::remainder((s.startAngle + s.endAngle) / 2, 2 * kPi);
  }
  std::shared_ptr<FakePieSource> source = std::make_shared<FakePieSource>();
};

TEST_F(PieChartTest, GeometryFromTheFrame) {
  auto small = makeChart(Rect(0, 0, 200, 100));
  // Half the shorter side less 10: 100 / 2 - 10 = 40, and 400 / 2 - 10 = 190 for the large chart.
  EXPECT_EQ(small->pieRadius(), 40);
  EXPECT_EQ(small->pieCenter(), (Point{100, 50}));
  // A tenth of the radius would be 4 here, but the font does not go below 5; for the large chart
  // the tenth is 19.
  EXPECT_EQ(small->labelFont().pointSize(), 5);
  EXPECT_EQ(small->selectedSliceIndex(), -1);
  auto large = makeChart(Rect(0, 0, 400, 400));
  EXPECT_EQ(large->pieRadius(), 190);
  EXPECT_EQ(large->labelFont().pointSize(), 19);
}

TEST_F(PieChartTest, FirstReloadGrowsSlicesOutOfTheStartAngle) {
  source->values = {1, 1, 2};
  auto chart = makeChart(Rect(0, 0, 200, 200));
  chart->reloadData();
  auto layers = chart->sliceLayers();
  ASSERT_EQ(layers.size(), 3u);
  // The values add up to 4, so each unit is a quarter of the circle, or pi / 2.
  EXPECT_DOUBLE_EQ(layers[0]->endAngle(), kPi / 2);
  EXPECT_DOUBLE_EQ(layers[1]->endAngle(), kPi);
  EXPECT_DOUBLE_EQ(layers[2]->startAngle(), kPi);
  EXPECT_DOUBLE_EQ(layers[2]->endAngle(), 2 * kPi);
  EXPECT_DOUBLE_EQ(layers[2]->percentage(), 0.5);
  // The layer's own end angle is already 2 pi, but what is shown starts at 0 and grows from there.
  EXPECT_NEAR(layers[2]->presentedNumber(VXSliceLayer::kEndAngle), 0, 1e-9);
  platform::RunLoop::main().runUntilIdle();
  clock.advance(0.1);
  EXPECT_TRUE(chart->isAnimating());
  EXPECT_GT(layers[2]->presentedNumber(VXSliceLayer::kEndAngle), 0);
  settle();
  // The frame timer runs only while animations do; the last slice is selected
  // after the first animation, and pushed out... not here (no offset radius).
  EXPECT_FALSE(chart->isAnimating());
  EXPECT_EQ(chart->selectedSliceIndex(), 2);
  EXPECT_TRUE(chart->initAnimationDone());
  // The delegate hears of the automatic selection too, and just once.
  EXPECT_EQ(source->selected, std::vector<std::uint64_t>{2});
}

TEST_F(PieChartTest, GeneratedColours) {
  source->values = std::vector<double>(9, 1);
  source->colors = {std::nullopt, Color::redColor()};
  auto chart = makeChart(Rect(0, 0, 200, 200));
  chart->reloadData();
  auto layers = chart->sliceLayers();
  struct Case {
    // The saturation rises from 0.3 at index 0 to 1.0 at index 7, then index 8 starts over with
    // the hue moved on by 0.05. Red at index 1 still uses up its place: counting only generated
    // colours, index 8 would be the eighth and keep the hue 0.02.
    size_t index;
    double hue, saturation;
  } cases[] = {{0, 0.02, 0.3}, {7, 0.02, 1.0}, {8, 0.07, 0.3}};
  for (auto& c : cases) {
    double h, s, b, a;
    ASSERT_TRUE(layers[c.index]->fillColor()->getHue(&h, &s, &b, &a));
    EXPECT_NEAR(h, c.hue, 1e-6) << c.index;
    EXPECT_NEAR(s, c.saturation, 1e-6) << c.index;
    EXPECT_NEAR(b, 0.91, 1e-6);
  }
  EXPECT_EQ(layers[1]->fillColor(), Color::redColor());
}

TEST_F(PieChartTest, SelectionTurnsTheSliceToTheChosenAngle) {
  // Values that do not add up to 1: the turn works on shares.
  source->values = {2, 1, 3, 4};
  auto chart = makeChart(Rect(0, 0, 200, 200));
  chart->setSelectedSliceAngle(180);
  chart->setSelectedOffsetRadius(6);
  chart->selectSliceAtIndex(1);  // before any slice exists, as the heart-rate page does
  chart->reloadData();
  // The early choice of slice 1 has to survive the first animation, which would otherwise select
  // the last slice.
  settle();
  EXPECT_EQ(chart->selectedSliceIndex(), 1);
  EXPECT_NEAR(mid(chart->sliceDataAtIndex(1)), kPi / 2, 1e-9);  // the bottom
  EXPECT_EQ(chart->sliceLayers()[1]->radiusOffset(), 6);
  // The shares before slice 3 add up to 0.6 and its own is 0.4, so its middle lies at 0.8 of the
  // circle, or 1.6 pi, and the pie has to turn to bring it to pi / 2.
  chart->selectSliceAtIndex(3);
  settle();
  EXPECT_NEAR(mid(chart->sliceDataAtIndex(3)), kPi / 2, 1e-9);
  EXPECT_EQ(chart->sliceLayers()[1]->radiusOffset(), 0);
  EXPECT_EQ(chart->sliceLayers()[3]->radiusOffset(), 6);
  EXPECT_FALSE(chart->isAnimating());
  // Indexes naming no slice are ignored.
  chart->selectSliceAtIndex(-1);
  chart->selectSliceAtIndex(4);
  EXPECT_EQ(chart->selectedSliceIndex(), 3);
  settle();
}

TEST_F(PieChartTest, ShortestTurn) {
  source->values = {1, 1};
  auto chart = makeChart(Rect(0, 0, 200, 200));
  chart->reloadData();
  settle();
  double start = chart->startPieAngle();
  double before = chart->sliceLayers()[0]->startAngle();
  // A turn of 4 is more than pi, so the start is moved on by a full circle and about -2.28 is left
  // to turn. The slices move by the same 2 pi, which leaves the picture unchanged. The call
  // prepares the turn without making it.
  chart->prepareStartAngleForAnimationFromAngle(start, start + 4);
  EXPECT_NEAR(chart->startPieAngle(), start + 2 * kPi, 1e-12);
  EXPECT_NEAR(chart->sliceLayers()[0]->startAngle(), before + 2 * kPi, 1e-12);
  chart->prepareStartAngleForAnimationFromAngle(chart->startPieAngle(),
                                                chart->startPieAngle() - kPi);
  EXPECT_NEAR(chart->startPieAngle(), start + 2 * kPi, 1e-12);  // exactly half: no shift
  settle();
}

TEST_F(PieChartTest, RingHitTest) {
  source->values = {1, 1, 1, 1};
  auto chart = makeChart(Rect(0, 0, 200, 200));
  chart->setPieRadius(80);
  chart->setStrokeWidth(15);
  chart->setEnableAutoRefreshing(false);
  chart->reloadData();
  settle();
  // The first reload selects the last slice; this clears it so that the hits are tested without a
  // selection.
  chart->deselectAll();
  auto at = [&](double r, double angle) {
    Point c = chart->pieCenter();
    return chart->getCurrentSelectedOnTouch({c.x + r * std::cos(angle), c.y + r * std::sin(angle)});
  };
  // Read from the chart, not taken as 0, because a selection may have turned the pie. Each slice
  // spans pi / 2, so pi / 4 further on is the middle of the first.
  double startOfFirst = chart->sliceDataAtIndex(0).startAngle;
  EXPECT_EQ(at(70, startOfFirst + kPi / 4), 0);
  EXPECT_EQ(at(70, startOfFirst + kPi / 4 + kPi / 2), 1);
  EXPECT_EQ(at(50, startOfFirst + kPi / 4), -1);  // in the hole
  EXPECT_EQ(at(95, startOfFirst + kPi / 4), -1);  // outside every slice
  EXPECT_TRUE(chart->layer()->mask());
  chart->setStrokeWidth(0);
  chart->reloadData();
  EXPECT_FALSE(chart->layer()->mask());  // a full pie again
  settle();
}

TEST_F(PieChartTest, LabelsFitTheirArc) {
  source->values = {1, 2, 0};
  auto chart = makeChart(Rect(0, 0, 300, 300));
  chart->setShowLabel(true);
  chart->setShowPercentage(true);
  chart->reloadData();
  auto layers = chart->sliceLayers();
  // 1 / 3 and 2 / 3 of the total, rounded to whole percent.
  EXPECT_EQ(layers[0]->label()->string(), "33");
  EXPECT_EQ(layers[1]->label()->string(), "67");
  EXPECT_EQ(layers[2]->label()->string(), "");  // nothing on a slice of 0
  source->values = {1, 2000, 1};
  chart->reloadData();
  // The radius is 140, so a share of 1 / 2002 has an arc of about 0.44 points.
  EXPECT_EQ(chart->sliceLayers()[0]->label()->string(), "");  // arc too short
  settle();
}

TEST_F(PieChartTest, CollapseKeepsTheChartSelectableAndFewerSlicesKeepTheirOrder) {
  source->values = {1, 2, 3};
  auto chart = makeChart(Rect(0, 0, 200, 200));
  chart->reloadData();
  settle();
  // The total is 0, so no share can be worked out; the layers stay but close up to a zero angle.
  source->values = {0, 0, 0};
  chart->reloadData();
  EXPECT_TRUE(chart->pieView()->isUserInteractionEnabled());
  settle();
  for (auto& l : chart->sliceLayers())
    EXPECT_EQ(l->startAngle(), l->endAngle());
  source->values = {3, 5};
  chart->reloadData();
  auto layers = chart->sliceLayers();
  // The surplus layer is out of the list as soon as the reload returns, before any animation has
  // run.
  ASSERT_EQ(layers.size(), 2u);
  EXPECT_EQ(layers[0]->value(), 3);
  EXPECT_EQ(layers[1]->value(), 5);
  settle();
}

}  // namespace
}  // namespace kv::test
