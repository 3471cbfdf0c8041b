/*
 * Checks the screens on which a workout goal is chosen, added and deleted: the chooser of goal
 * types and the list of workouts of one type. The list shows the user's own workouts in a section
 * above the defaults, and a new one is set up in place, with a picker row below it, until Done.
 * The cases drive the screens by synthesized touches or by calling the list's methods directly,
 * then compare three things: the table, the list's own array and what the store holds. Choosing a
 * workout is observed through a notification that carries its object id.
 */
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/navigation_controller.h"
#include "platform/ui/nib_registry.h"
#include "src/screens/training/vx_session_setup_rows.h"
#include "src/screens/training/vx_workout_overview_view_controller.h"
#include "src/screens/training/vx_workout_storyboards.h"
#include "src/screens/training/vx_workout_type_list_view_controller.h"
#include "src/screens/training/vx_workout_types_view_controller.h"
#include "src/uikit/cells/vx_label_cells.h"
#include "src/uikit/pickers/vx_distance_pace_pickers.h"
#include "src/uikit/pickers/vx_duration_picker_view.h"
#include "src/uikit/pickers/vx_picker_cells.h"
#include "src/workouts/vx_workout_helper.h"
#include "tests/src/screens/training/training_fixture.h"
#include "tests/support/idle_probe.h"

namespace kv::test {
namespace {

using platform::ui::IndexPath;
using List = VXWorkoutTypeListViewController;

class GoalScreensTest : public TrainingScreenTest {
 protected:
  // Scenes are registered here because the chooser's case creates its screen by storyboard name,
  // and the list's rows lead back to the setup screen. The observer is added last and records ids
  // for as long as its token lives.
  void SetUp() override {
    TrainingScreenTest::SetUp();
    VXRegisterWorkoutScreens();
    selections = std::make_unique<platform::ObserverToken>(
        platform::NotificationCenter::defaultCenter().addObserver(
            kNotifySessionStartParameterWorkoutSelected, nullptr,
            [this](const platform::Notification& n) {
              chosen.push_back(notifications::userObject(n).stringValue());
            }));
  }
  // The token goes first: its callback captures this fixture and must not run while the base class
  // is taken down.
  void TearDown() override {
    selections.reset();
    TrainingScreenTest::TearDown();
  }
  // The type is set before the screen is pushed, since the list picks its workouts, screen name
  // and picker by it.
  std::shared_ptr<List> showList(std::int64_t type) {
    auto list = std::make_shared<List>();
    list->workoutType = type;
    showPushed(list);
    return list;
  }
  // Writes the flag explicitly and saves, so the workout is surely own or default. Whatever a case
  // changes on the returned object afterwards needs another save.
  std::shared_ptr<VXDatabaseWorkout> stored(std::shared_ptr<VXDatabaseWorkout> w,
                                            bool isDefault = false) {
    w->setIsDefault(isDefault);
    EXPECT_TRUE(w->save());
    return w;
  }
  // Reads the texts from the cells as the table builds them. A row that is no label cell, or has
  // no title label, gives an empty string, so the result has one entry per row.
  static std::vector<std::string> titles(List& list, int section) {
    std::vector<std::string> out;
    auto table = list.tableView();
    for (int row = 0; row < table->numberOfRowsInSection(section); ++row) {
      auto cell = std::dynamic_pointer_cast<VXLabelCell>(
          table->cellForRowAtIndexPath(IndexPath::forRow(row, section)));
      out.push_back(cell && cell->titleLabel() ? cell->titleLabel()->text() : "");
    }
    return out;
  }
  // Counts in the store, not in the list, so it shows whether a workout was really saved or
  // removed. A failed search counts as zero.
  static size_t storedCount(std::int64_t type, bool isDefault = false) {
    auto found = VXDatabaseWorkout::findAll();
    size_t n = 0;
    // The conditional yields a temporary vector, which the range-for keeps alive until the loop
    // ends.
    for (const auto& w : found ? *found : std::vector<std::shared_ptr<VXDatabaseWorkout>>{})
      if (w->workoutType() == type && w->isDefault() == isDefault)
        ++n;
    return n;
  }
  // Taps 40 points in from the row's left edge at half its height, in window coordinates, and lets
  // the screen settle so that the caller can check the outcome at once.
  void tapRow(List& list, IndexPath p) {
    auto table = list.tableView();
    auto rect = table->convertRectToView(table->rectForRowAtIndexPath(p), nullptr);
    platform::ui::TouchSynthesizer(*window).tap(
        {rect.origin.x + 40, rect.origin.y + rect.size.height / 2});
    settle();
  }

