/*
 * Checks how heights along a route are chosen, smoothed and added up to gain and loss. One test
 * feeds samples straight to the stateful calculator. The others send positions through the
 * elevation module, which takes the height from a stored tile if there is one and otherwise from
 * the GPS altitude. Stored locations pass through a five-value average and an offset that joins
 * GPS to tile heights, while raw fixes just set the current elevation.
 */
#include <gtest/gtest.h>

#include <vector>

#include "src/database/traces/vx_database_trace_points.h"
#include "src/framework/appsettings/vx_shared_settings.h"
#include "src/framework/settings/vx_settings.h"
#include "src/metrics/elevation/vx_elevation_module.h"
#include "src/metrics/elevation/vx_stateful_elevation_calculator.h"
#include "tests/src/database/database_fixture.h"
#include "tests/src/metrics/elevation_tile_fixture.h"

namespace kv::test {
namespace {

// Marks a missing height. It must not enter sums or averages.
constexpr float kNoElevation = -32768.0f;

// With a threshold of 5, small moves do not shift the reference. In the first row 103 is just 3
// above the start, so 94 counts as a loss of 6 from 100, not 9 from 103. In the last row 92 is 4
// above the low of 88 and does not count yet; 95 then brings the full gain of 7.
TEST(StatefulElevationCalculator, CountsOnlyReversalsPastTheThreshold) {
  struct Sample {
    float elevation;
    std::int64_t source;
  };
  struct Case {
    const char* name;
    std::vector<Sample> samples;
    float gain, loss;
  };
  const std::int64_t tile = VXElevationSourceTypeTileService, gps = VXElevationSourceTypeGPS;
  for (const Case& c : std::vector<Case>{
           {"dips within threshold",
            {{100, tile}, {103, tile}, {101, tile}, {99, tile}, {94, tile}},
            0,
            6},
           {"small dip in a climb", {{100, tile}, {106, tile}, {104, tile}, {107, tile}}, 7, 0},
           {"jump of 41 m", {{100, tile}, {141, tile}, {147, tile}}, 6, 0},
           {"jump of 40 m counts", {{100, tile}, {140, tile}}, 40, 0},
           {"alternating sources", {{100, tile}, {120, gps}, {140, tile}, {110, gps}}, 0, 0},
           {"no values ignored", {{100, tile}, {kNoElevation, tile}, {106, tile}}, 6, 0},
           {"descent then climb", {{100, gps}, {90, gps}, {88, gps}, {92, gps}, {95, gps}}, 7, 12},
       }) {
    VXStatefulElevationCalculator calculator;
    calculator.setThreshold(5);
    for (const Sample& s : c.samples)
      calculator.addElevation(s.elevation, s.source);
    EXPECT_FLOAT_EQ(calculator.elevationGain(), c.gain) << c.name;
    EXPECT_FLOAT_EQ(calculator.elevationLoss(), c.loss) << c.name;
  }
  EXPECT_EQ(VXStatefulElevationCalculator::nameForState(2),
            "VXStatefulElevationCalculatorStateLoss");
  EXPECT_EQ(VXStatefulElevationCalculator::nameForState(7), "Unkown State");
}

class ElevationModuleTest : public ElevationTileFixture {
 protected:
  void SetUp() override {
    database.SetUp();
    ElevationTileFixture::SetUp();
    // Accuracies up to and including 160 are accepted; the tests use 161 as the first bad value.
    VXSettings::settings()->set(settings::maxValidGpsVerticalAccuracy, 160);
    VXSettings::settings()->set(settings::elevationServiceCanyonThreshold, 5.0f);
    module = std::make_shared<VXElevationModule>();
    module->setTileManager(manager);
    // Missing tiles are asked for, but these tests never fetch them.
    manager->downloadQueue()->setSuspended(true);
  }
  void TearDown() override {
    // Queued downloads are cancelled before the database goes away.
    manager->downloadQueue()->cancelAllOperations();
    database.TearDown();
  }

  // A stored location at a global tile sample, with a GPS altitude.
  float fixAt(double gx, double gy, double altitude, double verticalAccuracy = 10) {
    auto location = VXDatabaseLocation::createObject();
    location->setLatitude(static_cast<float>(elevationLatitude(gy)));
    location->setLongitude(static_cast<float>(elevationLongitude(gx)));
    location->setGpsVerticalAccuracy(static_cast<float>(verticalAccuracy));
    platform::Location fix(elevationLatitude(gy), elevationLongitude(gx));
    fix.altitude = altitude;
    fix.verticalAccuracy = verticalAccuracy;
    return module->calculateElevationForLocation(*location, fix);
  }

