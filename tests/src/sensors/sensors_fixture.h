/*
 * Provides the common ground for sensor tests: a recorder that turns sensor notifications into
 * short lines, and a fixture that runs a hardware connector and its listener on simulated radios.
 * A test acts on a radio or the session, passes virtual time with pump, and then compares the
 * recorded lines. Setup goes from the radio to the connector to the listener, and teardown
 * releases them from the listener down. The settings are cleared at the end because they are
 * reached through a shared instance.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/bluetooth/bluetooth_backend.h"
#include "platform/bluetooth/bluetooth_simulated.h"
#include "platform/foundation/app_home.h"
#include "platform/foundation/run_loop.h"
#include "platform/sensorkit/ant_simulated.h"
#include "platform/sensorkit/hardware_connector.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/framework/settings/vx_settings.h"
#include "src/sensors/kit/vx_wahoo_sensor_listener.h"
#include "src/sensors/vx_sensor_settings.h"
#include "tests/src/session/session_fixture.h"
#include "tests/support/temp_dir.h"

namespace kv::test {

// Every sensor notification as a short line: "status <type> <status>", "data <type> <value>",
// or the bare name for the others.
class SensorEventRecorder {
 public:
  // The callbacks capture this, so a recorder has to stay at one address while subscribed. A copy
  // or a move would leave them writing to the old object.
  SensorEventRecorder() {
    auto& center = platform::NotificationCenter::defaultCenter();
    for (const char* name : {kNotifySensorStatusChangedForSensor, kNotifyNewDataForSensor,
                             kNotifyDongleConnected, kNotifyWahooDongleStatusChanged}) {
      tokens_.push_back(center.addObserver(name, nullptr, [this, name](const platform::Notification& n) {
        auto sensor = notifications::userObject(n).asObjectOf<VXSensor>();
        // The bare name stays in place when the notification carries no sensor. With one, the
        // value is cut to a whole number, so 72.9 is recorded as 72.
        std::string line = name;
        if (line == kNotifySensorStatusChangedForSensor && sensor)
          line = "status " + std::to_string(sensor->sensorType()) + " " +
                 std::to_string(sensor->sensorStatus());
        else if (line == kNotifyNewDataForSensor && sensor)
          line = "data " + std::to_string(sensor->sensorType()) + " " +
                 std::to_string(static_cast<int>(sensor->currentSensorValue()));
        events.push_back(line);
      }));
    }
  }
  // Hands over the lines and leaves the list empty, so the next call returns only what came later.
  // count, in contrast, removes nothing.
  std::vector<std::string> take() { return std::exchange(events, {}); }
  int count(const std::string& line) const {
    int n = 0;
    for (const auto& e : events)
      n += e == line;
    return n;
  }
  std::vector<std::string> events;

 private:
  // Declared after the list of lines and therefore destroyed before it, so the tokens are gone
  // before the list that the callbacks write to.
  std::vector<platform::ObserverToken> tokens_;
};

// A kit connector on the simulated Bluetooth LE radio (and an ANT+ radio when attached), its
// pairings in the test's app home, a session module for the session rules, the virtual clock.
class KitTest : public SessionModuleTest {
 public:
  void SetUp() override {
    // The base class comes first because it supplies the session module that the listener is given
    // below.
    SessionModuleTest::SetUp();
    radio = platform::SimulatedRadio::install();
    connector = platform::HardwareConnector::create(
        (pairings.path() / platform::ConnectorSettings::kFileName).string());
    // Code that asks for the shared connector now gets the same one as the listener.
    platform::HardwareConnector::setSharedConnector(connector);
    listener = VXWahooSensorListener::create(connector);
    listener->setSessionModule(module);
  }
  void TearDown() override {
    listener.reset();
    platform::HardwareConnector::setSharedConnector(nullptr);
    connector.reset();
    ant.reset();
    // Runs work still queued by the released objects while the radio backend and the session
    // fixture are in place.
    platform::RunLoop::main().runUntilIdle();
    platform::BluetoothServices::setBackendFactory(nullptr);
    SessionModuleTest::TearDown();
    VXSettings::clearAll();
  }
  void attachAnt() {
    ant = platform::SimulatedANTRadio::create();
    connector->setANTPlusRadio(ant);
  }
  // Runs the loop over virtual seconds in small steps.
  void pump(double seconds) {
    // Advances in steps of 0.05 so that timers fire close to their due time and in sequence. The
    // small margin keeps rounding from adding a step: pump(0.1) moves the clock twice and then
    // runs the loop once more. The body runs before the test, so even pump(0) advances by one
    // step.
    const double end = platform::Clock::current().monotonic() + seconds;
    do {
      platform::RunLoop::main().runUntilIdle();
      clock.advance(0.05);
    } while (platform::Clock::current().monotonic() < end - 1e-9);
    platform::RunLoop::main().runUntilIdle();
  }
  std::shared_ptr<VXSettings> store() { return VXSettings::settings(); }

  TempDir pairings{"kv-sensor-pairings"};
  std::shared_ptr<platform::SimulatedRadio> radio;
  std::shared_ptr<platform::SimulatedANTRadio> ant;
  std::shared_ptr<platform::HardwareConnector> connector;
  std::shared_ptr<VXWahooSensorListener> listener;
  // Subscribes when the fixture object is constructed, which is before SetUp runs. Call take()
  // first if a test should start from an empty list.
  SensorEventRecorder events;
};

}  // namespace kv::test
