#include <gtest/gtest.h>

#include <GeographicLib/Geodesic.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/core/vx_framework_manager.h"
#include "platform/foundation/app_home.h"
#include "platform/location/gpx.h"
#include "src/database/core/vx_database.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/database/traces/vx_database_series_infos.h"
#include "src/database/traces/vx_database_trace.h"
#include "tests/app/stored_sessions.h"
#include "tests/app/test_tracks.h"
#include "tests/support/app_process.h"
#include "tests/support/elevation_tile_maker.h"
#include "tests/support/scoped_env.h"
#include "tests/support/server_double.h"
#include "tests/support/temp_dir.h"

namespace {

using kv::test::AppProcess;
using kv::test::RecordedRequest;
using kv::test::Reply;
using kv::test::ServerDouble;
using kv::test::TempDir;

std::filesystem::path demoTrack() {
  const char* src = std::getenv("KV_SOURCE_DIR");
  return std::filesystem::path(src ? src : ".") / "resources" / "tracks" / "demo.gpx";
}

// "key: value" lines of the summary.
std::map<std::string, std::string> summaryOf(const std::string& output) {
  std::map<std::string, std::string> lines;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) {
    auto colon = line.find(": ");
    if (colon != std::string::npos)
      lines[line.substr(0, colon)] = line.substr(colon + 2);
  }
  return lines;
}

double kilometres(const std::string& text) {
  return std::stod(text);  // "5.02 km"
}

double metres(const std::string& text) {  // "5.02 km" or "697 m"
  return std::stod(text) * (text.find("km") != std::string::npos ? 1000 : 1);
}

int seconds(const std::string& text) {  // "27:57" or "1:02:03"
  int a = 0, b = 0, c = 0;
  if (std::sscanf(text.c_str(), "%d:%d:%d", &a, &b, &c) == 3)
    return a * 3600 + b * 60 + c;
  std::sscanf(text.c_str(), "%d:%d", &a, &b);
  return a * 60 + b;
}

double geodesicLength(const platform::GpxTrack& track) {
  const auto& g = GeographicLib::Geodesic::WGS84();
  double total = 0;
  for (size_t i = 1; i < track.points.size(); ++i) {
    double s = 0;
    g.Inverse(track.points[i - 1].coordinate.latitude, track.points[i - 1].coordinate.longitude,
              track.points[i].coordinate.latitude, track.points[i].coordinate.longitude, s);
    total += s;
  }
  return total;
}

// A run of `fixes` points 2 s apart heading east-north-east at 3 m/s, with times.
void writeLongTrack(const std::filesystem::path& path, int fixes) {
  kv::test::writeTrack(path, {.fixes = fixes});
}

