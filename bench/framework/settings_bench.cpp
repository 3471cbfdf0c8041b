#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/foundation/app_home.h"
#include "src/framework/settings/vx_settings.h"

namespace settings {
VX_SETTING(bool, benchAutoPauseEnabled);
VX_SETTING(float, benchMaxValidGPSAccuracy);
VX_SETTING(std::int32_t, benchCounter);
}  // namespace settings

namespace {

// Keeps the benchmark away from a real user's settings.
void useScratchHome() {
  static bool done = [] {
    auto home = std::filesystem::temp_directory_path() / "kv-settings-bench";
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home);
    platform::setAppHome(home.string());
    return true;
  }();
  (void)done;
}

// A key the user has set: found in the first layer.
void BM_SettingsReadUserValue(benchmark::State& state) {
  useScratchHome();
  auto user = VXSettings::settings();
  user->set(settings::benchAutoPauseEnabled, true);
  for (auto _ : state)
    benchmark::DoNotOptimize(VXSettings::settings()->get(settings::benchAutoPauseEnabled));
}
BENCHMARK(BM_SettingsReadUserValue);

// A key only a module's built-in default holds: all three layers are asked.
void BM_SettingsReadBuiltInDefault(benchmark::State& state) {
  useScratchHome();
  VXSettings::defaults()->set(settings::benchMaxValidGPSAccuracy, 163.0f);
  for (auto _ : state)
    benchmark::DoNotOptimize(VXSettings::settings()->get(settings::benchMaxValidGPSAccuracy));
}
BENCHMARK(BM_SettingsReadBuiltInDefault);

// Bulk writers switch autosave off; observers are still told.
void BM_SettingsWriteAutosaveOff(benchmark::State& state) {
  useScratchHome();
  auto user = VXSettings::settings();
  user->disableAutosaveSettings();
  std::int32_t i = 0;
  for (auto _ : state)
    user->set(settings::benchCounter, ++i);
  user->enableAutosaveSettings();
}
BENCHMARK(BM_SettingsWriteAutosaveOff);

}  // namespace
