// A training-plan session in the built app's window under Xvfb: the plan's day is chosen from
// the workout menu, the session is recorded with its live workout page and stopped; the
// congratulation comes up, Share opens the share screen, and its Close leads on to the
// after-session screen.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/foundation/app_home.h"
#include "platform/foundation/date.h"
#include "src/database/core/vx_database.h"
#include "src/database/core/vx_database_class.h"
#include "src/database/objects/vx_database_training_plan.h"
#include "src/database/objects/vx_database_user.h"
#include "src/database/objects/vx_database_workout.h"
#include "tests/src/screens/training/workout_window_steps.h"
#include "tests/support/app_window.h"
#include "tests/support/homes/logged_in_home.h"
#include "tests/support/logged_in_window_test.h"
#include "tests/support/server_double.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_session_steps.h"
#include "tests/support/window_walkthrough.h"

namespace kv::test {
namespace {

constexpr double kSecondsPerDay = 86400;

platform::Date planDayFromNow(double days) {
  return platform::Date(platform::Date::now().timeIntervalSince1970() + days * kSecondsPerDay);
}

// The plan's list names a day by its weekday in the machine's time zone, as the app's English
// text does ("WED").
std::string weekdayOf(platform::Date date) {
  static const char* const kDays[] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};
  const auto t = static_cast<std::time_t>(date.timeIntervalSince1970());
  std::tm local{};
  localtime_r(&t, &local);
  return kDays[local.tm_wday];
}

// The logged-in home with a running plan of one week whose one day, due `today`, is a 30-minute
// easy run. The category icon is asked of the server double.
void addPlanToHome(const std::filesystem::path& home,
                   const std::string& iconAddress,
                   platform::Date today) {
  platform::setAppHome(home.string());
  ASSERT_TRUE(VXDatabase::setupDatabaseStackWithDatabaseClasses(VXDatabaseClassesUsed()));
  auto users = VXDatabaseUser::findAll();
  ASSERT_TRUE(users && !users->empty());
  auto category = VXDatabaseTrainingPlanCategory::createObject();
  category->setName("Running");
  category->setCategoryGlobalId(1);
  category->setImageRemoteUrl(iconAddress);
  ASSERT_TRUE(category->save());
  auto plan = VXDatabaseUserTrainingPlan::createObject();
  plan->setName("10K");
  plan->setUserObjectId(users->front()->objectId());
  plan->setReferenceId(1);
  plan->setBeginDate(planDayFromNow(-1));
  plan->setEndDate(planDayFromNow(6));
  plan->setValidTo(planDayFromNow(6));
  plan->setSumTrainingWeeks(1);
  plan->setSumTrainingDays(1);
  plan->setCategory(category);
  auto day = VXDatabaseTrainingPlanDay::createObject();
  day->setWeekNumber(1);
  day->setDayNumber(1);
  day->setTrainingDayNumber(1);
  day->setScheduledAt(today);
  auto workout = VXDatabaseWorkout::createIntervalWorkout();
  workout->setCustomTitle("Run");
  workout->setCustomDescription("Easy running at a pace at which you can still talk.");
  workout->addWorkoutItem(VXDatabaseWorkoutItem::createWorkoutItemForType(1, 1800000, 9));
  auto planWorkout = VXDatabaseTrainingPlanWorkout::createObject();
  planWorkout->setName("Easy run");
  planWorkout->setWorkout(workout);
  day->addTrainingPlanWorkout(planWorkout);
  plan->addTrainingDay(day);
  ASSERT_TRUE(plan->save());
  VXDatabase::closeStores();
  platform::setAppHome({});
}

// The built app on a logged-in user's home, against a server double that knows no request.
class PlanSessionWindowTest : public LoggedInWindowTest {};

// From the drawer's Training Plans: "Select this training" takes the user to the Activity page's
// session setup, which shows the chosen workout, and leaves the plan screens at their list.
TEST_F(PlanSessionWindowTest, SelectThisTrainingFromTheSectionOpensTheSessionSetup) {
  const auto home = this->home();
  const auto today = planDayFromNow(0);
  addPlanToHome(home, server.url("/icons/{image_width}x{image_height}.png"), today);
  AppWindow app(home, {"--server", server.url("")});
  ASSERT_TRUE(app.waitForWindow()) << app.process().errors();
  ASSERT_TRUE(app.waitForScreen("VXMainViewController")) << app.screens();
  ASSERT_TRUE(startControlRests(app)) << app.report();
  ASSERT_TRUE(openDrawerSection(app, "Training Plan")) << app.report();
  ASSERT_TRUE(app.waitForScreen("VXTrainingPlansViewController")) << app.report();
  ASSERT_TRUE(app.clickControl("10K", "cell")) << app.report();
  ASSERT_TRUE(app.waitForScreen("VXUserPlanDetailViewController")) << app.report();
  ASSERT_TRUE(app.clickControl(weekdayOf(today) + ": Easy run (Day 1)", "cell")) << app.report();
  ASSERT_TRUE(app.waitForScreen("VXUserPlanWorkoutDetailViewController")) << app.report();
  ASSERT_TRUE(app.clickControl("Select this training", "button")) << app.report();
  ASSERT_TRUE(app.waitForScreenGone("VXUserPlanWorkoutDetailViewController")) << app.report();
  ASSERT_TRUE(app.waitForScreen("VXMainPageViewController")) << app.report();
  // The setup page in sight, its workout row showing the day's workout.
  ASSERT_TRUE(app.waitForControl("Easy run", "cell")) << app.report();
  keepWalkthroughPicture(app, "select-this-training-setup");
  EXPECT_TRUE(app.control("Running", "cell")) << app.report();
  app.close();
  EXPECT_EQ(app.waitForExit(), 0) << app.process().errors();
}

TEST_F(PlanSessionWindowTest, APlanSessionEndsWithTheCongratulationAndItsShare) {
  // The plan session's share text, as the server writes it.
  server.post("/webapps/services/socialMedia/v2/trainingPlan",
              Reply::json(R"({"generalShareMessage":"completed Easy run of the plan 10K",)"
                          R"("twitter":{"message":"Easy run done #kestravon"},)"
                          R"("facebook":{"url":"https://www.kestravon.com/s/1","post":{}}})"));
  const auto home = this->home();
  const auto today = planDayFromNow(0);
  addPlanToHome(home, server.url("/icons/{image_width}x{image_height}.png"), today);
  const auto track = testDataDir().parent_path().parent_path() / "resources/tracks/demo.gpx";
  // Server requests are signed, as the desktop build's are.
  AppWindow app(home, {"--gpx", track.string(), "--gpx-speed", "5", "--server", server.url("")},
                {"KESTRAVON_APP_SECRET=walkthrough-signing-secret"});
  ASSERT_TRUE(app.waitForWindow()) << app.process().errors();
  ASSERT_TRUE(app.waitForScreen("VXMainViewController")) << app.screens();
  ASSERT_TRUE(startControlRests(app)) << app.report();

  // Setup page, workout row, Training plans, the active plan, its day, "Select this training".
  app.drag(187, 250, 187, 620);
  ASSERT_TRUE(app.waitForScreen("VXSessionSetupViewController")) << app.report();
  ASSERT_TRUE(app.clickControl("Basic Workout", "cell")) << app.report();
  ASSERT_TRUE(app.waitForScreen("VXWorkoutOverviewViewController")) << app.report();
  ASSERT_TRUE(app.clickControl("Training Plan", "cell")) << app.report();
  ASSERT_TRUE(app.waitForScreen("VXTrainingPlansViewController")) << app.report();
  ASSERT_TRUE(app.clickControl("10K", "cell")) << app.report();
  ASSERT_TRUE(app.waitForScreen("VXUserPlanDetailViewController")) << app.report();
  ASSERT_TRUE(app.clickControl(weekdayOf(today) + ": Easy run (Day 1)", "cell")) << app.report();
  ASSERT_TRUE(app.waitForScreen("VXUserPlanWorkoutDetailViewController")) << app.report();
  ASSERT_TRUE(app.clickControl("Select this training", "button")) << app.report();
  ASSERT_TRUE(app.waitForScreenGone("VXUserPlanWorkoutDetailViewController")) << app.report();
  ASSERT_TRUE(app.waitForScreen("VXSessionSetupViewController")) << app.report();
  ASSERT_TRUE(app.waitForControl("Easy run", "cell")) << app.report();

  // Start: the live workout page shows; Slide to Pause, Finish, Save.
  ASSERT_NO_FATAL_FAILURE(startTheChosenWorkout(app));
  ASSERT_TRUE(pauseFinishAndSave(app)) << app.report();

  // The congratulation comes instead of the after-session screen, with its Done and Share.
  ASSERT_TRUE(app.waitForControl("Share", "button")) << app.report();
  ASSERT_TRUE(app.waitForControl("Done", "button")) << app.report();
  EXPECT_EQ(app.screens().find("VXAfterSessionViewController"), std::string::npos) << app.screens();
  // The alert's buttons darken nothing below them: the Share button's face is white.
  {
    auto alert = app.grab();
    auto share = app.control("Share", "button");
    ASSERT_TRUE(alert && share);
    EXPECT_EQ(alert->at(static_cast<int>(share->centerX()), static_cast<int>(share->y) + 34),
              0xffffffu)
        << "the Share button of the alert";
  }

  // Share: the share screen asks the server for the plan session's text.
  ASSERT_TRUE(app.clickControl("Share", "button")) << app.report();
  ASSERT_TRUE(app.waitForScreen("VXShareViewController")) << app.report();
  ASSERT_TRUE(app.waitUntil([&] {
    return !server.requestsTo("/webapps/services/socialMedia/v2/trainingPlan").empty();
  })) << app.process().errors();
  // Close: once the share screen is gone, the after-session screen follows.
  ASSERT_TRUE(app.clickControl("Close", "bar-button")) << app.report();
  ASSERT_TRUE(app.waitForScreenGone("VXShareViewController")) << app.report();
  ASSERT_TRUE(doneThenCloseTheShareScreen(app)) << app.report();

  app.close();
  EXPECT_EQ(app.waitForExit(), 0) << app.process().errors();
  EXPECT_EQ(storedSessionCount(home), 4);
}

}  // namespace
}  // namespace kv::test
