// A track recorded in the built app's window, as a user records one, stores the session the
// headless recording of the same track stores; the live map draws the path as it grows, and
// the widget's suite holds the live values while the session runs and the summary after it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/clock.h"
#include "platform/foundation/date_formatter.h"
#include "platform/foundation/locale.h"
#include "platform/foundation/property_list.h"
#include "platform/location/gpx.h"
#include "tests/app/stored_sessions.h"
#include "tests/app/test_tracks.h"
#include "tests/support/app_process.h"
#include "tests/support/app_window.h"
#include "tests/support/homes/logged_in_home.h"
#include "tests/support/logged_in_window_test.h"
#include "tests/support/server_double.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_session_steps.h"
#include "tests/support/window_walkthrough.h"

namespace kv::test {
namespace {

// The window's replay runs 40 times as fast as the track. A fix the app handles late on a loaded
// machine (up to 0.15 s of real time, while the X server and other test programs share two
// cores) is late by 40 times as much in the session's time.
constexpr int kReplaySpeed = 40;
constexpr double kLateFixMs = 150.0 * kReplaySpeed;

// The live map's area on the Activity page (window points).
constexpr int kMapX = 0, kMapY = 400, kMapWidth = 375, kMapHeight = 190;

// Pixels of the map area that differ from the other picture's by more than a shade.
int changedMapPixels(const WindowGrab& a, const WindowGrab& b) {
  int changed = 0;
  for (int y = kMapY; y < kMapY + kMapHeight; ++y)
    for (int x = kMapX; x < kMapX + kMapWidth; ++x) {
      const uint32_t p = a.at(x, y), q = b.at(x, y);
      int d = 0;
      for (int shift : {0, 8, 16})
        d +=
            std::abs(static_cast<int>((p >> shift) & 0xff) - static_cast<int>((q >> shift) & 0xff));
      changed += d > 48;
    }
  return changed;
}

// The widget's suite as the app last wrote it.
platform::Value widgetSuite(const std::filesystem::path& home) {
  for (const char* name : {"group.com.kestravon.pro.plist", "group.com.kestravon.lite.plist"}) {
    const auto path = home / "Library" / "Preferences" / name;
    if (std::filesystem::exists(path))
      if (auto plist =
              platform::PropertyListSerialization::propertyListWithContentsOfFile(path.string()))
        return *plist;
  }
  return {};
}

// What the headless app stores of the track, recorded at top speed in `home`.
std::optional<StoredSession> recordedHeadless(const std::filesystem::path& track,
                                              const std::filesystem::path& home,
                                              const ServerDouble& server) {
  AppProcess headless({"--headless", "--gpx", track.string(), "--gpx-speed", "max", "--home",
                       home.string(), "--server", server.baseUrl()});
  if (const int status = headless.wait(); status != 0) {
    ADD_FAILURE() << "the headless recording ended with " << status << ": " << headless.errors();
    return std::nullopt;
  }
  return latestStoredSession(home);
}

// From the app's start: the Activity page at rest (the replay stands at the track's start until
// the session starts), Start with the countdown left to run, and the path growing on the live map
// while the values run. The picture of the page at rest; nullopt, with the failure told, when a
// step does not come.
std::optional<WindowGrab> recordUntilThePathShows(AppWindow& app) {
  if (!app.waitForWindow() || !app.waitForScreen("VXMainPageViewController")) {
    ADD_FAILURE() << app.process().errors();
    return std::nullopt;
  }
  std::optional<WindowGrab> idle;
  if (!startControlRests(app) || !(idle = app.grabAtRest()) ||
      !startSessionLettingTheCountdownRun(app)) {
    ADD_FAILURE() << app.report();
    return std::nullopt;
  }
  if (!app.waitUntil([&] {
        auto now = app.grab();
        return now && changedMapPixels(*now, *idle) > 400;
      })) {
    ADD_FAILURE() << app.screens();
    return std::nullopt;
  }
  return idle;
}

// The track's end pauses the session (the start control turns to Resume and Finish): Finish, Done
// and Close on the way to History.
::testing::AssertionResult finishAtTheTracksEnd(AppWindow& app) {
  if (!app.waitForControl("Finish", "button", std::chrono::seconds(180)) ||
      !app.clickControl("Finish", "button") || !doneThenCloseTheShareScreen(app))
    return ::testing::AssertionFailure() << app.report();
  return ::testing::AssertionSuccess();
}

// The built app in a window of its own on a logged-in user's home, a temporary folder with the
// track's file, and the server double, which answers nothing it is not told to (404).
class RecordingWindowTest : public LoggedInWindowTest {
 protected:
  const std::filesystem::path track = dir.path() / "park.gpx";
};

TEST_F(RecordingWindowTest, ATrackRecordedInTheWindowEqualsItsHeadlessRecording) {
  writeParkTrack(track);

  const auto expected = recordedHeadless(track, dir.path() / "headless", server);
  ASSERT_TRUE(expected);
  ASSERT_GE(expected->kilometreSplits.size(), 4u);

  const auto home = this->home();
  AppWindow app(home, {"--server", server.url(""), "--gpx", track.string(), "--gpx-speed",
                       std::to_string(kReplaySpeed)});
  ASSERT_TRUE(recordUntilThePathShows(app));
  // Meanwhile the widget's suite has the live values and the running state.
  ASSERT_TRUE(app.waitUntil([&] {
    auto suite = widgetSuite(home);
    return suite.isDictionary() && suite["activityState"].integerValue() == 1 &&
           suite["activityLive.main.value"].stringValue() != "-";
  }));

  ASSERT_TRUE(finishAtTheTracksEnd(app));
  app.close();
  EXPECT_EQ(app.waitForExit(), 0) << app.process().errors();

  const auto stored = latestStoredSession(home);
  ASSERT_TRUE(stored);
  // Both dated by the track: the window's start comes later by the app time its own work takes
  // (some milliseconds at 1×, 40 times as much here).
  EXPECT_NEAR(stored->start, expected->start, 10000);
  EXPECT_NEAR(stored->distance, expected->distance, expected->distance * 0.005);
  // The track's end pauses the session a moment after its last fix, and the finish rounds a
  // pause up to its next whole second: the window's session is at most a second and that moment
  // (a late fix's delay) longer.
  EXPECT_GE(stored->duration, expected->duration);
  EXPECT_LE(stored->duration, expected->duration + 1000 + kLateFixMs);
  // So the pace, as with the clock at 1 (the headless recording's clock is the app's own).
  const double pace = stored->duration / stored->distance;
  const double expectedPace = expected->duration / expected->distance;
  EXPECT_NEAR(pace, expectedPace, expectedPace * 0.005);
  // The gain's filter is fed the same heights, but a fix noticed late can fall on the other side
  // of a smoothing step: 1.5 m in 147 was seen on a loaded two-core machine.
  EXPECT_NEAR(stored->elevationGain, expected->elevationGain,
              std::max(1.0, expected->elevationGain * 0.02));
  ASSERT_EQ(stored->kilometreSplits.size(), expected->kilometreSplits.size());
  for (size_t i = 0; i < stored->kilometreSplits.size(); ++i)
    EXPECT_NEAR(stored->kilometreSplits[i], expected->kilometreSplits[i], kLateFixMs) << i;

  // After the session the suite holds no live values, the idle state and the month's summary.
  auto suite = widgetSuite(home);
  ASSERT_TRUE(suite.isDictionary());
  EXPECT_EQ(suite["activityState"].integerValue(), 0);
  EXPECT_EQ(suite["activityLive.main.value"].stringValue(), "-");
  EXPECT_TRUE(suite["activitySummary.changed"].boolValue());
  EXPECT_FALSE(suite["activitySummary.title"].stringValue().empty());
}

// A session the app left open when it was killed resumes at the next start with its path on the
// map.
TEST_F(RecordingWindowTest, AResumedSessionShowsItsPathOnTheMap) {
  writeParkTrack(track);
  const auto home = this->home();
  const std::vector<std::string> args{"--server",     server.url(""), "--gpx",
                                      track.string(), "--gpx-speed",  "20"};
  std::optional<WindowGrab> idle;
  {
    AppWindow app(home, args);
    idle = recordUntilThePathShows(app);
    ASSERT_TRUE(idle);
    // The session was saved meanwhile (every 5 s of the app's time); killed mid-session.
    app.process().kill();
  }
  AppWindow again(home, args);
  ASSERT_TRUE(again.waitForWindow()) << again.process().errors();
  ASSERT_TRUE(again.waitForScreen("VXMainPageViewController")) << again.process().errors();
  // The question about the unfinished session answers itself after its countdown; the path
  // stored so far is on the map once it is gone.
  ASSERT_TRUE(again.waitUntil([&] {
    auto now = again.grab();
    return now && changedMapPixels(*now, *idle) > 400;
  })) << again.screens();
}

// The track's duration in milliseconds.
std::int64_t trackMillis(const std::filesystem::path& track) {
  auto read = platform::readGpxFile(track);
  return read ? static_cast<std::int64_t>(std::llround(read->duration() * 1000)) : 0;
}

// The month the widget's summary names, as the app formats it, for the real date now.
std::string realMonth() {
  return platform::DateFormatter("MMMM", platform::Locale::current())
      .stringFromDate(platform::Date(platform::SystemClock().now()));
}

// A session recorded from a dated track, quit during the session and started again, goes on where
// it was stored: its times add up and lie within the track's span (none of the time the app did
// not run is counted, however long), and its path goes on from where it ended, with no way back
// to the track's start. The rest of the app kept the real date: the widget's summary names the
// real month, not the track's.
TEST_F(RecordingWindowTest, ASessionQuitAndStartedAgainKeepsItsOwnTimes) {
  writeParkTrack(track);
  const std::int64_t trackMs = trackMillis(track);
  ASSERT_GT(trackMs, 600000);
  const auto expected = recordedHeadless(track, dir.path() / "headless", server);
  ASSERT_TRUE(expected);

  const auto home = this->home();
  const std::vector<std::string> args{"--server",     server.url(""), "--gpx",
                                      track.string(), "--gpx-speed",  std::to_string(kReplaySpeed)};
  const std::string monthBefore = realMonth();
  {
    AppWindow app(home, args);
    ASSERT_TRUE(recordUntilThePathShows(app));
    // Quit during the session, as the window's close button does.
    app.close();
    ASSERT_EQ(app.waitForExit(), 0) << app.process().errors();
  }
  const auto open = latestStoredSession(home);
  ASSERT_TRUE(open);
  ASSERT_EQ(open->end, 0) << "the track ended before the quit";
  ASSERT_GT(open->duration, 0);

  AppWindow again(home, args);
  ASSERT_TRUE(again.waitForWindow()) << again.process().errors();
  // The question about the unfinished session answers itself after its countdown; the session
  // goes on to the track's end, which pauses it.
  ASSERT_TRUE(finishAtTheTracksEnd(again));
  again.close();
  EXPECT_EQ(again.waitForExit(), 0) << again.process().errors();

  const auto stored = latestStoredSession(home);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->start, static_cast<std::int64_t>(kParkTrackStart * 1000));
  EXPECT_EQ(stored->end - stored->start, stored->duration + stored->pause);
  // The track's time, up to the finish's whole second and a fix the loaded machine handled late.
  EXPECT_NEAR(stored->duration, trackMs, 1000 + kLateFixMs);
  EXPECT_LE(stored->pause, 1000 + kLateFixMs);
  EXPECT_LE(stored->end, stored->start + trackMs + 2000 + 2 * kLateFixMs);
  // The whole track once: a way back to its start, or its first part played again, would add
  // hundreds of metres.
  EXPECT_NEAR(stored->distance, expected->distance, expected->distance * 0.01);

