/*
 * Times the whole life of a calories picker in each iteration, from construction to layout, so
 * nothing but the counter that picks the value carries over.
 */
#include <benchmark/benchmark.h>

#include "src/uikit/pickers/vx_rate_pickers.h"
#include "src/uikit/stylesheet/vx_kestravon_style_sheet.h"

namespace {

using platform::graphics::Rect;

// The calories picker (10,000 rows): created, reloaded and set to a value, laid out.
void BM_CaloriesPickerCreateReloadSelect(benchmark::State& state) {
  VXStyleSheet::setGlobalStyleSheet(std::make_shared<VXKestravonStyleSheet>());
  int i = 0;
  for (auto _ : state) {
    auto picker = std::make_shared<VXCaloriesPickerView>(Rect(0, 0, 320, 216));
    picker->pickerView()->reloadAllComponents();
    // Runs through 0, 10, 20 up to 99990 and then starts again at 0.
    picker->setCurrentValue((i++ % 10000) * 10);
    picker->layoutIfNeeded();
    benchmark::DoNotOptimize(picker->pickerView()->selectedRowInComponent(0));
  }
}
BENCHMARK(BM_CaloriesPickerCreateReloadSelect)->Unit(benchmark::kMillisecond);

}  // namespace
