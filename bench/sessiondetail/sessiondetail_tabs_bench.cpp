#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/foundation/app_home.h"
#include "platform/foundation/run_loop.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/render.h"
#include "platform/ui/window.h"
#include "src/database/core/vx_database.h"
#include "src/database/core/vx_database_class.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/screens/sessiondetail/vx_annotation_cells.h"
#include "src/screens/sessiondetail/vx_session_detail_additional_info_view_controller.h"
#include "src/uikit/stylesheet/vx_kestravon_style_sheet.h"
#include "tests/support/bundled_fonts.h"
#include "tests/support/temp_dir.h"

namespace {

using platform::graphics::Rect;

// One keystroke in the note of the pictures tab: the note is stored as typed, the note
// row is measured again, the list laid out and the window drawn at scale 2.
void BM_NoteKeystrokeFrame(benchmark::State& state) {
  kv::test::TempDir home{"kv-bench-home"};
  platform::setAppHome(home.path().string());
  (void)VXDatabase::setupDatabaseStackWithDatabaseClasses(VXDatabaseClassesUsed());
  VXStyleSheet::setGlobalStyleSheet(std::make_shared<VXKestravonStyleSheet>());
  (void)kv::test::useBundledFonts();
  auto session = VXDatabaseSession::createObject();
  session->setStartUnixTimestamp(1'400'000'000'999);
  session->setDuration(10'800'000);
  session->setDistance(30'000);
  session->setSportType(1);
  (void)session->save();
  {
    auto page = std::make_shared<VXSessionDetailAdditionalInfoViewController>();
    page->setSession(session);
    auto window = std::make_shared<platform::ui::Window>(Rect(0, 0, 375, 667));
    window->setRootViewController(std::make_shared<platform::ui::NavigationController>(page));
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
    platform::RunLoop::main().runUntil([&] { return !page->sessionGeoImagesLoopIsRunning(); }, 30);
    platform::RunLoop::main().runUntilIdle();
    auto section = page->dataSource()->indexPathSectionForIdentifer(
        VXSessionDetailAdditionalInfoViewController::kAnnotationSection);
    auto cell = std::dynamic_pointer_cast<VXAdditionalInfoNoteCell>(
        page->collectionView()->cellForItemAtIndexPath(platform::ui::IndexPath::forItem(
            page->currentNoteCellIndex(), static_cast<int>(section.value_or(0)))));
    auto text = cell ? cell->textView.lock() : nullptr;
    if (!text) {
      state.SkipWithError("no note cell");
      return;
    }
    platform::ui::Renderer renderer(window->bounds().size, 2);
    renderer.render(*window->layer());
    std::string typed;
    for (auto _ : state) {
      const std::string key(1, static_cast<char>('a' + typed.size() % 26));
      auto editor = text->delegate();
      if (editor && editor->textViewShouldChangeTextInRange(*text, {typed.size(), 0}, key)) {
        typed += key;
        if (typed.size() > 400)
          typed.clear();
        text->setText(typed);
        editor->textViewDidChange(*text);
      }
      platform::ui::Window::layoutAllWindows();
      benchmark::DoNotOptimize(renderer.render(*window->layer()));
    }
    window->setRootViewController(nullptr);
    window->setHidden(true);
    platform::RunLoop::main().runUntilIdle();
  }
  VXStyleSheet::setGlobalStyleSheet(nullptr);
  VXDatabase::reset();
}
BENCHMARK(BM_NoteKeystrokeFrame)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
