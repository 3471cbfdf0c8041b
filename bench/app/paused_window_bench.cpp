// The app in its window with a paused session, as a user leaves it paused on the Activity page:
// the CPU the whole process takes over 30 s (cpu_percent of one core), how often its main thread
// wakes, how many frames it draws (the bar's pulse: one every 1.2 s) and what it holds in memory.
// Between the steps of the pulse it should rest: well under 1 % of a core.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/app/app_usage.h"
#include "tests/app/test_tracks.h"
#include "tests/support/app_window.h"
#include "tests/support/homes/logged_in_home.h"
#include "tests/support/process_memory.h"
#include "tests/support/server_double.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_session_steps.h"

namespace {

using kv::test::AppWindow;

void BM_PausedSessionAtRest(benchmark::State& state) {
  if (auto reason = AppWindow::unavailableReason(); !reason.empty()) {
    state.SkipWithError(reason.c_str());
    return;
  }
  const double seconds = 30;
  for (auto _ : state) {
    kv::test::TempDir dir("kv-bench-paused");
    kv::test::ServerDouble server;
    server.setFallback(
        [](const kv::test::RecordedRequest&) { return kv::test::Reply::withStatus(404); });
    const auto track = dir.path() / "park.gpx";
    kv::test::writeParkTrack(track, 8);
    const auto home = dir.path() / "home";
    kv::test::seedLoggedInHome(home);
    AppWindow app(home, {"--server", server.url(""), "--gpx", track.string(), "--gpx-speed", "1"});
    if (!app.waitForWindow() || !app.waitForScreen("VXMainPageViewController") ||
        !kv::test::startControlRests(app) || !kv::test::startSessionLettingTheCountdownRun(app)) {
      state.SkipWithError(("the session did not start\n" + app.report()).c_str());
      return;
    }
    const auto slider = app.control("Slide to Pause", "button");
    if (!slider) {
      state.SkipWithError("no slider to pause with");
      return;
    }
    app.drag(slider->x + 20, slider->centerY(), slider->x + slider->width - 15, slider->centerY());
    if (!app.waitForControl("Pause", "label") || !app.waitForRest()) {
      state.SkipWithError(("the paused page did not come to rest\n" + app.report()).c_str());
      return;
    }
    const double settling = kv::bench::waitForWorkersToSettle(app, 15);
    const long frames = app.restFrames();
    const auto usage = kv::bench::measureAppUsage(app, seconds);
    const double wall = usage.wallSeconds;
    state.counters["cpu_percent"] = usage.cpuSeconds / wall * 100;
    state.counters["main_wakeups_per_s"] = static_cast<double>(usage.mainWakeUps) / wall;
    state.counters["main_preempted_per_s"] = static_cast<double>(usage.mainPreempted) / wall;
    state.counters["frames_per_s"] = static_cast<double>(app.restFrames() - frames) / wall;
    state.counters["resident_MB"] = kv::bench::residentMegabytes(app.process().pid());
    state.counters["workers_settled_after_s"] = settling;
    state.SetIterationTime(wall);
    app.close();
    app.waitForExit();
  }
}
BENCHMARK(BM_PausedSessionAtRest)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