// The loopback server: terrain tiles from the tile maker, nothing else.
class HeadlessRecordingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server.on("GET", "/srtm3/*", [](const RecordedRequest& request) {
      int x = 0, y = 0;
      std::sscanf(request.path.c_str(), "/srtm3/%d/%d", &x, &y);
      Reply reply = Reply::bytes(kv::test::makeElevationTile(
          x, y, kv::test::elevationHill(13 * 1200 + 445, 52 * 1200 + 618, 60, 40)));
      reply.header("X-Kestravon-Tile", "srtm");
      return reply;
    });
    server.setFallback([](const RecordedRequest&) { return Reply::withStatus(404); });
  }

  std::vector<std::string> args(std::vector<std::string> extra = {}) {
    std::vector<std::string> a{"--headless",         "--gpx-speed", "max",           "--home",
                               home.path().string(), "--server",    server.baseUrl()};
    a.insert(a.end(), extra.begin(), extra.end());
    return a;
  }

  // The sessions stored in the run's home, read with the app's own store.
  struct Stored {
    size_t sessions = 0;
    float distance = 0;
    std::int64_t duration = 0;
    size_t locations = 0, elevations = 0, speeds = 0;
    std::uint64_t locationRows = 0;
  };
  Stored stored() { return stored(home.path()); }
  Stored stored(const std::filesystem::path& from) {
    // A copy of the home: the store is opened from there and reset() deletes it afterwards, so
    // the next look opens the stores anew.
    const std::string before = platform::appHome();
    TempDir copy("kv-app-store");
    std::filesystem::copy(from, copy.path(),
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
    platform::setAppHome(copy.path().string());
    Stored s;
    EXPECT_TRUE(VXFrameworkManager::setupDatabase());
    auto all = VXDatabaseSession::findAll();
    if (all) {
      s.sessions = all->size();
      if (!all->empty()) {
        auto session = all->front();
        s.distance = session->distance();
        s.duration = session->duration();
        if (auto info = session->locationInfo()) {
          s.locationRows = info->locationsCount();
          if (auto trace = info->locationTrace(); trace && trace->locations())
            s.locations = trace->locations()->size();
          if (auto trace = info->elevationTrace(); trace && trace->elevations())
            s.elevations = trace->elevations()->size();
        }
        if (auto speed = session->speedInfo()) {
          if (auto trace = speed->speedTrace(); trace && trace->speeds())
            s.speeds = trace->speeds()->size();
        }
      }
    }
    VXDatabase::reset();
    platform::setAppHome(before);
    return s;
  }

  // SIGKILL once the first live split was reported, mid-recording.
  static void killAfterFirstSplit(AppProcess& app) {
    std::string line;
    bool progress = false;
    while (!progress && app.readLine(line))
      progress = line.starts_with("split 1 done");
    ASSERT_TRUE(progress) << app.output();
    app.kill();
    app.wait();
  }

  // The figures below are checked in kilometres: a metric locale for the runs.
  kv::test::ScopedEnv metricLocale{"LC_ALL", "en_GB.UTF-8"};
  TempDir home{"kv-app-home"};
  ServerDouble server;
};

TEST_F(HeadlessRecordingTest, RecordsTheDemoTrackAndStoresItsTraces) {
  AppProcess app(args());
  ASSERT_EQ(app.wait(), 0) << app.errors();
  auto summary = summaryOf(app.output());
  auto track = platform::readGpxFile(demoTrack());
  ASSERT_TRUE(track);

  const double expected = geodesicLength(*track);
  ASSERT_TRUE(summary.count("distance")) << app.output();
  EXPECT_NEAR(kilometres(summary["distance"]) * 1000, expected, expected * 0.005 + 5);
  EXPECT_NEAR(seconds(summary["duration"]), track->duration(), 3);
  EXPECT_TRUE(summary.count("pace"));
  EXPECT_GT(std::stoi(summary["elevation gain"]), 0);  // from the served terrain
  EXPECT_GT(std::stoi(summary["calories"]), 0);
  int kilometreSplits = 0;
  for (const auto& [key, value] : summary)
    kilometreSplits += key.starts_with("split ") && value.find(',') != std::string::npos;
  EXPECT_EQ(kilometreSplits, static_cast<int>(expected / 1000));

  auto s = stored();
  EXPECT_EQ(s.sessions, 1u);
  EXPECT_NEAR(s.distance, expected, expected * 0.005 + 5);
  EXPECT_GT(s.locations, track->points.size() * 9 / 10);
  EXPECT_LE(s.locations, track->points.size());
  EXPECT_NEAR(static_cast<double>(s.elevations), static_cast<double>(s.locations), 2);
  EXPECT_GT(s.speeds, 0u);
  EXPECT_FALSE(server.requestsTo("/srtm3/13/52").empty() &&
               server.requests().empty());  // the tiles came from the double
}

