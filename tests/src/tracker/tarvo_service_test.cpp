// The tracker service against the simulated tracker on the simulated radio,
// all on the virtual clock.
#include <gtest/gtest.h>

#include "platform/bluetooth/bluetooth_simulated.h"
#include "platform/bluetooth/simulated_devices.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/framework/settings/vx_settings.h"
#include "src/tracker/bluetooth/vx_bluetooth_device_discovery_service.h"
#include "src/tracker/bluetooth/ybt_error.h"
#include "src/tracker/tarvo/vx_tarvo_connection_handler.h"
#include "src/tracker/tarvo/vx_tarvo_error.h"
#include "src/tracker/tarvo/vx_tarvo_service.h"
#include "src/tracker/tarvo/vx_tarvo_settings.h"
#include "tests/src/tracker/tracker_script.h"
#include "tests/support/virtual_time_pump.h"

namespace {

using platform::BluetoothBytes;
using tracker_test::TrackerScript;

// The hardware id given to the fixture's tracker, written as capital hex digits. Both must stay
// the same, or connect() looks for a tracker that is not on the radio.
constexpr const char* kTrackerId = "A1B2C3D4E5F6";

// Sets up one bound tracker with scripted answers, in reach of a service that is not started yet.
// Nothing happens by itself: radio, time-outs and callbacks proceed only while a test pumps the
// virtual clock.
class TarvoServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Settings outlive a test, so each one starts from an empty store.
    VXSettings::clearAll();
    tracker = makeTracker({0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6}, true);
    script.attach(*tracker);
    service = VXTarvoService::create();
    // Listens to this service alone and records its states in order, so tests can compare the
    // whole path and not just the end.
    stateToken = platform::NotificationCenter::defaultCenter().addObserver(
        kNotifyVXTarvoServiceStateChanged, service.get(), [this](const platform::Notification& n) {
          states.push_back(static_cast<int>(notifications::userObject(n).integerValue()));
        });
  }
  void TearDown() override {
    // The observer goes first, so the state changes caused by stop() are not recorded. The pumps
    // then let the disconnect finish while the service still exists, and run what is queued after
    // its release.
    stateToken.reset();
    service->stop();
    pump(1.0);
    service.reset();
    pump(1.0);
  }

  // The new tracker is on the radio as soon as this returns, so a running service can find it at
  // once.
  std::shared_ptr<platform::SimulatedTracker> makeTracker(std::array<std::uint8_t, 6> id,
                                                          bool bound,
                                                          int rssi = -55) {
    platform::SimulatedTracker::Options options;
    options.hardwareId = id;
    options.bound = bound;
    auto t = platform::SimulatedTracker::create(options);
    t->peripheral()->setRSSI(rssi);
    t->peripheral()->setResponseDelay(0.01);  // a radio takes time
    radio->add(t->peripheral());
    return t;
  }

  // Runs the loop and moves virtual time in small steps.
  void pump(double seconds) { kv::test::pumpVirtualTime(clock, seconds); }
  bool pumpUntil(const std::function<bool()>& condition, double seconds) {
    return kv::test::pumpVirtualTimeUntil(clock, condition, seconds);
  }
  // Gives false when the tracker is not ready within the given virtual seconds, so callers have to
  // check the result before they go on.
  bool connect(double seconds = 10) {
    service->startWithHardwareDeviceId(std::string(kTrackerId));
    return pumpUntil([&] { return service->isTarvoReady(); }, seconds);
  }

  // Declared first, so virtual time is in place before the radio is installed and stays until the
  // other members are gone.
  platform::ScopedVirtualClock clock;
  std::shared_ptr<platform::SimulatedRadio> radio = platform::SimulatedRadio::install();
  std::shared_ptr<platform::SimulatedTracker> tracker;
  TrackerScript script;
  std::shared_ptr<VXTarvoService> service;
  platform::ObserverToken stateToken;
  std::vector<int> states;
};

