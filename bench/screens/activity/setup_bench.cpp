/*
 * Times the live pace table, rebuilt whole or with one row updated, and the sport type chooser,
 * opened or scrolled. Each benchmark makes its controller the root of a window and forces the
 * layout itself, as no app loop drives the frames. The pace table runs stop at layout, while the
 * chooser runs also draw a snapshot of the window's layer. setupBenchSetUp comes before the first
 * view, so that fonts and style sheet are there when it is made.
 */
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "platform/foundation/run_loop.h"
#include "platform/ui/render.h"
#include "platform/ui/window.h"
#include "src/metrics/splits/vx_split_item.h"
#include "src/screens/activity/vx_live_pace_table_view_controller.h"
#include "src/screens/common/vx_sport_type_chooser_view_controller.h"
#include "src/uikit/stylesheet/vx_kestravon_style_sheet.h"
#include "tests/support/bundled_fonts.h"
#include "tests/support/temp_dir.h"

namespace {

// Can be called by each benchmark: the static initializers run once per process, and the directory
// lasts until the program exits.
void setupBenchSetUp() {
  static kv::test::TempDir home("kv-activity-setup-bench-home");
  ::setenv("KESTRAVON_HOME", home.path().c_str(), 1);
  static const bool ready = [] {
    kv::test::useBundledFonts();
    VXStyleSheet::setGlobalStyleSheet(std::make_shared<VXKestravonStyleSheet>());
    return true;
  }();
  (void)ready;
}

// Returns n splits of equal length whose pace repeats every seven items, from 0.28 for item 0 to
// 0.286 for item 6 and back to 0.28 for item 7, so neighbours differ.
std::vector<std::shared_ptr<VXSplitItem>> benchSplits(std::size_t n) {
  std::vector<std::shared_ptr<VXSplitItem>> items;
  for (std::size_t i = 0; i < n; ++i) {
    auto item = std::make_shared<VXSplitItem>();
    item->pace = 0.28f + 0.001f * static_cast<float>(i % 7);
    item->splitDistance = 1000;
    items.push_back(item);
  }
  return items;
}

// The pace table rebuilt with 42 splits, laid out in a window.
void BM_PaceTableRebuild42Splits(benchmark::State& state) {
  setupBenchSetUp();
  auto window = std::make_shared<platform::ui::Window>(platform::graphics::Rect(0, 0, 375, 300));
  auto pace = std::make_shared<VXLivePaceTableViewController>();
  window->setRootViewController(pace);
  window->makeKeyAndVisible();
  window->layoutIfNeeded();
  // The splits are made before the loop, so their construction is not timed; the split in progress
  // is a separate item, not one of the 42.
  auto splits = benchSplits(42);
  auto current = benchSplits(1).front();
  for (auto _ : state) {
    pace->updateSplitsWith(splits, current);
    window->layoutIfNeeded();
  }
}
BENCHMARK(BM_PaceTableRebuild42Splits)->Unit(benchmark::kMillisecond);

// One live update of the row in progress.
void BM_PaceTableLiveRowUpdate(benchmark::State& state) {
  setupBenchSetUp();
  auto window = std::make_shared<platform::ui::Window>(platform::graphics::Rect(0, 0, 375, 300));
  auto pace = std::make_shared<VXLivePaceTableViewController>();
  window->setRootViewController(pace);
  window->makeKeyAndVisible();
  // The table gets its 42 finished splits once, so the loop pays only for the row in progress.
  pace->updateSplitsWith(benchSplits(42), benchSplits(1).front());
  window->layoutIfNeeded();
  auto current = benchSplits(1).front();
  current->splitDistance = 500;
  for (auto _ : state) {
    // The same object is changed in place and passed again, so each update brings a new pace.
    current->pace += 0.0001f;
    pace->updateCurrentSplit(current);
    window->layoutIfNeeded();
  }
}
BENCHMARK(BM_PaceTableLiveRowUpdate)->Unit(benchmark::kMillisecond);

// The next-session chooser's first frame at scale 2: about 80 types sorted, the recent
// file read, the list laid out and drawn.
void BM_SportTypeChooserFirstFrame(benchmark::State& state) {
  setupBenchSetUp();
  for (auto _ : state) {
    auto window = std::make_shared<platform::ui::Window>(platform::graphics::Rect(0, 0, 375, 667));
    auto chooser = std::make_shared<VXSportTypeChooserViewController>();
    window->setRootViewController(chooser);
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
    benchmark::DoNotOptimize(platform::ui::snapshotLayer(*window->layer(), 2));
    // Nothing is paused here, so letting go of the chooser and the window counts towards the time.
    window->setRootViewController(nullptr);
  }
}
BENCHMARK(BM_SportTypeChooserFirstFrame)->Unit(benchmark::kMillisecond);

// One scroll step of the chooser's list, drawn at scale 2.
void BM_SportTypeChooserScrollFrame(benchmark::State& state) {
  setupBenchSetUp();
  auto window = std::make_shared<platform::ui::Window>(platform::graphics::Rect(0, 0, 375, 667));
  auto chooser = std::make_shared<VXSportTypeChooserViewController>();
  window->setRootViewController(chooser);
  window->makeKeyAndVisible();
  window->layoutIfNeeded();
  auto table = chooser->outdoorController->tableView();
  double y = 0;
  for (auto _ : state) {
    // The offset grows by 37 until it has passed 3000, then starts again: 81 steps reach 2997, the
    // 82nd 3034, and the next pass is back at 0.
    y = y > 3000 ? 0 : y + 37;
    table->setContentOffset({0, y});
    window->layoutIfNeeded();
    benchmark::DoNotOptimize(platform::ui::snapshotLayer(*window->layer(), 2));
  }
}
BENCHMARK(BM_SportTypeChooserScrollFrame)->Unit(benchmark::kMillisecond);

}  // namespace
