// A track recorded in the built app's window, as a user records one, stores the session the
// headless recording of the same track stores; the live map draws the path as it grows, and
// the widget's suite holds the live values while the session runs and the summary after it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/property_list.h"
#include "tests/app/stored_sessions.h"
#include "tests/app/test_tracks.h"
#include "tests/support/app_process.h"
#include "tests/support/app_window.h"
#include "tests/support/homes/logged_in_home.h"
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

TEST(RecordingWindowTest, ATrackRecordedInTheWindowEqualsItsHeadlessRecording) {
  if (auto reason = AppWindow::unavailableReason(); !reason.empty())
    GTEST_SKIP() << reason;
  TempDir dir;
  ServerDouble server;
  server.setFallback([](const RecordedRequest&) { return Reply::withStatus(404); });
  const auto track = dir.path() / "park.gpx";
  writeParkTrack(track);

  const auto headlessHome = dir.path() / "headless";
  AppProcess headless({"--headless", "--gpx", track.string(), "--gpx-speed", "max", "--home",
                       headlessHome.string(), "--server", server.baseUrl()});
  ASSERT_EQ(headless.wait(), 0) << headless.errors();
  const auto expected = latestStoredRecording(headlessHome);
  ASSERT_TRUE(expected);
  ASSERT_GE(expected->kilometreSplits.size(), 4u);

  const auto home = dir.path() / "home";
  seedLoggedInHome(home);
  AppWindow app(home, {"--server", server.url(""), "--gpx", track.string(), "--gpx-speed",
                       std::to_string(kReplaySpeed)});
  ASSERT_TRUE(app.waitForWindow()) << app.process().errors();
  ASSERT_TRUE(app.waitForScreen("VXMainPageViewController")) << app.process().errors();
  ASSERT_TRUE(startControlRests(app)) << app.report();
  // The replay stands at the track's start until the session starts: the app rests.
  auto idle = app.grabAtRest();
  ASSERT_TRUE(idle) << app.report();

  ASSERT_TRUE(startSessionLettingTheCountdownRun(app)) << app.report();
  // The path grows on the map while the values run.
  ASSERT_TRUE(app.waitUntil([&] {
    auto now = app.grab();
    return now && changedMapPixels(*now, *idle) > 400;
  })) << app.screens();
  // Meanwhile the widget's suite has the live values and the running state.
  ASSERT_TRUE(app.waitUntil([&] {
    auto suite = widgetSuite(home);
    return suite.isDictionary() && suite["activityState"].integerValue() == 1 &&
           suite["activityLive.main.value"].stringValue() != "-";
  }));

  // The track's end pauses the session: the start control turns to Resume and Finish.
  ASSERT_TRUE(app.waitForControl("Finish", "button", std::chrono::seconds(180))) << app.report();
  ASSERT_TRUE(app.clickControl("Finish", "button")) << app.report();
  ASSERT_TRUE(doneThenCloseTheShareScreen(app)) << app.report();
  app.close();
  EXPECT_EQ(app.waitForExit(), 0) << app.process().errors();

  const auto stored = latestStoredRecording(home);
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
TEST(RecordingWindowTest, AResumedSessionShowsItsPathOnTheMap) {
  if (auto reason = AppWindow::unavailableReason(); !reason.empty())
    GTEST_SKIP() << reason;
  TempDir dir;
  ServerDouble server;
  server.setFallback([](const RecordedRequest&) { return Reply::withStatus(404); });
  const auto track = dir.path() / "park.gpx";
  writeParkTrack(track);
  const auto home = dir.path() / "home";
  seedLoggedInHome(home);
  const std::vector<std::string> args{"--server",     server.url(""), "--gpx",
                                      track.string(), "--gpx-speed",  "20"};
  std::optional<WindowGrab> idle;
  {
    AppWindow app(home, args);
    ASSERT_TRUE(app.waitForWindow()) << app.process().errors();
    ASSERT_TRUE(app.waitForScreen("VXMainPageViewController")) << app.process().errors();
    ASSERT_TRUE(startControlRests(app)) << app.report();
    idle = app.grabAtRest();
    ASSERT_TRUE(idle) << app.report();
    ASSERT_TRUE(startSessionLettingTheCountdownRun(app)) << app.report();
    ASSERT_TRUE(app.waitUntil([&] {
      auto now = app.grab();
      return now && changedMapPixels(*now, *idle) > 400;
    })) << app.screens();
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

}  // namespace
}  // namespace kv::test
