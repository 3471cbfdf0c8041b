/*
 * Checks how the session start handler turns posted choices and stored settings into start
 * parameters, and how it starts a session from them. A choice of workout, story or route arrives
 * as a notification, the handler updates its parameters, and the tests read these back. A ghost
 * run takes two steps: a loading key announces it, then the key of the finished workout selects
 * it. The handler deletes ghost runs that come unawaited or are replaced before a session used
 * them. Tests that start a session end it again, because the module must be inactive before the
 * next start.
 */
#include <gtest/gtest.h>

#include "platform/ui/controls/alert_view.h"
#include "src/database/objects/vx_database_route.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/database/objects/vx_database_workout.h"
#include "src/database/traces/vx_database_series_infos.h"
#include "src/routes/vx_route_module.h"
#include "src/routes/vx_route_notifications.h"
#include "src/screens/activity/vx_activity_settings.h"
#include "src/session/livetracking/vx_live_tracking_module.h"
#include "src/stories/catalogue/vx_story_run.h"
#include "src/stories/vx_story_running_module.h"
#include "src/voice/vx_voice_notifications.h"
#include "src/workouts/vx_workout_constants.h"
#include "tests/src/screens/activity/activity_fixture.h"

namespace kv::test {
namespace {

using platform::Value;

class StartHandlerTest : public ActivityTest {
 protected:
  // The workout is saved because a selection carries just its object id, which the handler looks
  // up in the store. The check is an EXPECT, since a GoogleTest ASSERT cannot be used in a
  // function that returns a value.
  static std::shared_ptr<VXDatabaseWorkout> storedWorkout(std::int64_t type,
                                                          const std::string& title) {
    auto workout = VXDatabaseWorkout::createWorkoutForType(type);
    workout->setCustomTitle(title);
    EXPECT_TRUE(workout->save());
    return workout;
  }
  // No key posts a null value, which means "no workout".
  static void selectWorkout(const std::optional<std::string>& key) {
    notifications::postNotificationName(kNotifySessionStartParameterWorkoutSelected,
                                        key ? Value(*key) : Value());
  }
  static bool stored(const std::string& objectId) {
    auto found =
        vxdb::findStoredObject(VXDatabaseWorkout::databaseClassInfo(), objectId, nullptr, true);
    // An absent result and an empty one both count as not stored.
    return found && *found;
  }
  std::shared_ptr<VXDatabaseWorkout> selected() const {
    return handler->startParameters()->value(kStartKeySelectedWorkout);
  }
  bool loading() const { return handler->startParameters()->value(kStartKeyIsLoadingGhostRun); }
};

TEST_F(StartHandlerTest, CountdownOnlyWithTheSettingAndFifteenSecondsWhenUnset) {
  // A preset of 0 or -3 counts as unset and gives 15 seconds, while 7 is used as it is. With the
  // setting off, or with a forced start, the session runs at once whatever the preset.
  struct Case {
    bool countdownSetting;
    std::int32_t presetSeconds;
    bool force;
    VXSessionModuleState state;
    std::int32_t remaining;
  } cases[] = {
      {true, 0, false, VXSessionModuleStateInCountdown, 15},
      {true, -3, false, VXSessionModuleStateInCountdown, 15},
      {true, 7, false, VXSessionModuleStateInCountdown, 7},
      {false, 0, false, VXSessionModuleStateRunning, 0},
      {true, 0, true, VXSessionModuleStateRunning, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.countdownSetting << " " << c.presetSeconds << " " << c.force);
    VXSettings::settings()->set(settings::countdownOnStartEnabled, c.countdownSetting);
    handler->startParameters()->setCountdownDuration(c.presetSeconds);
    // Set anew in every round, so the checks can tell a start that clears the flag (with
    // countdown) from one that leaves it (at once).
    handler->startParameters()->setUseCustomCountdownAlgorithm(true);
    c.force ? handler->forceStartSession() : handler->startSession();
    runMain();
    EXPECT_EQ(module->currentState(), c.state);
    if (c.state == VXSessionModuleStateInCountdown) {
      EXPECT_EQ(module->remainingCountdownInSeconds(), c.remaining);
      EXPECT_FALSE(handler->startParameters()->useCustomCountdownAlgorithm());
      // A countdown is cancelled and a running session deleted. Either way the module must be
      // inactive again, or the next round would not begin from a clean start.
      module->cancelCountdownState();
    } else {
      // A start at once leaves the countdown fields alone.
      EXPECT_EQ(handler->startParameters()->countdownDuration(), c.presetSeconds);
      EXPECT_TRUE(handler->startParameters()->useCustomCountdownAlgorithm());
      module->deleteSession();
    }
    runMain();
    ASSERT_EQ(module->currentState(), VXSessionModuleStateInactive);
  }
}

TEST_F(StartHandlerTest, SettingsAreCopiedAtEachStart) {
  // Live tracking needs both the setting and a login. Sharing needs live tracking, its own setting
  // and a granted write permission, where a permission that was never set counts as not granted.
  // The event is reported just for starts with live tracking.
  struct Case {
    bool liveTracking;
    bool loggedIn;
    bool share;
    Value facebookWrite;
    bool expectLive;
    bool expectShare;
    std::int32_t liveEvents;
  } cases[] = {
      {true, true, true, Value(true), true, true, 1},
      {true, false, false, Value(), false, false, 0},
      {true, true, true, Value(), true, false, 1},
      {true, true, false, Value(true), true, false, 1},
      {false, true, true, Value(false), false, false, 0},
  };
  // The rule events are stored in the app home: count from what is there.
  std::int32_t seenLive = hits(kSessionStartedWithLiveTrackingEvent);
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.liveTracking << c.loggedIn << c.share);
    auto store = VXSettings::settings();
    // Without a countdown startSession() reaches the running state directly, which the assertion
    // below relies on.
    store->set(settings::countdownOnStartEnabled, false);
    store->set(settings::liveTrackingEnabled, c.liveTracking);
    store->set(settings::liveTrackingCheeringEnabled, c.share);
    store->set(settings::liveTrackingShareToSocialNetworks, c.share);
    store->set(settings::facebookWritePermissionGranted, c.facebookWrite);
    store->set(settings::currentSportType, std::int64_t{3});
    setLoggedIn(c.loggedIn);
    handler->startSession();
    runMain();
    ASSERT_EQ(module->currentState(), VXSessionModuleStateRunning);
    const auto& p = *handler->startParameters();
    EXPECT_EQ(p.value(kStartKeyLiveTrackingEnabled), c.expectLive);
    EXPECT_EQ(p.value(kStartKeyLiveTrackingShareToSocialNetworks), c.expectShare);
    // Cheering is copied as set, even when live tracking is off: the last case expects true here
    // beside a false live tracking value.
    EXPECT_EQ(p.value(kStartKeyLiveTrackingCheeringEnabled), c.share);
    EXPECT_EQ(p.sportType(), 3);
    // A running total, because the events of earlier rounds stay in the store.
    seenLive += c.liveEvents;
    EXPECT_EQ(hits(kSessionStartedWithLiveTrackingEvent), seenLive);
    module->deleteSession();
    runMain();
  }
}

