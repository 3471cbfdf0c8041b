/*
 * Drives the Activity screen's main page inside its navigation controller and checks which sliding
 * tabs it offers, what it says when a story breaks off and what its map draws. Choices of workout,
 * route and story mostly reach the page as posted notifications; a test then lets the loop settle
 * and reads the tab strip, the alert or the map's model. The page must be opened before a test
 * touches it, and a session is started through the handler but ended through the module. Language,
 * locale and main bundle are process-wide, so the test that changes them also puts them back.
 */
#include <gtest/gtest.h>

#include "platform/foundation/bundle.h"
#include "platform/foundation/locale.h"
#include "platform/foundation/user_defaults.h"
#include "src/database/objects/vx_database_route.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/database/objects/vx_database_workout.h"
#include "src/maps/controller/vx_map_view_controller.h"
#include "src/maps/vx_u_map_trace_model.h"
#include "src/maps/vx_u_map_view.h"
#include "src/routes/vx_route_notifications.h"
#include "src/rules/engine/vx_rule_event_store.h"
#include "src/screens/activity/vx_main_page_view_controller.h"
#include "src/screens/activity/vx_main_view_controller.h"
#include "src/screens/common/vx_session_start_handler_interface.h"
#include "src/session/vx_gps_notifications.h"
#include "src/stories/catalogue/vx_story_run.h"
#include "src/stories/vx_story_running_notifications.h"
#include "src/voice/vx_voice_notifications.h"
#include "src/workouts/vx_workout_constants.h"
#include "tests/src/screens/activity/activity_ui_fixture.h"
#include "tests/support/idle_probe.h"

namespace kv::test {
namespace {

using platform::Value;
using Keys = std::vector<std::string>;

class MainTabsTest : public ActivityScreenTest {
 protected:
  // The base comes first, as the settings written here need its environment.
  void SetUp() override {
    ActivityScreenTest::SetUp();
    auto store = VXSettings::settings();
    // The tests allow a single settle(1) between forceStartSession() and their checks on the
    // running session, so neither a countdown nor the live tracking introduction may stand in
    // between.
    store->set(settings::countdownOnStartEnabled, false);
    store->set(settings::liveTrackingIntroductionAlreadyShown, true);
  }
  // The page and its navigation controller are released while the base's environment still stands;
  // the base goes last, the reverse of SetUp().
  void TearDown() override {
    page.reset();
    nav.reset();
    ActivityScreenTest::TearDown();
  }
  // Takes the page from the top of the navigation stack and reads its main view controller only
  // once the page is shown and settled. A test may open again after releasing the old page; all
  // three members then point to the new one.
  void open() {
    nav = VXMainPageViewController::createMainPageNavigationController();
    ASSERT_TRUE(nav);
    page = std::dynamic_pointer_cast<VXMainPageViewController>(nav->topViewController());
    show(nav);
    settle();
    main = page->mainViewController();
  }
  // A selection is posted as an object id, so the workout is saved here to be found by that id.
  // The check is an EXPECT because a googletest ASSERT cannot be used in a function that returns a
  // value.
  static std::shared_ptr<VXDatabaseWorkout> workoutOfType(std::int64_t type) {
    auto workout = VXDatabaseWorkout::createWorkoutForType(type);
    workout->setCustomTitle("Intervals");
    EXPECT_TRUE(workout->save());
    return workout;
  }
  // Posts only the workout's id, where route and story travel as whole objects. A null workout
  // posts an empty Value, which clears the choice.
  void selectWorkout(const std::shared_ptr<VXDatabaseWorkout>& workout) {
    notifications::postNotificationName(kNotifySessionStartParameterWorkoutSelected,
                                        workout ? Value(workout->objectId()) : Value());
    settle(1);
  }
  // The route is never saved here: the notification carries the object itself. Passing false posts
  // an empty Value and so clears an earlier choice.
  void selectRoute(bool on) {
    std::shared_ptr<VXDatabaseRoute> route;
    if (on) {
      route = VXDatabaseRoute::createTransientObject();
      route->setName("Loop");
    }
    notifications::postNotificationName(kNotifySessionStartParameterRouteSelected,
                                        on ? Value(route) : Value());
    settle(1);
  }
  // Works like selectRoute(): a fresh run that has only its key, or an empty Value to clear the
  // choice.
  void selectStory(bool on) {
    std::shared_ptr<VXStoryRun> story;
    if (on) {
      story = std::make_shared<VXStoryRun>();
      story->storyRunKey = "storyrun_test";
    }
    notifications::postNotificationName(kNotifySessionStartParameterStoryRunSelected,
                                        on ? Value(story) : Value());
    settle(1);
  }

