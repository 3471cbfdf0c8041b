#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/foundation/app_home.h"
#include "platform/foundation/run_loop.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/render.h"
#include "platform/ui/window.h"
#include "src/database/core/vx_database.h"
#include "src/database/core/vx_database_class.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/database/traces/vx_database_series_infos.h"
#include "src/database/traces/vx_database_trace_points.h"
#include "src/database/traces/vx_google_maps_polyline_encoder.h"
#include "src/metrics/splits/vx_split_calculator.h"
#include "src/screens/sessiondetail/vx_session_detail_data_view_controller.h"
#include "src/uikit/stylesheet/vx_kestravon_style_sheet.h"
#include "tests/support/bundled_fonts.h"
#include "tests/support/temp_dir.h"

namespace {

using platform::graphics::Point;
using platform::graphics::Rect;

constexpr int kFixes = 14'400;  // four hours, one fix a second

// A stored four-hour run in a temp home: one fix a second, 2.8 m apart, rolling hills,
// with its trace file and encoded track, as a recorded session leaves them.
struct FourHourRun {
  FourHourRun() {
    platform::setAppHome(home.path().string());
    (void)VXDatabase::setupDatabaseStackWithDatabaseClasses(VXDatabaseClassesUsed());
    VXStyleSheet::setGlobalStyleSheet(std::make_shared<VXKestravonStyleSheet>());
    (void)kv::test::useBundledFonts();
    session = VXDatabaseSession::createObject();
    session->setStartUnixTimestamp(1'400'000'000'999);
    session->setDuration(kFixes * 1000LL);
    session->setEndUnixTimestamp(1'400'000'000'999 + kFixes * 1000LL);
    session->setDistance(static_cast<float>((kFixes - 1) * 2.8));
    session->setSportType(1);
    auto info = session->locationInfo();
    std::vector<std::shared_ptr<VXDatabaseLocation>> fixes;
    fixes.reserve(kFixes);
    for (int i = 0; i < kFixes; ++i) {
      auto row = VXDatabaseLocation::createObject();
      row->setSessionDistance(static_cast<float>(i * 2.8));
      row->setSessionDuration(i * 1000);
      row->setElevation(static_cast<float>(300 + 40 * std::sin(i / 600.0)));
      row->setLatitude(48.0f + static_cast<float>(i) * 0.000025f);
      row->setLongitude(11.0f + 0.01f * static_cast<float>(std::sin(i / 900.0)));
      row->setUnixTimestamp(1'400'000'000'999 + i * 1000LL);
      row->setGpsUnixTimestamp(1'400'000'000'999 + i * 1000LL);
      info->addLocation(row);
      fixes.push_back(row);
    }
    if (auto encoded = VXGoogleMapsPolylineEncoder::encodePolylineForGoogleMaps(fixes))
      info->setLocationEncodedTrace(*encoded);
    ok = info->save() && info->writeLocationTraceToDisk() && info->clearTraceDataFromDatabase() &&
         session->save();
  }
  ~FourHourRun() {
    VXStyleSheet::setGlobalStyleSheet(nullptr);
    VXDatabase::reset();
  }
  kv::test::TempDir home{"kv-bench-home"};
  std::shared_ptr<VXDatabaseSession> session;
  bool ok = false;
};

// The trace read back and cut into 100 m splits with elevation, pace, heart rate and
// grade, as the page does on a worker before it draws the coloured trace.
void BM_DetailSplitsFourHours(benchmark::State& state) {
  FourHourRun run;
  if (!run.ok) {
    state.SkipWithError("the session could not be stored");
    return;
  }
  const std::string id = run.session->objectId();
  std::size_t count = 0;
  for (auto _ : state) {
    auto splits = VXCalculateDetailSplits(id);
    const auto& model = splits ? splits->calculator->model() : nullptr;
    if (!model) {
      state.SkipWithError("no splits");
      return;
    }
    count = model->splitItems.size();
  }
  // 40.3 km in 100 m splits.
  state.counters["splits"] = static_cast<double>(count);
}
BENCHMARK(BM_DetailSplitsFourHours)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The map and values page in a phone window at scale 2.
struct ShownPage {
  explicit ShownPage(const std::shared_ptr<VXDatabaseSession>& session) {
    page = std::make_shared<VXSessionDetailDataViewController>();
    page->setSession(session);
    window->setRootViewController(std::make_shared<platform::ui::NavigationController>(page));
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
  }
  ~ShownPage() {
    window->setRootViewController(nullptr);
    window->setHidden(true);
    platform::RunLoop::main().runUntilIdle();
  }
  std::shared_ptr<platform::ui::Window> window =
      std::make_shared<platform::ui::Window>(Rect(0, 0, 375, 667));
  std::shared_ptr<VXSessionDetailDataViewController> page;
};

// From opening the page to its first frame on the main thread: view load, value rows,
// layout and drawing (the trace and the splits follow from workers).
void BM_DetailFirstFrame(benchmark::State& state) {
  FourHourRun run;
  for (auto _ : state) {
    ShownPage shown(run.session);
    platform::ui::Renderer renderer(shown.window->bounds().size, 2);
    benchmark::DoNotOptimize(renderer.render(*shown.window->layer()));
    state.PauseTiming();
    // Let the workers finish before the page goes.
    platform::RunLoop::main().runUntil([&] { return !shown.page->isLoadingTraces(); }, 30);
    platform::RunLoop::main().runUntilIdle();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_DetailFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(10);

// One frame of a scroll through the value rows, once the page has loaded.
void BM_DetailGridScrollFrame(benchmark::State& state) {
  FourHourRun run;
  ShownPage shown(run.session);
  platform::RunLoop::main().runUntil([&] { return !shown.page->isLoadingTraces(); }, 30);
  platform::RunLoop::main().runUntilIdle();
  auto grid = shown.page->collectionView();
  platform::ui::Renderer renderer(shown.window->bounds().size, 2);
  shown.window->layoutIfNeeded();
  renderer.render(*shown.window->layer());
  const double range =
      std::max(1.0, grid->contentSize().height - grid->bounds().size.height);
  double y = 0, dy = 7;
  for (auto _ : state) {
    y += dy;
    if (y > range || y < 0) {
      dy = -dy;
      y += 2 * dy;
    }
    grid->setContentOffset(Point{0, std::clamp(y, 0.0, range)});
    platform::ui::Window::layoutAllWindows();
    benchmark::DoNotOptimize(renderer.render(*shown.window->layer()));
  }
}
BENCHMARK(BM_DetailGridScrollFrame)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
