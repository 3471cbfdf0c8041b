#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/foundation/clock.h"
#include "platform/foundation/run_loop.h"
#include "src/database/classic/vx_classic_migration_settings.h"
#include "src/database/objects/vx_database_sensor_hardware_info.h"
#include "src/database/traces/vx_database_series_infos.h"
#include "src/framework/appsettings/vx_shared_settings.h"
#include "src/framework/settings/vx_settings.h"
#include "src/metrics/heartrate/vx_heart_rate_module.h"
#include "src/network/objects/session.h"
#include "tests/src/session/session_fixture.h"
#include "tests/support/fake_sensor.h"

namespace kv::test {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

class FakeSensorModule : public VXSensorModuleInterface {
 public:
  std::shared_ptr<VXSensor> wahooListenerHeartrateSensor() const override { return wahoo; }
  std::shared_ptr<VXSensor> kestravonListenerHeartrateSensor() const override { return jack; }
  std::shared_ptr<VXSensor> wahoo, jack;
};

// The session module, the user module and the heart-rate module in one framework on the
// virtual clock; the session starts on a whole second, so the duration ticks every second.
class HeartRateModuleTest : public SessionModuleTest {
 public:
  void TearDown() override {
    SessionModuleTest::TearDown();
    heartRate.reset();
    VXSettings::clearAll();
  }
  void extraModules(const std::shared_ptr<VXFramework>& fw) override {
    heartRate = std::make_shared<VXHeartRateModule>();
    heartRate->setFramework(fw);
    heartRate->setSessionModule(module);
    heartRate->userModule = users;
    heartRate->sensorModule = sensors;
  }
  VXFramework::ModuleList modules() override { return {users, module, heartRate}; }

  std::shared_ptr<VXDatabaseHeartRateInfo> info() {
    return module->currentSession() ? module->currentSession()->heartRateInfo() : nullptr;
  }
  // Moves the clock to `seconds` after the session's start, then the strap reads `bpm`.
  void readAt(double seconds, float bpm) {
    clock.advance(startTime + seconds - clock->now());
    strap.read(bpm);
  }
  std::vector<std::string> spoken() {
    std::vector<std::string> texts;
    for (const auto& v : voice)
      texts.push_back(v);
    voice.clear();
    return texts;
  }
  void recordVoice() {
    tokens.push_back(platform::NotificationCenter::defaultCenter().addObserver(
        "kNotifyVoiceFeedbackTextWithObject", nullptr, [this](const platform::Notification& n) {
          voice.push_back(notifications::userObject(n).stringValue());
        }));
  }

  double startTime = clock->now();
  FakeHeartRateSensor strap;
  std::shared_ptr<FakeSensorModule> sensors = std::make_shared<FakeSensorModule>();
  std::shared_ptr<VXHeartRateModule> heartRate;
  std::vector<std::string> voice;
  std::vector<platform::ObserverToken> tokens;
};

TEST_F(HeartRateModuleTest, OnlyPlausibleReadingsEnterTheShortTermAverage) {
  struct Case {
    float bpm;
    std::int32_t current;
  };
  for (const Case& c : std::vector<Case>{{30, 0},
                                         {31, 31},
                                         {239, 239},
                                         {239.9f, 239},
                                         {240, 0},
                                         {-60, 0},
                                         {kNaN, 0},
                                         {kInf, 0},
                                         {-kInf, 0},
                                         {3e9f, 0}}) {
    // A fresh window for each reading.
    clock.advance(6);
    strap.read(c.bpm);
    EXPECT_EQ(heartRate->currentHeartrate(), c.current) << c.bpm;
  }
}

TEST_F(HeartRateModuleTest, CurrentHeartRateIsTheMeanOfTheLastFiveSeconds) {
  strap.read(120);
  clock.advance(1);
  strap.read(130);
  EXPECT_EQ(heartRate->currentHeartrate(), 125);
  clock.advance(4);
  strap.read(121);  // 120 is exactly 5 s old: it still counts
  EXPECT_EQ(heartRate->currentHeartrate(), (120 + 130 + 121) / 3);
  clock.advance(0.5);
  strap.read(122);
  EXPECT_EQ(heartRate->currentHeartrate(), (130 + 121 + 122) / 3);
  clock.advance(1);
  strap.read(250);  // dropped, but the window moves on
  EXPECT_EQ(heartRate->currentHeartrate(), 121);
  clock.advance(5);
  strap.read(30);
  EXPECT_EQ(heartRate->currentHeartrate(), 0);
}

// A replay dates its session by its track, and holds that date while a session left open waits
// to be resumed: the points carry the session's own dates, while the current heart rate spans
// the last five seconds as they pass, whatever the recording's date does.
TEST_F(HeartRateModuleTest, ADatedRecordingKeepsItsOwnTimesAndTheLiveAverage) {
  const double track = 1600000000.0;
  platform::RecordingClock::holdDate(track);
  strap.read(100);
  clock.advance(3);
  strap.read(140);
  clock.advance(3);
  strap.read(150);
  EXPECT_EQ(heartRate->currentHeartrate(), 145);  // 100 is six seconds old

  platform::RecordingClock::setDate(platform::RecordingClock::now());
  start();
  clock.advance(5);
  strap.read(160);
  const auto points = info()->heartRates();
  ASSERT_EQ(points.size(), 1u);
  EXPECT_EQ(points[0]->unixTimestamp(),
            static_cast<std::int64_t>(std::llround((track + 5) * 1000)));
  platform::RecordingClock::reset();
}

TEST_F(HeartRateModuleTest, AnnouncesEveryReadingLaterOnTheMainQueue) {
  std::vector<std::int64_t> posted;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      kNotifyHeartrateNewData, nullptr, [&](const platform::Notification& n) {
        posted.push_back(notifications::userObject(n).integerValue());
      });
  strap.read(140);
  strap.read(20);
  EXPECT_TRUE(posted.empty());
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(posted, (std::vector<std::int64_t>{140, 140}));
}

