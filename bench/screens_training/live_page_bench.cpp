// The live workout page at scale 2 for a 40-interval workout: one engine tick (progress
// moved, the page updated, its picture drawn), which the page must do well within the
// session's one-second tick (target: 2 ms).
#include <benchmark/benchmark.h>

#include <memory>

#include "platform/foundation/app_home.h"
#include "platform/foundation/run_loop.h"
#include "platform/secrets/secret_store.h"
#include "platform/ui/render.h"
#include "src/database/core/vx_database.h"
#include "src/database/core/vx_database_class.h"
#include "src/database/objects/vx_database_workout.h"
#include "src/screens/training/vx_workout_visualization_view_controller.h"
#include "src/uikit/stylesheet/vx_kestravon_style_sheet.h"
#include "src/workouts/vx_workout_constants.h"
#include "src/workouts/vx_workout_module.h"
#include "src/workouts/vx_workout_progress.h"
#include "tests/support/bundled_fonts.h"
#include "tests/support/fake_session_start_handler.h"
#include "tests/support/recording_secret_store.h"
#include "tests/support/temp_dir.h"

namespace {

// Stands in for a running session: the loop writes the progress values itself, then has the page
// update, lay out and draw. Global state is set up from the app home to the page, each part before
// those that follow it.
void BM_LivePageIntervalTick(benchmark::State& state) {
  kv::test::TempDir home("kv-bench-live-page");
  platform::setAppHome(home.path().string());
  platform::secrets::SecretStore::setShared(std::make_shared<kv::test::RecordingSecretStore>());
  (void)VXDatabase::setupDatabaseStackWithDatabaseClasses(VXDatabaseClassesUsed());
  (void)kv::test::useBundledFonts();
  VXStyleSheet::setGlobalStyleSheet(std::make_shared<VXKestravonStyleSheet>());
  auto engine = std::make_shared<VXWorkoutModule>();
  engine->setSharedModule(engine);
  {
    auto workout = VXDatabaseWorkout::createIntervalWorkout();
    // The 40 items alternate: even indices are fast distances of 400, odd ones slow durations of
    // 60000, 20 of each.
    for (int i = 0; i < 40; ++i)
      workout->addWorkoutItem(
          i % 2 ? VXDatabaseWorkoutItem::createDurationWorkoutItem(60000, VXWorkoutIntensitySlow)
                : VXDatabaseWorkoutItem::createDistanceWorkoutItem(400, VXWorkoutIntensityFast));
    (void)workout->save();
    // The handler presents the saved workout as the selected one and is installed before the page
    // is created.
    auto handler = std::make_shared<kv::test::FakeSessionStartHandler>();
    handler->selected = workout;
    VXSessionStartHandlerInterface::setSharedInstance(handler);
  }
  auto page = std::make_shared<VXWorkoutVisualizationViewController>();
  page->view()->setFrame(platform::graphics::Rect(0, 0, 375, 320));
  page->view()->layoutIfNeeded();
  // The size comes from the view, so its frame is set first: 375 by 320 at scale 2 makes a picture
  // of 750 by 640 pixels.
  platform::ui::Renderer renderer(page->view()->bounds().size, 2);
  auto progress = engine->currentProgress();
  int tick = 0;
  for (auto _ : state) {
    ++tick;
    // An item lasts 60 ticks. Tick 59 is item 0 at 59/60 with 1000 remaining; tick 60 is item 1 at
    // 0 with 60000 remaining; tick 2400 is back at item 0.
    progress->currentWorkoutItemIndex = (tick / 60) % 40;
    progress->userProgress = static_cast<float>(tick % 60) / 60;
    progress->currentRemainingValue = static_cast<float>(60000 - (tick % 60) * 1000);
    page->updateView();
    page->view()->layoutIfNeeded();
    renderer.render(*page->view()->layer());
    platform::RunLoop::main().runUntilIdle();
  }
  // Taken down in the reverse order of the setup: the page goes first, while the handler, engine,
  // style sheet and database are still in place. The temporary directory is removed last, when the
  // function returns.
  page.reset();
  VXSessionStartHandlerInterface::setSharedInstance(nullptr);
  engine->setSharedModule(nullptr);
  engine.reset();
  VXStyleSheet::setGlobalStyleSheet(nullptr);
  VXDatabase::reset();
  platform::secrets::SecretStore::setShared(nullptr);
  platform::setAppHome({});
}
BENCHMARK(BM_LivePageIntervalTick)->Unit(benchmark::kMicrosecond)->MinTime(1);

}  // namespace
