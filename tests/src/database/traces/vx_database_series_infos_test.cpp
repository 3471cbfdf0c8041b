#include "src/database/traces/vx_database_series_infos.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/foundation/app_home.h"
#include "platform/foundation/file_manager.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/framework/encoding/md5.h"
#include "tests/src/database/database_fixture.h"

namespace {

const std::string kSession = "x-coredata://ABC/VXCoreDataSession/p42";

class SeriesInfoTest : public kv::test::DatabaseTest {
 protected:
  template <typename Info>
  std::shared_ptr<Info> makeInfo() {
    auto info = Info::createObject();
    EXPECT_NE(info, nullptr);
    info->setSessionObjectId(kSession);
    EXPECT_TRUE(info->save());
    return info;
  }
  static std::shared_ptr<VXDatabaseHeartRate> heartRate(int bpm, int second) {
    auto h = VXDatabaseHeartRate::createObject();
    h->setHeartRate(bpm);
    h->setUnixTimestamp(1400000000000 + second * 1000LL);
    h->setSessionDuration(second * 1000);
    return h;
  }
  static std::shared_ptr<VXDatabaseLocation> location(int i) {
    auto l = VXDatabaseLocation::createObject();
    l->setUnixTimestamp(1000 * i);
    l->setLatitude(48.0f + i * 0.001f);
    l->setLongitude(11.0f);
    l->setGpsHorizontalAccuracy(150.0f);
    l->setSpeedType(2);
    return l;
  }
  static std::string expandedPath(const std::string& path) { return platform::expandTilde(path); }
};

TEST_F(SeriesInfoTest, HeartRatesMoveFromRowsToTheirFile) {
  auto info = makeInfo<VXDatabaseHeartRateInfo>();
  info->addHeartRate(heartRate(120, 0));
  EXPECT_EQ(info->heartRates().size(), 1u);  // read while recording, then extended
  info->addHeartRate(heartRate(150, 5));
  info->addHeartRate(heartRate(140, 10));
  ASSERT_TRUE(info->save());
  ASSERT_EQ(info->heartRates().size(), 3u);
  EXPECT_EQ(info->heartRates()[1]->heartRate(), 150);
  EXPECT_EQ(info->heartRatesCount(), 3u);
  EXPECT_EQ(info->heartRateTrace(), nullptr);

  ASSERT_TRUE(info->writeHeartRateTraceToDisk());
  const std::string path = info->stringValue("heartRateTraceFilePath");
  EXPECT_EQ(path.front(), '~');
  EXPECT_EQ(std::filesystem::path(path).filename().string(),
            MD5Hash(kSession) + "_heartrate_trace.bin");
  EXPECT_EQ(info->heartRateTraceCount(), 3);

  ASSERT_TRUE(info->clearTraceDataFromDatabase());
  EXPECT_EQ(info->heartRatesCount(), 0u);
  EXPECT_TRUE(info->heartRates().empty());
  EXPECT_EQ(info->heartRateTraceCount(), 3);
  auto trace = info->heartRateTrace();
  ASSERT_NE(trace, nullptr);
  auto points = trace->heartRates();
  ASSERT_NE(points, nullptr);
  ASSERT_EQ(points->size(), 3u);
  EXPECT_EQ((*points)[2]->heartRate(), 140);
  EXPECT_EQ((*points)[2]->sessionDuration(), 10000);
  EXPECT_EQ(trace, info->heartRateTrace());  // cached
}

TEST_F(SeriesInfoTest, RowsStayWhenTheirFileWasNotWritten) {
  auto info = makeInfo<VXDatabaseHeartRateInfo>();
  for (int i = 0; i < 4; ++i)
    info->addHeartRate(heartRate(100 + i, i));
  ASSERT_TRUE(info->save());

  // Never written: clearing would lose the only copy.
  platform::Status cleared = info->clearTraceDataFromDatabase();
  ASSERT_FALSE(cleared.ok());
  EXPECT_EQ(cleared.error().code, VXTraceErrorNotOnDisk);
  EXPECT_EQ(info->heartRatesCount(), 4u);

  // The write fails at its last step: reported, nothing stored, rows kept.
  platform::setAtomicWriteRenameHookForTesting([](const std::string&) { return false; });
  platform::Status written = info->writeHeartRateTraceToDisk();
  platform::setAtomicWriteRenameHookForTesting(nullptr);
  EXPECT_FALSE(written.ok());
  EXPECT_TRUE(info->stringValue("heartRateTraceFilePath").empty());
  EXPECT_FALSE(info->clearTraceDataFromDatabase().ok());
  EXPECT_EQ(info->heartRatesCount(), 4u);

  // A file from an earlier write that misses the newest row does not count either.
  ASSERT_TRUE(info->writeHeartRateTraceToDisk());
  info->addHeartRate(heartRate(180, 9));
  EXPECT_FALSE(info->clearTraceDataFromDatabase().ok());
  EXPECT_EQ(info->heartRatesCount(), 5u);

  ASSERT_TRUE(info->writeHeartRateTraceToDisk());
  EXPECT_TRUE(info->clearTraceDataFromDatabase());
  EXPECT_EQ(info->heartRatesCount(), 0u);
  EXPECT_EQ(info->heartRateTraceCount(), 5);
}

TEST_F(SeriesInfoTest, HolderFollowsAReplacedOrDeletedFile) {
  auto info = makeInfo<VXDatabaseSpeedInfo>();
  std::vector<std::shared_ptr<VXTraceSpeed>> first(2), second(3);
  for (auto* list : {&first, &second}) {
    for (size_t i = 0; i < list->size(); ++i) {
      (*list)[i] = VXTraceSpeed::createObject();
      (*list)[i]->setSpeed(static_cast<float>(list->size()));
    }
  }
  ASSERT_TRUE(info->addSpeedTraceData(VXFTraceConverter::dataForSpeedTrace(first), 2));
  auto holder = info->speedTrace();
  ASSERT_NE(holder, nullptr);
  ASSERT_EQ(holder->speeds()->size(), 2u);
  sharedTraceCache().setObject(kSession + "speed", holder);

  // A download replaces the file: the same holder now reads the new one.
  ASSERT_TRUE(info->addSpeedTraceData(VXFTraceConverter::dataForSpeedTrace(second), 3));
  EXPECT_EQ(info->speedTrace(), holder);
  EXPECT_EQ(holder->traceCount(), 3);
  ASSERT_EQ(holder->speeds()->size(), 3u);
  EXPECT_FALSE(sharedTraceCache().objectForKey(kSession + "speed").has_value());
  ASSERT_TRUE(info->speedTraceData().has_value());
  EXPECT_EQ(info->speedTraceData()->size(), 4u + 3 * 22);

  const std::string file = expandedPath(info->stringValue("speedTraceFilePath"));
  ASSERT_TRUE(std::filesystem::exists(file));
  info->deleteAllTraceFiles();
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_TRUE(info->stringValue("speedTraceFilePath").empty());
  EXPECT_EQ(info->speedTrace(), nullptr);
  EXPECT_EQ(holder->speeds(), nullptr);  // nobody keeps reading the deleted series
  info->deleteAllTraceFiles();           // nothing left: nothing happens
}

TEST_F(SeriesInfoTest, AverageSpeedAndPaceFromTheSession) {
  auto info = makeInfo<VXDatabaseSpeedInfo>();
  EXPECT_EQ(info->avgSpeed(), 0.0f);  // no session
  auto session = VXDatabaseSession::createObject();
  ASSERT_NE(session, nullptr);
  info->setWeakSession(session);
  EXPECT_EQ(info->avgSpeed(), 0.0f);  // no duration
  EXPECT_EQ(info->avgPace(), 0.0f);
  session->setDistance(10000.0f);
  session->setDuration(3600000);
  EXPECT_NEAR(info->avgSpeed(), 2.7778f, 1e-4);
  EXPECT_NEAR(info->avgPace(), 0.36f, 1e-5);
}

TEST_F(SeriesInfoTest, ThinnedRangesForLiveTracking) {
  auto info = makeInfo<VXDatabaseLocationInfo>();
  for (int i = 0; i < 25; ++i)
    info->addLocation(location(i));
  ASSERT_TRUE(info->save());

  std::uint64_t count = 99;
  auto data = info->locationTraceOfLocationsInRange(0, 10, count);
  ASSERT_TRUE(data.has_value());
  EXPECT_EQ(count, 9u);
  auto points = VXFTraceConverter::decodeGPSTraceData<VXTraceLocation>(*data);
  ASSERT_TRUE(points.ok());
  ASSERT_EQ(points->size(), 9u);
  for (size_t k = 0; k < 9; ++k)
    EXPECT_EQ((*points)[k]->unixTimestamp(), 3000 * static_cast<std::int64_t>(k));

  EXPECT_FALSE(info->locationTraceOfLocationsInRange(25, 10, count).has_value());
  EXPECT_EQ(count, 0u);
  EXPECT_FALSE(info->locationTraceOfLocationsInRange(0, 0, count).has_value());
}

TEST_F(SeriesInfoTest, LocationInfoWritesBothSeriesAndKeepsItsEnds) {
  auto info = makeInfo<VXDatabaseLocationInfo>();
  EXPECT_EQ(info->startLocation(), nullptr);
  ASSERT_TRUE(info->writeTracesToDisk());  // nothing recorded: no files
  EXPECT_EQ(info->locationTrace(), nullptr);

  for (int i = 0; i < 100; ++i)
    info->addLocation(location(i));
  for (int i = 0; i < 50; ++i) {
    auto e = VXDatabaseElevation::createObject();
    e->setElevation(500.0f + i);
    e->setTileSetId(7);
    info->addElevation(e);
  }
  ASSERT_TRUE(info->save());
  EXPECT_EQ(info->startLocation()->unixTimestamp(), 0);
  EXPECT_EQ(info->lastLocation()->unixTimestamp(), 99000);

  ASSERT_TRUE(info->writeTracesToDisk());
  ASSERT_TRUE(info->clearTraceDataFromDatabase());
  EXPECT_EQ(info->locationsCount(), 0u);
  EXPECT_EQ(info->elevationsCount(), 0u);
  EXPECT_EQ(info->locationTraceCount(), 100);
  EXPECT_EQ(info->elevationTraceCount(), 50);
  ASSERT_NE(info->startLocation(), nullptr);
  EXPECT_EQ(info->startLocation()->unixTimestamp(), 0);
  EXPECT_EQ(info->lastLocation()->unixTimestamp(), 99000);
  EXPECT_EQ(info->lastLocation()->gpsHorizontalAccuracy(), 150.0f);
  EXPECT_EQ(info->lastLocation()->speedType(), 0);  // not in the record

  auto elevations = info->elevationTrace()->elevations();
  ASSERT_NE(elevations, nullptr);
  ASSERT_EQ(elevations->size(), 50u);
  EXPECT_EQ(elevations->back()->elevation(), 549.0f);
  EXPECT_EQ(elevations->back()->tileSetId(), 0);
  EXPECT_EQ(info->elevationTraceData()->size(), 4u + 50 * 25);

  const std::string gps = expandedPath(info->stringValue("locationTraceFilePath"));
  const std::string elevation = expandedPath(info->stringValue("elevationTraceFilePath"));
  ASSERT_TRUE(info->deleteObject());
  EXPECT_FALSE(std::filesystem::exists(gps));
  EXPECT_FALSE(std::filesystem::exists(elevation));
}

}  // namespace