TEST_F(HeartRateModuleTest, LosingTheActiveSensorClearsTheCurrentHeartRate) {
  FakeHeartRateSensor other;
  strap.setStatus(VXSensorStatusConnected);
  EXPECT_TRUE(heartRate->isSensorConnected());
  strap.read(150);
  other.setStatus(0);  // not the active sensor
  EXPECT_EQ(heartRate->currentHeartrate(), 150);
  strap.setStatus(1);
  EXPECT_EQ(heartRate->currentHeartrate(), 0);
  EXPECT_FALSE(heartRate->isSensorConnected());
}

TEST_F(HeartRateModuleTest, TimeWeightedAverageLeavesOutTimeWithoutHeartRate) {
  start();
  readAt(5, 120);  // first point, weighted with the 5 s since the start
  ASSERT_EQ(info()->heartRatesCount(), 1u);
  EXPECT_FLOAT_EQ(heartRate->averageHeartrate(), 120);
  readAt(7, 160);  // 140 now, but less than 5 s after the last point: nothing stored
  EXPECT_EQ(info()->heartRatesCount(), 1u);
  readAt(12.5, 20);  // nothing valid within 5 s: stored as 0
  EXPECT_EQ(heartRate->invalidDuration(), 7000);
  EXPECT_FLOAT_EQ(heartRate->averageHeartrate(), 120);
  readAt(17.5, 140);
  EXPECT_FLOAT_EQ(heartRate->sumHeartrate(), 120 * 5000 + 140 * 5000);
  EXPECT_FLOAT_EQ(heartRate->averageHeartrate(), 130);
  EXPECT_EQ(heartRate->prevDisplayAvgHeartrateDuration(), 17000);
  EXPECT_FLOAT_EQ(info()->avgHeartRate(), 130);
  EXPECT_EQ(info()->maxHeartRate(), 140);  // 140 at 7 s was never stored
  const auto points = info()->heartRates();
  ASSERT_EQ(points.size(), 3u);
  EXPECT_EQ(points[1]->heartRate(), 0);
  EXPECT_EQ(points[2]->sessionDuration(), 17000);
  EXPECT_FLOAT_EQ(points[2]->signalStrength(), 0.9f);
  EXPECT_EQ(points[2]->unixTimestamp(),
            static_cast<std::int64_t>(std::llround((startTime + 17.5) * 1000)));
}

TEST_F(HeartRateModuleTest, ZonesAreCopiedIntoTheSessionAtItsStart) {
  const VXHeartRateZones zones{100, 120, 140, 160, 180, 200};
  user->setHeartRateZones(zones);
  start();
  EXPECT_EQ(heartRate->zones(), zones);
  EXPECT_EQ(info()->heartRateZoneBegin(), 100);
  EXPECT_EQ(info()->heartRateZone34(), 160);
  EXPECT_EQ(info()->heartRateZoneEnd(), 200);
  for (const auto& [bpm, zone] : std::vector<std::pair<std::int32_t, std::int32_t>>{
           {99, -1}, {100, 1}, {120, 1}, {121, 2}, {180, 4}, {200, 5}, {201, -1}})
    EXPECT_EQ(VXHeartRateModule::zoneForHeartRate(bpm, zones), zone) << bpm;
  // A new user's zones replace them; without a user they are all 0.
  heartRate->onUserLogin(nullptr);
  EXPECT_EQ(heartRate->zones(), VXHeartRateZones{});
}

