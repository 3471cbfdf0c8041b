// Viewer mode against the simulated tracker: the start chain and its failures, the layout
// from the settings, live values, messages, vibrations, the metric change and coalescing
// under a slow tracker, all on the virtual clock.
#include <gtest/gtest.h>

#include "src/database/objects/vx_database_session_records.h"
#include "src/framework/units/vx_unit_settings.h"
#include "src/session/sensor/vx_sensor_notifications.h"
#include "src/session/vx_session_constants.h"
#include "tests/src/tracker/modules/tarvo_module_fixture.h"

namespace kv::test {
namespace {

using Bytes = platform::BluetoothBytes;

// The fixture adds the metric setting and a few helpers to the module fixture with its simulated
// tracker. The tests make the module act through settings, notifications and real sessions, then
// read the tracker's list of received requests, whose first byte is the command. Time passes only
// while a test pumps, so anything a request sets off is visible only after pumping.
class TarvoViewerModeTest : public TarvoModuleTest {
 protected:
  void SetUp() override {
    TarvoModuleTest::SetUp();
    // The unit system must be known beforehand, because the start chain copies it to the tracker
    // and the checks compare the result.
    VXSettings::settings()->set(settings::isMetric, true);
  }
  // Encoding through the protocol class gives the exact bytes to look for, so one vibration
  // pattern can be told from another although both use the same command.
  static Bytes vibration(const VXTarvoVibration& v) {
    return VXTarvoProtocol::vibrateRequest(v).data();
  }
  int countdownVibrations() const {
    return peer.countOf(vibration(VXTarvoViewerModule::countdownVibration()));
  }
  // Starts a session at once (no countdown) and waits for its start message.
  void startSession() {
    module->startSessionWithParameters(parameters());
    // Waiting for the message means the requests belonging to the start are out before a test
    // takes its own baseline.
    ASSERT_TRUE(pumpUntil([&] { return peer.showedMessage("Activity started"); }, 3));
  }
};

TEST_F(TarvoViewerModeTest, StartChainAlignsUnitsSendsLayoutSwitchesModeAndZeroes) {
  std::vector<std::uint64_t> states;
  auto token = observeStates(states);
  ASSERT_TRUE(connectAndShowViewer());
  pump(0.5);
  // Post-connect sequence (2, 6, 56), then the chain, then the connected message.
  EXPECT_EQ(peer.commands(), (std::vector<int>{2, 6, 56, 6, 5, 49, 48, 17, 9}));
  EXPECT_EQ(states.back(), 6u);
  // The state for a completed connection comes once, although both the service's own sequence and
  // the chain have to finish for it.
  EXPECT_EQ(std::count(states.begin(), states.end(), 6u), 1);

  ASSERT_TRUE(viewer->service()->configuration().core);
  EXPECT_EQ(viewer->service()->configuration().core->unitSystem, 0u);  // metric now
  EXPECT_EQ(viewer->service()->configuration().core->tarvoMode, 2u);
  // The layout received is compared byte for byte with one built from the current settings, and it
  // may arrive only once.
  EXPECT_EQ(peer.countOf(VXTarvoProtocol::setViewerModeConfigurationRequest(
                             viewer->viewerModeConfigurationFromSettings())
                             .data()),
            1);
  ASSERT_TRUE(viewer->viewerData());
  EXPECT_TRUE(viewer->viewerData()->activateDisplay);
  EXPECT_TRUE(viewer->viewerData()->isMetric);
  // The record kept by the module and the last data on the tracker have to be the same, since
  // later updates change this record and send it again.
  EXPECT_EQ(*peer.last(17), VXTarvoProtocol::setViewerDataRequest(*viewer->viewerData()).data());
  EXPECT_TRUE(peer.showedMessage("Tarvo successfully connected"));
  EXPECT_TRUE(viewer->hasSessionObservers());
  EXPECT_TRUE(VXSettings::settings()->get(settings::hasEverConnectedToTarvo));
  EXPECT_EQ(VXSettings::settings()->get(settings::tarvoViewerShownBluetoothAlerts), 0);

  // A reconnection in the same run shows no message again.
  tracker->peripheral()->closeConnection();
  // The session observers go away with the connection, so session values are not sent to a tracker
  // that is gone. Waiting for this also keeps the next wait from succeeding on the old state.
  ASSERT_TRUE(pumpUntil([&] { return !viewer->hasSessionObservers(); }, 2));
  EXPECT_NE(states.back(), 6u);
  ASSERT_TRUE(pumpUntil([&] { return states.back() == 6u; }, 15));
  // The count covers the whole run, so 1 means that the reconnection added no second message.
  EXPECT_EQ(peer.count(9), 1);
}

TEST_F(TarvoViewerModeTest, TheSecondConnectionOnAPhoneIsWelcomedDifferently) {
  VXSettings::settings()->set(settings::hasEverConnectedToTarvo, true);
  VXSettings::settings()->set(settings::shouldConnectToTarvo, true);
  // Starting at 2 makes the reset visible: a successful connection has to bring the counter of
  // shown Bluetooth alerts back to 0.
  VXSettings::settings()->set(settings::tarvoViewerShownBluetoothAlerts, 2);
  ASSERT_TRUE(connectAndShowViewer());
  pump(0.5);
  EXPECT_TRUE(peer.showedMessage("Track your workout with Kestravon!"));
  EXPECT_EQ(VXSettings::settings()->get(settings::tarvoViewerShownBluetoothAlerts), 0);
}

// After its first session a tracker stays in viewer mode: that counts as a finished switch.
TEST_F(TarvoViewerModeTest, ATrackerAlreadyInViewerModeSkipsOnlyTheSwitch) {
  // The simulated tracker now reports viewer mode from the start. Of the full chain only command
  // 48 may be missing; the layout, the zero values and the message still follow.
  peer.viewerMode = true;
  ASSERT_TRUE(connectAndShowViewer());
  pump(0.5);
  EXPECT_EQ(peer.commands(), (std::vector<int>{2, 6, 56, 6, 5, 49, 17, 9}));
  ASSERT_TRUE(viewer->viewerData());
  EXPECT_TRUE(viewer->viewerData()->activateDisplay);
  EXPECT_EQ(*peer.last(17), VXTarvoProtocol::setViewerDataRequest(*viewer->viewerData()).data());

  // A reconnection keeps the record and sends nothing more for the mode.
  tracker->peripheral()->closeConnection();
  ASSERT_TRUE(pumpUntil([&] { return !viewer->hasSessionObservers(); }, 2));
  // The position is taken while the link is down, so the list below holds the reconnection alone.
  const auto before = peer.requests.size();
  ASSERT_TRUE(pumpUntil([&] { return viewer->hasSessionObservers(); }, 15));
  pump(0.5);
  // The layout is sent again, but there is no 48, no 17 and no 9: the mode is set, the record is
  // still there and the message was shown.
  EXPECT_EQ(peer.commands(before), (std::vector<int>{2, 6, 56, 6, 5, 49}));
}

// The session's values reach the tracker whether or not it had to be switched first.
class TarvoViewerValuesTest : public TarvoViewerModeTest,
                              public ::testing::WithParamInterface<bool> {};

TEST_P(TarvoViewerValuesTest, SessionValuesReachTheTracker) {
  peer.viewerMode = GetParam();
  ASSERT_TRUE(connectAndShowViewer());
  startSession();
  // The expected bytes follow from these values: 127000 ms are 0 h, 2 min and 7 s, and 2345 m are
  // 234.5 hundredths of a kilometre, sent as 234 because the fraction is cut off.
  module->currentSession()->setDuration(127000);
  module->currentSession()->setDistance(2345.0f);
  module->currentSession()->setCalories(77);
  const auto before = peer.requests.size();
  // A heart rate reading sends the values at once, so the test does not depend on the session's
  // next second.
  notifications::postNotificationName(kNotifyHeartrateNewData, platform::Value(120));
  ASSERT_TRUE(pumpUntil([&] { return peer.count(17) > 0 && peer.requests.size() > before; }, 3));
  // Hours, minutes and seconds at 2-4, hundredths of a km at 5-7, calories at 15-16.
  const Bytes* sent = nullptr;
  // The search begins at the stored position, since the start chain has already sent data requests
  // of its own with zero values.
  for (size_t i = before; i < peer.requests.size() && !sent; ++i)
    if (peer.requests[i][0] == 17)
      sent = &peer.requests[i];
  ASSERT_TRUE(sent);
  // The highest byte read below is number 16, so a shorter request has to fail here before it is
  // indexed.
  ASSERT_GE(sent->size(), 17u);
  EXPECT_EQ((Bytes{(*sent)[2], (*sent)[3], (*sent)[4]}), (Bytes{0, 2, 7}));
  // Numbers of several bytes arrive with the lowest byte first and are put together again by
  // shifting.
  EXPECT_EQ((*sent)[5] | (*sent)[6] << 8 | (*sent)[7] << 16, 234);
  EXPECT_EQ((*sent)[15] | (*sent)[16] << 8, 77);
}

INSTANTIATE_TEST_SUITE_P(TrackerMode,
                         TarvoViewerValuesTest,
                         ::testing::Bool(),
                         [](const auto& info) {
                           return std::string(info.param ? "AlreadyInViewerMode" : "SwitchedNow");
                         });

struct ChainFailure {
  const char* name;
  // The command and its occurrence, counted from 1, pick out a single request. This is needed
  // because 6 is sent twice during one connection and only the second belongs to the chain.
  int command;
  int occurrence;
  std::optional<Bytes> answer;  // nullopt: the tracker never answers
  int nextCommand;              // never sent after the failure
};

class TarvoStartChainFailureTest : public TarvoViewerModeTest,
                                   public ::testing::WithParamInterface<ChainFailure> {};

TEST_P(TarvoStartChainFailureTest, AFailedStepEndsTheChainSilently) {
  const auto& c = GetParam();
  // The override is in place before connecting and applies to that one request, so the rest of the
  // tracker behaves normally up to the failing step.
  peer.overrides[{c.command, c.occurrence}] = {c.answer};
  std::vector<std::uint64_t> states;
  auto token = observeStates(states);
  viewer->checkAndConnectTarvo();
  // Waiting until the request has been received shows that the chain really came as far as the
  // step under test, and did not stop earlier for another reason.
  ASSERT_TRUE(pumpUntil([&] { return peer.seen[c.command] >= c.occurrence; }, 15));
  pump(5);  // past the request time-out
  EXPECT_EQ(std::count(states.begin(), states.end(), 6u), 0);
  // Had the next step been command 6, one request would still be expected, because the sequence
  // after connecting sends it once before the chain starts.
  EXPECT_EQ(peer.seen[c.nextCommand], c.nextCommand == 6 ? 1 : 0);
  EXPECT_FALSE(viewer->hasSessionObservers());
  EXPECT_FALSE(peer.showedMessage("Tarvo successfully connected"));
  EXPECT_FALSE(VXSettings::settings()->get(settings::hasEverConnectedToTarvo));
  EXPECT_TRUE(viewer->service()->isTarvoReady());  // connected for the service all the same
}

// The first case answers the second 6 with three bytes, so it tests an unusable answer. The others
// leave the request unanswered and test the time-out. Each names the command that would have
// followed in the chain.
INSTANTIATE_TEST_SUITE_P(
    Steps,
    TarvoStartChainFailureTest,
    ::testing::Values(ChainFailure{"GetCoreConfiguration", 6, 2, Bytes{1, 2, 3}, 5},
                      ChainFailure{"SetCoreConfiguration", 5, 1, std::nullopt, 49},
                      ChainFailure{"SetViewerModeConfiguration", 49, 1, std::nullopt, 48},
                      ChainFailure{"SetMode", 48, 1, std::nullopt, 17},
                      ChainFailure{"SetViewerData", 17, 1, std::nullopt, 9}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TarvoViewerModeTest, PositionsFromTheSettings) {
  auto sensor = setHeartRateSensor(true);
  auto store = VXSettings::settings();
  using Positions = std::array<std::int32_t, 7>;
  // The configuration is built anew on each call, so it reflects the settings and the sensor at
  // that moment.
  auto positions = [&] {
    auto c = viewer->viewerModeConfigurationFromSettings();
    return Positions{c.viewerPositionDuration,     c.viewerPositionDistance,
                     c.viewerPositionCurrentPace,  c.viewerPositionAveragePace,
                     c.viewerPositionAverageSpeed, c.viewerPositionHeartRate,
                     c.viewerPositionCalories};
  };
  // Places count from 1, 0 means not shown, and the index settings count from 0. A field's place
  // is its index plus 1, less the hidden fields before it: with distance off, calories move from 7
  // to 6. Calories at index 0 get place 1 and the duration at index 6 gets place 7. Two fields
  // with the same index share a place, as both paces do at 3, and nothing is moved to separate
  // them.
  const struct {
    const char* name;
    std::function<void()> change;
    bool sensorConnected;
    Positions expected;
  } cases[] = {
      {"defaults with sensor", [] {}, true, {1, 2, 3, 4, 5, 6, 7}},
      {"defaults without sensor", [] {}, false, {1, 2, 3, 4, 5, 0, 6}},
      {"distance off",
       [&] { store->set(settings::tarvoViewerDistanceEnabled, false); },
       true,
       {1, 0, 2, 3, 4, 5, 6}},
      {"duration off",
       [&] { store->set(settings::tarvoViewerDurationEnabled, false); },
       true,
       {0, 1, 2, 3, 4, 5, 6}},
      {"heart rate off",
       [&] { store->set(settings::tarvoViewerHeartRateEnabled, false); },
       true,
       {1, 2, 3, 4, 5, 0, 6}},
      {"calories first",
       [&] {
         store->set(settings::tarvoViewerCaloriesIndex, 0u);
         store->set(settings::tarvoViewerDurationIndex, 6u);
       },
       true,
       {7, 2, 3, 4, 5, 6, 1}},
      {"two on one place",
       [&] { store->set(settings::tarvoViewerAveragePaceIndex, 2u); },
       true,
       {1, 2, 3, 3, 5, 6, 7}},
  };
  for (const auto& c : cases) {
    // Clearing undoes the change of the previous case. It also removes the metric setting, which
    // is therefore written again.
    VXSettings::settings()->clear();
    store->set(settings::isMetric, true);
    c.change();
    // The heart rate needs its setting and a connected sensor. Without the sensor it gets 0 and
    // calories move up, just as if it had been switched off.
    sensor->setSensorStatus(c.sensorConnected ? VXSensorStatusConnected
                                              : VXSensorStatusNotConnected);
    EXPECT_EQ(positions(), c.expected) << c.name;
  }
  auto c = viewer->viewerModeConfigurationFromSettings();
  EXPECT_TRUE(c.displayAlwaysOn);
  EXPECT_EQ(c.viewerPositionDynamicParameter1 + c.viewerPositionDynamicParameter2 +
                c.viewerPositionDynamicParameter3,
            0);
  EXPECT_FALSE(c.icon1 || c.icon2 || c.icon3);
  store->set(settings::tarvoViewerDisplayAlwaysOn, false);
  EXPECT_FALSE(viewer->viewerModeConfigurationFromSettings().displayAlwaysOn);
}

// Without a connection both calls do nothing. The completion is not called either, so a caller
// must not rely on it to continue.
TEST_F(TarvoViewerModeTest, LayoutAndResetNeedAConnectedTracker) {
  bool called = false;
  viewer->sendViewerModeConfiguration([&] { called = true; });
  viewer->resetTarvoViewerModeData();
  pump(0.5);
  EXPECT_FALSE(called);
  EXPECT_TRUE(peer.requests.empty());
}

TEST_F(TarvoViewerModeTest, ValuesEverySecondAndWithEveryHeartRateReading) {
  ASSERT_TRUE(connectAndShowViewer());
  startSession();
  EXPECT_EQ(peer.countOf(vibration(VXTarvoViewerModule::startVibration())), 1);
  int updates = 0;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      kNotifySessionDurationUpdate, nullptr, [&](const platform::Notification&) { ++updates; });
  const int before = peer.count(17);
  // The extra 0.05 s keeps the end of the wait off a full second. The number of ticks depends on
  // where in the second the wait begins, hence a minimum of four.
  pump(5.05);
  EXPECT_GE(updates, 4);
  // The ticks are counted beside the requests and must match them one to one, which holds however
  // many ticks fit into the wait.
  EXPECT_EQ(peer.count(17) - before, updates);
  ASSERT_TRUE(viewer->viewerData());
  // Both flags were meant for a single request. The regular updates have to carry them cleared, or
  // the tracker would be told to act again every second.
  EXPECT_FALSE(viewer->viewerData()->activateDisplay);
  EXPECT_FALSE(viewer->viewerData()->shouldVibrate);
  EXPECT_EQ(*peer.last(17), VXTarvoProtocol::setViewerDataRequest(*viewer->viewerData()).data());

  // A reading sends at once and leaves the flags as they are.
  const int beforeReading = peer.count(17);
  const int updatesBefore = updates;
  notifications::postNotificationName(kNotifyHeartrateNewData, platform::Value(131));
  pump(0.1);
  // A session tick may fall into this tenth of a second and send as well, so it is added to the
  // one request expected for the reading.
  EXPECT_EQ(peer.count(17) - beforeReading, 1 + (updates - updatesBefore));

  // The session's values as they are now: 59 999 ms show 59 seconds.
  module->currentSession()->setDuration(59999);
  module->currentSession()->setDistance(1234.0f);
  module->currentSession()->setCalories(88);
  // Calling the update directly changes the record without waiting for a tick. The 1234 m become
  // 1.23 km; the tolerance of 0.001 is narrow enough to refuse an uncut 1.234.
  viewer->updateViewerDataWithCurrentSession();
  EXPECT_EQ(viewer->viewerData()->durationSeconds, 59);
  EXPECT_EQ(viewer->viewerData()->durationMinutes, 0);
  EXPECT_NEAR(viewer->viewerData()->distance, 1.23f, 0.001f);
  EXPECT_EQ(viewer->viewerData()->calories, 88u);
}

TEST_F(TarvoViewerModeTest, CountdownVibratesAtFiveToOneOnly) {
  ASSERT_TRUE(connectAndShowViewer());
  // Eleven values are posted and only 5, 4, 3, 2 and 1 may vibrate, so 0 is as silent as the
  // values above 5.
  for (int remaining = 10; remaining >= 0; --remaining)
    notifications::postNotificationName(kNotifySessionCountdownDurationChanged,
                                        platform::Value(remaining));
  // Nothing for payloads that are no count.
  notifications::postNotificationName(kNotifySessionCountdownDurationChanged, platform::Value("3"));
  notifications::postNotificationName(kNotifySessionCountdownDurationChanged,
                                      platform::Value(std::make_shared<VXDevice>()));
  notifications::postNotificationName(kNotifySessionCountdownDurationChanged);
  pump(1);
  EXPECT_EQ(countdownVibrations(), 5);
  // This counts vibration requests of whatever pattern, so together with the line above it
  // excludes an additional vibration of another kind.
  EXPECT_EQ(peer.count(19), 5);
}

TEST_F(TarvoViewerModeTest, CountdownOfARealSession) {
  ASSERT_TRUE(connectAndShowViewer());
  // Seven seconds begin above the limit, so the first ones have to pass silently before the five
  // vibrations come from the session's own notifications.
  module->startCountdownWithParameter(parameters(7));
  ASSERT_TRUE(pumpUntil([&] { return peer.showedMessage("Activity started"); }, 12));
  EXPECT_EQ(countdownVibrations(), 5);
}

TEST_F(TarvoViewerModeTest, SessionEndWithAndWithoutTheSummary) {
  ASSERT_TRUE(connectAndShowViewer());
  startSession();
  pump(2.05);
  module->stopSession();
  ASSERT_TRUE(
      pumpUntil([&] { return peer.showedMessage("Good work! Your activity summary..."); }, 2));
  EXPECT_EQ(peer.countOf(vibration(VXTarvoViewerModule::stopVibration())), 1);
  // The baseline is taken after the closing message. With the summary on, further values would
  // replace what the tracker is showing.
  const int afterStop = peer.count(17);
  pump(2);
  EXPECT_EQ(peer.count(17), afterStop);  // no zero values with the summary on the tracker

  // The same connection is used for a second session, so the setting has to be read when the
  // session ends and not once at the start.
  VXSettings::settings()->set(settings::tarvoViewerSessionSummaryEnabled, false);
  startSession();
  pump(2.05);
  module->stopSession();
  ASSERT_TRUE(pumpUntil([&] { return peer.showedMessage("Great Effort!"); }, 2));
  pump(0.5);
  ASSERT_TRUE(viewer->viewerData());
  EXPECT_EQ(viewer->viewerData()->durationSeconds, 0);
  EXPECT_EQ(viewer->viewerData()->calories, 0u);
  // The last request received has to be the record with its zeros, which clears the finished
  // session's values from the tracker.
  EXPECT_EQ(peer.requests.back(),
            VXTarvoProtocol::setViewerDataRequest(*viewer->viewerData()).data());
  // The order matters: the vibration, then the message, then the zero values.
  EXPECT_EQ(peer.commands(peer.requests.size() - 3), (std::vector<int>{19, 9, 17}));
}

TEST_F(TarvoViewerModeTest, MetricChange) {
  ASSERT_TRUE(connectAndShowViewer());
  pump(0.5);
  const auto before = peer.requests.size();
  // Writing the value that is already in effect must cost no request, so the new value is compared
  // with the record before anything is sent.
  VXSettings::settings()->set(settings::isMetric, true);  // the record has it already
  pump(0.5);
  EXPECT_EQ(peer.requests.size(), before);

  VXSettings::settings()->set(settings::isMetric, false);
  // The record changes during the call, before any pumping, so values sent from now on use the new
  // unit. The tracker's configuration follows only once the loop runs.
  EXPECT_FALSE(viewer->viewerData()->isMetric);
  pump(0.5);
  // Unit system only: the tracker is in viewer mode already.
  EXPECT_EQ(peer.commands(before), (std::vector<int>{6, 5}));
  EXPECT_EQ(viewer->service()->configuration().core->unitSystem, 1u);
}

TEST_F(TarvoViewerModeTest, HeartRateSensorChangesTheLayout) {
  ASSERT_TRUE(connectAndShowViewer());
  pump(0.5);
  auto sensor = std::make_shared<VXSensor>();
  const struct {
    std::uint64_t type;
    std::uint64_t status;
    int layouts;
  } cases[] = {{VXSensorTypeHeartRate, VXSensorStatusConnected, 1},
               {VXSensorTypeHeartRate, VXSensorStatusNotConnected, 1},
               {VXSensorTypeHeartRate, VXSensorStatusListening, 0},
               {VXSensorTypeSpeed, VXSensorStatusConnected, 0}};
  // Only a heart rate sensor that becomes connected or not connected changes the layout, since
  // only then does the heart rate field appear or vanish. The listening status and a speed sensor
  // have no effect on it.
  for (const auto& c : cases) {
    sensor->setSensorType(c.type);
    sensor->setSensorStatus(c.status);
    const int before = peer.count(49);
    notifications::postNotificationName(kNotifySensorStatusChangedForSensor,
                                        platform::Value(sensor));
    pump(0.3);
    EXPECT_EQ(peer.count(49) - before, c.layouts) << c.type << "/" << c.status;
  }
  // A number in place of the sensor and a missing payload have to be ignored without a new layout.
  const int before = peer.count(49);
  notifications::postNotificationName(kNotifySensorStatusChangedForSensor, platform::Value(0));
  notifications::postNotificationName(kNotifySensorStatusChangedForSensor);
  pump(0.3);
  EXPECT_EQ(peer.count(49), before);
}

TEST_F(TarvoViewerModeTest, ASlowTrackerGetsOneRequestAtATimeWithTheNewestValues) {
  ASSERT_TRUE(connectAndShowViewer());
  startSession();
  peer.answers[17] = {Bytes{}, 2.5};  // answers late, but within the request time-out
  // The highest number of waiting requests is set back here, so that only the slow phase is
  // measured.
  peer.maxViewerDataWaiting = 0;
  int updates = 0;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      kNotifySessionDurationUpdate, nullptr, [&](const platform::Notification&) { ++updates; });
  const int before = peer.count(17);
  for (int i = 0; i < 20; ++i) {
    pump(1);
    // Together with the session's own ticks, each round gives about two reasons to send, roughly
    // 40 in all, while the tracker can answer only about 8 requests in 20 s (20 / 2.5).
    notifications::postNotificationName(kNotifyHeartrateNewData, platform::Value(140));
  }
  EXPECT_GE(updates, 19);
  const int sent = peer.count(17) - before;
  EXPECT_GE(sent, 7);
  EXPECT_LE(sent, 10);  // 20 s of a request every 2.5 s, not 40 requests
  // While one request is unanswered, no other may be sent. New values only change the record, and
  // the next request takes what it holds by then.
  EXPECT_EQ(peer.maxViewerDataWaiting, 1);
  EXPECT_TRUE(viewer->service()->isTarvoReady());  // nothing timed out
  EXPECT_TRUE(viewer->hasSessionObservers());
  // Once the session stops, the newest values are the last ones sent.
  module->stopSession();
  // Eight seconds are enough for three answers of 2.5 s each, so a request still waiting at the
  // stop and the one that follows with the final values can both finish.
  pump(8);
  EXPECT_EQ(*peer.last(17), VXTarvoProtocol::setViewerDataRequest(*viewer->viewerData()).data());
}

}  // namespace
}  // namespace kv::test
