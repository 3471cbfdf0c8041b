#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/core/vx_headless_recorder.h"
#include "platform/foundation/app_home.h"
#include "platform/foundation/bundle.h"
#include "platform/location/location_options.h"
#include "platform/secrets/secret_store.h"
#include "tests/support/elevation_tile_maker.h"
#include "tests/support/recording_secret_store.h"
#include "tests/support/server_double.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int kHillyFixes = 5400;  // three hours, a fix every 2 s

// A 3-hour hilly run: 2.8 m/s with a winding course over rolling terrain.
void writeHillyTrack(const std::filesystem::path& path) {
  std::ofstream out(path);
  out << "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"bench\" "
         "xmlns=\"http://www.topografix.com/GPX/1/1\"><trk><trkseg>\n";
  double lat = 47.30, lon = 11.40;
  char line[256];
  for (int i = 0; i < kHillyFixes; ++i) {
    const int s = i * 2;
    const double ele = 600 + 120 * std::sin(i / 300.0) + 15 * std::sin(i / 23.0);
    std::snprintf(line, sizeof line,
                  "<trkpt lat=\"%.7f\" lon=\"%.7f\"><ele>%.1f</ele>"
                  "<time>2024-05-04T%02d:%02d:%02dZ</time><hdop>0.8</hdop></trkpt>\n",
                  lat, lon, ele, 6 + s / 3600, s / 60 % 60, s % 60);
    out << line;
    const double heading = i / 400.0;
    lat += 5.6 * std::cos(heading) / 111250.0;
    lon += 5.6 * std::sin(heading) / 75500.0;
  }
  out << "</trkseg></trk></gpx>\n";
}

// The whole app: start-up, every module, the replay at full speed on the app's clock and the
// stop, against the loopback server for terrain tiles (cached in the home after the first run).
void BM_HeadlessThreeHourRecording(benchmark::State& state) {
  // The framework keeps the first run's home for the process, so repetitions share one.
  static kv::test::TempDir dir("kv-bench-app");
  platform::secrets::SecretStore::setShared(std::make_shared<kv::test::RecordingSecretStore>());
  const auto track = dir.path() / "hilly.gpx";
  writeHillyTrack(track);
  kv::test::ServerDouble server;
  server.on("GET", "/srtm3/*", [](const kv::test::RecordedRequest& request) {
    int x = 0, y = 0;
    std::sscanf(request.path.c_str(), "/srtm3/%d/%d", &x, &y);
    auto reply = kv::test::Reply::bytes(
        kv::test::makeElevationTile(x, y, kv::test::elevationSlope(600, 1, 2)));
// GCC 12 at -O2 takes the short header strings' copy for an overflow (a false positive).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
    reply.header("X-Kestravon-Tile", "srtm");
#pragma GCC diagnostic pop
    return reply;
  });
  server.setFallback(
      [](const kv::test::RecordedRequest&) { return kv::test::Reply::withStatus(404); });
  platform::setAppHome((dir.path() / "home").string());
  const auto demo = std::filesystem::path(platform::Bundle::mainBundle()->resourcePath()) /
                    platform::kDemoTrackResource;

  VXHeadlessTimings t;
  VXHeadlessOptions options;
  options.gpxPath = track;
  options.maxSpeed = true;
  options.server = server.baseUrl();
  options.timings = &t;
  {
    // A first run fills the tile cache.
    std::ostringstream out, err;
    VXRunHeadlessRecording(options, demo, out, err);
  }
  double fixes = 0, saves = 0, replay = 0, replayCpu = 0, replayKernelCpu = 0, startup = 0,
         stop = 0, stopCpu = 0;
  for (auto _ : state) {
    std::ostringstream out, err;
    if (VXRunHeadlessRecording(options, demo, out, err) != 0) {
      state.SkipWithError(err.str().c_str());
      break;
    }
    fixes += static_cast<double>(t.fixes);
    saves += static_cast<double>(t.saves);
    replay += t.replayWall;
    replayCpu += t.replayCpu;
    replayKernelCpu += t.replayKernelCpu;
    startup += t.startupWall;
    stop += t.stopWall;
    stopCpu += t.stopCpu;
    state.SetIterationTime(t.startupWall + t.replayWall + t.stopWall);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["fixes"] = fixes / n;
  state.counters["cpu_us_per_fix"] = fixes > 0 ? replayCpu * 1e6 / fixes : 0;
  // Of which the kernel: the store's log writes and locks, the state file's replacement.
  state.counters["kernel_us_per_fix"] = fixes > 0 ? replayKernelCpu * 1e6 / fixes : 0;
  // At max speed a save (each commit synced to the disk) comes every 2.5 fixes, so the per-fix
  // figures above carry it; a user pays one save per 5 s of recording, whatever the fixes cost.
  state.counters["saves"] = saves / n;
  state.counters["replay_ms_per_save"] = saves > 0 ? replay * 1e3 / saves : 0;
  state.counters["startup_ms"] = startup * 1e3 / n;
  state.counters["stop_ms"] = stop * 1e3 / n;
  state.counters["stop_cpu_ms"] = stopCpu * 1e3 / n;
  platform::setAppHome({});
  platform::secrets::SecretStore::setShared(nullptr);
}
BENCHMARK(BM_HeadlessThreeHourRecording)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

}  // namespace
