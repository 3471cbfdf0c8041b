// The workout menu in the built app's real window under Xvfb: from the Activity page's setup
// to the menu, into each entry and back; an interval workout chosen, cleared by Basic, chosen
// again and recorded with its live workout page.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "tests/src/screens/training/workout_window_steps.h"
#include "tests/support/app_window.h"
#include "tests/support/homes/logged_in_home.h"
#include "tests/support/reference_picture.h"
#include "tests/support/server_double.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_session_steps.h"
#include "tests/support/window_walkthrough.h"

namespace kv::test {
namespace {

// The centre of a 60-point row of the screen under the 64-point bars.
double rowY(int row) {
  return 64 + 60 * row + 30;
}

TEST(WorkoutWindowTest, EveryMenuEntryOpensItsScreenAndAnIntervalWorkoutIsChosen) {
  if (auto reason = AppWindow::unavailableReason(); !reason.empty())
    GTEST_SKIP() << reason;
  if (!std::filesystem::exists(AppProcess::executable()))
    GTEST_SKIP() << "no built app at " << AppProcess::executable();
  TempDir dir;
  ServerDouble server;
  server.setFallback([](const RecordedRequest&) { return Reply::withStatus(404); });
  const auto home = dir.path() / "home";
  seedLoggedInHome(home);
  const auto track = testDataDir().parent_path().parent_path() / "resources/tracks/demo.gpx";
  AppWindow app(home, {"--gpx", track.string(), "--server", server.url("")});
  ASSERT_TRUE(app.waitForWindow()) << app.process().errors();
  ASSERT_TRUE(app.waitForScreen("VXMainViewController")) << app.screens();

  // The setup page comes in from above; its second row is the workout.
  app.drag(187, 250, 187, 620);
  ASSERT_TRUE(app.waitForScreen("VXSessionSetupViewController")) << app.screens();
  ASSERT_TRUE(windowSettles(app));
  auto basic = app.grab();
  ASSERT_TRUE(basic);
  app.click(187, 64 + 21 + 60 + 30);
  ASSERT_TRUE(app.waitForScreen("VXWorkoutOverviewViewController")) << app.screens();
  ASSERT_TRUE(windowSettles(app));

  const struct {
    int row;
    const char* screen;
  } entries[] = {{1, "VXWorkoutTypesViewController"},
                 {2, "VXSelectARunViewController"},
                 {3, "VXIntervalOverviewViewController"},
                 {4, "VXWorkoutTypeListViewController"},
                 {5, "VXTrainingPlansViewController"}};
  for (const auto& entry : entries) {
    SCOPED_TRACE(entry.screen);
    app.click(187, rowY(entry.row));
    ASSERT_TRUE(app.waitForScreen(entry.screen)) << entry.screen << ": " << app.screens();
    ASSERT_TRUE(windowSettles(app)) << entry.screen;
    app.click(30, 42);  // Back
    ASSERT_TRUE(app.waitForScreenGone(entry.screen)) << entry.screen << ": " << app.screens();
    ASSERT_TRUE(app.waitForScreen("VXWorkoutOverviewViewController")) << app.screens();
    ASSERT_TRUE(windowSettles(app)) << entry.screen;
  }

  // Interval training, then the first default workout: the choice goes to the setup, which
  // shows it in its workout row.
  auto chooseInterval = [&] {
    app.click(187, 64 + 21 + 60 + 30);
    ASSERT_TRUE(app.waitForScreen("VXWorkoutOverviewViewController")) << app.screens();
    ASSERT_TRUE(windowSettles(app));
    app.click(187, rowY(3));
    ASSERT_TRUE(app.waitForScreen("VXIntervalOverviewViewController")) << app.screens();
    ASSERT_TRUE(windowSettles(app));
    app.click(187, 64 + 10 + 35);
    ASSERT_TRUE(app.waitForScreenGone("VXIntervalOverviewViewController")) << app.screens();
    ASSERT_TRUE(app.waitForScreen("VXSessionSetupViewController")) << app.screens();
    ASSERT_TRUE(windowSettles(app));
  };
  app.click(30, 42);  // Back from the menu to the setup
  ASSERT_TRUE(app.waitForScreenGone("VXWorkoutOverviewViewController")) << app.screens();
  ASSERT_TRUE(windowSettles(app));
  chooseInterval();
  auto chosen = app.grab();
  ASSERT_TRUE(chosen);
  EXPECT_TRUE(chosen->differsIn(*basic, 60, 64 + 21 + 60, 300, 60));

  // Basic clears it again.
  app.click(187, 64 + 21 + 60 + 30);
  ASSERT_TRUE(app.waitForScreen("VXWorkoutOverviewViewController")) << app.screens();
  ASSERT_TRUE(windowSettles(app));
  app.click(187, rowY(0));
  ASSERT_TRUE(app.waitForScreenGone("VXWorkoutOverviewViewController")) << app.screens();
  ASSERT_TRUE(windowSettles(app));
  auto cleared = app.grab();
  ASSERT_TRUE(cleared);
  EXPECT_FALSE(cleared->differsIn(*basic, 60, 64 + 21 + 60, 300, 60));

  // Chosen again and started: Start closes the setup onto the Activity page, which shows the
  // live workout page; the session is recorded and saved.
  chooseInterval();
  std::optional<WindowGrab> running;
  ASSERT_NO_FATAL_FAILURE(startTheChosenWorkout(app, running));
  ASSERT_TRUE(pauseFinishAndSave(app, *running)) << app.screens();
  ASSERT_TRUE(app.waitForScreen("VXAfterSessionViewController")) << app.screens();
  ASSERT_TRUE(app.waitForStillWindow());
  app.click(340, 42);
  ASSERT_TRUE(app.waitForScreenGone("VXAfterSessionViewController")) << app.screens();

  app.close();
  EXPECT_EQ(app.waitForExit(), 0) << app.process().errors();
  EXPECT_EQ(storedSessionCount(home), 4);
}

}  // namespace
}  // namespace kv::test
