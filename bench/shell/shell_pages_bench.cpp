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

// The introduction tour with the login's place after it, shown in a window.
struct ShownTour {
  ShownTour() {
    VXStyleSheet::setGlobalStyleSheet(std::make_shared<VXKestravonStyleSheet>());
    auto pages = *VXTourHelper::tourPagesForTourType(VXTourTypeIntroduction, nullptr, {});
    pages.push_back(std::make_shared<platform::ui::ViewController>());
    container = std::make_shared<VXParallaxScrollViewController>(
        pages, VXTourHelper::backgroundImages(), VXTourHelper::backgroundImageOffsets(), 120,
        platform::graphics::EdgeInsets{10, 10, 10, 10});
    window->setRootViewController(container);
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
    platform::RunLoop::main().runUntilIdle();
  }
  ~ShownTour() {
    window->setHidden(true);
    window->setRootViewController(nullptr);
    VXStyleSheet::setGlobalStyleSheet(nullptr);
  }
  // Back and forth across the first three pages, 9 points a step.
  void step() {
    x_ = std::fmod(x_ + 9, 2 * 750);
    container->pageScrollView()->setContentOffset(Point{x_ < 750 ? x_ : 1500 - x_, 0});
    platform::ui::Window::layoutAllWindows();
  }

  std::shared_ptr<platform::ui::Window> window =
      std::make_shared<platform::ui::Window>(Rect(0, 0, 375, 667));
  std::shared_ptr<VXParallaxScrollViewController> container;

 private:
  double x_ = 0;
};

// One frame of a swipe through the tour at scale 2: the content moves, the container moves
// its four layers and tells the pages where they stand, and the window is laid out and
// drawn (the moving layers redraw the whole screen).
void BM_ContainerScrollFrame(benchmark::State& state) {
  ShownTour tour;
  platform::ui::Renderer renderer(tour.window->bounds().size, 2);
  renderer.render(*tour.window->layer());
  for (auto _ : state) {
    tour.step();
    renderer.render(*tour.window->layer());
  }
}
BENCHMARK(BM_ContainerScrollFrame)->Unit(benchmark::kMillisecond);

// The container's share of a frame: the scroll step and the layout pass, without drawing.
void BM_ContainerScrollStep(benchmark::State& state) {
  ShownTour tour;
  for (auto _ : state)
    tour.step();
}
BENCHMARK(BM_ContainerScrollStep)->Unit(benchmark::kMicrosecond);

}  // namespace
