/*
 * Drives a VXKestravonSensorListener and the VXDongleConnection behind it through simulated plug,
 * volume, interruption and background events, and checks the sensor status, the stored pairing and
 * the notifications posted. Pulse samples either go straight into the connection's processData()
 * or come from the test audio backend while runSeconds() advances time. The listener defers its
 * start and its pairing result to the main queue, so the tests drain that queue before checking
 * them. Where a test skips the drain, the effect has to be immediate or must not have happened
 * yet. A second fixture adds a session module, because recording a session changes what the
 * background does.
 */
#include "src/sensors/receiver/vx_kestravon_sensor_listener.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/foundation/application.h"
#include "src/framework/appsettings/vx_shared_settings.h"
#include "tests/src/sensors/receiver/receiver_fixture.h"
#include "tests/src/session/session_fixture.h"
#include "tests/support/hrm_pulse_generator.h"
#include "tests/support/temp_dir.h"

namespace {

const VXSettingsKey<bool> kEnabled{"kestravonDongleEnabled"};
// Reads 0 while no pairing is stored, -1 for a strap without a code, and otherwise the strap's
// code, such as 9.
const VXSettingsKey<std::int32_t> kPaired{"pairedKestravonSensorCode"};
constexpr const char* kStatus = "kNotifySensorStatusChangedForSensor";
constexpr const char* kData = "kNotifyNewDataForSensor";
constexpr const char* kPlugged = "kNotifyKestravonDongleOrHeadphonesConnected";
constexpr const char* kUnplugged = "kNotifyKestravonDongleOrHeadphonesDisconnected";
constexpr const char* kAbove = "kNotifyKestravonDongleSystemVolumeAboveThresholdWarning";
constexpr const char* kBelow = "kNotifyKestravonDongleSystemVolumeBelowThreshold";
constexpr const char* kPairingDone = "kNotifyPairingKestravonSensorsDone";

// Holds one connection, the listener on top of it and a log of the seven notifications above.
// Sensor notifications are logged with status and value appended, so ":2/80" means status 2 with a
// heart rate of 80; the others appear as the bare name. take() returns what came in since the
// previous take(), which is why tests call it once just to discard setup noise.
class ReceiverListenerTest : public kv::test::ReceiverRig {
 protected:
  void SetUp() override {
    ReceiverRig::SetUp();
    connection = std::make_shared<VXDongleConnection>();
    // Created before any listener exists, so notifications posted during start() are caught too.
    log = std::make_unique<kv::test::ReceiverNotificationLog>(std::vector<std::string>{
        kStatus, kData, kPlugged, kUnplugged, kAbove, kBelow, kPairingDone});
  }
  void TearDown() override {
    // The listener goes first, while the log and the simulated audio of the base fixture still
    // exist.
    listener.reset();
    log.reset();
    ReceiverRig::TearDown();
  }
  // Writes the setting before the listener is created, so the listener comes up with it in place.
  // startListening() leaves the actual start on the main queue; without the drain at the end,
  // isListening() would still be false here.
  void start(bool enabled) {
    VXSettings::settings()->set(kEnabled, enabled);
    listener = VXKestravonSensorListener::create(connection);
    listener->startListening();
    platform::RunLoop::main().runUntilIdle();
  }
  // 0 means nothing usable is connected or the receiver is off, 1 means pairing is running, and 2
  // means the receiver is plugged in and ready.
  std::uint64_t status() const { return listener->heartrateSensor()->sensorStatus(); }