// Every printed line follows the user's unit system, which the locale sets: imperial for
// en_US and the C locale (miles, min/mi, feet and a split line per mile), metric elsewhere.
// A track given with --gpx dates the session by its times; the demo track's recording, at any
// speed, ends no later than the real time.
TEST_F(HeadlessRecordingTest, ASessionIsDatedByItsTrackAndNothingLiesInTheFuture) {
  TempDir tracks{"kv-dated-track"};
  const auto track = tracks.path() / "dated.gpx";
  kv::test::writeTrack(track, {.fixes = 200});  // from 2024-05-04 07:00 UTC, 2 s apart
  AppProcess app(args({"--gpx", track.string()}));
  ASSERT_EQ(app.wait(), 0) << app.errors();
  auto dated = kv::test::latestStoredSession(home.path());
  ASSERT_TRUE(dated);
  EXPECT_EQ(dated->start, 1714806000000);
  EXPECT_NEAR(dated->end - dated->start, 398000, 1000);

  TempDir demoHome{"kv-demo-home"};
  AppProcess demo({"--headless", "--gpx-speed", "max", "--home", demoHome.path().string(),
                   "--server", server.baseUrl()});
  ASSERT_EQ(demo.wait(), 0) << demo.errors();
  const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  auto recorded = kv::test::latestStoredSession(demoHome.path());
  ASSERT_TRUE(recorded);
  EXPECT_LE(recorded->end, now);
  EXPECT_GT(recorded->end, now - 600000);  // the track's end was placed at the real time
}

// A sped-up replay runs the app's own clock as fast: pace, duration, distance and calories agree
// with the run at 1x (a short track, so the 1x run takes a quarter of a minute).
TEST_F(HeadlessRecordingTest, ASpedUpReplayGivesTheFiguresOfARunAtOne) {
  TempDir tracks{"kv-speed-track"};
  const auto track = tracks.path() / "short.gpx";
  kv::test::writeTrack(track, {.fixes = 8});  // 14 s, about 45 m
  std::map<std::string, std::map<std::string, std::string>> runs;
  for (const char* speed : {"1", "10"}) {
    TempDir runHome("kv-app-speed");
    AppProcess app({"--headless", "--gpx-speed", speed, "--gpx", track.string(), "--home",
                    runHome.path().string(), "--server", server.baseUrl()});
    ASSERT_EQ(app.wait(), 0) << speed << "\n" << app.errors();
    runs[speed] = summaryOf(app.output());
    ASSERT_TRUE(runs[speed].count("pace")) << app.output();
  }
  for (const char* key : {"distance", "duration", "pace", "calories"}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(runs["10"][key], runs["1"][key]);
  }
  EXPECT_NEAR(seconds(runs["1"]["duration"]), 14, 1);
}

TEST_F(HeadlessRecordingTest, PrintsInTheUnitSystemOfTheLocale) {
  const auto track = platform::readGpxFile(demoTrack());
  ASSERT_TRUE(track);
  const double metres = geodesicLength(*track);
  struct Case {
    const char* locale;
    const char* distanceUnit;
    const char* paceUnit;
    const char* heightUnit;
    double splitMetres;
  };
  const Case cases[] = {
      {"C", " mi", " min/mi", " ft", 1609.344},
      {"en_US.UTF-8", " mi", " min/mi", " ft", 1609.344},
      {"de_DE.UTF-8", " km", " min/km", " m", 1000.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale);
    kv::test::ScopedEnv locale("LC_ALL", c.locale);
    TempDir caseHome("kv-app-units");
    AppProcess app({"--headless", "--gpx-speed", "max", "--home", caseHome.path().string(),
                    "--server", server.baseUrl()});
    ASSERT_EQ(app.wait(), 0) << app.errors();
    int liveSplits = 0, summarySplits = 0;
    std::istringstream lines(app.output());
    for (std::string line; std::getline(lines, line);) {
      SCOPED_TRACE(line);
      if (line.starts_with("split ") && line.find(" done at ") != std::string::npos) {
        ++liveSplits;
        // "split 2 done at 2.00 mi after 17:59": a whole unit each.
        const auto at = line.find(" done at ") + 9;
        EXPECT_NEAR(std::stod(line.substr(at)), liveSplits, 0.015);
        EXPECT_NE(line.find(c.distanceUnit), std::string::npos);
      } else if (line.starts_with("split ")) {
        ++summarySplits;
        EXPECT_NE(line.find(c.paceUnit), std::string::npos);
      } else if (line.starts_with("distance: ")) {
        EXPECT_NE(line.find(c.distanceUnit), std::string::npos);
        EXPECT_NEAR(std::stod(line.substr(10)) * c.splitMetres, metres, metres * 0.005 + 10);
      } else if (line.starts_with("pace: ")) {
        EXPECT_NE(line.find(c.paceUnit), std::string::npos);
      } else if (line.starts_with("elevation gain: ")) {
        EXPECT_TRUE(line.ends_with(c.heightUnit));
      }
    }
    EXPECT_EQ(liveSplits, static_cast<int>(metres / c.splitMetres));
    EXPECT_EQ(summarySplits, static_cast<int>(metres / c.splitMetres));
    // Nothing of the phone's debugging set-up on the terminal.
    EXPECT_EQ(app.errors().find("XcodeColors"), std::string::npos) << app.errors();
  }
}

