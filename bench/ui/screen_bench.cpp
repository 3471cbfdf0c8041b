#include <benchmark/benchmark.h>

#include "platform/foundation/run_loop.h"
#include "platform/ui/render.h"
#include "platform/ui/window_host.h"
#include "tests/platform/ui/composed_screen.h"

namespace platform::ui {
namespace {

// One whole frame of the composed list screen at scale 2: status bar,
// translucent navigation bar, table header and the visible rows.
void BM_ComposedScreenFrame(benchmark::State& state) {
  test::ComposedScreen screen;
  RunLoop::main().runUntilIdle();
  ScreenCompositor compositor;
  compositor.render();
  for (auto _ : state) {
    compositor.invalidate();
    compositor.render();
  }
}
BENCHMARK(BM_ComposedScreenFrame)->Unit(benchmark::kMillisecond);

// One scroll step of the composed screen: the table moves by 2 points, lays out
// its rows (reusing cells) and the frame is drawn again.
void BM_ComposedScreenScrollStep(benchmark::State& state) {
  test::ComposedScreen screen;
  RunLoop::main().runUntilIdle();
  auto& table = screen.list->table();
  ScreenCompositor compositor;
  compositor.render();
  double top = -table.contentInset().top;
  double end = table.contentSize().height - 667;
  double y = top;
  for (auto _ : state) {
    y = y + 2 > end ? top : y + 2;
    table.setContentOffset(Point{0, y});
    compositor.render();
  }
}
BENCHMARK(BM_ComposedScreenScrollStep)->Unit(benchmark::kMillisecond);

// Twelve full-width rows without subviews, faded or not: a faded leaf fades
// part by part and costs about what an opaque one does.
void BM_TwelveLeafRows(benchmark::State& state) {
  double alpha = state.range(0) / 100.0;
  auto root = std::make_shared<View>(Rect(0, 0, 375, 667));
  root->setBackgroundColor(Color::whiteColor());
  for (int r = 0; r < 12; ++r) {
    auto row = std::make_shared<View>(Rect(0, r * 55.0, 375, 54));
    row->setBackgroundColor(Color::rgba(0.2, 0.5, 0.8));
    row->layer()->setCornerRadius(6);
    row->setAlpha(alpha);
    root->addSubview(row);
  }
  Renderer renderer(Size{375, 667}, 2);
  for (auto _ : state) {
    renderer.setNeedsFullRedraw();
    renderer.render(*root->layer());
  }
}
BENCHMARK(BM_TwelveLeafRows)->Arg(100)->Arg(50)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace platform::ui
