// A headless recording on a disk that fills up: never reported as stored, told in one line with
// what the store kept, each failing file told once; the next run finishes the session.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/core/vx_headless_recorder.h"
#include "platform/foundation/app_home.h"
#include "platform/foundation/log.h"
#include "platform/foundation/write_failures.h"
#include "platform/secrets/secret_store.h"
#include "src/database/core/vx_database.h"
#include "tests/app/stored_sessions.h"
#include "tests/app/test_tracks.h"
#include "tests/support/app_process.h"
#include "tests/support/full_disk_vfs.h"
#include "tests/support/recording_secret_store.h"
#include "tests/support/server_double.h"
#include "tests/support/temp_dir.h"

namespace kv::test {
namespace {

namespace fs = std::filesystem;

fs::path demoTrackForFullDisk() {
  const char* src = std::getenv("KV_SOURCE_DIR");
  return fs::path(src ? src : ".") / "resources" / "tracks" / "demo.gpx";
}

// A disk with room for a number of commits to the stores' logs: every write after them fails
// as on a full disk, until room is made.
class FillingDiskVfs : public FullDiskVfs {
 public:
  std::atomic<long> roomForLogWrites{-1};  // < 0: room for everything

 protected:
  bool refusesWrite(File& file) override {
    if (full)
      return true;
    if (file.log && roomForLogWrites >= 0 && logWrites_++ >= roomForLogWrites)
      full = true;
    return full;
  }

 private:
  std::atomic<long> logWrites_{0};
};

struct HeadlessRun {
  int status = -1;
  std::string out, err;
  std::vector<std::string> log;  // the platform's own log lines
};

// In this process, over the disk the test installed: the only recording the process makes (the
// app runs one per process).
HeadlessRun recordHeadlessHere(const fs::path& home,
                               const fs::path& track,
                               const ServerDouble& server) {
  HeadlessRun run;
  platform::setLogSink(
      [&run](platform::LogLevel, const std::string& line) { run.log.push_back(line); });
  platform::setAppHome(home.string());
  VXHeadlessOptions options;
  options.gpxPath = track;
  options.maxSpeed = true;
  options.server = server.baseUrl();
  std::ostringstream out, err;
  run.status = VXRunHeadlessRecording(options, demoTrackForFullDisk(), out, err);
  run.out = out.str();
  run.err = err.str();
  VXDatabase::reset();  // the files stay: reset forgets stores the run closed
  platform::setAppHome({});
  platform::setLogSink({});
  platform::WriteFailures::forget();
  return run;
}

// The built app, on the machine's disk.
HeadlessRun recordHeadless(const fs::path& home,
                           const fs::path& track,
                           const ServerDouble& server) {
  AppProcess app({"--headless", "--gpx-speed", "max", "--gpx", track.string(), "--home",
                  home.string(), "--server", server.baseUrl()});
  HeadlessRun run;
  run.status = app.wait();
  run.out = app.output();
  run.err = app.errors();
  return run;
}

TEST(FullDisk, AHeadlessRecordingTheDiskCannotTakeFailsWithWhatWasKeptAndTheNextRunFinishesIt) {
  platform::secrets::SecretStore::setShared(std::make_shared<RecordingSecretStore>());
  ServerDouble server;  // nothing to serve: no tiles, no weather
  server.setFallback([](const RecordedRequest&) { return Reply::withStatus(404); });
  TempDir dir("kv-full-disk");
  const fs::path track = dir.path() / "run.gpx";
  constexpr int kFixes = 600;  // 20 minutes
  writeTrack(track, {.fixes = kFixes});

  // The same track on a roomy disk, for reference.
  const fs::path roomyHome = dir.path() / "roomy";
  const HeadlessRun roomy = recordHeadless(roomyHome, track, server);
  ASSERT_EQ(roomy.status, kVXHeadlessExitOK) << roomy.err;
  const StoredHome reference = readStoredHome(roomyHome, false);
  ASSERT_EQ(reference.sessions.size(), 1u);
  const StoredSession& whole = reference.sessions.front();

  const fs::path home = dir.path() / "home";
  HeadlessRun full;
  {
    FillingDiskVfs disk;
    disk.roomForLogWrites = 120;  // a few minutes of saves after the start-up's
    full = recordHeadlessHere(home, track, server);
  }
  EXPECT_EQ(full.status, kVXHeadlessExitFailure) << full.out << full.err;
  EXPECT_EQ(full.out.find("distance:"), std::string::npos) << "a summary of what is not stored";
  // One line says why and what the store kept.
  const std::regex line(
      "kestravon: the disk is full: ([0-9,]+) of ([0-9,]+) fixes kept; run again to finish the "
      "session\n");
  std::smatch match;
  ASSERT_TRUE(std::regex_search(full.err, match, line)) << full.err;
  EXPECT_EQ(full.err, match.str(0)) << "more than the one line";
  auto number = [](std::string text) {
    text.erase(std::remove(text.begin(), text.end(), ','), text.end());
    return std::stol(text);
  };
  const long kept = number(match[1]);
  EXPECT_EQ(number(match[2]), kFixes);
  // Each file that failed is told once, however often it failed.
  std::map<std::string, int> told;
  for (const auto& entry : full.log) {
    if (entry.rfind("could not write ", 0) == 0)
      ++told[entry.substr(0, entry.find(" ("))];
  }
  EXPECT_FALSE(told.empty());
  for (const auto& [file, times] : told)
    EXPECT_EQ(times, 1) << file;

  // The store holds what the line says: the session without its end, its first fixes.
  StoredHome left = readStoredHome(home, false);
  ASSERT_EQ(left.sessions.size(), 1u);
  const StoredSession& open = left.sessions.front();
  EXPECT_FALSE(open.ended);
  EXPECT_EQ(open.locations.held(), kept);
  EXPECT_GT(kept, 10);
  EXPECT_LT(kept, whole.locations.inFile / 2);
  EXPECT_EQ(left.openSession, open.id);

  // With room again the next run resumes the session where the store left it and ends it whole.
  const HeadlessRun again = recordHeadless(home, track, server);
  ASSERT_EQ(again.status, kVXHeadlessExitOK) << again.err;
  EXPECT_NE(again.out.find("resuming the session left open, from fix "), std::string::npos)
      << again.out;
  EXPECT_NE(again.out.find("distance: "), std::string::npos);
  const StoredHome finished = readStoredHome(home, false);
  ASSERT_EQ(finished.sessions.size(), 1u);
  const StoredSession& done = finished.sessions.front();
  EXPECT_TRUE(done.ended);
  EXPECT_EQ(finished.openSession, "");
  EXPECT_NEAR(done.locations.inFile, whole.locations.inFile, 3);
  EXPECT_NEAR(done.distance, whole.distance, whole.distance * 0.01);
  platform::secrets::SecretStore::setShared(nullptr);
}

}  // namespace
}  // namespace kv::test