TEST_F(TarvoServiceTest, PostConnectSequenceReadsDateConfigurationAndToken) {
  ASSERT_TRUE(connect());
  // Command 2 reads the date, 6 the core configuration and 56 the master token. The service counts
  // as ready only after the last one is answered.
  EXPECT_EQ(script.commands(), (std::vector<int>{2, 6, 56}));
  EXPECT_EQ(states, (std::vector<int>{1, 2, 3, 4}));
  auto device = service->currentlyConnectedDevice();
  EXPECT_EQ(device->state(), kVXDeviceStateConnected);
  EXPECT_EQ(device->hardwareDeviceId(), kTrackerId);
  EXPECT_TRUE(device->isAssigned());
  EXPECT_EQ(device->batteryLevel(), 72);
  ASSERT_TRUE(device->deviceInfo());
  EXPECT_EQ(device->deviceInfo()->softwareRevision, "2.3");
  EXPECT_EQ(device->masterToken(), 0x12345678u);
  ASSERT_TRUE(service->tarvoDate());
  EXPECT_TRUE(service->tarvoDate()->isDeviceAssigned);
  // The tracker's own zone as its date answer gives it; later timestamps are converted with it.
  EXPECT_EQ(service->tarvoDate()->secondsFromGMT, 3600);
  ASSERT_TRUE(service->configuration().core);
  EXPECT_EQ(service->configuration().core->correlationThreshold, 60u);
  EXPECT_FALSE(service->isBusy());
}

TEST_F(TarvoServiceTest, TrackerWithoutMasterTokenStillConnects) {
  // Version 2.2 is below the 2.21 that the token command needs, so the sequence leaves out command
  // 56 and is complete after two requests.
  tracker->peripheral()->setValue(platform::ble::kDeviceInformationService,
                                  platform::ble::kSoftwareRevision, {'2', '.', '2'});
  ASSERT_TRUE(connect());
  EXPECT_EQ(script.commands(), (std::vector<int>{2, 6}));
  EXPECT_FALSE(service->currentlyConnectedDevice()->masterToken());
  std::optional<platform::Error> error;
  // The version is checked before anything is sent, so the callback has run by the time the call
  // returns, without pumping.
  service->getMasterToken([&](auto&, auto& e) { error = e; });
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, 3);
  EXPECT_EQ(error->localizedDescription(), "Tarvo software revision too low (2.2): 2.21 needed");
}

TEST_F(TarvoServiceTest, FailedDateReadingReconnectsUntilItWorks) {
  // The date parser demands five bytes, so six make the first step of the sequence fail.
  script.answers[2] = {BluetoothBytes(6, 0)};  // wrong length
  service->startWithHardwareDeviceId(std::string(kTrackerId));
  ASSERT_TRUE(pumpUntil([&] { return script.count(2) >= 2; }, 30));
  EXPECT_NE(service->state(), kVXTarvoServiceStateConnected);
  // The sequence stops at the first failure: the configuration is not asked for while the date is
  // unknown.
  EXPECT_EQ(script.count(6), 0);
  // A new script brings the regular date answer back, and the next attempt succeeds without a new
  // start.
  script.answers[2] = TrackerScript().answers[2];
  ASSERT_TRUE(pumpUntil([&] { return service->isTarvoReady(); }, 30));
}

TEST_F(TarvoServiceTest, LostTrackerIsSearchedAgainAndReconnected) {
  ASSERT_TRUE(connect());
  states.clear();
  tracker->peripheral()->closeConnection();  // no error with it
  ASSERT_TRUE(pumpUntil([&] { return !service->isTarvoReady(); }, 1));
  ASSERT_TRUE(pumpUntil([&] { return service->isTarvoReady(); }, 10));
  // The search is resumed at state 2 and does not pass through state 1 again, as it does after a
  // start.
  EXPECT_EQ(states, (std::vector<int>{2, 3, 4}));
  EXPECT_EQ(service->currentlyConnectedDevice()->hardwareDeviceId(), kTrackerId);
}

