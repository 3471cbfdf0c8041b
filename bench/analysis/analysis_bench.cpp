// The analysis tabs of a three-hour session (10,800 location and heart-rate points at 1 Hz),
// drawn at scale 2: the splits page's first frame after its traces are in (and the split
// computation alone), a frame of the press-and-hold read-out, a split-size change, and the
// heart-rate page's first frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "platform/foundation/app_home.h"
#include "platform/foundation/run_loop.h"
#include "platform/secrets/secret_store.h"
#include "platform/ui/render.h"
#include "platform/ui/tiled_layer.h"
#include "platform/ui/window.h"
#include "src/database/core/vx_database.h"
#include "src/database/loaders/vx_network_engine_resource_loader_pool.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/database/traces/vx_database_series_infos.h"
#include "src/database/traces/vx_database_trace_points.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/settings/vx_settings.h"
#include "src/metrics/splits/vx_split_calculations.h"
#include "src/metrics/splits/vx_split_calculator.h"
#include "src/network/client/vx_network_engine.h"
#include "src/screens/analysis/vx_session_detail_graph_view_controller.h"
#include "src/screens/analysis/vx_session_detail_heart_rate_view_controller.h"
#include "src/uikit/stylesheet/vx_kestravon_style_sheet.h"
#include "tests/support/temp_dir.h"

namespace {

using platform::graphics::Rect;
constexpr int kPoints = 10800;

// Walks the layer tree depth first, waiting for the tiles of each tiled layer it meets. The result
// is true only if each such wait succeeded; a tree without tiled layers gives true.
bool drawAllTiles(platform::ui::Layer& layer) {
  bool drawn = true;
  if (auto* tiled = dynamic_cast<platform::ui::TiledLayer*>(&layer))
    drawn = tiled->waitForTiles(60);
  // The recursive call stands left of the &&, so a false from one sublayer does not short-circuit
  // the walk and its siblings are still waited for.
  for (const auto& sublayer : layer.sublayers())
    drawn = drawAllTiles(*sublayer) && drawn;
  return drawn;
}

// Installs process-wide state (app home, secret store, database, style sheet, loader pool) in its
// constructor and clears it in its destructor, so two must not be alive at once. The temporary
// directory is a member and therefore outlives the destructor body.
struct AnalysisStack {
  kv::test::TempDir home{"kv-bench-analysis"};
  std::shared_ptr<VXDatabaseSession> session;

