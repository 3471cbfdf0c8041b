// The Activity page in the built app's real window under Xvfb: the setup page, the sport-type
// chooser and a toggle, by clicks as a user makes them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/foundation/property_list.h"
#include "tests/support/app_window.h"
#include "tests/support/homes/logged_in_home.h"
#include "tests/support/reference_picture.h"
#include "tests/support/server_double.h"
#include "tests/support/temp_dir.h"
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

// The built app on a home of its own, against a server double that knows no request.
class ActivityWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (auto reason = AppWindow::unavailableReason(); !reason.empty())
      GTEST_SKIP() << reason;
    // Builds of the test program alone (the sanitizer builds) have no app to start.
    if (!std::filesystem::exists(AppProcess::executable()))
      GTEST_SKIP() << "no built app at " << AppProcess::executable();
    server.setFallback([](const RecordedRequest&) { return Reply::withStatus(404); });
  }
  // A logged-in user past the tour who used Cycling before: it stands second in the chooser's
  // recent list.
  void seedCyclingUser() {
    seedLoggedInHome(home);
    std::filesystem::create_directories(home / "Documents");
    platform::Value recent = platform::Dictionary{};
    recent.set("recentlyUsedIndoorSportTypes", platform::Value::array({1, 3}));
    ASSERT_TRUE(platform::PropertyListSerialization::writePropertyListToFile(
        recent, (home / "Documents" / "sportTypeChooserRecentlyUsedSportTypes.plist").string()));
  }
  // The app's arguments: this server, the demo track as the position source.
  std::vector<std::string> onDemoTrack() const {
    const auto track = testDataDir().parent_path().parent_path() / "resources/tracks/demo.gpx";
    return {"--server", server.url(""), "--gpx", track.string()};
  }
  // Drags the main page down for the setup page, opens the chooser from its first row (the
  // activity type) and takes "Cycling", the second recent row.
  static void chooseCyclingOnTheSetupPage(AppWindow& app) {
    app.drag(187, 250, 187, 620);
    ASSERT_TRUE(app.waitForScreen("VXSessionSetupViewController")) << app.screens();
    ASSERT_TRUE(windowSettles(app));
    app.click(187, 64 + 21 + 30);
    ASSERT_TRUE(app.waitForScreen("VXSportTypeChooserViewController")) << app.screens();
    ASSERT_TRUE(windowSettles(app));
    app.click(187, 64 + 35 + 50 + 25);
    ASSERT_TRUE(app.waitForScreenGone("VXSportTypeChooserViewController")) << app.screens();
    ASSERT_TRUE(app.waitForScreen("VXSessionSetupViewController")) << app.screens();
    ASSERT_TRUE(windowSettles(app));
  }

  TempDir dir;
  ServerDouble server;
  const std::filesystem::path home = dir.path() / "home";
};

// A user who never opened the Activity page: the start-setup hint pulses over the bar's sport-type
// button on the first opening until a tap on its text ends it; then the window comes to rest.
TEST_F(ActivityWindowTest, FirstOpeningShowsTheStartSetupHintUntilItIsDismissed) {
  seedLoggedInHome(home, /*activityPromptsSeen=*/false);

  AppWindow app(home, {"--server", server.url("")});
  ASSERT_TRUE(app.waitForWindow()) << app.process().errors();
  ASSERT_TRUE(app.waitForScreen("VXMainViewController")) << app.screens();
  // The pulse around the bar's button: one grab differs from the next there.
  const int pulseX = 325, pulseY = 15, pulseSize = 50;
  std::optional<WindowGrab> last;
  ASSERT_TRUE(app.waitUntil([&] {
    auto now = app.grab();
    const bool pulsing = now && last && now->differsIn(*last, pulseX, pulseY, pulseSize, pulseSize);
    last = std::move(now);
    return pulsing;
  }));
  // The hint's text box under the button stands still while the ring pulses.
  const int boxX = 210, boxY = 85, boxW = 150, boxH = 50;
  ASSERT_TRUE(app.waitForStillArea(boxX, boxY, boxW, boxH));
  auto withHint = app.grab();
  ASSERT_TRUE(withHint);

  app.click(boxX + boxW / 2.0, boxY + boxH / 2.0);
  auto rest = app.waitForStillWindow();
  ASSERT_TRUE(rest) << "the window keeps changing after the hint was dismissed";
  EXPECT_TRUE(rest->differsIn(*withHint, boxX, boxY, boxW, boxH));
  // A tap on the text only dismisses: the main page's values stay (the map beneath may have
  // found the position meanwhile).
  EXPECT_FALSE(rest->differsIn(*withHint, 0, 150, 375, 160));

  app.close();
  EXPECT_EQ(app.waitForExit(), 0) << app.process().errors();
}