TEST_F(TarvoServiceTest, TimeOutThenACleanNextRequestDespiteALatePacket) {
  ASSERT_TRUE(connect());
  // An empty answer keeps the tracker silent, so the request can end only by its time-out.
  script.answers[4] = {std::nullopt};
  std::optional<platform::Error> timeout;
  bool userDone = false;
  service->getUser([&](auto& result, auto& error) {
    userDone = true;
    EXPECT_FALSE(result);
    timeout = error;
  });
  // The two pumps enclose the limit of 3 seconds: still waiting at 2.9, given up by 3.1.
  pump(2.9);
  EXPECT_FALSE(userDone);
  pump(0.2);
  ASSERT_TRUE(timeout);
  EXPECT_EQ(timeout->domain, kYBTErrorDomain);
  EXPECT_EQ(timeout->code, -3);
  EXPECT_EQ(timeout->localizedDescription(), "Operation timed out!");
  EXPECT_EQ(service->busyCount(), 0);

  // The tracker answers the next request only after a stale answer of the old one.
  tracker->send({0x01, 0x02});
  pump(0.1);
  script.answers[8] = {
      BluetoothBytes{7, 30, 24, 12, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x80, 6, 0, 0xFF, 0xFF, 0x1F}};
  std::optional<VXTarvoAlarmSet> alarms;
  service->getAlarm([&](auto& result, auto& error) {
    EXPECT_FALSE(error);
    alarms = result;
  });
  ASSERT_TRUE(pumpUntil([&] { return alarms.has_value(); }, 4));
  EXPECT_EQ(alarms->alarm1->hour, 7u);
  // A time-out ends the request but not the connection.
  EXPECT_TRUE(service->isTarvoReady());
}

// The user request is under way and the alarm request waits behind it, so cancelling has to deal
// with both kinds.
TEST_F(TarvoServiceTest, CancelledRequestsCompleteOnceWithACancellationError) {
  ASSERT_TRUE(connect());
  script.answers[4] = {std::nullopt};
  int userCalls = 0, alarmCalls = 0;
  std::optional<platform::Error> userError, alarmError;
  service->getUser([&](auto&, auto& e) {
    ++userCalls;
    userError = e;
  });
  service->getAlarm([&](auto&, auto& e) {
    ++alarmCalls;
    alarmError = e;
  });
  // Well within the time-out of 3 seconds, so the first request is still open when it is
  // cancelled.
  pump(0.3);
  EXPECT_EQ(service->busyCount(), 2);
  EXPECT_TRUE(service->isBusy());
  service->cancelAllQueuedOperations();
  // The count drops to 0 at once, before the loop runs again.
  EXPECT_EQ(service->busyCount(), 0);
  // Runs past the time-out the first request would have had, so a second callback from it would be
  // counted.
  pump(5);
  EXPECT_EQ(userCalls, 1);
  EXPECT_EQ(alarmCalls, 1);
  ASSERT_TRUE(userError && alarmError);
  EXPECT_EQ(userError->code, kYBTErrorCancelled);
  EXPECT_EQ(alarmError->code, kYBTErrorCancelled);
  EXPECT_EQ(service->busyCount(), 0);
  EXPECT_FALSE(service->isBusy());
  // The next request is not disturbed by the abandoned read.
  bool vibrated = false;
  // This answer must reach its own request, though the one before it was given up in the middle of
  // its read.
  service->vibrate({}, [&](auto& e) { vibrated = !e; });
  ASSERT_TRUE(pumpUntil([&] { return vibrated; }, 4));
}

TEST_F(TarvoServiceTest, CommandsFailWhenNotReadyAndSetCommandsCheckTheirAnswer) {
  // Nothing is started yet, so both calls below answer before they return.
  std::optional<platform::Error> error;
  service->vibrate({}, [&](auto& e) { error = e; });
  ASSERT_TRUE(error);
  EXPECT_EQ(error->domain, kVXTarvoErrorDomain);
  EXPECT_EQ(error->code, 1);
  EXPECT_EQ(error->localizedDescription(), "Tarvo not ready!");
  // The battery callback has no error to pass on, so not ready is reported as level 0. Starting
  // from -1 shows that the callback did run.
  int level = -1;
  service->readBatteryLevel([&](int l) { level = l; });
  EXPECT_EQ(level, 0);

  ASSERT_TRUE(connect());
  // Setting the alarm expects an empty answer, and a single byte is already a length error.
  script.answers[7] = {BluetoothBytes{0x00}};
  error.reset();
  bool done = false;
  service->setAlarm({}, [&](auto& e) {
    done = true;
    error = e;
  });
  ASSERT_TRUE(pumpUntil([&] { return done; }, 4));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->localizedDescription(),
            "TV > Received payload length: 1 bytes (instead of 0 bytes) (setAlarm:completion:)");
}

