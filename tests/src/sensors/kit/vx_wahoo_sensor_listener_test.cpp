/*
 * Tests VXWahooSensorListener, which turns connector states, ANT+ pages and Bluetooth LE
 * connections into sensor statuses and data notifications. The rules without state are checked
 * through tables on static methods. The other tests run the listener against simulated radios:
 * they switch settings, activate sensors, start or connect, and then pump simulated time so that
 * polls, retries and time-outs happen. What the listener posts is collected in events as strings
 * such as "data 0 120", and taking them empties the collection, so the order of pump and take
 * decides which step an event counts for.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/bluetooth/simulated_devices.h"
#include "platform/foundation/application.h"
#include "tests/src/sensors/sensors_fixture.h"

namespace kv::test {
namespace {

// An ANT+ heart-rate monitor whose next pages the test writes: event time, beat count, rate;
// every fourth message is the manufacturer's page (id 1, model 7).
struct ScriptedBeat {
  // Counts in 1/1024 s and wraps at 65536, that is every 64 seconds.
  std::uint16_t time = 0;
  std::uint8_t count = 0;
  std::uint8_t bpm = 0;
  // From then on a beat every message (0.25 s), counted on from time and count.
  bool running = false;
  // The message number of the first heart-rate page sent while running. It is set once and kept,
  // so the beats count on from that page.
  std::optional<std::uint64_t> runningSince;
};

platform::SimulatedANTRadio::Device scriptedMonitor(std::shared_ptr<ScriptedBeat> beat) {
  platform::SimulatedANTRadio::Device d;
  d.deviceType = platform::kANTDeviceTypeHeartrate;
  d.deviceNumber = 4711;
  d.signal = 45;
  // The lambda shares ownership of the beat, so a test can rewrite the fields after the device was
  // added and the next page shows them.
  d.page = [beat](std::uint64_t n) {
    if (n % 4 == 3)
      return platform::ANTPage{80, 0xFF, 0xFF, 1, 1, 0, 7, 0};
    if (beat->running) {
      if (!beat->runningSince)
        beat->runningSince = n;
      // One message is 0.25 s, or 256 units of event time. From time 200 and count 11, k = 5 gives
      // time 1480 and count 16. Manufacturer pages use up a number too, so the count steps by two
      // across them, as it would when a beat goes unseen. The casts make time and count wrap as on
      // a real strap.
      const auto k = n - *beat->runningSince;
      return platform::ANTPage{4,
                               0,
                               0,
                               0,
                               static_cast<std::uint8_t>(beat->time + k * 256),
                               static_cast<std::uint8_t>((beat->time + k * 256) >> 8),
                               static_cast<std::uint8_t>(beat->count + k),
                               beat->bpm};
    }
    // The event time goes out low byte first: 2048 is 0x0800 and is sent as 0x00, 0x08.
    return platform::ANTPage{4,
                             0,
                             0,
                             0,
                             static_cast<std::uint8_t>(beat->time),
                             static_cast<std::uint8_t>(beat->time >> 8),
                             beat->count,
                             beat->bpm};
  };
  return d;
}

class WahooListenerTest : public KitTest {
 public:
  // The ANT+ monitor connected through the started listener.
  void connectScriptedMonitor() {
    // With this setting off the listener drops a heart-rate connection even when the kit makes
    // one, so it has to be on before the radio and the monitor appear.
    store()->set(settings::btleHeartRateEnabled, true);
    listener->activateHeartrateSensor();
    attachAnt();
    monitor = ant->addDevice(scriptedMonitor(beat));
    listener->startListening();
    pump(1);
  }
  // Writes the next page and lets one data poll read it.
  void beatAt(std::uint16_t time, std::uint8_t count, std::uint8_t bpm) {
    beat->time = time;
    beat->count = count;
    beat->bpm = bpm;
    // Older events are dropped before the pump, so the next data() call returns just what this
    // page caused.
    events.take();
    pump(2.0);
  }
  // Takes the whole event list but returns just the data entries. Status events are lost with it,
  // and a second call without a pump in between returns nothing. The first number in an entry is
  // the sensor type: 0 is heart rate, 1 speed and 2 cadence.
  std::vector<std::string> data() {
    std::vector<std::string> out;
    for (const auto& e : events.take())
      if (e.rfind("data", 0) == 0)
        out.push_back(e);
    return out;
  }

  std::shared_ptr<ScriptedBeat> beat = std::make_shared<ScriptedBeat>();
  int monitor = -1;
};

// A beat is stale when its count did not change or when it lies more than 5 s = 5120 units after
// the last. The gap is taken modulo 65536: from 65000 to 200 it is 536 + 200 = 736. For the same
// reason a time that goes from 1000 back to 900 gives 65436 and is stale.
TEST(VXWahooSensorListenerRules, StaleBeatTable) {
  struct Case {
    std::uint64_t count;
    std::uint16_t time;
    std::uint64_t lastCount;
    std::uint16_t lastTime;
    bool stale;
  };
  const Case cases[] = {
      {5, 2000, 4, 1000, false},    // a second apart
      {5, 2000, 5, 1000, true},     // the same beat count
      {5, 6120, 4, 1000, false},    // exactly 5 s
      {5, 6121, 4, 1000, true},     // just over 5 s
      {5, 200, 4, 65000, false},    // across the wrap, 736 apart
      {5, 5000, 4, 65000, true},    // across the wrap, 5536 apart
      {5, 1000, 4, 1000, false},    // the same event time (not after the last)
      {5, 900, 4, 1000, true},      // a time going backwards reads as a long gap
  };
  for (const auto& c : cases)
    EXPECT_EQ(VXWahooSensorListener::isStaleHeartbeat(c.count, c.time, c.lastCount, c.lastTime),
              c.stale)
        << c.lastTime << " -> " << c.time;
}

// For Bluetooth the sign is dropped, the size is capped at 128 and the result divided by 100: -60
// gives 0.6 and -200 gives 1.28. ANT+ values pass unchanged, negative ones included.
TEST(VXWahooSensorListenerRules, SignalStrengthTable) {
  struct Case {
    bool btle;
    float efficiency, strength;
  };
  const Case cases[] = {{true, -60, 0.6f}, {true, -200, 1.28f}, {true, -128, 1.28f},
                        {true, 0, 0},      {true, 90, 0.9f},    {false, 45, 45},
                        {false, -3, -3}};
  for (const auto& c : cases)
    EXPECT_FLOAT_EQ(VXWahooSensorListener::signalStrengthFor(c.btle, c.efficiency), c.strength)
        << c.efficiency;
}

TEST(VXWahooSensorListenerRules, HardwareDescriptionTable) {
  struct Case {
    std::string manufacturer, name, firmware;
    std::string vendor, storedName, storedFirmware;
  };
  using namespace std::string_literals;
  // The s suffix keeps the NUL characters inside the strings; a plain literal would end at the
  // first one. The rows show that trailing NULs are cut off, that the serial part after "Polar H7"
  // is dropped whoever the manufacturer is, and that "kestravon" gets its capital letter.
  const Case cases[] = {
      {"Polar\0\0"s, "Polar H7 2A3B4C\0"s, "1.1\0"s, "Polar", "Polar H7", "1.1"},
      {"Polar", "Polar H7", "", "Polar", "Polar H7", ""},
      {"kestravon", "VX-HRM", "2.0", "Kestravon", "VX-HRM", "2.0"},
      {"\0\0\0"s, "\0\0"s, "", "", "", ""},
      {"", "", "", "", "", ""},
      {"Acme", "Polar H7x", "", "Acme", "Polar H7", ""},
  };
  for (const auto& c : cases) {
    VXSensorHardwareInfo info;
    platform::BTLECommonData data;
    data.manufacturerName = c.manufacturer;
    data.deviceName = c.name;
    data.firmwareRevision = c.firmware;
    VXWahooSensorListener::setBTLEHardwareInfo(info, data);
    EXPECT_EQ(info.vendor(), c.vendor);
    EXPECT_EQ(info.connectionType(), "BT Smart");
    EXPECT_EQ(info.name(), c.storedName);
    EXPECT_EQ(info.firmwareVersion(), c.storedFirmware);
  }
  VXSensorHardwareInfo ant;
  // An ANT+ page carries numbers instead of names, so vendor and name are put together from
  // manufacturer 1 and model 7. The firmware stays empty.
  VXWahooSensorListener::setANTPlusHardwareInfo(ant, {1, 7, 0});
  EXPECT_EQ(ant.vendor(), "ANT+1");
  EXPECT_EQ(ant.connectionType(), "ANT+");
  EXPECT_EQ(ant.name(), "ANT+1_7");
  EXPECT_EQ(ant.firmwareVersion(), "");
}

TEST(VXWahooSensorListenerRules, NamesForLogLines) {
  EXPECT_EQ(VXWahooSensorListener::stringForWFSensorType(32), "HeartRate");
  EXPECT_EQ(VXWahooSensorListener::stringForWFSensorType(0x800000), "Display");
  EXPECT_EQ(VXWahooSensorListener::stringForWFSensorType(0x1234), "(unknown)");
  EXPECT_EQ(VXWahooSensorListener::stringForWFSensorConnectionStatus(3), "interrupted");
  EXPECT_EQ(VXWahooSensorListener::stringForWFSensorConnectionStatus(9),
            "unknown connection status");
  EXPECT_EQ(VXWahooSensorListener::stringForWFHardwareConnectorState(std::nullopt), "(null)");
  EXPECT_EQ(VXWahooSensorListener::stringForWFHardwareConnectorState(0), "not connected");
  // 0xB is 8 + 2 + 1, so three bits give three joined names. A value with no known bit, such as
  // 0x40 below, gets the fallback text, and an absent state is told apart from state 0.
  EXPECT_EQ(VXWahooSensorListener::stringForWFHardwareConnectorState(0xB),
            "active | BT40 enabled| connected");
  EXPECT_EQ(VXWahooSensorListener::stringForWFHardwareConnectorState(0x40), "unknown state");
  EXPECT_EQ(VXWahooSensorListener::wfSensorTypeForESensorType(7), 0u);
  EXPECT_EQ(VXWahooSensorListener::sensorTechnologyForWFNetworkType(2), VXSensorTechnologyBTLE);
  EXPECT_EQ(VXWahooSensorListener::sensorTechnologyForWFNetworkType(9), VXSensorTechnologyUnknown);
}

TEST_F(WahooListenerTest, HeartRateFromAnAntStrapWithStaleBeatsSteadyRateAndTimeout) {
  beat->time = 1024;
  beat->count = 1;
  beat->bpm = 120;
  connectScriptedMonitor();
  auto hr = listener->heartrateSensor();
  ASSERT_EQ(hr->sensorStatus(), VXSensorStatusConnected);
  EXPECT_EQ(hr->sensorTechnology(), VXSensorTechnologyANTPlus);

  beatAt(2048, 2, 120);
  EXPECT_EQ(data(), std::vector<std::string>{"data 0 120"});
  EXPECT_EQ(hr->deviceId(), 4711);
  EXPECT_FLOAT_EQ(hr->signalStrength(), 45);
  ASSERT_TRUE(hr->hardwareInfo());
  EXPECT_EQ(hr->hardwareInfo()->vendor(), "ANT+1");
  EXPECT_EQ(hr->hardwareInfo()->name(), "ANT+1_7");

  // A steady rate posts nothing while fresh beats come, and never times out.
  for (int i = 0; i < 6; ++i) {
    // Six polls of 2 s make 12 s, longer than the ten-second time-out, so it must be restarted by
    // fresh beats even though the unchanged rate posts nothing. The last round leaves time 8192
    // and count 8, which the stale beat below repeats.
    beatAt(static_cast<std::uint16_t>(3072 + i * 1024), static_cast<std::uint8_t>(3 + i), 120);
    EXPECT_TRUE(data().empty()) << i;
  }
  EXPECT_FLOAT_EQ(hr->currentSensorValue(), 120);

  // The same beat count again: stale.
  beatAt(8192, 8, 121);
  EXPECT_EQ(data(), std::vector<std::string>{"data 0 0"});
  beatAt(64000, 9, 121);  // far from the last beat: stale too
  EXPECT_EQ(data(), std::vector<std::string>{"data 0 0"});
  // A stale beat still becomes the one to compare with: 65000 is 1000 units after 64000 and so
  // fresh, while measured from 8192 it would be stale again.
  beatAt(65000, 10, 122);
  EXPECT_EQ(data(), std::vector<std::string>{"data 0 122"});
  beatAt(200, 11, 123);  // across the wrap, 736 apart: fresh
  EXPECT_EQ(data(), std::vector<std::string>{"data 0 123"});

  // Beats keep coming at a steady rate, then the strap falls silent: 0 ten seconds after the
  // last fresh reading (which came up to one poll after the strap went).
  beat->running = true;
  pump(6);
  // Drops whatever the run-up posted, so that the checks below see just the silence.
  events.take();
  ant->setInRange(monitor, false);
  pump(9.9);
  EXPECT_TRUE(data().empty());
  // Brings the silence to 12.1 s, which covers the ten-second time-out and up to one 2 s poll
  // before it started. Exactly one zero may come of it.
  pump(2.2);
  EXPECT_EQ(data(), std::vector<std::string>{"data 0 0"});
}

TEST_F(WahooListenerTest, WheelAndCrankPostOnTurnsAndDropToZeroThreeSecondsAfterTheLast) {
  listener->activateSpeedSensor();
  listener->activateCadenceSensor();
  auto speed = listener->speedSensor();
  listener->notifyObserversWithCurrentWheelRPM(200, 100, 1.0, 100, 0.5f);
  listener->notifyObserversWithCurrentCrankRPM(85, 1.0, 40, 0.5f, 40);
  // The posts are delivered in a later turn of the main loop, so nothing is in events until it has
  // run.
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(events.take(), (std::vector<std::string>{"data 1 200", "data 2 85"}));
  // The wheel stopped: the same count posts nothing...
  listener->notifyObserversWithCurrentWheelRPM(200, 100, 2.0, 100, 0.5f);
  pump(2.9);
  EXPECT_EQ(events.take(), std::vector<std::string>{});
  // ...until the time-out, which keeps the revolutions.
  pump(0.2);
  EXPECT_EQ(events.take(), (std::vector<std::string>{"data 1 0", "data 2 0"}));
  EXPECT_EQ(speed->accumWheelRevolutions(), 100);
  EXPECT_EQ(listener->cadenceSensor()->additionalSensorValues().at("accumCrankRevolutions")
                .integerValue(),
            40);
  // A sensor that was reset counts from the start again: its values pass, never below zero.
  listener->notifyObserversWithCurrentWheelRPM(30, 3, 3.0, 3, 0.5f);
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(events.take(), std::vector<std::string>{"data 1 30"});
  // The total follows the sensor down from 100 to 3 rather than adding to the old one.
  EXPECT_EQ(speed->accumWheelRevolutions(), 3);
}

TEST_F(WahooListenerTest, FailedRequestsRetryFiveTimesASecondApartAndSuccessClearsTheCount) {
  // No radio serves heart rate: every request fails.
  listener->activateHeartrateSensor();
  listener->connectToSensorOfType(32);
  // Each pair is a wait in seconds and the failure count expected after it. The first half second
  // moves the checks midway between the retries: they fall at 0.5 s, 1.5 s and so on to 5.5 s,
  // with counts 0 to 5. The last wait of 5 s shows that the count stays at 5.
  const std::pair<double, int> timeline[] = {{0.5, 0}, {1.0, 1}, {1.0, 2}, {1.0, 3},
                                             {1.0, 4}, {1.0, 5}, {5.0, 5}};
  for (const auto& [step, failures] : timeline) {
    pump(step);
    // The map has no entry before the first counted failure, so a missing key reads as 0.
    auto found = listener->failedSensorConnectionRequest().find(32);
    const int count = found == listener->failedSensorConnectionRequest().end() ? 0 : found->second;
    EXPECT_EQ(count, failures) << platform::Clock::current().monotonic();
  }
  // A later request at the limit schedules nothing more.
  listener->connectToSensorOfType(32);
  pump(3);
  EXPECT_EQ(listener->failedSensorConnectionRequest().at(32), 5);
  // A success clears it, so a later loss again gets five retries.
  attachAnt();
  listener->connectToSensorOfType(32);
  // Read right after the request, with no pump in between: the count is cleared during the call
  // itself and not by a later callback.
  EXPECT_EQ(listener->failedSensorConnectionRequest().count(32), 0u);
  connector->setANTPlusRadio(nullptr);
  pump(0.1);
  listener->connectToSensorOfType(32);
  pump(1.05);
  EXPECT_EQ(listener->failedSensorConnectionRequest().at(32), 1);
}

TEST_F(WahooListenerTest, ResetOfAPairingReconnectsAfterASecondExceptForTheDisplay) {
  store()->set(settings::btleHeartRateEnabled, true);
  // The display is switched on so that its missing connection at the end comes from the reset and
  // not from a disabled setting.
  store()->set(settings::wahooDisplayEnabled, true);
  store()->set(settings::wahooBTLEEnabled, true);
  listener->activateHeartrateSensor();
  listener->activateDisplaySensor();
  // Failures of heart rate up to the limit, then the reset forgets them.
  listener->connectToSensorOfType(32);
  pump(6);
  ASSERT_EQ(listener->failedSensorConnectionRequest().at(32), 5);
  // The radio comes on only after the failures were collected; before this, the heart-rate
  // requests had to fail for the count to reach 5.
  connector->enableBTLE(true);
  pump(0.5);
  listener->resetPairedSensorsOfType(VXSensorTypeHeartRate);
  EXPECT_EQ(listener->failedSensorConnectionRequest().count(32), 0u);
  // 0.9 s and then 0.2 s bracket the one-second delay before the listener asks for the connection
  // again.
  pump(0.9);
  EXPECT_TRUE(connector->getSensorConnections(32).empty());
  pump(0.2);
  EXPECT_EQ(connector->getSensorConnections(32).size(), 1u);

  listener->resetPairedSensorsOfType(VXSensorTypeWatchDisplay);
  pump(3);
  EXPECT_TRUE(connector->getSensorConnections(0x800000).empty());
}

TEST_F(WahooListenerTest, ConnectorStatesDriveTheSensorStatuses) {
  listener->activateHeartrateSensor();
  listener->activateDisplaySensor();
  auto hr = listener->heartrateSensor();
  auto display = listener->displaySensor();
  listener->hardwareConnectorStateChanged(*connector, 0x2);
  listener->hardwareConnectorStateChanged(*connector, 0x2);
  platform::RunLoop::main().runUntilIdle();
  // One post for the same state twice; the display stays out while switched off.
  EXPECT_EQ(events.count(kNotifyWahooDongleStatusChanged), 1);
  EXPECT_EQ(hr->sensorStatus(), VXSensorStatusListening);
  EXPECT_EQ(display->sensorStatus(), VXSensorStatusNotConnected);
  events.take();
  // Reset alone reconnects without touching the statuses.
  listener->hardwareConnectorStateChanged(*connector, 0x4);
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(events.take(), std::vector<std::string>{kNotifyWahooDongleStatusChanged});
  EXPECT_EQ(hr->sensorStatus(), VXSensorStatusListening);
  // Nothing left: the statuses fall back, the stored states are forgotten.
  listener->hardwareConnectorStateChanged(*connector, 0);
  listener->hardwareConnectorStateChanged(*connector, 0);
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(hr->sensorStatus(), VXSensorStatusNotConnected);
  // The events were taken before the two calls, so both zeros posted. Unlike 0x2 above, state 0 is
  // not remembered and its repeat is announced as well.
  EXPECT_EQ(events.count(kNotifyWahooDongleStatusChanged), 2);
  EXPECT_EQ(hr->signalStrength(), 0);
  // With the display switched on it follows too; only 0 reaches it while off.
  store()->set(settings::wahooDisplayEnabled, true);
  listener->updateAllSensorsWithStatus(VXSensorStatusListening);
  EXPECT_EQ(display->sensorStatus(), VXSensorStatusListening);
  store()->set(settings::wahooDisplayEnabled, false);
  listener->updateAllSensorsWithStatus(VXSensorStatusConnected);
  EXPECT_EQ(display->sensorStatus(), VXSensorStatusListening);
  listener->updateAllSensorsWithStatus(VXSensorStatusNotConnected);
  EXPECT_EQ(display->sensorStatus(), VXSensorStatusNotConnected);
}

class BleStrapTest : public KitTest {
 public:
  void SetUp() override {
    KitTest::SetUp();
    strap = platform::SimulatedHeartRateStrap::create({});
    // This reading comes back as signal strength 0.6 once the strap is connected, by the Bluetooth
    // rule in SignalStrengthTable.
    strap->peripheral()->setRSSI(-60);
    radio->add(strap->peripheral());
  }
  std::unique_ptr<platform::SimulatedHeartRateStrap> strap;
};

TEST_F(BleStrapTest, AStrapConnectsPairsAndReportsItsHardware) {
  store()->set(settings::btleHeartRateEnabled, true);
  store()->set(settings::wahooBTLEEnabled, true);
  listener->activateHeartrateSensor();
  listener->startListening();
  pump(6);
  auto hr = listener->heartrateSensor();
  ASSERT_EQ(hr->sensorStatus(), VXSensorStatusConnected);
  EXPECT_EQ(hr->sensorTechnology(), VXSensorTechnologyBTLE);
  EXPECT_FLOAT_EQ(hr->signalStrength(), 0.6f);
  ASSERT_TRUE(hr->hardwareInfo());
  EXPECT_EQ(hr->hardwareInfo()->vendor(), "Kestravon");
  EXPECT_EQ(hr->hardwareInfo()->name(), "KV Heart Strap");
  EXPECT_TRUE(listener->isSensorPairedOfType(32));
  // At least one, because a zero in between would make the same rate post again.
  EXPECT_GE(events.count("data 0 120"), 1);
}

TEST_F(BleStrapTest, SwitchedOffFeaturesAndLateUnpairedSensorsAreRefused) {
  store()->set(settings::wahooBTLEEnabled, true);
  // With heart rate off, the display setting gives the radio a user. Without one, startListening
  // would switch Bluetooth LE off, as StartsOnceAndSwitchesTheRadioOffWhenNothingUsesIt shows, and
  // no strap could be refused.
  store()->set(settings::wahooDisplayEnabled, true);
  listener->activateHeartrateSensor();
  listener->startListening();
  pump(1);
  // Heart rate switched off: a connection the kit makes anyway is dropped.
  auto c = connector->requestSensorConnection(platform::ConnectionParams::wildcard(32));
  // Proves that the kit accepted the request, so the missing connection below is the listener's
  // doing.
  ASSERT_TRUE(c);
  pump(4);
  EXPECT_NE(listener->heartrateSensor()->sensorStatus(), VXSensorStatusConnected);
  EXPECT_FALSE(listener->isSensorPairedOfType(32));

  // An unpaired strap after three minutes of session: refused.
  start();
  // One second past the three minutes after which an unpaired strap is no longer let into a
  // session. Switching heart rate on below then starts a search that must end without a pairing.
  clock.advance(181);
  pump(0.5);
  store()->set(settings::btleHeartRateEnabled, true);
  pump(4);
  EXPECT_NE(listener->heartrateSensor()->sensorStatus(), VXSensorStatusConnected);
  EXPECT_FALSE(listener->isSensorPairedOfType(32));
}

TEST_F(BleStrapTest, APairedStrapJoinsALongSession) {
  store()->set(settings::btleHeartRateEnabled, true);
  store()->set(settings::wahooBTLEEnabled, true);
  listener->activateHeartrateSensor();
  listener->startListening();
  pump(5);
  ASSERT_TRUE(listener->isSensorPairedOfType(32));
  // Disconnecting keeps the pairing. That is what lets the strap join 181 s into the session,
  // where the unpaired one of the test before is refused.
  listener->disconnectAllPairedSensors();
  pump(1);
  start();
  clock.advance(181);
  pump(0.5);
  listener->connectSensors();
  pump(5);
  EXPECT_EQ(listener->heartrateSensor()->sensorStatus(), VXSensorStatusConnected);
  EXPECT_TRUE(listener->isSensorPairedOfType(32));
}

TEST_F(BleStrapTest, BackgroundWithoutSessionDisconnectsAndForegroundReconnects) {
  store()->set(settings::btleHeartRateEnabled, true);
  store()->set(settings::wahooBTLEEnabled, true);
  listener->activateHeartrateSensor();
  listener->startListening();
  pump(5);
  ASSERT_EQ(listener->heartrateSensor()->sensorStatus(), VXSensorStatusConnected);
  auto& center = platform::NotificationCenter::defaultCenter();
  center.post(platform::kUIApplicationDidEnterBackgroundNotification);
  pump(1);
  // The connection itself is gone, not just the status, so coming to the foreground has to request
  // a new one.
  EXPECT_TRUE(connector->getSensorConnections(32).empty());
  EXPECT_NE(listener->heartrateSensor()->sensorStatus(), VXSensorStatusConnected);
  center.post(platform::kUIApplicationWillEnterForegroundNotification);
  pump(5);
  EXPECT_EQ(listener->heartrateSensor()->sensorStatus(), VXSensorStatusConnected);
  // During a session nothing is dropped.
  start();
  pump(1);
  center.post(platform::kUIApplicationDidEnterBackgroundNotification);
  pump(1);
  EXPECT_EQ(listener->heartrateSensor()->sensorStatus(), VXSensorStatusConnected);
}

TEST_F(KitTest, StartsOnceAndSwitchesTheRadioOffWhenNothingUsesIt) {
  store()->set(settings::wahooBTLEEnabled, true);
  listener->startListening();
  EXPECT_FALSE(store()->get(settings::wahooBTLEEnabled));
  EXPECT_FALSE(connector->isBTLEEnabled());
  auto second = VXWahooSensorListener::create(connector);
  second->startListening();
  // Both listeners use the same connector. A second start must not take over as its delegate, or
  // the first would stop hearing from the kit.
  EXPECT_EQ(connector->delegate(), listener);
  // The settings observers: heart rate on switches the radio on.
  store()->set(settings::btleHeartRateEnabled, true);
  EXPECT_TRUE(listener->listenForHeartrateSensor());
  EXPECT_TRUE(store()->get(settings::wahooBTLEEnabled));
  EXPECT_TRUE(connector->isBTLEEnabled());
  // This setting drives the radio directly: switching it off takes effect at once, although heart
  // rate is still enabled.
  store()->set(settings::wahooBTLEEnabled, false);
  EXPECT_FALSE(connector->isBTLEEnabled());
}

}  // namespace
}  // namespace kv::test
