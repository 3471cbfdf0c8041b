// The newsfeed in the built app's window: the drawer opens it and the first tab's page is asked
// for on the server double.
#include <gtest/gtest.h>

#include "tests/support/app_window.h"
#include "tests/support/homes/logged_in_home.h"
#include "tests/support/server_double.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_session_steps.h"

namespace kv::test {
namespace {

TEST(SharingWindowTest, DrawerOpensTheNewsfeed) {
  if (auto reason = AppWindow::unavailableReason(); !reason.empty())
    GTEST_SKIP() << reason;
  TempDir dir;
  ServerDouble server;
  server.setFallback([](const RecordedRequest&) { return Reply::withStatus(404); });
  server.post("/mobile/login", Reply::text("ok").setCookie("portal=1; Path=/"));
  server.get("/in-app/*", Reply::text("<title>Friends</title>").withContentType("text/html"));
  const auto home = dir.path() / "home";
  seedLoggedInHome(home);
  AppWindow app(home, {"--server", server.url("")});
  ASSERT_TRUE(app.waitForWindow()) << app.process().errors();
  ASSERT_TRUE(app.waitForScreen("VXMainPageViewController")) << app.process().errors();
  ASSERT_TRUE(startControlRests(app));

  // The drawer button, then Newsfeed: the fourth row under the header.
  ASSERT_TRUE(openDrawerRow(app, 3)) << app.screens();
  ASSERT_TRUE(app.waitForScreen("VXNewsfeedMainViewController")) << app.screens();
  ASSERT_TRUE(app.waitForScreenGone("VXDrawerViewController")) << app.screens();
  // The first tab's page comes from the server double; the stored user has no portal
  // credentials, so no login was sent.
  ASSERT_TRUE(app.waitUntil([&] {
    return !server.requestsTo("/in-app/iphone/kestravon/users/4711/newsfeed/me_and_my_friends")
                .empty();
  })) << app.process().errors();
  EXPECT_TRUE(server.requestsTo("/mobile/login").empty());
  ASSERT_TRUE(app.waitForStillWindow());

  app.close();
  EXPECT_EQ(app.waitForExit(), 0) << app.process().errors();
}

// A session recorded in the window, then Done on the after-session screen: the share screen
// comes up and goes again with Close.
TEST(SharingWindowTest, AfterSessionShareOpensTheShareScreen) {
  if (auto reason = AppWindow::unavailableReason(); !reason.empty())
    GTEST_SKIP() << reason;
  TempDir dir;
  ServerDouble server;
  server.setFallback([](const RecordedRequest&) { return Reply::withStatus(404); });
  const auto home = dir.path() / "home";
  seedLoggedInHome(home);
  AppWindow app(home, {"--server", server.url(""), "--gpx-speed", "5"});
  ASSERT_TRUE(app.waitForWindow()) << app.process().errors();
  ASSERT_TRUE(app.waitForScreen("VXMainPageViewController")) << app.process().errors();
  ASSERT_TRUE(startControlRests(app));
  auto idle = app.grab();
  ASSERT_TRUE(idle);
  // Start, No to live tracking, a tap through the countdown, Slide to Pause, Finish, Save.
  app.click(187, 641);
  ASSERT_TRUE(waitForLiveTrackingQuestion(app, *idle)) << app.screens();
  auto running = passCountdown(app);
  ASSERT_TRUE(running) << app.screens();
  ASSERT_TRUE(pauseFinishAndSave(app, *running)) << app.screens();
  ASSERT_TRUE(app.waitForScreen("VXAfterSessionViewController")) << app.screens();
  ASSERT_TRUE(app.waitForStillWindow());

  // Done offers the share at once (the default): the share screen comes up in its place;
  // Close (the bar's left item) ends both on the way to History.
  app.click(340, 42);
  ASSERT_TRUE(app.waitForScreen("VXShareViewController")) << app.screens() << "\n"
                                                          << app.process().errors();
  // Its preview spinner turns until the server answers: the bar, not the window, settles.
  std::optional<WindowGrab> last;
  ASSERT_TRUE(app.waitUntil([&] {
    auto now = app.grab();
    const bool still = now && last && !now->differsIn(*last, 0, 20, 375, 44);
    last = now;
    return still;
  }));
  app.click(30, 42);
  ASSERT_TRUE(app.waitForScreenGone("VXShareViewController")) << app.screens();
  ASSERT_TRUE(app.waitForScreenGone("VXAfterSessionViewController")) << app.screens();

  app.close();
  EXPECT_EQ(app.waitForExit(), 0) << app.process().errors();
}

}  // namespace
}  // namespace kv::test