TEST_F(StartHandlerTest, TitleTakesWorkoutOverStoryOverRoute) {
  // Created before the first post so that it counts them all.
  ParametersChangedCounter changes;
  auto route = VXDatabaseRoute::createObject();
  route->setName("Harbour Loop");
  notifications::postNotificationName(kNotifySessionStartParameterRouteSelected, route,
                                      Value(route));
  EXPECT_EQ(handler->currentConfigurationTitle(), "Harbour Loop");
  auto story = std::make_shared<VXStoryRun>();
  // The title comes from the story itself, so the checks compare with story->title() and not with
  // a fixed text.
  story->storyRunKey = "lighthouse";
  notifications::postNotificationName(kNotifySessionStartParameterStoryRunSelected, nullptr,
                                      Value(story));
  EXPECT_EQ(handler->currentConfigurationTitle(), story->title());
  EXPECT_EQ(handler->selectedStoryRunTitle(), story->title());
  // The choices are made in rising rank, so each post has to change the title.
  auto workout = storedWorkout(VXWorkoutTypeDistance, "Ten Hills");
  selectWorkout(workout->objectId());
  EXPECT_EQ(handler->currentConfigurationTitle(), "Ten Hills");
  EXPECT_EQ(changes.count, 3);

  // A reset clears the three choices but keeps the sport type and the loading flag.
  handler->startParameters()->setSportType(4);
  // Clearing three choices sends a single change, which takes the count from 3 to 4. The sport
  // type set directly before it sends none.
  notifications::postNotificationName(kNotifySessionDidReset);
  EXPECT_FALSE(handler->currentConfigurationTitle());
  EXPECT_FALSE(handler->startParameters()->value(kStartKeySelectedRoute));
  EXPECT_FALSE(selected());
  EXPECT_EQ(handler->startParameters()->sportType(), 4);
  EXPECT_EQ(changes.count, 4);
  // A key that names no workout clears the selection.
  selectWorkout(workout->objectId());
  selectWorkout(std::string("x-coredata://nothing/VXDatabaseWorkout/p1"));
  EXPECT_FALSE(selected());
}

