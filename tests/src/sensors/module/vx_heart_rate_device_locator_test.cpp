/*
 * Tests VXHeartRateDeviceLocator, which searches for a heart-rate device through the kit's
 * listener and the audio-jack receiver and reports to a delegate. The fixture puts both sources
 * into a VXSensorModule and installs it as the shared instance, then creates a locator whose
 * delegate writes each report down with its second. Tests start a search or fake a connection,
 * pump simulated time and compare the list. In it state 1 means searching and state 0 idle, and
 * the device types are 0 for the receiver, 1 for ANT+, 2 for the own Bluetooth strap and 3 for
 * another Bluetooth strap.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "src/sensors/module/vx_heart_rate_device_locator.h"
#include "src/sensors/module/vx_sensor_module.h"
#include "tests/src/sensors/fake_receiver_listener.h"
#include "tests/src/sensors/sensors_fixture.h"

namespace kv::test {
namespace {

// Every report as "<seconds since the start> <what>".
class LocatorRecorder : public VXHeartRateDeviceLocatorDelegate {
 public:
  explicit LocatorRecorder(double start) : start_(start) {}
  void heartRateDeviceLocatorDidFindHeartRateDevice(VXHeartRateDeviceLocator& l,
                                                    VXHeartRateDeviceType type) override {
    add("found " + std::to_string(type));
    // State and settings are copied inside the callback, because they must already be settled when
    // the device is reported, not just some time later.
    stateAtFound = l.currentState();
    receiverEnabledAtFound = VXSettings::settings()->get(settings::kestravonDongleEnabled);
    btleEnabledAtFound = VXSettings::settings()->get(settings::btleHeartRateEnabled);
  }
  void heartRateDeviceLocatorNoDeviceFoundTimeoutReached(VXHeartRateDeviceLocator&) override {
    add("timeout");
  }
  void heartRateDeviceLocatorDidFindUncodedHeartRateDevice(VXHeartRateDeviceLocator&) override {
    add("uncoded");
  }
  void heartRateDeviceLocatorHeartRateDeviceHasNewHeartrate(VXHeartRateDeviceLocator&,
                                                            VXHeartRateDeviceType type,
                                                            const platform::Value& value) override {
    // The "i" marks an integer value. The zero that replaces an out-of-range reading is an
    // integer, while real readings are floats, so "0i" and "0" stay distinct.
    add("value " + std::to_string(type) + " " +
        (value.isInteger() ? std::to_string(value.integerValue()) + "i"
                           : std::to_string(static_cast<int>(value.floatValue()))));
  }
  bool heartRateDeviceLocatorHeadphonesOrKestravonDongleConnected(
      VXHeartRateDeviceLocator&) override {
    add("question");
    return asks;
  }
  void heartRateDeviceLocatorStateChanged(VXHeartRateDeviceLocator&,
                                          VXHeartRateDeviceLocatorState state) override {
    add("state " + std::to_string(state));
  }

  std::vector<std::string> events;
  bool asks = true;
  std::optional<VXHeartRateDeviceLocatorState> stateAtFound;
  // The starting values are the opposite of what ABluetoothStrapEndsTheSearchWithItsKind expects,
  // so a report that never came cannot pass for a right one.
  bool receiverEnabledAtFound = true, btleEnabledAtFound = false;

 private:
  void add(const std::string& what) {
    const double at = platform::Clock::current().monotonic() - start_;
    // Rounding to whole seconds hides small delays from polling: 35.2 s is still written as 35.
    events.push_back(std::to_string(static_cast<int>(std::lround(at))) + " " + what);
  }
  double start_;
};

class LocatorTest : public KitTest {
 public:
  void SetUp() override {
    KitTest::SetUp();
    sensors = std::make_shared<VXSensorModule>();
    sensors->setWahooListener(listener);
    sensors->setKestravonListener(receiver);
    // The module becomes the shared instance once both listeners are in it, and before any locator
    // is created.
    sensors->setSharedInstance(sensors);
    listener->activateHeartrateSensor();
  }
  void TearDown() override {
    // The locator goes first, while the module it works with still exists; the base fixture with
    // the listener goes last.
    locator.reset();
    sensors->setSharedInstance(nullptr);
    sensors.reset();
    KitTest::TearDown();
  }
  void makeLocator() {
    // The recorder's clock starts here, so the seconds in the events count from this call and not
    // from the start of the test.
    recorder = std::make_shared<LocatorRecorder>(platform::Clock::current().monotonic());
    locator = VXHeartRateDeviceLocator::create();
    locator->setDelegate(recorder);
  }
  void withoutBluetoothLE() {
    radio->setState(platform::CentralManagerState::kUnsupported);
    // Enabling the radio makes the connector notice the unsupported state, and the pump gives the
    // news time to arrive before it is checked.
    connector->enableBTLE(true);
    pump(0.5);
    ASSERT_FALSE(sensors->deviceSupportsBTLE());
  }
  // The kit's heart-rate sensor reports connected.
  void kitSensorConnects(std::uint64_t technology, const std::string& name) {
    auto hr = listener->heartrateSensor();
    // Technology, name and status are set before the post because the locator derives the device
    // type from them: "VX-HRM" over Bluetooth is reported as type 2, "Polar H7" as type 3.
    hr->setSensorTechnology(technology);
    hr->setHardwareInfo(std::make_shared<VXSensorHardwareInfo>());
    hr->hardwareInfo()->setName(name);
    hr->setSensorStatus(VXSensorStatusConnected);
    notifications::postNotificationName(kNotifySensorStatusChangedForSensor, platform::Value(hr));
  }

  std::shared_ptr<FakeReceiverListener> receiver = std::make_shared<FakeReceiverListener>();
  std::shared_ptr<VXSensorModule> sensors;
  std::shared_ptr<LocatorRecorder> recorder;
  std::shared_ptr<VXHeartRateDeviceLocator> locator;
};

struct SearchCase {
  const char* name;
  bool btle = true;
  bool antDongle = false;
  bool pluggedBefore = false;
  // Seconds after the start of the search at which the headphones go in or the question is
  // answered with no. Empty means that it does not happen.
  std::optional<double> plugAt;
  std::optional<double> answerNoAt;
  double runFor = 60;
  std::vector<std::string> events;
};

TEST_F(LocatorTest, SearchTimingsTable) {
  // With Bluetooth LE the receiver's turn comes after 5 s and its time-out 30 s later, at 35. A
  // question that is open by then holds the time-out back until the answer: no at 10 gives 40, no
  // at 20 gives 50. Headphones that go in at 10 find the time-out already set, so it stays at 35.
  // Without Bluetooth LE the 5 s fall away, and with an ANT+ dongle no time-out comes at all.
  const SearchCase cases[] = {
      {"nothing around", true, false, false, {}, {}, 60, {"0 state 1", "35 state 0", "35 timeout"}},
      {"headphones in before the start",
       true, false, true, {}, 10, 60,
       {"0 state 1", "5 question", "40 state 0", "40 timeout"}},
      {"headphones in at 3 s",
       true, false, false, 3, 20, 60,
       {"0 state 1", "3 question", "50 state 0", "50 timeout"}},
      {"headphones in after the time-out was set",
       true, false, false, 10, {}, 60,
       {"0 state 1", "10 question", "35 state 0", "35 timeout"}},
      {"no Bluetooth LE, ANT+ dongle", false, true, false, {}, {}, 120, {"0 state 1"}},
      {"no Bluetooth LE, nothing", false, false, false, {}, {}, 60,
       {"0 state 1", "30 state 0", "30 timeout"}},
      {"no Bluetooth LE, headphones in", false, false, true, {}, 4, 60,
       {"0 state 1", "0 question", "34 state 0", "34 timeout"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Gives each row fresh settings, radios and listeners. The order fits the framework, which has
    // already called SetUp once and will call TearDown after the last row.
    TearDown();
    SetUp();
    if (!c.btle)
      withoutBluetoothLE();
    if (c.antDongle)
      attachAnt();
    receiver->plugged = c.pluggedBefore;
    makeLocator();
    locator->startSensorSearch();
    const double start = platform::Clock::current().monotonic();
    // Pumps up to a moment counted from the start, not by a length: with 3, 20 and 60 the steps
    // are 3 s, 17 s and 40 s.
    auto at = [&](double t) { pump(start + t - platform::Clock::current().monotonic()); };
    if (c.plugAt) {
      at(*c.plugAt);
      receiver->plugIn();
    }
    if (c.answerNoAt) {
      at(*c.answerNoAt);
      locator->continueKestravonDongleSearch(false);
    }
    at(c.runFor);
    EXPECT_EQ(recorder->events, c.events);
    // A time-out leaves both kinds of search switched off. The ANT+ row is still searching when it
    // ends and is left out.
    if (c.events.back().ends_with("timeout")) {
      EXPECT_FALSE(store()->get(settings::btleHeartRateEnabled));
      EXPECT_FALSE(store()->get(settings::kestravonDongleEnabled));
    }
  }
}

TEST_F(LocatorTest, ASecondStartChangesNothing) {
  makeLocator();
  locator->startSensorSearch();
  pump(20);
  // Had this call restarted the search, the time-out would come at 55 instead of 35.
  locator->startSensorSearch();
  pump(20);
  EXPECT_EQ(recorder->events,
            (std::vector<std::string>{"0 state 1", "35 state 0", "35 timeout"}));
}

TEST_F(LocatorTest, ABluetoothStrapEndsTheSearchWithItsKind) {
  makeLocator();
  locator->startSensorSearch();
  pump(2);
  kitSensorConnects(VXSensorTechnologyBTLE, "VX-HRM");
  EXPECT_EQ(recorder->events.back(), "2 found 2");
  EXPECT_EQ(recorder->stateAtFound, VXHeartRateDeviceLocatorStateIdle);
  EXPECT_FALSE(recorder->receiverEnabledAtFound);
  EXPECT_TRUE(recorder->btleEnabledAtFound);
  EXPECT_TRUE(store()->get(settings::btleHeartRateEnabled));
  EXPECT_TRUE(locator->isConnectedSensorAKestravonSensor());
  EXPECT_EQ(locator->connectedSensorType(), VXHeartRateDeviceTypeKestravonBluetooth);
  // Nothing else comes: the pending question and time-out went with the stop.
  pump(60);
  EXPECT_EQ(recorder->events.back(), "2 found 2");
}

TEST_F(LocatorTest, AnUncodedReceiverIsReportedBeforeItIsFound) {
  store()->set(settings::pairedKestravonSensorCode, -1);
  makeLocator();
  locator->startSensorSearch();
  // The post is handled at once, so the events are complete without a pump. The search stops
  // first, then the missing code is reported, and the device last.
  receiver->setStatus(VXSensorStatusConnected);
  EXPECT_EQ(recorder->events,
            (std::vector<std::string>{"0 state 1", "0 state 0", "0 uncoded", "0 found 0"}));
  EXPECT_EQ(locator->currentKestravonDongleChannel(), -1);
  EXPECT_EQ(locator->connectedSensorType(), VXHeartRateDeviceTypeKestravonReceiver);
  // A sensor that connects with no search running is still reported.
  store()->set(settings::pairedKestravonSensorCode, 9);
  receiver->setStatus(VXSensorStatusListening);
  receiver->setStatus(VXSensorStatusConnected);
  EXPECT_EQ(recorder->events.back(), "0 found 0");
  EXPECT_EQ(locator->currentKestravonDongleChannel(), 9);
}

TEST_F(LocatorTest, ValuesOfTheReceiverOutsideItsRangeArriveAsZero) {
  makeLocator();
  receiver->setStatus(VXSensorStatusConnected);
  recorder->events.clear();
  // The two values on each side of the limits: 30 and 240 are passed on, 29 and 241 become zero.
  for (float bpm : {29.f, 30.f, 240.f, 241.f}) {
    receiver->beat(bpm);
    // Values are handled in a later turn of the main loop.
    EXPECT_TRUE(recorder->events.empty() || !recorder->events.back().ends_with(
                                                std::to_string(static_cast<int>(bpm))));
    platform::RunLoop::main().runUntilIdle();
  }
  // Moves the receiver's values out and leaves the recorder empty, so that the report of the strap
  // connecting can be cleared without losing them.
  auto values = std::exchange(recorder->events, {});
  kitSensorConnects(VXSensorTechnologyBTLE, "Polar H7");
  recorder->events.clear();
  auto hr = listener->heartrateSensor();
  // Above the receiver's limit of 240 but passed on unchanged, since the range applies to the
  // receiver alone.
  hr->setCurrentSensorValue(250);
  notifications::postNotificationName(kNotifyNewDataForSensor, platform::Value(hr));
  platform::RunLoop::main().runUntilIdle();
  // A listening sensor's value is not reported.
  receiver->sensor->setSensorStatus(VXSensorStatusListening);
  receiver->beat(100);
  platform::RunLoop::main().runUntilIdle();
  values.insert(values.end(), recorder->events.begin(), recorder->events.end());
  EXPECT_EQ(values, (std::vector<std::string>{"0 value 0 0i", "0 value 0 30", "0 value 0 240",
                                              "0 value 0 0i", "0 value 3 250"}));
}

TEST_F(LocatorTest, OnlyHeartRateSensorsAreTakenAndBothSourcesAgreeOnTheKitsSensor) {
  // A speed sensor connecting is no heart-rate device.
  listener->activateSpeedSensor();
  auto speed = listener->speedSensor();
  speed->setSensorTechnology(VXSensorTechnologyBTLE);
  speed->setSensorStatus(VXSensorStatusConnected);
  makeLocator();
  notifications::postNotificationName(kNotifySensorStatusChangedForSensor, platform::Value(speed));
  notifications::postNotificationName(kNotifyNewDataForSensor, platform::Value(speed));
  platform::RunLoop::main().runUntilIdle();
  EXPECT_TRUE(recorder->events.empty());
  EXPECT_EQ(locator->connectedSensor(), nullptr);

  // Both heart-rate sources connected: sensor and type are the kit's.
  auto hr = listener->heartrateSensor();
  hr->setSensorTechnology(VXSensorTechnologyANTPlus);
  hr->setSensorStatus(VXSensorStatusConnected);
  receiver->sensor->setSensorStatus(VXSensorStatusConnected);
  // A new locator is created after both sensors are connected, so it has to find them by looking
  // and not from a notification.
  locator = VXHeartRateDeviceLocator::create();
  locator->setDelegate(recorder);
  EXPECT_EQ(locator->connectedSensor(), hr);
  EXPECT_EQ(locator->connectedSensorType(), VXHeartRateDeviceTypeAntPlus);
  receiver->setStatus(VXSensorStatusConnected);
  EXPECT_EQ(locator->connectedSensor(), hr);
  // The receiver triggered this report, yet it carries type 1, the kit's ANT+ sensor, and agrees
  // with connectedSensor.
  EXPECT_EQ(recorder->events.back(), "0 found 1");
}

TEST_F(LocatorTest, TheAnswerStartsThePairingAndATimeOutEvenWhenIdle) {
  makeLocator();
  locator->continueKestravonDongleSearch(true);
  EXPECT_TRUE(store()->get(settings::kestravonDongleEnabled));
  EXPECT_EQ(receiver->pairings, 1);
  pump(31);
  // No search was running, so no state change is listed; the answer alone sets the 30 s time-out.
  EXPECT_EQ(recorder->events, std::vector<std::string>{"30 timeout"});
  EXPECT_EQ(locator->currentState(), VXHeartRateDeviceLocatorStateIdle);
  // Reset switches both searches off and keeps the rest.
  store()->set(settings::btleHeartRateEnabled, true);
  locator->resetAllConnections();
  EXPECT_FALSE(store()->get(settings::kestravonDongleEnabled));
  EXPECT_FALSE(store()->get(settings::btleHeartRateEnabled));
}

TEST_F(LocatorTest, TheBluetoothSearchForgetsThePairedStrap) {
  makeLocator();
  locator->startSensorSearch();
  EXPECT_TRUE(store()->get(settings::btleHeartRateEnabled));
  EXPECT_FALSE(store()->get(settings::kestravonDongleEnabled));
  // The kit asks for a new heart-rate connection a second later.
  connector->enableBTLE(true);
  // Starting the search resets the heart-rate pairing, and the listener reconnects a second after
  // a reset: nothing at 0.9 s, one connection at 1.1 s.
  pump(0.9);
  EXPECT_TRUE(connector->getSensorConnections(32).empty());
  pump(0.2);
  EXPECT_EQ(connector->getSensorConnections(32).size(), 1u);
  locator->stopSensorSearch();
  EXPECT_FALSE(store()->get(settings::btleHeartRateEnabled));
  // The stop comes at 1.1 s, which rounds to 1.
  EXPECT_EQ(recorder->events.back(), "1 state 0");
}

}  // namespace
}  // namespace kv::test
