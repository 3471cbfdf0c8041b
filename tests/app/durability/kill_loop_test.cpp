// The app recording a track again and again, killed (SIGKILL) at random instants of its
// record-stop-restart cycle: before a numbered one of its writes, syncs, renames or removals,
// drawn from a seeded generator, so a failing run can be repeated. After every run the store
// must hold everything but the seconds since the last save.
//
// $KV_KILL_LOOP_KILLS sets the number of kills (12 by default, for CI; scripts/kill-loop runs a
// few hundred) and $KV_KILL_LOOP_SEED the generator's seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/secrets/secret_store.h"
#include "tests/app/stored_sessions.h"
#include "tests/app/test_tracks.h"
#include "tests/support/app_process.h"
#include "tests/support/recording_secret_store.h"
#include "tests/support/server_double.h"
#include "tests/support/temp_dir.h"

namespace kv::test {
namespace {

namespace fs = std::filesystem;

long settingOr(const char* name, long fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::atol(v) : fallback;
}

// A saved session loses at most the seconds since the last save: saves come every 6 s of the
// clock's whole seconds, so 7 s, or 4 fixes of a track with one every 2 s.
constexpr int kLostSeconds = 7;
constexpr int kLostFixes = 4;

struct RunResult {
  int status = 0;  // -1: killed
  std::string output, errors;
};

class KillLoop {
 public:
  KillLoop(fs::path track, std::string server)
      : track_(std::move(track)), server_(std::move(server)) {}

  // One run of the app in `home`; killed before its write numbered `killAt` (0: never), counted
  // from the first write to a file named with `from` when given, and with every write logged to
  // `log` when given.
  RunResult run(const fs::path& home,
                long killAt,
                const std::string& from = {},
                const fs::path& log = {}) const {
    const char* asan = std::getenv("ASAN_OPTIONS");
    std::vector<std::string> env{
        std::string("LD_PRELOAD=") + KV_KILL_AT_WRITE, "KV_KILL_AT=" + std::to_string(killAt),
        "KV_KILL_FROM=" + from,
        // Preloaded ahead of a sanitizer's runtime, which allows it so.
        std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":verify_asan_link_order=0"};
    if (!log.empty())
      env.push_back("KV_KILL_LOG=" + log.string());
    AppProcess app({"--headless", "--gpx-speed", "max", "--gpx", track_.string(), "--home",
                    home.string(), "--server", server_},
                   env);
    // A run takes seconds; one that says nothing for two minutes hangs.
    constexpr auto kQuiet = std::chrono::seconds(120);
    auto lastLine = std::chrono::steady_clock::now();
    for (std::string line; app.readLine(line, kQuiet);)
      lastLine = std::chrono::steady_clock::now();
    if (std::chrono::steady_clock::now() - lastLine >= kQuiet) {
      ADD_FAILURE() << "a run hung";
      app.kill();
    }
    RunResult r;
    r.status = app.wait();
    r.output = app.output();
    r.errors = app.errors();
    return r;
  }

