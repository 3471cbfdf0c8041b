// A session recorded in the built app's window, as a user records one: Start, the live-tracking
// offer, the countdown cut short by a tap, the live values, Slide to Pause, Finish, Save and the
// after-session screen; the session is in the store.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/support/app_window.h"
#include "tests/support/homes/logged_in_home.h"
#include "tests/support/logged_in_window_test.h"
#include "tests/support/server_double.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_session_steps.h"
#include "tests/support/window_walkthrough.h"

namespace kv::test {
namespace {

// The built app on a logged-in user's home, against a server double that knows no request.
class SaveSessionWindowTest : public LoggedInWindowTest {};

TEST_F(SaveSessionWindowTest, ASessionIsStartedPausedFinishedAndSaved) {
  const auto home = this->home();
  ASSERT_EQ(storedSessionCount(home), 3);
  AppWindow app(home, {"--server", server.url(""), "--gpx-speed", "5"});
  ASSERT_TRUE(app.waitForWindow()) << app.process().errors();
  ASSERT_TRUE(app.waitForScreen("VXMainPageViewController")) << app.process().errors();
  ASSERT_TRUE(startControlRests(app)) << app.report();

  // Start; the first start offers live tracking in an alert: No. A tap on the countdown starts
  // at once; the duration starts counting.
  ASSERT_TRUE(app.clickControl("Start", "button")) << app.report();
  ASSERT_TRUE(waitForLiveTrackingQuestion(app)) << app.report();
  ASSERT_TRUE(passCountdown(app)) << app.report();
  // The value over the "Duration" caption counts up.
  ASSERT_TRUE(app.waitUntil([&] {
    auto caption = app.control("Duration", "label");
    if (!caption)
      return false;
    for (const auto& c : app.controls())
      if (c.kind == "label" && std::abs(c.y + c.height - caption->y) < 2 &&
          std::abs(c.centerX() - caption->centerX()) < caption->width / 2)
        return c.label.find_first_not_of("0:") != std::string::npos;
    return false;
  })) << app.report();

  // Slide to Pause across the button; Finish (the right half) asks about the short session;
  // Save is the alert's right button.
  ASSERT_TRUE(pauseFinishAndSave(app)) << app.report();
  // The after-session screen follows, to annotate the session; Done (the bar's right item)
  // stores the annotation and offers the share screen; its Close ends both on the way to
  // History.
  ASSERT_TRUE(doneThenCloseTheShareScreen(app)) << app.report();

  app.close();
  EXPECT_EQ(app.waitForExit(), 0) << app.process().errors();
  EXPECT_EQ(storedSessionCount(home), 4);
}

}  // namespace
}  // namespace kv::test