  std::unique_ptr<platform::ObserverToken> selections;
  std::vector<std::string> chosen;
};

TEST_F(GoalScreensTest, TheChooserOpensTheListOfTheTappedType) {
  auto chooser = std::dynamic_pointer_cast<VXWorkoutTypesViewController>(
      platform::ui::Storyboard::storyboardWithName(kVXWorkoutStoryboardName)
          ->instantiateViewControllerWithIdentifier(VXWorkoutTypesViewController::kSceneName));
  ASSERT_TRUE(chooser);
  showPushed(chooser);
  EXPECT_EQ(chooser->screenName(), "workout_goal_selection");
  EXPECT_EQ(chooser->title(), "Workout Goal");
  // The rows do not follow the type numbers: row 0 opens type 2 and row 1 type 0. The table ties
  // each row to its type.
  struct Case {
    int row;
    const char* title;
    std::int64_t type;
  } cases[] = {
      {0, "Distance & Duration", 2}, {1, "Distance", 0}, {2, "Duration", 1}, {3, "Calories", 4}};
  for (const auto& c : cases) {
    auto cell = std::dynamic_pointer_cast<VXLabelCell>(
        chooser->tableView()->cellForRowAtIndexPath(IndexPath::forRow(c.row, 0)));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->titleLabel()->text(), c.title);
    EXPECT_EQ(chooser->tableView()->rectForRowAtIndexPath(IndexPath::forRow(c.row, 0)).size.height,
              VXSessionSetupRowHeight());
  }
  EXPECT_TRUE(matchesReference(picture(), kWorkoutPictures, "goal_chooser_en.png", 6));
  expectSettles(clock, *window, 6);
  for (const auto& c : cases) {
    auto table = chooser->tableView();
    auto rect = table->convertRectToView(table->rectForRowAtIndexPath(IndexPath::forRow(c.row, 0)),
                                         nullptr);
    platform::ui::TouchSynthesizer(*window).tap({100, rect.origin.y + rect.size.height / 2});
    settle();
    // The list is the third controller, on top of the chooser and the screen beneath it. Popping
    // it at the end of each pass brings the stack back to two for the next tap.
    ASSERT_EQ(navigation->viewControllers().size(), 3u) << c.title;
    auto list = std::dynamic_pointer_cast<List>(navigation->topViewController());
    ASSERT_TRUE(list) << c.title;
    EXPECT_EQ(list->workoutType, c.type) << c.title;
    navigation->popViewControllerAnimated(false);
    settle();
  }
}

TEST_F(GoalScreensTest, TheChooserInGerman) {
  useGerman();
  auto chooser = std::make_shared<VXWorkoutTypesViewController>();
  showPushed(chooser);
  EXPECT_TRUE(matchesReference(picture(), kWorkoutPictures, "goal_chooser_de.png", 6));
}

TEST_F(GoalScreensTest, OwnWorkoutsOfTheUnitSystemAboveTheDefaults) {
  stored(VXDatabaseWorkout::createDistanceWorkout(21097.5), true);
  stored(VXDatabaseWorkout::createDistanceWorkout(5000), true);
  auto own = stored(VXDatabaseWorkout::createDistanceWorkout(7000));
  // Saved first but sorted second: with 2 here and 1 on the 3 km workout, the list must follow the
  // sort order and not the order of saving.
  own->setSortOrder(2);
  ASSERT_TRUE(own->save());
  // 8,046.72 m is five miles. With measurement system 2 it must be missing from the list, while
  // the workout with system 1 and the one given no system here are both shown.
  auto imperial = stored(VXDatabaseWorkout::createDistanceWorkout(8046.72));
  imperial->setMeasurementSystem(2);
  ASSERT_TRUE(imperial->save());
  auto metric = stored(VXDatabaseWorkout::createDistanceWorkout(3000));
  metric->setMeasurementSystem(1);
  metric->setSortOrder(1);
  ASSERT_TRUE(metric->save());
  stored(VXDatabaseWorkout::createDurationWorkout(600000));  // another type
  auto list = showList(0);
  EXPECT_EQ(list->screenName(), "workout_list_distance");
  ASSERT_EQ(list->tableView()->numberOfSections(), 2);
  EXPECT_EQ(titles(*list, 0), (std::vector<std::string>{"3.00 km", "7.00 km"}));
  EXPECT_EQ(titles(*list, 1).size(), 2u);
  // Own rows can be deleted, default rows cannot.
  EXPECT_TRUE(list->tableViewCanEditRowAtIndexPath(*list->tableView(), IndexPath::forRow(0, 0)));
  EXPECT_FALSE(list->tableViewCanEditRowAtIndexPath(*list->tableView(), IndexPath::forRow(0, 1)));
  // Choosing a row selects it for the next session and goes back to the setup.
  tapRow(*list, IndexPath::forRow(1, 0));
  // Row 1 of section 0 is the 7 km workout, as its sort order puts it after the 3 km one.
  EXPECT_EQ(chosen, std::vector<std::string>{own->objectId()});
  EXPECT_EQ(navigation->topViewController(), setup);
}

TEST_F(GoalScreensTest, AddingSetsUpANewWorkoutWithAnInlinePicker) {
  stored(VXDatabaseWorkout::createDistanceWorkout(5000), true);
  auto list = showList(0);
  auto table = list->tableView();
  // Without own workouts their section does not exist, so the defaults are section 0 until
  // something is added.
  ASSERT_EQ(table->numberOfSections(), 1);
  list->navigationItem()->rightBarButtonItem()->sendAction();
  settle();
  EXPECT_TRUE(list->addingWorkout);
  EXPECT_FALSE(list->navigationItem()->rightBarButtonItem()->enabled);
  ASSERT_EQ(table->numberOfSections(), 2);
  // The new workout and, right below it, its picker.
  ASSERT_EQ(table->numberOfRowsInSection(0), 2);
  EXPECT_EQ(table->rectForRowAtIndexPath(IndexPath::forRow(1, 0)).size.height, 162);
  auto pickerCell = std::dynamic_pointer_cast<VXDistancePickerCell>(
      table->cellForRowAtIndexPath(IndexPath::forRow(1, 0)));
  ASSERT_TRUE(pickerCell);
  EXPECT_EQ(pickerCell->pickerView()->maxValue(), 300000);
  ASSERT_TRUE(list->doneButton);
  EXPECT_GE(list->doneButton->frame().size.width, 76);
  EXPECT_EQ(list->doneButton->frame().size.height, 30);
  EXPECT_TRUE(matchesReference(picture(), kWorkoutPictures, "goal_list_adding_en.png", 6));
  // Picking writes the value, the row's texts follow and the store has it.
  list->pickerViewDidChangeCurrentValue(*pickerCell->pickerView(), 10000, 0);
  // The new workout is appended to the array, so it is the last one. The picker's callback was
  // called directly above; no wheel is turned in this case.
  auto added = list->ownWorkoutsArray->back();
  EXPECT_EQ(added->firstWorkoutItem()->value(), 10000);
  EXPECT_EQ(list->currentlyEditedTitleLabel.lock()->text(), "10.00 km");
  // Already stored before Done is tapped. That is why leaving early or a crash can leave a workout
  // in the store that has to be cleared away.
  EXPECT_EQ(storedCount(0), 1u);
  platform::ui::TouchSynthesizer(*window).tap(
      list->doneButton->convertPointToView({10, 10}, nullptr));
  settle();
  EXPECT_FALSE(list->addingWorkout);
  EXPECT_EQ(table->numberOfRowsInSection(0), 1);
  // The list still holds the button object after Done; being off the screen shows in its missing
  // superview.
  EXPECT_FALSE(list->doneButton->superview());
  EXPECT_EQ(storedCount(0), 1u);
}

TEST_F(GoalScreensTest, DoneAtOnceKeepsOnlyWorkoutsAboveZero) {
  // What decides is the starting value: distance, duration and their combination start at zero and
  // are dropped, while calories start at 10 and pace at 200.0.
  struct Case {
    std::int64_t type;
    bool kept;
  } cases[] = {{0, false}, {1, false}, {2, false}, {3, true}, {4, true}};
  for (const auto& c : cases) {
    auto list = showList(c.type);
    list->addWorkout();
    settle();
    list->doneButtonTapped();
    settle();
    EXPECT_EQ(storedCount(c.type), c.kept ? 1u : 0u) << c.type;
    // The defaults' section counts even when it has no rows, so a dropped workout leaves one
    // section and a kept one makes two.
    EXPECT_EQ(list->tableView()->numberOfSections(), c.kept ? 2 : 1) << c.type;
  }
  auto calories = VXDatabaseWorkout::findAllByProperty("workoutTypeEnum", platform::Value(4));
  ASSERT_TRUE(calories && calories->size() == 1);
  EXPECT_EQ(calories->front()->firstWorkoutItem()->value(), 10);
}

TEST_F(GoalScreensTest, ADistanceWithoutADurationIsAZeroWorkout) {
  auto list = showList(2);
  list->addWorkout();
  settle();
  auto table = list->tableView();
  auto cell = std::dynamic_pointer_cast<VXDistanceAndDurationCell>(
      table->cellForRowAtIndexPath(IndexPath::forRow(1, 0)));
  ASSERT_TRUE(cell);
  auto both = cell->typedPickerView();
  // The combined picker holds two pickers that report to the same method, and the list tells them
  // apart by the object passed in. The duration is left at zero, so the workout is still
  // incomplete.
  list->pickerViewDidChangeCurrentValue(*both->distancePicker(), 5000, 0);
  // Leaving the screen while adding ends it and removes the half-set workout.
  navigation->popViewControllerAnimated(false);
  settle();
  EXPECT_EQ(storedCount(2), 0u);
  // With a duration too, it stays.
  list = showList(2);
  list->addWorkout();
  settle();
  cell = std::dynamic_pointer_cast<VXDistanceAndDurationCell>(
      list->tableView()->cellForRowAtIndexPath(IndexPath::forRow(1, 0)));
  list->pickerViewDidChangeCurrentValue(*cell->typedPickerView()->distancePicker(), 5000, 0);
  list->pickerViewDidChangeCurrentValue(*cell->typedPickerView()->durationPicker(), 1800000, 0);
  list->doneButtonTapped();
  settle();
  EXPECT_EQ(storedCount(2), 1u);
  auto item = list->ownWorkoutsArray->front()->firstWorkoutItem();
  // The duration is held as a constraint on the workout item, with both bounds equal: 1,800,000 ms
  // is 30 minutes, exactly what was picked.
  EXPECT_EQ(item->anyConstraint()->minValue(), 1800000);
  EXPECT_EQ(item->anyConstraint()->maxValue(), 1800000);
}

TEST_F(GoalScreensTest, ZeroWorkoutsLeftByACrashGoWhenTheListLoads) {
  // Stored directly with a distance of zero, the state a workout has when the app ends between the
  // plus and Done.
  stored(VXDatabaseWorkout::createDistanceWorkout(0));
  auto kept = stored(VXDatabaseWorkout::createDistanceWorkout(4000));
  auto list = showList(0);
  // The zero workout is removed from the store on loading, not merely hidden from the list.
  EXPECT_EQ(storedCount(0), 1u);
  EXPECT_EQ(titles(*list, 0), std::vector<std::string>{"4.00 km"});
  // Compares pointers: the list has to hold the same object the test saved, not a second copy of
  // it.
  EXPECT_EQ(list->ownWorkoutsArray->front(), kept);
}

TEST_F(GoalScreensTest, DeletingOwnWorkouts) {
  stored(VXDatabaseWorkout::createDistanceWorkout(5000), true);
  stored(VXDatabaseWorkout::createDistanceWorkout(4000));
  auto list = showList(0);
  auto table = list->tableView();
  // Deleting the row being set up ends adding first.
  list->addWorkout();
  settle();
  // Row 0 is the 4 km workout, row 1 the new one and row 2 its picker. Deleting row 1 must take
  // the picker away too, which leaves one row.
  list->tableViewCommitEditingStyleForRowAtIndexPath(
      *table, platform::ui::TableViewCellEditingStyle::Delete, IndexPath::forRow(1, 0));
  settle();
  EXPECT_FALSE(list->addingWorkout);
  EXPECT_EQ(table->numberOfRowsInSection(0), 1);
  list->tableViewCommitEditingStyleForRowAtIndexPath(
      *table, platform::ui::TableViewCellEditingStyle::Delete, IndexPath::forRow(0, 0));
  settle();
  // With the last own workout gone its section goes too, and the defaults move up to section 0.
  // The same index path used below therefore now means a default row.
  EXPECT_EQ(table->numberOfSections(), 1);
  EXPECT_EQ(storedCount(0), 0u);
  // Default rows are not deleted.
  list->tableViewCommitEditingStyleForRowAtIndexPath(
      *table, platform::ui::TableViewCellEditingStyle::Delete, IndexPath::forRow(0, 0));
  settle();
  EXPECT_EQ(storedCount(0, true), 1u);
}

TEST_F(GoalScreensTest, PacePickerSpansFiveSecondsToAnHourPerUnit) {
  struct Case {
    bool metric;
    // Speeds in metres per second, unit length over time: 1,000 m in 5 s is 200 and 1,609.344 m in
    // 5 s is 321.8688. The slow end is 3,595 s, or 59:55: 1,000 / 3,595 gives 0.278 and the mile
    // 0.448.
    double fastest, slowest;
  } cases[] = {{true, 200.0, 0.27816411682892905}, {false, 321.8688, 0.447661752433936}};
  for (const auto& c : cases) {
    VXSettings::settings()->set(settings::isMetric, c.metric);
    auto list = showList(3);
    list->addWorkout();
    settle();
    auto cell =
        std::dynamic_pointer_cast<VXPacePickerCell>(list->tableView()->cellForRowAtIndexPath(
            IndexPath::forRow(static_cast<int>(list->ownWorkoutsArray->size()), 0)));
    ASSERT_TRUE(cell);
    EXPECT_DOUBLE_EQ(cell->pickerView()->minValue(), c.fastest);
    EXPECT_DOUBLE_EQ(cell->pickerView()->maxValue(), c.slowest);
    // The starting value is 200.0 in both units, although the fastest pace offered in miles is
    // higher.
    EXPECT_EQ(list->ownWorkoutsArray->back()->firstWorkoutItem()->value(), 200.0);
    list->doneButtonTapped();
    settle();
  }
}

// Each kind of goal, added with the plus, its picker turned and Done: the own workout is listed
// again after the app has started anew, above the default one, which stays a default.
TEST_F(GoalScreensTest, OwnGoalsOfEveryKindAreListedAfterARestart) {
  // `turn` moves the wheels as a user would, by row and then component. A null title means that
  // the text is not fixed here; it is still compared with itself after the restart.
  struct Case {
    std::int64_t type;
    std::function<void(VXBasePickerView&)> turn;
    const char* title;
  } cases[] = {
      {0, [](VXBasePickerView& p) { p.pickerView()->userSelectRow(7, 0); }, "7.00 km"},
      {1, [](VXBasePickerView& p) { p.pickerView()->userSelectRow(1, 0); }, "01:00:00"},
      {2,
       [](VXBasePickerView& p) {
         // A cast to a reference throws when the cell holds another kind of picker, so a wrong
         // picker fails the test at this point.
         auto& both = dynamic_cast<VXDistanceAndDurationPicker&>(p);
         both.distancePicker()->pickerView()->userSelectRow(7, 0);
         both.durationPicker()->pickerView()->userSelectRow(1, 0);
       },
       "7.0 km in 01:00:00"},
      {3, [](VXBasePickerView& p) { p.pickerView()->userSelectRow(5, 0); }, nullptr},
      {4, [](VXBasePickerView& p) { p.pickerView()->userSelectRow(30, 0); }, nullptr},
  };
  // One default per type, so that each list has both sections. Pace takes 3.0 because its value is
  // a speed; the other types take 600.
  for (const auto& c : cases)
    stored(VXDatabaseWorkout::createWorkoutForType(c.type, c.type == 3 ? 3.0 : 600), true);
  std::vector<std::string> added;
  for (const auto& c : cases) {
    auto list = showList(c.type);
    tapBarItem(list->navigationItem()->rightBarButtonItem());
    ASSERT_TRUE(list->addingWorkout) << c.type;
    auto table = list->tableView();
    // Row 1 is the picker, because no own workout of this type exists yet and the new one takes
    // row 0.
    auto cell = std::dynamic_pointer_cast<VXBasePickerCell>(
        table->cellForRowAtIndexPath(IndexPath::forRow(1, 0)));
    ASSERT_TRUE(cell && cell->pickerView()) << c.type;
    c.turn(*cell->pickerView());
    platform::ui::TouchSynthesizer(*window).tap(
        list->doneButton->convertPointToView({10, 10}, nullptr));
    settle();
    // Stops the case before front() is called on an empty list.
    ASSERT_EQ(titles(*list, 0).size(), 1u) << c.type;
    added.push_back(titles(*list, 0).front());
    if (c.title) {
      EXPECT_EQ(added.back(), c.title) << c.type;
    }
    tapBack();
  }
  restartApp();
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    auto list = showList(c.type);
    // Both sections must be back from the store alone: one own title, equal to the text seen
    // before the restart, and one default.
    ASSERT_EQ(list->tableView()->numberOfSections(), 2) << c.type;
    EXPECT_EQ(titles(*list, 0), std::vector<std::string>{added[i]}) << c.type;
    EXPECT_EQ(titles(*list, 1).size(), 1u) << c.type;
    EXPECT_EQ(storedCount(c.type, false), 1u) << c.type;
    EXPECT_EQ(storedCount(c.type, true), 1u) << c.type;
    tapBack();
  }
}

