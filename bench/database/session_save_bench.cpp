#include <benchmark/benchmark.h>

#include <cstdlib>

#include "platform/foundation/app_home.h"
#include "src/database/core/vx_database.h"
#include "src/database/objects/vx_database_session_records.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace platform;

class LocationInfo : public VXDatabaseObjectClass<LocationInfo> {
 public:
  static constexpr const char* kClassName = "VXDatabaseLocationInfo";
  using VXDatabaseObjectClass::VXDatabaseObjectClass;
};

// The running session's periodic save: the session changes, its bound info records follow, while
// 10,000 stored location rows hang off its location info.
void BM_SessionSaveWithTenThousandRows(benchmark::State& state) {
  kv::test::TempDir home("kv-bench-home");
  setAppHome(home.path().string());
  VXDatabase::setupDatabaseStackWithDatabaseClasses(VXDatabaseClassesUsed());
  auto session = VXDatabaseSession::createObject();
  session->additionInfo();
  session->liveTrackingInfo();
  auto info = LocationInfo::createObjectWithParent(session.get());
  info->setValue("sessionObjectId", Value(session->objectId()));
  auto ctx = info->coreDataObject()->managedObjectContext();
  for (int i = 0; i < 10000; ++i) {
    auto row = ctx->insertNewObject("VXCoreDataLocation");
    row->setValue("unixTimestamp", Value(static_cast<std::int64_t>(i) * 1000));
    row->setValue("latitude", Value(48.0f + i * 1e-5f));
    info->coreDataObject()->addObject("locations", row);
  }
  session->save();
  std::int32_t duration = 0;
  for (auto _ : state) {
    duration += 5000;
    session->setDuration(duration);
    session->setDistance(duration / 300.0f);
    // One more row per save, as the GPS module adds between saves.
    auto row = ctx->insertNewObject("VXCoreDataLocation");
    row->setValue("unixTimestamp", Value(static_cast<std::int64_t>(duration)));
    info->coreDataObject()->addObject("locations", row);
    benchmark::DoNotOptimize(session->save());
  }
  VXDatabase::reset();
  setAppHome({});
}
BENCHMARK(BM_SessionSaveWithTenThousandRows)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
