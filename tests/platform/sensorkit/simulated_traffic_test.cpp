// --simulate-sensors end to end: strap and bike through the kit, the tracker
// through a central, on the virtual clock.
#include <gtest/gtest.h>

#include "platform/bluetooth/simulated_devices.h"
#include "platform/sensorkit/simulated_traffic.h"
#include "tests/platform/sensorkit/sensorkit_rig.h"

namespace platform::test {
namespace {

// Builds its parts by hand, because a KitRig would already have its recorder as the connector's
// delegate and start() leaves such a connector alone, as the next test shows.
TEST(SimulatedSensorTraffic, StrapBikeAndTrackerTrafficFlows) {
  ScopedVirtualClock clock;
  kv::test::TempDir home;
  auto radio = SimulatedRadio::install();
  auto strap = SimulatedHeartRateStrap::create({});
  auto bike = SimulatedBikeSensor::create();
  auto tracker = SimulatedTracker::create({});
  std::vector<size_t> received;
  // Replies from inside the responder, once for each payload. That is why the replies counted by
  // the traffic must equal the payloads received here.
  tracker->setResponder([&](const BluetoothBytes& payload, const SimulatedTracker::Reply& reply) {
    received.push_back(payload.size());
    reply({'o', 'k'});
  });
  radio->add(strap->peripheral());
  radio->add(bike->peripheral());
  radio->add(tracker->peripheral());
  auto connector = HardwareConnector::create((home / ConnectorSettings::kFileName).string());
  auto traffic = SimulatedSensorTraffic::start(connector);
  // 240 steps of 0.05 s make 12 s. Two sensors read every 2 s could give about 12 readings, so
  // asking for 8 leaves some 4 s for connecting.
  for (int i = 0; i < 240; ++i) {
    RunLoop::main().runUntilIdle();
    clock.advance(0.05);
  }
  RunLoop::main().runUntilIdle();
  EXPECT_GE(traffic->readings(), 8);  // both sensors, every 2 s
  EXPECT_EQ(connector->getSensorConnections(kSensorTypeHeartrate).size(), 1u);
  EXPECT_EQ(connector->getSensorConnections(kSensorTypeBikeSpeedCadence).size(), 1u);
  // Both paired as they connected.
  EXPECT_FALSE(
      connector->settings().connectionParamsForSensorType(kSensorTypeHeartrate).isWildcard());
  ASSERT_GE(received.size(), 2u);
  EXPECT_GT(received[0], 40u);  // several packets, reassembled
  EXPECT_EQ(traffic->trackerReplies(), static_cast<int>(received.size()));
  // The traffic ends before the connector it drives, and the loop then runs what is left before
  // the back end is removed.
  traffic.reset();
  connector.reset();
  RunLoop::main().runUntilIdle();
  BluetoothServices::setBackendFactory(nullptr);
}

TEST(SimulatedSensorTraffic, LeavesAConnectorWithAListenerAlone) {
  KitRig rig;
  auto traffic = SimulatedSensorTraffic::start(rig.connector);
  EXPECT_EQ(rig.connector->delegate(), rig.recorder);
  // With a listener present, start() does not even switch the radio on, so an app's own use of the
  // connector is undisturbed.
  EXPECT_FALSE(rig.connector->isBTLEEnabled());
}

}  // namespace
}  // namespace platform::test