// A workout stored while the flag had no default holds nil there; it is the user's own.
TEST_F(GoalScreensTest, AGoalStoredWithoutTheDefaultFlagIsOwn) {
  auto old = VXDatabaseWorkout::createDistanceWorkout(11265.4);
  // Writes an empty value over the flag and saves directly; stored() would set the flag to false
  // and lose the state being tested.
  ASSERT_TRUE(old->setValue("isDefault", platform::Value()));
  ASSERT_TRUE(old->save());
  auto list = showList(0);
  EXPECT_EQ(titles(*list, 0), std::vector<std::string>{"11.27 km"});
}

TEST_F(GoalScreensTest, TheListWhileAddingInGerman) {
  useGerman();
  stored(VXDatabaseWorkout::createDistanceWorkout(5000), true);
  auto list = showList(0);
  list->addWorkout();
  settle();
  ASSERT_TRUE(list->doneButton);
  EXPECT_EQ(list->doneButton->titleLabel()->text(), "Fertig");
  // The same minimum width as for the English button, whatever the length of the translated word.
  EXPECT_GE(list->doneButton->frame().size.width, 76);
  EXPECT_TRUE(matchesReference(picture(), kWorkoutPictures, "goal_list_adding_de.png", 6));
}

}  // namespace
}  // namespace kv::test
