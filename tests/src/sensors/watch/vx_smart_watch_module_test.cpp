/*
 * Checks how a running session is mirrored to a connected watch and how that link is opened,
 * paused and shut down. Tests act through a fake link, the app's foreground state, session
 * notifications and the support setting, then compare the messages that the link recorded. Much of
 * the work passes through the main run loop, so it is run until idle before results are read.
 * Shutdown has two stages, a kill and then a close, and each waits for its completion or a
 * timeout.
 */
#include <gtest/gtest.h>

#include "platform/foundation/application.h"
#include "platform/sensorkit/watch_messaging_fake.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/units/vx_unit_settings.h"
#include "src/sensors/watch/vx_smart_watch_module.h"
#include "src/sensors/watch/vx_smart_watch_settings.h"
#include "tests/src/sensors/sensors_fixture.h"

namespace kv::test {
namespace {

using Kind = platform::WatchMessage::Kind;

TEST(VXSmartWatchModuleTexts, TimeDistanceAndUnitsTable) {
  struct Case {
    float seconds;
    const char* time;
  };
  // Fractions are dropped, so 59.999 stays at 0:59. The hours field appears from 3600 on, and
  // minutes are then padded: 3723.9 is 1 hour, 2 minutes and 3 seconds, or 1:02:03. A negative
  // time is formatted by its size with one sign in front.
  const Case times[] = {{0, "0:00"},          {59.999f, "0:59"},  {60, "1:00"},
                        {3599, "59:59"},      {3600, "1:00:00"},  {3723.9f, "1:02:03"},
                        {36000, "10:00:00"},  {-5, "-0:05"},      {-3600, "-1:00:00"}};
  for (const auto& c : times)
    EXPECT_EQ(VXSmartWatchModule::timeString(c.seconds), c.time) << c.seconds;
  // Two decimals are used below ten and one from ten on, which keeps the text short: 9.994 gives
  // 9.99 and 12.34 gives 12.3.
  const std::pair<float, const char*> distances[] = {
      {0, "0.00"}, {9.994f, "9.99"}, {10.0f, "10.0"}, {12.34f, "12.3"}, {3.1f, "3.10"}};
  for (const auto& [km, text] : distances)
    EXPECT_EQ(VXSmartWatchModule::distanceString(km), text) << km;
  // The arguments are time, pace and distance, but the dictionary has distance under key 1 and
  // pace under key 2. The pace of 330 seconds becomes 5:30, and the flag travels as the integer 1
  // or 0.
  auto update = VXSmartWatchModule::createDataDictionaryForPebble(65, 330, 9.994f, true);
  EXPECT_EQ(update.at(0).stringValue(), "1:05");
  EXPECT_EQ(update.at(1).stringValue(), "9.99");
  EXPECT_EQ(update.at(2).stringValue(), "5:30");
  EXPECT_EQ(update.at(3).integerValue(), 1);
  EXPECT_EQ(VXSmartWatchModule::createDataDictionaryForPebble(0, 0, 0, false).at(3).integerValue(),
            0);
}

class SmartWatchTest : public KitTest {
 public:
  void SetUp() override {
    KitTest::SetUp();
    central = platform::WatchCentral::create();
    // The fake link is installed on the central before the module receives it, so the module's
    // messages end up in the link's list of sent messages.
    link = platform::FakeWatchLink::install(central);
    watches = std::make_shared<VXSmartWatchModule>();
    watches->setCentral(central);
    watches->setSessionModule(module);
    speed = std::make_shared<VXSpeedModule>();
    watches->speedModule = speed;
    // The app is made active because a watch that connects in the background is not launched until
    // the app returns to the foreground.
    app()->becomeActive();
    platform::RunLoop::main().runUntilIdle();
    tokens.push_back(platform::NotificationCenter::defaultCenter().addObserver(
        kNotifySmartWatchControlEvent, nullptr,
        [this](const platform::Notification&) { ++controlEvents; }));
  }
  void TearDown() override {
    // The module goes first, while the session module and the settings it works with are still in
    // place; the base class tears those down afterwards.
    watches.reset();
    tokens.clear();
    KitTest::TearDown();
  }
  void startWithPebble(bool enabled = true) {
    // Stored before the startup call, so the module meets it as its initial setting and not as a
    // change.
    store()->set(settings::pebbleSupportEnabled, enabled);
    watches->frameworkDidFinishStartup();
    platform::RunLoop::main().runUntilIdle();
  }
  static std::shared_ptr<platform::Application> app() {
    return platform::Application::sharedApplication();
  }
  // Empties the link's list as well, so each call reports only the messages sent since the
  // previous one.
  std::vector<Kind> sentKinds() {
    std::vector<Kind> kinds;
    for (const auto& s : link->sent())
      kinds.push_back(s.message.kind);
    link->clear();
    return kinds;
  }
  std::shared_ptr<platform::Watch> connect() {
    auto watch = link->connectWatch("Pebble 1A2B");
    // The support query and the messages that follow it are exchanged on the run loop, so the
    // connection is complete only after this.
    platform::RunLoop::main().runUntilIdle();
    return watch;
  }

