// The kit over the simulated Bluetooth LE radio: connector state, connection
// requests and their statuses, data at the sample rate, pairings on disk.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/bluetooth/central_manager.h"
#include "platform/bluetooth/simulated_devices.h"
#include "tests/platform/sensorkit/sensorkit_rig.h"

namespace platform::test {
namespace {

// With the switch off the connector reports state 0 and hands out no connection. Turning it on
// while the radio is powered gives exactly one state line, so a duplicate report would fail the
// whole-list comparison. After that the radio's own state is changed underneath, and the connector
// has to follow without enableBTLE being called again.
TEST(HardwareConnector, StateFollowsTheRadioSwitchAndTheCentral) {
  KitRig rig;
  EXPECT_EQ(rig.connector->currentState(), 0u);
  EXPECT_FALSE(rig.connector->isCommunicationHWReady());
  // Nothing serves a type while the radio is off.
  EXPECT_EQ(rig.request(kSensorTypeHeartrate), nullptr);
  rig.connector->enableBTLE(true);
  rig.pump(0.5);
  EXPECT_EQ(rig.recorder->events, std::vector<std::string>{"state 10"});
  EXPECT_TRUE(rig.connector->isCommunicationHWReady());
  EXPECT_TRUE(rig.connector->hasBTLESupport());
  rig.radio->setState(CentralManagerState::kPoweredOff);
  rig.pump(0.5);
  // Only the newest line is compared here, so extra reports on the way down would be tolerated.
  EXPECT_EQ(rig.recorder->events.back(), "state 0");
  rig.radio->setState(CentralManagerState::kUnsupported);
  rig.pump(0.5);
  EXPECT_FALSE(rig.connector->hasBTLESupport());
  EXPECT_EQ(rig.request(kSensorTypeHeartrate), nullptr);
  EXPECT_EQ(rig.request(0x1234), nullptr);
}

// One strap is followed through its whole life: a request before the device is found, the
// connection, readings, and the pairing written to disk and removed again. The steps build on each
// other, which is why the status and the data are checked with ASSERT before later lines use them.
TEST(HardwareConnector, HeartRateStrapConnectsPairsAndReportsData) {
  KitRig rig;
  auto strap = SimulatedHeartRateStrap::create({});
  strap->setHeartRate(120);
  strap->peripheral()->setRSSI(-60);
  rig.radio->add(strap->peripheral());
  rig.connector->setSampleRate(2.0);
  rig.connector->enableBTLE(true);
  rig.pump(0.5);
  auto c = rig.request(kSensorTypeHeartrate);
  ASSERT_TRUE(c);
  // A second request hands back the live connection.
  EXPECT_EQ(rig.request(kSensorTypeHeartrate), c);
  // The request returns an object straight away, while the search is still to come. It becomes
  // valid only with the connection, so a non-null result does not mean a device is there.
  EXPECT_FALSE(c->isValid());
  rig.pump(3);
  ASSERT_EQ(c->connectionStatus(), SensorConnectionStatus::kConnected);
  // The digit is the numeric value of the status, as KitRecorder writes it. The recorder is
  // attached after requestSensorConnection has returned, so the 1 must be reported after that and
  // not from inside the first request.
  EXPECT_TRUE(rig.recorder->has("HeartRate 1"));
  EXPECT_TRUE(rig.recorder->has("HeartRate 2"));
  EXPECT_TRUE(rig.recorder->has("connected HeartRate"));
  EXPECT_TRUE(c->isValid());
  EXPECT_TRUE(c->isBTLEConnection());
  EXPECT_EQ(c->signalEfficiency(), -60.0f);
  rig.pump(4);
  EXPECT_GE(rig.recorder->hasData, 1);
  // Reading data() clears the new-data flag, which the check after it shows. The reading is
  // therefore kept in one local copy and all later checks use that copy.
  ASSERT_TRUE(c->hasNewData());
  auto data = c->data();
  EXPECT_FALSE(c->hasNewData());
  ASSERT_TRUE(data.heartrate);
  EXPECT_EQ(data.heartrate->computedHeartrate, 120);
  // Six beats at 120 a minute take 3 s. The loop has run for 7 s since the request, so about 4 s
  // are left for finding and connecting.
  EXPECT_GE(data.heartrate->accumBeatCount, 6u);  // about 2 beats a second
  ASSERT_TRUE(data.btleCommonData);
  EXPECT_EQ(data.btleCommonData->manufacturerName, "Kestravon");
  EXPECT_EQ(data.btleCommonData->deviceName, "KV Heart Strap");

  // Pairing: stored at once, and a connector made later sees it.
  rig.connector->settings().saveConnectionInfo(*c);
  ASSERT_TRUE(std::filesystem::exists(rig.pairingsPath()));
  auto later = HardwareConnector::create(rig.pairingsPath());
  auto params = later->settings().connectionParamsForSensorType(kSensorTypeHeartrate);
  // This has to be an ASSERT, because the lines below index devices[0] and a wildcard need not
  // list a device.
  ASSERT_FALSE(params.isWildcard());
  EXPECT_EQ(params.devices[0].deviceNumber, c->deviceNumber());
  EXPECT_EQ(params.devices[0].deviceUUID, c->deviceUUID());
  EXPECT_EQ(params.devices[0].networkType, kNetworkTypeBTLE);
  later->settings().removeDeviceParams(params.devices[0], kSensorTypeHeartrate);
  // A third connector is built from the same path, so the wildcard answer shows that the removal
  // reached the file and not just the memory of the second connector.
  EXPECT_TRUE(HardwareConnector::create(rig.pairingsPath())
                  ->settings()
                  .connectionParamsForSensorType(kSensorTypeHeartrate)
                  .isWildcard());
}

// A request that names a device must not settle for another one of the same type. The strap on the
// air would satisfy a wildcard, so what keeps it out is the device list.
TEST(HardwareConnector, APairedTypeTakesOnlyItsDevice) {
  KitRig rig;
  auto other = SimulatedHeartRateStrap::create({"Other Strap"});
  rig.radio->add(other->peripheral());
  DeviceParams mine{kSensorTypeHeartrate, kNetworkTypeBTLE, 77,
                    "00000000-0000-0000-0000-000000000001"};
  ConnectionParams params = ConnectionParams::wildcard(kSensorTypeHeartrate);
  // The wildcard supplies the type. Replacing its device list is what narrows the request to one
  // device.
  params.devices = {mine};
  rig.connector->enableBTLE(true);
  rig.pump(0.5);
  auto c = rig.connector->requestSensorConnection(params);
  ASSERT_TRUE(c);
  rig.pump(5);
  // Five seconds is longer than the 3 s in which the same kind of strap connects in the other
  // tests. Still connecting at this point therefore means the strap was passed over, not that the
  // search was slow.
  EXPECT_EQ(c->connectionStatus(), SensorConnectionStatus::kConnecting);
  // Asked of the peripheral itself, so a link left open behind an unconnected status would show
  // too.
  EXPECT_FALSE(other->peripheral()->isConnected());
}

TEST(HardwareConnector, BikeSensorServesTheTypeItsFeatureSays) {
  KitRig rig;
  auto bike = SimulatedBikeSensor::create();  // wheel and crank: type 8
  bike->setSpeed(8.0);
  bike->setCadence(90);
  rig.radio->add(bike->peripheral());
  rig.connector->enableBTLE(true);
  rig.pump(0.5);
  // Asks for a plain speed sensor although the one device on the air measures both speed and
  // cadence. The mismatch shows only after connecting, so the connector has to release the device
  // again for others to use.
  auto speedOnly = rig.request(kSensorTypeBikeSpeed);
  ASSERT_TRUE(speedOnly);
  rig.pump(3);
  // Tried, found to be a combined sensor, let go.
  EXPECT_EQ(speedOnly->connectionStatus(), SensorConnectionStatus::kConnecting);
  // The speed-only request is still alive and searching at this point. The combined one must get
  // the device all the same, so the earlier attempt may not hold on to it.
  auto combined = rig.request(kSensorTypeBikeSpeedCadence);
  ASSERT_TRUE(combined);
  rig.pump(5);
  ASSERT_EQ(combined->connectionStatus(), SensorConnectionStatus::kConnected);
  auto data = combined->data();
  ASSERT_TRUE(data.speed && data.cadence);
  // 8 m/s on a 2.096 m wheel is about 229 rpm; 90 crank rpm.
  EXPECT_NEAR(data.speed->instantWheelRPM, 229, 3);
  EXPECT_NEAR(data.cadence->instantCrankRPM, 90, 2);
  EXPECT_GT(data.speed->accumWheelRevolutions, 0u);
}

// All of the pod's values arrive in one footpod record, cadence included, instead of in the
// separate speed and cadence records that the bike sensor fills.
TEST(HardwareConnector, FootPodGivesSpeedCadenceAndDistance) {
  KitRig rig;
  auto pod = SimulatedFootPod::create();
  pod->setSpeed(3.0);
  pod->setCadence(170);
  rig.radio->add(pod->peripheral());
  rig.connector->enableBTLE(true);
  rig.pump(0.5);
  auto c = rig.request(kSensorTypeFootpod);
  ASSERT_TRUE(c);
  rig.pump(6);
  ASSERT_EQ(c->connectionStatus(), SensorConnectionStatus::kConnected);
  auto data = c->data();
  ASSERT_TRUE(data.footpod);
  EXPECT_NEAR(data.footpod->instantSpeed, 3.0, 0.01);
  EXPECT_NEAR(data.footpod->instantCadence, 170, 0.5);
  // Six seconds at 3 m/s give at most 18 m, and finding and connecting take part of that time. The
  // totals are therefore only required to have started counting.
  EXPECT_GT(data.footpod->accumDistance, 0.0f);
  EXPECT_GT(data.footpod->accumStrideCount, 0u);
}

// A sensor that restarts mid-ride counts from 0 again: the listener sees totals that go on
// from where they were and rates the sensor could have measured, never a wrap's spike.
TEST(HardwareConnector, SensorResetsReachTheListenerWithoutSpikes) {
  KitRig rig;
  auto bike = SimulatedBikeSensor::create();
  bike->setSpeed(8.0);
  bike->setCadence(90);
  // Starting at 5000 makes the later drop to 3 a clear step backwards. Taken as the wrap of a
  // 16-bit counter, that step would read as 3 - 5000 + 65536 = 60539 turns at once, the kind of
  // spike the limits below would catch.
  bike->setCounters(5000, 0, 5000, 0);
  auto pod = SimulatedFootPod::create();
  pod->setSpeed(3.0);
  pod->setTotalDistance(500.0);
  rig.radio->add(bike->peripheral());
  rig.radio->add(pod->peripheral());
  rig.connector->enableBTLE(true);
  rig.pump(0.5);
  auto combined = rig.request(kSensorTypeBikeSpeedCadence);
  auto footpod = rig.request(kSensorTypeFootpod);
  ASSERT_TRUE(combined && footpod);
  std::vector<SensorData> bikeReadings, podReadings;
  // Steps in half seconds and takes a reading only when one is new, so no reading is stored twice.
  // collect(6) makes 12 such steps. Bike and pod are polled in the same pass, each into its own
  // list.
  auto collect = [&](double seconds) {
    for (double t = 0; t < seconds; t += 0.5) {
      rig.pump(0.5);
      if (combined->hasNewData())
        bikeReadings.push_back(combined->data());
      if (footpod->hasNewData())
        podReadings.push_back(footpod->data());
    }
  };
  collect(6);
  ASSERT_EQ(combined->connectionStatus(), SensorConnectionStatus::kConnected);
  ASSERT_EQ(footpod->connectionStatus(), SensorConnectionStatus::kConnected);
  // The sizes double as indexes: bikeReadings[beforeReset] is the first reading taken after the
  // counters jumped. The ASSERTs on the list sizes below keep those indexes in range for the final
  // checks.
  const auto beforeReset = bikeReadings.size();
  const auto podBeforeReset = podReadings.size();
  bike->setCounters(3, 0, 3, 0);  // new battery
  pod->setTotalDistance(0.3);
  collect(6);
  ASSERT_GT(bikeReadings.size(), beforeReset + 3);
  ASSERT_GT(podReadings.size(), podBeforeReset + 3);
  // Neighbours are compared over the whole run, so one of the pairs has its first reading before
  // the reset and its second after it. That pair is the one a mishandled reset would break.
  for (size_t i = 1; i < bikeReadings.size(); ++i) {
    const auto& a = bikeReadings[i - 1];
    const auto& b = bikeReadings[i];
    ASSERT_TRUE(a.speed && b.speed && a.cadence && b.cadence);
    // 8 m/s is 3.8 wheel turns a second and 90 rpm 1.5 crank turns.
    EXPECT_LE(b.speed->accumWheelRevolutions - a.speed->accumWheelRevolutions, 10u) << i;
    // Four crank turns take about 2.7 s at 1.5 a second, and ten wheel turns about 2.6 s at 3.8 a
    // second. The limits thus allow a gap of some 2.6 s between readings but no jump.
    EXPECT_LE(b.cadence->accumCrankRevolutions - a.cadence->accumCrankRevolutions, 4u) << i;
    // The true rates are 229 and 90 rpm, so the ceilings of 240 and 95 leave a little room for
    // rounding and none for a spike.
    EXPECT_LE(b.speed->instantWheelRPM, 240) << i;
    EXPECT_LE(b.cadence->instantCrankRPM, 95) << i;
  }
  for (size_t i = 1; i < podReadings.size(); ++i) {
    ASSERT_TRUE(podReadings[i - 1].footpod && podReadings[i].footpod);
    const float step =
        podReadings[i].footpod->accumDistance - podReadings[i - 1].footpod->accumDistance;
    // The step is a signed float, so a total that fell back would show as a negative number. The
    // upper limit alone would let that pass.
    EXPECT_GE(step, 0.0f) << i;
    // Seven metres is what 3 m/s covers in about 2.3 s.
    EXPECT_LE(step, 7.0f) << i;  // 3 m/s
  }
  // Counting went on after the reset.
  EXPECT_GT(bikeReadings.back().speed->accumWheelRevolutions,
            bikeReadings[beforeReset].speed->accumWheelRevolutions + 5);
  // Without this, a total frozen at its old value would pass the step limits above. Six metres is
  // 2 s of running, well inside the 6 s collected since the reset.
  EXPECT_GT(podReadings.back().footpod->accumDistance,
            podReadings[podBeforeReset].footpod->accumDistance + 6.0f);
}

TEST(HardwareConnector, ALostDeviceIsInterruptedThenBackOrTimedOut) {
  KitRig rig;
  auto strap = SimulatedHeartRateStrap::create({});
  rig.radio->add(strap->peripheral());
  rig.connector->enableBTLE(true);
  rig.pump(0.5);
  auto c = rig.request(kSensorTypeHeartrate);
  rig.pump(3);
  ASSERT_EQ(c->connectionStatus(), SensorConnectionStatus::kConnected);
  // Cleared before each phase so that the list can be compared as a whole, which also catches
  // extra lines and a wrong order.
  rig.recorder->events.clear();

  // The strap stays in range, so the connection goes from 3 straight back to 2. No 1 in between
  // means the device was reconnected without starting a new search.
  strap->peripheral()->dropConnection();
  rig.pump(3);
  EXPECT_EQ(rig.recorder->events,
            (std::vector<std::string>{"HeartRate 3", "HeartRate 2", "connected HeartRate"}));
  rig.recorder->events.clear();

  // Out of range: the reconnection attempt times out, the search goes on.
  strap->peripheral()->setInRange(false);
  // The timeout runs on the virtual clock, so waiting it out costs no real time. The extra 2 s
  // leave room for the loss to be noticed and for the timeout to be reported.
  rig.pump(CentralManager::kConnectTimeout + 2);
  EXPECT_EQ(rig.recorder->events,
            (std::vector<std::string>{"HeartRate 3", "HeartRate timeout", "HeartRate 1"}));
  EXPECT_FALSE(c->isValid());
  strap->peripheral()->setInRange(true);
  rig.pump(4);
  // It is still the same connection object: neither the loss nor the timeout ended it, so the
  // listener does not have to request the sensor again.
  EXPECT_EQ(c->connectionStatus(), SensorConnectionStatus::kConnected);
}

TEST(HardwareConnector, DisconnectEndsTheConnectionAndResetPassesThroughTheResetFlag) {
  KitRig rig;
  auto strap = SimulatedHeartRateStrap::create({});
  rig.radio->add(strap->peripheral());
  rig.connector->enableBTLE(true);
  rig.pump(0.5);
  auto c = rig.request(kSensorTypeHeartrate);
  rig.pump(3);
  ASSERT_EQ(c->connectionStatus(), SensorConnectionStatus::kConnected);
  rig.recorder->events.clear();
  c->disconnect();
  rig.pump(1);
  EXPECT_EQ(rig.recorder->events, (std::vector<std::string>{"HeartRate 4", "HeartRate 0"}));
  EXPECT_TRUE(rig.connector->getSensorConnections(kSensorTypeNone).empty());
  EXPECT_FALSE(strap->peripheral()->isConnected());

  auto again = rig.request(kSensorTypeHeartrate);
  // An ended connection is not revived; a new request makes a new object. The test still holds c,
  // so its address cannot have been reused and comparing the pointers is sound.
  ASSERT_NE(again, c);
  rig.pump(3);
  rig.recorder->events.clear();
  // The reset shows as state 14 between the connection and the return to 10. The two differ by the
  // single bit worth 4, so readiness itself is kept while the reset flag is up.
  rig.connector->resetConnections();
  rig.pump(1);
  // The device goes once the central has let it go, after the reset itself.
  EXPECT_EQ(rig.recorder->events,
            (std::vector<std::string>{"state 14", "HeartRate 4", "state 10", "HeartRate 0"}));
}

// The sample-rate poll runs only while a connection exists: an idle app does not wake for it.
TEST(HardwareConnector, ThePollRunsOnlyWhileAConnectionExists) {
  KitRig rig;
  // Tells from the run loop's description of its next deadline whether the connector has a timer
  // waiting there. It depends on the connector's name appearing in that text, so renaming the
  // timer would make the checks below pass without meaning.
  auto polling = [] {
    return RunLoop::main().describeNextDeadline().find("HardwareConnector") != std::string::npos;
  };
  auto strap = SimulatedHeartRateStrap::create({});
  rig.radio->add(strap->peripheral());
  rig.connector->enableBTLE(true);
  rig.pump(3);
  EXPECT_FALSE(polling()) << RunLoop::main().describeNextDeadline();
  auto c = rig.request(kSensorTypeHeartrate);
  ASSERT_TRUE(c);
  rig.pump(3);
  ASSERT_EQ(c->connectionStatus(), SensorConnectionStatus::kConnected);
  // The poll has to have run here. Otherwise the two idle checks around it would also hold for a
  // connector that never polls at all.
  EXPECT_GE(rig.recorder->hasData, 1);
  c->disconnect();
  rig.pump(1);
  EXPECT_TRUE(rig.connector->getSensorConnections(kSensorTypeNone).empty());
  EXPECT_FALSE(polling()) << RunLoop::main().describeNextDeadline();
}

TEST(HardwareConnector, SwitchingTheRadioOffEndsItsConnections) {
  KitRig rig;
  auto strap = SimulatedHeartRateStrap::create({});
  rig.radio->add(strap->peripheral());
  rig.connector->enableBTLE(true);
  rig.pump(0.5);
  auto c = rig.request(kSensorTypeHeartrate);
  rig.pump(3);
  ASSERT_EQ(c->connectionStatus(), SensorConnectionStatus::kConnected);
  rig.recorder->events.clear();
  rig.connector->enableBTLE(false);
  rig.pump(1);
  // The connection ends with the same 4 and 0 as after its own disconnect(), and both come before
  // the connector's state line. A listener thus hears of its sensor's end before it hears that the
  // radio is off.
  EXPECT_EQ(rig.recorder->events,
            (std::vector<std::string>{"HeartRate 4", "HeartRate 0", "state 0"}));
  EXPECT_TRUE(rig.connector->getSensorConnections(kSensorTypeNone).empty());
  EXPECT_FALSE(strap->peripheral()->isConnected());
}

TEST(HardwareConnector, ASetUpThatFailsLetsTheDeviceGoAndKeepsLooking) {
  KitRig rig;
  auto strap = SimulatedHeartRateStrap::create({});
  rig.radio->add(strap->peripheral());
  // The failure is queued before the radio is switched on, so it is already waiting when the
  // connector first works with the strap. It applies to one operation, which lets a later attempt
  // succeed.
  strap->peripheral()->failNextOperation(Error(kCBErrorDomain, kCBErrorUnknown, "boom"));
  rig.connector->enableBTLE(true);
  rig.pump(0.5);
  auto c = rig.request(kSensorTypeHeartrate);
  // Twice the usual 3 s, to leave time for the failed attempt and for another one on the same
  // connection object.
  rig.pump(6);
  EXPECT_EQ(c->connectionStatus(), SensorConnectionStatus::kConnected);
}

TEST(ConnectorSettings, ADamagedFileIsSetAsideAndNothingIsPaired) {
  kv::test::TempDir home;
  auto path = (home / ConnectorSettings::kFileName).string();
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the settings open the file. The text breaks off inside an open dict and cannot be parsed.
  std::ofstream(path) << "<plist><dict><key>32</key><array><dict>";
  ConnectorSettings settings(path);
  EXPECT_TRUE(settings.connectionParamsForSensorType(kSensorTypeHeartrate).isWildcard());
  EXPECT_TRUE(std::filesystem::exists(path + ".damaged"));
  // The settings stay usable after the damaged file. The name is stored by type and sub type
  // together, so sub type 3, for which none was set, gives an empty name.
  settings.setApplicationName("VX", kSensorTypeDisplay, kDisplaySubTypeCasio);
  EXPECT_EQ(settings.applicationName(kSensorTypeDisplay, kDisplaySubTypeCasio), "VX");
  EXPECT_EQ(settings.applicationName(kSensorTypeDisplay, 3), "");
}

}  // namespace
}  // namespace platform::test
