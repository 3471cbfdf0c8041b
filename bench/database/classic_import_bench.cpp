// The one-time import over an old installation with two years of history: 300 sessions, each
// with 3,600 GPS and 3,600 heart-rate rows (an hour at one fix a second), from the old file into
// the stores and trace files. Reports the seconds of one whole run and the peak resident memory
// during it (targets: under 10 s and 150 MB).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "platform/foundation/app_home.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/user_defaults.h"
#include "platform/secrets/secret_store.h"
#include "src/database/classic/vx_classic_migration_handler.h"
#include "src/database/core/vx_database.h"
#include "src/framework/settings/vx_settings.h"
#include "tests/support/process_memory.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace platform;

constexpr int kSessions = 300;
constexpr int kRowsPerTrace = 3600;

struct Done : VXClassicMigrationDelegate {
  void databaseMigrationSucceeded(VXClassicMigrationHandler&) override { finished = true; }
  void databaseMigrationFailed(VXClassicMigrationHandler&, const Error& e) override {
    if (e.code == VXClassicMigrationErrorWorkersFailed)
      finished = true;
    failed = true;
  }
  bool finished = false;
  bool failed = false;
};

bool exec(sqlite3* db, const std::string& sql) {
  return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

// The fixture's version-36 schema (with the session indexes a real file has since version 19),
// then the history, ending now.
bool writeOldDatabase(const std::string& path) {
  std::ifstream file(kv::test::testDataDir() / "classic" / "classic_v36.sql");
  const std::string schema(std::istreambuf_iterator<char>(file), {});
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK)
    return false;
  const long long now = Clock::current().nowMillis();
  const long long every = 2LL * 365 * 86400 * 1000 / kSessions;
  const std::string rows = std::to_string(kRowsPerTrace);
  bool ok =
      exec(db, schema) && exec(db, "BEGIN") &&
      exec(db,
           "CREATE INDEX Index_GPS_DATA_on_session_id ON GPS_DATA (session_id);"
           "CREATE INDEX Index_Heartrate_on_session_id ON HEARTRATE (session_id);") &&
      exec(db, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                   std::to_string(kSessions) +
                   ") INSERT INTO session_data (session_id, fk_runner_id, fk_sporttype_id, "
                   "global_session_id, is_active, start_timestamp, end_timestamp, distance, "
                   "duration, kCal, temperature, feeling, surface, weather, description) "
                   "SELECT 100 + i, 1, 1, 0, 0, " +
                   std::to_string(now) + " - i * " + std::to_string(every) + ", " +
                   std::to_string(now) + " - i * " + std::to_string(every) +
                   " + 3600000, 10000, 3600000, 700, 18.5, 2, 0, 1, 'Run ' || i FROM n") &&
      exec(db, "WITH RECURSIVE t(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM t WHERE k < " +
                   rows +
                   " - 1) INSERT INTO gps_data (session_id, longitude, latitude, altitude, "
                   "distanceInMeter, session_timestamp, speedInMeterPerSecond, upward_in_meter, "
                   "downward_in_meter, gps_unix_timestamp, unix_timestamp, h_accuracy, "
                   "v_accuracy) SELECT s.session_id, 13.4 + k * 1e-5, 52.5 + k * 1e-5, "
                   "34 + (k % 50), k * 2.78, k * 1000, 2.78, k / 100, k / 120, "
                   "s.start_timestamp / 1000 + k, s.start_timestamp + k * 1000, 5, 8 FROM "
                   "session_data s CROSS JOIN t WHERE s.session_id > 100") &&
      exec(db, "WITH RECURSIVE t(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM t WHERE k < " +
                   rows +
                   " - 1) INSERT INTO heartrate (session_id, timestamp, heartrate, "
                   "signal_strength, duration, distance) SELECT s.session_id, "
                   "s.start_timestamp / 1000.0 + k, 120 + (k % 40), 0.9, k * 1000, k * 2.78 "
                   "FROM session_data s CROSS JOIN t WHERE s.session_id > 100") &&
      exec(db, "COMMIT");
  sqlite3_close(db);
  return ok;
}

void BM_ClassicImportOfTwoYears(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    kv::test::TempDir home("kv-bench-classic");
    setAppHome(home.path().string());
    secrets::SecretStore::setShared(secrets::makeMemorySecretStore());
    VXSettings::clearAll();
    UserDefaults::resetStandardUserDefaults();
    UserDefaults::standardUserDefaults()->setInteger(36, "version");
    if (!writeOldDatabase((std::filesystem::path(documentsDirectory()) / "database.sqlite3"))) {
      state.SkipWithError("the old database could not be written");
      break;
    }
    auto done = std::make_shared<Done>();
    auto handler = VXClassicMigrationHandler::create();
    handler->setDelegate(done);
    kv::test::resetPeakResident();
    const long before = kv::test::peakResidentKB();
    state.ResumeTiming();

    handler->migrateDatabase();
    RunLoop::main().runUntil([&] { return done->finished; }, 600);

    state.PauseTiming();
    state.counters["peak_MB"] = kv::test::peakResidentKB() / 1024.0;
    state.counters["peak_rise_MB"] = (kv::test::peakResidentKB() - before) / 1024.0;
    if (!done->finished || done->failed)
      state.SkipWithError("the import did not end well");
    handler.reset();
    VXDatabase::reset();
    secrets::SecretStore::setShared(nullptr);
    setAppHome({});
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ClassicImportOfTwoYears)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace
