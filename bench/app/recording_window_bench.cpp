// The app in its window while it records a track, as a user leaves it running: the CPU the
// whole process takes per minute of recording, how often its main thread wakes, and what it
// holds in memory. At 1× the main thread should wake for the 1-Hz refresh and little else.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "tests/app/test_tracks.h"
#include "bench/app/app_usage.h"
#include "tests/support/app_window.h"
#include "tests/support/homes/logged_in_home.h"
#include "tests/support/process_memory.h"
#include "tests/support/server_double.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_session_steps.h"

namespace {

// Recording the park track at the speed of the first argument for the seconds of the second:
// CPU seconds per minute (cpu_per_min, a share of one core in cpu_percent), the main thread's
// wake-ups a second, the frames drawn a second and the resident memory at the end (all of it, the
// process's own and its mapped files).
void BM_RecordingInTheWindow(benchmark::State& state) {
  if (auto reason = kv::test::AppWindow::unavailableReason(); !reason.empty()) {
    state.SkipWithError(reason.c_str());
    return;
  }
  const auto speed = std::to_string(state.range(0));
  const double seconds = static_cast<double>(state.range(1));
  for (auto _ : state) {
    kv::test::TempDir dir("kv-bench-window");
    kv::test::ServerDouble server;
    server.setFallback(
        [](const kv::test::RecordedRequest&) { return kv::test::Reply::withStatus(404); });
    const auto track = dir.path() / "park.gpx";
    kv::test::writeParkTrack(track, 8);  // over an hour: longer than any measurement here
    const auto home = dir.path() / "home";
    kv::test::seedLoggedInHome(home);
    kv::test::AppWindow app(
        home, {"--server", server.url(""), "--gpx", track.string(), "--gpx-speed", speed});
    if (!app.waitForWindow() || !app.waitForScreen("VXMainPageViewController") ||
        !kv::test::startControlRests(app)) {
      state.SkipWithError("the Activity page did not come");
      return;
    }
    auto idle = app.grab();
    if (!idle || !kv::test::startSessionLettingTheCountdownRun(app, *idle)) {
      state.SkipWithError("the session did not start");
      return;
    }
    // The start's animations settle first (at 1× the app then rests between the seconds; sped
    // up it may never rest), then the measurement.
    const bool rests = app.waitForRest(std::chrono::seconds(20));
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const pid_t pid = app.process().pid();
    const long frames = app.restFrames();
    const auto usage = kv::bench::measureAppUsage(app, seconds);
    const double wall = usage.wallSeconds, cpu = usage.cpuSeconds;
    const long wakes = usage.mainWakeUps;
    state.counters["cpu_per_min"] = cpu / wall * 60;
    state.counters["cpu_percent"] = cpu / wall * 100;
    state.counters["main_wakeups_per_s"] = static_cast<double>(wakes) / wall;
    state.counters["main_preempted_per_s"] = static_cast<double>(usage.mainPreempted) / wall;
    // Frames drawn a second, as of the app's rest lines: the values and the map dot each second.
    if (rests)
      state.counters["frames_per_s"] = static_cast<double>(app.restFrames() - frames) / wall;
    state.counters["resident_MB"] = kv::bench::residentMegabytes(pid);
    state.counters["own_MB"] = kv::bench::residentMegabytes(pid, "RssAnon:");
    state.counters["files_MB"] = kv::bench::residentMegabytes(pid, "RssFile:");
    state.SetIterationTime(wall);
    app.close();
    app.waitForExit();
  }
}
BENCHMARK(BM_RecordingInTheWindow)
    ->Args({1, 60})
    ->Args({10, 60})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace
