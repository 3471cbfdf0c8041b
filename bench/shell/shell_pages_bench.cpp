#include <benchmark/benchmark.h>

#include <cmath>

#include "platform/foundation/run_loop.h"
#include "platform/ui/render.h"
#include "platform/ui/window.h"
#include "src/shell/vx_parallax_scroll_view_controller.h"
#include "src/shell/vx_tour_helper.h"
#include "src/uikit/stylesheet/vx_kestravon_style_sheet.h"

namespace {

using platform::graphics::Point;
using platform::graphics::Rect;

// One frame of a swipe through the introduction tour at scale 2: the content moves, the
// container moves its four layers and tells the pages where they stand, and the window
// is laid out and drawn.
void BM_ContainerScrollFrame(benchmark::State& state) {
  VXStyleSheet::setGlobalStyleSheet(std::make_shared<VXKestravonStyleSheet>());
  auto window = std::make_shared<platform::ui::Window>(Rect(0, 0, 375, 667));
  auto container = std::make_shared<VXParallaxScrollViewController>(
      *VXTourHelper::tourPagesForTourType(VXTourTypeIntroduction, nullptr, {}),
      VXTourHelper::backgroundImages(), VXTourHelper::backgroundImageOffsets(), 120,
      platform::graphics::EdgeInsets{10, 10, 10, 10});
  window->setRootViewController(container);
  window->makeKeyAndVisible();
  window->layoutIfNeeded();
  platform::RunLoop::main().runUntilIdle();
  platform::ui::Renderer renderer(window->bounds().size, 2);
  renderer.render(*window->layer());
  auto scroll = container->pageScrollView();
  double x = 0;
  for (auto _ : state) {
    // Back and forth across the first three pages, 9 points a frame.
    x = std::fmod(x + 9, 2 * 750);
    scroll->setContentOffset(Point{x < 750 ? x : 1500 - x, 0});
    platform::ui::Window::layoutAllWindows();
    renderer.render(*window->layer());
  }
  window->setHidden(true);
  window->setRootViewController(nullptr);
  VXStyleSheet::setGlobalStyleSheet(nullptr);
}
BENCHMARK(BM_ContainerScrollFrame)->Unit(benchmark::kMillisecond);

}  // namespace
