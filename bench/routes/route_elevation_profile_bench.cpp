// Thinning a long route trace into the elevation profile's records: the detail page does it
// each time it appears. Target: a 20,000-point trace in under 1 ms.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "src/routes/screens/vx_route_elevation_view.h"

namespace {

VXRouteElevationView::Points longTrace(int count) {
  VXRouteElevationView::Points points;
  points.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    auto p = std::make_shared<VXTraceRouteLocation>();
    p->setLatitude(47.0f + 0.00001f * static_cast<float>(i));
    p->setLongitude(11.0f);
    // Every 97th point without elevation, as recorded traces have.
    p->setElevation(i % 97 == 0 ? -32768.0f : 800.0f + 300.0f * std::sin(i / 900.0f));
    p->setRouteDistance(5.0f * static_cast<float>(i));
    points.push_back(std::move(p));
  }
  return points;
}

void BM_ElevationProfileRecords(benchmark::State& state) {
  const auto points = longTrace(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto records = VXRouteElevationView::recordsForPoints(points, false);
    benchmark::DoNotOptimize(records.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ElevationProfileRecords)->Arg(20000)->Unit(benchmark::kMicrosecond);

}  // namespace