  std::shared_ptr<platform::WatchCentral> central;
  std::shared_ptr<platform::FakeWatchLink> link;
  std::shared_ptr<VXSmartWatchModule> watches;
  std::shared_ptr<VXSpeedModule> speed;
  std::vector<platform::ObserverToken> tokens;
  int controlEvents = 0;
};

TEST_F(SmartWatchTest, AConnectedWatchGetsTheSportsAppAndItsButtonStates) {
  startWithPebble();
  connect();
  EXPECT_TRUE(watches->isPebbleWatchConnected());
  EXPECT_EQ(central->appUUID(), VXSmartWatchModule::sportsAppUUID());
  // The order is part of the check: support is queried first, then the title is set, and only then
  // is the app launched and the metric sent.
  EXPECT_EQ(sentKinds(), (std::vector<Kind>{Kind::kSupportQuery, Kind::kSetTitle, Kind::kLaunch,
                                            Kind::kSetMetric}));
  EXPECT_EQ(watches->appName(), "Kestravon");
  // States 1 and 2 count when they differ from the state before, so pressing 2 twice gives one
  // event and 2 followed by 1 gives two. States 0 and 3 give none.
  const std::pair<std::vector<std::uint32_t>, int> presses[] = {
      {{2, 2}, 1}, {{2, 1}, 2}, {{0, 3}, 0}, {{1}, 1}};
  for (const auto& [states, events] : presses) {
    // Launching again makes the module forget the last button state. Otherwise the second row,
    // which begins with 2, would look like a repeat of the first row's ending and give one event
    // instead of two.
    watches->launchSportsAppOnPebbleWatch(watches->targetWatch());
    controlEvents = 0;
    for (auto state : states)
      link->pressButton("Pebble 1A2B", state);
    EXPECT_EQ(controlEvents, events) << states.size();
  }
}

TEST_F(SmartWatchTest, TicksSendTimePaceAndDistanceOnlyToAConnectedWatch) {
  startWithPebble();
  // No watch: nothing is sent.
  notifications::postNotificationName(kNotifySessionDurationUpdate);
  EXPECT_TRUE(link->sent().empty());
  connect();
  start();
  // Lets the start take effect before the current session is read.
  pump(0.1);
  auto session = module->currentSession();
  ASSERT_TRUE(session);
  link->clear();
  // The session counts in milliseconds and metres while the watch shows clock time and kilometres:
  // 3600000 becomes 1:00:00 and 9994 becomes 9.99.
  session->setDuration(3600000);
  session->setDistance(9994);
  notifications::postNotificationName(kNotifySessionDurationUpdate);
  ASSERT_FALSE(link->sent().empty());
  const auto& update = link->sent().back().message;
  ASSERT_EQ(update.kind, Kind::kUpdate);
  EXPECT_EQ(update.update.at(0).stringValue(), "1:00:00");
  EXPECT_EQ(update.update.at(1).stringValue(), "9.99");
  EXPECT_EQ(update.update.at(2).stringValue(), "0:00");  // standing still
  link->dropWatch("Pebble 1A2B");
  platform::RunLoop::main().runUntilIdle();
  EXPECT_FALSE(watches->isPebbleWatchConnected());
  link->clear();
  // The session is still running, so it is the lost watch alone that keeps this tick from being
  // sent.
  notifications::postNotificationName(kNotifySessionDurationUpdate);
  EXPECT_TRUE(link->sent().empty());
}

TEST_F(SmartWatchTest, SwitchingPebbleSupportStopsAndRestartsListening) {
  startWithPebble();
  // Off without a watch: stopped at once; on again: listening.
  store()->set(settings::pebbleSupportEnabled, false);
  EXPECT_FALSE(watches->closePebbleSessionInProgress());
  // The central's delegate tells whether the module is listening: empty when it has stopped, the
  // module itself when it is active.
  EXPECT_EQ(central->delegate(), nullptr);
  store()->set(settings::pebbleSupportEnabled, true);
  EXPECT_EQ(central->delegate(), watches);
  // The same value again does nothing.
  store()->set(settings::pebbleSupportEnabled, true);
  connect();
  link->clear();
  // Off with a watch: kill, close, then the target is gone; on meanwhile waits for the stop.
  link->setWithholdCompletions(true);
  store()->set(settings::pebbleSupportEnabled, false);
  EXPECT_TRUE(watches->closePebbleSessionInProgress());
  // Turning support on during a shutdown must not reopen the link halfway; the message list below
  // still holds nothing but the kill.
  store()->set(settings::pebbleSupportEnabled, true);
  EXPECT_EQ(sentKinds(), std::vector<Kind>{Kind::kKill});
  // This completes the kill. Withholding is still on, so the close that follows is held in its
  // turn and the shutdown can be seen between its stages.
  link->releaseCompletions();
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(sentKinds().front(), Kind::kCloseSession);
  // Withholding is lifted before the release, so that the close can complete and the restart after
  // it is not held up as well.
  link->setWithholdCompletions(false);
  link->releaseCompletions();
  platform::RunLoop::main().runUntilIdle();
  EXPECT_FALSE(watches->closePebbleSessionInProgress());
  // The setting is on again, so listening resumed by itself, with the watch.
  EXPECT_EQ(central->delegate(), watches);
  EXPECT_EQ(watches->targetWatch(), central->lastConnectedWatch());
}

TEST_F(SmartWatchTest, AKillOrCloseThatNeverCompletesTimesOut) {
  startWithPebble();
  connect();
  link->clear();
  link->setWithholdCompletions(true);
  store()->set(settings::pebbleSupportEnabled, false);
  EXPECT_EQ(sentKinds(), std::vector<Kind>{Kind::kKill});
  // The kill gets 10 seconds: nothing more is sent at 9.9, and the close is out by 10.1. The close
  // then has its own 10 seconds, so the shutdown ends about 20 seconds after it began even if no
  // completion arrives.
  pump(9.9);
  EXPECT_TRUE(sentKinds().empty());
  pump(0.2);
  EXPECT_EQ(sentKinds(), std::vector<Kind>{Kind::kCloseSession});
  EXPECT_TRUE(watches->closePebbleSessionInProgress());
  pump(10.1);
  EXPECT_FALSE(watches->closePebbleSessionInProgress());
  EXPECT_EQ(watches->targetWatch(), nullptr);
  // Late completions change nothing, and the module can listen again.
  link->releaseCompletions();
  platform::RunLoop::main().runUntilIdle();
  EXPECT_FALSE(watches->closePebbleSessionInProgress());
  store()->set(settings::pebbleSupportEnabled, true);
  EXPECT_EQ(central->delegate(), watches);
}

TEST_F(SmartWatchTest, AWatchWithoutAppMessagesIsDroppedAndNotConnected) {
  // Set before the watch connects, because the module decides on the answer to its first query.
  // With a negative answer that query stays the only message.
  link->setAppMessagesSupported(false);
  startWithPebble();
  connect();
  EXPECT_EQ(watches->targetWatch(), nullptr);
  EXPECT_FALSE(watches->isPebbleWatchConnected());
  EXPECT_EQ(sentKinds(), std::vector<Kind>{Kind::kSupportQuery});
}

TEST_F(SmartWatchTest, AWatchConnectingInTheBackgroundIsLaunchedInTheForeground) {
  startWithPebble();
  app()->enterBackground();
  platform::RunLoop::main().runUntilIdle();
  connect();
  // In the background the title is still set, but launch and metric are held back. Returning to
  // the foreground sends just those two, without a second query.
  EXPECT_EQ(sentKinds(), (std::vector<Kind>{Kind::kSupportQuery, Kind::kSetTitle}));
  app()->enterForeground();
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(sentKinds(), (std::vector<Kind>{Kind::kLaunch, Kind::kSetMetric}));
  // Into the background again without a session: the watch's session is closed.
  app()->enterBackground();
  platform::RunLoop::main().runUntilIdle();
  // Only the watch's session is closed here. No kill is sent first, unlike when support is
  // switched off.
  EXPECT_EQ(sentKinds(), std::vector<Kind>{Kind::kCloseSession});
  // The application object is shared, so it is made active again and not left in the background.
  app()->becomeActive();
  platform::RunLoop::main().runUntilIdle();
}

TEST_F(SmartWatchTest, SessionEventsDriveTheWatchesActivity) {
  startWithPebble();
  connect();
  link->clear();
  start();
  pump(0.1);
  auto kinds = sentKinds();
  // Only the presence of the two kinds is checked, not their order, since other messages may be
  // sent while the session starts.
  EXPECT_NE(std::find(kinds.begin(), kinds.end(), Kind::kLaunch), kinds.end());
  EXPECT_NE(std::find(kinds.begin(), kinds.end(), Kind::kSetActivityState), kinds.end());
  // A reset sends zeros.
  watches->sessionWillReset(platform::Notification{});
  // The list was emptied by sentKinds above, so the last message comes from the reset. The fatal
  // check also keeps back() from being called on an empty list.
  ASSERT_FALSE(link->sent().empty());
  EXPECT_EQ(link->sent().back().message.update.at(0).stringValue(), "0:00");
  EXPECT_EQ(link->sent().back().message.update.at(1).stringValue(), "0.00");
}

}  // namespace
}  // namespace kv::test