TEST_F(StartHandlerTest, GhostRunSelectionLifecycle) {
  auto ordinary = storedWorkout(VXWorkoutTypeDistance, "Five K");

  // Awaited: the built ghost run is selected.
  selectWorkout(std::string(kLoadingGhostRunWorkout));
  EXPECT_TRUE(loading());
  EXPECT_FALSE(selected());
  auto ghost = storedWorkout(VXWorkoutTypeGhostRun, "Ghost");
  // The id is copied because the handler may delete the workout, and the test still has to look
  // for it afterwards.
  const std::string ghostId = ghost->objectId();
  // The loading flag is on, so this ghost run is awaited: it is selected and the flag goes off.
  selectWorkout(ghostId);
  ASSERT_TRUE(selected());
  EXPECT_EQ(selected()->objectId(), ghostId);
  EXPECT_FALSE(loading());

  // Another choice deletes the unused ghost run.
  selectWorkout(ordinary->objectId());
  EXPECT_EQ(selected()->objectId(), ordinary->objectId());
  EXPECT_FALSE(stored(ghostId));

  // The user chose something else while a ghost run was built: the late result is neither
  // selected nor kept.
  selectWorkout(std::string(kLoadingGhostRunWorkout));
  // Choosing the ordinary workout ends the wait, so the ghost run that follows is treated as
  // unwanted.
  selectWorkout(ordinary->objectId());
  auto late = storedWorkout(VXWorkoutTypeGhostRun, "Late");
  const std::string lateId = late->objectId();
  selectWorkout(lateId);
  EXPECT_EQ(selected()->objectId(), ordinary->objectId());
  EXPECT_FALSE(stored(lateId));
  // Just the ghost run is removed; the workout the user chose stays in the store.
  EXPECT_TRUE(stored(ordinary->objectId()));
}

// A chosen session whose track gives no ghost run (one point, no 50 m split): the user is told,
// and the choice falls back to no workout.
TEST_F(StartHandlerTest, ASessionThatGivesNoGhostRunIsSaid) {
  auto session = VXDatabaseSession::createObject();
  session->setDistance(1200);
  session->setDuration(400000);
  ASSERT_TRUE(session->save());
  auto point = VXDatabaseLocation::createObject();
  point->setLatitude(48.1f);
  point->setLongitude(11.5f);
  session->locationInfo()->addLocation(point);
  ASSERT_TRUE(session->locationInfo()->writeLocationTraceToDisk());
  std::vector<Value> posted;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      kNotifySessionStartParameterWorkoutSelected, nullptr,
      [&](const platform::Notification& n) { posted.push_back(notifications::userObject(n)); });
  handler->createAndSelectGhostRunWorkoutBasedOnSession(session);
  // Two posts are awaited, and the last one must carry null, which takes the selection back to no
  // workout. The build does not finish within the call, hence the wait with a limit of 30.
  ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return posted.size() == 2; }, 30));
  EXPECT_TRUE(posted.back().isNull());
  EXPECT_FALSE(selected());
  auto dialogs = platform::ui::Dialog::visibleDialogs();
  ASSERT_EQ(dialogs.size(), 1u);
  auto alert = std::dynamic_pointer_cast<platform::ui::AlertView>(dialogs.front());
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), "Workout Creation Failed");
  // Visible dialogs are kept globally, so this one is closed before another test counts them.
  alert->dismissWithClickedButtonIndex(0, false);
}

TEST_F(StartHandlerTest, ADeletedGhostRunIsNeverLeftSelected) {
  selectWorkout(std::string(kLoadingGhostRunWorkout));
  auto ghost = storedWorkout(VXWorkoutTypeGhostRun, "Ghost");
  const std::string ghostId = ghost->objectId();
  selectWorkout(ghostId);
  // A second ghost run arrives that nobody waits for: the first is deleted, and with it the
  // selection goes, rather than staying on the deleted workout.
  auto second = storedWorkout(VXWorkoutTypeGhostRun, "Second");
  const std::string secondId = second->objectId();
  // Selecting the first ghost run turned the loading flag off, so this key counts as unawaited
  // although it names a valid ghost run.
  selectWorkout(secondId);
  EXPECT_FALSE(stored(ghostId));
  EXPECT_FALSE(stored(secondId));
  EXPECT_FALSE(selected());
  EXPECT_FALSE(loading());
}

