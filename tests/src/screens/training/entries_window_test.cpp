// What the user enters on the workout screens of the built app's window is kept: interval edits
// however the editor is left (Back, Escape, the drawer, quitting), and own goal workouts of every
// kind beside the defaults. Every check reads the store after the app quit and started again.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/app_home.h"
#include "platform/secrets/secret_store.h"
#include "src/database/core/vx_database.h"
#include "src/database/core/vx_database_class.h"
#include "src/database/objects/vx_database_workout.h"
#include "src/workouts/vx_workout_helper.h"
#include "tests/support/app_window.h"
#include "tests/support/logged_in_window_test.h"
#include "tests/support/recording_secret_store.h"
#include "tests/support/store_query.h"
#include "tests/support/window_session_steps.h"
#include "tests/support/window_walkthrough.h"

namespace kv::test {
namespace {

// Own interval workouts named as given in the home's store, each of the four presets, or of the
// intervals `fill` adds to an empty one.
void addIntervalWorkouts(const std::filesystem::path& home,
                         const std::vector<std::string>& names,
                         const std::function<void(VXDatabaseWorkout&)>& fill = {}) {
  platform::secrets::SecretStore::setShared(std::make_shared<RecordingSecretStore>());
  platform::setAppHome(home.string());
  ASSERT_TRUE(VXDatabase::setupDatabaseStackWithDatabaseClasses(VXDatabaseClassesUsed()));
  std::int64_t order = 0;
  for (const auto& name : names) {
    auto workout = fill ? VXDatabaseWorkout::createIntervalWorkout()
                        : VXWorkoutHelper::createNewIntervalWorkoutWithPresets();
    ASSERT_TRUE(workout);
    if (fill) {
      workout->setMeasurementSystem(0);
      fill(*workout);
    }
    workout->setCustomTitle(name);
    workout->setSortOrder(order++);
    ASSERT_TRUE(workout->save());
  }
  VXDatabase::closeStores();
  platform::setAppHome({});
  platform::secrets::SecretStore::setShared(nullptr);
}

std::string quoted(const std::string& text) {
  return "'" + text + "'";
}

// How many intervals the stored workout of that title holds; -1 when there is no such workout.
int storedIntervals(const std::filesystem::path& home, const std::string& title) {
  auto count =
      queryStore(home, "VXDatabaseWorkout",
                 "SELECT (SELECT COUNT(*) FROM VXDatabaseWorkoutItem i WHERE i.workout = w.Z_PK) "
                 "FROM VXDatabaseWorkout w WHERE w.customTitle = " +
                     quoted(title));
  return count ? std::stoi(*count) : -1;
}

class EntriesWindowTest : public LoggedInWindowTest {};

// Two intervals added and the name lengthened in the edit mode, then the editor left each of the
// ways a user leaves it without Done: the store of the restarted app has the six intervals and
// the new name, and the list shows it.
TEST_F(EntriesWindowTest, IntervalEditsAreKeptHoweverTheEditorIsLeft) {
  // The drawer is no way out here: a pushed editor has no drawer button and takes no edge swipe.
  const std::vector<std::string> ways{"Back", "Escape", "Quit"};
  std::vector<std::string> names;
  for (const auto& way : ways)
    names.push_back("Leave by " + way);
  ASSERT_NO_FATAL_FAILURE(addIntervalWorkouts(home(), names));
  for (const auto& name : names)
    ASSERT_EQ(storedIntervals(home(), name), 4) << name;

  auto app = start();
  for (const auto& way : ways) {
    SCOPED_TRACE(way);
    const std::string name = "Leave by " + way;
    ASSERT_TRUE(openDrawerSection(*app, "Interval Training")) << app->report();
    ASSERT_TRUE(app->clickControl(name, "cell")) << app->report();
    ASSERT_TRUE(app->waitForScreen("VXIntervalDetailViewController")) << app->report();
    ASSERT_TRUE(app->clickControl("Edit", "bar-button")) << app->report();
    ASSERT_TRUE(app->clickControl("Add Interval at End")) << app->report();
    ASSERT_TRUE(app->clickControl("Add Interval at End")) << app->report();
    ASSERT_TRUE(app->clickControl(name, "text-field")) << app->report();
    app->key("End");
    app->type(" kept");
    ASSERT_TRUE(app->waitForControl(name + " kept", "text-field")) << app->report();
    if (way == "Back") {
      ASSERT_TRUE(app->clickControl("Back", "bar-button")) << app->report();
    } else if (way == "Escape") {
      app->key("Escape");
    } else {
      app->close();
      ASSERT_EQ(app->waitForExit(), 0) << app->process().errors();
      break;
    }
    ASSERT_TRUE(app->waitForScreenGone("VXIntervalDetailViewController")) << app->report();
  }

  app = start();
  ASSERT_TRUE(openDrawerSection(*app, "Interval Training")) << app->report();
  for (const auto& name : names) {
    EXPECT_EQ(storedIntervals(home(), name + " kept"), 6) << name;
    EXPECT_TRUE(app->control(name + " kept", "cell")) << app->report();
  }
  app->close();
  EXPECT_EQ(app->waitForExit(), 0) << app->process().errors();
}

// Intervals at the distance units' boundaries read in the unit a user expects, in the list of
// interval workouts and in a workout's editor: in miles, and in kilometres after the unit is
// switched in Settings and the app started again. A mile stored in single precision lies just
// under 5,280 ft; 999.6 m and 4999.6 m round to 1 km and 5 km.
TEST_F(EntriesWindowTest, IntervalDistancesAtTheUnitBoundariesReadInTheirUnit) {
  struct Interval {
    const char* workout;
    double metres;
    const char* imperial;
    const char* metric;
  };
  const Interval intervals[] = {{"One Mile", static_cast<double>(1609.344f), "1.0 mi", "1.6 km"},
                                {"One Kilometre", 999.6, "3,280 ft", "1.0 km"},
                                {"Five Kilometres", 4999.6, "3.1 mi", "5.0 km"}};
  for (const auto& interval : intervals)
    ASSERT_NO_FATAL_FAILURE(
        addIntervalWorkouts(home(), {interval.workout}, [&](VXDatabaseWorkout& w) {
          w.addWorkoutItem(VXDatabaseWorkoutItem::createDistanceWorkoutItem(interval.metres, 1));
        }));
  // The text of the list's row of that workout, or of the editor's interval.
  auto rowText = [](AppWindow& app, const std::string& title) {
    std::optional<ControlInfo> row = app.control(title, "cell");
    std::string text;
    for (const auto& c : app.controls())
      if (row && c.kind == "label" && c.y >= row->y && c.y < row->y + row->height)
        text += c.label + "|";
    return text;
  };
  // Every row in the list and the mile's interval in its editor, in the unit of `shown`.
  auto check = [&](AppWindow& app, const char* Interval::*shown, const std::string& picture) {
    ASSERT_TRUE(openDrawerSection(app, "Interval Training")) << app.report();
    ASSERT_TRUE(app.waitForControl(intervals[0].workout, "cell")) << app.report();
    for (const auto& interval : intervals)
      EXPECT_NE(rowText(app, interval.workout).find(std::string(interval.*shown) + "|"),
                std::string::npos)
          << interval.workout << " reads " << interval.*shown << ": " << app.report();
    keepWalkthroughPicture(app, "unit-boundaries-list-" + picture);
    ASSERT_TRUE(app.clickControl(intervals[0].workout, "cell")) << app.report();
    ASSERT_TRUE(app.waitForScreen("VXIntervalDetailViewController")) << app.report();
    ASSERT_TRUE(app.waitForRestOrLoop()) << app.report();
    EXPECT_NE(rowText(app, "Distance").find(std::string(intervals[0].*shown) + "|"),
              std::string::npos)
        << app.report();
    keepWalkthroughPicture(app, "unit-boundaries-editor-" + picture);
    app.key("Escape");
    ASSERT_TRUE(app.waitForScreenGone("VXIntervalDetailViewController")) << app.report();
  };

  auto app = start();
  ASSERT_NO_FATAL_FAILURE(check(*app, &Interval::imperial, "imperial"));
  ASSERT_TRUE(openDrawerSection(*app, "Settings")) << app->report();
  ASSERT_TRUE(app->clickControl("Units", "cell")) << app->report();
  ASSERT_TRUE(app->clickControl("km", "segmented")) << app->report();
  ASSERT_TRUE(app->waitForRestOrLoop()) << app->report();
  app->close();
  ASSERT_EQ(app->waitForExit(), 0) << app->process().errors();

  app = start();
  ASSERT_NO_FATAL_FAILURE(check(*app, &Interval::metric, "metric"));
  app->close();
  EXPECT_EQ(app->waitForExit(), 0) << app->process().errors();
}

// How many workouts of the goal kind the store holds that the user added (`own`), or that came
// with the app; and whether any own one was stored without its flag.
int storedGoals(const std::filesystem::path& home, std::int64_t kind, bool own) {
  auto count = queryStore(
      home, "VXDatabaseWorkout",
      "SELECT COUNT(*) FROM VXDatabaseWorkout WHERE workoutTypeEnum = " + std::to_string(kind) +
          " AND sessionObjectId IS NULL AND " + (own ? "isDefault = 0" : "isDefault = 1"));
  return count ? std::stoi(*count) : -1;
}
int unflaggedGoals(const std::filesystem::path& home) {
  auto count = queryStore(home, "VXDatabaseWorkout",
                          "SELECT COUNT(*) FROM VXDatabaseWorkout WHERE isDefault IS NULL");
  return count ? std::stoi(*count) : -1;
}

// The session setup (pulled down from the Activity page unless it shows) and its workout row,
// which shows the chosen workout: the workout menu.
bool openWorkoutMenu(AppWindow& app, const std::string& chosen) {
  if (!app.waitForRestOrLoop())
    return false;
  if (!app.control(chosen, "cell")) {
    app.drag(187, 250, 187, 620);
    if (!app.waitForRestOrLoop())
      return false;
  }
  return app.clickControl(chosen, "cell") && app.waitForScreen("VXWorkoutOverviewViewController") &&
         app.waitForRestOrLoop();
}

// Escape `times`, each once the screen has taken the last.
void escape(AppWindow& app, int times) {
  for (int i = 0; i < times; ++i) {
    app.key("Escape");
    app.waitForRestOrLoop();
  }
}

// A goal of every kind added with the plus, its wheel turned and Done: each stays listed as the
// user's own beside the app's defaults after a restart, stored as not a default; the distance goal
// chosen is the setup's workout.
TEST_F(EntriesWindowTest, OwnGoalWorkoutsOfEveryKindStayBesideTheDefaults) {
  struct Kind {
    const char* menuRow;  // on the goal chooser, or on the workout menu for the pace
    bool fromGoalChooser;
    std::int64_t type;
  };
  const Kind kinds[] = {{"Distance", true, 0},
                        {"Duration", true, 1},
                        {"Distance & Duration", true, 2},
                        {"Calories", true, 4},
                        {"Target Pace", false, 3}};
  auto app = start();
  std::vector<std::string> added;
  std::vector<std::string> defaults;
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.menuRow);
    ASSERT_TRUE(openWorkoutMenu(*app, "Basic Workout")) << app->report();
    if (kind.fromGoalChooser) {
      ASSERT_TRUE(app->clickControl("Workout Goal", "cell")) << app->report();
      ASSERT_TRUE(app->waitForScreen("VXWorkoutTypesViewController")) << app->report();
    }
    ASSERT_TRUE(app->clickControl(kind.menuRow, "cell")) << app->report();
    ASSERT_TRUE(app->waitForScreen("VXWorkoutTypeListViewController")) << app->report();
    ASSERT_TRUE(app->waitForRestOrLoop()) << app->report();
    // A default of the kind, listed before anything is added.
    std::vector<std::string> before;
    for (const auto& c : app->controls())
      if (c.kind == "cell")
        before.push_back(c.label);
    ASSERT_FALSE(before.empty()) << app->report();
    defaults.push_back(before.front());