TEST_F(HeadlessRecordingTest, BadInputStoresNothing) {
  const auto dir = home.path() / "input";
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "broken.gpx") << "<gpx><trk><trkseg><trkpt lat=\"52\"";
  std::ofstream(dir / "one.gpx")
      << "<gpx version=\"1.1\"><trk><trkseg><trkpt lat=\"52.5\" lon=\"13.4\">"
         "<time>2024-05-04T07:30:00Z</time></trkpt></trkseg></trk></gpx>";
  std::ofstream(dir / "untimed.gpx")
      << "<gpx version=\"1.1\"><trk><trkseg><trkpt lat=\"52.5\" lon=\"13.4\"/>"
         "<trkpt lat=\"52.501\" lon=\"13.4\"/></trkseg></trk></gpx>";
  // Every time earlier than the one before, and every point at one instant.
  std::ofstream backwards(dir / "backwards.gpx"), instant(dir / "instant.gpx");
  backwards << "<gpx version=\"1.1\"><trk><trkseg>";
  instant << "<gpx version=\"1.1\"><trk><trkseg>";
  for (int i = 0; i < 600; ++i) {
    char point[160];
    std::snprintf(
        point, sizeof point,
        "<trkpt lat=\"52.5\" lon=\"%.5f\"><time>2024-05-04T%02d:%02d:00Z</time></trkpt>\n",
        13.4 + i * 0.0001, 10 - i / 60, 59 - i % 60);
    backwards << point;
    std::snprintf(point, sizeof point,
                  "<trkpt lat=\"52.5\" lon=\"%.5f\"><time>2024-05-04T07:30:00Z</time></trkpt>\n",
                  13.4 + i * 0.0001);
    instant << point;
  }
  backwards << "</trkseg></trk></gpx>";
  instant << "</trkseg></trk></gpx>";
  backwards.close();
  instant.close();
  // A latitude that would clear the terminal and colour it, and bytes that are no UTF-8.
  std::ofstream(dir / "escape.gpx")
      << "<gpx version=\"1.1\"><trk><trkseg><trkpt lat=\"\x1b[2J\x1b[31m\xff\xfe\" lon=\"13.4\">"
         "<time>2024-05-04T07:30:00Z</time></trkpt></trkseg></trk></gpx>";
  struct Case {
    std::string file;
    std::string says;
  };
  for (const Case& c : std::vector<Case>{
           {"missing.gpx", "missing.gpx"},
           {"broken.gpx", "broken.gpx"},
           {"one.gpx", "single point"},
           {"untimed.gpx", "no times"},
           {"backwards.gpx",
            "backwards.gpx: the times of 599 of its 600 points go back before the point ahead of "
            "them, so the track cannot be recorded"},
           {"instant.gpx",
            "instant.gpx: all 600 points of the track have the same time, so there is no time to "
            "record"},
           {".", "input/.: is a folder, not a GPX file"},
           {"/dev/zero", "/dev/zero: is not a regular file"},
           {"escape.gpx", "point 1: bad latitude \"\\x1B[2J\\x1B[31m\xEF\xBF\xBD\xEF\xBF\xBD\""}}) {
    SCOPED_TRACE(c.file);
    const auto file = c.file.starts_with("/") ? std::filesystem::path(c.file) : dir / c.file;
    AppProcess app(args({"--gpx", file.string()}));
    EXPECT_EQ(app.wait(), 2);
    EXPECT_NE(app.errors().find(c.says), std::string::npos) << app.errors();
    // A line or two, printable: nothing of the file reaches the terminal as a control character.
    EXPECT_LE(std::count(app.errors().begin(), app.errors().end(), '\n'), 2) << app.errors();
    EXPECT_TRUE(std::none_of(app.errors().begin(), app.errors().end(), [](char ch) {
      return ch != '\n' && static_cast<unsigned char>(ch) < 0x20;
    })) << app.errors();
    EXPECT_FALSE(std::filesystem::exists(home.path() / "Documents"));
  }
}