 private:
  fs::path track_;
  std::string server_;
};

// What a session holds of a series, in rows or in its file, whichever is more: it may only grow.
std::int64_t heldOf(const StoredSeries& s) {
  return std::max(s.rows, s.inFile);
}

TEST(KillLoop, ARecordingKilledAtRandomInstantsLosesOnlyTheSecondsSinceTheLastSave) {
  const long kills = settingOr("KV_KILL_LOOP_KILLS", 12);
  const auto seed = static_cast<std::uint32_t>(settingOr("KV_KILL_LOOP_SEED", 68));
  std::printf("kill loop: %ld kills, seed %u\n", kills, seed);
  platform::secrets::SecretStore::setShared(std::make_shared<RecordingSecretStore>());
  ServerDouble server;
  server.setFallback([](const RecordedRequest&) { return Reply::withStatus(404); });
  TempDir dir("kv-kill-loop");
  const fs::path track = dir.path() / "run.gpx";
  writeTrack(track, {.fixes = 240});  // 8 minutes, 1.4 km: one whole kilometre
  KillLoop loop(track, server.baseUrl());

  // Two uncut runs: the session to compare with, and the writes of a run over a store that is
  // there already, numbered.
  const fs::path writes = dir.path() / "writes.log";
  const fs::path referenceHome = dir.path() / "reference";
  ASSERT_EQ(loop.run(referenceHome, 0).status, 0);
  ASSERT_EQ(loop.run(referenceHome, 0, {}, writes).status, 0);
  const StoredHome referenceStore = readStoredHome(referenceHome);
  ASSERT_EQ(referenceStore.sessions.size(), 2u);
  const StoredSession reference = referenceStore.sessions.front();
  ASSERT_EQ(reference.kilometres().size(), 1u);
  // The stop starts where the first trace file is written.
  constexpr const char* kStopMark = "_trace.bin";
  long total = 0, stopStart = 0;
  {
    std::ifstream in(writes);
    for (std::string line; std::getline(in, line); ++total) {
      if (!stopStart && line.find(kStopMark) != std::string::npos)
        stopStart = total + 1;
    }
  }
  ASSERT_GT(stopStart, 0) << "no trace file was written";
  const long stopWrites = total - stopStart + 1;
  std::printf("an uncut run: %ld writes, %ld of them from the stop's first trace file on\n", total,
              stopWrites);

  // Half the kills anywhere in a run, half in its stop, whose window is short.
  std::mt19937 random(seed);
  struct Kill {
    long at = 0;
    std::string from;
  };
  auto drawKill = [&] {
    if (random() % 2 == 0)
      return Kill{std::uniform_int_distribution<long>(1, stopWrites + 3)(random), kStopMark};
    return Kill{std::uniform_int_distribution<long>(1, total + 5)(random), {}};
  };

  int done = 0, runs = 0, stopKills = 0, resumed = 0, finishedAtStart = 0, homes = 0;
  std::map<std::string, int> killsOf;                            // by session
  std::map<std::string, std::array<std::int64_t, 4>> heldSoFar;  // by session
  std::vector<StoredSession> ended;
  fs::path home;
  // A new home every so often keeps each look at the store short.
  auto finishHome = [&] {
    if (home.empty())
      return;
    const StoredHome last = readStoredHome(home);
    for (const auto& s : last.sessions) {
      if (s.ended)
        ended.push_back(s);
    }
  };
  // One run of the app, killed as drawn (never for an empty draw), and what its store
  // must hold afterwards.
  auto runOnce = [&](const Kill& kill) {
    if (runs % 40 == 0) {
      finishHome();
      home = dir.path() / ("home-" + std::to_string(homes++));
      heldSoFar.clear();
    }
    SCOPED_TRACE("run " + std::to_string(runs) + ", killed before write " +
                 std::to_string(kill.at) + (kill.from.empty() ? "" : " of the stop") + " (seed " +
                 std::to_string(seed) + ")");
    const RunResult r = loop.run(home, kill.at, kill.from);
    ++runs;

    resumed += r.output.find("resuming") != std::string::npos;
    finishedAtStart += r.errors.find("was stopped already") != std::string::npos;
    const bool killed = r.status == -1;
    if (!killed) {
      EXPECT_EQ(r.status, 0) << r.errors;
    } else {
      ++done;
      stopKills += !kill.from.empty();
    }

    const StoredHome store = readStoredHome(home, false);
    if (killed && !store.openSession.empty())
      ++killsOf[store.openSession];
    int open = 0;
    for (const auto& s : store.sessions) {
      SCOPED_TRACE("session " + s.id);
      const std::array<const StoredSeries*, 4> series{&s.locations, &s.elevations, &s.speeds,
                                                      &s.heartRates};
      auto& held = heldSoFar[s.id];
      for (size_t i = 0; i < series.size(); ++i) {
        EXPECT_GE(heldOf(*series[i]), held[i]) << "series " << i << " lost records";
        held[i] = std::max(held[i], heldOf(*series[i]));
        EXPECT_NE(series[i]->inFile, -1) << "series " << i << ": a named file cannot be read";
      }
      if (s.ended) {
        // Whole files from the end on; rows a kill left behind go at the next start.
        for (const auto* each : series) {
          EXPECT_EQ(each->inFile, each->stored);
          EXPECT_TRUE(each->rows == 0 || (killed && each->rows <= each->inFile));
        }
        EXPECT_GE(s.locations.inFile,
                  reference.locations.inFile - kLostFixes * (killsOf[s.id] + 1));
      } else if (s.id == store.openSession) {
        ++open;
      } else {
        // Made by a start cut short before the states named it: nothing was recorded into it.
        EXPECT_EQ(s.locations.rows + s.speeds.rows, 0);
        EXPECT_EQ(s.duration, 0);
      }
    }
    EXPECT_LE(open, 1);
  };
  while (done < kills && !::testing::Test::HasFailure())
    runOnce(drawKill());
  runOnce({});  // the last session ends
  finishHome();

  // Every session the loop ended, against the uncut one: each kill may take the seconds since the
  // last save, or replay them once more from the saved position.
  int compared = 0;
  for (const auto& s : ended) {
    SCOPED_TRACE("session " + s.id);
    if (s.locations.inFile <= 0)
      continue;  // ended at the very start
    const int k = killsOf[s.id];
    const double metresPerSecond = 2 * reference.distance / (reference.duration / 1000.0);
    EXPECT_NEAR(s.locations.inFile, reference.locations.inFile, kLostFixes * k + 1);
    EXPECT_NEAR(s.speeds.inFile, reference.speeds.inFile, kLostFixes * k + 1);
    EXPECT_NEAR(s.duration, reference.duration, (kLostSeconds * k + 2) * 1000);
    EXPECT_NEAR(s.distance, reference.distance, metresPerSecond * kLostSeconds * k + 5);
    ASSERT_EQ(s.kilometres().size(), reference.kilometres().size());
    EXPECT_NEAR(s.kilometres()[0], reference.kilometres()[0], kLostSeconds * k + 2);
    ++compared;
  }
  EXPECT_GT(compared, 0);
  std::printf(
      "kill loop: %d kills in %d runs (%d in the stop), %d resumed, %d stops finished at the next "
      "start, %d sessions compared with the uncut one\n",
      done, runs, stopKills, resumed, finishedAtStart, compared);
  platform::secrets::SecretStore::setShared(nullptr);
}

}  // namespace
}  // namespace kv::test