    ASSERT_TRUE(app->clickControl("Add", "bar-button")) << app->report();
    ASSERT_TRUE(app->waitForControl("Done", "button")) << app->report();
    // Each picker of the row (two for distance and duration) has its first wheel turned on by
    // two notches of the mouse wheel at its left, where the wheel nearest is the first.
    std::vector<ControlInfo> pickers;
    for (const auto& c : app->controls())
      if (c.kind == "picker")
        pickers.push_back(c);
    ASSERT_FALSE(pickers.empty()) << app->report();
    for (const auto& wheels : pickers) {
      const double x = wheels.x + wheels.width / 6;
      app->scroll(x, wheels.centerY(), -2);
      ASSERT_TRUE(app->waitForRestOrLoop()) << app->report();
    }
    keepWalkthroughPicture(*app, std::string("own-goal-") + kind.menuRow);
    auto done = app->control("Done", "button");
    ASSERT_TRUE(done) << app->report();
    // The row being added is the cell the Done button sits in.
    std::string title;
    for (const auto& c : app->controls())
      if (c.kind == "cell" && c.y <= done->centerY() && done->centerY() <= c.y + c.height)
        title = c.label;
    ASSERT_FALSE(title.empty()) << app->report();
    EXPECT_EQ(title.find("0.00"), std::string::npos) << "the wheel turned: " << app->report();
    ASSERT_TRUE(app->clickControl("Done", "button")) << app->report();
    ASSERT_TRUE(app->waitUntil([&] {
      return app->waitForRestOrLoop() && !app->control("Done", "button");
    })) << app->report();
    ASSERT_TRUE(app->control(title, "cell")) << "the own goal stays listed: " << app->report();
    added.push_back(title);
    if (kind.type == 0) {
      // Chosen: the setup shows it in its workout row; Basic clears it again.
      ASSERT_TRUE(app->clickControl(title, "cell")) << app->report();
      ASSERT_TRUE(app->waitForScreenGone("VXWorkoutTypeListViewController")) << app->report();
      ASSERT_TRUE(openWorkoutMenu(*app, title)) << app->report();
      ASSERT_TRUE(app->clickControl("Basic", "cell")) << app->report();
    } else {
      escape(*app, kind.fromGoalChooser ? 3 : 2);
    }
    ASSERT_TRUE(app->waitForScreenGone("VXWorkoutOverviewViewController")) << app->report();
    ASSERT_TRUE(app->waitForControl("Basic Workout", "cell")) << app->report();
  }
  app->close();
  ASSERT_EQ(app->waitForExit(), 0) << app->process().errors();

