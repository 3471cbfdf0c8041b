// The app in its window at rest, as a user leaves it on a screen: the CPU the whole process
// takes over 20 s (cpu_percent of one core) and how often its main thread wakes, measured once
// the screen rests and the worker threads have settled after start-up. At rest it should take
// well under 0.5 % of a core.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <thread>

#include "bench/app/app_usage.h"
#include "tests/support/app_window.h"
#include "tests/support/homes/logged_in_home.h"
#include "tests/support/process_memory.h"
#include "tests/support/server_double.h"
#include "tests/support/temp_dir.h"

namespace {

using kv::test::AppWindow;

// The screen of the first argument: 0 Activity, 1 the drawer, 2 History, 3 Settings, 4 the
// first start's tour (its pages turn by themselves every few seconds: not idle by design).
bool reach(AppWindow& app, int screen) {
  if (screen == 4)
    return app.waitForWindow() && app.waitForRest();
  if (!app.waitForWindow() || !app.waitForScreen("VXMainPageViewController") ||
      !app.waitForRest())
    return false;
  if (screen == 0)
    return true;
  app.click(18, 42);
  if (!app.waitForScreen("VXDrawerViewController") || !app.waitForRest())
    return false;
  if (screen == 1)
    return true;
  app.click(100, screen == 2 ? 118 + 48 + 24 : 547);
  if (!app.waitForScreenGone("VXDrawerViewController"))
    return false;
  if (screen == 2) {
    // History's first visit pulses a hint over the add button until a tap.
    if (!app.waitForRestOrLoop())
      return false;
    app.click(290, 110);
  }
  return app.waitForRest();
}

void BM_IdleScreen(benchmark::State& state) {
  if (auto reason = AppWindow::unavailableReason(); !reason.empty()) {
    state.SkipWithError(reason.c_str());
    return;
  }
  const int screen = static_cast<int>(state.range(0));
  const double seconds = 20;
  for (auto _ : state) {
    kv::test::TempDir dir("kv-bench-idle");
    kv::test::ServerDouble server;
    server.setFallback(
        [](const kv::test::RecordedRequest&) { return kv::test::Reply::withStatus(404); });
    const auto home = dir.path() / "home";
    if (screen != 4)
      kv::test::seedLoggedInHome(home);
    AppWindow app(home, {"--server", server.url("")});
    if (!reach(app, screen)) {
      state.SkipWithError(("the screen did not come to rest\n" + app.report()).c_str());
      return;
    }
    const double settling = kv::bench::waitForWorkersToSettle(app);
    const auto usage = kv::bench::measureAppUsage(app, seconds);
    const double wall = usage.wallSeconds, cpu = usage.cpuSeconds;
    const long wakes = usage.mainWakeUps;
    state.counters["cpu_percent"] = cpu / wall * 100;
    state.counters["main_wakeups_per_s"] = static_cast<double>(wakes) / wall;
    state.counters["workers_settled_after_s"] = settling;
    state.SetIterationTime(wall);
    app.close();
    app.waitForExit();
  }
}
BENCHMARK(BM_IdleScreen)->DenseRange(0, 4)->Iterations(1)->UseManualTime()->Unit(
    benchmark::kSecond);

}  // namespace
