/*
 * Gives the tests a connector on a simulated radio, a clock they move by hand and a recorder that
 * turns callbacks into text. KitRig installs the radio before it creates the connector and then
 * makes the recorder its delegate. request() asks for a type with its stored pairing, or a
 * wildcard, and attaches the same recorder, so connector and connection events share one list in
 * the order they came. Time passes when a test calls pump(), which runs the loop between small
 * clock steps.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/bluetooth/bluetooth_simulated.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/run_loop.h"
#include "platform/sensorkit/hardware_connector.h"
#include "tests/support/temp_dir.h"

namespace platform::test {

// Records the connector's and the connections' callbacks as lines of text.
class KitRecorder : public HardwareConnectorDelegate, public SensorConnectionDelegate {
 public:
  void hardwareConnectorConnectedSensor(HardwareConnector&,
                                        const std::shared_ptr<SensorConnection>& c) override {
    events.push_back("connected " + sensorTypeName(c->sensorType()));
  }
  void hardwareConnectorStateChanged(HardwareConnector&, std::uint32_t state) override {
    events.push_back("state " + std::to_string(state));
  }
  // Counted instead of added to events, since repeated data callbacks would upset the tests that
  // compare the whole list.
  void hardwareConnectorHasData(HardwareConnector&) override { ++hasData; }
  void connectionStateChanged(SensorConnection& c, SensorConnectionStatus status) override {
    events.push_back(sensorTypeName(c.sensorType()) + " " +
                     std::to_string(static_cast<int>(status)));
  }
  void connectionDidTimeout(SensorConnection& c) override {
    events.push_back(sensorTypeName(c.sensorType()) + " timeout");
  }
  bool has(const std::string& e) const {
    for (auto& x : events)
      if (x == e)
        return true;
    return false;
  }
  std::vector<std::string> events;
  int hasData = 0;
};

// A connector on the simulated radio, with its pairings in a temporary folder.
class KitRig {
 public:
  KitRig() : radio(SimulatedRadio::install()) {
    connector = HardwareConnector::create(pairingsPath());
    recorder = std::make_shared<KitRecorder>();
    connector->setDelegate(recorder);
  }
  ~KitRig() {
    // The connector goes first, then the loop runs what its end left queued, and only then is the
    // back end taken away.
    connector.reset();
    RunLoop::main().runUntilIdle();
    BluetoothServices::setBackendFactory(nullptr);
  }
  std::string pairingsPath() const { return (home / ConnectorSettings::kFileName).string(); }
  // Runs the loop over virtual seconds, in small steps.
  void pump(double seconds) {
    double end = Clock::current().monotonic() + seconds;
    do {
      // Due work runs before each 0.05 s step, so timers fire close to their time. The last run
      // after the loop handles what the final step made due.
      RunLoop::main().runUntilIdle();
      clock.advance(0.05);
    } while (Clock::current().monotonic() < end);
    RunLoop::main().runUntilIdle();
  }
  std::shared_ptr<SensorConnection> request(std::uint32_t type) {
    auto c = connector->requestSensorConnection(
        connector->settings().connectionParamsForSensorType(type));
    if (c)
      c->setDelegate(recorder);
    return c;
  }

  // Members are built in this order and destroyed in reverse, so the virtual clock is in place
  // before the radio and outlives everything else here.
  ScopedVirtualClock clock;
  kv::test::TempDir home{"kv-sensorkit"};
  std::shared_ptr<SimulatedRadio> radio;
  std::shared_ptr<HardwareConnector> connector;
  std::shared_ptr<KitRecorder> recorder;
};

}  // namespace platform::test
