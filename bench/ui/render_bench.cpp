#include <benchmark/benchmark.h>

#include "platform/ui/controls/indicators.h"
#include "platform/ui/render.h"
#include "platform/ui/view.h"

namespace platform::ui {
namespace {

// A screen-sized tree of rows like a table screen: 12 rows of 4 views each.
ViewPtr screenTree() {
  auto root = std::make_shared<View>(Rect(0, 0, 375, 667));
  root->setBackgroundColor(Color::whiteColor());
  for (int r = 0; r < 12; ++r) {
    auto row = std::make_shared<View>(Rect(0, r * 55.0, 375, 54));
    row->setBackgroundColor(Color::white(0.95));
    for (int i = 0; i < 3; ++i) {
      auto cell = std::make_shared<View>(Rect(10 + i * 120.0, 8, 100, 38));
      cell->setBackgroundColor(Color::rgba(0.2 * i, 0.5, 0.8));
      cell->layer()->setCornerRadius(6);
      row->addSubview(cell);
    }
    root->addSubview(row);
  }
  return root;
}

void BM_FullFrame(benchmark::State& state) {
  auto root = screenTree();
  Renderer renderer(Size{375, 667}, 2);
  for (auto _ : state) {
    renderer.setNeedsFullRedraw();
    renderer.render(*root->layer());
  }
}
BENCHMARK(BM_FullFrame)->Unit(benchmark::kMillisecond);

// One small view changes per frame: only its area is drawn again.
void BM_DirtyFrame(benchmark::State& state) {
  auto root = screenTree();
  Renderer renderer(Size{375, 667}, 2);
  renderer.render(*root->layer());
  auto cell = root->subviews()[5]->subviews()[1];
  bool flip = false;
  for (auto _ : state) {
    cell->setBackgroundColor(flip ? Color::redColor() : Color::blueColor());
    flip = !flip;
    renderer.render(*root->layer());
  }
}
BENCHMARK(BM_DirtyFrame)->Unit(benchmark::kMillisecond);

void BM_GroupOpacityFrame(benchmark::State& state) {
  auto root = screenTree();
  for (auto& row : root->subviews())
    row->setAlpha(0.9);
  Renderer renderer(Size{375, 667}, 2);
  for (auto _ : state) {
    renderer.setNeedsFullRedraw();
    renderer.render(*root->layer());
  }
}
BENCHMARK(BM_GroupOpacityFrame)->Unit(benchmark::kMillisecond);

// A blurred strip over the top of the rows (a tab strip); a row beneath it
// changes per frame, so the whole strip is blurred again each time.
void BM_BlurredStripFrame(benchmark::State& state) {
  auto root = screenTree();
  root->addSubview(
      std::make_shared<VisualEffectView>(BlurEffectStyle::ExtraLight, Rect(0, 0, 375, 108)));
  Renderer renderer(Size{375, 667}, 2);
  renderer.render(*root->layer());
  auto cell = root->subviews()[1]->subviews()[1];
  bool flip = false;
  for (auto _ : state) {
    cell->setBackgroundColor(flip ? Color::redColor() : Color::blueColor());
    flip = !flip;
    renderer.render(*root->layer());
  }
}
BENCHMARK(BM_BlurredStripFrame)->Unit(benchmark::kMillisecond);

// The same screen drawn whole, as while anything animates or scrolls.
void BM_BlurredStripFullFrame(benchmark::State& state) {
  auto root = screenTree();
  root->addSubview(
      std::make_shared<VisualEffectView>(BlurEffectStyle::ExtraLight, Rect(0, 0, 375, 108)));
  Renderer renderer(Size{375, 667}, 2);
  for (auto _ : state) {
    renderer.setNeedsFullRedraw();
    renderer.render(*root->layer());
  }
}
BENCHMARK(BM_BlurredStripFullFrame)->Unit(benchmark::kMillisecond);

void BM_HitTest(benchmark::State& state) {
  auto root = screenTree();
  for (auto _ : state)
    benchmark::DoNotOptimize(root->hitTest(Point{250, 300}, nullptr));
}
BENCHMARK(BM_HitTest);

}  // namespace
}  // namespace platform::ui
