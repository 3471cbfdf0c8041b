#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>

// Where a headless run spent its time (benchmarks): wall and process CPU seconds per phase.
struct VXHeadlessTimings {
  double startupWall = 0, startupCpu = 0;  // process start-up through the modules' start
  double replayWall = 0, replayCpu = 0;    // the session from its start to the track's end
  double replayKernelCpu = 0;              // the replay's CPU spent in the kernel (files, store)
  double stopWall = 0, stopCpu = 0;        // the stop: rows into trace files, states saved
  std::uint64_t fixes = 0;                 // fixes the replay delivered
  std::uint64_t saves = 0;                 // the replay's saves of the session and module states
};

// What `kestravon --headless` records.
struct VXHeadlessOptions {
  std::optional<std::filesystem::path> gpxPath;  // nullopt: the demo track
  bool maxSpeed = false;                         // --gpx-speed max
  double speed = 1.0;                            // --gpx-speed N
  double quitAfter = -1;                         // app seconds; < 0: at the track's end
  std::string server;                            // --server URL, empty: the settings' addresses
  bool simulateSensors = false;                  // --simulate-sensors: log the kit's sensors
  VXHeadlessTimings* timings = nullptr;          // filled when given
};

// Exit codes of a headless run.
inline constexpr int kVXHeadlessExitOK = 0;
inline constexpr int kVXHeadlessExitFailure = 1;   // the app home or the store failed
inline constexpr int kVXHeadlessExitBadInput = 2;  // a GPX that cannot be replayed

// Starts the app without a window, records one session from the track and prints progress and
// the summary to out, errors to err. A session left open by a killed run is resumed and the
// replay goes on from where it was saved. quitSignal, when set non-zero (SIGTERM), stops the
// session as the track's end would. The app home must be set before.
int VXRunHeadlessRecording(const VXHeadlessOptions& options,
                           const std::filesystem::path& demoTrack,
                           std::ostream& out,
                           std::ostream& err,
                           const std::atomic<int>* quitSignal = nullptr);