TEST_F(HeadlessRecordingTest, AnUnwritableHomeIsAClearFailure) {
  const auto file = home.path() / "not-a-folder";
  std::ofstream(file) << "x";
  AppProcess app({"--headless", "--gpx-speed", "max", "--home", (file / "home").string()});
  EXPECT_EQ(app.wait(), 1);
  EXPECT_NE(app.errors().find("cannot be written"), std::string::npos) << app.errors();
}

// Killed mid-recording, the next start resumes the stored session and the replay goes on
// from the last save: the result matches an uninterrupted run.
TEST_F(HeadlessRecordingTest, ResumesAfterSIGKILL) {
  const auto track = home.path() / "long.gpx";
  writeLongTrack(track, 1500);  // 50 minutes, about 8.8 km

  TempDir fullHome("kv-app-full");
  std::vector<std::string> full{"--headless",
                                "--gpx-speed",
                                "max",
                                "--gpx",
                                track.string(),
                                "--home",
                                fullHome.path().string(),
                                "--server",
                                server.baseUrl()};
  AppProcess uninterrupted(full);
  ASSERT_EQ(uninterrupted.wait(), 0) << uninterrupted.errors();
  auto reference = summaryOf(uninterrupted.output());

  {
    AppProcess first(args({"--gpx", track.string()}));
    killAfterFirstSplit(first);
    EXPECT_EQ(first.output().find("distance: "), std::string::npos);  // no summary yet
  }
  // The killed run left its session in the store, with what the last save held.
  const auto killed = stored();
  EXPECT_EQ(killed.sessions, 1u);
  // Saved at most 5 s (15 m at this pace) before the first split.
  EXPECT_GT(killed.distance, 1000.0f - 20.0f);

  AppProcess second(args({"--gpx", track.string()}));
  ASSERT_EQ(second.wait(), 0) << second.errors();
  EXPECT_NE(second.output().find("resuming"), std::string::npos) << second.output();
  auto resumed = summaryOf(second.output());
  const double a = kilometres(reference["distance"]), b = kilometres(resumed["distance"]);
  EXPECT_NEAR(b, a, a * 0.005 + 0.01);
  EXPECT_NEAR(seconds(resumed["duration"]), seconds(reference["duration"]), 6);

  auto s = stored();
  EXPECT_EQ(s.sessions, 1u);
  EXPECT_GT(s.distance, killed.distance);
  // At most the fixes since the last save (5 s) are lost.
  const auto uninterruptedStore = stored(fullHome.path());
  EXPECT_NEAR(static_cast<double>(s.locations), static_cast<double>(uninterruptedStore.locations),
              4);
  EXPECT_NEAR(static_cast<double>(s.elevations), static_cast<double>(s.locations), 2);
}

