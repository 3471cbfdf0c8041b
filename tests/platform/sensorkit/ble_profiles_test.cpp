#include <gtest/gtest.h>

#include <vector>

#include "platform/sensorkit/ble_profiles.h"

namespace platform {
namespace {

TEST(HeartRateMeasurementDecoding, Table) {
  struct Case {
    const char* name;
    BluetoothBytes value;
    std::uint16_t rate;
    std::vector<std::uint16_t> rr;
    std::optional<bool> contact;
    std::optional<std::uint16_t> energy;
  };
  const Case cases[] = {
      {"8-bit, nothing else", {0x00, 0x48}, 72, {}, std::nullopt, std::nullopt},
      {"16-bit", {0x01, 0x2C, 0x01}, 300, {}, std::nullopt, std::nullopt},
      {"contact detected", {0x06, 0x50}, 80, {}, true, std::nullopt},
      {"contact lost", {0x04, 0x50}, 80, {}, false, std::nullopt},
      {"energy then RR", {0x18, 0x3C, 0x10, 0x00, 0x00, 0x04}, 60, {1024}, std::nullopt, 16},
      {"16-bit with two RR",
       {0x17, 0x78, 0x00, 0x00, 0x02, 0x00, 0x02},
       120,
       {512, 512},
       true,
       std::nullopt},
      {"RR flag without intervals", {0x10, 0x40}, 64, {}, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto m = decodeHeartRateMeasurement(c.value);
    ASSERT_TRUE(m.ok());
    EXPECT_EQ(m->heartRate, c.rate);
    EXPECT_EQ(m->rrIntervals, c.rr);
    EXPECT_EQ(m->contactDetected, c.contact);
    EXPECT_EQ(m->energyExpended, c.energy);
  }
}

TEST(ProfileDecoding, ValuesShorterThanTheirFlagsAreErrors) {
  const BluetoothBytes heartRate[] = {{}, {0x01, 0x48}, {0x08, 0x48, 0x01}, {0x10, 0x48, 0x00}};
  for (const auto& v : heartRate)
    EXPECT_FALSE(decodeHeartRateMeasurement(v).ok());
  const BluetoothBytes csc[] = {
      {}, {0x01, 1, 0, 0, 0, 0}, {0x02, 1, 0, 0}, {0x03, 1, 0, 0, 0, 0, 0, 1, 0, 0}};
  for (const auto& v : csc)
    EXPECT_FALSE(decodeCSCMeasurement(v).ok());
  const BluetoothBytes rsc[] = {
      {}, {0x00, 0x00, 0x01}, {0x01, 0, 1, 90, 5}, {0x02, 0, 1, 90, 1, 2, 3}};
  for (const auto& v : rsc)
    EXPECT_FALSE(decodeRSCMeasurement(v).ok());
}

TEST(HeartRateAccumulation, BeatsFromRRIntervalsOrOnePerNotification) {
  struct Step {
    HeartRateMeasurement m;
    double arrival;
    std::uint64_t beats;
    std::uint16_t beatTime;
  };
  HeartRateAccumulator acc;
  const Step steps[] = {
      {{120, std::nullopt, std::nullopt, {512, 512}}, 1.0, 2, 1024},
      {{120, std::nullopt, std::nullopt, {65000}},
       2.0,
       3,
       static_cast<std::uint16_t>(1024 + 65000)},
      // No RR: one beat, at the arrival time in 1/1024 s.
      {{90, std::nullopt, std::nullopt, {}}, 10.0, 4, 10240},
      {{300, std::nullopt, std::nullopt, {}}, 70.0, 5, static_cast<std::uint16_t>(70 * 1024)},
  };
  for (const auto& s : steps) {
    auto d = acc.add(s.m, s.arrival);
    EXPECT_EQ(d.accumBeatCount, s.beats);
    EXPECT_EQ(d.beatTime, s.beatTime);
  }
  EXPECT_EQ(acc.add({300, std::nullopt, std::nullopt, {}}, 71).computedHeartrate, 255);
}

TEST(CSCAccumulation, CountersWidenAcrossWrapsAndRpmComesFromDeltas) {
  struct Step {
    CSCMeasurement m;
    std::uint64_t wheel;
    double wheelSeconds;
    std::uint16_t wheelRpm;
    std::uint64_t crank;
    std::uint8_t crankRpm;
  };
  CSCAccumulator acc;
  const Step steps[] = {
      {{0xFFFFFFFE, 65000, 0xFFFE, 65000}, 0xFFFFFFFE, 0, 0, 0xFFFE, 0},
      // Both counters and both times wrap: +3 wheel turns and +2 crank turns in 1 s.
      {{0x00000001, static_cast<std::uint16_t>(65000 + 1024), 0x0000,
        static_cast<std::uint16_t>(65000 + 1024)},
       0xFFFFFFFEull + 3,
       1.0,
       180,
       0xFFFEull + 2,
       120},
      // Nothing turned: rpm 0, counts kept.
      {{0x00000001, static_cast<std::uint16_t>(65000 + 1024), 0x0000,
        static_cast<std::uint16_t>(65000 + 1024)},
       0xFFFFFFFEull + 3,
       1.0,
       0,
       0xFFFEull + 2,
       0},
      // Half a second for 1 turn: 120 rpm.
      {{0x00000002, static_cast<std::uint16_t>(65000 + 1536), 0x0001,
        static_cast<std::uint16_t>(65000 + 1536)},
       0xFFFFFFFEull + 4,
       1.5,
       120,
       0xFFFEull + 3,
       120},
  };
  double arrival = 0;
  for (const auto& s : steps) {
    acc.add(s.m, arrival += 1.0);
    ASSERT_TRUE(acc.speed());
    ASSERT_TRUE(acc.cadence());
    EXPECT_EQ(acc.speed()->accumWheelRevolutions, s.wheel);
    EXPECT_DOUBLE_EQ(acc.speed()->timestamp, s.wheelSeconds);
    EXPECT_EQ(acc.speed()->instantWheelRPM, s.wheelRpm);
    EXPECT_EQ(acc.cadence()->accumCrankRevolutions, s.crank);
    EXPECT_EQ(acc.cadence()->instantCrankRPM, s.crankRpm);
  }
}

// A sensor that restarts (new battery) counts from 0 again: its step back is no wrap, which
// would add 2^32 wheel or 2^16 crank turns at once and report an impossible rpm.
TEST(CSCAccumulation, ASensorResetStartsAfreshWithoutASpike) {
  struct Case {
    const char* what;
    std::uint32_t before, after;  // raw counts, one second apart
    double silence;               // seconds between the two readings
    bool wheel;
    std::uint64_t added;  // to the total by the second reading
  };
  const Case cases[] = {
      {"wheel reset", 5003, 3, 1, true, 0},
      {"wheel reset after a long silence", 5003, 3, 3600, true, 0},
      {"wheel wrap", 0xFFFFFFFD, 4, 1, true, 7},
      {"crank reset", 5003, 3, 1, false, 0},
      {"crank reset after a minute", 5003, 3, 60, false, 0},
      {"crank wrap", 0xFFFE, 1, 1, false, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CSCAccumulator acc;
    auto measurement = [&](std::uint32_t revs, std::uint16_t time) {
      CSCMeasurement m;
      if (c.wheel) {
        m.wheelRevolutions = revs;
        m.wheelEventTime = time;
      } else {
        m.crankRevolutions = static_cast<std::uint16_t>(revs);
        m.crankEventTime = time;
      }
      return m;
    };
    // Two readings a second apart at a steady 120 rpm (2 turns), then the step.
    acc.add(measurement(c.before - 2, 1000), 10);
    acc.add(measurement(c.before, 2024), 11);
    auto total = [&] {
      return c.wheel ? acc.speed()->accumWheelRevolutions : acc.cadence()->accumCrankRevolutions;
    };
    auto rpm = [&] {
      return c.wheel ? int{acc.speed()->instantWheelRPM} : int{acc.cadence()->instantCrankRPM};
    };
    const auto before = total();
    ASSERT_EQ(rpm(), 120);
    acc.add(measurement(c.after, static_cast<std::uint16_t>(2024 + 1024 * c.silence)),
            11 + c.silence);
    EXPECT_EQ(total() - before, c.added);
    // A reset keeps the last rate; a wrap's turns came in that second.
    EXPECT_EQ(rpm(), c.added > 0 ? static_cast<int>(c.added) * 60 : 120);
    // Counting goes on from the new base.
    acc.add(measurement(c.after + 2, static_cast<std::uint16_t>(3048 + 1024 * c.silence)),
            12 + c.silence);
    EXPECT_EQ(total() - before, c.added + 2);
    EXPECT_EQ(rpm(), 120);
  }
}

TEST(CounterSteps, AStepBackIsAWrapOnlyWhenTheSensorCouldCountThatFast) {
  const struct {
    std::uint64_t last, now, wrap;
    double elapsed, perSecond;
    std::optional<std::uint64_t> step;
  } cases[] = {
      {10, 15, 1 << 16, 1, 4, 5},                              // forward: as counted
      {0xFFFE, 1, 1 << 16, 1, 4.25, 3},                        // wrap: 3 turns in a second
      {0xFFFE, 1, 1 << 16, 0.25, 4.25, 3},                     // readings closer than a second
      {5003, 3, 1 << 16, 1, 4.25, std::nullopt},               // reset
      {5003, 3, 1 << 16, 3600, 4.25, std::nullopt},            // 60,536 turns in an hour: reset
      {60000, 3, 1 << 16, 3600, 25, 5539},                     // a wheel after an hour: plausible
      {0xFFFFFFF0, 0x0E, std::uint64_t{1} << 32, 1, 150, 30},  // 3 m of a foot pod's total
      {50030, 30, std::uint64_t{1} << 32, 1, 150, std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(wrappingCounterStep(c.last, c.now, c.wrap, c.elapsed, c.perSecond), c.step)
        << c.last << " -> " << c.now << " in " << c.elapsed << " s";
}

TEST(CSCAccumulation, CrankOnlySensorHasNoSpeed) {
  CSCAccumulator acc;
  acc.add(*decodeCSCMeasurement({0x02, 0x05, 0x00, 0x00, 0x04}), 0);
  EXPECT_FALSE(acc.speed());
  ASSERT_TRUE(acc.cadence());
  EXPECT_EQ(acc.cadence()->accumCrankRevolutions, 5u);
}

TEST(RSCAccumulation, UnitsDistanceAndStrides) {
  RSCAccumulator acc;
  // 3 m/s (768/256), 90 per minute, total 100.0 m.
  auto first = acc.add(*decodeRSCMeasurement({0x02, 0x00, 0x03, 90, 0xE8, 0x03, 0x00, 0x00}), 0);
  EXPECT_FLOAT_EQ(first.instantSpeed, 3.0f);
  EXPECT_FLOAT_EQ(first.instantCadence, 90.0f);
  EXPECT_FLOAT_EQ(first.accumDistance, 100.0f);
  EXPECT_EQ(first.accumStrideCount, 0u);
  // 2 s later at the same cadence: 3 strides; total 106.0 m.
  auto second = acc.add(*decodeRSCMeasurement({0x02, 0x00, 0x03, 90, 0x24, 0x04, 0x00, 0x00}), 2);
  EXPECT_FLOAT_EQ(second.accumDistance, 106.0f);
  EXPECT_EQ(second.accumStrideCount, 3u);
  EXPECT_DOUBLE_EQ(second.timestamp, 2.0);

  // The pod restarts and counts from 0.3 m: no jump of 429,496,729 m.
  auto reset = acc.add(*decodeRSCMeasurement({0x02, 0x00, 0x03, 90, 0x03, 0x00, 0x00, 0x00}), 3);
  EXPECT_FLOAT_EQ(reset.accumDistance, 106.0f);
  auto after = acc.add(*decodeRSCMeasurement({0x02, 0x00, 0x03, 90, 0x21, 0x00, 0x00, 0x00}), 4);
  EXPECT_FLOAT_EQ(after.accumDistance, 109.0f);
  // Without a total, distance comes from speed.
  RSCAccumulator bare;
  bare.add(*decodeRSCMeasurement({0x00, 0x00, 0x02, 60}), 10);
  auto d = bare.add(*decodeRSCMeasurement({0x00, 0x00, 0x02, 60}), 14);
  EXPECT_FLOAT_EQ(d.accumDistance, 8.0f);
  EXPECT_EQ(d.accumStrideCount, 4u);
  // A pod that starts sending its total later: that total (its own count of 5,000 m) is
  // only the base; the distance never goes back nor jumps to it.
  auto total = bare.add(*decodeRSCMeasurement({0x02, 0x00, 0x02, 60, 0x50, 0xC3, 0x00, 0x00}), 15);
  EXPECT_FLOAT_EQ(total.accumDistance, 8.0f);
  auto onTop = bare.add(*decodeRSCMeasurement({0x02, 0x00, 0x02, 60, 0x64, 0xC3, 0x00, 0x00}), 16);
  EXPECT_FLOAT_EQ(onTop.accumDistance, 10.0f);
}

// Whether a total that stepped back wrapped is judged over the time since the last total,
// however many measurements without one came between.
TEST(RSCAccumulation, AWrapIsJudgedOverTheTimeSinceTheLastTotal) {
  RSCAccumulator acc;
  // 3 m/s; the pod's total (10.1 m short of its 32-bit wrap) comes once, then 19 s of
  // measurements without it.
  acc.add(*decodeRSCMeasurement({0x00, 0x00, 0x03, 90}), 0);
  acc.add(*decodeRSCMeasurement({0x02, 0x00, 0x03, 90, 0x9B, 0xFF, 0xFF, 0xFF}), 1);
  float before = 0;
  for (int s = 2; s <= 20; ++s)
    before = acc.add(*decodeRSCMeasurement({0x00, 0x00, 0x03, 90}), s).accumDistance;
  EXPECT_FLOAT_EQ(before, 57.0f);
  // 60.0 m on, across the wrap: plausible over the 19.5 s since the last total.
  auto wrapped =
      acc.add(*decodeRSCMeasurement({0x02, 0x00, 0x03, 90, 0xF3, 0x01, 0x00, 0x00}), 20.5);
  EXPECT_FLOAT_EQ(wrapped.accumDistance, 117.0f);
}

}  // namespace
}  // namespace platform