  std::shared_ptr<VXDongleConnection> connection;
  std::shared_ptr<VXKestravonSensorListener> listener;
  std::unique_ptr<kv::test::ReceiverNotificationLog> log;
};

TEST_F(ReceiverListenerTest, DisabledReceiverStillReportsHeadsets) {
  // With the setting off the connection never records and the status stays 0, yet plugging and
  // unplugging are still announced.
  start(false);
  EXPECT_FALSE(connection->isListening());
  plugHeadset();
  unplugHeadset();
  EXPECT_EQ(log->take(), (std::vector<std::string>{kPlugged, kUnplugged}));
  // Other route changes (a category change) post neither.
  plugHeadset(platform::AudioRouteChangeReason::kCategoryChange);
  EXPECT_TRUE(log->take().empty());
  EXPECT_EQ(status(), 0u);
}

// Walks the status through 0, 2 on plugging in, 1 while pairing, 2 once pairing ends, and 0 on
// unplugging or switching off.
TEST_F(ReceiverListenerTest, StatusFollowsRecorderRouteAndPairing) {
  start(true);
  EXPECT_EQ(listener->heartrateSensor()->sensorTechnology(), VXSensorTechnologyAudioJack);
  EXPECT_TRUE(connection->isListening());
  EXPECT_EQ(status(), 0u);  // nothing plugged in
  plugHeadset();
  EXPECT_EQ(status(), 2u);
  // The plug notification comes before the status change it causes; the 0 after the slash is the
  // heart rate, as no beat has arrived.
  EXPECT_EQ(log->take(), (std::vector<std::string>{kPlugged, kStatus + std::string(":2/0")}));
  listener->startPairing();
  EXPECT_EQ(status(), 1u);
  // 16 s without a coded strap: the run ends with -1, stored and selected; the status returns
  // to 2 from the main queue.
  kv::test::feedHrmBuffers(kv::test::HrmPulseTrain().uncoded(1.0, 0.8, 20).render(17), 44100,
                           [&](const std::int16_t* s, std::uint32_t n, std::uint64_t t) {
                             // Samples are handed to the connection on this thread, bypassing the
                             // input queue. The 17 rendered seconds outlast the 16-second pairing
                             // limit, so the run ends by timeout.
                             connection->processData(s, n, t);
                           });
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(VXSettings::settings()->get(kPaired), -1);
  EXPECT_EQ(connection->strapId(), -1);
  EXPECT_EQ(status(), 2u);
  // The status is back at 2 before the end of pairing is announced, so an observer of that
  // notification already sees a usable sensor.
  EXPECT_EQ(log->take(), (std::vector<std::string>{kStatus + std::string(":1/0"),
                                                   kStatus + std::string(":2/0"), kPairingDone}));
  unplugHeadset();
  EXPECT_EQ(status(), 0u);
  // Switching the setting off stops the recorder.
  plugHeadset();
  // The checks follow without draining the main queue, so switching off has to take effect inside
  // set(), even with the headset still plugged in.
  VXSettings::settings()->set(kEnabled, false);
  EXPECT_FALSE(connection->isListening());
  EXPECT_EQ(status(), 0u);
}

// Switched on and off again before the main queue ran the start: nothing records.
TEST_F(ReceiverListenerTest, StopBeforeTheStartRanWins) {
  // Avoids start(), which would drain the queue. Here the start is still pending when the setting
  // goes off, and running it later must not bring the recorder up.
  listener = VXKestravonSensorListener::create(connection);
  listener->startListening();
  VXSettings::settings()->set(kEnabled, true);
  VXSettings::settings()->set(kEnabled, false);
  platform::RunLoop::main().runUntilIdle();
  EXPECT_FALSE(connection->isListening());
  EXPECT_EQ(status(), 0u);
}

TEST_F(ReceiverListenerTest, PairingResultIsStoredOnTheMainThreadAndSelected) {
  start(true);
  plugHeadset();
  listener->startPairing();
  // Decoding happens off the main thread here, so the test can tell apart what the audio side
  // finds and what the main queue stores.
  std::thread audioThread([&] {
    // 14 seconds stay below the 16-second limit, so the run ends because code 9 was recognized and
    // not by timeout.
    kv::test::feedHrmBuffers(kv::test::HrmPulseTrain().coded(9, 1.5, 1.0, 12).render(14), 44100,
                             [&](const std::int16_t* s, std::uint32_t n, std::uint64_t t) {
                               connection->processData(s, n, t);
                             });
  });
  // Joining first means the samples are all processed before the check below, so the 0 read there
  // shows a deferred store and not a slow thread.
  audioThread.join();
  EXPECT_EQ(VXSettings::settings()->get(kPaired), 0);  // not yet: the main queue stores it
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(VXSettings::settings()->get(kPaired), 9);
  EXPECT_EQ(connection->strapId(), 9);
  listener->applyHeartRateSensorHardwareInfo();
  auto info = listener->heartrateSensor()->hardwareInfo();
  ASSERT_TRUE(info);
  EXPECT_EQ(info->vendor(), "Kestravon");
  EXPECT_EQ(info->connectionType(), "5.3 kHz coded 9");
  // Selecting -1 drops the code from the connection type. The info pointer fetched earlier is read
  // again on purpose: applying the hardware info must update the same object in place.
  connection->connectToId(-1);
  listener->applyHeartRateSensorHardwareInfo();
  EXPECT_EQ(info->connectionType(), "5.3 kHz");
}

TEST_F(ReceiverListenerTest, BeatsCountOnlyWhileConnected) {
  start(true);
  listener->heartBeat(80);  // status 0: ignored
  platform::RunLoop::main().runUntilIdle();
  plugHeadset();
  log->take();
  listener->heartBeat(80);
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(log->take(), (std::vector<std::string>{kData + std::string(":2/80")}));
  // Pairing moves the status from 2 to 1, so the following beat of 90 must post nothing although
  // the headset is still plugged in.
  listener->startPairing();
  log->take();
  listener->heartBeat(90);
  platform::RunLoop::main().runUntilIdle();
  EXPECT_TRUE(log->take().empty());
}

// Noise on the line (a loose plug, a headset's hiss turned up) is no strap: no heart rate
// reaches the sensor, so none is recorded.
TEST_F(ReceiverListenerTest, NoiseOnTheLineRecordsNoHeartRate) {
  // Stored before start(), so the receiver comes up set to an uncoded strap and not unpaired.
  VXSettings::settings()->set(kPaired, -1);
  start(true);
  plugHeadset();
  log->take();
  // No coded() or uncoded() call is made on the pulse train, so the signal carries noise without
  // any strap pulses.
  kv::test::feedHrmBuffers(kv::test::HrmPulseTrain().render(20, 20000, 32767), 44100,
                           [&](const std::int16_t* s, std::uint32_t n, std::uint64_t t) {
                             connection->processData(s, n, t);
                           });
  // In the loop below, rfind(kData, 0) is 0 only for lines that begin with kData, so other
  // notifications pass and a data line passes only with a rate of 0.
  platform::RunLoop::main().runUntilIdle();
  // At most the decoder's "no beat" zero, after ten seconds without one.
  for (const auto& line : log->take())
    EXPECT_TRUE(line.rfind(kData, 0) != 0 || line == kData + std::string(":2/0")) << line;
  EXPECT_EQ(connection->heartRate(), 0);
  EXPECT_EQ(listener->heartrateSensor()->currentSensorValue(), 0.0);
}

// One volume check: the volume passed in, whether other audio plays, and the exact notifications
// it must post.
struct VolumeStep {
  float volume;
  bool otherAudio;
  std::vector<std::string> posted;
};

TEST_F(ReceiverListenerTest, VolumeWarningWhileAudioPlays) {
  start(true);
  plugHeadset();
  log->take();
  auto session = platform::AudioSession::sharedInstance();
  // Row order matters, because each check starts from the above or below state left by the one
  // before. After the two all-clears, 0.75 with music posts nothing, and 0.76 warns again because
  // the all-clear had ended the earlier warning.
  const VolumeStep steps[] = {
      {0.8f, true, {kAbove}},                      // crosses 0.75 upwards while music plays
      {0.8f, true, {}},                            // still above: nothing
      {0.7f, true, {kBelow}},                      // back below
      {0.9f, false, {kBelow}},                     // nothing plays: the all-clear on every check
      {0.9f, false, {kBelow}}, {0.75f, true, {}},  // exactly 0.75 is not above
      {0.76f, true, {kAbove}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.volume);
    // Set before volumeChanged(), which decides by it during the call; the log is read straight
    // afterwards, with no queue drained.
    session->deviceChangedOtherAudioPlaying(step.otherAudio);
    listener->volumeChanged(step.volume);
    EXPECT_EQ(log->take(), step.posted);
  }
}

TEST_F(ReceiverListenerTest, VolumeIsCheckedEvery30SecondsAndOnChange) {
  start(true);
  plugHeadset();
  auto session = platform::AudioSession::sharedInstance();
  session->deviceChangedOtherAudioPlaying(true);
  // Replaces the log with one for the two volume notifications, so plug, status and data lines
  // cannot disturb the takes below.
  log =
      std::make_unique<kv::test::ReceiverNotificationLog>(std::vector<std::string>{kAbove, kBelow});
  session->deviceChangedOutputVolume(0.5f);
  EXPECT_TRUE(log->take().empty());  // below and not above before: nothing to change
  runSeconds(29, connection);
  EXPECT_TRUE(log->take().empty());
  session->deviceChangedOtherAudioPlaying(false);
  // 29 + 2 = 31 seconds have now passed, so the first periodic check lies inside this step.
  runSeconds(2, connection);  // the 30-second check with nothing playing: all clear
  EXPECT_EQ(log->take(), (std::vector<std::string>{kBelow}));
  session->deviceChangedOtherAudioPlaying(true);
  session->deviceChangedOutputVolume(0.9f);  // a change is checked at once
  EXPECT_EQ(log->take(), (std::vector<std::string>{kAbove}));
  // A full period, so at least one periodic check runs; it stays silent because the warning was
  // already given.
  runSeconds(30, connection);  // still above: nothing
  EXPECT_TRUE(log->take().empty());
  listener.reset();  // no timer outlives the listener
  runSeconds(30, connection);
  EXPECT_TRUE(log->take().empty());
}

TEST_F(ReceiverListenerTest, BackgroundWithoutSessionPausesTheReceiver) {
  start(true);
  plugHeadset();
  auto& center = platform::NotificationCenter::defaultCenter();
  // No session module is set in this fixture, so nothing counts as being recorded and the pause
  // happens within the post. Resuming, by contrast, needs the main queue drained.
  center.post(platform::kUIApplicationDidEnterBackgroundNotification);
  EXPECT_FALSE(connection->isListening());
  EXPECT_TRUE(listener->dongleConnectionStoppedForBackground());
  EXPECT_FALSE(listener->checkSystemVolumeTimer());
  center.post(platform::kUIApplicationWillEnterForegroundNotification);
  platform::RunLoop::main().runUntilIdle();
  EXPECT_TRUE(connection->isListening());
  EXPECT_FALSE(listener->dongleConnectionStoppedForBackground());
  log->take();
  runSeconds(1, connection);  // the volume check one second after returning
  // Nothing else is playing, so the check gives the all-clear.
  EXPECT_EQ(log->take(), (std::vector<std::string>{kBelow}));
}

TEST_F(ReceiverListenerTest, InterruptionStopsAndRestartsRecording) {
  start(true);
  plugHeadset();
  runSeconds(3, connection);
  // Buffers arrive about once a second, so three seconds must bring at least two. The count is
  // kept as a baseline for the exact comparisons that follow.
  const auto before = connection->buffersProcessed();
  EXPECT_GE(before, 2u);
  platform::AudioSession::sharedInstance()->deviceBeganInterruption();
  EXPECT_FALSE(connection->isListening());
  runSeconds(3, connection);
  EXPECT_EQ(connection->buffersProcessed(), before);
  platform::AudioSession::sharedInstance()->deviceEndedInterruption(true);
  EXPECT_TRUE(connection->isListening());
  // One queue records again: one buffer a second, not two.
  runSeconds(4, connection);
  // With a baseline of 3 the total must be 7; a leftover queue recording beside the new one would
  // push it to 11.
  EXPECT_EQ(connection->buffersProcessed(), before + 4);
}

// A coded strap recorded to a WAV file, fed through the microphone, decodes to its rate.
TEST_F(ReceiverListenerTest, RecordedCodedStrapDecodesToItsRate) {
  ASSERT_TRUE(feeder->setFile(kv::test::testDataDir() / "sensors" / "coded_strap_6_72bpm.wav"));
  // Pairing and plug are both in place before the start, unlike in the other tests, so status 2
  // has to come from the current route and not from a route change.
  VXSettings::settings()->set(kPaired, 6);
  plugHeadset();
  start(true);
  EXPECT_EQ(status(), 2u);
  runSeconds(16, connection);
  ASSERT_FALSE(log->lines.empty());
  EXPECT_EQ(log->lines.back(), kData + std::string(":2/72"));
  // Nothing here calls applyHeartRateSensorHardwareInfo(), so the listener has to fill in the code
  // by itself.
  EXPECT_EQ(listener->heartrateSensor()->hardwareInfo()->connectionType(), "5.3 kHz coded 6");
  EXPECT_EQ(connection->heartRate(), 72);
}

// The receiver next to a real session module: whether it pauses in the background depends on a
// session being recorded.
class ReceiverDuringSessionTest : public kv::test::SessionModuleTest {
 protected:
  void SetUp() override {
    SessionModuleTest::SetUp();
    platform::AudioSession::sharedInstance()->resetForTesting();
    // Installed before the listener starts, so the input queue it opens records from the simulated
    // feeder.
    platform::AudioInputQueue::setBackend(std::make_shared<platform::AudioInputFeeder>());
    audio = std::make_shared<VXAudioSessionModule>();
    audio->setSharedInstance(audio);
    audio->initializeAfterDelegateHaveBeenSet();
    VXSettings::settings()->set(kEnabled, true);
    connection = std::make_shared<VXDongleConnection>();
    listener = VXKestravonSensorListener::create(connection);
    // Gives the listener the session it consults on entering the background; set before listening
    // begins.
    listener->setSessionModule(module);
    listener->startListening();
    platform::AudioSession::sharedInstance()->deviceChangedRoute(
        {"HeadsetInOut"}, {"HeadsetInOut"}, platform::AudioRouteChangeReason::kNewDeviceAvailable);
    platform::RunLoop::main().runUntilIdle();
  }
  void TearDown() override {
    // Releases the listener, then drains what it may have left on the main queue while the audio
    // backend and module are still installed.
    listener.reset();
    platform::RunLoop::main().runUntilIdle();
    platform::AudioInputQueue::setBackend(nullptr);
    audio->setSharedInstance(nullptr);
    platform::AudioSession::sharedInstance()->resetForTesting();
    SessionModuleTest::TearDown();
  }