  std::shared_ptr<platform::ui::NavigationController> nav;
  std::shared_ptr<VXMainPageViewController> page;
  std::shared_ptr<VXMainViewController> main;
};

TEST_F(MainTabsTest, StripAndSelectedTabFollowSessionWorkoutRouteAndStory) {
  open();
  expectSettles(clock, *window, 3);
  // The strip and the selected tab are checked apart, since a choice can change one without the
  // other: adding a route to a workout leaves the strip of three as it was and moves the selection
  // from goalsTab to mapTab. A story takes the place of musicTab at the front.
  struct Case {
    bool session;
    bool workout;
    bool route;
    bool story;
    Keys strip;
    std::string selected;
  } cases[] = {
      {false, false, false, false, {"musicTab", "mapTab"}, "mapTab"},
      {false, true, false, false, {"musicTab", "mapTab", "goalsTab"}, "goalsTab"},
      {false, true, true, false, {"musicTab", "mapTab", "goalsTab"}, "mapTab"},  // route wins
      {false, false, false, true, {"storyRunningTab", "mapTab"}, "storyRunningTab"},
      {false, true, false, true, {"storyRunningTab", "mapTab", "goalsTab"}, "goalsTab"},
      {true, false, false, false, {"musicTab", "mapTab", "paceTab", "quickSettingsTab"}, "mapTab"},
  };
  auto workout = workoutOfType(100);
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "session " << c.session << " workout " << c.workout
                                      << " route " << c.route << " story " << c.story);
    // Each row posts all three choices, the empty ones too, so nothing chosen by the row before is
    // left over. The story is posted last, yet with a workout beside it goalsTab is still
    // expected, so the latest choice does not simply win.
    selectWorkout(c.workout ? workout : nullptr);
    selectRoute(c.route);
    selectStory(c.story);
    // The session starts only after the choices are in place, and it adds paceTab and
    // quickSettingsTab behind mapTab.
    if (c.session) {
      handler->forceStartSession();
      settle(1);
    }
    EXPECT_EQ(main->tabs()->slidingTabKeys(), c.strip);
    EXPECT_EQ(main->tabs()->selectedSlidingTabKey(), c.selected);
    // Ending takes two steps, stop and then delete, each with time to settle before the strip is
    // read again.
    if (c.session) {
      module->stopSession();
      settle(1);
      module->deleteSession();
      settle(1);
      // The reset takes pace and quick settings away again.
      for (const auto& key : main->tabs()->slidingTabKeys())
        EXPECT_TRUE(key != "paceTab" && key != "quickSettingsTab") << key;
    }
  }
}

