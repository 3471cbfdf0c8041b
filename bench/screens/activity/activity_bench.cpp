/*
 * Times the activity page at three levels: an update of the live values, the redraw of the values
 * panel, and the whole page from creation to its first drawn frame. The first two connect a stats
 * controller to a values view and a picker loaded from their nibs, with a host that does nothing;
 * the third goes through the page's own navigation controller. Each calls activityBenchSetUp
 * before it makes a view, since fonts and style sheet are global.
 */
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "platform/foundation/run_loop.h"
#include "platform/ui/render.h"
#include "platform/ui/window.h"
#include "src/screens/activity/vx_available_session_stats_view.h"
#include "src/screens/activity/vx_main_page_view_controller.h"
#include "src/screens/activity/vx_session_stats_controller.h"
#include "src/screens/activity/vx_visible_session_stats_view.h"
#include "src/screens/activity/vx_widget_handler.h"
#include "src/uikit/stylesheet/vx_kestravon_style_sheet.h"
#include "tests/support/bundled_fonts.h"
#include "tests/support/temp_dir.h"

namespace {

struct NoHost : VXSessionStatsHost {
  void toggleSessionStatsSettings() override {}
};

void activityBenchSetUp() {
  // The statics are built on the first call and shared by the benchmarks here: the directory stays
  // until the program exits, and fonts and style sheet are set just once.
  static kv::test::TempDir home("kv-activity-bench-home");
  ::setenv("KESTRAVON_HOME", home.path().c_str(), 1);
  static const bool ready = [] {
    kv::test::useBundledFonts();
    VXStyleSheet::setGlobalStyleSheet(std::make_shared<VXKestravonStyleSheet>());
    return true;
  }();
  (void)ready;
}

// One second's tick on the main thread: every value formatted, the panel's texts set, the
// widget's suite written.
void BM_LiveValuesTick(benchmark::State& state) {
  activityBenchSetUp();
  auto host = std::make_shared<NoHost>();
  auto visible = VXVisibleSessionStatsView::loadFromNib();
  auto picker = VXAvailableSessionStatsView::loadFromNib();
  auto controller = VXSessionStatsController::create(host, visible, picker);
  auto widget = std::make_shared<VXWidgetHandler>();
  widget->init();
  for (auto _ : state) {
    controller->updateSessionStats();
    // Work the update has posted to the main loop runs within the same pass, so it is counted and
    // does not pile up.
    platform::RunLoop::main().runUntilIdle();
  }
}
BENCHMARK(BM_LiveValuesTick)->Unit(benchmark::kMillisecond);

// The frame after a tick: only the values panel changed, drawn at scale 2.
void BM_PanelFrameAfterTick(benchmark::State& state) {
  activityBenchSetUp();
  auto host = std::make_shared<NoHost>();
  auto visible = VXVisibleSessionStatsView::loadFromNib();
  auto picker = VXAvailableSessionStatsView::loadFromNib();
  auto controller = VXSessionStatsController::create(host, visible, picker);
  auto window = std::make_shared<platform::ui::Window>(platform::graphics::Rect(0, 0, 375, 667));
  visible->setFrame(platform::graphics::Rect(0, 64, 375, 222));
  window->addSubview(visible);
  window->makeKeyAndVisible();
  platform::ui::Renderer renderer(window->bounds().size, 2);
  window->layoutIfNeeded();
  // One full frame is drawn before the timing, so the loop measures a redraw and not the first
  // drawing.
  renderer.render(*window->layer());
  int second = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Each pass writes a text that differs from the last, so there is a change to draw: the first
    // gives 00:00:11, the 49th 00:00:59 and the 50th 00:00:10.
    controller->availableSessionStats().begin()->second->value =
        "00:00:" + std::to_string(10 + (++second % 50));
    visible->updateSessionStats();
    state.ResumeTiming();
    platform::ui::Window::layoutAllWindows();
    renderer.render(*window->layer());
  }
}
BENCHMARK(BM_PanelFrameAfterTick)->Unit(benchmark::kMillisecond);

// The Activity page's first frame: storyboard, both value views, the start control, drawn.
void BM_FirstFrameOfThePage(benchmark::State& state) {
  activityBenchSetUp();
  for (auto _ : state) {
    auto nav = VXMainPageViewController::createMainPageNavigationController();
    auto window = std::make_shared<platform::ui::Window>(platform::graphics::Rect(0, 0, 375, 667));
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
    platform::ui::Renderer renderer(window->bounds().size, 2);
    renderer.render(*window->layer());
    // Taking the page down is off the clock, but the window, the renderer and the navigation
    // controller are released at the end of the pass, after timing has resumed.
    state.PauseTiming();
    window->setRootViewController(nullptr);
    window->setHidden(true);
    platform::RunLoop::main().runUntilIdle();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FirstFrameOfThePage)->Unit(benchmark::kMillisecond);

}  // namespace