  AnalysisStack() {
    platform::setAppHome(home.path().string());
    platform::secrets::SecretStore::setShared(platform::secrets::makeMemorySecretStore());
    VXDatabase::setupDatabaseStackWithDatabaseClasses(VXDatabaseClassesUsed());
    VXStyleSheet::setGlobalStyleSheet(std::make_shared<VXKestravonStyleSheet>());
    VXNetworkEngineResourceLoaderPool::initializeWithNetworkEngine(
        std::make_shared<VXNetworkEngine>());
    VXSettings::settings()->set(settings::sessionDetailPaceTableAlreadyMoved, true);
    VXSettings::settings()->set(settings::isMetric, true);
    session = VXDatabaseSession::createObject();
    session->setStartUnixTimestamp(1400000000000);
    auto locations = session->locationInfo();
    auto rates = session->heartRateInfo();
    double distance = 0;
    for (int i = 0; i < kPoints; ++i) {
      // The speed swings between 2.5 and 3.5. At one point a second it is also the distance
      // covered in that step, so the total comes to about 32,570: 32 full splits of 1000 and a
      // rest.
      const float speed = 3.0f + 0.5f * std::sin(i / 300.0f);
      distance += speed;
      auto row = VXDatabaseLocation::createObject();
      row->setSessionDistance(static_cast<float>(distance));
      row->setSessionDuration(i * 1000);
      row->setSpeed(speed);
      row->setElevation(static_cast<float>(300 + 40 * std::sin(i / 500.0)));
      row->setLatitude(48.0f + static_cast<float>(i) * 0.00003f);
      row->setLongitude(11.0f);
      // The offset i * 1000 peaks at 10,799,000 and fits an int; the large literal makes the sum
      // 64-bit.
      row->setUnixTimestamp(1400000000000 + i * 1000);
      locations->addLocation(row);
      auto rate = VXDatabaseHeartRate::createObject();
      // The cast truncates towards zero, so the rates run from 106 to 154. They cross the
      // boundaries 120, 135 and 145 set below but never reach 155.
      rate->setHeartRate(130 + static_cast<int>(25 * std::sin(i / 400.0)));
      rate->setSessionDuration(i * 1000);
      rate->setSessionDistance(static_cast<float>(distance));
      rate->setUnixTimestamp(1400000000000 + i * 1000);
      rates->addHeartRate(rate);
    }
    session->setDistance(static_cast<float>(distance));
    // Equals the last point's duration, 10,799,000 ms: 10,800 points enclose one interval fewer.
    session->setDuration(static_cast<std::int64_t>(kPoints - 1) * 1000);
    rates->setAvgHeartRate(130);
    rates->setMaxHeartRate(155);
    rates->setHeartRateZoneBegin(120);
    rates->setHeartRateZone12(135);
    rates->setHeartRateZone23(145);
    rates->setHeartRateZone34(155);
    rates->setHeartRateZone45(165);
    rates->setHeartRateZoneEnd(185);
    // The order matters: the points are saved, written out as traces, and only then cleared from
    // the database, so clearing never comes before the trace is written.
    locations->save();
    rates->save();
    (void)locations->writeLocationTraceToDisk();
    (void)locations->clearTraceDataFromDatabase();
    (void)rates->writeHeartRateTraceToDisk();
    (void)rates->clearTraceDataFromDatabase();
    (void)session->save();
  }
  // The session goes first and the run loop is drained while the pool, style sheet and database
  // still exist, so work already queued does not run after they are gone.
  ~AnalysisStack() {
    session.reset();
    platform::RunLoop::main().runUntilIdle();
    VXNetworkEngineResourceLoaderPool::resetSharedInstanceForTesting();
    VXStyleSheet::setGlobalStyleSheet(nullptr);
    VXDatabase::reset();
    platform::secrets::SecretStore::setShared(nullptr);
    platform::setAppHome({});
  }
};

// Declare it after the AnalysisStack: locals are destroyed in reverse, so the window lets go of
// its page and the loop drains while the stack is still up.
struct Shown {
  std::shared_ptr<platform::ui::Window> window;
  platform::ui::Renderer renderer{{375, 667}, 2};
  void show(const std::shared_ptr<platform::ui::ViewController>& page) {
    window = std::make_shared<platform::ui::Window>(Rect(0, 0, 375, 667));
    window->setRootViewController(page);
    window->makeKeyAndVisible();
  }
  // Needs show() first, since the window is null until then. Layout comes before rendering so that
  // the picture uses the new geometry.
  void frame() {
    platform::ui::Window::layoutAllWindows();
    renderer.render(*window->layer());
  }
  ~Shown() {
    if (window) {
      window->setRootViewController(nullptr);
      window->setHidden(true);
    }
    platform::RunLoop::main().runUntilIdle();
  }
};

std::shared_ptr<VXSessionDetailGraphViewController> showGraph(AnalysisStack& stack, Shown& shown) {
  auto page = std::make_shared<VXSessionDetailGraphViewController>();
  page->setSession(stack.session);
  shown.show(page);
  // All three conditions must hold in the same check, so the frame below has both the splits and
  // the chart to draw.
  platform::RunLoop::main().runUntil(
      [&] {
        return page->tracesLoaded() && !page->isCalculatingSplits() && page->chartAlreadyDrawn();
      },
      120);
  shown.frame();
  drawAllTiles(*shown.window->layer());
  return page;
}

// The stack is built once, outside the timing. Page, window and the teardown in ~Shown fall inside
// the loop body and are counted on each pass.
void BM_SplitsPageFirstFrame(benchmark::State& state) {
  AnalysisStack stack;
  for (auto _ : state) {
    Shown shown;
    auto page = showGraph(stack, shown);
    benchmark::DoNotOptimize(page->splitCalculatorModel());
  }
}
BENCHMARK(BM_SplitsPageFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The splits alone: the 1 km reference of the whole session and its 5 km sums.
void BM_SplitComputation(benchmark::State& state) {
  AnalysisStack stack;
  for (auto _ : state) {
    // A new calculator on each pass keeps an earlier pass's result from being reused.
    auto calculator = std::make_shared<VXSplitCalculator>(1000.0f, VXSplitTypeDistance);
    calculator->addCalculations({VXSplitCalculationClass::of<VXSpeedAndPaceSplitCalculation>(),
                                 VXSplitCalculationClass::of<VXElevationSplitCalculation>(),
                                 VXSplitCalculationClass::of<VXHeartRateSplitCalculation>()});
    calculator->calculateSplitsForSession(stack.session);
    benchmark::DoNotOptimize(calculator->model()->modelWithSummedSplitItemsForSplitValue(5000));
  }
}
BENCHMARK(BM_SplitComputation)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_ReadOutMoveFrame(benchmark::State& state) {
  AnalysisStack stack;
  Shown shown;
  auto page = showGraph(stack, shown);
  // State 1 is sent once before the loop and 3 once after it, so only the moves, state 2, are
  // timed.
  page->tapIndicatorMovedToContentOffsetXWithState(10, 0, 1);
  float x = 10;
  for (auto _ : state) {
    // x runs 17, 24 and so on up to 304, then returns to 10, so consecutive frames never show the
    // same position.
    x = x > 300 ? 10 : x + 7;
    page->currentValueForSeries(*page->chartSource().paceTrace(), 300 + x);
    page->tapIndicatorMovedToContentOffsetXWithState(x, 0, 2);
    shown.frame();
  }
  page->tapIndicatorMovedToContentOffsetXWithState(x, 0, 3);
}
BENCHMARK(BM_ReadOutMoveFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// From the new size to the redrawn frame (the sums come from the kept reference).
void BM_SplitSizeChange(benchmark::State& state) {
  AnalysisStack stack;
  Shown shown;
  auto page = showGraph(stack, shown);
  int index = 0;
  for (auto _ : state) {
    // Cycles 1, 2, 3, 4, 0, so each pass picks another segment than the one before; the 20
    // iterations use each of the five four times.
    index = (index + 1) % 5;
    page->views().splitSizeSegmentedControl->setSelectedSegmentIndex(index);
    page->splitSizeValueChanged();
    platform::RunLoop::main().runUntil([&] { return !page->isCalculatingSplits(); }, 60);
    shown.frame();
  }
}
BENCHMARK(BM_SplitSizeChange)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

void BM_HeartRatePageFirstFrame(benchmark::State& state) {
  AnalysisStack stack;
  for (auto _ : state) {
    Shown shown;
    auto page = std::make_shared<VXSessionDetailHeartRateViewController>();
    page->setSession(stack.session);
    shown.show(page);
    // Waits for the page to report its UI shown; the frame and its tiles are drawn after that,
    // still within the timed pass.
    platform::RunLoop::main().runUntil([&] { return page->showedUI(); }, 120);
    shown.frame();
    drawAllTiles(*shown.window->layer());
  }
}
BENCHMARK(BM_HeartRatePageFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