TEST_F(ActivityWindowTest, SetupPageChooserAndToggleInTheRealWindow) {
  ASSERT_NO_FATAL_FAILURE(seedCyclingUser());
  AppWindow app(home, onDemoTrack());
  ASSERT_TRUE(app.waitForWindow()) << app.process().errors();
  ASSERT_TRUE(app.waitForScreen("VXMainViewController")) << app.screens();
  auto before = app.grab();
  ASSERT_TRUE(before);

  ASSERT_NO_FATAL_FAILURE(chooseCyclingOnTheSetupPage(app));
  // The bar's sport-type icon changed with the choice.
  auto after = app.grab();
  ASSERT_TRUE(after);
  EXPECT_TRUE(after->differsIn(*before, 330, 20, 40, 40));

  // The countdown toggle, first of the row below the table.
  app.click(12 + 44, 64 + 21 + 300 + 20 + 35);
  // The toggle shows the countdown is off now.
  ASSERT_TRUE(windowSettles(app));
  auto toggled = app.grab();
  ASSERT_TRUE(toggled);
  EXPECT_TRUE(toggled->differsIn(*after, 12 + 20, 64 + 21 + 300 + 20 + 10, 50, 50));

  app.close();
  EXPECT_EQ(app.waitForExit(), 0) << app.process().errors();
  EXPECT_EQ(activityWindowSetting(home, "currentSportType").integerValue(), 3);
  EXPECT_FALSE(activityWindowSetting(home, "countdownOnStartEnabled").boolValue());
}

TEST_F(ActivityWindowTest, StartFromTheSetupPageCountsDownThenRunsTheMainPage) {
  ASSERT_NO_FATAL_FAILURE(seedCyclingUser());
  AppWindow app(home, onDemoTrack());
  ASSERT_TRUE(app.waitForWindow()) << app.process().errors();
  ASSERT_TRUE(app.waitForScreen("VXMainViewController")) << app.screens();

  // The setup page, then Cycling from the chooser's recent rows.
  ASSERT_NO_FATAL_FAILURE(chooseCyclingOnTheSetupPage(app));

  // Start: the setup page goes; the first start offers live tracking (No is the alert's left
  // button); the countdown covers the page and ends by itself.
  auto setup = app.grab();
  ASSERT_TRUE(setup);
  app.click(187, 667 - 25);
  ASSERT_TRUE(app.waitUntil([&] {
    auto now = app.grab();
    return now && now->differsIn(*setup, 60, 370, 120, 40);
  }));
  ASSERT_TRUE(windowSettles(app));
  app.click(120, 389);
  ASSERT_TRUE(app.waitForScreen("VXSessionCountdownViewController")) << app.screens();
  ASSERT_TRUE(app.waitForScreenGone("VXSessionCountdownViewController", std::chrono::seconds(90)))
      << app.screens();
  ASSERT_TRUE(app.waitForScreen("VXMainViewController")) << app.screens();
  // The session runs: the values change from one grab to a later one.
  auto running = app.grab();
  ASSERT_TRUE(running);
  EXPECT_TRUE(app.waitUntil([&] {
    auto later = app.grab();
    return later && later->differsIn(*running, 0, 100, 375, 200);
  }));
  // The start control is no longer the idle one.
  auto now = app.grab();
  ASSERT_TRUE(now);
  EXPECT_TRUE(now->differsIn(*setup, 0, 667 - 50, 375, 50));

  app.close();
  EXPECT_EQ(app.waitForExit(), 0) << app.process().errors();
  EXPECT_EQ(activityWindowSetting(home, "currentSportType").integerValue(), 3);
}

}  // namespace
}  // namespace kv::test
