// GPX parsing and fix replay throughput on a long generated track.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/foundation/clock.h"
#include "platform/foundation/run_loop.h"
#include "platform/location/gpx.h"
#include "platform/location/location_gpx.h"
#include "platform/location/location_manager.h"

namespace {

// A ride of `points` fixes, one a second, wandering around Berlin, with
// elevation, time and hdop on every point, as a receiver writes them.
std::string makeGpx(size_t points) {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<gpx version=\"1.1\" creator=\"bench\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
      "<trk><name>bench</name><trkseg>\n";
  xml.reserve(points * 140);
  char line[200];
  for (size_t i = 0; i < points; ++i) {
    double t = static_cast<double>(i);
    double lat = 52.5 + 0.01 * std::sin(t / 500.0);
    double lon = 13.4 + 0.015 * std::cos(t / 700.0);
    long seconds = static_cast<long>(i);
    std::snprintf(line, sizeof line,
                  "<trkpt lat=\"%.7f\" lon=\"%.7f\"><ele>%.1f</ele>"
                  "<time>2024-05-0%ldT%02ld:%02ld:%02ldZ</time><hdop>1.2</hdop></trkpt>\n",
                  lat, lon, 35 + 5 * std::sin(t / 90.0), 1 + seconds / 86400, (seconds / 3600) % 24,
                  (seconds / 60) % 60, seconds % 60);
    xml += line;
  }
  xml += "</trkseg></trk></gpx>\n";
  return xml;
}

void BM_ParseGpx(benchmark::State& state) {
  const auto points = static_cast<size_t>(state.range(0));
  const std::string xml = makeGpx(points);
  for (auto _ : state) {
    auto track = platform::parseGpx(xml, "bench.gpx");
    if (!track.ok() || track->points.size() != points)
      state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(track);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * points));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * xml.size()));
  state.counters["file_MB"] = static_cast<double>(xml.size()) / 1e6;
  // The process's peak so far: at the largest track allowed, what a file can cost at most.
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_RSS_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_ParseGpx)
    ->Arg(100000)
    ->Arg(static_cast<int64_t>(platform::kGpxMaxPoints))
    ->Unit(benchmark::kMillisecond);

// Replays a track through a manager under the virtual clock: the cost per fix
// of timers, delivery and the delegate call.
struct CountingDelegate : platform::LocationManagerDelegate {
  size_t fixes = 0;
  void locationManagerDidUpdateLocations(platform::LocationManager&,
                                         const std::vector<platform::Location>& l) override {
    fixes += l.size();
  }
};

void BM_ReplayUnderVirtualClock(benchmark::State& state) {
  const auto points = static_cast<size_t>(state.range(0));
  auto track = platform::parseGpx(makeGpx(points), "bench.gpx");
  for (auto _ : state) {
    state.PauseTiming();
    platform::ScopedVirtualClock clock;
    auto& services = platform::LocationServices::shared();
    services.reset();
    auto source =
        std::make_shared<platform::GpxLocationSource>(*track, platform::ReplayOptions{}, "bench");
    services.setSource(source);
    auto delegate = std::make_shared<CountingDelegate>();
    auto manager = platform::LocationManager::create();
    manager->setDelegate(delegate);
    manager->setPausesLocationUpdatesAutomatically(false);
    manager->requestAlwaysAuthorization();
    manager->startUpdatingLocation();
    platform::RunLoop::main().runUntilIdle();
    state.ResumeTiming();
    clock.advance(track->duration() + 1);
    if (delegate->fixes != points)
      state.SkipWithError("replay lost fixes");
    state.PauseTiming();
    manager->stopUpdatingLocation();
    services.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * points));
}
BENCHMARK(BM_ReplayUnderVirtualClock)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