  // The fixture already derives from the tile fixture, so the database setup is held as a member.
  // Google Test leaves TestBody pure virtual, hence the empty override, and the using lines make
  // the protected setup methods callable from outside.
  struct Database : DatabaseTest {
    void TestBody() override {}
    using DatabaseTest::SetUp;
    using DatabaseTest::TearDown;
  } database;
  std::shared_ptr<VXElevationModule> module;
};

// The three tiles are 500, 501 and 502 m high, and the results are running averages: 500, then
// 500.5, then 501. The offset is taken from that average, 501 - 480 = 21, so the next altitude of
// 490 enters the window as 511.
TEST_F(ElevationModuleTest, GpsAltitudeContinuesWhereTheTilesStopped) {
  for (int x : {0, 1, 2})
    storeTile(x, 0, [x](int, int) { return 500 + x; });
  EXPECT_FLOAT_EQ(fixAt(10, 10, 300), 500);
  EXPECT_FLOAT_EQ(fixAt(50, 10, 300), 500.5f);
  EXPECT_FLOAT_EQ(fixAt(90, 10, 300), 501);
  EXPECT_EQ(module->currentElevationSource(), VXElevationSourceTypeTileService);
  // No tile here: the altitude of 480 is shifted by 21 m onto the tile heights.
  EXPECT_FLOAT_EQ(fixAt(400, 10, 480), 501);
  EXPECT_FLOAT_EQ(module->gpsToElevationTileOffset(), 21);
  EXPECT_EQ(module->currentElevationSource(), VXElevationSourceTypeGPS);
  EXPECT_FLOAT_EQ(fixAt(400, 10, 490), (500 + 501 + 502 + 501 + 511) / 5.0f);
  // Neither tile nor a usable altitude: nothing changes.
  EXPECT_EQ(fixAt(400, 10, 490, 0), kNoElevation);
  EXPECT_EQ(fixAt(400, 10, 490, 161), kNoElevation);
  EXPECT_EQ(module->elevationArray().size(), 5u);
}

// With an empty window the marker comes back unchanged. Later it returns the present average
// without being added: (20 + 30 + 40 + 50 + 60) / 5 = 40 both times.
TEST_F(ElevationModuleTest, SmoothingWindow) {
  EXPECT_EQ(module->averagedElevationForElevation(kNoElevation), kNoElevation);
  for (float v : {10.f, 20.f, 30.f, 40.f, 50.f})
    module->averagedElevationForElevation(v);
  EXPECT_FLOAT_EQ(module->averagedElevationForElevation(60), 40);  // 10 has left the window
  EXPECT_FLOAT_EQ(module->averagedElevationForElevation(kNoElevation), 40);
  EXPECT_FALSE(module->isElevationAccuracyGood(0));
  EXPECT_FALSE(module->isElevationAccuracyGood(-3));
  EXPECT_TRUE(module->isElevationAccuracyGood(160));
}

// Raw fixes use neither average nor offset: the 420 is taken as it is despite the earlier 700 from
// the tile. A negative accuracy means the altitude is invalid, so the last elevation stays.
TEST_F(ElevationModuleTest, RawFixesSetTheCurrentElevationOnly) {
  storeTile(0, 0, [](int, int) { return 700; });
  platform::Location onTile(elevationLatitude(5), elevationLongitude(5));
  module->calculateElevationForCLLocation(onTile);
  EXPECT_FLOAT_EQ(module->currentElevation(), 700);
  platform::Location offTile(elevationLatitude(5), elevationLongitude(-500));
  offTile.altitude = 420;
  offTile.verticalAccuracy = -1;
  module->calculateElevationForCLLocation(offTile);
  EXPECT_FLOAT_EQ(module->currentElevation(), 700);
  offTile.verticalAccuracy = 8;
  module->calculateElevationForCLLocation(offTile);
  EXPECT_FLOAT_EQ(module->currentElevation(), 420);
  EXPECT_EQ(module->currentElevationSource(), VXElevationSourceTypeGPS);
  EXPECT_TRUE(module->elevationArray().empty());
}

}  // namespace
}  // namespace kv::test