  std::shared_ptr<VXAudioSessionModule> audio;
  std::shared_ptr<VXDongleConnection> connection;
  std::shared_ptr<VXKestravonSensorListener> listener;
};

TEST_F(ReceiverDuringSessionTest, KeepsListeningInTheBackgroundWhileASessionIsRecorded) {
  ASSERT_TRUE(connection->isListening());
  // This start() comes from the session fixture and begins a session; the receiver has been
  // listening since SetUp().
  start();
  platform::RunLoop::main().runUntilIdle();
  ASSERT_TRUE(module->sessionIsActive());
  auto& center = platform::NotificationCenter::defaultCenter();
  center.post(platform::kUIApplicationDidEnterBackgroundNotification);
  EXPECT_TRUE(connection->isListening());
  EXPECT_FALSE(listener->dongleConnectionStoppedForBackground());
  center.post(platform::kUIApplicationWillEnterForegroundNotification);
  platform::RunLoop::main().runUntilIdle();
  EXPECT_TRUE(connection->isListening());
  EXPECT_FALSE(listener->dongleConnectionStoppedForBackground());

  // Once the session has ended, the background pauses it again.
  module->stopSession();
  platform::RunLoop::main().runUntilIdle();
  ASSERT_FALSE(module->sessionIsActive());
  center.post(platform::kUIApplicationDidEnterBackgroundNotification);
  EXPECT_FALSE(connection->isListening());
  EXPECT_TRUE(listener->dongleConnectionStoppedForBackground());
}

}  // namespace
