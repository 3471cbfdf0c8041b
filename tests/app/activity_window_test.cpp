// A session recorded in the built app's window, as a user records one: Start, the live-tracking
// offer, the countdown cut short by a tap, the live values, Slide to Pause, Finish, Save and the
// after-session screen; the session is in the store.
#include <gtest/gtest.h>

#include "tests/support/app_window.h"
#include "tests/support/homes/logged_in_home.h"
#include "tests/support/server_double.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_session_steps.h"
#include "tests/support/window_walkthrough.h"

namespace kv::test {
namespace {

TEST(ActivityWindowTest, ASessionIsStartedPausedFinishedAndSaved) {
  if (auto reason = AppWindow::unavailableReason(); !reason.empty())
    GTEST_SKIP() << reason;
  TempDir dir;
  ServerDouble server;
  server.setFallback([](const RecordedRequest&) { return Reply::withStatus(404); });
  const auto home = dir.path() / "home";
  seedLoggedInHome(home);
  ASSERT_EQ(storedSessionCount(home), 3);
  AppWindow app(home, {"--server", server.url(""), "--gpx-speed", "5"});
  ASSERT_TRUE(app.waitForWindow()) << app.process().errors();
  ASSERT_TRUE(app.waitForScreen("VXMainPageViewController")) << app.process().errors();
  ASSERT_TRUE(startControlRests(app));
  auto idle = app.grab();
  ASSERT_TRUE(idle);

  // Start; the first start offers live tracking in an alert: No is its left button. A tap on
  // the countdown starts at once; the duration starts counting.
  app.click(187, 641);
  ASSERT_TRUE(waitForLiveTrackingQuestion(app, *idle)) << app.screens();
  auto running = passCountdown(app);
  ASSERT_TRUE(running) << app.screens();
  ASSERT_TRUE(app.waitUntil([&] {
    auto now = app.grab();
    return now && now->differsIn(*idle, 80, 125, 215, 70);
  }));

  // Slide to Pause across the button; Finish (the right half) asks about the short session;
  // Save is the alert's right button.
  ASSERT_TRUE(pauseFinishAndSave(app, *running)) << app.screens();
  // The after-session screen follows, to annotate the session; Done (the bar's right item)
  // stores the annotation and offers the share screen; its Close ends both on the way to
  // History.
  ASSERT_TRUE(doneThenCloseTheShareScreen(app)) << app.screens();

  app.close();
  EXPECT_EQ(app.waitForExit(), 0) << app.process().errors();
  EXPECT_EQ(storedSessionCount(home), 4);
}

}  // namespace
}  // namespace kv::test
