// A chart shown in a window, its tiles drawn on workers as in the app, lets the
// run loop go idle once everything is drawn, and stays idle.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "platform/ui/window.h"
#include "src/charts/vx_chart.h"
#include "src/charts/vx_chart_rendering_engine.h"
#include "src/charts/vx_pie_chart.h"
#include "tests/src/charts/chart_fakes.h"
#include "tests/src/charts/chart_test_util.h"
#include "tests/support/idle_probe.h"

namespace kv::test {
namespace {

using platform::graphics::Color;
using platform::graphics::Rect;

// Slice values come out as 1, 2 and 3, so the slices have different sizes and take a sixth, a
// third and half of the pie.
class IdlePieSlices : public VXPieChartDataSource {
 public:
  std::uint64_t numberOfSlicesInPieChart(VXPieChart&) override { return 3; }
  double pieChartValueForSliceAtIndex(VXPieChart&, std::uint64_t i) override { return 1.0 + i; }
};

class ChartIdleTest : public ChartViewTest {
 protected:
  // The fixture keeps the window, so it stays on screen after this returns and a test can pass it
  // to the idle probe.
  void show(const std::shared_ptr<platform::ui::View>& view) {
    window = std::make_shared<platform::ui::Window>(Rect(0, 0, 375, 667));
    window->addSubview(view);
    window->makeKeyAndVisible();
  }
  // The window is hidden and released before the base fixture tears down. The null check covers a
  // test that ended before calling show.
  void TearDown() override {
    if (window)
      window->setHidden(true);
    window.reset();
    ChartViewTest::TearDown();
  }
  std::shared_ptr<platform::ui::Window> window;
};

TEST_F(ChartIdleTest, ALineAndBarChartGoesIdleOnceItsTilesAreDrawn) {
  engine().setDrawsTilesOnCallingThread(false);
  dataSource->segments = 5;
  dataSource->visible = 3;
  dataSource->labels = true;
  VXChartValues wave;
  // 201 points swinging between 100 and 160, at positions 0 to 200.
  for (int i = 0; i <= 200; ++i)
    wave.push_back({130 + 30 * std::sin(i / 8.0), 1.0 * i});
  lineSeries(5, makeValueList(std::move(wave)));
  auto bars = VXChartSeries::seriesOfType(kVXChartSeriesBar, 6);
  // Twenty bars from 10 up to 105, at positions 0 to 190, so they span nearly the same positions
  // as the line.
  bars->setValues(ramp(20, 10, 5, 10));
  bars->setColor(Color::rgba(0.3, 0.6, 1));
  model->addSeries(bars);
  show(chart);
  expectSettles(clock, *window, 6);
}

TEST_F(ChartIdleTest, APieChartGoesIdleAfterItsSlicesHaveGrown) {
  auto slices = std::make_shared<IdlePieSlices>();
  auto pie = VXPieChart::pieChartWithFrame(Rect(0, 0, 300, 300));
  pie->setDataSource(slices);
  pie->reloadData();
  show(pie);
  auto idle = passesUntilIdle(clock, *window);
  // Staying idle means something only once idle has been reached, so a failure here ends the test
  // and prints what was still busy.
  ASSERT_TRUE(idle) << "still busy: " << idle.busy;
  EXPECT_EQ(staysIdleFor(clock, *window, 60), "");
}

}  // namespace
}  // namespace kv::test