TEST_F(TarvoServiceTest, ViewerDataFetchesItsPrerequisitesOnce) {
  ASSERT_TRUE(connect());
  // Forgets the requests of the connect sequence, so the list below starts with what the viewer
  // data causes.
  script.requests.clear();
  // Eleven bytes, the length the parser of the viewer configuration demands.
  script.answers[50] = {BluetoothBytes{1, 2, 3, 4, 5, 6, 7, 8, 0, 9, 1}};
  VXTarvoViewerData data;
  data.dynamicParameter1 = "abc";
  data.dynamicParameter2 = "def";
  int done = 0;
  service->setViewerData(data, [&](auto& e) {
    EXPECT_FALSE(e);
    ++done;
  });
  ASSERT_TRUE(pumpUntil([&] { return done == 1; }, 6));
  // The first viewer data needs the screen layout (50) and mode 2 (48), and goes out as 17 after
  // both.
  EXPECT_EQ(script.commands(), (std::vector<int>{50, 48, 17}));
  EXPECT_EQ(script.requests[1], (BluetoothBytes{48, 2}));
  // Field 2 is not on the screen: its text is not sent.
  EXPECT_EQ(script.requests[2].size(), 1u + 16u + 6u);
  service->setViewerData(data, [&](auto& e) { ++done; });
  ASSERT_TRUE(pumpUntil([&] { return done == 2; }, 4));
  // Layout and mode are known by now, so the second call sends nothing but its data.
  EXPECT_EQ(script.commands(), (std::vector<int>{50, 48, 17, 17}));
  EXPECT_EQ(service->configuration().core->tarvoMode, 2u);

  bool modeDone = false;
  // The tracker is in mode 2 already, so no request is sent, as the unchanged count below shows.
  // The callback still comes after the call returns, so callers can rely on one order.
  service->setMode(2, [&](auto& e) { modeDone = !e; });
  EXPECT_FALSE(modeDone);  // answered later, on the main queue
  pump(0.1);
  EXPECT_TRUE(modeDone);
  EXPECT_EQ(script.count(48), 1);
}

// The requests are queued together and share one stream. A byte too many or too few in one answer
// would shift the next, so the short vibration at the end is the proof that both downloads were
// read to their exact end.
TEST_F(TarvoServiceTest, LongDownloadsAndExactly50PacketAnswersKeepTheStreamInStep) {
  ASSERT_TRUE(connect());
  BluetoothBytes steps = {0x10, 0x61, 0x68, 0x59};
  steps.resize(10085, 0x21);  // 505 packets
  script.answers[15] = {steps};
  BluetoothBytes ambient = {0x10, 0x61, 0x68, 0x59};
  ambient.resize(998, 0x05);  // exactly 50 packets: we acknowledge the last one
  script.answers[13] = {ambient};
  std::optional<VXTarvoValueSet> stepData, ambientData;
  service->getStepData([&](auto& r, auto& e) {
    EXPECT_FALSE(e);
    stepData = r;
  });
  service->getAmbientData([&](auto& r, auto& e) {
    EXPECT_FALSE(e);
    ambientData = r;
  });
  std::optional<platform::Error> vibrateError;
  bool vibrated = false;
  service->vibrate({}, [&](auto& e) {
    vibrated = true;
    vibrateError = e;
  });
  ASSERT_TRUE(pumpUntil([&] { return vibrated; }, 20));
  ASSERT_TRUE(stepData && ambientData);
  // The four bytes of start time are no values: 10085 - 4 = 10081 and 998 - 4 = 994.
  EXPECT_EQ(stepData->values.size(), 10081u);
  EXPECT_EQ(ambientData->values.size(), 994u);
  EXPECT_FALSE(vibrateError);
  // The download is handed to the callback and also kept in the service.
  EXPECT_TRUE(service->tarvoData().stepData);
  EXPECT_TRUE(tracker->frameErrors().empty());
}

