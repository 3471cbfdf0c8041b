#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/navigation_controller.h"
#include "platform/ui/nib_registry.h"
#include "src/screens/training/vx_interval_overview_view_controller.h"
#include "src/screens/training/vx_select_a_run_view_controller.h"
#include "src/screens/training/vx_training_plans_view_controller.h"
#include "src/screens/training/vx_workout_overview_view_controller.h"
#include "src/screens/training/vx_workout_storyboards.h"
#include "src/screens/training/vx_workout_type_list_view_controller.h"
#include "src/screens/training/vx_workout_types_view_controller.h"
#include "src/uikit/cells/vx_label_cells.h"
#include "tests/src/screens/training/training_fixture.h"
#include "tests/support/idle_probe.h"

namespace kv::test {
namespace {

using platform::ui::IndexPath;
using Menu = VXWorkoutOverviewViewController;

class WorkoutMenuTest : public TrainingScreenTest {
 protected:
  void SetUp() override {
    TrainingScreenTest::SetUp();
    // Must come before showMenu(), which instantiates the menu from the workout storyboard.
    VXRegisterWorkoutScreens();
    token = std::make_unique<platform::ObserverToken>(
        platform::NotificationCenter::defaultCenter().addObserver(
            kNotifySessionStartParameterWorkoutSelected, nullptr,
            [this](const platform::Notification& n) {
              selections.push_back(notifications::userObject(n));
            }));
  }
  void TearDown() override {
    // Dropped before the base class takes the window down and runs the loop, so a post made during
    // that work is not recorded.
    token.reset();
    TrainingScreenTest::TearDown();
  }
  // The menu as the storyboard's first screen, pushed on the session setup stand-in.
  std::shared_ptr<Menu> showMenu() {
    auto menu = std::dynamic_pointer_cast<Menu>(
        platform::ui::Storyboard::storyboardWithName(kVXWorkoutStoryboardName)
            ->instantiateInitialViewController());
    EXPECT_TRUE(menu);
    showPushed(menu);
    return menu;
  }
  // Hides the base class's tapRow and, unlike it, does not scroll: the row must already be in
  // view. Six rows of 60 points take 360 of the window's 667, so they fit. Converting to a null
  // view gives window coordinates, which the synthesized touch needs.
  void tapRow(Menu& menu, int row) {
    auto table = menu.tableView();
    auto rect =
        table->convertRectToView(table->rectForRowAtIndexPath(IndexPath::forRow(row, 0)), nullptr);
    platform::ui::TouchSynthesizer(*window).tap({120, rect.origin.y + rect.size.height / 2});
    settle();
  }

  std::unique_ptr<platform::ObserverToken> token;
  // One entry for each post, in order. A null selection is an entry too, so the size tells
  // "cleared" from "nothing posted".
  std::vector<platform::Value> selections;
};

TEST_F(WorkoutMenuTest, SixEntriesInTheirOrder) {
  auto menu = showMenu();
  EXPECT_EQ(menu->screenName(), "workout_type_selection");
  EXPECT_EQ(menu->title(), "Workout Type");
  // Title and whether the row shows the disclosure icon. Only Basic has none, as it opens no
  // further screen.
  const std::vector<std::pair<std::string, bool>> rows = {{"Basic", false},
                                                          {"Workout Goal", true},
                                                          {"Challenge an Activity", true},
                                                          {"Interval Training", true},
                                                          {"Target Pace", true},
                                                          {"Training Plan", true}};
  ASSERT_EQ(menu->tableView()->numberOfRowsInSection(0), 6);
  for (int i = 0; i < 6; ++i) {
    auto cell = std::dynamic_pointer_cast<VXLabelCell>(
        menu->tableView()->cellForRowAtIndexPath(IndexPath::forRow(i, 0)));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->titleLabel()->text(), rows[static_cast<size_t>(i)].first);
    EXPECT_EQ(cell->showDisclosureIcon(), rows[static_cast<size_t>(i)].second) << i;
    EXPECT_EQ(menu->tableView()->rectForRowAtIndexPath(IndexPath::forRow(i, 0)).size.height, 60);
  }
  EXPECT_TRUE(matchesReference(picture(), kWorkoutPictures, "workout_menu_en.png", 6));
  expectSettles(clock, *window, 6);
}

TEST_F(WorkoutMenuTest, TheMenuInGerman) {
  // Set before the menu is created, so its texts are looked up in German; TearDown restores the
  // language.
  useGerman();
  showMenu();
  EXPECT_TRUE(matchesReference(picture(), kWorkoutPictures, "workout_menu_de.png", 6));
}

TEST_F(WorkoutMenuTest, BasicClearsTheChoiceAndGoesBackToTheSetup) {
  auto menu = showMenu();
  tapRow(*menu, 0);
  // Stops the test here if nothing was posted, since front() on an empty vector is undefined.
  ASSERT_EQ(selections.size(), 1u);
  EXPECT_TRUE(selections.front().isNull());
  EXPECT_EQ(navigation->topViewController(), setup);
}

TEST_F(WorkoutMenuTest, GoalAndTargetPaceOpenTheirScreens) {
  auto menu = showMenu();
  tapRow(*menu, 1);
  EXPECT_TRUE(
      std::dynamic_pointer_cast<VXWorkoutTypesViewController>(navigation->topViewController()));
  // Without this pop the next tap would land on the pushed screen instead of the menu.
  navigation->popViewControllerAnimated(false);
  settle();
  tapRow(*menu, 4);
  auto list =
      std::dynamic_pointer_cast<VXWorkoutTypeListViewController>(navigation->topViewController());
  ASSERT_TRUE(list);
  // The same list class takes its type from the menu, and the type is not the row index: row 4
  // gives 3.
  EXPECT_EQ(list->workoutType, 3);
  EXPECT_EQ(list->title(), "Target Pace");
  EXPECT_TRUE(selections.empty());
}

TEST_F(WorkoutMenuTest, GhostRunIntervalAndPlanEntriesOpenTheirListsToChoose) {
  auto menu = showMenu();
  tapRow(*menu, 2);
  EXPECT_TRUE(
      std::dynamic_pointer_cast<VXSelectARunViewController>(navigation->topViewController()));
  navigation->popViewControllerAnimated(false);
  settle();
  tapRow(*menu, 3);
  auto interval =
      std::dynamic_pointer_cast<VXIntervalOverviewViewController>(navigation->topViewController());
  ASSERT_TRUE(interval);
  // Context 0 is the list as an app section of its own; 1 shows it was opened from the session
  // setup to choose a workout.
  EXPECT_EQ(interval->contextType(), 1);
  navigation->popViewControllerAnimated(false);
  settle();
  tapRow(*menu, 5);
  auto plans =
      std::dynamic_pointer_cast<VXTrainingPlansViewController>(navigation->topViewController());
  ASSERT_TRUE(plans);
  EXPECT_EQ(plans->contextType(), 1);
  EXPECT_TRUE(selections.empty());
}

}  // namespace
}  // namespace kv::test
