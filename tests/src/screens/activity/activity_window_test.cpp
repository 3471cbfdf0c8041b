// The Activity page in the built app's real window under Xvfb: the setup page, the sport-type
// chooser and a toggle, by clicks as a user makes them.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/property_list.h"
#include "tests/support/app_window.h"
#include "tests/support/logged_in_window_test.h"
#include "tests/support/reference_picture.h"
#include "tests/support/window_session_steps.h"
#include "tests/support/window_walkthrough.h"

namespace kv::test {
namespace {

// The app's stored settings, read from its preferences file after it quit.
platform::Value activityWindowSetting(const std::filesystem::path& home, const std::string& key) {
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(home, ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (it->path().extension() != ".plist" ||
        it->path().string().find("Preferences") == std::string::npos)
      continue;
    auto read =
        platform::PropertyListSerialization::propertyListWithContentsOfFile(it->path().string());
    if (read && read->contains(key))
      return (*read)[key];
  }
  return {};
}

// The built app on a logged-in user's home, against a server double that knows no request.
class ActivityPageWindowTest : public LoggedInWindowTest {
 protected:
  // A logged-in user past the tour who used Cycling before: it stands second in the chooser's
  // recent list.
  void seedCyclingUser() {
    std::filesystem::create_directories(home() / "Documents");
    platform::Value recent = platform::Dictionary{};
    recent.set("recentlyUsedIndoorSportTypes", platform::Value::array({1, 3}));
    ASSERT_TRUE(platform::PropertyListSerialization::writePropertyListToFile(
        recent, (home() / "Documents" / "sportTypeChooserRecentlyUsedSportTypes.plist").string()));
  }
  // The app's arguments: this server, the demo track as the position source.
  std::vector<std::string> onDemoTrack() const {
    const auto track = testDataDir().parent_path().parent_path() / "resources/tracks/demo.gpx";
    return {"--server", server.url(""), "--gpx", track.string()};
  }
  // Drags the main page down for the setup page, opens the chooser from its first row (the
  // activity type) and takes "Cycling" from the chooser's recent rows.
  static void chooseCyclingOnTheSetupPage(AppWindow& app) {
    ASSERT_TRUE(app.waitForControl("Start", "button")) << app.report();
    // Down from the middle of the page, where its values stand.
    app.drag(187, 250, 187, 620);
    ASSERT_TRUE(app.waitForScreen("VXSessionSetupViewController")) << app.report();
    ASSERT_TRUE(app.clickControl("Running", "cell")) << app.report();
    ASSERT_TRUE(app.waitForScreen("VXSportTypeChooserViewController")) << app.report();
    ASSERT_TRUE(app.clickControl("Cycling", "cell")) << app.report();
    ASSERT_TRUE(app.waitForScreenGone("VXSportTypeChooserViewController")) << app.report();
    ASSERT_TRUE(app.waitForScreen("VXSessionSetupViewController")) << app.report();
    ASSERT_TRUE(app.waitForControl("Cycling", "cell")) << app.report();
  }
};

TEST_F(ActivityPageWindowTest, SetupPageChooserAndToggleInTheRealWindow) {
  ASSERT_NO_FATAL_FAILURE(seedCyclingUser());
  AppWindow app(home(), onDemoTrack());
  ASSERT_TRUE(app.waitForWindow()) << app.process().errors();
  ASSERT_TRUE(app.waitForScreen("VXMainViewController")) << app.report();

  ASSERT_NO_FATAL_FAILURE(chooseCyclingOnTheSetupPage(app));

  // The countdown toggle, first of the row below the table: its text says it is off now.
  ASSERT_TRUE(app.clickControl("Countdown", "button")) << app.report();
  ASSERT_TRUE(app.waitForRest()) << app.report();
  bool saysOff = false;
  for (const auto& c : app.controls())
    saysOff = saysOff || (c.kind == "label" && c.label.find("Countdown") != std::string::npos &&
                          c.label.find("off") != std::string::npos);
  EXPECT_TRUE(saysOff) << app.report();

  app.close();
  EXPECT_EQ(app.waitForExit(), 0) << app.process().errors();
  EXPECT_EQ(activityWindowSetting(home(), "currentSportType").integerValue(), 3);
  EXPECT_FALSE(activityWindowSetting(home(), "countdownOnStartEnabled").boolValue());
}

TEST_F(ActivityPageWindowTest, StartFromTheSetupPageCountsDownThenRunsTheMainPage) {
  ASSERT_NO_FATAL_FAILURE(seedCyclingUser());
  AppWindow app(home(), onDemoTrack());
  ASSERT_TRUE(app.waitForWindow()) << app.process().errors();
  ASSERT_TRUE(app.waitForScreen("VXMainViewController")) << app.screens();

  // The setup page, then Cycling from the chooser's recent rows.
  ASSERT_NO_FATAL_FAILURE(chooseCyclingOnTheSetupPage(app));

  // Start: the setup page goes; the first start offers live tracking (No); the countdown
  // covers the page and ends by itself.
  ASSERT_TRUE(app.clickControl("Start", "button")) << app.report();
  ASSERT_TRUE(waitForLiveTrackingQuestion(app)) << app.report();
  ASSERT_TRUE(app.clickControl("No", "button")) << app.report();
  ASSERT_TRUE(app.waitForScreen("VXSessionCountdownViewController")) << app.report();
  ASSERT_TRUE(app.waitForScreenGone("VXSessionCountdownViewController")) << app.report();
  ASSERT_TRUE(app.waitForScreen("VXMainViewController")) << app.report();
  // The session runs: the start control is the slider now.
  ASSERT_TRUE(app.waitForControl("Slide to Pause", "button")) << app.report();
  EXPECT_FALSE(app.control("Start", "button")) << app.report();

  app.close();
  EXPECT_EQ(app.waitForExit(), 0) << app.process().errors();
  EXPECT_EQ(activityWindowSetting(home(), "currentSportType").integerValue(), 3);
}

// Paused, the bar pulses between two blues, a step every 1.2 s, and the app rests between the
// steps: a rest line after each frame, no busy line, a wake-up or two a step. Resume ends the
// pulse and brings the logo back.
TEST_F(ActivityPageWindowTest, APausedSessionRestsBetweenThePulsesOfTheBar) {
  AppWindow app(home(), onDemoTrack());
  ASSERT_TRUE(app.waitForWindow()) << app.process().errors();
  ASSERT_TRUE(app.waitForScreen("VXMainPageViewController")) << app.report();
  ASSERT_TRUE(startControlRests(app)) << app.report();
  ASSERT_TRUE(startSessionLettingTheCountdownRun(app)) << app.report();
  const auto slider = app.control("Slide to Pause", "button");
  ASSERT_TRUE(slider) << app.report();
  app.drag(slider->x + 20, slider->centerY(), slider->x + slider->width - 15, slider->centerY());
  ASSERT_TRUE(app.waitForControl("Pause", "label")) << app.report();
  ASSERT_TRUE(app.waitForControl("Resume", "button")) << app.report();
  // The start's shine and the label's fade over, the pulse alone is left.
  ASSERT_TRUE(app.waitForRest()) << app.report();

  // The bar's colour beside the camera button, at a rest: retaken when a step came in between.
  const auto pause = app.control("Pause", "label");
  ASSERT_TRUE(pause) << app.report();
  const int barX = 80, barY = static_cast<int>(pause->centerY());
  // The shade at the first rest after `frames` frames, and the frames drawn by then: retaken
  // when a step came in between.
  auto shadeAtRest = [&](long frames) -> std::optional<std::pair<long, uint32_t>> {
    for (int attempt = 0; attempt < 5; ++attempt) {
      if (!app.waitUntil([&] { return app.restFrames() >= frames; }))
        return std::nullopt;
      const long shownFrames = app.restFrames();
      auto grab = app.grab();
      if (grab && app.restFrames() == shownFrames)
        return std::pair{shownFrames, grab->at(barX, barY)};
      frames = app.restFrames();
    }
    return std::nullopt;
  };

  const long frames = app.restFrames(), wakeUps = app.restWakeUps();
  const long rests = app.restLines(), busy = app.busyLines();
  const auto start = std::chrono::steady_clock::now();
  // Under load a grab may come a step late, and the status bar's clock may draw a frame of its
  // own: so the shades are read at each new rest and the test counts how often they alternate.
  std::vector<uint32_t> shades;
  int changes = 0;
  for (long seen = frames; changes < 5 && seen - frames < 12;) {
    auto shade = shadeAtRest(seen + 1);
    ASSERT_TRUE(shade) << "after frame " << seen << "\n" << app.report();
    seen = shade->first;
    if (!shades.empty() && shades.back() != shade->second)
      ++changes;
    shades.push_back(shade->second);
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const long drawn = app.restFrames() - frames;
  EXPECT_GE(changes, 5) << app.report();
  EXPECT_EQ(app.busyLines(), busy) << "something moved between the pulses\n" << app.report();
  EXPECT_GE(app.restLines() - rests, drawn) << "a frame without a rest after it";
  EXPECT_LE(app.restWakeUps() - wakeUps, 2 * drawn) << app.report();
  // Five changes, each 1.2 s after the one before (a step that comes at once would take no time).
  EXPECT_GE(seconds, 4.0);
  // The style sheet's two pause blues in turn: RGB 0, 82, 153 and 0, 110, 205.
  for (uint32_t shade : shades)
    EXPECT_TRUE(shade == 0x005299u || shade == 0x006ecdu) << std::hex << shade;

  ASSERT_TRUE(app.clickControl("Resume", "button")) << app.report();
  ASSERT_TRUE(app.waitUntil([&] { return !app.control("Pause", "label"); })) << app.report();
  ASSERT_TRUE(app.waitForControl("Slide to Pause", "button")) << app.report();

  app.close();
  EXPECT_EQ(app.waitForExit(), 0) << app.process().errors();
}

// A distance goal chosen on the setup page brings the goals tab; its header stands below the tab
// strip that lies over the top of the pages, not under it.
TEST_F(ActivityPageWindowTest, TheGoalHeaderStandsBelowTheTabStrip) {
  AppWindow app(home(), onDemoTrack());
  ASSERT_TRUE(app.waitForWindow()) << app.process().errors();
  ASSERT_TRUE(app.waitForControl("Start", "button")) << app.report();
  app.drag(187, 250, 187, 620);
  ASSERT_TRUE(app.waitForScreen("VXSessionSetupViewController")) << app.report();
  ASSERT_TRUE(app.clickControl("Basic Workout", "cell")) << app.report();
  ASSERT_TRUE(app.waitForScreen("VXWorkoutOverviewViewController")) << app.report();
  ASSERT_TRUE(app.clickControl("Workout Goal", "cell")) << app.report();
  ASSERT_TRUE(app.waitForScreen("VXWorkoutTypesViewController")) << app.report();
  ASSERT_TRUE(app.clickControl("Distance", "cell")) << app.report();
  ASSERT_TRUE(app.waitForScreen("VXWorkoutTypeListViewController")) << app.report();
  ASSERT_TRUE(app.clickControl("5K", "cell")) << app.report();
  ASSERT_TRUE(app.waitForControl("5K", "cell")) << app.report();
  // Back to the main page, where the goals tab is the one shown.
  app.drag(187, 600, 187, 100);
  ASSERT_TRUE(app.waitForScreen("VXWorkoutVisualizationViewController")) << app.report();
  ASSERT_TRUE(app.waitForControl("Distance Goal 3.11 mi", "label")) << app.report();
  ASSERT_TRUE(app.waitForRest()) << app.report();
  const auto tab = app.control("Goal", "button");
  const auto header = app.control("Goal", "label");
  ASSERT_TRUE(tab && header) << app.report();
  EXPECT_TRUE(tab->selected) << app.report();
  // 22 points below the strip, as it stands below the top of a page with nothing over it.
  EXPECT_EQ(header->y, tab->y + tab->height + 22) << app.report();

  app.close();
  EXPECT_EQ(app.waitForExit(), 0) << app.process().errors();
}

// During a session the quick-settings tiles fill the tab down to the start control: no strip of
// the grid's grey is left under them.
TEST_F(ActivityPageWindowTest, QuickSettingsTilesReachTheStartControl) {
  AppWindow app(home(), onDemoTrack());
  ASSERT_TRUE(app.waitForWindow()) << app.process().errors();
  ASSERT_TRUE(startControlRests(app)) << app.report();
  ASSERT_TRUE(startSessionLettingTheCountdownRun(app)) << app.report();
  ASSERT_TRUE(app.clickControl("Quick Settings", "button")) << app.report();
  ASSERT_TRUE(app.waitForControl("Voice Coach", "cell")) << app.report();
  ASSERT_TRUE(app.waitForRestOrLoop()) << app.report();
  const auto tab = app.control("Quick Settings", "button");
  const auto slider = app.control("Slide to Pause", "button");
  ASSERT_TRUE(tab && slider) << app.report();
  for (const char* tile : {"Voice Coach", "Auto Pause"}) {
    const auto cell = app.control(tile, "cell");
    ASSERT_TRUE(cell) << tile << "\n" << app.report();
    EXPECT_EQ(cell->y, tab->y + tab->height) << tile;
    EXPECT_EQ(cell->y + cell->height, slider->y) << tile;
  }

  app.close();
  EXPECT_EQ(app.waitForExit(), 0) << app.process().errors();
}

// The arrow that shrinks the enlarged map is found by its label, in English and in German, and a
// click on it brings the small map back.
TEST_F(ActivityPageWindowTest, TheEnlargedMapsCloseArrowHasALabel) {
  const struct {
    std::vector<std::string> env;
    const char* enlarge;
    const char* shrink;
  } languages[] = {{{}, "Enlarge Map", "Shrink Map"},
                   {{"LANG=de_DE.UTF-8", "LC_ALL=de_DE.UTF-8", "LANGUAGE=de"},
                    "Karte vergrößern",
                    "Karte verkleinern"}};
  for (const auto& language : languages) {
    SCOPED_TRACE(language.shrink);
    AppWindow app(home(), onDemoTrack(), language.env);
    ASSERT_TRUE(app.waitForWindow()) << app.process().errors();
    ASSERT_TRUE(app.clickControl(language.enlarge, "button")) << app.report();
    ASSERT_TRUE(app.waitForControl(language.shrink, "image")) << app.report();
    EXPECT_FALSE(app.control(language.enlarge, "button")) << app.report();
    // The arrow stands still while the map grows under it, and a tap then goes unheard.
    ASSERT_TRUE(app.waitForRestOrLoop()) << app.report();
    ASSERT_TRUE(app.clickControl(language.shrink, "image")) << app.report();
    ASSERT_TRUE(app.waitForControl(language.enlarge, "button")) << app.report();
    EXPECT_FALSE(app.control(language.shrink, "image")) << app.report();
    app.close();
    EXPECT_EQ(app.waitForExit(), 0) << app.process().errors();
  }
}

}  // namespace
}  // namespace kv::test
