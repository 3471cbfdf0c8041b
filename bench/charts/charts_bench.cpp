#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "platform/graphics/context.h"
#include "platform/graphics/image_context.h"
#include "src/charts/vx_chart.h"
#include "src/charts/vx_chart_filter.h"
#include "src/charts/vx_chart_rendering_engine.h"
#include "src/charts/vx_chart_tiled_series_view.h"

namespace {

using platform::graphics::Color;
using platform::graphics::Rect;

constexpr int kSamples = 10800;  // 3 h at 1 Hz

VXChartValueList session(double base, double swing) {
  VXChartValues v;
  v.reserve(kSamples);
  for (int i = 0; i < kSamples; ++i)
    v.push_back({base + swing * std::sin(i / 300.0) + std::fmod(i * 7.3, 5.0), 1.0 * i});
  return makeValueList(std::move(v));
}

class Splits : public VXChartDataSource {
 public:
  float numberOfSegments() override { return 30; }
  float maxNumberOfVisibleSegments() override { return 6; }
  std::shared_ptr<VXChartSegment> segmentForIndex(int) override {
    return VXChartSegment::segmentWithBackgroundColor(Color::grayColor());
  }
  std::optional<std::optional<double>> maxPosition() override { return kSamples - 1.0; }
  std::optional<std::optional<double>> minPosition() override { return 0.0; }
};

std::shared_ptr<VXChartLineSeries> line(unsigned contentType, VXChartValueList values) {
  auto s = std::static_pointer_cast<VXChartLineSeries>(VXChartSeries::seriesOfType(0, contentType));
  s->setValues(std::move(values));
  s->setLineWidth(3);
  s->setColor(Color::whiteColor());
  s->setPaddingTop(25.0);
  s->setPaddingBottom(30.0);
  return s;
}

// Pace, heart rate and elevation of a three-hour session with the filters the
// analysis screens give them; the update filters, converts, scales and
// rebuilds the views (tiles are drawn later, where they show).
void BM_FullUpdateThreeSessions(benchmark::State& state) {
  auto source = std::make_shared<Splits>();
  auto chart = VXChart::chartWithFrame(Rect(0, 0, 320, 200));
  chart->setDataSource(source);
  auto model = std::make_shared<VXChartModel>();
  auto pace = line(6, session(0.3, 0.05));
  auto hr = line(5, session(140, 25));
  auto elevation = line(4, session(300, 40));
  hr->setColoredInColorZones(true);
  chart->setColorZones({VXChartColorZone::colorZoneWithMinValue(0.0, 150.0, Color::blueColor()),
                        VXChartColorZone::colorZoneWithMinValue(150.0, 250.0, Color::redColor())});
  chart->setModel(model);
  model->addSeries(pace);
  model->addSeries(hr);
  model->addSeries(elevation);
  chart->setLabeledSeries({pace, hr});
  const int width = 320 * 5;
  pace->addFilter(VXChartFilterIgnoredValue::filterWithIgnoredValue(0.0));
  pace->addFilter(VXChartFilterIgnoreFirstLastValues::filterWithNumberOfIgnoredFirstValues(5, 5));
  pace->addFilter(VXChartFilterInterquartileRange::filterWithPercentCutOffTop(5, 0));
  pace->addFilter(VXChartFilterPixelPerValue::filterWithTotalChartWidth(width, 6));
  hr->addFilter(VXChartFilterIgnoredValue::filterWithIgnoredValue(0.0));
  hr->addFilter(VXChartFilterPixelPerValue::filterWithTotalChartWidth(width, 4));
  elevation->addFilter(VXChartFilterPixelPerValue::filterWithTotalChartWidth(width, 2));
  for (auto _ : state) {
    for (auto& s : model->series()) {
      s->setMinValue(std::nullopt);
      s->setMaxValue(std::nullopt);
    }
    chart->updateChart();
    benchmark::DoNotOptimize(chart->totalWidth());
  }
}
BENCHMARK(BM_FullUpdateThreeSessions)->Unit(benchmark::kMillisecond);

// A 10,800-point line over `width` points, 256 high, and its middle tile.
struct LineTileSetup {
  explicit LineTileSetup(double width)
      : width(width), tile(std::floor(width / 2 / 256) * 256, 0, 256, 256) {
    auto s = line(0, session(140, 25));
    s->setRenderedValues(s->values());
    series = s;
    view = VXChartTiledSeriesView::viewForSeries(s, {width, 256});
    view->positionValuesUpdated();
  }
  double width;
  Rect tile;
  VXChartSeriesPtr series;
  VXChartTiledSeriesViewPtr view;
};

// One 256 x 256 tile at scale 2, drawn as the tiled layer draws it.
void BM_LineTile(benchmark::State& state) {
  LineTileSetup setup(static_cast<double>(state.range(0)));
  for (auto _ : state) {
    auto ctx = platform::graphics::Context::createImageContext(setup.tile.size, 2, false);
    ctx->translateCTM(-setup.tile.minX(), 0);
    ctx->clipToRect(setup.tile);
    platform::graphics::pushContext(ctx);
    setup.view->drawRect(setup.tile);
    platform::graphics::popContext();
    benchmark::DoNotOptimize(ctx->bitmap().pixel(0, 0));
  }
}
// About 64, 432 and all 10,800 points in the tile.
BENCHMARK(BM_LineTile)->Arg(43200)->Arg(6400)->Arg(256)->Unit(benchmark::kMillisecond);

// The tile's stretch of path alone (the walk from the first value and the mapping).
void BM_LineTilePath(benchmark::State& state) {
  LineTileSetup setup(static_cast<double>(state.range(0)));
  for (auto _ : state)
    benchmark::DoNotOptimize(setup.view->pathForSeriesWithSize({setup.width, 256}, setup.tile));
}
BENCHMARK(BM_LineTilePath)->Arg(43200)->Arg(6400)->Arg(256)->Unit(benchmark::kMicrosecond);

// The empty tile: its bitmap and context, what every tile costs before drawing.
void BM_EmptyTile(benchmark::State& state) {
  for (auto _ : state) {
    auto ctx = platform::graphics::Context::createImageContext({256, 256}, 2, false);
    benchmark::DoNotOptimize(ctx->bitmap().pixel(0, 0));
  }
}
BENCHMARK(BM_EmptyTile)->Unit(benchmark::kMicrosecond);

}  // namespace