TEST_F(HeartRateModuleTest, ZoneCueNeedsBothSettingsAndMoreThanTenSeconds) {
  recordVoice();
  user->setHeartRateZones({100, 120, 140, 160, 180, 200});
  VXSettings::settings()->set(settings::vfbEnabled, true);
  start();
  readAt(1, 130);  // the zone events are off by default
  EXPECT_TRUE(spoken().empty());
  VXSettings::settings()->set(settings::vfbSayHeartrateZoneEvents, true);
  readAt(6, 130);
  EXPECT_EQ(spoken(), (std::vector<std::string>{"heartrateZone 2"}));
  readAt(12, 150);  // zone 3 after 6 s: not yet
  EXPECT_TRUE(spoken().empty());
  readAt(17, 150);  // 11 s after the last cue
  EXPECT_EQ(spoken(), (std::vector<std::string>{"heartrateZone 3"}));
  VXSettings::settings()->set(VXSettingsKey<bool>{"vfbShortFeedbackEnabled"}, true);
  readAt(30, 90);  // below every zone: nothing
  EXPECT_TRUE(spoken().empty());
  readAt(36, 190);
  EXPECT_EQ(spoken(), (std::vector<std::string>{"zone 5"}));
  VXSettings::settings()->set(settings::vfbEnabled, false);
  readAt(50, 130);
  EXPECT_TRUE(spoken().empty());
}

TEST_F(HeartRateModuleTest, SessionWithoutValidHeartRateHasNoAverageOrMaximum) {
  start();
  readAt(5, 140);
  readAt(10, 150);
  module->stopSession();
  EXPECT_FLOAT_EQ(heartRate->averageHeartrate(), 0);  // the reset clears the average too
  // The next session only ever stores 0: it must not show the last session's 145.
  start();
  startTime = clock->now();
  readAt(5, 10);
  readAt(10, 250);
  EXPECT_EQ(info()->maxHeartRate(), -1);
  EXPECT_FLOAT_EQ(info()->avgHeartRate(), -1);
  EXPECT_EQ(heartRate->invalidDuration(), 10000);
}

TEST_F(HeartRateModuleTest, StopStoresAFinalPointAndMovesThePointsToTheTraceFile) {
  auto strapInfo = std::make_shared<VXSensorHardwareInfo>();
  strapInfo->setVendor("kestravon labs");
  strapInfo->setName("Polar H7 1234AB");
  strap.sensor->setHardwareInfo(strapInfo);
  sensors->wahoo = strap.sensor;
  start();
  const auto session = module->currentSession();
  readAt(5, 140);
  clock.advance(3);
  module->stopSession();
  auto stored = session->heartRateInfo();
  EXPECT_EQ(stored->heartRatesCount(), 0u);
  ASSERT_EQ(stored->heartRateTraceCount(), 2u);
  EXPECT_FLOAT_EQ(stored->avgHeartRate(), 140);
  ASSERT_TRUE(stored->sensorHardwareInfo());
  EXPECT_EQ(stored->sensorHardwareInfo()->vendor(), "Kestravon labs");
  EXPECT_EQ(stored->sensorHardwareInfo()->name(), "Polar H7");
  // The audio-jack receiver's hardware wins when both have one.
  auto jackInfo = std::make_shared<VXSensorHardwareInfo>();
  jackInfo->setName("dongle");
  sensors->jack = std::make_shared<VXSensor>();
  sensors->jack->setHardwareInfo(jackInfo);
  start();
  const auto second = module->currentSession();
  module->stopSession();  // no point stored: none is added at the stop
  EXPECT_EQ(second->heartRateInfo()->heartRateTraceCount(), 0u);
  EXPECT_EQ(second->heartRateInfo()->sensorHardwareInfo()->name(), "dongle");
}

