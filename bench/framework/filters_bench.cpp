/*
 * Runs a synthetic stream of 10,000 speed fixes through two filter chains and reports time and
 * heap allocations per fix. The global operator new is replaced to bump a shared counter, and each
 * benchmark takes the difference of that counter around its processing loop. The stream is built
 * once per benchmark run, while the chain is built anew in every iteration, so no iteration sees
 * filter state left by the one before.
 */
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "src/framework/filters/adaptive_window_filter.h"
#include "src/framework/filters/auto_pause_filter.h"
#include "src/framework/filters/filter_chain.h"
#include "src/framework/filters/leveler_filter.h"
#include "src/framework/filters/smoothing_filters.h"

// Counts heap allocations so the benchmark can report them per fix. The
// replaced operator new uses malloc, so free is the matching release.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
// Atomic because operator new can be called from several threads at once; relaxed order is enough
// for a plain count.
std::atomic<long> gAllocations{0};
}

// This replaces the operator for the whole program, and the default array form calls it too. The
// total therefore includes allocations unrelated to the filters, and only differences between two
// readings are meaningful.
void* operator new(std::size_t size) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  // malloc(0) may return null, which would look like a failure here, so a zero size asks for one
  // byte.
  if (void* p = std::malloc(size ? size : 1))
    return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

namespace {

constexpr int kFixes = 10000;

// A run with stops: one fix a second, speeds around 3 m/s with noise and a few
// standing spells.
std::vector<VXFilterDataPtr> makeStream() {
  std::vector<VXFilterDataPtr> stream;
  stream.reserve(kFixes);
  for (int i = 0; i < kFixes; ++i) {
    // Each cycle of 1500 fixes ends with 300 standing ones: 1200 to 1499 first, then 2700 to 2999,
    // and so on.
    const bool standing = (i / 300) % 5 == 4;
    // Moving speeds stay between 2.2 and 3.8 m/s, well above the thresholds of both chains, and
    // the standing 0.1 lies below them.
    const double speed = standing ? 0.1 : 3.0 + 0.8 * std::sin(i * 0.37);
    stream.push_back(VXFilterData::filterDataWithValue(speed, platform::Date(1.7e9 + i)));
  }
  return stream;
}

// Builds median, then adaptive window, then leveler, in the order the fixes pass them. The average
// filter is not a link of its own: it is handed to the adaptive filter.
std::unique_ptr<VXFilterChain> speedChain() {
  auto chain = std::make_unique<VXFilterChain>();
  auto median = VXFilter::filterWithWindowSize<VXMedianFilter>(3);
  median->setWindowType(VXFilterWindowTypeTime);
  auto adaptive = std::make_shared<VXAdaptiveWindowFilter>();
  adaptive->setWindowType(VXFilterWindowTypeTime);
  auto average = std::make_shared<VXAverageFilter>();
  average->setWindowType(VXFilterWindowTypeTime);
  adaptive->setFilter(average);
  auto leveler = std::make_shared<VXLevelerFilter>();
  leveler->setValue(0.0);
  // The cast makes the comparison in float precision, matching the float literal.
  leveler->setPredicate(
      [](const VXFilterData& d) { return static_cast<float>(d.doubleValue()) < 0.5555556f; });
  chain->addFilter(median);
  chain->addFilter(adaptive);
  chain->addFilter(leveler);
  leveler->setFilterMemory(VXFilterMemoryNone);
  return chain;
}

void BM_SpeedChain(benchmark::State& state) {
  const auto stream = makeStream();
  long allocations = 0;
  for (auto _ : state) {
    auto chain = speedChain();
    // Read after the chain is built, so its construction is left out of the allocation count
    // although it is inside the timed loop.
    const long before = gAllocations.load();
    double sum = 0;
    for (const auto& fix : stream)
      sum += chain->processFilterData(fix)->doubleValue();
    allocations += gAllocations.load() - before;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kFixes);
  state.counters["allocs/fix"] =
      static_cast<double>(allocations) / static_cast<double>(state.iterations() * kFixes);
}
BENCHMARK(BM_SpeedChain)->Unit(benchmark::kMicrosecond);

void BM_AutoPauseChain(benchmark::State& state) {
  const auto stream = makeStream();
  long allocations = 0;
  for (auto _ : state) {
    VXFilterChain chain;
    auto filter = std::make_shared<VXAutoPauseFilter>();
    filter->setWarmupTimeInSeconds(10);
    filter->setSpeedThresholdInMPS(0.5555555820465088);
    filter->setGuardIntervalInSeconds(4);
    filter->setMinimumTimeIntervalBetweenFilterDatasInSeconds(3);
    filter->setFilterDataCountLevel(2);
    chain.addFilter(filter);
    filter->setFilterMemory(VXFilterMemoryNone);
    const long before = gAllocations.load();
    int pauses = 0;
    bool paused = false;
    for (const auto& fix : stream) {
      chain.processFilterData(fix);
      // Counts only the change from running to paused: the states false, true, true, false, true
      // give 2 pauses.
      if (filter->isAutopause() && !paused)
        ++pauses;
      paused = filter->isAutopause();
    }
    allocations += gAllocations.load() - before;
    benchmark::DoNotOptimize(pauses);
  }
  state.SetItemsProcessed(state.iterations() * kFixes);
  state.counters["allocs/fix"] =
      static_cast<double>(allocations) / static_cast<double>(state.iterations() * kFixes);
}
BENCHMARK(BM_AutoPauseChain)->Unit(benchmark::kMicrosecond);

}  // namespace
