/*
 * Drives the accuracy classifier, the plausibility checks, the hybrid speed and the speed
 * calculator directly, then feeds a running module through a fake wheel sensor. Positions and
 * times are fixed, so the expected speeds can be worked out by hand as metres over seconds. While
 * the wheel sensor is connected its readings take the place of GPS data, and the session collects
 * the outcome as distance and speed samples. Settings outlive a single test object, so they are
 * cleared after each test.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "src/framework/settings/vx_settings.h"
#include "src/session/vx_gps_accuracy_controller.h"
#include "src/session/vx_gps_notifications.h"
#include "src/session/vx_session_settings.h"
#include "src/session/vx_speed_calculator.h"
#include "src/session/vx_speed_plausibility_check.h"
#include "tests/src/session/gps_fixture.h"
#include "tests/support/fake_sensor.h"

namespace kv::test {
namespace {

using Names = std::vector<std::string>;

class SpeedAndDistanceTest : public GpsModuleTest {
 public:
  // Without the clearing, a good accuracy of 40 or the enabled auto pause would leak into the
  // tests that run next.
  void TearDown() override {
    VXSettings::clearAll();
    GpsModuleTest::TearDown();
  }
};

TEST_F(SpeedAndDistanceTest, AccuracyClasses) {
  struct Case {
    float accuracy;
    std::uint64_t cls;
  };
  VXGPSAccuracyController controller;
  // The upper limits 20, 50 and 80 are exclusive and 163 is inclusive: 20.0 already falls into
  // class 50, while 163.0 stays in 163. Zero, negative and NaN accuracies count as the worst
  // class, 16000. The repeated 10 resets the class to 20 between invalid values, so each of them
  // has to cause the change itself instead of inheriting 16000 from the row before.
  for (const Case& c : std::vector<Case>{{19.9f, 20},
                                         {20.0f, 50},
                                         {49.9f, 50},
                                         {50.0f, 80},
                                         {79.9f, 80},
                                         {80.0f, 163},
                                         {163.0f, 163},
                                         {163.1f, 16000},
                                         {10, 20},
                                         {-1, 16000},
                                         {10, 20},
                                         {0, 16000},
                                         {std::numeric_limits<float>::quiet_NaN(), 16000}}) {
    controller.updateAccuracyState(c.accuracy);
    EXPECT_EQ(controller.currentAccuracy(), c.cls) << c.accuracy;
  }
  // A changed class is posted once.
  auto owned = std::make_shared<VXGPSAccuracyController>();
  // 30 and 31 both fall into class 50, so the second update changes nothing and must not post
  // again.
  Names posted;
  auto tokens = record(posted, {kNotifyGPSAccuracyChanged});
  owned->updateAccuracyState(30);
  owned->updateAccuracyState(31);
  EXPECT_EQ(posted.size(), 1u);
  // With a good accuracy of 40 the class 80 never occurs.
  VXSettings::settings()->set(settings::goodGPSAccuracy, 40);
  // The setting is read by a controller that already exists. 45 is above the new limit of 40 but
  // still below 50, and 55, which would have been class 80 before, now goes straight to 163.
  owned->updateAccuracyState(45);
  EXPECT_EQ(owned->currentAccuracy(), 50u);
  owned->updateAccuracyState(55);
  EXPECT_EQ(owned->currentAccuracy(), 163u);
}

TEST_F(SpeedAndDistanceTest, AccuracyFollowsTheGpsNotifications) {
  start();
  gps->processLocation(fix(0, 12));
  EXPECT_EQ(gps->currentGPSAccuracy(), 20u);
  // The wall clock moves on by the same 2 seconds that separate the two fixes.
  clock->setWallTime(clock->now() + 2);
  gps->processLocation(fix(2, 200));
  EXPECT_EQ(gps->currentGPSAccuracy(), 16000u);
}

// Builds a fix displaced along the meridian only, at 111250 m per degree of latitude, so the
// distance between two fixes is simply the difference of their north values. A speed of -1 means
// that the platform supplied none.
platform::Location at(double north, double seconds, double speed = -1) {
  return platform::Location({52.5 + north / 111250.0, 13.4}, 0, 5, 5, -1, speed,
                            platform::Date(1700000000.0 + seconds));
}

TEST_F(SpeedAndDistanceTest, PlausibilityChecks) {
  PositionBasedSpeedPlausibilityCheck position;
  GPSSpeedPlausibilityCheck gpsSpeed;
  EXPECT_TRUE(position.checkPlausibility(at(0, 0, 1.0)));
  EXPECT_FLOAT_EQ(position.getSpeed(), 1.0f);
  // 3 m in 1 s is 3 m/s, a gain of 2 m/s within one second, which is too much. The rejected fix
  // does not become the reference: the next one is measured from the start, 4 m in 2 s, which
  // gives the 2 m/s expected below.
  EXPECT_FALSE(position.checkPlausibility(at(3, 1)));
  EXPECT_FALSE(position.isValid());
  EXPECT_TRUE(position.checkPlausibility(at(4, 2)));
  EXPECT_NEAR(position.getSpeed(), 2.0f, 0.01f);
  // The same time: no acceleration; the position check records 0.
  EXPECT_TRUE(position.checkPlausibility(at(6, 2)));
  EXPECT_EQ(position.getSpeed(), 0);
  // After a rejection, a later fix passes as the time grows.
  EXPECT_FALSE(position.checkPlausibility(at(40, 4)));
  // The same place is reached again, but about 35 m spread over 38 s is less than 1 m/s, so the
  // needed acceleration is tiny.
  EXPECT_TRUE(position.checkPlausibility(at(40, 40)));

  EXPECT_TRUE(gpsSpeed.checkPlausibility(at(0, 0, 1.0)));
  EXPECT_FALSE(gpsSpeed.checkPlausibility(at(1, 1)));  // no platform speed
  // From 1.0 m/s, a rise of 2.0 within a second is refused, while the rise of 1.3 to 2.3 on the
  // next line passes.
  EXPECT_FALSE(gpsSpeed.checkPlausibility(at(1, 1, 3.0)));
  EXPECT_TRUE(gpsSpeed.checkPlausibility(at(1, 1, 2.3)));
  EXPECT_TRUE(gpsSpeed.checkPlausibility(at(1, 2, 0.0)));  // slowing down always passes
  // After the reset there is no earlier speed to compare with, so even a leap from 0 to 30 m/s in
  // one second is accepted.
  gpsSpeed.resetValidData();
  EXPECT_TRUE(gpsSpeed.checkPlausibility(at(0, 3, 30.0)));
}

TEST_F(SpeedAndDistanceTest, HybridSpeed) {
  struct Case {
    double metres;
    float gpsSpeed;
    float expected;
  };
  // The fixes are 10 s apart, so the session distance yields 3, 10 and 5 m/s. 3 lies below the
  // lower bound and is used as it is; 10 lies above the upper bound, so the GPS speed of 4 wins; 5
  // lies between the bounds and gives a mix of 4 and 5.
  for (const Case& c : std::vector<Case>{{30, 4.0f, 3.0f}, {100, 4.0f, 4.0f}, {50, 4.0f, 4.3f}}) {
    VXHybridSpeed hybrid;
    hybrid.useDistanceFromSession = true;
    hybrid.lowerBoundSTSpeedOnly = 4.1666669845581055;
    hybrid.upperBoundGPSSpeedOnly = 6.94444465637207;
    VXInternalLocation first{at(0, 0, c.gpsSpeed), 100, 1000};
    VXInternalLocation second{at(0, 10, c.gpsSpeed), 100 + c.metres, 11000};
    EXPECT_FLOAT_EQ(hybrid.speedFromLocation(first), c.gpsSpeed);
    EXPECT_NEAR(hybrid.speedFromLocation(second), c.expected, 0.01) << c.metres;
  }
}

TEST_F(SpeedAndDistanceTest, SlowSpeedsAreLevelledToZero) {
  for (unsigned platform : {0u, 7u}) {
    VXSpeedCalculator calculator(platform);
    std::vector<float> out;
    int second = 0;
    for (float gpsSpeed : {-1.0f, 0.5f, 0.55f, 3.0f, 3.0f, 3.0f}) {
      out.push_back(calculator.speedFromLocation({at(0, second++, gpsSpeed), 0, 0}));
    }
    // The missing speed and 0.5 both come out as zero. The later outputs may approach 3 gradually,
    // so the last one is merely required to exceed 0.5.
    EXPECT_EQ(out[0], 0) << platform;
    EXPECT_EQ(out[1], 0) << platform;
    EXPECT_GT(out.back(), 0.5f) << platform;
  }
}

TEST_F(SpeedAndDistanceTest, WheelSensorTakesSpeedAndDistance) {
  VXSettings::settings()->set(settings::autoPauseSessionUsingSpeedSensor, true);
  FakeSpeedSensor wheel;
  start();
  auto session = module->currentSession();
  wheel.setStatus(VXSensorStatusConnected);
  EXPECT_TRUE(speed->isSpeedSensorConnected());
  // GPS samples and deltas are dropped while the wheel reports.
  speed->newSpeedData(5, VXSpeedSourceTypeGPS, 1);
  distance->newDistanceDelta(5, VXDistanceDeltaTypeGPS);
  EXPECT_EQ(speed->currentSpeed(), 0);
  EXPECT_EQ(session->distance(), 0);
  EXPECT_EQ(session->speedInfo()->speedsCount(), 0u);

  struct Step {
    float rpm;
    std::int64_t revolutions;
    float distance;
    std::uint64_t samples;
    VXSessionModuleState state;
  };
  // Each reading becomes the new reference even when its distance is skipped. After the jump to
  // 72, reading 73 adds one turn of 2.1 m; after the step back to 60, reading 61 again adds one,
  // taking 6.3 to 8.4. Had the reference stayed at 73, that last reading would look like another
  // step back. Skipped readings add no speed sample either, but standstill readings do.
  const std::vector<Step> steps{
      {60, 10, 0, 1, VXSessionModuleStateRunning},     // first reading: speed, no distance
      {60, 12, 4.2f, 2, VXSessionModuleStateRunning},  // 2 revolutions of 2.1 m
      {60, 72, 4.2f, 2, VXSessionModuleStateRunning},  // a jump is skipped
      {60, 73, 6.3f, 3, VXSessionModuleStateRunning},  // counted from the jump
      {60, 60, 6.3f, 3, VXSessionModuleStateRunning},  // backwards is skipped
      {0, 60, 6.3f, 4, VXSessionModuleStatePaused},    // standstill pauses
      {0, 60, 6.3f, 5, VXSessionModuleStatePaused},    // and stays paused
      {30, 61, 8.4f, 6, VXSessionModuleStateRunning},  // turning resumes
  };
  Names posted;
  auto tokens = record(posted, {kNotifySessionWillPause, kNotifySessionWillResume});
  int i = 0;
  for (const auto& s : steps) {
    SCOPED_TRACE(i++);
    wheel.read(s.rpm, s.revolutions);
    EXPECT_NEAR(session->distance(), s.distance, 1e-4);
    EXPECT_EQ(session->speedInfo()->speedsCount(), s.samples);
    EXPECT_EQ(module->currentState(), s.state);
  }
  EXPECT_EQ(posted, (Names{kNotifySessionWillPause, kNotifySessionWillResume}));
  EXPECT_FLOAT_EQ(speed->currentSpeed(), 30 * 2.1f / 60);
  EXPECT_EQ(module->sessionAutoPausedCount(), 0);

  // The way rolled during a user pause does not count.
  module->pauseSessionByTrigger(VXSessionPauseTriggerUser);
  // From 61 to 70 are 9 turns, or 18.9 m, which would show up at once if they were counted.
  wheel.read(60, 70);
  EXPECT_NEAR(session->distance(), 8.4f, 1e-4);
}

TEST_F(SpeedAndDistanceTest, SamplesNeedASession) {
  FakeSpeedSensor wheel;
  wheel.setStatus(VXSensorStatusConnected);
  module->startCountdownWithParameter(parameters(10));
  wheel.read(60, 10);
  wheel.read(60, 12);
  // Speed is worked out during the countdown too, although no session exists to store it: 60 turns
  // a minute of 2.1 m make 2.1 m/s.
  EXPECT_FLOAT_EQ(speed->currentSpeed(), 2.1f);
  EXPECT_EQ(module->currentSession(), nullptr);
  EXPECT_EQ(speed->currentPace(), 1 / 2.1f);
  speed->newSpeedData(0, VXSpeedSourceTypeSpeedSensor, 1);
  // Pace is the reciprocal of speed, so a speed of zero needs its own answer, 0, instead of a
  // division by zero.
  EXPECT_EQ(speed->currentPace(), 0);
}

TEST_F(SpeedAndDistanceTest, DistanceIgnoresGpsOnlyWhileTheSensorIsConnected) {
  FakeSpeedSensor wheel;
  start();
  auto session = module->currentSession();
  Names posted;
  auto tokens = record(posted, {kNotifyDistanceHasChanged});
  // Status 1 is a state other than connected, so the GPS delta still counts.
  wheel.setStatus(1);
  distance->newDistanceDelta(5, VXDistanceDeltaTypeGPS);
  EXPECT_FLOAT_EQ(session->distance(), 5);
  wheel.setStatus(VXSensorStatusConnected);
  distance->newDistanceDelta(5, VXDistanceDeltaTypeGPS);
  distance->newDistanceDelta(4.2f, VXDistanceDeltaTypeWheelSensor);
  distance->newDistanceDelta(std::numeric_limits<float>::quiet_NaN(),
                             VXDistanceDeltaTypeWheelSensor);
  // 5 m from GPS before the connection plus 4.2 m from the wheel; the second GPS delta is dropped
  // and NaN must not spoil the sum. Three posts for two real changes mean that a post alone does
  // not prove that the total moved.
  EXPECT_FLOAT_EQ(session->distance(), 9.2f);
  EXPECT_EQ(posted.size(), 3u);
}

}  // namespace
}  // namespace kv::test