TEST_F(HeartRateModuleTest, ResumeAfterRestartContinuesFromTheStoredPoints) {
  start();
  readAt(5, 150);
  readAt(10.5, 20);   // the 150 has left the window: stored as 0
  readAt(15.5, 130);  // average (150 * 5 + 130 * 5) / 10 = 140, maximum 150
  const std::string id = module->currentSession()->objectId();
  clock.advance(2);
  shutdownFramework();
  startFramework();
  ASSERT_EQ(module->currentState(), VXSessionModuleStateOldSessionStillActive);
  EXPECT_EQ(heartRate->maxHeartrate(), 0);  // start-up cleared the restored values
  module->resumeOldSessionAddPauseAsDuration(false);
  EXPECT_EQ(heartRate->maxHeartrate(), 150);
  EXPECT_FLOAT_EQ(heartRate->sumHeartrate(), 150 * 5000 + 130 * 5000);
  EXPECT_EQ(heartRate->invalidDuration(), 5000);
  EXPECT_EQ(heartRate->prevDisplayAvgHeartrateDuration(), 15000);
  EXPECT_FLOAT_EQ(heartRate->averageHeartrate(), 140);
  ASSERT_TRUE(heartRate->lastSavedHeartRateTimestamp());
  EXPECT_DOUBLE_EQ(heartRate->lastSavedHeartRateTimestamp()->secondsSince1970, startTime + 15.5);
  // The next point is weighted with the time since the last stored one only, and a lower
  // heart rate leaves the session's maximum.
  const std::int32_t duration = module->currentSession()->duration();
  clock.advance(5);
  strap.read(110);
  ASSERT_EQ(info()->heartRatesCount(), 4u);
  const float expected =
      (150.0f * 5000 + 130.0f * 5000 + 110.0f * static_cast<float>(duration + 5000 - 15000)) /
      static_cast<float>(duration + 5000 - 5000);
  EXPECT_FLOAT_EQ(heartRate->averageHeartrate(), expected);
  EXPECT_EQ(info()->maxHeartRate(), 150);
  EXPECT_FLOAT_EQ(info()->avgHeartRate(), std::round(expected));
  EXPECT_EQ(module->currentSession()->objectId(), id);
}

TEST_F(HeartRateModuleTest, TransformerTakesAverageAndMaximumFromTheServer) {
  start();
  const auto session = module->currentSession();
  VXNetworkSession network;
  heartRate->writeAdditionalInfoFromNetworkObject(network, session);  // nothing to take
  network.heartRateTraceData = VXNetworkHeartRateTraceData();
  network.heartRateTraceData->avg = 133.5f;
  network.heartRateTraceData->max = 171.9f;
  heartRate->writeAdditionalInfoFromNetworkObject(network, session);
  EXPECT_FLOAT_EQ(session->heartRateInfo()->avgHeartRate(), 133.5f);
  EXPECT_EQ(session->heartRateInfo()->maxHeartRate(), 171);
  for (float bad : {kNaN, kInf, 1e20f}) {
    network.heartRateTraceData->max = bad;
    heartRate->writeAdditionalInfoFromNetworkObject(network, session);
    EXPECT_EQ(session->heartRateInfo()->maxHeartRate(), 171) << bad;
  }
}

TEST_F(HeartRateModuleTest, ZonesFollowTheUserAndAreStoredWithThem) {
  user->setMaxHeartRate(190);
  user->setRestingHeartRate(60);
  const VXHeartRateZones expected{125, 138, 151, 164, 177, 190};
  EXPECT_EQ(heartRate->updateHeartRateZonesForCurrentUser(), expected);
  EXPECT_EQ(heartRate->zones(), expected);
  EXPECT_EQ(found(VXDatabaseUser::findByObjectId(user->objectId()))->heartRateZones(), expected);
  // A user change brings that user's zones; a logout clears them.
  users->changeCurrentUserTo(nullptr);
  EXPECT_EQ(heartRate->zones(), VXHeartRateZones{});
  users->changeCurrentUserTo(user);
  EXPECT_EQ(heartRate->zones(), expected);
}

TEST_F(HeartRateModuleTest, UploadCarriesTheTraceWithAverageAndMaximum) {
  start();
  const auto session = module->currentSession();
  readAt(5, 140);
  readAt(10.5, 160);
  clock.advance(3);
  VXNetworkSession live;
  VXSessionTransformationOptions options;
  options.heartRateRange = {0, 10};
  heartRate->writeDatabaseObject(session, live, options);
  ASSERT_TRUE(live.heartRateTraceData);
  EXPECT_EQ(live.heartRateTraceData->traceCount, 2);
  module->stopSession();
  VXNetworkSession upload;
  heartRate->writeDatabaseObject(session, upload);
  ASSERT_TRUE(upload.heartRateTraceData);
  EXPECT_EQ(upload.heartRateTraceData->traceCount, 3);
  EXPECT_FLOAT_EQ(*upload.heartRateTraceData->max, 160);
  EXPECT_FLOAT_EQ(*upload.heartRateTraceData->avg,
                  std::round((140.0f * 5000 + 160.0f * 8000) / 13000));
}

}  // namespace
}  // namespace kv::test