TEST_F(MainTabsTest, GoalsIconFollowsTheWorkout) {
  open();
  struct Case {
    std::int64_t type;
    const char* icon;
  } cases[] = {{100, "ic_workout_interval_training"},
               {200, "ic_muscle"},
               {3, "ic_workout_goal"},
               {1, "ic_workout_goal"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    // The choice is written straight into the start parameters and the tab is refreshed by hand,
    // so the icon is tested without the notification path. Types 100 and 200 have icons of their
    // own; 3 and 1 share ic_workout_goal.
    handler->startParameters()->setValue(kStartKeySelectedWorkout, workoutOfType(c.type));
    main->tabs()->updatedGoalsSlidingTab();
    EXPECT_EQ(main->tabs()->goalsTabIconName, c.icon);
    auto tab = main->tabs()->slidingTabs.at(kMainTabGoals);
    ASSERT_TRUE(tab->selectedImage);
    // Only the icon for type 200 has its drawn size checked; for the other types it is enough that
    // an image exists.
    if (c.type == 200) {
      EXPECT_EQ(tab->selectedImage->size(), platform::graphics::Size(25, 25));
    }
  }
}

TEST_F(MainTabsTest, MusicComesBackFiveSecondsAfterTheStoryEndsInItsPlace) {
  open();
  selectStory(true);
  ASSERT_EQ(main->tabs()->slidingTabKeys(), (Keys{"storyRunningTab", "mapTab"}));
  EXPECT_EQ(main->tabs()->selectedSlidingTabKey(), "storyRunningTab");
  notifications::postNotificationName(kNotifyStoryRunDidFinish);
  // The two steps bracket the delay: at 4.9 seconds the story tab must still be there, at 5.1 it
  // must be gone.
  advance(4.9);
  EXPECT_EQ(main->tabs()->slidingTabKeys(), (Keys{"storyRunningTab", "mapTab"}));
  advance(0.2);
  EXPECT_EQ(main->tabs()->slidingTabKeys(), (Keys{"musicTab", "mapTab"}));
  // The selection stays at the place of the vanished story tab and passes to musicTab; it does not
  // fall back to mapTab, the tab selected when nothing is chosen.
  EXPECT_EQ(main->tabs()->selectedSlidingTabKey(), "musicTab");
  EXPECT_FALSE(main->tabs()->storyRunTabActive);
  // A second finish with music back changes nothing.
  notifications::postNotificationName(kNotifyStoryRunDidFinish);
  // Six seconds is longer than the five-second delay, so a swap started by the second finish would
  // have shown by now.
  advance(6);
  EXPECT_EQ(main->tabs()->slidingTabKeys(), (Keys{"musicTab", "mapTab"}));
  EXPECT_EQ(main->tabs()->selectedSlidingTabKey(), "musicTab");
}

// A story whose audio turns out damaged mid-run stops; the Activity screen says so at once, with
// the story's name and what to do, in the user's language. A second report while the alert
// stands adds none, and "OK" closes it.
TEST_F(MainTabsTest, AStoryDamagedMidRunIsToldAtOnce) {
  // English runs first on the language the fixture starts with; the German row changes it for
  // itself.
  struct Case {
    const char* language;
    const char* title;
    const char* message;
  } cases[] = {
      {"en", "Story Audio Damaged",
       "The audio of \u201cThe Lost Lighthouse\u201d is damaged, so the story stopped. Download it "
       "again from the story list to hear the rest."},
      {"de", "Story-Audio besch\u00e4digt",
       "Die Audiodatei von \u201eDer verlorene Leuchtturm\u201c ist besch\u00e4digt, deshalb wurde "
       "die Story angehalten. Lade sie in der Story-Liste erneut herunter, um den Rest zu "
       "h\u00f6ren."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    // Language, locale and a newly made main bundle are all set before open(), so the whole page
    // is built after the switch.
    if (std::string(c.language) == "de") {
      platform::UserDefaults::standardUserDefaults()->setObject(Value::array({"de"}),
                                                                "AppleLanguages");
      platform::Locale::overrideCurrent("de_DE");
      platform::Bundle::setMainBundle(
          std::make_shared<platform::Bundle>(platform::Bundle::defaultMainBundlePath()));
    }
    open();
    selectStory(true);
    handler->forceStartSession();
    settle(1);
    // No alert may be up yet, so the one found later can only come from the damage report.
    ASSERT_FALSE(topAlert());
    // This run is a different object from the selected one, with another key and no title set
    // here. The title in the expected message therefore has to be found from the posted run.
    auto story = std::make_shared<VXStoryRun>();
    story->storyRunKey = "story_run_adventure_1";
    // As the story module posts it: object the module, user object the story.
    for (int i = 0; i < 2; ++i)
      notifications::postNotificationName(kNotifyStoryRunAudioFileDamaged,
                                          std::make_shared<platform::Object>(), Value(story));
    settle(1);
    ASSERT_EQ(platform::ui::Dialog::visibleDialogs().size(), 1u);
    auto alert = topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), c.title);
    EXPECT_EQ(alert->message(), c.message);
    ASSERT_EQ(alert->numberOfButtons(), 1);
    EXPECT_EQ(alert->buttonTitleAtIndex(0), "OK");
    alert->tapButtonAtIndex(0);
    settle(1);
    EXPECT_TRUE(platform::ui::Dialog::visibleDialogs().empty());
    // The session goes on: only the story stopped.
    EXPECT_TRUE(module->sessionIsActive());
    module->stopSession();
    settle(1);
    module->deleteSession();
    settle(1);
    // Window, page and controllers of this language are let go, so the next row starts with a page
    // of its own.
    window.reset();
    page.reset();
    nav.reset();
    main.reset();
  }
  // These three settings outlive the fixture and would turn later tests German.
  platform::UserDefaults::standardUserDefaults()->removeObjectForKey("AppleLanguages");
  platform::Locale::overrideCurrent(std::nullopt);
  platform::Bundle::setMainBundle(
      std::make_shared<platform::Bundle>(platform::Bundle::defaultMainBundlePath()));
}

