/*
 * Plays a recorded run over an artificial ridge through the GPS module and the elevation, grade,
 * heart-rate, calorie and hydration modules, then checks what the session stored. Positions come
 * from a GPX file, heights from tiles served by a local server double, and heart rates from a fake
 * strap, all while a virtual clock is advanced by hand. Expected values are recomputed from the
 * same track and the ridge formula. Tiles must be loaded before the session starts, and the
 * session must be stopped before its totals are read.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "platform/foundation/operation_queue.h"
#include "platform/location/gpx.h"
#include "platform/location/location_gpx.h"
#include "src/database/classic/vx_classic_migration_settings.h"
#include "src/database/traces/vx_database_series_infos.h"
#include "src/framework/appsettings/vx_shared_settings.h"
#include "src/framework/settings/vx_settings.h"
#include "src/metrics/calories/vx_calories_calculation.h"
#include "src/metrics/calories/vx_calories_module.h"
#include "src/metrics/elevation/vx_elevation_module.h"
#include "src/metrics/elevation/vx_elevation_tile_service.h"
#include "src/metrics/grade/vx_grade_module.h"
#include "src/metrics/heartrate/vx_heart_rate_module.h"
#include "src/metrics/hydration/vx_hydration_calculation.h"
#include "src/metrics/hydration/vx_hydration_module.h"
#include "src/session/zones/vx_session_statistic.h"
#include "tests/src/session/gps_fixture.h"
#include "tests/support/elevation_tile_maker.h"
#include "tests/support/fake_sensor.h"
#include "tests/support/server_double.h"
#include "tests/support/temp_dir.h"

namespace kv::test {
namespace {

// The terrain of the fixture: a ridge along grid row 57000 (47.5° N), 10 m a row to either side.
constexpr int kRidgeRow = 57000;
// The column is ignored, so the ridge runs east to west: row 57000 is 520 m high, rows 56998 and
// 57002 are 500 m. ridgeHeightAt() is the continuous form for expected values, and the two must
// change together.
int ridgeHeight(int, int gy) {
  return 520 - 10 * std::abs(gy - kRidgeRow);
}
double ridgeHeightAt(double latitude) {
  const double gy = latitude * kElevationTileSamples * kElevationTilesPerDegree;
  return 520 - 10 * std::fabs(gy - kRidgeRow);
}

// A run over the ridge from a GPX file through the GPS module and every metric module on the
// virtual clock, with terrain tiles from the tile service double and a heart-rate strap.
class SessionMetricsGpxTest : public GpsModuleTest {
 public:
  void SetUp() override {
    // A tile database left by an earlier run could answer lookups without a download and upset the
    // exact request counts in the test.
    std::filesystem::remove(VXElevationTileManager::databasePath());
    VXSettings::settings()->set(settings::elevationTileServiceBaseURL,
                                std::optional<std::string>(server.baseUrl()));
    VXSettings::settings()->set(settings::maxValidGpsVerticalAccuracy, 160);
    VXSettings::settings()->set(settings::elevationServiceCanyonThreshold, 5.0f);
    server.on("GET", "/srtm3/*", [](const RecordedRequest& request) {
      int x = 0, y = 0;
      std::sscanf(request.path.c_str(), "/srtm3/%d/%d", &x, &y);
      Reply reply = Reply::bytes(makeElevationTile(x, y, ridgeHeight));
      reply.header(kVXElevationTileMarkerHeader, kVXElevationTileMarkerValue);
      return reply;
    });
    platform::LocationServices::shared().reset();
    GpsModuleTest::SetUp();
    user->setWeightInKg(70.0f);
    user->setGenderIsMale(true);
    user->setHeartRateZones({100, 120, 140, 160, 180, 200});
  }
  void TearDown() override {
    // Downloads still under way use the tile manager and the server double, so the queue is
    // emptied first. This also has to precede elevationModule.reset(), because tiles()
    // dereferences that pointer.
    tiles()->downloadQueue()->cancelAllOperations();
    tiles()->downloadQueue()->waitUntilAllOperationsAreFinished();
    GpsModuleTest::TearDown();
    elevationModule.reset();
    grade.reset();
    heartRate.reset();
    calories.reset();
    hydration.reset();
    VXSettings::clearAll();
  }
  void extraModules(const std::shared_ptr<VXFramework>& fw) override {
    GpsModuleTest::extraModules(fw);
    elevationModule = std::make_shared<VXElevationModule>();
    grade = std::make_shared<VXGradeModule>();
    heartRate = std::make_shared<VXHeartRateModule>();
    calories = std::make_shared<VXCaloriesModule>();
    hydration = std::make_shared<VXHydrationModule>();
    // The elevation module gets the framework but no session module; the GPS module holds it
    // instead. The other four get both in the loop below, and hydration also needs the calories
    // module, since fluid loss is worked out from calories.
    elevationModule->setFramework(fw);
    for (const std::shared_ptr<VXSessionAwareObject>& m :
         std::initializer_list<std::shared_ptr<VXSessionAwareObject>>{grade, heartRate, calories,
                                                                      hydration}) {
      m->setFramework(fw);
      m->setSessionModule(module);
    }
    gps->elevationModule = elevationModule;
    heartRate->userModule = users;
    calories->userModule = users;
    hydration->caloriesModule = calories;
  }
  VXFramework::ModuleList modules() override {
    auto list = GpsModuleTest::modules();
    list.insert(list.end(), {elevationModule, grade, heartRate, calories, hydration});
    return list;
  }
  const std::shared_ptr<VXElevationTileManager>& tiles() { return elevationModule->tileManager(); }
  // Takes an offset from the session start, not a step, so rounding does not add up over the 150
  // calls in the loop. startTime must be set first.
  void runTo(double offset) { clock.advance(startTime + offset - clock->now()); }

  ServerDouble server;
  FakeHeartRateSensor strap;
  std::shared_ptr<VXElevationModule> elevationModule;
  std::shared_ptr<VXGradeModule> grade;
  std::shared_ptr<VXHeartRateModule> heartRate;
  std::shared_ptr<VXCaloriesModule> calories;
  std::shared_ptr<VXHydrationModule> hydration;
  double startTime = 0;
};

TEST_F(SessionMetricsGpxTest, RidgeRunGetsElevationGradeHeartRateCaloriesAndHydration) {
  const auto path = testDataDir() / "metrics" / "ridge_run.gpx";
  auto track = platform::readGpxFile(path);
  ASSERT_TRUE(track) << track.error().localizedDescription();
  auto source = platform::GpxLocationSource::open(path);
  ASSERT_TRUE(source);
  platform::LocationServices::shared().setSource(*source);
  VXSettings::settings()->set(settings::vfbEnabled, true);
  VXSettings::settings()->set(settings::vfbSayHeartrateZoneEvents, true);
  std::vector<std::string> spoken;
  std::vector<double> grades, rates;
  std::vector<platform::ObserverToken> tokens;
  tokens.push_back(platform::NotificationCenter::defaultCenter().addObserver(
      "kNotifyVoiceFeedbackTextWithObject", nullptr, [&](const platform::Notification& n) {
        spoken.push_back(notifications::userObject(n).stringValue());
      }));

  // The neighbourhood of the start comes from the tile service before the run.
  const auto first = track->points.front();
  // Waiting for the queue here means the first fix already finds its heights. Nine requests are
  // the 3 × 3 block of tiles around the starting point.
  tiles()->ensureTilesAreAvailableForLatitude(first.coordinate.latitude,
                                              first.coordinate.longitude);
  tiles()->downloadQueue()->waitUntilAllOperationsAreFinished();
  ASSERT_EQ(server.requestCount(), 9u);
  EXPECT_EQ(server.requests().front().path, "/srtm3/330/1424");

  startTime = clock->now();
  start();
  auto session = module->currentSession();
  session->additionInfo()->setTemperature(platform::Value(20));
  session->additionInfo()->setHumidityInPercent(platform::Value(50));
  // The strap reads every second, half a second after the clock's tick: 120 for a minute, 150
  // for the next, then nothing it can measure for 20 s and 130 to the end. In between, values
  // no strap can measure.
  for (int second = 0; second < 150; ++second) {
    // Reading half a second off the tick avoids a tie between a strap value and the clock's own
    // work for that second, so the order of the two is fixed.
    runTo(second + 0.5);
    const float bpm = second < 60 ? 120.0f : second < 120 ? 150.0f : second < 140 ? 0.0f : 130.0f;
    strap.read(bpm);
    if (second == 30) {
      for (float bad : {std::numeric_limits<float>::quiet_NaN(), -5.0f, 1e9f,
                        std::numeric_limits<float>::infinity()}) {
        // An unusable reading must leave the current rate at the last good one, neither clearing
        // it nor replacing it.
        strap.read(bad);
        EXPECT_EQ(heartRate->currentHeartrate(), 120);
      }
    }
    if (second == 60 || second == 140)
      grades.push_back(grade->currentGrade());
    if (second == 70 || second == 149)
      rates.push_back(grade->currentRateOfClimb());
  }
  runTo(150);
  module->stopSession();

  // Elevations: the tile heights under the stored fixes, smoothed over five values.
  auto info = session->locationInfo();
  ASSERT_TRUE(info->elevationTrace());
  auto samples = info->elevationTrace()->elevations();
  ASSERT_TRUE(samples);
  auto locations = info->locationTrace()->locations();
  ASSERT_TRUE(locations);
  ASSERT_GE(samples->size(), track->points.size());
  // Rebuilds the smoothing as a trailing mean over the current height and up to four before it.
  // The first sample is its own height and the second a mean of two, so on a steady climb the full
  // window lags two samples behind the terrain.
  std::deque<double> window;
  double highest = 0, last = 0;
  for (std::size_t i = 0; i < track->points.size(); ++i) {
    // The expected height goes through float as well. Near 47.5° neighbouring floats are about
    // 3.8e-6° apart, and a degree is 1200 rows of 10 m, so rounding shifts a height by up to about
    // 0.02 m, within the tolerance of 0.05.
    window.push_back(ridgeHeightAt(static_cast<float>(track->points[i].coordinate.latitude)));
    if (window.size() > 5)
      window.pop_front();
    double mean = 0;
    for (double h : window)
      mean += h;
    mean /= static_cast<double>(window.size());
    SCOPED_TRACE(i);
    EXPECT_NEAR((*samples)[i]->elevation(), mean, 0.05);
    EXPECT_EQ((*samples)[i]->sourceType(), VXElevationSourceTypeTileService);
    EXPECT_NEAR((*locations)[i]->elevation(), mean, 0.05);
    highest = std::max(highest, mean);
    last = mean;
  }
  // The run starts at 500 m, and its peak is the highest smoothed value, which the averaging keeps
  // below the 520 m of the ridge line. Gain and loss are therefore measured against that mean.
  EXPECT_NEAR(info->elevationGain(), highest - 500, 0.1);
  EXPECT_NEAR(info->elevationLoss(), highest - last, 0.5);
  // Grade: the slope of the ridge's sides, up at 60 s and down at 140 s.
  const double slope = std::atan(10.0 * 1200 /
                                 track->points[0].distanceFromLocation(
                                     platform::Location({track->points[0].coordinate.latitude + 1.0,
                                                         track->points[0].coordinate.longitude}))) *
                       180 / std::numbers::pi;
  ASSERT_EQ(grades.size(), 2u);
  EXPECT_NEAR(grades[0], slope, 0.1);
  EXPECT_NEAR(grades[1], -slope, 0.1);
  ASSERT_EQ(rates.size(), 2u);
  EXPECT_GT(rates[0], 0);
  EXPECT_LT(rates[1], 0);
  // Moving north, the tiles one row further were fetched too, each once.
  tiles()->downloadQueue()->waitUntilAllOperationsAreFinished();
  // Three new tiles on top of the first nine make 12. A higher count would mean that a tile
  // already held was requested again.
  EXPECT_EQ(server.requestCount(), 12u);
  EXPECT_EQ(server.requestsTo("/srtm3/330/1426").size(), 1u);

  // Heart rate: points every 5 s weighted with the time since the one before; the 15 s at 0
  // leave the average.
  auto hr = session->heartRateInfo();
  EXPECT_EQ(hr->maxHeartRate(), 150);
  // The weights add up to 55 + 5 + 60 + 15 = 135 s, the run of 150 s less the 15 s at 0. The sum
  // is 18175000, which divided by 135000 gives 134.6 and rounds to 135; dividing by the full 150 s
  // would give 121.
  const double sum = 120.0 * 55000 + 125.0 * 5000 + 150.0 * 60000 + 130.0 * 15000;
  EXPECT_FLOAT_EQ(hr->avgHeartRate(), std::round(sum / 135000));
  EXPECT_EQ(hr->heartRateZoneBegin(), 100);
  EXPECT_EQ(hr->heartRateZoneEnd(), 200);
  EXPECT_EQ(hr->heartRateTraceCount(), 31u);  // every 5 s from 0.5 s, and one at the stop
  VXSessionStatistic statistic(session);
  const auto zones = statistic.statisticForHeartrate();
  ASSERT_EQ(zones.size(), 6u);
  EXPECT_EQ(zones[0].durationInZone, 0);
  // The values 120, 125 and 130 carry 75 s of the average's weight, yet their zone shows 90 s.
  // Together with the 60 s at 150 the zones cover the whole run, so the 15 s left out of the
  // average do count here.
  EXPECT_EQ(zones[1].durationInZone, 90000);
  EXPECT_EQ(zones[2].durationInZone, 60000);
  EXPECT_EQ(zones[5].durationInZone, 0);
  EXPECT_EQ(spoken, (std::vector<std::string>{"heartrateZone 1", "heartrateZone 2",
                                              "heartrateZone 3", "heartrateZone 2"}));

  // Calories from the average speed, the fluid loss from them and the weather.
  EXPECT_EQ(session->duration(), 150000);
  // Recomputed from the session's own distance over 150 s with the weight of 70 from SetUp(). The
  // check against 20 below rules out that both sides agree on a trivial value such as 0.
  const float kcal = VXCaloriesCalculation::caloriesForAvgSpeedInMeterPerSeconds(
      session->distance() / 150, 150, 70, 1, true);
  EXPECT_EQ(session->calories(), VXCaloriesCalculation::roundedCalories(kcal));
  EXPECT_GT(session->calories(), 20);
  // The inputs are the rounded calories stored in the session, the temperature and humidity set
  // after the start, and the highest smoothed elevation, so a change in the elevation smoothing
  // can also reach this result.
  EXPECT_NEAR(session->dehydration().doubleValue(),
              *VXHydrationCalculation::dehydrationForSportType(1, session->calories(), 150000, 20,
                                                               50, highest),
              1e-9);
}

}  // namespace
}  // namespace kv::test