// The run ends with every store's log written back into its file: no "-wal" file stays, and the
// files alone (a backup or copy of them) hold the session with its series.
TEST_F(HeadlessRecordingTest, AfterTheRunEveryStoresFileHoldsItsDataAlone) {
  AppProcess app(args());
  ASSERT_EQ(app.wait(), 0) << app.errors();
  std::vector<std::string> logs;
  int stores = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(home.path())) {
    const std::string name = e.path().filename().string();
    stores += e.path().extension() == ".sqlite";
    if (name.ends_with("-wal"))
      logs.push_back(e.path().string());
  }
  EXPECT_GE(stores, 13);
  EXPECT_TRUE(logs.empty()) << logs.size() << " logs stayed, the first " << logs.front();
  for (const auto& log : logs)
    std::filesystem::remove(log);
  const auto s = stored();
  EXPECT_EQ(s.sessions, 1u);
  EXPECT_GT(s.locations, 500u);
  EXPECT_GT(s.distance, 4000.0f);
}

// A store found empty although the saved states tell of a session saved before (its file lost,
// or copied without its log) is told, naming the file; the run goes on with it.
TEST_F(HeadlessRecordingTest, AStoreFoundEmptyAfterASessionWasSavedIsTold) {
  {
    AppProcess first(args());
    ASSERT_EQ(first.wait(), 0) << first.errors();
    EXPECT_EQ(first.errors().find("was empty at start"), std::string::npos) << first.errors();
  }
  const auto store =
      home.path() / "Library" / "Application Support" / "Kestravon" / "VXCoreDataSession.sqlite";
  ASSERT_TRUE(std::filesystem::exists(store));
  std::filesystem::remove(store);
  AppProcess second(args());
  ASSERT_EQ(second.wait(), 0) << second.errors();
  EXPECT_NE(second.errors().find("kestravon: " + store.string() +
                                 " was empty at start although the app had stored data in it"),
            std::string::npos)
      << second.errors();
  EXPECT_EQ(stored().sessions, 1u);  // the new one
  AppProcess third(args());
  ASSERT_EQ(third.wait(), 0) << third.errors();
  EXPECT_EQ(third.errors().find("was empty at start"), std::string::npos) << third.errors();
}

// A module-state file that cannot be read is left aside with a log line; the recording starts
// anew and the sessions already stored stay as they were.
TEST_F(HeadlessRecordingTest, ADamagedStateFileIsIgnoredAndTheStoreKept) {
  {
    AppProcess first(args());
    ASSERT_EQ(first.wait(), 0) << first.errors();
  }
  const auto before = stored();
  ASSERT_EQ(before.sessions, 1u);
  const auto states = home.path() / "Documents" / "VXFrameworkStates.plist";
  ASSERT_TRUE(std::filesystem::exists(states));
  std::ofstream(states, std::ios::trunc) << "<?xml version=\"1.0\"?><plist><dict><key>VX";

  AppProcess second(args());
  ASSERT_EQ(second.wait(), 0) << second.errors();
  EXPECT_NE(second.errors().find("damaged"), std::string::npos) << second.errors();
  EXPECT_EQ(second.output().find("resuming"), std::string::npos);
  EXPECT_NE(second.output().find("distance: "), std::string::npos);
  const auto after = stored();
  EXPECT_EQ(after.sessions, 2u);
}