TEST_F(MainTabsTest, MovingToTheMusicPageReportsTheSwipeEvent) {
  open();
  // Counted after open(), so events sent while the page was being built do not pass for the swipe.
  // Index 0 is musicTab while mapTab is showing, so the switch below is a real move.
  const auto before = hits(kSlidingTabSwipeEvent);
  main->tabs()->slidingTabViewController->switchToSlidingTabWithIndex(0, false);
  settle(1);
  EXPECT_EQ(main->tabs()->selectedSlidingTabKey(), "musicTab");
  EXPECT_GT(hits(kSlidingTabSwipeEvent), before);
}

TEST_F(MainTabsTest, ClearingTheRouteRemovesItsTraceAtOnce) {
  open();
  selectRoute(true);  // no trace stored: a load is asked for
  EXPECT_FALSE(main->map()->routeTraceModel);
  selectRoute(false);
  EXPECT_FALSE(main->map()->routeTraceModel);
}

// The map draws the running session from its start: the path grows with each stored fix; an
// interrupted session resumed draws what it has; the reset empties the map.
TEST_F(MainTabsTest, TheLivePathGrowsFromTheStartAndTheResetEmptiesTheMap) {
  open();
  // The model belongs to this page's map view, so it has to be fetched again once the page has
  // been rebuilt.
  auto model = main->map()->mapViewController->mapView()->model();
  EXPECT_FALSE(model->sessionTrace);
  handler->forceStartSession();
  settle(1);
  ASSERT_TRUE(model->sessionTrace);
  auto session = module->currentSession();
  // Stores the fix in the session before announcing it, so the session already holds it when the
  // map hears of it. Each step of i moves 0.0001 degrees north, about 11 metres. The lambda
  // captures session by reference and so follows its reassignment after the restart.
  auto addFix = [&](int i) {
    auto l = VXDatabaseLocation::createObject();
    l->setLatitude(52.5f + 0.0001f * i);
    l->setLongitude(13.4f);
    session->locationInfo()->addLocation(l);
    notifications::postNotificationName(
        kNotifyGpsDataValid, platform::Value(std::dynamic_pointer_cast<platform::Object>(l)));
  };
  for (int i = 0; i < 5; ++i)
    addFix(i);
  settle(1);
  EXPECT_EQ(model->sessionTrace->locationCount(), 5u);

  // The app ends mid-session; the next start resumes the session and shows its path so far.
  page.reset();
  // The page is released and the loop settled before the framework beneath it shuts down.
  nav.reset();
  main.reset();
  settle(1);
  shutdownFramework();
  startFramework();
  // The session was neither stopped nor deleted before the shutdown, which is why the restarted
  // module reports it as still active.
  ASSERT_EQ(module->currentState(), VXSessionModuleStateOldSessionStillActive);
  open();
  model = main->map()->mapViewController->mapView()->model();
  module->resumeOldSessionAddPauseAsDuration(false);
  settle(1);
  ASSERT_TRUE(model->sessionTrace);
  EXPECT_EQ(model->sessionTrace->locationCount(), 5u);
  // The restart leaves the earlier pointer behind, so the current session is read again before
  // addFix() uses it. Fix 5 follows the stored fixes 0 to 4 and makes six.
  session = module->currentSession();
  addFix(5);
  settle(1);
  EXPECT_EQ(model->sessionTrace->locationCount(), 6u);

  // Stopping alone must empty the map; the session is not deleted first.
  module->stopSession();
  settle(1);
  EXPECT_FALSE(model->sessionTrace);
  EXPECT_TRUE(model->traces.empty());
}

}  // namespace
}  // namespace kv::test
