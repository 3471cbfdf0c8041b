/*
 * Times the splits and records calculations on a generated run of three hours. Each benchmark owns
 * a BenchSession, which builds the run in a temporary app home and tears the database down again.
 * Benchmarks of a stopped session calculate from the stored trace as a whole, while those of a
 * running session feed the kept rows one by one and start over when the rows run out. The
 * database, the app home and the main run loop are shared by the process, so only one BenchSession
 * may exist at a time.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/foundation/app_home.h"
#include "platform/foundation/run_loop.h"
#include "src/database/core/vx_database.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/database/traces/vx_database_series_infos.h"
#include "src/metrics/records/vx_records_calculator.h"
#include "src/metrics/splits/vx_split_calculations.h"
#include "src/metrics/splits/vx_split_calculator.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int kFixes = 5400;  // three hours, one fix every 2 s

// A stored 3-hour run at a varying pace over rolling hills, as rows (running) or as a trace
// file (stopped), in a fresh app home.
struct BenchSession {
  explicit BenchSession(bool traceFile) : home("kv-bench-splits") {
    // The app home comes first, so that the database is set up inside the temporary folder.
    platform::setAppHome(home.path().string());
    VXDatabase::setupDatabaseStackWithDatabaseClasses(VXDatabaseClassesUsed());
    session = VXDatabaseSession::createObject();
    session->setSportType(1);
    session->setStartUnixTimestamp(1400000000000);
    (void)session->save();
    auto info = session->locationInfo();
    float distance = 0, gain = 0, loss = 0, elevation = 100;
    for (int i = 0; i < kFixes; ++i) {
      auto row = VXDatabaseLocation::createObject();
      // Speed swings between 2.5 and 3.5 m/s, and twice the speed is the distance covered in the 2
      // s between fixes. The first row stays at 0, and the run ends at about 32.5 km.
      const float speed = 3.0f + 0.5f * std::sin(static_cast<float>(i) / 300.0f);
      if (i > 0)
        distance += 2 * speed;
      // Height moves between 80 and 120. Each change goes to either gain or loss as a positive
      // amount, so both totals only grow. The first row equals the starting height and adds
      // nothing.
      const float next = 100 + 20 * std::sin(static_cast<float>(i) / 150.0f);
      (next > elevation ? gain : loss) += std::fabs(next - elevation);
      elevation = next;
      row->setSessionDistance(distance);
      row->setSessionDuration(2000 * i);
      row->setUnixTimestamp(1400000000000 + 2000LL * i);
      row->setGpsUnixTimestamp(1400000000000 + 2000LL * i);
      row->setElevation(elevation);
      row->setSessionElevationGain(gain);
      row->setSessionElevationLoss(loss);
      // Latitude advances by about 1.1 m a fix while the session distance grows by 5 to 7 m. The
      // two do not agree, so expected results must come from the distance field and not from the
      // coordinates.
      row->setLatitude(48.0f + 0.00001f * static_cast<float>(i));
      row->setLongitude(11.0f);
      info->addLocation(row);
      rows.push_back(row);
    }
    session->setDistance(distance);
    // Matches the last row: 2000 * 5,399 is 10,798,000 ms, 2 s short of three hours.
    session->setDuration(2000 * (kFixes - 1));
    (void)info->save();
    (void)session->save();
    // The trace is written to disk before the rows are cleared from the database, because in the
    // other order there would be nothing left to write.
    if (traceFile) {
      (void)info->writeLocationTraceToDisk();
      (void)info->clearTraceDataFromDatabase();
      (void)info->save();
    }
  }
  ~BenchSession() {
    // Rows and session are let go and the run loop is drained while the database still stands, and
    // only then is it reset. The app home is unset before the member destructors run, so before
    // the temporary folder goes.
    rows.clear();
    session.reset();
    platform::RunLoop::main().runUntilIdle();
    VXDatabase::reset();
    platform::setAppHome({});
  }

  // Declared first, so it is built before the other members and destroyed after them.
  kv::test::TempDir home;
  std::shared_ptr<VXDatabaseSession> session;
  std::vector<std::shared_ptr<VXDatabaseLocation>> rows;
};

std::vector<VXSplitCalculationClass> allCalculations() {
  return {VXSplitCalculationClass::of<VXSpeedAndPaceSplitCalculation>(),
          VXSplitCalculationClass::of<VXElevationSplitCalculation>(),
          VXSplitCalculationClass::of<VXGradeSplitCalculation>(),
          VXSplitCalculationClass::of<VXHeartRateSplitCalculation>()};
}

// A stopped session's splits with the four calculations (split size in metres).
void BM_WholeSessionSplits(benchmark::State& state) {
  BenchSession stored(true);
  for (auto _ : state) {
    // A new calculator on each pass keeps earlier splits out of the result. Its construction and
    // the adding of the calculations are timed too.
    VXSplitCalculator calculator(static_cast<float>(state.range(0)), VXSplitTypeDistance);
    calculator.addCalculations(allCalculations());
    calculator.calculateSplitsForSession(stored.session);
    benchmark::DoNotOptimize(calculator.model()->splitItems.size());
  }
}
// The run of about 32.5 km gives some 325 splits at 100 m and 32 at 1000 m.
BENCHMARK(BM_WholeSessionSplits)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// All records of a stopped session: both split passes and every window.
void BM_CalculateRecords(benchmark::State& state) {
  BenchSession stored(true);
  // One calculator serves all passes, so its construction is not timed.
  VXRecordsCalculator calculator(stored.session);
  for (auto _ : state) {
    calculator.calculateRecords();
    state.PauseTiming();
    platform::RunLoop::main().runUntilIdle();  // the split posts nobody observes
    state.ResumeTiming();
  }
}
BENCHMARK(BM_CalculateRecords)->Unit(benchmark::kMillisecond);

// What the records module does for each stored fix of a running session: the count of stored
// locations, both split calculators one fix behind, and the windows of every split cut.
void BM_RecordsPerFix(benchmark::State& state) {
  BenchSession running(false);
  auto info = running.session->locationInfo();
  auto calculator = std::make_shared<VXRecordsCalculator>(running.session);
  std::size_t next = 0;
  std::size_t km = 0, mi = 0;
  std::shared_ptr<VXDatabaseLocation> previous;
  for (auto _ : state) {
    if (next == running.rows.size()) {
      state.PauseTiming();
      calculator = std::make_shared<VXRecordsCalculator>(running.session);
      // next, km and mi are positions in the rows and in the split lists of the current
      // calculator, so they go back to zero together with it. Resetting previous makes the next
      // fix the first of a run again.
      next = km = mi = 0;
      previous.reset();
      platform::RunLoop::main().runUntilIdle();
      state.ResumeTiming();
    }
    const auto& location = running.rows[next++];
    // All rows are stored beforehand, so the index does not follow next: with 5,400 locations it
    // is 5,398 on every pass. The cast comes before the subtraction, as an unsigned count below 2
    // would wrap round.
    const auto index = static_cast<std::int64_t>(info->locationsCount()) - 2;
    calculator->kmSplitCalculator()->calculateSplitWithNewLocation(previous, location.get(), index,
                                                                   false);
    calculator->miSplitCalculator()->calculateSplitWithNewLocation(previous, location.get(), index,
                                                                   false);
    previous = location;
    const auto& kmSplits = calculator->kmSplitCalculator()->model()->splitItems;
    // km outlives the pass, so each split is handed on once, in the pass that cut it. Most fixes
    // cut none, and the loop then does nothing.
    for (; km < kmSplits.size(); ++km)
      calculator->calculateRecordsWithNewSplit(*kmSplits[km], kRecordsSplitDistanceKm);
    const auto& miSplits = calculator->miSplitCalculator()->model()->splitItems;
    for (; mi < miSplits.size(); ++mi)
      calculator->calculateRecordsWithNewSplit(*miSplits[mi], kRecordsSplitDistanceMi);
  }
  calculator.reset();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RecordsPerFix)->Unit(benchmark::kMicrosecond);

// The live split manager's tick: the newest stored location, copied with the session time,
// into a 1000 m calculator with speed and pace.
void BM_LiveSplitsPerTick(benchmark::State& state) {
  BenchSession running(false);
  auto info = running.session->locationInfo();
  VXSplitCalculator calculator(1000.0f, VXSplitTypeDistance);
  calculator.addCalculations({VXSplitCalculationClass::of<VXSpeedAndPaceSplitCalculation>()});
  calculator.setSessionForCalculation(running.session);
  std::size_t next = 0;
  for (auto _ : state) {
    if (next == running.rows.size()) {
      // Setting the session again starts the run over. This is timed, but happens once in 5,400
      // ticks.
      calculator.setSessionForCalculation(running.session);
      next = 0;
    }
    // Called only for its cost. The stored newest location is the end of the run on every tick, so
    // the fix to process comes from rows.
    benchmark::DoNotOptimize(info->lastLocation());
    const auto& last = running.rows[next];
    // The session time is changed on a copy, because the stored row is read again after a restart.
    // Adding 1000 ms puts the tick halfway to the next fix.
    auto copy = VXTransientLocationCopy(*last);
    copy->setSessionDuration(last->sessionDuration() + 1000);
    calculator.calculateSplitWithNewLocation(
        copy, static_cast<std::int64_t>(info->locationsCount()) - 1, false);
    ++next;
  }
}
BENCHMARK(BM_LiveSplitsPerTick)->Unit(benchmark::kMicrosecond);

}  // namespace