TEST_F(TarvoServiceTest, ClearAllDataClearsTrackerAndMemoryButKeepsOffsets) {
  ASSERT_TRUE(connect());
  // Four bytes make one timestamp, enough for the service to have something to forget.
  script.answers[12] = {BluetoothBytes{0x10, 0x61, 0x68, 0x59}};
  script.answers[52] = {BluetoothBytes(14, 1)};
  int done = 0;
  service->getHappyTrackingData([&](auto&, auto&) { ++done; });
  service->getParameterOffsetData([&](auto&, auto&) { ++done; });
  // Both results must be stored before the clearing starts, or the checks after it would prove
  // nothing.
  ASSERT_TRUE(pumpUntil([&] { return done == 2; }, 4));
  ASSERT_TRUE(service->tarvoData().happyTrackingData);
  service->clearAllDataWithCompletion([&](auto& e) {
    EXPECT_FALSE(e);
    ++done;
  });
  ASSERT_TRUE(pumpUntil([&] { return done == 3; }, 4));
  // The second byte is 0x7F, where the default clear request carries 0x7E.
  EXPECT_EQ(script.requests.back(), (BluetoothBytes{16, 0x7F}));
  EXPECT_FALSE(service->tarvoData().happyTrackingData);
  // The offsets stay in memory, although the measured data read along with them is gone.
  EXPECT_TRUE(service->tarvoData().offsetData);
}

TEST_F(TarvoServiceTest, AnotherTrackersTokenDropsTheLinkBeforeAnythingPersonalIsSent) {
  // The script's tracker answers with 0x12345678, so the check has to fail.
  service->setExpectedMasterToken(0xCAFEBABE);
  std::vector<std::string> mismatches;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      kNotifyVXTarvoServiceMasterTokenMismatch, service.get(),
      [&](const platform::Notification& n) {
        auto device = notifications::userObject(n).asObjectOf<VXDevice>();
        mismatches.push_back(device ? device->hardwareDeviceId().value_or("") : "");
      });
  std::optional<platform::Error> userError;
  // Agrees to a reset whenever it is asked. The count must stay 0: a foreign tracker is turned
  // away without putting the question to the delegate.
  struct Delegate : VXTarvoServiceDelegate {
    bool respondsToDeviceResetDetected() const override { return true; }
    void serviceDeviceResetDetected(
        VXTarvoService&,
        const std::shared_ptr<VXDevice>&,
        bool,
        std::function<void(const std::optional<platform::Error>&)> completion) override {
      ++asked;
      completion(std::nullopt);
    }
    int asked = 0;
  };
  auto delegate = std::make_shared<Delegate>();
  service->setDelegate(delegate);
  service->startWithHardwareDeviceId(std::string(kTrackerId));
  // The token request has reached the tracker, but its delayed answer has not been handled yet.
  // This is the short time in which a caller could get in between.
  ASSERT_TRUE(pumpUntil([&] { return script.count(56) == 1; }, 10));
  // A caller trying to send the profile during the check is held off.
  service->setUser(VXTarvoUser::defaultTarvoUser(), [&](auto& e) { userError = e; });
  ASSERT_TRUE(pumpUntil([&] { return !mismatches.empty(); }, 2));
  EXPECT_EQ(mismatches.front(), kTrackerId);
  EXPECT_NE(service->state(), kVXTarvoServiceStateConnected);
  // Command 3 carries the user profile.
  EXPECT_EQ(script.count(3), 0);
  EXPECT_EQ(delegate->asked, 0);
  ASSERT_TRUE(userError);
  // The same not-ready error as before a connection, because the token check is still part of
  // connecting.
  EXPECT_EQ(userError->code, 1);

  // The service keeps searching: once the owner's tracker answers with the expected token,
  // it is connected without being asked again.
  pump(3);
  // A second token request shows that the service came back and checked again after the first
  // refusal.
  EXPECT_GE(script.count(56), 2);
  EXPECT_EQ(script.count(3), 0);
  // The expected 0xCAFEBABE in little-endian order.
  script.answers[56] = {BluetoothBytes{0xBE, 0xBA, 0xFE, 0xCA}};
  const auto before = mismatches.size();
  ASSERT_TRUE(pumpUntil([&] { return service->isTarvoReady(); }, 15));
  // An attempt that was already running when the answer changed may still fail once.
  EXPECT_LE(mismatches.size(), before + 1);
}

