/*
 * Drives the live workout page through a session's progress and its notifications, then compares
 * labels, bar widths, colours and pictures with fixed expectations. A test saves a workout, offers
 * it through the start handler or starts a session with it, and builds the page. While a session
 * runs, the test writes into the shared progress object and posts the progress notification, on
 * which the page reads the values back. The done notification brings the finished texts instead.
 * The session clock has to be held before progress is written, since a tick could replace the
 * written numbers.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "src/database/objects/vx_database_training_plan.h"
#include "src/screens/training/vx_interval_workout_visualization_view_controller.h"
#include "src/screens/training/vx_workout_visualization_view_controller.h"
#include "tests/src/screens/training/training_fixture.h"
#include "tests/support/idle_probe.h"

namespace kv::test {
namespace {

using platform::graphics::Rect;
using Page = VXWorkoutVisualizationViewController;

// Builds on the window, module, start handler and clock of TrainingScreenTest. A call of showPage
// replaces the host, so a test that changes the language asks for a new page rather than reusing
// the one whose texts are already set.
class LivePageTest : public TrainingScreenTest {
 protected:
  // The page in a 375 × 320 tab of a shown host, as the live session screen holds it.
  std::shared_ptr<Page> showPage() {
    // The host receives the page's view and no link to its controller, so a test holds on to the
    // returned pointer for as long as it works with the page.
    host = std::make_shared<platform::ui::ViewController>();
    host->view()->setBackgroundColor(platform::graphics::Color::whiteColor());
    show(host);
    auto page = std::make_shared<Page>();
    page->view()->setFrame(Rect(0, 0, 375, 320));
    host->view()->addSubview(page->view());
    // Layout comes before the update because bar widths and marker positions are fractions of the
    // page's 375 points.
    window->layoutIfNeeded();
    page->updateView();
    return page;
  }
  // A session with the workout whose one-second clock is held, so the progress stays as the
  // test writes it.
  void runWith(const std::shared_ptr<VXDatabaseWorkout>& workout) {
    startWith(workout);
    // Held straight after the start, before the clock can write over the progress a test is about
    // to set.
    module->enableDurationTimer(false);
  }
  void postProgress() {
    notifications::postNotificationName(kNotifyVXWorkoutModuleWorkoutProgressChanged);
    // The main loop is drained so that whatever the page queued in answer to the notification is
    // done before the test looks at it.
    platform::RunLoop::main().runUntilIdle();
  }
  // Animations run out without the session clock (held) moving anything.
  void finishAnimations() { settle(2); }
  bool looksAs(Page& page, const std::string& name) {
    // The picture has to show the final colours and widths, not a frame from the middle of a fade.
    finishAnimations();
    auto result = looksLike(*page.view(), kWorkoutPictures, name, 6, 2);
    // A mismatch is recorded without ending the test, so a failed English picture does not keep
    // the German one from being compared.
    EXPECT_TRUE(result) << name;
    return result;
  }
  std::shared_ptr<VXStyleSheet> sheet() { return VXStyleSheet::globalStyleSheet(); }

  std::shared_ptr<platform::ui::ViewController> host;
};

TEST_F(LivePageTest, BeforeTheStartAGoalShowsItsWholeTarget) {
  auto workout = VXDatabaseWorkout::createDistanceWorkout(5000);
  ASSERT_TRUE(workout->save());
  // The workout is offered for the start but not started, so the page has no progress to show: the
  // bar stays at 0 and the upper label holds the full 5000 m as 5.00.
  startHandler->selected = workout;
  auto page = showPage();
  EXPECT_EQ(page->goalLabel->text(), "Goal");
  EXPECT_EQ(page->upperLabel->text(), "5.00");
  EXPECT_EQ(page->lowerLabel->text(), "Distance Goal 5.00 km");
  EXPECT_EQ(page->firstProgressBarWidthConstraint->constant(), 0);
  // A single goal needs one bar, so the second container collapses to height 0. With a distance
  // and time goal it takes 90 points.
  EXPECT_EQ(page->secondProgressContainerHeightConstraint->constant(), 0);
  EXPECT_TRUE(page->paceIndicatorContainerView->isHidden());
  EXPECT_TRUE(page->intervalVisualizationContainer->isHidden());
  EXPECT_EQ(page->view()->backgroundColor(), sheet()->colorBlueDark());
  looksAs(*page, "live_goal_before_start_en.png");
  expectSettles(clock, *window, 4);

  // The switch comes before the new page is built, so the labels are made with German words and
  // the decimal comma.
  useGerman();
  page = showPage();
  EXPECT_EQ(page->lowerLabel->text(), "Distanzziel 5,00 km");
  looksAs(*page, "live_goal_before_start_de.png");
}

TEST_F(LivePageTest, NoWorkoutChangesNothing) {
  auto page = showPage();
  EXPECT_EQ(page->upperLabel->text(), "");
  // 0 is the remembered type as long as no workout layout has been set up, and the page colour has
  // no value yet either.
  EXPECT_EQ(page->previousWorkoutType(), 0);
  EXPECT_FALSE(page->currentPageColor());
}

// The page takes the bar from userProgress and the upper label from currentRemainingValue, so the
// test sets both. Half of 375 points gives 187.5 and a quarter 93.75. The calorie case stands at
// 130 %, which would be 487.5 points, and is capped at the full 375. Remaining time is in
// milliseconds: 1350000 is 22:30.
TEST_F(LivePageTest, GoalLayoutsShowRemainingAmountAndCappedBar) {
  struct Case {
    const char* what;
    std::shared_ptr<VXDatabaseWorkout> workout;
    float progress;
    float remaining;
    const char* upper;
    const char* lower;
    double barWidth;
  } cases[] = {
      {"distance", VXDatabaseWorkout::createDistanceWorkout(5000), 0.5f, 2500, "2.50",
       "Distance Goal 5.00 km", 187.5},
      {"duration", VXDatabaseWorkout::createDurationWorkout(1800000), 0.25f, 1350000, "22:30",
       "Time Goal 30:00", 93.75},
      {"calories", VXDatabaseWorkout::createCaloriesWorkout(400), 1.3f, 0, "0", "Calorie Goal 400",
       375},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(c.workout->save());
    runWith(c.workout);
    auto page = showPage();
    progress()->userProgress = c.progress;
    progress()->currentRemainingValue = c.remaining;
    postProgress();
    EXPECT_EQ(page->upperLabel->text(), c.upper) << c.what;
    EXPECT_EQ(page->lowerLabel->text(), c.lower) << c.what;
    EXPECT_DOUBLE_EQ(page->firstProgressBarWidthConstraint->constant(), c.barWidth) << c.what;
    // The session is stopped and deleted, and the loop drained, so that the next case starts its
    // own session without leftovers of this one.
    module->stopSession();
    module->deleteSession();
    platform::RunLoop::main().runUntilIdle();
  }
}

TEST_F(LivePageTest, PaceMarkerAndColourFollowTheDeviation) {
  auto workout = VXDatabaseWorkout::createPaceWorkoutWithSpeed(1000.0 / 300);  // 5:00 /km
  ASSERT_TRUE(workout->save());
  runWith(workout);
  auto page = showPage();
  EXPECT_EQ(page->lowerLabel->text(), "Target Pace 05:00 min/km");
  // Zones of 75, a marker of 8 on a page of 375: the marker's leading edge at 183.5 is centred.
  struct Case {
    float deviation;
    std::optional<platform::graphics::Color> (VXStyleSheetCommon::*color)() const;
    double leading;
  } cases[] = {
      {-0.04f, &VXStyleSheetCommon::colorGreen, 183.5 - 30},
      {-0.05f, &VXStyleSheetCommon::colorOrange, 183.5 - 37.5},
      {0.15f, &VXStyleSheetCommon::colorRed, 183.5 + 150},
      {-0.25f, &VXStyleSheetCommon::colorRed, -2},  // a quarter of the marker beyond the left
      {0.25f, &VXStyleSheetCommon::colorRed, 369},  // and beyond the right edge
      {1.0f, &VXStyleSheetCommon::colorRed, 369},   // twice the target speed: at the edge too
      {0.0f, &VXStyleSheetCommon::colorGreen, 183.5},
  };
  for (const auto& c : cases) {
    progress()->userProgress = 1 + c.deviation;
    postProgress();
    // The tolerance absorbs the rounding of 1 plus the deviation in float.
    EXPECT_NEAR(page->paceIndicatorViewLeadingSpaceConstraint->constant(), c.leading, 0.01)
        << c.deviation;
    // The table holds pointers to the style sheet's getters, so the colour is fetched at the
    // comparison and not when the table is built.
    EXPECT_EQ(page->currentPageColor(), ((*sheet()).*c.color)()) << c.deviation;
    // The fade of one case ends before the next case can start another.
    finishAnimations();
  }
  // The loop ended on target, so the picture needs a new deviation: 15 % too fast shows red with
  // the marker far to the right.
  progress()->userProgress = 1.15f;
  postProgress();
  looksAs(*page, "live_pace_en.png");
  useGerman();
  page = showPage();
  postProgress();
  EXPECT_EQ(page->lowerLabel->text(), "Zielpace 05:00 min/km");
  looksAs(*page, "live_pace_de.png");
}

// The page has two layers for its colour, the root view and an overlay above it, and a change goes
// to the one that is not showing. Green sits on the root view first, red then fades in on the
// overlay, and the next green is set on the root view while the overlay fades out.
TEST_F(LivePageTest, PageColourCrossFadesOnlyOnAChange) {
  auto workout = VXDatabaseWorkout::createPaceWorkoutWithSpeed(1000.0 / 300);
  ASSERT_TRUE(workout->save());
  runWith(workout);
  auto page = showPage();
  progress()->userProgress = 1.0f;
  postProgress();
  finishAnimations();
  ASSERT_EQ(page->currentPageColor(), sheet()->colorGreen());
  ASSERT_EQ(page->additionalBackgroundView->alpha(), 0);
  progress()->userProgress = 1.3f;
  postProgress();
  // The overlay fades in with the new colour over 0.8 s.
  EXPECT_EQ(page->additionalBackgroundView->backgroundColor(), sheet()->colorRed());
  // The alpha set on the view jumps to its end value at once. The fade itself shows only in the
  // layer's presented opacity, which is about 0.5 after 0.4 of the 0.8 seconds.
  EXPECT_EQ(page->additionalBackgroundView->alpha(), 1);
  clock.advance(0.4);
  platform::RunLoop::main().runUntilIdle();
  EXPECT_NEAR(page->additionalBackgroundView->layer()->presented<double>("opacity", 1), 0.5, 0.05);
  finishAnimations();
  // The next colour goes to the root view while the overlay fades out.
  progress()->userProgress = 1.0f;
  postProgress();
  EXPECT_EQ(page->view()->backgroundColor(), sheet()->colorGreen());
  EXPECT_EQ(page->additionalBackgroundView->alpha(), 0);
  finishAnimations();
  // The same colour again starts nothing.
  postProgress();
  // Both layers are at rest after the last fade, so a running animation here could come only from
  // the repeated notification.
  EXPECT_FALSE(platform::ui::AnimationEngine::shared().hasRunningAnimations());
}

// This layout has two bars: the first follows userProgress and the second ghostProgress. The first
// bar turns red when the ghost is ahead, as with 0.5 against 0.6, and a tie still counts as green.
TEST_F(LivePageTest, DistanceAndTimeBarsShowWhoLeads) {
  auto workout = VXDatabaseWorkout::createDistanceAndDurationWorkoutWithDistance(5000, 1800000);
  ASSERT_TRUE(workout->save());
  startHandler->selected = workout;
  auto page = showPage();
  // Before the start: the whole time and distance.
  EXPECT_EQ(page->upperLabel->text(), "00:30:00");
  EXPECT_EQ(page->lowerLabel->text(), "5.00 km");
  // The second bar's container opens to 90 points as soon as the workout is selected, before there
  // is a session.
  EXPECT_EQ(page->secondProgressContainerHeightConstraint->constant(), 90);
  runWith(workout);
  struct Case {
    float user, ghost;
    std::optional<platform::graphics::Color> (VXStyleSheetCommon::*color)() const;
  } cases[] = {{0.5f, 0.6f, &VXStyleSheetCommon::colorRed},
               {0.5f, 0.5f, &VXStyleSheetCommon::colorGreenLight},
               {0.7f, 0.6f, &VXStyleSheetCommon::colorGreenLight}};
  for (const auto& c : cases) {
    progress()->userProgress = c.user;
    progress()->ghostProgress = c.ghost;
    // For this type the primary remaining value is the distance in metres and goes to the lower
    // label, while the secondary one is the time in milliseconds and goes to the upper label.
    progress()->currentSecondaryRemainingValue = 59500;
    progress()->currentRemainingValue = 2500;
    postProgress();
    EXPECT_EQ(page->firstProgressBar->backgroundColor(), ((*sheet()).*c.color)());
    EXPECT_DOUBLE_EQ(page->firstProgressBarWidthConstraint->constant(), c.user * 375.0);
    EXPECT_NEAR(page->secondProgressBarWidthConstraint->constant(), c.ghost * 375.0, 0.01);
  }
  // 59.5 s left shows a whole minute.
  EXPECT_EQ(page->upperLabel->text(), "00:01:00");
  EXPECT_EQ(page->lowerLabel->text(), "2.50 km");
  looksAs(*page, "live_distance_and_time_en.png");
  useGerman();
  page = showPage();
  postProgress();
  EXPECT_EQ(page->lowerLabel->text(), "2,50 km");
  looksAs(*page, "live_distance_and_time_de.png");
}

TEST_F(LivePageTest, IntervalPageShowsTheCurrentIntervalWithItsPaceRange) {
  // The first number picks the measure, 1 for a duration in milliseconds and 0 for a distance in
  // metres; the second is the amount. The third is the intensity, where 0 reads as Slow and 2 as
  // Fast.
  auto workout = intervalOf({{1, 120000, 0}, {0, 1000, 2}, {1, 60000, 1}});
  auto items = workout->workoutItems();
  // These bounds are speeds in metres per second: 1000 / 3.0 is 333 seconds or 05:33, and 1000 /
  // 2.5 is 400 seconds or 06:40. The label names the upper bound first.
  items[0]->addWorkoutItemConstraint(
      VXDatabaseWorkoutItemConstraint::createConstraintWithType(3, 2.5, 3.0));
  items[1]->addWorkoutItemConstraint(
      VXDatabaseWorkoutItemConstraint::createConstraintWithType(3, 3.5, 4.0));
  ASSERT_TRUE(workout->save());
  startHandler->selected = workout;
  auto page = showPage();
  // Before the start: the first item's value and the whole row darkened.
  EXPECT_EQ(page->upperLabel->text(), "02:00");
  EXPECT_EQ(page->lowerLabel->text(), "Slow (05:33 - 06:40)");
  auto bars = page->intervalVisualizationController();
  ASSERT_TRUE(bars->workoutItems());
  EXPECT_EQ(bars->progressView()->frame().origin.x, 0);
  EXPECT_EQ(page->currentPageColor(), sheet()->colorGreenLight());

  runWith(workout);
  tick(60000, 200);
  EXPECT_EQ(page->upperLabel->text(), "01:00");
  // 125 seconds lie past the first interval's 120, so the distance interval begins at this tick
  // with 500 m already covered. The next tick, at 1000 m, leaves 500 of its 1000 m.
  tick(125000, 500);
  tick(200000, 1000);
  EXPECT_EQ(page->upperLabel->text(), "0.50 km");
  EXPECT_EQ(page->lowerLabel->text(), "Fast");
  // The bars show the session's own copy of the workout.
  auto sessionItems = session()->workout().value()->workoutItems();
  EXPECT_NE(sessionItems, items);
  EXPECT_EQ(*bars->workoutItems(), sessionItems);
  // The clock is held again because the picture check lets time run while the animations finish.
  module->enableDurationTimer(false);
  looksAs(*page, "live_interval_en.png");
  useGerman();
  page = showPage();
  tick(210000, 1100);
  EXPECT_EQ(page->lowerLabel->text(), "Schnell");
  looksAs(*page, "live_interval_de.png");
}

TEST_F(LivePageTest, PlanIntervalsReadPacesAndTimeDistanceBarsAtTheZones) {
  auto workout = intervalOf({{1, 120000, 0}, {0, 1000, 1}});
  auto items = workout->workoutItems();
  // With constraint type 2 the bounds are paces in seconds per metre, not speeds. The upper bound
  // is again named first, which here puts the slower pace in front.
  items[0]->addWorkoutItemConstraint(
      VXDatabaseWorkoutItemConstraint::createConstraintWithType(2, 0.30, 0.36));
  items[1]->addWorkoutItemConstraint(
      VXDatabaseWorkoutItemConstraint::createConstraintWithType(2, 0.30, 0.36));
  auto planWorkout = VXDatabaseTrainingPlanWorkout::createObject();
  planWorkout->setName("Easy run");
  planWorkout->setWorkout(workout);
  ASSERT_TRUE(workout->save());
  startHandler->selected = workout;
  auto page = showPage();
  // 0.36 s/m is 6:00 /km, 0.30 s/m 5:00 /km.
  EXPECT_EQ(page->lowerLabel->text(), "Slow (06:00 - 05:00)");
  auto bars = page->intervalVisualizationController();
  EXPECT_TRUE(bars->isUsingPaceBoundsFromSettings());
  // The bar of the 1000 m item needs a duration. The middle of the item's own range, 0.33 s/m,
  // would give 330000 ms, so the expected 311688 shows that the pace comes from the settings'
  // zones.
  EXPECT_NEAR((*bars->internalItemsArray())[1].time, 311688, 1);
}

TEST_F(LivePageTest, FinishedTextsByTypeAndSuccess) {
  struct Case {
    const char* what;
    std::shared_ptr<VXDatabaseWorkout> workout;
    bool success;
    std::int32_t sessionDuration;
    const char* headline;
    const char* sentence;
  } cases[] = {
      {"distance and duration won",
       VXDatabaseWorkout::createDistanceAndDurationWorkoutWithDistance(5000, 1800000), true, 0,
       "Workout Goal reached", "You finished 5.00 km in 30 minutes"},
      {"distance and duration lost",
       VXDatabaseWorkout::createDistanceAndDurationWorkoutWithDistance(5000, 1800000), false, 0,
       "Better luck next time", "You didn't finish 5.00 km in 30 minutes"},
      {"goal", VXDatabaseWorkout::createDistanceWorkout(5000), true, 0, "Workout done",
       "You reached 5.00 km"},
      {"calorie goal", VXDatabaseWorkout::createCaloriesWorkout(400), true, 0, "Workout done",
       "You reached 400 cal"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(c.workout->save());
    startHandler->selected = c.workout;
    auto page = showPage();
    // The notification alone carries the outcome as its boolean value, and no session is started
    // in this test. The sentence is built from the workout's targets.
    notifications::postNotificationName(kNotifyVXWorkoutModuleWorkoutDone,
                                        platform::Value(c.success));
    EXPECT_TRUE(page->isShowingFinished()) << c.what;
    EXPECT_EQ(page->upperLabel->text(), c.headline) << c.what;
    EXPECT_EQ(page->lowerLabel->text(), c.sentence) << c.what;
    // The finished state replaces the remembered type with -1, which matches none of the workout
    // types used in these tests.
    EXPECT_EQ(page->previousWorkoutType(), -1) << c.what;
  }
}

// The target is 1800000 ms. A run 243000 ms shorter is ahead by 4 minutes 3 seconds. One that is
// 242400 ms shorter, or 242.4 seconds, gives the same text, so a started second counts in full.
TEST_F(LivePageTest, GhostRunMarginIsTheWholeSecondsAhead) {
  struct Case {
    std::int32_t ran;
    bool success;
    const char* sentence;
  } cases[] = {
      {1800000 - 243000, true, "You beat your goal of 5.00 km by 4 minutes 3 seconds."},
      {1800000 - 242400, true, "You beat your goal of 5.00 km by 4 minutes 3 seconds."},
      // One second late but counted a success: the success sentence without a margin.
      {1801000, true, "You finished 5.00 km in 30 minutes"},
      {1900000, false, "Your goal was 5.00 km in 30 minutes. Keep at it!"},
  };
  for (const auto& c : cases) {
    auto ghost = VXDatabaseWorkout::createDistanceAndDurationWorkoutWithDistance(5000, 1800000);
    // Type 200 turns the same distance and time goal into a challenge against an earlier activity,
    // which changes the heading and the finished texts.
    ghost->setWorkoutType(200);
    ASSERT_TRUE(ghost->save());
    runWith(ghost);
    auto page = showPage();
    EXPECT_EQ(page->goalLabel->text(), "Challenged Activity");
    // The margin is read from the session's duration, so it has to be set before the done
    // notification is posted.
    session()->setDuration(c.ran);
    notifications::postNotificationName(kNotifyVXWorkoutModuleWorkoutDone,
                                        platform::Value(c.success));
    EXPECT_EQ(page->upperLabel->text(),
              c.success ? "Congratulations, you did it!" : "Strive for progress...");
    EXPECT_EQ(page->lowerLabel->text(), c.sentence) << c.ran;
    module->stopSession();
    module->deleteSession();
    platform::RunLoop::main().runUntilIdle();
  }
}

TEST_F(LivePageTest, FinishedTextsStayWhileTheProgressStaysDone) {
  auto workout = intervalOf({{1, 60000, 0}});
  workout->setCustomTitle("Hill sprints");
  ASSERT_TRUE(workout->save());
  runWith(workout);
  auto page = showPage();
  // A progress marked done brings the finished texts through the ordinary progress notification
  // too, without the done notification.
  progress()->workoutDone = true;
  progress()->workoutSuccess = true;
  postProgress();
  EXPECT_EQ(page->upperLabel->text(), "Interval Training done");
  EXPECT_EQ(page->lowerLabel->text(), "You have completed Hill sprints");
  EXPECT_DOUBLE_EQ(page->firstProgressBarWidthConstraint->constant(), 375);
  // The marker text would be overwritten by a redraw, so finding it again proves that a second
  // done progress left the labels alone.
  page->upperLabel->setText("untouched");
  postProgress();
  EXPECT_EQ(page->upperLabel->text(), "untouched");
  // The done notification itself always redraws.
  notifications::postNotificationName(kNotifyVXWorkoutModuleWorkoutDone, platform::Value(true));
  EXPECT_EQ(page->upperLabel->text(), "Interval Training done");
  looksAs(*page, "live_finished_en.png");
  {
    useGerman();
    auto german = showPage();
    notifications::postNotificationName(kNotifyVXWorkoutModuleWorkoutDone, platform::Value(true));
    EXPECT_EQ(german->upperLabel->text(), "Intervalltraining beendet");
    looksAs(*german, "live_finished_de.png");
    page = german;
  }
  // A progress no longer done sets the page up again.
  progress()->workoutDone = false;
  postProgress();
  EXPECT_FALSE(page->isShowingFinished());
  // 100 is the interval type. The page is back in its live layout and shows the 60000 ms of the
  // only item as 01:00.
  EXPECT_EQ(page->previousWorkoutType(), 100);
  EXPECT_EQ(page->upperLabel->text(), "01:00");
}

TEST_F(LivePageTest, AUnitChangeReachesTheNextUpdate) {
  auto workout = VXDatabaseWorkout::createDistanceWorkout(5000);
  ASSERT_TRUE(workout->save());
  runWith(workout);
  auto page = showPage();
  // One mile in metres: it reads 1.61 as kilometres and 1.00 as miles, so the two units cannot be
  // mixed up in the label.
  progress()->currentRemainingValue = 1609.344f;
  postProgress();
  EXPECT_EQ(page->upperLabel->text(), "1.61");
  VXSettings::settings()->set(settings::isMetric, false);
  platform::RunLoop::main().runUntilIdle();
  // The texts are checked after another progress notification, which is when the new unit has to
  // appear. The target of 5000 m is then 3.11 miles.
  postProgress();
  EXPECT_EQ(page->upperLabel->text(), "1.00");
  EXPECT_EQ(page->lowerLabel->text(), "Distance Goal 3.11 mi");
}

}  // namespace
}  // namespace kv::test