// The saved state names a session that is no longer in the store: the app starts from state 0
// and records a new session from the start of the track.
TEST_F(HeadlessRecordingTest, AStateNamingADeletedSessionStartsANewOne) {
  const auto track = home.path() / "long.gpx";
  writeLongTrack(track, 900);
  {
    AppProcess first(args({"--gpx", track.string()}));
    killAfterFirstSplit(first);
  }
  const auto states = home.path() / "Documents" / "VXFrameworkStates.plist";
  ASSERT_TRUE(std::filesystem::exists(states));
  const auto stores = std::filesystem::path("Library") / "Application Support" / "Kestravon";
  {
    // Delete the left-open session from a copy of the home, then put the copy's store files
    // back: the next run finds the store it left, less the session (its state file unchanged).
    const std::string previous = platform::appHome();
    TempDir copy("kv-app-delete");
    std::filesystem::copy(home.path(), copy.path(),
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
    platform::setAppHome(copy.path().string());
    ASSERT_TRUE(VXFrameworkManager::setupDatabase());
    auto all = VXDatabaseSession::findAll();
    ASSERT_TRUE(all);
    ASSERT_EQ(all->size(), 1u);
    ASSERT_TRUE(all->front()->deleteObject());
    // Committed to the log; with nothing writing, the files are a consistent copy.
    std::filesystem::remove_all(home.path() / stores);
    std::filesystem::copy(copy.path() / stores, home.path() / stores,
                          std::filesystem::copy_options::recursive);
    VXDatabase::reset();
    platform::setAppHome(previous);
  }
  ASSERT_TRUE(std::filesystem::exists(home.path() / stores / "VXCoreDataSession.sqlite"));
  ASSERT_TRUE(std::filesystem::exists(states));
  ASSERT_EQ(stored().sessions, 0u);

  AppProcess second(args({"--gpx", track.string()}));
  ASSERT_EQ(second.wait(), 0) << second.errors();
  EXPECT_EQ(second.output().find("resuming"), std::string::npos) << second.output();
  auto summary = summaryOf(second.output());
  ASSERT_TRUE(summary.count("distance")) << second.output();
  const auto s = stored();
  EXPECT_EQ(s.sessions, 1u);
  // The whole track, from its first fix.
  auto gpx = platform::readGpxFile(track);
  ASSERT_TRUE(gpx);
  EXPECT_NEAR(seconds(summary["duration"]), gpx->duration(), 3);
}

}  // namespace