// Once a token is expected, a tracker that shows none proves nothing: it may be any
// device that advertises the owner's hardware id.
TEST_F(TarvoServiceTest, AnswersWithoutTheExpectedTokenAreMismatches) {
  // In the first case the token bytes are the right ones, but the old software version keeps the
  // service from asking for them. A revision left out keeps the simulated tracker's default.
  const struct {
    const char* what;
    std::optional<std::string> softwareRevision;
    BluetoothBytes token;
  } cases[] = {
      {"software too old for a token", std::string("2.2"), {0x78, 0x56, 0x34, 0x12}},
      {"no token", std::nullopt, {0, 0, 0, 0}},
      {"another token", std::nullopt, {0x0D, 0xF0, 0xAD, 0x0B}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Advertises the same hardware id as the fixture's tracker, so the id alone cannot tell the
    // two apart.
    auto spoofer = makeTracker({0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6}, true);
    radio->remove(tracker->peripheral());  // the owner's tracker is out of reach
    TrackerScript spoof;
    spoof.answers[56] = {c.token};
    spoof.attach(*spoofer);
    if (c.softwareRevision)
      spoofer->peripheral()->setValue(
          platform::ble::kDeviceInformationService, platform::ble::kSoftwareRevision,
          BluetoothBytes(c.softwareRevision->begin(), c.softwareRevision->end()));
    int mismatches = 0;
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        kNotifyVXTarvoServiceMasterTokenMismatch, service.get(),
        [&](const platform::Notification&) { ++mismatches; });
    service->setExpectedMasterToken(0x12345678);
    service->startWithHardwareDeviceId(std::string(kTrackerId));
    // Two mismatches, not one, show that the service goes on searching after a refusal.
    ASSERT_TRUE(pumpUntil([&] { return mismatches >= 2; }, 20));
    EXPECT_FALSE(service->isTarvoReady());
    EXPECT_NE(service->state(), kVXTarvoServiceStateStopped);  // still searching
    EXPECT_EQ(spoof.count(3), 0);

    // Ends the link before the trackers are swapped back, so the next round starts with a stopped
    // service and one tracker on the radio.
    service->stop();
    pump(1);
    radio->remove(spoofer->peripheral());
    radio->add(tracker->peripheral());
  }
  // The owner's own tracker still gets through.
  ASSERT_TRUE(connect(15));
}

TEST_F(TarvoServiceTest, ARequestLongerThanAMessageIsRefusedAtOnce) {
  ASSERT_TRUE(connect());
  const auto sent = script.requests.size();
  std::optional<platform::Error> error;
  bool answered = false;
  // Handed straight to the connection handler, because none of the service's own commands builds a
  // request of this length.
  service->handler()->queueRequestWithData(BluetoothBytes(70000, 0x11), 0,
                                           [&](const auto& data, const auto& e) {
                                             answered = true;
                                             EXPECT_FALSE(data);
                                             error = e;
                                           });
  // Queued right behind the refused request, it shows that the queue moves on and that no part of
  // the long one was written.
  std::optional<platform::Error> vibrateError;
  bool vibrated = false;
  service->vibrate({}, [&](auto& e) {
    vibrated = true;
    vibrateError = e;
  });
  ASSERT_TRUE(pumpUntil([&] { return answered; }, 0.1));  // no waiting for a time-out
  ASSERT_TRUE(error);
  EXPECT_EQ(error->domain, kYBTErrorDomain);
  EXPECT_EQ(error->code, kYBTErrorPayloadTooLong);
  ASSERT_TRUE(pumpUntil([&] { return vibrated; }, 2));
  EXPECT_FALSE(vibrateError);
  EXPECT_EQ(script.commands().size(), sent + 1);  // only the vibration reached the tracker
  // 19 is the vibration command.
  EXPECT_EQ(script.requests.back()[0], 19);
  EXPECT_TRUE(tracker->frameErrors().empty());
  EXPECT_TRUE(service->isTarvoReady());
}

