/*
 * Times a line plot from data source to finished picture. The view, plot and source are built
 * once; each iteration reads the records again, fits and widens the range, then takes a snapshot.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <optional>

#include "src/uikit/readymade/vx_plot_view.h"

namespace {

using platform::graphics::Color;
using platform::graphics::Rect;

class Profile : public VXPlotDataSource {
 public:
  size_t numberOfRecordsForPlot(VXLinePlot&) override { return 100; }
  // X runs from 0 to 4950 in steps of 50. Y stays within 220 and 380, with no value at records 36
  // and 73.
  std::optional<double> numberForPlot(VXLinePlot&, int field, size_t i) override {
    if (field == kFieldX)
      return i * 50.0;
    if (i % 37 == 36)
      return std::nullopt;  // a gap now and then
    return 300 + 80 * std::sin(i / 7.0);
  }
};

// A 100-record elevation profile, reloaded and drawn at 320 × 150 (scale 2).
void BM_PlotReloadAndDraw(benchmark::State& state) {
  auto profile = std::make_shared<Profile>();
  auto plot = std::make_shared<VXLinePlot>();
  plot->setDataSource(profile);
  plot->setLineWidth(2);
  plot->setLineColor(Color::rgba(0.45, 0.47, 0.5));
  plot->setCurved(true);
  plot->setAreaFill(Color::rgba(0.85, 0.86, 0.88));
  auto view = std::make_shared<VXPlotView>(Rect(0, 0, 320, 150));
  view->setPlotAreaPadding({0, 40, 0, 15});
  view->addPlot(plot);
  for (auto _ : state) {
    view->reloadData();
    view->scaleToFitPlots();
    // The fit just before gives a new starting range, so the factor 1.25 does not build up over
    // iterations.
    auto y = view->yRange();
    y.expandRangeByFactor(1.25);
    view->setYRange(y);
    benchmark::DoNotOptimize(view->snapshotImage(2));
  }
}
BENCHMARK(BM_PlotReloadAndDraw)->Unit(benchmark::kMillisecond);

}  // namespace