namespace {

// A gap in the track is a loss of signal: the replay goes through the first minute as on the road
// and then jumps to the next fix, so a day or ten years without fixes take no longer than a
// minute. What is recorded follows from the fixes: their way, and the time between them, however
// long (far beyond the 24 days of 32-bit milliseconds); a gap of an hour or more is told.
TEST_F(HeadlessRecordingTest, AGapInTheTrackIsALossOfSignal) {
  struct Case {
    const char* name;
    double gapSeconds;
    int expectedSeconds;
    const char* told;  // the line about the gap
  };
  const Case cases[] = {
      {"a minute", 60, 60 + 238, nullptr},
      {"a day", 86400, 86400 + 238, "line 63: point 61 comes 1 day 0 h after the point before it"},
      {"forty days", 86400.0 * 40, 86400 * 40 + 238,
       "line 63: point 61 comes 40 days 0 h after the point before it"},
      {"ten years", 86400.0 * 3652, 86400 * 3652 + 238, "comes 3652 days 0 h after"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir runHome("kv-app-gap");
    const auto track = runHome.path() / "gap.gpx";
    kv::test::writeTrack(track, {.fixes = 120, .gapAfter = 59, .gapSeconds = c.gapSeconds});
    AppProcess app({"--headless", "--gpx-speed", "max", "--gpx", track.string(), "--home",
                    runHome.path().string(), "--server", server.baseUrl()});
    // A replay of every second of the gap would not end: it gets a generous while.
    constexpr auto kQuiet = std::chrono::seconds(120);
    auto lastLine = std::chrono::steady_clock::now();
    for (std::string line; app.readLine(line, kQuiet);)
      lastLine = std::chrono::steady_clock::now();
    if (std::chrono::steady_clock::now() - lastLine >= kQuiet)
      app.kill();
    ASSERT_EQ(app.wait(), 0) << "the replay did not get past the gap\n" << app.errors();
    auto summary = summaryOf(app.output());
    ASSERT_TRUE(summary.count("distance")) << app.output();
    auto gpx = platform::readGpxFile(track);
    ASSERT_TRUE(gpx);
    const double way = geodesicLength(*gpx);
    EXPECT_NEAR(metres(summary["distance"]), way, way * 0.01 + 5);
    EXPECT_NEAR(seconds(summary["duration"]), c.expectedSeconds, 3) << summary["duration"];
    EXPECT_NEAR(static_cast<double>(stored(runHome.path()).duration) / 1000, c.expectedSeconds, 3);
    if (c.told)
      EXPECT_NE(app.errors().find(c.told), std::string::npos) << app.errors();
    else
      EXPECT_EQ(app.errors().find("after the point before it"), std::string::npos) << app.errors();
  }
}

// A fix whose time goes back is dropped with a log line; the rest of the file is recorded.
TEST_F(HeadlessRecordingTest, AFixOutOfOrderIsDroppedNotTheFile) {
  const auto track = home.path() / "glitch.gpx";
  kv::test::writeTrack(track, {.fixes = 120, .backAt = 40});
  AppProcess app(args({"--gpx", track.string()}));
  ASSERT_EQ(app.wait(), 0) << app.errors();
  EXPECT_NE(app.errors().find("point 41: time goes back"), std::string::npos) << app.errors();
  auto summary = summaryOf(app.output());
  ASSERT_TRUE(summary.count("distance")) << app.output();
  EXPECT_NEAR(seconds(summary["duration"]), 119 * 2, 3);
  EXPECT_EQ(stored().sessions, 1u);
}

// The replay position saved with a session left open belongs to the track it came from: another
// track, or the same file changed, plays from its beginning.
TEST_F(HeadlessRecordingTest, ASavedPositionCountsOnlyForItsTrack) {
  struct Case {
    const char* name;
    bool sameFile;
  };
  for (const Case& c : {Case{"another file", false}, Case{"the same file changed", true}}) {
    SCOPED_TRACE(c.name);
    TempDir runHome("kv-app-position");
    const auto first = runHome.path() / "first.gpx";
    writeLongTrack(first, 900);
    auto run = [&](const std::filesystem::path& track, std::vector<std::string> extra) {
      std::vector<std::string> a{
          "--headless", "--gpx-speed",    "max",   "--home",      runHome.path().string(),
          "--server",   server.baseUrl(), "--gpx", track.string()};
      a.insert(a.end(), extra.begin(), extra.end());
      return a;
    };
    {
      AppProcess killed(run(first, {}));
      killAfterFirstSplit(killed);
    }
    const auto second = c.sameFile ? first : runHome.path() / "second.gpx";
    kv::test::writeTrack(second, {.fixes = 900, .shift = 0.01});
    AppProcess again(run(second, {"--quit-after", "0"}));
    ASSERT_EQ(again.wait(), 0) << again.errors();
    EXPECT_NE(again.output().find("resuming the session left open, from fix 0"), std::string::npos)
        << again.output();
    EXPECT_NE(again.errors().find("recorded from another track"), std::string::npos)
        << again.errors();
  }
}

// An address the app cannot use is refused before anything starts, with the same exit code
// headless and with a window.
TEST_F(HeadlessRecordingTest, AnUnusableServerIsRefusedAlikeHeadlessAndWindowed) {
  for (const auto& extra : {std::vector<std::string>{"--headless", "--gpx-speed", "max"},
                            std::vector<std::string>{"--quit-after", "0"}}) {
    SCOPED_TRACE(extra.front());
    std::vector<std::string> a{"--home", home.path().string(), "--server", "ftp://example.org"};
    a.insert(a.end(), extra.begin(), extra.end());
    AppProcess app(a);
    EXPECT_EQ(app.wait(), 2);
    EXPECT_NE(app.errors().find("--server needs an https address"), std::string::npos)
        << app.errors();
    EXPECT_FALSE(std::filesystem::exists(home.path() / "Documents"));
  }
}

}  // namespace