TEST_F(TarvoServiceTest, BluetoothOffAndOnAgainReconnects) {
  ASSERT_TRUE(connect());
  // Switching the radio off ends the link without a call to stop(), so the service remembers what
  // it was looking for.
  radio->setState(platform::CentralManagerState::kPoweredOff);
  pump(0.5);
  EXPECT_FALSE(service->isTarvoReady());
  // The device object is kept and only its state changes.
  EXPECT_EQ(service->currentlyConnectedDevice()->state(), kVXDeviceStateDisconnected);
  std::optional<platform::Error> error;
  service->vibrate({}, [&](auto& e) { error = e; });
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, 1);
  // Power coming back is enough to reconnect; start is not called again.
  radio->setState(platform::CentralManagerState::kPoweredOn);
  ASSERT_TRUE(pumpUntil([&] { return service->isTarvoReady(); }, 10));
}

// busyCount() counts requests from the first one of the connect sequence on, while isBusy() also
// needs the connection to be complete.
TEST_F(TarvoServiceTest, BusyWhileCommandsRunOnlyOnceConnected) {
  service->startWithHardwareDeviceId(std::string(kTrackerId));
  bool sawCountDuringSequence = false;
  ASSERT_TRUE(pumpUntil(
      [&] {
        if (service->busyCount() > 0) {
          sawCountDuringSequence = true;
          EXPECT_FALSE(service->isBusy());
        }
        return service->isTarvoReady();
      },
      10));
  EXPECT_TRUE(sawCountDuringSequence);
  // The answer is held back for half a second, so the request is surely still open when isBusy()
  // is asked.
  script.answers[4] = {TrackerScript::Bytes(10, 1), 0.5};
  bool done = false;
  service->getUser([&](auto&, auto&) { done = true; });
  EXPECT_TRUE(service->isBusy());
  ASSERT_TRUE(pumpUntil([&] { return done; }, 3));
  EXPECT_FALSE(service->isBusy());
  EXPECT_EQ(service->busyCount(), 0);
}

TEST_F(TarvoServiceTest, StopEndsInStateZeroAfterTheDisconnect) {
  ASSERT_TRUE(connect());
  service->stop();
  // stop() only begins the disconnect. The stopped state follows once the loop has handled it, so
  // callers must not expect it right after the call.
  EXPECT_NE(service->state(), kVXTarvoServiceStateStopped);
  pump(0.1);
  EXPECT_EQ(service->state(), kVXTarvoServiceStateStopped);
  pump(1);
  EXPECT_FALSE(tracker->peripheral()->isConnected());
  // Started again at once, the service finds its tracker again.
  ASSERT_TRUE(connect());
}

// ---- selection, driven through the service-handler calls

class TarvoSelectionTest : public TarvoServiceTest {
 protected:
  // Builds the manufacturer data that the service reads: the bound flag, a zero byte and the six
  // bytes of the id. The id must have 12 hex digits.
  platform::AdvertisementData advertisement(const std::string& idHex, bool bound) {
    platform::AdvertisementData a;
    BluetoothBytes data = {static_cast<std::uint8_t>(bound ? 1 : 0), 0};
    for (size_t i = 0; i < 12; i += 2)
      data.push_back(static_cast<std::uint8_t>(std::stoi(idHex.substr(i, 2), nullptr, 16)));
    a.manufacturerData = data;
    return a;
  }
  // Reports a sighting without a peripheral object, since listing a tracker depends on its
  // advertisement and signal strength.
  void see(const std::string& id, int rssi, bool bound = false) {
    service->centralDidDiscoverPeripheral(*service->central(), nullptr, advertisement(id, bound),
                                          rssi);
  }
  // An empty answer from the service means that it has no objection, so it counts as true.
  bool shouldConnect(const std::string& id, int rssi, bool bound = false) {
    return service
        ->centralShouldConnectToPeripheralWithIdentifier(*service->central(), platform::UUID(),
                                                         advertisement(id, bound), rssi)
        .value_or(true);
  }
};

TEST_F(TarvoSelectionTest, SignalStrengthDecidesWhoIsListed) {
  struct Case {
    // The cases run in order on one id, so a bad reading also has to remove an entry: -97 lists
    // the tracker, -98 takes it off again and -40 brings it back. 0 and 127 are refused although
    // they are above the limit.
    int rssi;
    bool listed;
  } cases[] = {{-97, true}, {-98, false}, {127, false}, {0, false}, {-40, true}};
  for (auto c : cases) {
    SCOPED_TRACE(c.rssi);
    see("111111111111", c.rssi);
    EXPECT_EQ(service->discoveredDevices().count("111111111111"), c.listed ? 1u : 0u);
  }
  // Without manufacturer data there is no id to list it under, so the one entry from the last case
  // remains.
  service->centralDidDiscoverPeripheral(*service->central(), nullptr, {}, -50);
  EXPECT_EQ(service->discoveredDevices().size(), 1u);
}

