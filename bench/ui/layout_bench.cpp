#include <benchmark/benchmark.h>

#include "platform/ui/layout/layout_constraint.h"

namespace {

using platform::ui::LayoutAttribute;
using platform::ui::LayoutConstraint;
using platform::ui::LayoutConstraintPtr;
using platform::ui::LayoutRelation;
using platform::ui::Rect;
using platform::ui::View;
using A = LayoutAttribute;

LayoutConstraintPtr eq(View* a, A aa, View* b, A ba, double c) {
  return LayoutConstraint::constraintWithItem(a, aa, LayoutRelation::Equal, b, ba, 1, c);
}

// A phone screen of 40 rows of 4 cells: 200 views, 800 constraints.
struct Screen {
  std::shared_ptr<View> root = std::make_shared<View>(Rect(0, 0, 375, 667));
  std::vector<std::shared_ptr<View>> views;
  std::vector<LayoutConstraintPtr> constraints;
  LayoutConstraintPtr firstTop;

  Screen() {
    View* r = root.get();
    View* previous = nullptr;
    for (int row = 0; row < 40; ++row) {
      auto box = std::make_shared<View>();
      box->setTranslatesAutoresizingMaskIntoConstraints(false);
      root->addSubview(box);
      views.push_back(box);
      View* b = box.get();
      auto top = previous ? eq(b, A::Top, previous, A::Bottom, 2) : eq(b, A::Top, r, A::Top, 20);
      if (!previous)
        firstTop = top;
      constraints.push_back(top);
      constraints.push_back(eq(b, A::Leading, r, A::Leading, 8));
      constraints.push_back(eq(r, A::Trailing, b, A::Trailing, 8));
      constraints.push_back(LayoutConstraint::constraintWithItem(
          b, A::Height, LayoutRelation::Equal, nullptr, A::NotAnAttribute, 1, 14));
      View* left = nullptr;
      for (int i = 0; i < 4; ++i) {
        auto cell = std::make_shared<View>();
        cell->setTranslatesAutoresizingMaskIntoConstraints(false);
        box->addSubview(cell);
        views.push_back(cell);
        View* c = cell.get();
        constraints.push_back(eq(c, A::Top, b, A::Top, 1));
        constraints.push_back(eq(b, A::Bottom, c, A::Bottom, 1));
        constraints.push_back(left ? eq(c, A::Leading, left, A::Trailing, 4)
                                   : eq(c, A::Leading, b, A::Leading, 4));
        constraints.push_back(i == 3 ? eq(b, A::Trailing, c, A::Trailing, 4)
                                     : eq(c, A::Width, b, A::Width, 0));
        if (i < 3)
          constraints.back() = LayoutConstraint::constraintWithItem(
              c, A::Width, LayoutRelation::Equal, b, A::Width, 0.2, 0);
        left = c;
      }
      previous = b;
    }
  }
  ~Screen() { LayoutConstraint::deactivateConstraints(constraints); }
};

void BM_LayoutFirstSolve(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto screen = std::make_unique<Screen>();
    state.ResumeTiming();
    LayoutConstraint::activateConstraints(screen->constraints);
    screen->root->layoutIfNeeded();
    state.PauseTiming();
    screen.reset();
    state.ResumeTiming();
  }
  state.counters["constraints"] = 800;
}
BENCHMARK(BM_LayoutFirstSolve)->Unit(benchmark::kMillisecond);

void BM_LayoutResolveAfterConstantChange(benchmark::State& state) {
  Screen screen;
  LayoutConstraint::activateConstraints(screen.constraints);
  screen.root->layoutIfNeeded();
  double c = 20;
  for (auto _ : state) {
    c = c == 20 ? 30 : 20;
    screen.firstTop->setConstant(c);  // moves every row
    screen.root->layoutIfNeeded();
  }
  benchmark::DoNotOptimize(screen.views.back()->frame());
}
BENCHMARK(BM_LayoutResolveAfterConstantChange)->Unit(benchmark::kMicrosecond);

void BM_LayoutResolveLocalChange(benchmark::State& state) {
  Screen screen;
  LayoutConstraint::activateConstraints(screen.constraints);
  screen.root->layoutIfNeeded();
  auto& spacing = screen.constraints[6];  // a cell's leading in the first row
  double c = 4;
  for (auto _ : state) {
    c = c == 4 ? 6 : 4;
    spacing->setConstant(c);
    screen.root->layoutIfNeeded();
  }
}
BENCHMARK(BM_LayoutResolveLocalChange)->Unit(benchmark::kMicrosecond);

}  // namespace
