#include <benchmark/benchmark.h>

#include <fstream>

#include "platform/foundation/app_home.h"
#include "src/database/core/vx_database.h"
#include "src/database/traces/vx_database_trace_points.h"
#include "src/framework/appsettings/vx_shared_settings.h"
#include "src/framework/settings/vx_settings.h"
#include "src/metrics/elevation/vx_elevation_module.h"
#include "src/metrics/elevation/vx_elevation_tile_service.h"
#include "tests/support/elevation_tile_maker.h"
#include "tests/support/temp_dir.h"

namespace {

// One stored fix after another along a track over cached tiles: the nine availability checks
// of the neighbourhood, the four samples and the smoothing, as for every accepted fix.
void BM_ElevationForStoredFix(benchmark::State& state) {
  kv::test::TempDir home("kv-bench-home");
  platform::setAppHome(home.path().string());
  VXDatabase::setupDatabaseStackWithDatabaseClasses(VXDatabaseClassesUsed());
  VXSettings::settings()->set(settings::maxValidGpsVerticalAccuracy, 160);
  // Every tile is cached; should one be missing, its download goes nowhere.
  VXSettings::settings()->set(settings::elevationTileServiceBaseURL,
                              std::optional<std::string>("http://127.0.0.1:9"));
  auto module = std::make_shared<VXElevationModule>();
  const auto hill = kv::test::elevationHill(60, 60, 300, 50);
  for (int x = 0; x < 3; ++x) {
    for (int y = 0; y < 3; ++y) {
      const auto file = home / "tile";
      std::ofstream(file, std::ios::binary) << kv::test::makeElevationTile(x, y, hill);
      module->tileManager()->saveFile(file.string(),
                                      VXElevationTile(VXElevationTileSet::srtm3(), x, y));
    }
  }
  auto location = VXDatabaseLocation::createObject();
  platform::Location fix(0, 0);
  fix.verticalAccuracy = 5;
  double step = 0;
  for (auto _ : state) {
    step += 0.37;
    if (step > 39)
      step = 0;
    const double gx = 40 + step, gy = 40 + step / 2;
    location->setLatitude(static_cast<float>(kv::test::elevationLatitude(gy)));
    location->setLongitude(static_cast<float>(kv::test::elevationLongitude(gx)));
    benchmark::DoNotOptimize(module->calculateElevationForLocation(*location, fix));
  }
  module.reset();
  VXDatabase::reset();
  platform::setAppHome({});
}
BENCHMARK(BM_ElevationForStoredFix)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
