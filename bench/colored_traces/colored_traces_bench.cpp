#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/foundation/app_home.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/user_defaults.h"
#include "platform/graphics/context.h"
#include "src/database/traces/vx_trace_objects.h"
#include "src/framework/settings/vx_settings.h"
#include "src/framework/units/vx_unit_settings.h"
#include "src/maps/mapkit/map_kit_trace.h"
#include "src/maps/mapkit/map_kit_trace_view.h"
#include "src/maps/vx_u_map_view.h"
#include "tests/support/temp_dir.h"

namespace {

namespace gfx = platform::graphics;
constexpr int kFixes = 5400;  // three hours, a fix every 2 s

// A 3-hour run, 5 m between fixes, wandering north-east.
VXUMapLocationArray threeHourRun() {
  VXUMapLocationArray run;
  double lat = 52.5, lon = 13.4;
  for (int i = 0; i < kFixes; ++i) {
    lat += 4.0 / 111250.0;
    lon += (1.0 + std::sin(i * 0.1)) * 3.0 / 67700.0;
    auto l = VXTraceLocation::createObject();
    l->setLatitude(float(lat));
    l->setLongitude(float(lon));
    l->setSessionDistance(float(i * 5));
    l->setSessionDuration(i * 2000);
    run.push_back(l);
  }
  return run;
}

class Screen : public VXUMapViewDelegate {
 public:
  std::vector<int> supportedMapSources() override { return {0}; }
  bool supportsActiveSessionLocationUpdate() override { return true; }
  void resetMap() override {}
};

// The live map's work per stored fix: the trace model takes it in (bounds,
// markers), the overlay appends it and the changed rectangle is redrawn.
void BM_LiveFix(benchmark::State& state) {
  kv::test::TempDir home;
  platform::setAppHome(home.path().string());
  platform::ScopedVirtualClock clock;
  VXSettings::settings()->set(settings::isMetric, true);
  auto run = threeHourRun();
  auto screen = std::make_shared<Screen>();
  double perFix = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto view = std::make_shared<VXUMapView>(gfx::Rect(0, 0, 320, 480));
    view->setDelegate(screen);
    view->changeMapSourceType(0);
    view->setUpdateTraceWithNewLocations(true);
    view->setMapZoomState(kVXUMapZoomStateFree);
    auto trace = std::make_shared<VXUMapTraceModel>();
    trace->setShowDistanceMarkers(true);
    trace->setLocationArray(std::make_shared<VXUMapLocationArray>(1, run[0]));
    view->setSessionTrace(trace);
    view->zoomToRegion({{52.52, 13.44}, {52.5, 13.4}});
    platform::RunLoop::main().runUntilIdle();
    state.ResumeTiming();
    auto start = std::chrono::steady_clock::now();
    for (int i = 1; i < kFixes; ++i)
      view->locationUpdated(run[size_t(i)]);
    perFix += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                  .count() /
              (kFixes - 1);
    state.PauseTiming();
    view.reset();
    platform::RunLoop::main().runUntilIdle();
    state.ResumeTiming();
  }
  state.counters["us_per_fix"] = perFix / double(state.iterations());
  platform::setAppHome("");
}
BENCHMARK(BM_LiveFix)->Unit(benchmark::kMillisecond);

// The whole 3-hour run drawn colored into one 256-point tile.
void BM_ColoredTraceTile(benchmark::State& state) {
  auto run = threeHourRun();
  auto trace = std::make_shared<MapKitColoredTrace>(
      platform::Coordinate2D{run[0]->latitude(), run[0]->longitude()}, "bench");
  platform::MapRect box = platform::mapRectNull();
  for (int i = 0; i < kFixes; ++i) {
    platform::Coordinate2D c{run[size_t(i)]->latitude(), run[size_t(i)]->longitude()};
    trace->addCoordinate(c, i);
    platform::MapPoint p = platform::mapPointForCoordinate(c);
    box = platform::mapRectUnion(box, platform::mapRectMake(p.x, p.y, 0, 0));
  }
  auto colors = std::make_shared<std::vector<gfx::Color>>();
  for (int i = 0; i < kFixes; ++i)
    colors->push_back(gfx::Color::rgba(i % 2, 0.5, 0.2, 1));
  trace->setColors(colors);
  auto view = std::make_shared<MapKitColoredTraceView>(trace);
  // A square tile around the whole run.
  double side = std::max(box.width(), box.height()) * 1.1;
  platform::MapRect tile =
      platform::mapRectMake(box.midX() - side / 2, box.midY() - side / 2, side, side);
  double zoom = 256 / side;
  auto ctx = gfx::Context::createBitmap(512, 512);  // the app's scale of 2
  for (auto _ : state) {
    ctx->saveGState();
    ctx->scaleCTM(2 * zoom, 2 * zoom);
    gfx::Point o = view->pointForMapPoint(tile.origin);
    ctx->translateCTM(-o.x, -o.y);
    view->drawMapRect(tile, zoom, *ctx);
    ctx->restoreGState();
  }
  state.counters["points"] = double(trace->pointCount());
}
BENCHMARK(BM_ColoredTraceTile)->Unit(benchmark::kMillisecond);

}  // namespace