TEST_F(TarvoSelectionTest, OnlyTheGivenTrackerIsConnected) {
  service->startWithHardwareDeviceId(std::string("222222222222"));
  EXPECT_FALSE(shouldConnect("111111111111", -40));
  // The signal limit holds for the wanted tracker as well: at -98 it is refused until it comes
  // closer.
  EXPECT_FALSE(shouldConnect("222222222222", -98));
  EXPECT_TRUE(shouldConnect("222222222222", -60));
}

TEST_F(TarvoSelectionTest, InitialConnectWaitsThenPicksTheStrongestFreeTracker) {
  // Takes the fixture's tracker away, so the choice is made among the sightings below.
  radio->remove(tracker->peripheral());
  service->setInitialConnectEnabled(true);
  service->startWithHardwareDeviceId(std::nullopt);
  pump(0.2);  // the central reports power-on: the collection window opens
  see("111111111111", -70);
  see("222222222222", -50, true);  // bound to someone
  see("333333333333", -60);
  // It will be the one chosen, but a stronger tracker could still turn up, so nobody is accepted
  // yet.
  EXPECT_FALSE(shouldConnect("333333333333", -60));  // within the window
  // Lets the collection window run out.
  pump(3.0);
  // This question settles the choice: -50 is the strongest but bound, so -60 wins over -70. From
  // here on the winner's id is the service's own and others are refused.
  EXPECT_FALSE(shouldConnect("111111111111", -70));
  EXPECT_TRUE(service->isInitialConnect());
  EXPECT_EQ(service->hardwareDeviceId(), "333333333333");
  EXPECT_TRUE(shouldConnect("333333333333", -60));
}

TEST_F(TarvoSelectionTest, BoundTrackersOnlyWhenAllowed) {
  radio->remove(tracker->peripheral());
  // With this setting a bound tracker may be chosen too, so -50 wins over the free one at -60. The
  // next SetUp clears it.
  VXSettings::settings()->set(settings::canConnectToAssignedDevices, true);
  service->setInitialConnectEnabled(true);
  service->startWithHardwareDeviceId(std::nullopt);
  // The window is over before the first sighting, so the question below is answered from the list
  // as it stands.
  pump(3.5);
  see("222222222222", -50, true);
  see("333333333333", -60);
  EXPECT_TRUE(shouldConnect("222222222222", -50, true));
}

TEST_F(TarvoSelectionTest, NoIdAndNoInitialConnectConnectsNothing) {
  radio->remove(tracker->peripheral());
  service->startWithHardwareDeviceId(std::nullopt);
  // Longer than the collection window, so the refusal below is not just a matter of waiting.
  pump(5);
  see("333333333333", -60);
  EXPECT_FALSE(shouldConnect("333333333333", -60));
}

TEST_F(TarvoSelectionTest, ScanTimeOutReportsAndEmptiesTheList) {
  radio->remove(tracker->peripheral());
  std::vector<std::pair<std::uint64_t, size_t>> reports;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      kNotifyVXTarvoServiceScanPeripheralTimedOut, service.get(),
      [&](const platform::Notification& n) {
        // Pairs the number sent as the user object with the size of the list of discovered
        // devices.
        reports.emplace_back(n.userInfo["userObject"].unsignedLongLongValue(),
                             n.userInfo["discoveredDevices"].count());
      });
  service->setPeripheralScanTimeoutInterval(10.0);
  service->startWithHardwareDeviceId(std::string("444444444444"));
  pump(0.2);
  see("111111111111", -60, true);
  see("222222222222", -60);
  pump(10.0);
  // Seen again after the first time-out, while the other tracker is not.
  see("111111111111", -60, true);
  pump(10.0);
  // The search goes on and reports every 10 seconds. The second report has one device, not two, so
  // the list was emptied after the first.
  EXPECT_EQ(reports, (std::vector<std::pair<std::uint64_t, size_t>>{{1, 2}, {1, 1}}));
}

}  // namespace
