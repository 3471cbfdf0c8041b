#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/lists/table_view.h"

namespace platform::ui {
namespace {

struct ManyRows : TableViewDataSource {
  int built = 0;
  int tableViewNumberOfRowsInSection(TableView&, int) override { return 5000; }
  std::shared_ptr<TableViewCell> tableViewCellForRowAtIndexPath(TableView& t,
                                                                const IndexPath& p) override {
    auto cell = t.dequeueReusableCellWithIdentifier("Row", p);
    cell->textLabel()->setText("Row " + std::to_string(p.row));
    ++built;
    return cell;
  }
};

// Scrolls a 5,000-row table from top to bottom in 20-point steps, laying out
// after each step: only the visible rows get cells, and those are reused.
void BM_TableScroll5000Rows(benchmark::State& state) {
  auto rows = std::make_shared<ManyRows>();
  auto table = std::make_shared<TableView>(Rect(0, 0, 320, 568));
  table->registerClassForCellReuseIdentifier<TableViewCell>("Row");
  table->setDataSource(rows);
  table->layoutIfNeeded();
  double end = table->contentSize().height - 568;
  size_t steps = 0;
  for (auto _ : state) {
    for (double y = 0; y <= end; y += 20) {
      table->setContentOffset(Point{0, y});
      table->layoutIfNeeded();
      ++steps;
    }
    table->setContentOffset(Point{0, 0});
    table->layoutIfNeeded();
  }
  state.counters["steps"] =
      benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsRate);
  state.counters["cells"] = static_cast<double>(table->subviews().size());
  state.counters["rowsBuilt/iter"] = static_cast<double>(rows->built) / state.iterations();
}
BENCHMARK(BM_TableScroll5000Rows)->Unit(benchmark::kMillisecond);

struct MeasuredRows : ManyRows, TableViewDelegate {
  int asked = 0;
  std::optional<double> tableViewHeightForRowAtIndexPath(TableView&, const IndexPath& p) override {
    ++asked;
    return 40.0 + p.row % 3 * 10;
  }
};

// Reloads a 5,000-row table whose delegate gives the heights, with the
// estimate off (0: every height asked up front) or on (only laid-out rows).
void BM_TableReload5000MeasuredRows(benchmark::State& state) {
  auto rows = std::make_shared<MeasuredRows>();
  auto table = std::make_shared<TableView>(Rect(0, 0, 320, 568));
  table->registerClassForCellReuseIdentifier<TableViewCell>("Row");
  table->setEstimatedRowHeight(static_cast<double>(state.range(0)));
  table->setDelegate(rows);
  table->setDataSource(rows);
  for (auto _ : state) {
    table->reloadData();
    table->layoutIfNeeded();
    benchmark::DoNotOptimize(table->contentSize());
  }
  state.counters["heightsAsked/iter"] = static_cast<double>(rows->asked) / state.iterations();
}
BENCHMARK(BM_TableReload5000MeasuredRows)->Arg(0)->Arg(50)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace platform::ui
