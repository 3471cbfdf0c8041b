/*
 * Renders a small line chart and a pie ring and compares the bitmaps with stored reference
 * pictures. Both tests use fixed input data and the fixture from the chart test helpers. The line
 * test sets up series, zones, segments and axis before it asks for the picture. The pie test also
 * has to let its animation run out first, because a snapshot taken earlier would catch the slices
 * on their way.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/graphics/font.h"
#include "platform/ui/render.h"
#include "src/charts/vx_chart.h"
#include "src/charts/vx_chart_rendering_engine.h"
#include "src/charts/vx_chart_tiled_series_view.h"
#include "src/charts/vx_pie_chart.h"
#include "tests/src/charts/chart_fakes.h"
#include "tests/src/charts/chart_test_util.h"

namespace kv::test {
namespace {

using platform::graphics::Color;
using platform::graphics::Font;
using platform::graphics::Rect;

// Small pictures: 200 x 120 points.
class ChartRenderTest : public ChartViewTest {
 protected:
  void SetUp() override {
    ChartViewTest::SetUp();
    chart->setFrame(Rect(0, 0, 200, 120));
  }
};

// A sine between 100 and 160 that is lifted by 10 after position 60, so it jumps from about 158 to
// about 169 there. The whole curve runs from about 100 to 170 and therefore crosses both zone
// limits used below, 120 and 150.
VXChartValueList heartRate() {
  VXChartValues v;
  for (int i = 0; i <= 100; ++i)
    v.push_back({130 + 30 * std::sin(i / 8.0) + (i > 60 ? 10 : 0), 1.0 * i});
  return makeValueList(std::move(v));
}

TEST_F(ChartRenderTest, LineWithZonesSegmentsAndAxis) {
  dataSource->segments = 5;
  dataSource->visible = 5;
  dataSource->labels = true;
  auto hr = std::static_pointer_cast<VXChartLineSeries>(VXChartSeries::seriesOfType(0, 5));
  hr->setValues(heartRate());
  hr->setLineWidth(3);
  hr->setPaddingTop(10.0);
  hr->setPaddingBottom(10.0);
  hr->setLevel(15);
  hr->setColoredInColorZones(true);
  hr->setColor(Color::whiteColor());
  auto avg = std::static_pointer_cast<VXChartLineSeries>(VXChartSeries::seriesOfType(1, 5));
  // One value is enough here: a series of type 1 with a single value is drawn as a level line up
  // to the right edge.
  avg->setValues(makeValueList({{135.0, 0}}));
  avg->setLineWidth(1);
  avg->setLevel(13);
  avg->setColor(Color::rgba(1, 0.8, 0.2));
  // Ties the average to the range and padding of the heart rate, so that 135 sits at the height
  // where the curve itself passes 135.
  avg->setReferenceSeries(hr);
  model->addSeries(hr);
  model->addSeries(avg);
  chart->setLabeledSeries({hr});
  chart->setLabelGuideLevel(12);
  chart->setSegmentsLevel(10);
  // The zones meet at 120 and 150 without a gap and cover the whole curve. The middle one is half
  // transparent, which makes a colour laid down twice visible in the picture.
  chart->setColorZones({
      VXChartColorZone::colorZoneWithMinValue(0.0, 120.0, Color::rgba(0.3, 0.6, 1)),
      VXChartColorZone::colorZoneWithMinValue(120.0, 150.0, Color::rgba(0.3, 0.9, 0.3, 0.5)),
      VXChartColorZone::colorZoneWithMinValue(150.0, 250.0, Color::rgba(1, 0.3, 0.2)),
  });
  chart->setColorZoneGuideColor(Color::white(1, 0.4));
  auto axis = VXChartAxis::axisWithLineWidth(1, Color::white(0.8), 3);
  axis->setBackgroundColor(Color::rgba(0.05, 0.05, 0.07));
  // Each pass copies the current labels, appends one and sets the longer list, so the axis ends up
  // with labels for 0, 50 and 100. The alignment depends on the place: 0 for the first, 1 for the
  // middle and 2 for the last.
  for (double p : {0.0, 50.0, 100.0})
    axis->setAxisLabels([&] {
      auto labels = axis->axisLabels();
      labels.push_back(VXChartAxisLabel::axisLabelWithFont(Font::systemFontOfSize(9),
                                                           Color::white(0.9),
                                                           p == 0     ? 0
                                                           : p == 100 ? 2
                                                                      : 1,
                                                           p));
      return labels;
    }());
  chart->setXAxis(axis);
  EXPECT_TRUE(matchesChartReference(picture(), "line_zones_segments_axis.png"));
}

class ZoneShares : public VXPieChartDataSource {
 public:
  // Must equal the length of the two tables below, which are indexed without a bounds check.
  std::uint64_t numberOfSlicesInPieChart(VXPieChart&) override { return 6; }
  double pieChartValueForSliceAtIndex(VXPieChart&, std::uint64_t i) override {
    // The shares add up to 100, and index 2 holds the largest, 30. That is the slice the test
    // selects.
    static const double shares[] = {5, 12, 30, 28, 15, 10};
    return shares[i];
  }
  std::optional<Color> pieChartColorForSliceAtIndex(VXPieChart&, std::uint64_t i) override {
    static const Color colors[] = {Color::rgba(0.6, 0.6, 0.6), Color::rgba(0.3, 0.6, 1),
                                   Color::rgba(0.3, 0.8, 0.4), Color::rgba(1, 0.8, 0.2),
                                   Color::rgba(1, 0.5, 0.2),   Color::rgba(0.9, 0.2, 0.2)};
    return colors[i];
  }
};

TEST_F(ChartRenderTest, PieRingWithTheLargestZoneAtTheBottom) {
  // As the heart-rate page shows its zones.
  auto shares = std::make_shared<ZoneShares>();
  auto pie = VXPieChart::pieChartWithFrame(Rect(0, 0, 120, 120));
  pie->setBackgroundColor(Color::rgba(0.1, 0.11, 0.14));
  pie->setDataSource(shares);
  pie->setStrokeWidth(15);
  pie->setSelectedOffsetRadius(6);
  // Gives up as much radius as a selected slice is moved outwards, 6 points, to leave room for it
  // inside the frame.
  pie->setPieRadius(pie->pieRadius() - 6);
  pie->setSelectedSliceAngle(180);
  pie->setAnimationSpeed(1);
  // The selection is made before the data is loaded. The check after settling shows that the
  // reload keeps it.
  pie->selectSliceAtIndex(2);
  pie->reloadData();
  // Advances the virtual clock until no animation is pending, so the picture shows the final state
  // on every run.
  settle();
  EXPECT_EQ(pie->selectedSliceIndex(), 2);
  pie->layoutIfNeeded();
  EXPECT_TRUE(matchesChartReference(pie->snapshotImage(2)->bitmap(), "pie_ring.png"));
}

}  // namespace
}  // namespace kv::test
