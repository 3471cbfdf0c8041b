// ANT+ through the simulated radio accessory: pages into kit data, channels
// found, lost and closed with the accessory.
#include <gtest/gtest.h>

#include "platform/sensorkit/ant_simulated.h"
#include "tests/platform/sensorkit/sensorkit_rig.h"

namespace platform::test {
namespace {

TEST(ANTPlus, HeartRateMonitorConnectsAndCountsBeats) {
  KitRig rig;
  auto ant = SimulatedANTRadio::create();
  ant->addDevice(SimulatedANTRadio::heartRateMonitor(4242, 150));
  rig.connector->setANTPlusRadio(ant);
  rig.pump(0.1);
  // The whole event list is compared, so before a sensor is requested nothing but the accessory's
  // state change may be reported.
  EXPECT_EQ(rig.recorder->events, std::vector<std::string>{"state 3"});
  EXPECT_TRUE(rig.connector->isANTPlusAccessoryConnected());
  auto c = rig.request(kSensorTypeHeartrate);
  // An assertion, since every later check dereferences c.
  ASSERT_TRUE(c);
  EXPECT_EQ(c->networkType(), kNetworkTypeANTPlus);
  // Twenty seconds give the connection time to form, the monitor time for some 50 beats (150 / 60
  // * 20), and the manufacturer's page checked below time to arrive.
  rig.pump(20);
  ASSERT_EQ(c->connectionStatus(), SensorConnectionStatus::kConnected);
  EXPECT_TRUE(rig.recorder->has("connected HeartRate"));
  EXPECT_EQ(c->deviceNumber(), 4242);
  EXPECT_EQ(c->signalEfficiency(), 90.0f);
  auto data = c->data();
  ASSERT_TRUE(data.heartrate);
  EXPECT_EQ(data.heartrate->computedHeartrate, 150);
  // 150 bpm for about 20 s, counted across the 8-bit wrap of the page's count.
  EXPECT_NEAR(static_cast<double>(data.heartrate->accumBeatCount), 50, 2);
  ASSERT_TRUE(data.antCommonData);  // the manufacturer's page came by
  EXPECT_EQ(data.antCommonData->manufacturerId, 1);
  EXPECT_EQ(data.antCommonData->modelNumber, 7);
}

TEST(ANTPlus, SilentDeviceClosesTheChannelAndDetachingEndsConnections) {
  KitRig rig;
  auto ant = SimulatedANTRadio::create();
  int device = ant->addDevice(SimulatedANTRadio::heartRateMonitor(7, 60));
  rig.connector->setANTPlusRadio(ant);
  auto c = rig.request(kSensorTypeHeartrate);
  rig.pump(1);
  ASSERT_EQ(c->connectionStatus(), SensorConnectionStatus::kConnected);
  // Dropping the events of connecting lets the exact comparison below cover the loss alone.
  rig.recorder->events.clear();
  // The device falls silent while the radio stays attached. Two seconds are enough for the loss to
  // be reported, and the order matters: the status event comes before the timeout.
  ant->setInRange(device, false);
  rig.pump(2);
  EXPECT_EQ(rig.recorder->events, (std::vector<std::string>{"HeartRate 3", "HeartRate timeout"}));
  // Back in range, the same connection object recovers without a new request and still reports
  // device 7.
  ant->setInRange(device, true);
  rig.pump(1);
  EXPECT_EQ(c->connectionStatus(), SensorConnectionStatus::kConnected);
  EXPECT_EQ(c->deviceNumber(), 7);

  // Taking the radio away goes further than silence: the connection turns idle, leaves the
  // connector's list and gives up its channel. The test's own pointer c stays readable. The
  // accessory's "state 0" must be the last event, after the sensor's own.
  ant->setAttached(false);
  rig.pump(0.5);
  EXPECT_EQ(c->connectionStatus(), SensorConnectionStatus::kIdle);
  EXPECT_TRUE(rig.connector->getSensorConnections(kSensorTypeNone).empty());
  EXPECT_EQ(ant->openChannels(), 0u);
  EXPECT_TRUE(rig.recorder->has("HeartRate 0"));
  EXPECT_EQ(rig.recorder->events.back(), "state 0");
  EXPECT_EQ(rig.request(kSensorTypeHeartrate), nullptr);  // no radio serves it now
}

// Builds a page with the event time in bytes 4-5 and the turn count in bytes 6-7, low byte first:
// time 1000 (0x03E8) becomes 0xE8, 0x03. Times are in 1/1024 s. Cadence cases use the same layout.
ANTPage speedPage(std::uint16_t time, std::uint16_t revs) {
  return {0,
          0,
          0,
          0,
          static_cast<std::uint8_t>(time),
          static_cast<std::uint8_t>(time >> 8),
          static_cast<std::uint8_t>(revs),
          static_cast<std::uint8_t>(revs >> 8)};
}

TEST(ANTPageDecoding, CountersWidenAcrossWrapsAndRpmFromDeltas) {
  struct Case {
    const char* name;
    std::uint32_t type;
    std::vector<ANTPage> pages;
    std::uint64_t revs;
    double seconds;
    int rpm;
  };
  // The first page of each case is only the base, so totals start at 0. In the wrapping case time
  // goes 65000 to 488, which is 488 + 65536 - 65000 = 1024 ticks or 1 s, and turns go 65535 to 3,
  // which is 4, hence 240 rpm.
  const Case cases[] = {
      {"speed: one second, two turns",
       kSensorTypeBikeSpeed,
       {speedPage(1000, 10), speedPage(2024, 12)},
       2,
       1.0,
       120},
      {"speed: both counters wrap",
       kSensorTypeBikeSpeed,
       {speedPage(65000, 65535), speedPage(488, 3)},
       4,
       1.0,
       240},
      {"cadence: the same event twice keeps the rpm",
       kSensorTypeBikeCadence,
       {speedPage(0, 0), speedPage(1024, 1), speedPage(1024, 1)},
       1,
       1.0,
       60},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new decoder for each case, because it carries the last raw counts from page to page. Every
    // page is added with arrival time 0, so the expected rates can only come from the event times
    // inside the pages.
    ANTPageDecoder decoder(c.type);
    SensorData data;
    for (auto& p : c.pages)
      EXPECT_TRUE(decoder.add(p, 0, data));
    if (c.type == kSensorTypeBikeSpeed) {
      ASSERT_TRUE(data.speed);
      EXPECT_EQ(data.speed->accumWheelRevolutions, c.revs);
      EXPECT_DOUBLE_EQ(data.speed->timestamp, c.seconds);
      EXPECT_EQ(data.speed->instantWheelRPM, c.rpm);
    } else {
      // The repeated page moves neither time nor count, so there is no interval to divide by; the
      // earlier 60 rpm must stand.
      ASSERT_TRUE(data.cadence);
      EXPECT_EQ(data.cadence->accumCrankRevolutions, c.revs);
      EXPECT_EQ(data.cadence->instantCrankRPM, c.rpm);
    }
  }
}

// A restarted sensor counts from 0 again; a step back it could not have counted is no wrap.
TEST(ANTPageDecoding, ASensorResetAddsNothingAndKeepsTheRate) {
  ANTPageDecoder speed(kSensorTypeBikeSpeed);
  SensorData data;
  // Sets the base; the next page is 2 turns in 1024 ticks, so 120 rpm.
  speed.add(speedPage(1000, 5001), 1.0, data);
  speed.add(speedPage(2024, 5003), 2.0, data);
  ASSERT_TRUE(data.speed);
  EXPECT_EQ(data.speed->instantWheelRPM, 120);
  speed.add(speedPage(100, 3), 3.0, data);  // would be 60,536 turns
  EXPECT_EQ(data.speed->accumWheelRevolutions, 2u);
  EXPECT_EQ(data.speed->instantWheelRPM, 120);
  // Counting resumes from the reset page, not from 5003: 3 to 5 adds 2 turns, and 100 to 1124 is
  // again one second.
  speed.add(speedPage(1124, 5), 4.0, data);
  EXPECT_EQ(data.speed->accumWheelRevolutions, 4u);
  EXPECT_EQ(data.speed->instantWheelRPM, 120);

  ANTPageDecoder cadence(kSensorTypeBikeCadence);
  SensorData c;
  cadence.add(speedPage(1000, 5002), 1.0, c);
  cadence.add(speedPage(2024, 5003), 2.0, c);
  // Same step back for the crank: the total stays at the single turn from 5002 to 5003, and the
  // rate at 60.
  cadence.add(speedPage(100, 3), 3.0, c);
  ASSERT_TRUE(c.cadence);
  EXPECT_EQ(c.cadence->accumCrankRevolutions, 1u);
  EXPECT_EQ(c.cadence->instantCrankRPM, 60);

  // Foot pod distance (byte 3) and strides (byte 6) are 8-bit counts that wrap at 256. These pages
  // leave their other fields 0, so how fast a count moved is judged from the arrival time passed
  // to add.
  ANTPageDecoder pod(kSensorTypeFootpod);
  SensorData f;
  pod.add({1, 0, 0, 200, 0x00, 0, 150, 0}, 1.0, f);
  pod.add({1, 0, 0, 203, 0x00, 0, 151, 0}, 2.0, f);
  pod.add({1, 0, 0, 1, 0x00, 0, 0, 0}, 2.25, f);  // 54 m and 105 strides in a quarter second
  ASSERT_TRUE(f.footpod);
  EXPECT_FLOAT_EQ(f.footpod->accumDistance, 3.0f);
  EXPECT_EQ(f.footpod->accumStrideCount, 1u);
  // One second after the reset page, 1 to 4 adds 3 m and 0 to 1 adds one stride to the totals kept
  // from before it.
  pod.add({1, 0, 0, 4, 0x00, 0, 1, 0}, 3.25, f);
  EXPECT_FLOAT_EQ(f.footpod->accumDistance, 6.0f);
  EXPECT_EQ(f.footpod->accumStrideCount, 2u);
}

TEST(ANTPageDecoding, CombinedAndFootpodPages) {
  // Combined pages use all eight bytes for counters, so byte 0 is the low byte of the cadence time
  // here, not a page number as it is for the foot pod.
  ANTPageDecoder combined(kSensorTypeBikeSpeedCadence);
  SensorData data;
  // Cadence time, cadence count, speed time, speed count.
  combined.add({0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, 0, data);
  // Each counter has its own clock: cadence time 0x0400 is 1 s, speed time 0x0800 is 2 s.
  combined.add({0x00, 0x04, 0x01, 0x00, 0x00, 0x08, 0x04, 0x00}, 0, data);
  ASSERT_TRUE(data.speed && data.cadence);
  EXPECT_EQ(data.cadence->instantCrankRPM, 60);  // 1 turn in 1 s
  EXPECT_EQ(data.speed->instantWheelRPM, 120);   // 4 turns in 2 s
  EXPECT_EQ(data.speed->accumWheelRevolutions, 4u);

  ANTPageDecoder pod(kSensorTypeFootpod);
  SensorData p;
  // Page 1: distance 250 m + 8/16, speed 3 + 128/256 m/s, 200 strides.
  EXPECT_TRUE(pod.add({1, 0, 0, 250, 0x83, 128, 200, 0}, 1.0, p));
  // Distance and strides wrap 20 s later: 250 -> 4 m (10 m on), 200 -> 10 (66 strides on).
  EXPECT_TRUE(pod.add({1, 0, 0, 4, 0x03, 0, 10, 0}, 21.0, p));
  // Page 2: cadence 170 + 8/16.
  EXPECT_TRUE(pod.add({2, 0, 0, 170, 0x83, 0, 0, 0}, 22.0, p));
  ASSERT_TRUE(p.footpod);
  // The step of the whole-metre byte: 4 + 256 - 250 = 10. The 8/16 in the first page does not
  // lower it. Page 2 carries no totals and leaves both as they were.
  EXPECT_FLOAT_EQ(p.footpod->accumDistance, 10.0f);
  EXPECT_EQ(p.footpod->accumStrideCount, 66u);
  EXPECT_FLOAT_EQ(p.footpod->instantCadence, 170.5f);
  // Page 2 carries speed too, in the low half of byte 4 and in byte 5, so this is the latest
  // page's value.
  EXPECT_FLOAT_EQ(p.footpod->instantSpeed, 3.0f);
  EXPECT_FALSE(pod.add({9, 0, 0, 0, 0, 0, 0, 0}, 4.0, p));  // no such page
}

}  // namespace
}  // namespace platform::test
