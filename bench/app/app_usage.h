#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/support/app_window.h"
#include "tests/support/process_memory.h"

namespace kv::bench {

// What the app in the window used over a stretch of wall time: the whole process's CPU, the main
// thread's wake-ups (the times it went to sleep and woke again: its voluntary context switches)
// and how often it was put aside for another thread while it ran (a loaded machine's doing).
struct AppUsage {
  double wallSeconds = 0;
  double cpuSeconds = 0;
  long mainWakeUps = 0;
  long mainPreempted = 0;
};

// Waits, at most maxSeconds, until the threads beside the main one have used no CPU over two
// seconds: a screen at rest right after start-up still has the workers' first sync and cache
// fills behind it, which are not what rest costs. Returns the seconds waited.
inline double waitForWorkersToSettle(kv::test::AppWindow& app, double maxSeconds = 30) {
  const pid_t pid = app.process().pid();
  const std::string process = "/proc/" + std::to_string(pid);
  auto workers = [&] {
    return kv::test::statCpuSeconds(process + "/stat") -
           kv::test::statCpuSeconds(process + "/task/" + std::to_string(pid) + "/stat");
  };
  const auto start = std::chrono::steady_clock::now();
  auto waited = [&] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  double before = workers();
  while (waited() < maxSeconds) {
    for (int i = 0; i < 10; ++i) {
      app.process().drain();
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    const double now = workers();
    if (now - before <= 0)
      break;
    before = now;
  }
  return waited();
}

inline AppUsage measureAppUsage(kv::test::AppWindow& app, double seconds) {
  const pid_t pid = app.process().pid();
  const std::string thread =
      "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/status";
  auto wakeUps = [&] { return kv::test::statusField(thread, "voluntary_ctxt_switches:"); };
  auto preempted = [&] { return kv::test::statusField(thread, "nonvoluntary_ctxt_switches:"); };
  const double cpuBefore = kv::test::processCpuSeconds(pid);
  const long wakesBefore = wakeUps(), preemptedBefore = preempted();
  const auto wallBefore = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - wallBefore < std::chrono::duration<double>(seconds)) {
    app.process().drain();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  AppUsage usage;
  usage.wallSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
  usage.cpuSeconds = kv::test::processCpuSeconds(pid) - cpuBefore;
  usage.mainWakeUps = wakeUps() - wakesBefore;
  usage.mainPreempted = preempted() - preemptedBefore;
  return usage;
}

// A line of the process's /proc status in megabytes: "VmRSS:" (all it holds resident), "RssAnon:"
// (its own memory: heap, stacks, pixels) or "RssFile:" (mapped files: the program and its
// libraries, fonts).
inline double residentMegabytes(pid_t pid, const char* key = "VmRSS:") {
  return static_cast<double>(
             kv::test::statusField("/proc/" + std::to_string(pid) + "/status", key)) /
         1024.0;
}

}  // namespace kv::bench