  auto suite = widgetSuite(home);
  ASSERT_TRUE(suite.isDictionary());
  const std::string title = suite["activitySummary.title"].stringValue();
  EXPECT_TRUE(title == monthBefore || title == realMonth()) << title;
}

// Pixels of a control's area that are clearly red (the heart icon of a connected sensor; grey
// when none is).
int redPixelsIn(const WindowGrab& grab, const ControlInfo& c) {
  int red = 0;
  for (int y = static_cast<int>(c.y); y < static_cast<int>(c.y + c.height); ++y)
    for (int x = static_cast<int>(c.x); x < static_cast<int>(c.x + c.width); ++x) {
      const uint32_t p = grab.at(x, y);
      const int r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
      red += r > 150 && g < 110 && b < 110;
    }
  return red;
}

// A label that shows a heart rate: "72 bpm".
std::optional<int> shownHeartRate(AppWindow& app) {
  for (const auto& c : app.controls()) {
    int bpm = 0;
    char rest[8] = {};
    if (c.kind == "label" && std::sscanf(c.label.c_str(), "%d %7s", &bpm, rest) == 2 &&
        std::string(rest) == "bpm" && bpm > 0)
      return bpm;
  }
  return std::nullopt;
}

// With --simulate-sensors the simulated strap joins the window's session as a user's own would:
// the Activity page's heart turns red, the heart-rate search shows the rates it receives, and the
// session stores them.
TEST_F(RecordingWindowTest, SimulatedSensorsJoinTheWindowsSession) {
  writeParkTrack(track, 1.0);
  const auto home = this->home();
  AppWindow app(home, {"--server", server.url(""), "--gpx", track.string(), "--gpx-speed",
                       std::to_string(kReplaySpeed), "--simulate-sensors"});
  ASSERT_TRUE(app.waitForWindow()) << app.process().errors();
  ASSERT_TRUE(app.waitForScreen("VXMainPageViewController")) << app.process().errors();
  ASSERT_TRUE(app.waitForControl("Heart Rate Sensor")) << app.report();
  ASSERT_TRUE(app.waitUntil([&] {
    auto heart = app.control("Heart Rate Sensor");
    auto grab = app.grab();
    return heart && grab && redPixelsIn(*grab, *heart) > 20;
  })) << app.report();

  // Recorded from the Activity page, the session keeps the rates.
  ASSERT_TRUE(startControlRests(app)) << app.report();
  ASSERT_TRUE(startSessionLettingTheCountdownRun(app)) << app.report();
  ASSERT_TRUE(finishAtTheTracksEnd(app));

  // The search screen shows the rates as they come. (The share screen's Close ended on the
  // session's page in History.)
  ASSERT_TRUE(app.clickControl("Back", "bar-button")) << app.report();
  ASSERT_TRUE(openDrawerSection(app, "Settings")) << app.report();
  ASSERT_TRUE(app.clickControl("Heart Rate", "cell")) << app.report();
  ASSERT_TRUE(app.clickControl("Connect Heart Rate Monitor", "cell")) << app.report();
  ASSERT_TRUE(app.waitForScreen("VXHeartRateSearchViewController")) << app.report();
  std::optional<int> bpm;
  ASSERT_TRUE(app.waitUntil([&] {
    app.waitForRestOrLoop(std::chrono::seconds(5));
    bpm = shownHeartRate(app);
    return bpm.has_value();
  })) << app.report();
  EXPECT_GE(*bpm, 40);
  EXPECT_LE(*bpm, 200);
  app.close();
  EXPECT_EQ(app.waitForExit(), 0) << app.process().errors();

  const auto stored = latestStoredSession(home);
  ASSERT_TRUE(stored);
  EXPECT_GT(stored->heartRates.counted(), 10);
  EXPECT_GE(stored->averageHeartRate, 40);
  EXPECT_LE(stored->averageHeartRate, 200);
}

}  // namespace
}  // namespace kv::test
