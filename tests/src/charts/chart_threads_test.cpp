/*
 * Lets worker threads draw the tiles of three long series while the main thread keeps updating one
 * of them and scrolling. It passes if the requested tiles finish in time and the number of views
 * is still right. Nothing is compared by picture, so wrong colours would go unnoticed here.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/ui/tiled_layer.h"
#include "src/charts/vx_chart.h"
#include "src/charts/vx_chart_rendering_engine.h"
#include "tests/src/charts/chart_fakes.h"

namespace kv::test {
namespace {

using platform::graphics::Color;

// A slow wave with a sawtooth of 0 to 5 on top, so neighbouring samples differ. It uses no random
// numbers and gives the same data on every run.
VXChartValueList session(int count, double base, double swing) {
  VXChartValues v;
  v.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i)
    v.push_back({base + swing * std::sin(i / 300.0) + std::fmod(i * 7.3, 5.0), 1.0 * i});
  return makeValueList(std::move(v));
}

using ChartThreadsTest = ChartViewTest;

// Tiles draw on worker threads from what each view copied when it was made,
// while the main thread renders one series anew (which moves the shared zones).
TEST_F(ChartThreadsTest, OneSeriesReRenderedWhileOthersDrawTiles) {
  engine().setDrawsTilesOnCallingThread(false);
  dataSource->maxP = 10800.0;
  dataSource->segments = 20;
  dataSource->visible = 4;
  auto hr = lineSeries(5, session(10800, 140, 25));
  hr->setColoredInColorZones(true);
  hr->setLineWidth(3);
  auto pace = lineSeries(6, session(10800, 0.3, 0.05));
  auto elevation = lineSeries(4, session(10800, 300, 40), 2);
  chart->setColorZones({
      VXChartColorZone::colorZoneWithMinValue(0.0, 130.0, Color::rgba(0.3, 0.6, 1)),
      VXChartColorZone::colorZoneWithMinValue(130.0, 150.0, Color::rgba(0.3, 0.9, 0.3)),
      VXChartColorZone::colorZoneWithMinValue(150.0, 250.0, Color::rgba(1, 0.3, 0.2)),
  });
  chart->setLabeledSeries({hr, pace});
  chart->layoutIfNeeded();

  auto request = [&] {
    for (auto& view : engine().seriesViews())
      if (auto tiled = std::dynamic_pointer_cast<platform::ui::TiledLayer>(view->layer()))
        tiled->requestVisibleTiles();
  };
  for (int round = 0; round < 5; ++round) {
    request();
    // Clears the bounds left from the previous rendering, so that they are worked out again in
    // each round.
    hr->setMinValue(std::nullopt);
    hr->setMaxValue(std::nullopt);
    chart->updateSeries(hr);
    // Scrolls to 0, 150 and so on up to 600, so the visible part changes while earlier tiles may
    // still be drawing.
    scrollView().setContentOffset({round * 150.0, 0});
  }
  request();
  for (auto& view : engine().seriesViews()) {
    if (auto tiled = std::dynamic_pointer_cast<platform::ui::TiledLayer>(view->layer())) {
      EXPECT_TRUE(tiled->waitForTiles(30));
    }
  }
  // One view for each of the three series and one for each label guide, so repeated updates must
  // not leave extra views behind.
  EXPECT_EQ(engine().seriesViews().size(), 3u + chart->labelGuides().size());
}

}  // namespace
}  // namespace kv::test
