/*
 * Measures a forced layout pass over an unchanged tab controller and counts strip builds during
 * the loop. The window, tabs and first layout are set up beforehand, so the counter covers repeat
 * passes alone.
 */
#include <benchmark/benchmark.h>

#include "platform/foundation/run_loop.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"
#include "src/uikit/slidingtab/vx_sliding_tab_view_controller.h"

namespace {

using platform::graphics::Rect;

// A layout pass of a five-tab controller whose tabs and size did not change:
// the strip must not be rebuilt (the "rebuilds" counter stays 0).
void BM_FiveTabLayoutPassWithNothingChanged(benchmark::State& state) {
  auto window = std::make_shared<platform::ui::Window>(Rect(0, 0, 375, 667));
  auto tabs = std::make_shared<VXSlidingTabViewController>();
  window->setRootViewController(tabs);
  window->makeKeyAndVisible();
  tabs->updateUsingBlock([](VXSlidingTabViewController& c) {
    for (int i = 0; i < 5; ++i)
      c.addSlidingTab(VXSlidingTab::tabWithViewController(
                          std::make_shared<platform::ui::ViewController>(),
                          std::string("Tab ") + std::to_string(i)),
                      false);
  });
  window->layoutIfNeeded();
  // Work that the setup left on the main loop runs now, before the baseline count is taken.
  platform::RunLoop::main().runUntilIdle();
  size_t builds = tabs->stripBuildCount();
  for (auto _ : state) {
    // The view has to be marked each time, since layoutIfNeeded passes over a view with no layout
    // pending.
    tabs->view()->setNeedsLayout();
    tabs->view()->layoutIfNeeded();
  }
  state.counters["rebuilds"] = double(tabs->stripBuildCount() - builds);
  window->setHidden(true);
}
BENCHMARK(BM_FiveTabLayoutPassWithNothingChanged)->Unit(benchmark::kMicrosecond);

}  // namespace
