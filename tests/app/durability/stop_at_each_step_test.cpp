// A recording's stop cut short between any two of its durable writes, with every module of the
// app and a heart-rate strap: the next start ends the session as the uncut stop did.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/core/vx_headless_recorder.h"
#include "platform/foundation/app_home.h"
#include "platform/foundation/notification_center.h"
#include "platform/secrets/secret_store.h"
#include "src/database/core/vx_database.h"
#include "src/session/vx_session_constants.h"
#include "tests/app/stored_sessions.h"
#include "tests/app/test_tracks.h"
#include "tests/support/app_process.h"
#include "tests/support/commit_points_vfs.h"
#include "tests/support/elevation_tile_maker.h"
#include "tests/support/recording_secret_store.h"
#include "tests/support/server_double.h"
#include "tests/support/temp_dir.h"

namespace kv::test {
namespace {

namespace fs = std::filesystem;

fs::path demoTrackFile() {
  const char* src = std::getenv("KV_SOURCE_DIR");
  return fs::path(src ? src : ".") / "resources" / "tracks" / "demo.gpx";
}

// Terrain tiles for the elevation series; nothing else.
void serveTiles(ServerDouble& server) {
  server.on("GET", "/srtm3/*", [](const RecordedRequest& request) {
    int x = 0, y = 0;
    std::sscanf(request.path.c_str(), "/srtm3/%d/%d", &x, &y);
    Reply reply = Reply::bytes(makeElevationTile(x, y, elevationSlope(40, 1, 2)));
    reply.header("X-Kestravon-Tile", "srtm");
    return reply;
  });
  server.setFallback([](const RecordedRequest&) { return Reply::withStatus(404); });
}

void expectSameSeries(const StoredSeries& a, const StoredSeries& b, const char* what) {
  EXPECT_EQ(a.stored, b.stored) << what;
  EXPECT_EQ(a.inFile, b.inFile) << what;
}

TEST(StopCutShort, AtEveryStepTheNextStartEndsTheSessionAsTheUncutStop) {
  platform::secrets::SecretStore::setShared(std::make_shared<RecordingSecretStore>());
  ServerDouble server;
  serveTiles(server);
  TempDir dir("kv-stop-steps");
  const fs::path home = dir.path() / "home";
  const fs::path track = dir.path() / "run.gpx";
  writeTrack(track, {.fixes = 330});  // 11 minutes; the bike sensor's wheel adds its way

  // A copy of the home at each moment between two durable writes of the stop.
  std::vector<fs::path> copies;
  auto copyHome = [&] {
    const fs::path to = dir.path() / ("copy-" + std::to_string(copies.size()));
    ASSERT_TRUE(copyFolderAsLeft(home, to));
    copies.push_back(to);
  };
  CommitPointsVfs points(copyHome);
  auto stopping = platform::NotificationCenter::defaultCenter().addObserver(
      kNotifySessionWillStop, nullptr, [&](const platform::Notification&) {
        copyHome();
        points.arm(true);
      });

  platform::setAppHome(home.string());
  VXHeadlessOptions options;
  options.gpxPath = track;
  options.maxSpeed = true;
  options.server = server.baseUrl();
  options.simulateSensors = true;
  std::ostringstream out, err;
  ASSERT_EQ(VXRunHeadlessRecording(options, demoTrackFile(), out, err), kVXHeadlessExitOK)
      << err.str();
  points.arm(false);
  stopping.reset();
  copyHome();  // the stop done, the states saved
  // The in-process run leaves its stores set up; they go (with the home's files, copied above).
  VXDatabase::reset();
  platform::setAppHome({});

  const StoredHome uncutHome = readStoredHome(copies.back());
  ASSERT_EQ(uncutHome.sessions.size(), 1u);
  const StoredSession uncut = uncutHome.sessions.front();
  ASSERT_TRUE(uncut.ended);
  ASSERT_GT(uncut.locations.inFile, 300);
  ASSERT_GT(uncut.elevations.inFile, 0);
  ASSERT_GT(uncut.speeds.inFile, 0);
  ASSERT_GT(uncut.heartRates.inFile, 0);
  ASSERT_FALSE(uncut.kilometres().empty());
  // The heart-rate, speed, location and session stores at least, before and after each commit.
  ASSERT_GE(copies.size(), 10u);
  const StoredSession atStop = *readStoredHome(copies.front()).find(uncut.id);

  int resumed = 0, finished = 0;
  for (size_t i = 0; i < copies.size(); ++i) {
    SCOPED_TRACE("killed at step " + std::to_string(i) + " of " + std::to_string(copies.size()));
    const StoredHome leftHome = readStoredHome(copies[i]);
    const StoredSession* left = leftHome.find(uncut.id);
    ASSERT_TRUE(left);
    if (left->ended) {
      // The end is stored only with every trace file whole.
      for (const auto& [series, reference] : {std::pair{&left->locations, &uncut.locations},
                                              {&left->elevations, &uncut.elevations},
                                              {&left->speeds, &uncut.speeds},
                                              {&left->heartRates, &uncut.heartRates}}) {
        EXPECT_EQ(series->inFile, reference->inFile);
        EXPECT_EQ(series->stored, reference->stored);
      }
    } else {
      EXPECT_GE(left->locations.rows, atStop.locations.rows) << "the running session lost rows";
      EXPECT_GE(left->heartRates.rows, atStop.heartRates.rows);
    }

    AppProcess restart({"--headless", "--gpx-speed", "max", "--gpx", track.string(), "--home",
                        copies[i].string(), "--server", server.baseUrl(), "--quit-after", "0"});
    ASSERT_EQ(restart.wait(), 0) << restart.errors();
    const bool wasResumed = restart.output().find("resuming") != std::string::npos;
    EXPECT_EQ(wasResumed, !left->ended) << "an ended session was resumed, or an open one not";
    (wasResumed ? resumed : finished)++;

    const StoredHome afterHome = readStoredHome(copies[i]);
    const StoredSession* after = afterHome.find(uncut.id);
    ASSERT_TRUE(after);
    EXPECT_TRUE(after->ended);
    EXPECT_EQ(afterHome.openSession, "");
    for (const auto* series :
         {&after->locations, &after->elevations, &after->speeds, &after->heartRates}) {
      EXPECT_EQ(series->rows, 0) << "rows left behind";
      EXPECT_EQ(series->inFile, series->stored) << "a trace file that does not hold its count";
    }
    if (!wasResumed) {
      expectSameSeries(after->locations, uncut.locations, "locations");
      expectSameSeries(after->elevations, uncut.elevations, "elevations");
      expectSameSeries(after->speeds, uncut.speeds, "speeds");
      expectSameSeries(after->heartRates, uncut.heartRates, "heart rates");
      EXPECT_EQ(after->duration, uncut.duration);
      EXPECT_FLOAT_EQ(after->distance, uncut.distance);
      EXPECT_EQ(after->kilometres(), uncut.kilometres());
    } else {
      // Stopped at once on the restart: what the last save before the stop held (saves come
      // every 6 s of the clock's whole seconds, so 7 s at most are lost, 4 fixes), and the end
      // point of a stop cut short after it stored its trace.
      constexpr double kLostSeconds = 7;
      // The way of those seconds, at up to twice the average speed (the bike sensor's varies).
      const double metresPerSecond = 2 * uncut.distance / (uncut.duration / 1000.0);
      EXPECT_NEAR(after->locations.inFile, uncut.locations.inFile, 5);
      EXPECT_NEAR(after->speeds.inFile, uncut.speeds.inFile, 5);
      EXPECT_NEAR(after->heartRates.inFile, uncut.heartRates.inFile, 2 * kLostSeconds);
      EXPECT_NEAR(after->duration, uncut.duration, kLostSeconds * 1000);
      EXPECT_NEAR(after->distance, uncut.distance, metresPerSecond * kLostSeconds + 5);
      ASSERT_EQ(after->kilometres().size(), uncut.kilometres().size());
      for (size_t k = 0; k < uncut.kilometres().size(); ++k)
        EXPECT_NEAR(after->kilometres()[k], uncut.kilometres()[k], kLostSeconds) << "km " << k + 1;
    }
  }
  EXPECT_GT(resumed, 0);
  EXPECT_GT(finished, 0);
  std::printf("stop cut short at %zu steps: %d resumed, %d finished at the next start\n",
              copies.size(), resumed, finished);
  platform::secrets::SecretStore::setShared(nullptr);
}

}  // namespace
}  // namespace kv::test
