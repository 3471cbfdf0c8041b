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
#include "tests/support/logged_in_window_test.h"
#include "tests/support/reference_picture.h"
#include "tests/support/server_double.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_session_steps.h"
#include "tests/support/window_walkthrough.h"

namespace kv::test {
namespace {

// The built app on a logged-in user's home, against a server double that knows no request.
class WorkoutWindowTest : public LoggedInWindowTest {};

TEST_F(WorkoutWindowTest, EveryMenuEntryOpensItsScreenAndAnIntervalWorkoutIsChosen) {
  const auto home = this->home();
  const auto track = testDataDir().parent_path().parent_path() / "resources/tracks/demo.gpx";
  AppWindow app(home, {"--gpx", track.string(), "--server", server.url("")});
  ASSERT_TRUE(app.waitForWindow()) << app.process().errors();
  ASSERT_TRUE(app.waitForScreen("VXMainViewController")) << app.screens();

  // The setup page comes in from above; its second row is the workout.
  ASSERT_TRUE(app.waitForControl("Start", "button")) << app.report();
  app.drag(187, 250, 187, 620);
  ASSERT_TRUE(app.waitForScreen("VXSessionSetupViewController")) << app.report();
  ASSERT_TRUE(app.clickControl("Basic Workout", "cell")) << app.report();
  ASSERT_TRUE(app.waitForScreen("VXWorkoutOverviewViewController")) << app.report();

  const struct {
    const char* row;
    const char* screen;
  } entries[] = {{"Workout Goal", "VXWorkoutTypesViewController"},
                 {"Challenge an Activity", "VXSelectARunViewController"},
                 {"Interval Training", "VXIntervalOverviewViewController"},
                 {"Target Pace", "VXWorkoutTypeListViewController"},
                 {"Training Plan", "VXTrainingPlansViewController"}};
  for (const auto& entry : entries) {
    SCOPED_TRACE(entry.screen);
    ASSERT_TRUE(app.clickControl(entry.row, "cell")) << app.report();
    ASSERT_TRUE(app.waitForScreen(entry.screen)) << app.report();
    ASSERT_TRUE(app.clickControl("Back", "bar-button")) << app.report();
    ASSERT_TRUE(app.waitForScreenGone(entry.screen)) << app.report();
    ASSERT_TRUE(app.waitForScreen("VXWorkoutOverviewViewController")) << app.report();
  }

  // Interval training, then the first default workout: the choice goes to the setup, which
  // shows it in its workout row.
  auto chooseInterval = [&] {
    ASSERT_TRUE(app.clickControl("Interval Training", "cell")) << app.report();
    ASSERT_TRUE(app.waitForScreen("VXIntervalOverviewViewController")) << app.report();
    ASSERT_TRUE(app.clickControl("Low Intensity Interval", "cell")) << app.report();
    ASSERT_TRUE(app.waitForScreenGone("VXIntervalOverviewViewController")) << app.report();
    ASSERT_TRUE(app.waitForScreen("VXSessionSetupViewController")) << app.report();
    ASSERT_TRUE(app.waitForControl("Low Intensity Interval", "cell")) << app.report();
  };
  ASSERT_TRUE(app.clickControl("Back", "bar-button")) << app.report();  // from the menu
  ASSERT_TRUE(app.waitForScreenGone("VXWorkoutOverviewViewController")) << app.report();
  ASSERT_TRUE(app.clickControl("Basic Workout", "cell")) << app.report();
  ASSERT_TRUE(app.waitForScreen("VXWorkoutOverviewViewController")) << app.report();
  ASSERT_NO_FATAL_FAILURE(chooseInterval());
  EXPECT_FALSE(app.control("Basic Workout", "cell")) << app.report();

  // Basic clears it again.
  ASSERT_TRUE(app.clickControl("Low Intensity Interval", "cell")) << app.report();
  ASSERT_TRUE(app.waitForScreen("VXWorkoutOverviewViewController")) << app.report();
  ASSERT_TRUE(app.clickControl("Basic", "cell")) << app.report();
  ASSERT_TRUE(app.waitForScreenGone("VXWorkoutOverviewViewController")) << app.report();
  ASSERT_TRUE(app.waitForControl("Basic Workout", "cell")) << app.report();

  // Chosen again and started: Start closes the setup onto the Activity page, which shows the
  // live workout page; the session is recorded and saved.
  ASSERT_TRUE(app.clickControl("Basic Workout", "cell")) << app.report();
  ASSERT_TRUE(app.waitForScreen("VXWorkoutOverviewViewController")) << app.report();
  ASSERT_NO_FATAL_FAILURE(chooseInterval());
  ASSERT_NO_FATAL_FAILURE(startTheChosenWorkout(app));
  ASSERT_TRUE(pauseFinishAndSave(app)) << app.report();
  ASSERT_TRUE(app.waitForScreen("VXAfterSessionViewController")) << app.report();
  // The screen slides in while the workout's last words play (the loop stays busy): a view in a
  // block animation takes no click, though the trace lists its controls where they will stand.
  ASSERT_TRUE(app.waitForRest()) << app.report();
  ASSERT_TRUE(app.clickControl("Done", "bar-button")) << app.report();
  ASSERT_TRUE(app.waitForScreenGone("VXAfterSessionViewController")) << app.report();

  app.close();
  EXPECT_EQ(app.waitForExit(), 0) << app.process().errors();
  EXPECT_EQ(storedSessionCount(home), 4);
}

}  // namespace
}  // namespace kv::test