  app = start();
  EXPECT_EQ(unflaggedGoals(home()), 0);
  for (size_t i = 0; i < std::size(kinds); ++i) {
    const auto& kind = kinds[i];
    SCOPED_TRACE(kind.menuRow);
    EXPECT_EQ(storedGoals(home(), kind.type, true), 1);
    EXPECT_GT(storedGoals(home(), kind.type, false), 0);
    ASSERT_TRUE(openWorkoutMenu(*app, "Basic Workout")) << app->report();
    if (kind.fromGoalChooser) {
      ASSERT_TRUE(app->clickControl("Workout Goal", "cell")) << app->report();
    }
    ASSERT_TRUE(app->clickControl(kind.menuRow, "cell")) << app->report();
    ASSERT_TRUE(app->waitForScreen("VXWorkoutTypeListViewController")) << app->report();
    ASSERT_TRUE(app->waitForRestOrLoop()) << app->report();
    EXPECT_TRUE(app->control(added[i], "cell")) << "own: " << app->report();
    EXPECT_TRUE(app->control(defaults[i], "cell")) << "default: " << app->report();
    escape(*app, kind.fromGoalChooser ? 3 : 2);
    ASSERT_TRUE(app->waitForScreenGone("VXWorkoutOverviewViewController")) << app->report();
  }
  app->close();
  EXPECT_EQ(app->waitForExit(), 0) << app->process().errors();
}

}  // namespace
}  // namespace kv::test
