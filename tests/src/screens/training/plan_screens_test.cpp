/*
 * Tests the training plan screens and the code beneath them against a real object store, a plan
 * module and a loopback server whose replies each test sets. The fixture builds a user, a
 * category, plans and their days, then opens the plan list or a plan's detail screen in the test
 * window. Tests tap rows and buttons from there and check the screen on top, its texts, the
 * notifications posted and the sections asked for. Some compare a rendered picture with a stored
 * one, and a few check the schedule or the list's sections without a screen. The fixture starts
 * without a connection, so a test that needs the server registers its replies and turns
 * reachability on before it opens the list.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/foundation/calendar.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/nib_registry.h"
#include "src/database/objects/vx_database_training_plan.h"
#include "src/database/objects/vx_database_user.h"
#include "src/framework/reachability/vx_internet_reachability_module.h"
#include "src/screens/training/vx_training_navigation.h"
#include "src/screens/training/vx_training_notifications.h"
#include "src/screens/training/vx_training_plan_progress.h"
#include "src/screens/training/vx_training_plan_screens.h"
#include "src/screens/training/vx_training_plan_shop_view_controller.h"
#include "src/screens/training/vx_training_plan_workout_interval_cells.h"
#include "src/screens/training/vx_training_plans_data_source.h"
#include "src/screens/training/vx_training_plans_view_controller.h"
#include "src/screens/training/vx_user_plan_detail_statistics_cells.h"
#include "src/screens/training/vx_user_plan_detail_view_controller.h"
#include "src/screens/training/vx_user_plan_schedule.h"
#include "src/screens/training/vx_user_plan_workout_detail_view_controller.h"
#include "src/screens/training/vx_user_plan_workout_interval_detail_view_controller.h"
#include "src/screens/training/vx_workout_storyboards.h"
#include "src/uikit/cells/vx_label_cells.h"
#include "src/uikit/controllers/vx_placeholder_screens.h"
#include "src/workouts/vx_training_plan_module.h"
#include "tests/src/network/client/test_engine.h"
#include "tests/src/screens/training/training_fixture.h"
#include "tests/support/idle_probe.h"
#include "tests/support/server_double.h"

namespace kv::test {
namespace {

using platform::ui::IndexPath;

// The engine gets this as its base address, so the routes registered on the server have to carry
// the same prefix.
constexpr const char* kBase = "/webapps/services";
constexpr const char* kCataloguePath = "/webapps/services/products/list/trainingplans/category";
constexpr const char* kDetailsPath = "/webapps/services/users/me/trainingplans/details";
// In seconds. Offsets built from it are plain multiples of 24 hours and take no account of the
// calendar.
constexpr double kDay = 86400;

// Shared by all tests here. Objects made by its helpers are saved at once, because the screens and
// the plan module read from the store and not from the test's variables.
class PlanScreensTest : public TrainingScreenTest {
 protected:
  // The order matters: the user is saved before the modules are wired, the plan module has its
  // engine, user module and session module before it becomes the shared one, and all of it exists
  // before a test creates a screen.
  void SetUp() override {
    TrainingScreenTest::SetUp();
    user->setGlobalId(42);
    ASSERT_TRUE(user->save());
    // The screens are later created by storyboard name and scene name, so they are registered
    // before the first test body runs.
    VXRegisterWorkoutScreens();
    // Requests to switch to another app section end up in the recording link, where tests read
    // them from its sections list instead of seeing a real switch.
    VXTrainingNavigation::setShared(navigationLink);
    engine = makeTestEngine(server.url(kBase));
    engine->setUser(testEmailUser());
    plans = std::make_shared<VXTrainingPlanModule>();
    plans->networkEngine = engine;
    plans->userModule = users;
    plans->setSessionModule(module);
    plans->setSharedModule(plans);
    reachability = std::make_shared<VXInternetReachabilityModule>();
    reachability->setSharedInstance(reachability);
    // Offline is the starting state. A test that expects catalogue or plan requests has to set
    // this to true before it opens the list.
    reachability->setIsInternetReachable(false);
    // Names listed here can be asked for later with take(), which yields each post as the name
    // followed by its object in brackets.
    recordNotifications({kNotifySessionStartParameterWorkoutSelected, kNotifyDismissSessionSetup,
                         kNotifyTrainigPlanUserDetailViewedWithObject});
  }
  // Takes things down in the reverse sense of the set-up: requests are cancelled first, then the
  // module's queue and the main loop run dry, and only then are the shared instances cleared.
  // Clearing them earlier would let late work run without the shared module.
  void TearDown() override {
    tokens.clear();
    engine->cancelAllRequests();
    plans->waitForQueue();
    settle();
    plans->setSharedModule(nullptr);
    reachability->setSharedInstance(nullptr);
    VXTrainingNavigation::setShared({});
    TrainingScreenTest::TearDown();
  }
  static platform::Date now() { return platform::Date::now(); }
  // Accepts fractions and negative values: -2.5 is sixty hours ago. The clock is read on every
  // call, so two calls with the same argument give slightly different instants.
  static platform::Date daysFromNow(double days) {
    return platform::Date(now().timeIntervalSince1970() + days * kDay);
  }
  // Created on first use and then reused, so all plans of a test share one category. Its global id
  // 1 is the one several server replies use for Running, which lets a reply meet the category
  // already stored.
  std::shared_ptr<VXDatabaseTrainingPlanCategory> category() {
    if (!category_) {
      category_ = VXDatabaseTrainingPlanCategory::createObject();
      category_->setName("Running");
      category_->setCategoryGlobalId(1);
      // Icons come from the loopback server, which has none: the default icon stays.
      category_->setImageRemoteUrl(server.url("/icons/{image_width}.png"));
      EXPECT_TRUE(category_->save());
    }
    return category_;
  }
  // A plan of the user beginning `beginDays` from now, running `weeks` weeks.
  std::shared_ptr<VXDatabaseUserTrainingPlan> plan(const std::string& name,
                                                   double beginDays,
                                                   std::int64_t weeks,
                                                   std::int64_t sumDays) {
    // End date and validity both follow from the start and the weeks. A plan begun 3 days ago for
    // 4 weeks ends in 25 days and is active; one begun 100 days ago for 8 weeks ended 44 days ago
    // and is expired. With 0 weeks it ends as it begins.
    auto p = VXDatabaseUserTrainingPlan::createObject();
    p->setName(name);
    p->setUserObjectId(user->objectId());
    // Incremented before use, so the first plan of a test gets 101 and no two plans share a
    // reference.
    p->setReferenceId(static_cast<std::int64_t>(++nextReference));
    p->setBeginDate(daysFromNow(beginDays));
    p->setEndDate(daysFromNow(beginDays + 7.0 * static_cast<double>(weeks)));
    p->setValidTo(daysFromNow(beginDays + 7.0 * static_cast<double>(weeks)));
    p->setSumTrainingWeeks(weeks);
    // This is the plan's stated total and is independent of the days added later with day(); tests
    // that check progress pass a number equal to the days they add.
    p->setSumTrainingDays(sumDays);
    p->setCategory(category());
    EXPECT_TRUE(p->save());
    return p;
  }
  // A day of the plan with one plan workout of the given (type, value, intensity, group,
  // repeat count, sort order) items.
  std::shared_ptr<VXDatabaseTrainingPlanDay> day(
      const std::shared_ptr<VXDatabaseUserTrainingPlan>& p,
      std::int64_t week,
      std::int64_t dayNumber,
      double scheduledDays,
      bool accomplished,
      std::vector<
          std::tuple<std::int64_t, double, std::int64_t, std::int64_t, std::int64_t, std::int64_t>>
          items = {{1, 1800000, 9, 0, 1, 0}}) {
    // Builds the whole chain from the items up to the plan: items go into a workout, the workout
    // into a plan workout, that into the day, and the day into the plan.
    auto d = VXDatabaseTrainingPlanDay::createObject();
    d->setWeekNumber(week);
    d->setDayNumber(dayNumber);
    // Counts on through the whole test, across weeks and also across plans, unlike the day number,
    // which the caller picks within a week.
    d->setTrainingDayNumber(++trainingDayNumber);
    d->setScheduledAt(daysFromNow(scheduledDays));
    // A done day is marked as done at its scheduled offset, even if that offset lies in the
    // future.
    if (accomplished)
      d->setAccomplishedAt(daysFromNow(scheduledDays));
    auto w = VXDatabaseWorkout::createIntervalWorkout();
    w->setCustomTitle("Run");
    w->setCustomDescription("Easy running at a pace at which you can still talk.");
    for (const auto& [type, value, intensity, group, repeat, order] : items) {
      // Type 1 takes milliseconds and type 0 metres: the default item of 1800000 reads as "30 min"
      // on screen, and a type 0 value of 400 as "400 m".
      auto item = VXDatabaseWorkoutItem::createWorkoutItemForType(type, value, intensity);
      item->setGroupNumber(group);
      item->setGroupRepeatCount(repeat);
      item->setSortOrder(order);
      w->addWorkoutItem(item);
    }
    auto pw = VXDatabaseTrainingPlanWorkout::createObject();
    // The name follows the number of items, as does the screen that opens: the tests with one item
    // land on the simple workout screen, those with several on the interval screen.
    pw->setName(items.size() > 1 ? "Intervals" : "Easy run");
    pw->setWorkout(w);
    if (accomplished)
      pw->setAccomplishedAt(daysFromNow(scheduledDays));
    d->addTrainingPlanWorkout(pw);
    p->addTrainingDay(d);
    // Saving is asked of the plan alone, after everything has been attached to it. A caller that
    // changes the returned day and wants the change stored has to save again.
    EXPECT_TRUE(p->save());
    return d;
  }
  // Opens the list as the storyboard's initial screen. The context is set before the list is
  // shown, because it decides what the list offers: context 0 has the Shop section and a left bar
  // button, context 1 has neither.
  std::shared_ptr<VXTrainingPlansViewController> planList(long context) {
    auto list = std::dynamic_pointer_cast<VXTrainingPlansViewController>(
        platform::ui::Storyboard::storyboardWithName(kVXTrainingPlanStoryboardName)
            ->instantiateInitialViewController());
    EXPECT_TRUE(list);
    list->setContextType(context);
    showInContext(list, context);
    return list;
  }
  // Opens the detail scene directly, without going through the list. The plan has to be assigned
  // before the push, since the screen reads it as it comes up.
  std::shared_ptr<VXUserPlanDetailViewController> planDetail(
      const std::shared_ptr<VXDatabaseUserTrainingPlan>& p) {
    auto detail = std::dynamic_pointer_cast<VXUserPlanDetailViewController>(
        platform::ui::Storyboard::storyboardWithName(kVXTrainingPlanStoryboardName)
            ->instantiateViewControllerWithIdentifier(VXUserPlanDetailViewController::kSceneName));
    EXPECT_TRUE(detail);
    detail->trainingPlan = p;
    showPushed(detail);
    return detail;
  }
  // Waits until neither the catalogue nor the user's plans are syncing. Both flags are read again
  // after the queue has drained, so a sync that starts in between is waited for too. The rounds
  // are limited to 50, so an endless sync does not hang the test; running out is not reported here
  // and shows up in the caller's expectations.
  void waitForServer() {
    for (int i = 0; i < 50 && (plans->categoriesAreSyncing() || plans->userPlansAreSyncing());
         ++i) {
      (void)platform::RunLoop::main().runUntil(
          [&] { return !plans->categoriesAreSyncing() && !plans->userPlansAreSyncing(); }, 0.2);
      plans->waitForQueue();
    }
    settle();
  }

  // Declared first among these members and therefore destroyed last, after the engine and the
  // modules that talk to it.
  ServerDouble server;
  std::shared_ptr<VXNetworkEngine> engine;
  std::shared_ptr<VXTrainingPlanModule> plans;
  std::shared_ptr<VXInternetReachabilityModule> reachability;
  // Created with the fixture object because SetUp hands it to the shared navigation.
  std::shared_ptr<RecordingNavigation> navigationLink = std::make_shared<RecordingNavigation>();
  std::shared_ptr<VXDatabaseTrainingPlanCategory> category_;
  int nextReference = 100;
  std::int64_t trainingDayNumber = 0;
};

// A day not done is missed once it has passed, not on its own day: its stored instant (noon) may
// lie behind, the evening is still the user's to train in.
TEST_F(PlanScreensTest, DaysAreCompletedMissedOrRemaining) {
  // The plan is just a holder for the days; each case brings its own day and its own idea of the
  // present.
  auto p = plan("10K", -7, 4, 3);
  const auto calendar = platform::Calendar::current();
  const platform::Date noon = calendar.noon(now());
  const platform::Date evening(noon.timeIntervalSince1970() + 6 * 3600);
  // One minute past the coming midnight, on a day of 24 hours. The case just before midnight takes
  // 120 seconds off this and so lands at 23:59 of today.
  const platform::Date nextMorning(calendar.startOfDay(noon).timeIntervalSince1970() + kDay + 60);
  // One row for each situation. The expected class depends on whether the day is done and, if not,
  // on whether its calendar day has ended at the given time.
  struct Case {
    const char* name;
    double scheduledDays;  // from today's noon
    bool accomplished;
    platform::Date now;
    VXTrainingDayClass expected;
  } cases[] = {
      {"accomplished in the future", 2, true, evening, VXTrainingDayClass::Completed},
      {"accomplished in the past", -2, true, evening, VXTrainingDayClass::Completed},
      {"today, its noon passed", 0, false, evening, VXTrainingDayClass::Remaining},
      {"today, a second before its noon", 0, false,
       platform::Date(noon.timeIntervalSince1970() - 1), VXTrainingDayClass::Remaining},
      {"today, its noon passed, just before midnight", 0, false,
       platform::Date(nextMorning.timeIntervalSince1970() - 120), VXTrainingDayClass::Remaining},
      {"yesterday", -1, false, evening, VXTrainingDayClass::Missed},
      {"today, the day after", 0, false, nextMorning, VXTrainingDayClass::Missed},
      {"tomorrow", 1, false, evening, VXTrainingDayClass::Remaining},
  };
  for (const auto& c : cases) {
    // The offset of 0 is a placeholder, replaced on the next line by one counted from noon, so
    // that the cases do not depend on the hour the test runs. The accomplished date keeps the
    // earlier value, which shows that having one is enough, whatever its time.
    auto d = day(p, 1, 1, 0, c.accomplished);
    d->setScheduledAt(platform::Date(noon.timeIntervalSince1970() + c.scheduledDays * kDay));
    EXPECT_EQ(VXClassifyTrainingDay(*d, c.now), c.expected) << c.name;
  }
  // Progress is the share of days no longer remaining: with 16 of 24 left it is 8 / 24, a third. A
  // total of 0 gives 0 instead of a division by zero, and more days left than the total, 30 of 24,
  // is held at 0 instead of going negative.
  struct Progress {
    int remaining;
    std::int64_t sum;
    float expected;
  } progress[] = {{16, 24, 1.0f / 3}, {0, 24, 1}, {24, 24, 0}, {3, 0, 0}, {30, 24, 0}};
  for (const auto& c : progress)
    EXPECT_NEAR(VXTrainingPlanProgress(c.remaining, c.sum), c.expected, 1e-6)
        << c.remaining << "/" << c.sum;
}

TEST_F(PlanScreensTest, PlanDetailHeadsEachWeekByItsOwnDatesAndScrollsToTheLastDoneDay) {
  // 24 days in weeks 1, 2 and 4: 6 completed, 2 missed, 16 remaining.
  auto p = plan("Half marathon", -12, 8, 24);
  int n = 0;
  for (int i = 0; i < 24; ++i) {
    const std::int64_t week = i < 8 ? 1 : i < 16 ? 2 : 4;
    // The first eight days run from 11.5 to 4.5 days ago and the other sixteen from 9.5 to 24.5
    // days ahead. Six of the past ones are done, which leaves two missed. The eighth is more than
    // seven days after the plan's start yet stays in week 1, because the stored week number
    // decides the section and not the date.
    const double scheduled = i < 8 ? -11.5 + i : 1.5 + i;
    day(p, week, (i % 8) + 1, scheduled, i < 6, {{1, 1800000, 9, 0, 1, 0}});
    ++n;
  }
  auto detail = planDetail(p);
  auto table = detail->tableView();
  EXPECT_EQ(detail->schedule.completedDays, 6);
  EXPECT_EQ(detail->schedule.missedDays, 2);
  EXPECT_EQ(detail->schedule.remainingDays, 16);
  // Section 0 holds the overview, so three weeks with days make four sections.
  ASSERT_EQ(table->numberOfSections(), 4);
  // Week 3 has no days: the third week section is week 4, headed by its own seven days.
  const auto begin = p->beginDate()->timeIntervalSince1970();
  platform::DateFormatter f;
  f.setDateStyle(platform::DateFormatter::Style::Short);
  f.setTimeStyle(platform::DateFormatter::Style::None);
  // The first day is 7 × (week number - 1) days after the start, counted by the real week and not
  // by the section: section 3 shows week 4, whose days run from 21 to 27. The closing date is the
  // seventh day itself, hence the 6 added below.
  struct Week {
    int section;
    const char* text;
    int firstDay;
  } weeks[] = {{1, "WEEK 1", 0}, {2, "WEEK 2", 7}, {3, "WEEK 4", 21}};
  for (const auto& w : weeks) {
    EXPECT_EQ(detail->schedule.weekText(w.section), w.text);
    EXPECT_EQ(detail->schedule.weekDatesText(w.section),
              f.stringFromDate(platform::Date(begin + w.firstDay * kDay)) + " - " +
                  f.stringFromDate(platform::Date(begin + (w.firstDay + 6) * kDay)));
  }
  // The last done or due day: the eighth of week 1, scrolled to on appearing.
  EXPECT_EQ(detail->schedule.lastActiveDay(now()), IndexPath::forRow(7, 1));
  EXPECT_GT(table->contentOffset().y, 0);
  // The screen opened scrolled down to the last active day, so the overview row is brought back
  // into view before its cell is asked for.
  table->setContentOffset({0, 0});
  settle();
  auto overview = std::dynamic_pointer_cast<VXUserPlanDetailStatisticsOverviewCell>(
      table->cellForRowAtIndexPath(IndexPath::forRow(0, 0)));
  ASSERT_TRUE(overview);
  // Missed days count as behind just like completed ones: 6 + 2 of 24 is a third. The line below
  // it divides the plan's 24 days by its 8 weeks.
  EXPECT_EQ(overview->percentLabel.lock()->text(), "33%");
  EXPECT_EQ(overview->titleLabel.lock()->text(), "8 Weeks / 3 Trainings Per Week");
  EXPECT_EQ(overview->remainingLabel.lock()->text(), "Remaining Trainings: 16");
  // Opening the screen posts one notification, and it carries the plan's reference id, not its
  // object id.
  EXPECT_EQ(take(kNotifyTrainigPlanUserDetailViewedWithObject),
            std::vector<std::string>{std::string(kNotifyTrainigPlanUserDetailViewedWithObject) +
                                     "(" + std::to_string(p->referenceId()) + ")"});
  table->setContentOffset({0, 0});
  settle();
  EXPECT_TRUE(matchesReference(picture(), kWorkoutPictures, "plan_detail_en.png", 6));
  expectSettles(clock, *window, 6);
}

// The schedule without the screen: days past their own day turn missed as time goes on, the
// share behind follows, and nothing lies outside the weeks.
TEST_F(PlanScreensTest, TheScheduleCountsTheDaysAsOfItsDate) {
  auto p = plan("10K", -3, 2, 4);
  day(p, 1, 1, -2.5, true);
  day(p, 1, 3, 0.5, false);
  day(p, 2, 1, 4.5, false);
  day(p, 2, 3, 6.5, false);
  VXUserPlanSchedule schedule;
  // Setting the plan already counts its days as of the present; the first set of numbers is
  // checked without a call to count().
  schedule.setPlan(p);
  EXPECT_EQ(schedule.weekCount(), 2);
  // Weeks are addressed by table section and so start at 1. Section 0 and the one after the last
  // week give a count of 0, and a path beyond the days gives null, so callers need no range check
  // of their own.
  EXPECT_EQ(schedule.dayCount(1), 2);
  EXPECT_EQ(schedule.dayCount(0), 0);
  EXPECT_EQ(schedule.dayCount(3), 0);
  EXPECT_EQ(schedule.dayAt(IndexPath::forRow(2, 1)), nullptr);
  EXPECT_EQ(schedule.dayAt(IndexPath::forRow(0, 0)), nullptr);
  EXPECT_EQ(std::tuple(schedule.completedDays, schedule.missedDays, schedule.remainingDays),
            std::tuple(1, 0, 3));
  // One of four days is done and none is missed: 1 / 4.
  EXPECT_FLOAT_EQ(schedule.progress, 0.25f);
  EXPECT_EQ(schedule.lastActiveDay(now()), IndexPath::forRow(0, 1));
  // Five and a half days on: the second and third days have passed undone.
  schedule.count(daysFromNow(5.5));
  EXPECT_EQ(std::tuple(schedule.completedDays, schedule.missedDays, schedule.remainingDays),
            std::tuple(1, 2, 1));
  EXPECT_FLOAT_EQ(schedule.progress, 0.75f);
  // As of that later date the last day behind is the one at 4.5, the first row of week 2, although
  // it was never done.
  EXPECT_EQ(schedule.lastActiveDay(daysFromNow(5.5)), IndexPath::forRow(0, 2));
}

TEST_F(PlanScreensTest, PlanDetailInGerman) {
  // The language is switched before the screen exists, so that the texts it sets up while loading
  // are already German.
  useGerman();
  auto p = plan("Halbmarathon", -3, 2, 4);
  day(p, 1, 1, -2.5, true);
  // Yesterday's day, not done: missed (today's would not be yet).
  day(p, 1, 3, -1.5, false);
  day(p, 2, 1, 4.5, false);
  day(p, 2, 3, 6.5, false);
  auto detail = planDetail(p);
  // Appearing scrolls the table to the last active day; the reference picture shows it from the
  // top.
  detail->tableView()->setContentOffset({0, 0});
  settle();
  EXPECT_TRUE(matchesReference(picture(), kWorkoutPictures, "plan_detail_de.png", 6));
}

TEST_F(PlanScreensTest, APlanWithoutDaysShowsNoProgress) {
  // Zero weeks and zero days make both divisions, the progress and the trainings per week, ones by
  // zero. Each has to come out as 0.
  auto p = plan("Empty", -3, 0, 0);
  auto detail = planDetail(p);
  // Just the overview remains, with no week sections after it.
  EXPECT_EQ(detail->tableView()->numberOfSections(), 1);
  EXPECT_EQ(detail->schedule.progress, 0);
  auto overview = std::dynamic_pointer_cast<VXUserPlanDetailStatisticsOverviewCell>(
      detail->tableView()->cellForRowAtIndexPath(IndexPath::forRow(0, 0)));
  ASSERT_TRUE(overview);
  EXPECT_EQ(overview->percentLabel.lock()->text(), "0%");
  EXPECT_EQ(overview->titleLabel.lock()->text(), "0 Weeks / 0 Trainings Per Week");
  // The bar is checked by its laid-out width, so an empty plan must not leave a minimum stub of it
  // visible.
  EXPECT_EQ(overview->progressView.lock()->frame().size.width, 0);
}

TEST_F(PlanScreensTest, ASingleStepOpensTheSimpleScreenAndStartsFromTheSection) {
  auto p = plan("10K", -3, 4, 2);
  // Day 1 is still to come while day 3 was done two and a half days ago, so the row order differs
  // from the order in time: day 1 is row 0 and day 3 is row 1.
  day(p, 1, 1, 1.5, false);
  auto done = day(p, 1, 3, -2.5, true);
  auto detail = planDetail(p);
  tapRow(*detail->tableView(), IndexPath::forRow(1, 1));  // day 3, done
  auto simple = std::dynamic_pointer_cast<VXUserPlanWorkoutDetailViewController>(
      navigation->topViewController());
  ASSERT_TRUE(simple);
  EXPECT_EQ(simple->trainingDay->objectId(), done->objectId());
  // A day that has been done cannot be started again from here, so the button is hidden rather
  // than removed.
  EXPECT_TRUE(simple->startButton.lock()->isHidden());
  // Popped without animation and then settled, so that the plan's table is on top again before the
  // second tap.
  navigation->popViewControllerAnimated(false);
  settle();
  tapRow(*detail->tableView(), IndexPath::forRow(0, 1));  // day 1, ahead
  simple = std::dynamic_pointer_cast<VXUserPlanWorkoutDetailViewController>(
      navigation->topViewController());
  ASSERT_TRUE(simple);
  EXPECT_FALSE(simple->startButton.lock()->isHidden());
  // The title joins the length and the workout's own title: 1800000 ms is 30 min, followed by
  // "Run".
  EXPECT_EQ(simple->workoutTitleLabel.lock()->text(), "30 min Run");
  EXPECT_EQ(simple->paceLabel.lock()->text(), "");
  EXPECT_TRUE(matchesReference(picture(), kWorkoutPictures, "plan_workout_en.png", 6));
  simple->startButton.lock()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
  settle();
  // Starting hands the chosen workout over by its object id in a notification. Besides that, the
  // section switch is recorded and the plan screens are gone from the stack, which leaves the
  // setup screen on top.
  EXPECT_EQ(take(kNotifySessionStartParameterWorkoutSelected),
            std::vector<std::string>{std::string(kNotifySessionStartParameterWorkoutSelected) +
                                     "(" + simple->workout->objectId() + ")"});
  EXPECT_EQ(navigationLink->sections, (std::vector<std::pair<int, std::int64_t>>{{2, 2}}));
  EXPECT_EQ(navigation->topViewController(), setup);
}

TEST_F(PlanScreensTest, SingleStepScreenInGerman) {
  useGerman();
  auto p = plan("10K", -3, 4, 2);
  // The plan's own texts come from the server in the user's language.
  auto planWorkout = day(p, 1, 1, 1.5, false)->workouts().front();
  planWorkout->setName("Lockerer Lauf");
  planWorkout->workout()->setCustomDescription(
      "Locker laufen, in einem Tempo, bei dem du noch "
      "reden kannst.");
  ASSERT_TRUE(p->save());
  auto detail = planDetail(p);
  tapRow(*detail->tableView(), IndexPath::forRow(0, 1));
  ASSERT_TRUE(std::dynamic_pointer_cast<VXUserPlanWorkoutDetailViewController>(
      navigation->topViewController()));
  EXPECT_TRUE(matchesReference(picture(), kWorkoutPictures, "plan_workout_de.png", 6));
}

TEST_F(PlanScreensTest, RepeatedGroupsAreListedOnceWithTheirCount) {
  auto p = plan("10K", -3, 4, 1);
  // Warm-up, 4 × (fast, slow), cool-down, stored with every repetition.
  std::vector<
      std::tuple<std::int64_t, double, std::int64_t, std::int64_t, std::int64_t, std::int64_t>>
      items = {{1, 600000, 3, 0, 1, 0}};
  // The group is stored unrolled: each of the 4 rounds adds both steps again with group 1, count 4
  // and sort orders 0 and 1. With the steps before and after it that makes 1 + 4 × 2 + 1 = 10
  // items.
  for (int r = 0; r < 4; ++r) {
    items.push_back({1, 60000, 2, 1, 4, 0});
    items.push_back({1, 90000, 0, 1, 4, 1});
  }
  items.push_back({1, 300000, 4, 2, 1, 0});
  day(p, 1, 1, 1.5, false, items);
  auto detail = planDetail(p);
  tapRow(*detail->tableView(), IndexPath::forRow(0, 1));
  auto screen = std::dynamic_pointer_cast<VXUserPlanWorkoutIntervalDetailViewController>(
      navigation->topViewController());
  ASSERT_TRUE(screen);
  // One row for each distinct step: the first, the two of the repeated group, and the last.
  ASSERT_EQ(screen->intervalCells.size(), 4u);
  std::vector<std::string> repeats;
  for (const auto& c : screen->intervalCells)
    repeats.push_back(c.repeatCountString);
  // The count stands at the first step of a group; the second step of the same group carries an
  // empty string so that "4x" is not read as belonging to it alone.
  EXPECT_EQ(repeats, (std::vector<std::string>{"1x", "4x", "", "1x"}));
  auto table = screen->tableView();
  // Section 1 holds the bar chart and section 2 the steps.
  EXPECT_EQ(table->numberOfRowsInSection(2), 4);
  auto bars = std::dynamic_pointer_cast<VXTrainingPlanWorkoutIntervalVisualizationCell>(
      table->cellForRowAtIndexPath(IndexPath::forRow(0, 1)));
  ASSERT_TRUE(bars && bars->visualizationController);
  // Unlike the list, the chart draws all repetitions, so it gets the full 10 items.
  EXPECT_EQ(bars->visualizationController->workoutItems()->size(), 10u);
  std::vector<bool> lines;
  for (int row = 0; row < 4; ++row) {
    auto cell = std::dynamic_pointer_cast<VXTrainingPlanWorkoutIntervalItemCell>(
        table->cellForRowAtIndexPath(IndexPath::forRow(row, 2)));
    ASSERT_TRUE(cell);
    lines.push_back(!cell->topHairlineView.lock()->isHidden());
  }
  // A line separates groups, not steps: it shows above the first step of a group, except at the
  // very top, so rows 1 and 3 have one and row 2, inside the group, has none.
  EXPECT_EQ(lines, (std::vector<bool>{false, true, false, true}));
  // A step without advice: 35 points as the first of its group, 25 as a further one.
  EXPECT_EQ(table->rectForRowAtIndexPath(IndexPath::forRow(1, 2)).size.height, 35);
  EXPECT_EQ(table->rectForRowAtIndexPath(IndexPath::forRow(2, 2)).size.height, 25);
  EXPECT_TRUE(matchesReference(picture(), kWorkoutPictures, "plan_interval_workout_en.png", 6));
  expectSettles(clock, *window, 6);
}

// A 3 × (400 m fast, 200 m slow) step of a plan reads as distances, in the user's unit system.
TEST_F(PlanScreensTest, DistanceStepsReadAsDistances) {
  for (bool metric : {true, false}) {
    SCOPED_TRACE(metric);
    // Set before the screen opens, since the texts are read from freshly built cells in each
    // round.
    VXSettings::settings()->set(settings::isMetric, metric);
    auto p = plan("5K", -3, 4, 1);
    std::vector<
        std::tuple<std::int64_t, double, std::int64_t, std::int64_t, std::int64_t, std::int64_t>>
        items = {{1, 600000, 3, 0, 1, 0}};
    // Three rounds of two steps plus the first item make 7 stored items, which are listed as 3
    // rows.
    for (int r = 0; r < 3; ++r) {
      items.push_back({0, 400, 2, 1, 3, 0});
      items.push_back({0, 200, 0, 1, 3, 1});
    }
    day(p, 1, 1, 1.5, false, items);
    auto detail = planDetail(p);
    tapRow(*detail->tableView(), IndexPath::forRow(0, 1));
    auto screen = std::dynamic_pointer_cast<VXUserPlanWorkoutIntervalDetailViewController>(
        navigation->topViewController());
    ASSERT_TRUE(screen);
    auto table = screen->tableView();
    std::vector<std::string> shown;
    for (int row = 0; row < table->numberOfRowsInSection(2); ++row) {
      auto cell = std::dynamic_pointer_cast<VXTrainingPlanWorkoutIntervalItemCell>(
          table->cellForRowAtIndexPath(IndexPath::forRow(row, 2)));
      ASSERT_TRUE(cell);
      shown.push_back(cell->durationLabel.lock()->text());
    }
    // The unit system touches distances alone: the 600000 ms step stays 00:10:00. In feet, 400 m
    // is 1312.3 and 200 m is 656.2, both shown without decimals and with a thousands separator.
    EXPECT_EQ(shown, (metric ? std::vector<std::string>{"00:10:00", "400 m", "200 m"}
                             : std::vector<std::string>{"00:10:00", "1,312 ft", "656 ft"}));
    // Once for the workout and once for the plan detail, so the next round starts from the same
    // screen as the first.
    tapBack();
    tapBack();
  }
}

TEST_F(PlanScreensTest, RepeatedGroupsInGerman) {
  useGerman();
  auto p = plan("10K", -3, 4, 1);
  // Two repetitions written out in full, in the same form as a stored plan: six items that make
  // four rows.
  day(p, 1, 1, 1.5, false,
      {{1, 600000, 3, 0, 1, 0},
       {1, 60000, 2, 1, 2, 0},
       {1, 90000, 5, 1, 2, 1},
       {1, 60000, 2, 1, 2, 0},
       {1, 90000, 5, 1, 2, 1},
       {1, 300000, 4, 2, 1, 0}});
  auto detail = planDetail(p);
  tapRow(*detail->tableView(), IndexPath::forRow(0, 1));
  ASSERT_TRUE(std::dynamic_pointer_cast<VXUserPlanWorkoutIntervalDetailViewController>(
      navigation->topViewController()));
  EXPECT_TRUE(matchesReference(picture(), kWorkoutPictures, "plan_interval_workout_de.png", 6));
}

// Plan list.

struct PlaceholderCase {
  bool loggedIn;
  bool online;
  // 0 is the list as a section of the app, 1 the list reached from the workout menu.
  long context;
  bool emptyShown;
  bool offlineShown;
};

// Runs through all eight combinations with no plan of the user stored, so some placeholder is due
// each time. Which one depends on the connection alone; login and context do not change it.
TEST_F(PlanScreensTest, PlaceholdersByLoginConnectionAndContext) {
  const PlaceholderCase cases[] = {
      {true, true, 0, true, false},   {true, true, 1, true, false},   {true, false, 0, false, true},
      {true, false, 1, false, true},  {false, true, 0, true, false},  {false, true, 1, true, false},
      {false, false, 0, false, true}, {false, false, 1, false, true},
  };
  server.post(kCataloguePath, Reply::json(R"({"categorizedTrainingPlans":[]})"));
  server.post(kDetailsPath, Reply::json(R"({"trainingPlans":[],"trainingActivities":[]})"));
  for (const auto& c : cases) {
    users->changeCurrentUserTo(c.loggedIn ? user : nullptr);
    reachability->setIsInternetReachable(c.online);
    // The server keeps its record of requests over all cases, so each case compares with the count
    // from before it opened its list.
    const size_t catalogueBefore = server.requestsTo(kCataloguePath).size();
    const size_t detailsBefore = server.requestsTo(kDetailsPath).size();
    auto list = planList(c.context);
    waitForServer();
    const std::string name = std::string(c.loggedIn ? "in" : "out") + "/" +
                             (c.online ? "online" : "offline") + "/" + std::to_string(c.context);
    EXPECT_EQ(list->emptyTableViewController != nullptr, c.emptyShown) << name;
    EXPECT_EQ(list->networkUnavailableViewController != nullptr, c.offlineShown) << name;
    EXPECT_FALSE(list->loadingIndicatorShown) << name;
    EXPECT_EQ(list->navigationItem()->leftBarButtonItem() != nullptr, c.context == 0) << name;
    // Requests go out only with a connection; the user's plans only when logged in.
    EXPECT_EQ(server.requestsTo(kCataloguePath).size() > catalogueBefore, c.online) << name;
    EXPECT_EQ(server.requestsTo(kDetailsPath).size() > detailsBefore, c.online && c.loggedIn)
        << name;
    // Takes the finished case's list off the window before login and connection change for the
    // next one.
    window->setRootViewController(nullptr);
    settle();
  }
}

// The app section lists the catalogue: when the server has nothing, or cannot be asked, the
// empty list says so (without the way to the plans, which would lead back here); a later answer
// with plans takes the message away.
TEST_F(PlanScreensTest, AnEmptyCatalogueInTheSectionSaysWhy) {
  reachability->setIsInternetReachable(true);
  // Just the catalogue fails here; the user's plans are answered normally, so the message has to
  // come from the catalogue's failure.
  server.post(kCataloguePath, Reply::withStatus(503));
  server.post(kDetailsPath, Reply::json(R"({"trainingPlans":[],"trainingActivities":[]})"));
  auto list = planList(0);
  waitForServer();
  ASSERT_TRUE(list->emptyTableViewController);
  EXPECT_EQ(list->emptyTableViewController->titleText(), "No training plans yet");
  EXPECT_EQ(list->emptyTableViewController->descriptionText(),
            "The training plans could not be loaded. Please try again later.");
  EXPECT_TRUE(list->emptyTableViewController->actionButton()->isHidden());
  window->setRootViewController(nullptr);
  settle();

  // The old replies are dropped first so that the new ones take their place. The screen is built
  // anew for this second state.
  server.clearRoutes();
  server.post(kCataloguePath, Reply::json(R"({"categorizedTrainingPlans":[]})"));
  server.post(kDetailsPath, Reply::json(R"({"trainingPlans":[],"trainingActivities":[]})"));
  list = planList(0);
  waitForServer();
  ASSERT_TRUE(list->emptyTableViewController);
  EXPECT_EQ(list->emptyTableViewController->descriptionText(),
            "There are no training plans to show right now. Please check back later.");
  EXPECT_TRUE(matchesReference(picture(), kWorkoutPictures, "plan_section_empty_en.png", 6));

  server.clearRoutes();
  server.post(kCataloguePath, Reply::json(R"({"categorizedTrainingPlans":[
      {"categoryId":1,"categoryName":"Running","sortOrder":1,"trainingPlans":[]}]})"));
  server.post(kDetailsPath, Reply::json(R"({"trainingPlans":[],"trainingActivities":[]})"));
  // Asks again on the list that is already showing, not on a new one: the open screen itself has
  // to take its message away once the answer has been stored.
  list->requestTrainingPlans();
  waitForServer();
  EXPECT_FALSE(list->emptyTableViewController);
  // A category without plans still counts as something to show, so it gets its Shop row.
  EXPECT_EQ(list->rows.sectionTitles, std::vector<std::string>{"Shop"});
}

TEST_F(PlanScreensTest, AnEmptyCatalogueInTheSectionInGerman) {
  useGerman();
  reachability->setIsInternetReachable(true);
  server.post(kCataloguePath, Reply::json(R"({"categorizedTrainingPlans":[]})"));
  server.post(kDetailsPath, Reply::json(R"({"trainingPlans":[],"trainingActivities":[]})"));
  auto list = planList(0);
  waitForServer();
  ASSERT_TRUE(list->emptyTableViewController);
  EXPECT_TRUE(matchesReference(picture(), kWorkoutPictures, "plan_section_empty_de.png", 6));
}

TEST_F(PlanScreensTest, EmptyPlaceholderInGerman) {
  useGerman();
  reachability->setIsInternetReachable(true);
  // No catalogue reply is registered for this test. The list from the workout menu does not show
  // the catalogue and still ends with its own invitation.
  auto list = planList(1);
  waitForServer();
  ASSERT_TRUE(list->emptyTableViewController);
  EXPECT_TRUE(matchesReference(picture(), kWorkoutPictures, "plan_list_empty_de.png", 6));
}

TEST_F(PlanScreensTest, EmptyPlaceholderLeadsToTheTrainingPlanSection) {
  reachability->setIsInternetReachable(true);
  auto list = planList(1);
  waitForServer();
  ASSERT_TRUE(list->emptyTableViewController);
  EXPECT_EQ(list->emptyTableViewController->titleText(), "Plan for success");
  EXPECT_TRUE(matchesReference(picture(), kWorkoutPictures, "plan_list_empty_en.png", 6));
  // The button leaves the session setup altogether: it posts the dismissal once, asks for another
  // app section and leaves the setup screen on top of the stack.
  list->emptyTableViewController->actionButton()->sendActionsForControlEvents(
      platform::ui::kControlEventTouchUpInside);
  settle();
  EXPECT_EQ(navigationLink->sections, (std::vector<std::pair<int, std::int64_t>>{{5, -1}}));
  EXPECT_EQ(navigation->topViewController(), setup);
  EXPECT_EQ(take(kNotifyDismissSessionSetup).size(), 1u);
}

// The list's sections read from the store alone: empty ones left out, the categories only
// where the catalogue is shown, nothing outside the sections.
TEST_F(PlanScreensTest, TheListsSectionsComeFromTheStore) {
  auto active = plan("10K", -3, 4, 8);
  auto expired = plan("Marathon", -100, 8, 24);
  VXTrainingPlansDataSource rows;
  // The flag says whether the catalogue's categories are wanted. The category is stored by now, as
  // plan() creates it, and still must not appear.
  rows.reload(false);
  EXPECT_EQ(rows.sectionTitles, (std::vector<std::string>{"Active", "Expired"}));
  // Compared with the fixture's own pointers, so the store has to give back the same objects and
  // not mere copies with equal values.
  EXPECT_EQ(rows.rowAt(IndexPath::forRow(0, 0)), active);
  EXPECT_EQ(rows.rowAt(IndexPath::forRow(0, 1)), expired);
  EXPECT_EQ(rows.rowAt(IndexPath::forRow(1, 1)), nullptr);
  // A section or row past the end gives null, 0 or no title. The same path, row 0 of section 2,
  // becomes valid once the categories are loaded.
  EXPECT_EQ(rows.rowAt(IndexPath::forRow(0, 2)), nullptr);
  EXPECT_EQ(rows.rowCount(2), 0);
  EXPECT_EQ(rows.title(2), std::nullopt);
  rows.reload(true);
  EXPECT_EQ(rows.sectionTitles, (std::vector<std::string>{"Active", "Expired", "Shop"}));
  EXPECT_EQ(rows.rowAt(IndexPath::forRow(0, 2)), category());
  // Accomplished before it expired: it counts as accomplished.
  expired->setAccomplishedAt(daysFromNow(-50));
  ASSERT_TRUE(expired->save());
  rows.reload(false);
  EXPECT_EQ(rows.sectionTitles, (std::vector<std::string>{"Active", "Accomplished"}));
  platform::DateFormatter f;
  f.setDateStyle(platform::DateFormatter::Style::Short);
  f.setTimeStyle(platform::DateFormatter::Style::None);
  EXPECT_EQ(VXTrainingPlansDataSource::subline(*expired, now()),
            "Accomplished at: " + f.stringFromDate(daysFromNow(-50)));
  // The state follows from the date passed in, not from the clock: 100 days on, the plan that is
  // valid for another 25 days reads as expired.
  EXPECT_EQ(VXTrainingPlansDataSource::subline(*active, daysFromNow(100)),
            "Expired at: " + f.stringFromDate(*active->validTo()));
  EXPECT_EQ(VXTrainingPlansDataSource::subline(*active, now()),
            f.stringFromDate(*active->beginDate()) + " - " + f.stringFromDate(*active->endDate()));
}

TEST_F(PlanScreensTest, PlansAreListedByStateWithTheirDates) {
  auto active = plan("10K", -3, 4, 8);
  // Its validity ended 32 days ago, so it appears under Accomplished for its date alone and would
  // otherwise be listed as expired.
  auto accomplished = plan("5K", -60, 4, 8);
  accomplished->setAccomplishedAt(daysFromNow(-40));
  ASSERT_TRUE(accomplished->save());
  auto expired = plan("Marathon", -100, 8, 24);
  (void)expired;
  server.post(kCataloguePath, Reply::json(R"({"categorizedTrainingPlans":[
      {"categoryId":1,"categoryName":"Running","sortOrder":1,"trainingPlans":[]}]})"));
  server.post(kDetailsPath, Reply::json(R"({"trainingPlans":[],"trainingActivities":[]})"));
  reachability->setIsInternetReachable(true);
  auto list = planList(0);
  waitForServer();
  // The order is fixed by state, with the Shop last; the checks below address the cells by these
  // section numbers.
  EXPECT_EQ(list->rows.sectionTitles,
            (std::vector<std::string>{"Active", "Accomplished", "Expired", "Shop"}));
  auto table = list->tableView();
  // Falls back to an empty string when the cell or its label is not there, so a missing row fails
  // the comparison instead of ending the run.
  auto subline = [&](int section) {
    auto cell = std::dynamic_pointer_cast<VXLabelSublineCell>(
        table->cellForRowAtIndexPath(IndexPath::forRow(0, section)));
    auto l = cell ? cell->sublineLabel.lock() : nullptr;
    return l ? l->text() : std::string();
  };
  platform::DateFormatter f;
  f.setDateStyle(platform::DateFormatter::Style::Short);
  f.setTimeStyle(platform::DateFormatter::Style::None);
  EXPECT_EQ(subline(0),
            f.stringFromDate(*active->beginDate()) + " - " + f.stringFromDate(*active->endDate()));
  EXPECT_EQ(subline(1), "Accomplished at: " + f.stringFromDate(*accomplished->accomplishedAt()));
  EXPECT_EQ(subline(2), "Expired at: " + f.stringFromDate(*expired->validTo()));
  EXPECT_TRUE(matchesReference(picture(), kWorkoutPictures, "plan_list_en.png", 6));
  expectSettles(clock, *window, 6);
  tapRow(*table, IndexPath::forRow(0, 0));
  auto detail =
      std::dynamic_pointer_cast<VXUserPlanDetailViewController>(navigation->topViewController());
  ASSERT_TRUE(detail);
  EXPECT_EQ(detail->trainingPlan->objectId(), active->objectId());
  // The list passes its own context on to the detail screen it opens.
  EXPECT_EQ(detail->contextType, 0);
}

// A Shop category opens that category's catalogue: its plans in the catalogue's order, each with
// its weeks and trainings per week; another category's plans are not among them.
TEST_F(PlanScreensTest, AShopCategoryOpensItsCatalogue) {
  // The plans are sent out of order on purpose of the check: Half Marathon comes second in the
  // reply but has the lower sort order and must be listed first.
  server.post(kCataloguePath, Reply::json(R"({"categorizedTrainingPlans":[
      {"categoryId":1,"categoryName":"Running","sortOrder":1,"trainingPlans":[
        {"id":7,"name":"10K","sortOrder":2,"sumTrainingWeeks":8,"sumTrainingDays":24},
        {"id":8,"name":"Half Marathon","sortOrder":1,"sumTrainingWeeks":12,"sumTrainingDays":30}]},
      {"categoryId":2,"categoryName":"Walking","sortOrder":2,"trainingPlans":[
        {"id":9,"name":"Walk","sortOrder":0}]}]})"));
  server.post(kDetailsPath, Reply::json(R"({"trainingPlans":[],"trainingActivities":[]})"));
  reachability->setIsInternetReachable(true);
  auto list = planList(0);
  waitForServer();
  // The user has no plans of their own here, so the Shop is the first section and its row 0 is
  // Running, by sort order.
  ASSERT_EQ(list->rows.sectionTitles, std::vector<std::string>{"Shop"});
  auto table = list->tableView();
  tapRow(*table, IndexPath::forRow(0, 0));
  auto shop =
      std::dynamic_pointer_cast<VXTrainingPlanShopViewController>(navigation->topViewController());
  ASSERT_TRUE(shop);
  settle();
  EXPECT_EQ(shop->title(), "Running");
  auto rows = shop->tableView();
  ASSERT_EQ(rows->numberOfRowsInSection(0), 2);
  // Reads title and subline of one row as a pair; a missing cell or label gives empty strings.
  auto row = [&](int r) {
    auto cell = std::dynamic_pointer_cast<VXLabelSublineCell>(
        rows->cellForRowAtIndexPath(IndexPath::forRow(r, 0)));
    auto title = cell ? cell->titleLabel() : nullptr;
    auto subline = cell ? cell->sublineLabel.lock() : nullptr;
    return std::pair<std::string, std::string>(title ? title->text() : "",
                                               subline ? subline->text() : "");
  };
  using Row = std::pair<std::string, std::string>;
  // Trainings per week are rounded to a whole number: 30 days over 12 weeks is 2.5 and shows as 3,
  // the same as the even 24 over 8 below.
  EXPECT_EQ(row(0), Row("Half Marathon", "12 Weeks / 3 Trainings Per Week"));
  EXPECT_EQ(row(1), Row("10K", "8 Weeks / 3 Trainings Per Week"));
  // Back leads to the list again.
  navigation->popViewControllerAnimated(true);
  settle();
  // The same list object is on top again, not a new one.
  EXPECT_EQ(navigation->topViewController(), list);
}

// A category the server sent without a plan: its screen says so instead of staying blank.
TEST_F(PlanScreensTest, AnEmptyShopCategorySaysSo) {
  // English has to come first, because the switch to German is not undone within the test.
  for (bool german : {false, true}) {
    if (german)
      useGerman();
    server.clearRoutes();
    server.post(kCataloguePath, Reply::json(R"({"categorizedTrainingPlans":[
        {"categoryId":3,"categoryName":"Cycling","sortOrder":1,"trainingPlans":[]}]})"));
    server.post(kDetailsPath, Reply::json(R"({"trainingPlans":[],"trainingActivities":[]})"));
    reachability->setIsInternetReachable(true);
    auto list = planList(0);
    waitForServer();
    // The empty category still has its Shop row, which is what makes this screen reachable.
    ASSERT_EQ(list->rows.sectionTitles.size(), 1u);
    tapRow(*list->tableView(), IndexPath::forRow(0, 0));
    auto shop = std::dynamic_pointer_cast<VXTrainingPlanShopViewController>(
        navigation->topViewController());
    ASSERT_TRUE(shop);
    settle();
    EXPECT_EQ(shop->tableView()->numberOfRowsInSection(0), 0);
    ASSERT_TRUE(shop->emptyPlaceholder());
    EXPECT_EQ(shop->emptyPlaceholder()->titleText(),
              german ? "Hier gibt es noch keine Pläne" : "No plans here yet");
    EXPECT_TRUE(matchesReference(picture(), kWorkoutPictures,
                                 german ? "plan_shop_empty_de.png" : "plan_shop_empty_en.png", 6));
    // Removes the English screens before the second round builds German ones.
    window->setRootViewController(nullptr);
    settle();
  }
}

TEST_F(PlanScreensTest, PlanListInGermanFromTheWorkoutMenu) {
  useGerman();
  plan("10K", -3, 4, 8);
  reachability->setIsInternetReachable(false);
  auto list = planList(1);
  // The plan's category is in the store as well, but in this context no Shop section is added for
  // it.
  EXPECT_EQ(list->rows.sectionTitles, std::vector<std::string>{"Aktiv"});
  // Being offline matters just for an empty list: with a stored plan to show, the message about
  // the connection stays away.
  EXPECT_FALSE(list->networkUnavailableViewController);
  EXPECT_TRUE(matchesReference(picture(), kWorkoutPictures, "plan_list_de.png", 6));
}

TEST_F(PlanScreensTest, SyncNotificationsFromAnotherThreadAreHandledOnTheMainThread) {
  reachability->setIsInternetReachable(false);
  auto list = planList(0);
  std::thread poster([] {
    notifications::postNotificationName(kNotifyVXTrainingPlanModuleUserTrainingPlanSyncWillBegin);
  });
  // Joined before the first check, so the notification has certainly been posted by then. The
  // indicator is still off because the list takes the notification up on the main loop, which runs
  // in settle(). Handling it directly on the posting thread would fail this check.
  poster.join();
  EXPECT_FALSE(list->loadingIndicatorShown);
  settle();
  EXPECT_TRUE(list->loadingIndicatorShown);
  // A failed sync ends the loading state as well and counts as finished, so the indicator does not
  // keep turning.
  notifications::postNotificationName(kNotifyVXTrainingPlanModuleUserTrainingPlanSyncDidFail);
  settle();
  EXPECT_FALSE(list->loadingIndicatorShown);
  EXPECT_TRUE(list->syncFinished);
}

TEST_F(PlanScreensTest, ReReadingCancelsTheIconLoads) {
  plan("10K", -3, 4, 8);
  plan("5K", -3, 4, 8);
  // Answers each request without a route of its own, the icon requests among them, with a 404.
  server.setFallback([](const RecordedRequest&) { return Reply::json("{}", 404); });
  reachability->setIsInternetReachable(false);
  auto list = planList(0);
  // Laying out builds the visible cells, and with them the icon loads that the next step has to
  // cancel.
  list->tableView()->layoutIfNeeded();
  list->fetchTableDataFromDatabase();
  // Checked before the next layout, which builds the cells anew and may start loads of its own.
  EXPECT_TRUE(list->imageLoaders.empty());
  list->tableView()->layoutIfNeeded();
  settle();
  // A failed icon keeps the default; nothing stored changed.
  EXPECT_EQ(plans->findAllActiveTrainingPlans().size(), 2u);
}

}  // namespace
}  // namespace kv::test