TEST_F(StartHandlerTest, AGhostRunASessionRanWithIsKept) {
  selectWorkout(std::string(kLoadingGhostRunWorkout));
  auto ghost = storedWorkout(VXWorkoutTypeGhostRun, "Ghost");
  const std::string ghostId = ghost->objectId();
  selectWorkout(ghostId);
  // The session id is what marks a ghost run as used. It is saved before the selection is dropped,
  // and the workout then survives, unlike the unused one in the lifecycle test.
  ghost->setSessionObjectId("x-coredata://store/VXDatabaseSession/p9");
  ASSERT_TRUE(ghost->save());
  selectWorkout(std::nullopt);
  EXPECT_FALSE(selected());
  EXPECT_TRUE(stored(ghostId));
}

TEST_F(StartHandlerTest, LogoutClearsRouteAndGhostRunWithOnePost) {
  auto route = VXDatabaseRoute::createObject();
  route->setName("Harbour Loop");
  notifications::postNotificationName(kNotifySessionStartParameterRouteSelected, nullptr,
                                      Value(route));
  selectWorkout(std::string(kLoadingGhostRunWorkout));
  auto ghost = storedWorkout(VXWorkoutTypeGhostRun, "Ghost");
  const std::string ghostId = ghost->objectId();
  selectWorkout(ghostId);
  // Created after the selections, so it counts just what the logout sends. Route and ghost run are
  // both cleared, yet the expected count is one.
  ParametersChangedCounter changes;
  users->changeCurrentUserTo(nullptr);
  runMain();
  EXPECT_EQ(changes.count, 1);
  EXPECT_FALSE(handler->startParameters()->value(kStartKeySelectedRoute));
  EXPECT_FALSE(selected());
  EXPECT_FALSE(stored(ghostId));
}

TEST_F(StartHandlerTest, GhostRunOfASessionWithoutSplitsClearsTheLoadingState) {
  auto session = VXDatabaseSession::createObject();
  ASSERT_TRUE(session && session->save());
  std::vector<std::string> keys;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      kNotifySessionStartParameterWorkoutSelected, nullptr, [&](const platform::Notification& n) {
        const auto& key = notifications::userObject(n);
        // Null is recorded as "nil", so the whole sequence of posts can be compared in one step.
        keys.push_back(key.isNull() ? "nil" : key.stringValue());
      });
  // The background variant expects the loading state to be set already, so the test posts the
  // loading key itself. That is the first of the two posts, and the handler's null is the second.
  selectWorkout(std::string(kLoadingGhostRunWorkout));
  handler->createAndSelectGhostRunWorkoutInBackgroundBasedOnSession(session);
  ASSERT_TRUE(runMainUntil([&] { return keys.size() == 2; }));
  EXPECT_EQ(keys, (std::vector<std::string>{kLoadingGhostRunWorkout, "nil"}));
  EXPECT_FALSE(loading());
  // The handler still knows which session was asked for after the build has failed, but it has no
  // workout to name.
  EXPECT_EQ(handler->selectedGhostRunSessionObjectId(), session->objectId());
  EXPECT_FALSE(handler->selectedGhostRunWorkoutObjectId());
  // The user is told.
  auto dialogs = platform::ui::Dialog::visibleDialogs();
  ASSERT_EQ(dialogs.size(), 1u);
  auto alert = std::dynamic_pointer_cast<platform::ui::AlertView>(dialogs.front());
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), "Workout Creation Failed");
  alert->dismissWithClickedButtonIndex(0, false);

  // Not awaited any more: nothing is built.
  handler->createAndSelectGhostRunWorkoutInBackgroundBasedOnSession(session);
  runMain();
  EXPECT_EQ(keys.size(), 2u);
}

TEST_F(StartHandlerTest, GhostRunWithoutTheNetworkClearsTheSelection) {
  auto session = VXDatabaseSession::createObject();
  ASSERT_TRUE(session && session->save());
  // The session has no track of its own. The handler has to give up and leave neither the loading
  // flag nor a selection behind, or the workout row would go on spinning.
  handler->createAndSelectGhostRunWorkoutBasedOnSession(session);
  runMain();
  EXPECT_FALSE(loading());
  EXPECT_FALSE(selected());
}

}  // namespace
}  // namespace kv::test
