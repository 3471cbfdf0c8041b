/*
 * Times the texts of a live session screen: distance, pace and duration, each alone and then all
 * three together as one update. Formatters are made before the state loop and reused, so
 * construction is not measured. Most loops move the input a little after each call, so the same
 * value is not formatted over and over.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>

#include "platform/foundation/app_home.h"
#include "platform/foundation/bundle.h"
#include "src/framework/formatters/vx_measurement_formatters.h"
#include "src/framework/units/vx_unit_converter.h"

// The per-second path of the live session screen: distance, pace and duration
// texts written once a second, with their unit words.

namespace {

// The static initialiser runs once per process, so later calls keep the home the first one made.
// Removing the folder before creating it drops whatever an earlier run left there.
void useScratchHomeAndAppTexts() {
  static bool done = [] {
    auto home = std::filesystem::temp_directory_path() / "kv-formatters-bench";
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home);
    platform::setAppHome(home.string());
    return true;
  }();
  (void)done;
}

void BM_DistanceText(benchmark::State& state) {
  useScratchHomeAndAppTexts();
  // The argument is 1 or 0, so each registered run covers one of the two unit systems.
  VXDistanceFormatter formatter(2, state.range(0) != 0, true);
  double metres = 12345.6;
  for (auto _ : state) {
    benchmark::DoNotOptimize(formatter.stringForObjectValue(metres));
    metres += 3.1;
  }
}
BENCHMARK(BM_DistanceText)->Arg(1)->Arg(0)->ArgName("metric");

void BM_PaceText(benchmark::State& state) {
  useScratchHomeAndAppTexts();
  VXPaceFormatter formatter(0, state.range(0) != 0, true);
  // 0.36 s per metre is 360 s, or 6:00, per kilometre. A step of 0.0001 adds 0.1 s per kilometre,
  // so the whole second changes about every ten calls.
  float secondsPerMetre = 0.36f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(formatter.stringForObjectValue(secondsPerMetre));
    secondsPerMetre += 0.0001f;
  }
}
BENCHMARK(BM_PaceText)->Arg(1)->Arg(0)->ArgName("metric");

void BM_PaceTextFromSpeed(benchmark::State& state) {
  // 2.7 m/s is about 370 s per kilometre, a pace near 6:10.
  float speed = 2.7f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(VXUnitConverter::meterPerSecondToPaceString(speed, true));
    speed += 0.0001f;
  }
}
BENCHMARK(BM_PaceTextFromSpeed);

void BM_DurationText(benchmark::State& state) {
  VXDurationFormatter formatter(0, true);
  std::int32_t seconds = 3000;
  for (auto _ : state) {
    benchmark::DoNotOptimize(formatter.stringForObjectValue(seconds));
    ++seconds;
  }
}
BENCHMARK(BM_DurationText);

void BM_DurationClockFromMilliseconds(benchmark::State& state) {
  // 3,000,000 ms is the same 50 minutes that BM_DurationText starts from, and 1000 is the same
  // one-second step.
  std::int32_t ms = 3000000;
  for (auto _ : state) {
    benchmark::DoNotOptimize(VXUnitConverter::stringFromDuration(ms));
    ms += 1000;
  }
}
BENCHMARK(BM_DurationClockFromMilliseconds);

// All three texts of one screen update.
void BM_SessionScreenSecond(benchmark::State& state) {
  useScratchHomeAndAppTexts();
  VXDistanceFormatter distance(2, true, true);
  VXPaceFormatter pace(0, true, true);
  VXDurationFormatter duration(0, true);
  double metres = 5000;
  std::int32_t seconds = 1800;
  for (auto _ : state) {
    benchmark::DoNotOptimize(distance.stringForObjectValue(metres));
    // The pace stays fixed while the other two move; 0.36 s per metre is about 2.78 m/s, which
    // fits the 2.8 metres added per second.
    benchmark::DoNotOptimize(pace.stringForObjectValue(0.36f));
    benchmark::DoNotOptimize(duration.stringForObjectValue(seconds));
    metres += 2.8;
    ++seconds;
  }
}
BENCHMARK(BM_SessionScreenSecond);

}  // namespace
