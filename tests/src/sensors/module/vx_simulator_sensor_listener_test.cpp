/*
 * Runs the simulated sensor in virtual time and checks what it announces. The fixture's clock
 * moves only inside pump, and the recorder turns sensor events into text lines that take() hands
 * over and clears. Each check therefore sees just the events since the previous take().
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/foundation/clock.h"
#include "platform/foundation/run_loop.h"
#include "src/sensors/module/vx_simulator_sensor_listener.h"
#include "tests/src/sensors/sensors_fixture.h"

namespace kv::test {
namespace {

class SimulatorTest : public ::testing::Test {
 public:
  // Runs the work that is due before each 0.05 s step, so timers fire close to their own time
  // instead of all at the end. The 1e-9 keeps rounding in the added steps from causing one step
  // too many; the last run handles what falls due at the end itself.
  void pump(double seconds) {
    const double end = platform::Clock::current().monotonic() + seconds;
    while (platform::Clock::current().monotonic() < end - 1e-9) {
      platform::RunLoop::main().runUntilIdle();
      clock.advance(0.05);
    }
    platform::RunLoop::main().runUntilIdle();
  }
  platform::ScopedVirtualClock clock;
  SensorEventRecorder events;
};

TEST_F(SimulatorTest, ConnectsStepByStepThenWandersWithinItsRange) {
  auto simulator = VXSimulatorSensorListener::create(VXSensorTypeHeartRate, 7);
  simulator->startListening();
  pump(0.9);
  EXPECT_TRUE(events.take().empty());
  pump(0.2);
  EXPECT_EQ(events.take(), std::vector<std::string>{"status 0 1"});
  pump(2);
  EXPECT_EQ(events.take(), std::vector<std::string>{"status 0 2"});
  pump(1);
  EXPECT_EQ(events.take(), std::vector<std::string>{"status 0 2"});
  // The events of this second are not taken here, so they land in the values read after the next
  // pump.
  pump(1);
  EXPECT_FLOAT_EQ(simulator->sensor()->currentSensorValue(), 125);
  pump(60);
  const auto values = events.take();
  EXPECT_GE(values.size(), 29u);
  for (const auto& line : values) {
    ASSERT_EQ(line.rfind("data 0 ", 0), 0u) << line;
    const int bpm = std::stoi(line.substr(7));
    EXPECT_GE(bpm, 30);
    EXPECT_LE(bpm, 220);
  }
  // The same seed gives the same run.
  simulator.reset();
  auto again = VXSimulatorSensorListener::create(VXSensorTypeHeartRate, 7);
  again->startListening();
  // This run starts from nothing, so its status lines are filtered out, and it may hold a
  // different number of values. Only the common beginning is compared, and the minimum of 28 keeps
  // that from passing on next to nothing.
  pump(64);
  std::vector<std::string> repeated;
  for (const auto& line : events.take())
    if (line.rfind("data", 0) == 0)
      repeated.push_back(line);
  const size_t n = std::min(repeated.size(), values.size());
  ASSERT_GE(n, 28u);
  EXPECT_EQ(std::vector<std::string>(repeated.begin(), repeated.begin() + n),
            std::vector<std::string>(values.begin(), values.begin() + n));
}

TEST_F(SimulatorTest, FixedValuesAndRevolutions) {
  auto speed = VXSimulatorSensorListener::create(VXSensorTypeSpeed);
  speed->setSimulatorType(VXSimulatorSensorListener::kFixedValues);
  speed->startListening();
  pump(8);
  EXPECT_FLOAT_EQ(speed->sensor()->currentSensorValue(), 188.08957f);
  auto cadence = VXSimulatorSensorListener::create(VXSensorTypeCadence);
  cadence->startListening();
  pump(20);
  const auto revolutions =
      cadence->sensor()->additionalSensorValues().at("accumCrankRevolutions").integerValue();
  pump(10);
  // The count may stand still for ten seconds but must not go back.
  EXPECT_GE(cadence->sensor()->additionalSensorValues().at("accumCrankRevolutions").integerValue(),
            revolutions);
  EXPECT_LE(cadence->sensor()->currentSensorValue(), 130);
  EXPECT_GE(cadence->sensor()->currentSensorValue(), 0);
}

}  // namespace
}  // namespace kv::test
