// The app at rest uses nothing: on each screen a user can rest on, once the app reports rest it
// draws no frame for 2 s and its loop wakes at most a few times a second (counted by the app:
// its still line). One app start per walk.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/app_window.h"
#include "tests/support/logged_in_window_test.h"
#include "tests/support/server_double.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_walkthrough.h"

namespace kv::test {
namespace {

// Wake-ups allowed in the 2 s: a few a second.
constexpr long kMostWakeUps = 6;

class IdleWalkthrough : public LoggedInWindowTest {
 protected:
  IdleWalkthrough() : LoggedInWindowTest(SignedIn{.synced = true}) {}
  // Rests on the screen, then checks it stays quiet.
  static void expectIdle(AppWindow& app, const std::string& screen) {
    SCOPED_TRACE(screen);
    ASSERT_TRUE(app.waitForScreen(screen)) << app.report();
    ASSERT_TRUE(app.waitForRest()) << app.report();
    auto wakeUps = app.wakeUpsWhileStill();
    ASSERT_TRUE(wakeUps) << screen << " never stood still for 2 s\n" << app.report();
    EXPECT_LE(*wakeUps, kMostWakeUps) << screen << "\n" << app.report();
  }
};

// A first start: no home yet, so no logged-in fixture.
class FirstStartIdleWalkthrough : public ::testing::Test {
 protected:
  void SetUp() override {
    if (auto reason = AppWindow::unavailableReason(); !reason.empty())
      GTEST_SKIP() << reason;
    server.setFallback([](const RecordedRequest&) { return Reply::withStatus(404); });
  }
  TempDir dir;
  ServerDouble server;
};

TEST_F(IdleWalkthrough, EveryScreenOfASignedInUserRestsQuietly) {
  auto launched = launch();
  AppWindow& app = *launched;
  ASSERT_TRUE(app.waitForWindow()) << app.process().errors();
  expectIdle(app, "VXMainPageViewController");

  // Drawer, History, a session's detail.
  ASSERT_TRUE(app.clickControl("Menu", "bar-button")) << app.report();
  expectIdle(app, "VXDrawerViewController");
  ASSERT_TRUE(app.clickControl("History", "cell")) << app.report();
  ASSERT_TRUE(app.waitForScreenGone("VXDrawerViewController")) << app.report();
  // A first visit's hint over the add button pulses (the app loops) until a tap.
  ASSERT_TRUE(app.waitForScreen("VXHistoryViewController")) << app.report();
  ASSERT_TRUE(tapAwayHint(app, "Manual entry")) << app.report();
  expectIdle(app, "VXHistoryViewController");
  std::optional<ControlInfo> session;
  for (const auto& c : app.controls())
    if (c.kind == "cell" && (!session || c.y < session->y))
      session = c;
  ASSERT_TRUE(session) << app.report();
  ASSERT_TRUE(app.clickControl(session->label, "cell")) << app.report();
  expectIdle(app, "VXSessionDetailMainViewController");
  ASSERT_TRUE(app.clickControl("Back", "bar-button")) << app.report();
  ASSERT_TRUE(app.waitForScreenGone("VXSessionDetailMainViewController")) << app.report();

  // Drawer, Settings, and each screen its rows open.
  ASSERT_TRUE(app.clickControl("Menu", "bar-button")) << app.report();
  ASSERT_TRUE(app.waitForScreen("VXDrawerViewController")) << app.report();
  ASSERT_TRUE(app.clickControl("Settings", "cell")) << app.report();
  expectIdle(app, "VXSettingsMainViewController");
  std::vector<std::string> rows;
  for (const auto& c : app.controls())
    if (c.kind == "cell" && !c.label.empty() && c.centerY() < 600)
      rows.push_back(c.label);
  ASSERT_FALSE(rows.empty()) << app.report();
  for (const auto& row : rows) {
    SCOPED_TRACE(row);
    const std::string before = app.screens();
    ASSERT_TRUE(app.clickControl(row, "cell")) << app.report();
    ASSERT_TRUE(app.waitForRest()) << app.report();
    if (app.screens() == before)
      continue;  // a row that switches or shows in place
    auto wakeUps = app.wakeUpsWhileStill();
    ASSERT_TRUE(wakeUps) << row << " never stood still\n" << app.report();
    EXPECT_LE(*wakeUps, kMostWakeUps) << row << "\n" << app.report();
    app.key("Escape");
    ASSERT_TRUE(app.waitUntil([&] { return app.screens() == before; })) << app.report();
    ASSERT_TRUE(app.waitForRest()) << app.report();
  }
  app.close();
  EXPECT_EQ(app.waitForExit(), 0) << app.process().errors();
}

TEST_F(FirstStartIdleWalkthrough, TheTourAndTheLoginOfAFirstStartRestQuietly) {
  AppWindow app(dir.path() / "home", {"--server", server.url("")});
  ASSERT_TRUE(app.waitForWindow()) << app.process().errors();
  ASSERT_TRUE(app.waitForRest()) << app.report();
  auto wakeUps = app.wakeUpsWhileStill();
  ASSERT_TRUE(wakeUps) << app.report();
  EXPECT_LE(*wakeUps, kMostWakeUps) << app.report();
  app.close();
  EXPECT_EQ(app.waitForExit(), 0) << app.process().errors();
}

}  // namespace
}  // namespace kv::test
