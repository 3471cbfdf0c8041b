/*
 * Exercises how location, elevation, speed and heart rate series move from database rows into
 * trace files. Most tests build an info with makeInfo, add rows, write the trace file and then
 * clear the rows, in that order, because clearing is refused until the file holds the rows. Row
 * counts and file counts are checked separately: the first drop to zero on clearing while the
 * second stay. Other tests drop the database stack and set it up again to see what was really
 * stored, or kill a child process in the middle of clearing. The infos share one session id, from
 * which the trace file names are built.
 */
#include "src/database/traces/vx_database_series_infos.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

#include "platform/foundation/app_home.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/notification_center.h"
#include "src/database/objects/vx_database_sensor_hardware_info.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/framework/encoding/md5.h"
#include "tests/src/database/database_fixture.h"

namespace {

using kv::test::found;

// Infos of the same type made in one test share this id and therefore the same trace file name, so
// a test that needs two files uses two types of info.
const std::string kSession = "x-coredata://ABC/VXCoreDataSession/p42";

// Each test starts from the stack that the base fixture provides; dropStack followed by a new
// setup stands in for an app restart.
class SeriesInfoTest : public kv::test::DatabaseTest {
 protected:
  // Uses EXPECT rather than ASSERT because gtest's ASSERT macros can't be used in a function that
  // returns a value. The session id is set before anything else, as writing a trace needs it for
  // the file name.
  template <typename Info>
  std::shared_ptr<Info> makeInfo() {
    auto info = Info::createObject();
    EXPECT_NE(info, nullptr);
    info->setSessionObjectId(kSession);
    info->objectId();  // permanent from the start, so a restart finds it
    EXPECT_TRUE(info->save());
    return info;
  }
  // The argument second gives both the absolute time and the time into the session, in
  // milliseconds: second 10 gives a session duration of 10000. The LL suffix makes the timestamp
  // product 64 bits wide before it is added.
  static std::shared_ptr<VXDatabaseHeartRate> heartRate(int bpm, int second) {
    auto h = VXDatabaseHeartRate::createObject();
    h->setHeartRate(bpm);
    h->setUnixTimestamp(1400000000000 + second * 1000LL);
    h->setSessionDuration(second * 1000);
    return h;
  }
  // Timestamps are the index in milliseconds times 1000, so a point can be recognised by its time:
  // location(4) reads 4000. The accuracy of 150 and speed type of 2 let a later check tell the
  // stored row from a record read back out of a file.
  static std::shared_ptr<VXDatabaseLocation> location(int i) {
    auto l = VXDatabaseLocation::createObject();
    l->setUnixTimestamp(1000 * i);
    l->setLatitude(48.0f + i * 0.001f);
    l->setLongitude(11.0f);
    l->setGpsHorizontalAccuracy(150.0f);
    l->setSpeedType(2);
    return l;
  }
  // The info of the identifier as a restarted app finds it.
  template <typename Info>
  std::shared_ptr<Info> afterRestart(const std::string& id) {
    // Reading after the new setup goes to what was stored, so callers must have saved the info
    // first. The object they still hold belongs to the old stack and is not the one returned.
    dropStack();
    EXPECT_TRUE(VXDatabase::setupDatabaseStackWithDatabaseClasses(VXDatabaseClassesUsed()));
    return found(Info::findByObjectId(id));
  }
  // Stored paths start with '~', which std::filesystem does not expand, so a path must go through
  // here before it is tested or removed.
  static std::string expandedPath(const std::string& path) { return platform::expandTilde(path); }
};

// Follows three heart rates through the whole path: three rows and no file, then three rows and a
// file, then a file alone.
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
  // Until a trace has been written there is no holder to hand out, so null here means "no file",
  // not "no heart rates".
  EXPECT_EQ(info->heartRateTrace(), nullptr);

  ASSERT_TRUE(info->writeHeartRateTraceToDisk());
  const std::string path = info->stringValue("heartRateTraceFilePath");
  // The path is kept relative to the home folder, and the file name comes from a hash of the
  // session id plus a suffix for the series.
  EXPECT_EQ(path.front(), '~');
  EXPECT_EQ(std::filesystem::path(path).filename().string(),
            MD5Hash(kSession) + "_heartrate_trace.bin");
  EXPECT_EQ(info->heartRateTraceCount(), 3u);

  ASSERT_TRUE(info->clearTraceDataFromDatabase());
  // heartRatesCount counts rows and heartRateTraceCount counts records in the file; after clearing
  // they differ, 0 against 3.
  EXPECT_EQ(info->heartRatesCount(), 0u);
  EXPECT_TRUE(info->heartRates().empty());
  EXPECT_EQ(info->heartRateTraceCount(), 3u);
  auto trace = info->heartRateTrace();
  ASSERT_NE(trace, nullptr);
  auto points = trace->heartRates();
  ASSERT_NE(points, nullptr);
  ASSERT_EQ(points->size(), 3u);
  EXPECT_EQ((*points)[2]->heartRate(), 140);
  EXPECT_EQ((*points)[2]->sessionDuration(), 10000);
  EXPECT_EQ(trace, info->heartRateTrace());  // cached
}

// Clearing deletes rows, so it must first be sure that the file holds them. Three ways of failing
// that condition are tried: no file, a failed write, and a file that is one row behind.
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
  // The hook applies to later atomic writes as well, so it has to be taken out before the write
  // further down that must succeed.
  platform::setAtomicWriteRenameHookForTesting(nullptr);
  EXPECT_FALSE(written.ok());
  // A failed write leaves the path attribute empty, and so the next clear still sees no file and
  // refuses.
  EXPECT_TRUE(info->stringValue("heartRateTraceFilePath").empty());
  EXPECT_FALSE(info->clearTraceDataFromDatabase().ok());
  EXPECT_EQ(info->heartRatesCount(), 4u);

  // A file from an earlier write that misses the newest row does not count either.
  ASSERT_TRUE(info->writeHeartRateTraceToDisk());
  info->addHeartRate(heartRate(180, 9));
  // The file holds 4 records while 5 rows are stored; clearing now would lose the row with 180
  // beats.
  EXPECT_FALSE(info->clearTraceDataFromDatabase().ok());
  EXPECT_EQ(info->heartRatesCount(), 5u);

  // Writing 5 rows over a file of 4 records is allowed because the file grows, and after it the
  // counts agree and the rows may go.
  ASSERT_TRUE(info->writeHeartRateTraceToDisk());
  EXPECT_TRUE(info->clearTraceDataFromDatabase());
  EXPECT_EQ(info->heartRatesCount(), 0u);
  EXPECT_EQ(info->heartRateTraceCount(), 5u);
}

// Rows left after a series moved to its file (a session resumed after its stop was cut short)
// never overwrite the file with fewer records: the write refuses, the file and the rows stay.
TEST_F(SeriesInfoTest, AFileIsNeverReplacedByFewerRecords) {
  // Six points are moved to the file first, so that the rows added later are fewer than the
  // records already there.
  auto info = makeInfo<VXDatabaseLocationInfo>();
  for (int i = 0; i < 6; ++i)
    info->addLocation(location(i));
  ASSERT_TRUE(info->writeTracesToDisk());
  ASSERT_TRUE(info->clearTraceDataFromDatabase());
  // Taken before the refused write, so that the comparison afterwards shows the file's content is
  // unchanged.
  const auto whole = info->locationTrace()->traceData();
  ASSERT_TRUE(whole);

  for (int i = 6; i < 8; ++i)
    info->addLocation(location(i));
  // Two new rows meet a file of six records. Writing them would replace six points by two, so the
  // write fails with its own error code.
  platform::Status written = info->writeTracesToDisk();
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error().code, VXTraceErrorFileHoldsMore);
  EXPECT_EQ(info->locationTraceCount(), 6u);
  EXPECT_EQ(info->locationTrace()->traceData(), whole);
  // Clearing is refused as well, since the six records in the file are not these two rows; both
  // rows remain.
  EXPECT_FALSE(info->clearTraceDataFromDatabase().ok());
  EXPECT_EQ(info->locationsCount(), 2u);

  // Without its file, a stored count does not hold the rows back.
  auto heartRates = makeInfo<VXDatabaseHeartRateInfo>();
  for (int i = 0; i < 3; ++i)
    heartRates->addHeartRate(heartRate(120 + i, i));
  ASSERT_TRUE(heartRates->writeHeartRateTraceToDisk());
  ASSERT_TRUE(heartRates->clearTraceDataFromDatabase());
  // The file is removed behind the info's back, so the stored count still says 3 although nothing
  // is on disk. The single new row must then be written all the same, which brings the count to 1.
  std::filesystem::remove(expandedPath(heartRates->stringValue("heartRateTraceFilePath")));
  heartRates->addHeartRate(heartRate(150, 9));
  ASSERT_TRUE(heartRates->writeHeartRateTraceToDisk());
  EXPECT_EQ(heartRates->heartRateTraceCount(), 1u);
}

// A trace holder may be kept by other code while its file changes. The holder must therefore be
// updated in place when the file is replaced, and emptied when it is deleted.
TEST_F(SeriesInfoTest, HolderFollowsAReplacedOrDeletedFile) {
  auto info = makeInfo<VXDatabaseSpeedInfo>();
  std::vector<std::shared_ptr<VXTraceSpeed>> first(2), second(3);
  // Each point's speed equals the length of its list, 2 in the first and 3 in the second, and the
  // lengths differ too, so the old and new series can't be confused.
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
  // An entry is put into the shared cache by hand under the session id plus "speed"; replacing the
  // file must drop it, or readers of the cache would go on seeing the old series.
  sharedTraceCache().setObject(kSession + "speed", holder);

  // A download replaces the file: the same holder now reads the new one.
  ASSERT_TRUE(info->addSpeedTraceData(VXFTraceConverter::dataForSpeedTrace(second), 3));
  EXPECT_EQ(info->speedTrace(), holder);
  EXPECT_EQ(holder->traceCount(), 3);
  ASSERT_EQ(holder->speeds()->size(), 3u);
  EXPECT_FALSE(sharedTraceCache().objectForKey(kSession + "speed").has_value());
  ASSERT_TRUE(info->speedTraceData().has_value());
  // A speed file is 4 leading bytes plus 22 bytes for each record, here 4 + 3 * 22 = 70.
  EXPECT_EQ(info->speedTraceData()->size(), 4u + 3 * 22);

  // The path is read before the deletion, because deleteAllTraceFiles also empties the attribute
  // it comes from.
  const std::string file = expandedPath(info->stringValue("speedTraceFilePath"));
  ASSERT_TRUE(std::filesystem::exists(file));
  info->deleteAllTraceFiles();
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_TRUE(info->stringValue("speedTraceFilePath").empty());
  EXPECT_EQ(info->speedTrace(), nullptr);
  EXPECT_EQ(holder->speeds(), nullptr);  // nobody keeps reading the deleted series
  info->deleteAllTraceFiles();           // nothing left: nothing happens
}

// Both averages are computed from the session's distance and duration, not from speed points: none
// are added here.
TEST_F(SeriesInfoTest, AverageSpeedAndPaceFromTheSession) {
  auto info = makeInfo<VXDatabaseSpeedInfo>();
  EXPECT_EQ(info->avgSpeed(), 0.0f);  // no session
  auto session = VXDatabaseSession::createObject();
  ASSERT_NE(session, nullptr);
  info->setWeakSession(session);
  // With a session but no duration the results are 0, so callers never see the outcome of a
  // division by zero in this state.
  EXPECT_EQ(info->avgSpeed(), 0.0f);  // no duration
  EXPECT_EQ(info->avgPace(), 0.0f);
  session->setDistance(10000.0f);
  session->setDuration(3600000);
  // 10000 metres in 3600000 ms is 10000 / 3600 = 2.7778 metres per second, and the pace is the
  // inverse, 3600 / 10000 = 0.36 seconds per metre.
  EXPECT_NEAR(info->avgSpeed(), 2.7778f, 1e-4);
  EXPECT_NEAR(info->avgPace(), 0.36f, 1e-5);
}

// The second argument is the greatest number of points wanted. When more rows than that are in the
// range, they are thinned evenly instead of being cut off at the end.
TEST_F(SeriesInfoTest, ThinnedRangesForLiveTracking) {
  auto info = makeInfo<VXDatabaseLocationInfo>();
  for (int i = 0; i < 25; ++i)
    info->addLocation(location(i));
  ASSERT_TRUE(info->save());

  // Starts at a value no call here can give, so the check shows that the call really writes the
  // count.
  std::uint64_t count = 99;
  auto data = info->locationTraceOfLocationsInRange(0, 10, count);
  ASSERT_TRUE(data.has_value());
  // 25 rows with at most 10 wanted need a step of 3, since a step of 2 would give 13. Rows 0, 3, 6
  // up to 24 are taken, which makes 9 points with times 0, 3000 up to 24000.
  EXPECT_EQ(count, 9u);
  auto points = VXFTraceConverter::decodeGPSTraceData<VXTraceLocation>(*data);
  ASSERT_TRUE(points.ok());
  ASSERT_EQ(points->size(), 9u);
  for (size_t k = 0; k < 9; ++k)
    EXPECT_EQ((*points)[k]->unixTimestamp(), 3000 * static_cast<std::int64_t>(k));

  // The rows have indexes 0 to 24, so a start of 25 is just past the end: no data, and the count
  // is reset to 0 rather than left at 9. A limit of 0 gives no data either.
  EXPECT_FALSE(info->locationTraceOfLocationsInRange(25, 10, count).has_value());
  EXPECT_EQ(count, 0u);
  EXPECT_FALSE(info->locationTraceOfLocationsInRange(0, 0, count).has_value());
}

// Locations and elevations go to separate files but are written and cleared by the same two calls.
// The first and last location are needed after clearing, so their rows outlive the others.
TEST_F(SeriesInfoTest, LocationInfoWritesBothSeriesAndKeepsItsEnds) {
  auto info = makeInfo<VXDatabaseLocationInfo>();
  EXPECT_EQ(info->startLocation(), nullptr);
  ASSERT_TRUE(info->writeTracesToDisk());  // nothing recorded: no files
  EXPECT_EQ(info->locationTrace(), nullptr);

  // 100 locations against 50 elevations: the different lengths would show up if one series were
  // counted or written as the other.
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
  EXPECT_EQ(info->locationTraceCount(), 100u);
  EXPECT_EQ(info->elevationTraceCount(), 50u);
  // locationsCount is already 0 here, yet both end points can still be read; being an end is a
  // link of its own, apart from membership in the series.
  ASSERT_NE(info->startLocation(), nullptr);
  EXPECT_EQ(info->startLocation()->unixTimestamp(), 0);
  EXPECT_EQ(info->lastLocation()->unixTimestamp(), 99000);
  EXPECT_EQ(info->lastLocation()->gpsHorizontalAccuracy(), 150.0f);
  EXPECT_EQ(info->lastLocation()->speedType(), 2);  // the stored row, not a file record

  auto elevations = info->elevationTrace()->elevations();
  ASSERT_NE(elevations, nullptr);
  ASSERT_EQ(elevations->size(), 50u);
  EXPECT_EQ(elevations->back()->elevation(), 549.0f);
  // The rows had tile set 7, but the elevation record has no place for it, so a point read from
  // the file gives 0.
  EXPECT_EQ(elevations->back()->tileSetId(), 0);
  // An elevation file has 4 leading bytes and 25 bytes per record, so 50 records make 1254 bytes.
  EXPECT_EQ(info->elevationTraceData()->size(), 4u + 50 * 25);

  // Both paths must be fetched while the info still exists; deleting it takes its trace files
  // along.
  const std::string gps = expandedPath(info->stringValue("locationTraceFilePath"));
  const std::string elevation = expandedPath(info->stringValue("elevationTraceFilePath"));
  ASSERT_TRUE(info->deleteObject());
  EXPECT_FALSE(std::filesystem::exists(gps));
  EXPECT_FALSE(std::filesystem::exists(elevation));
}

// addLocation maintains both ends: the first point added becomes start and last at once, and later
// points move the last one alone.
TEST_F(SeriesInfoTest, StartAndLastPointFollowTheRecording) {
  auto info = makeInfo<VXDatabaseLocationInfo>();
  auto first = location(1);
  info->addLocation(first);
  EXPECT_EQ(info->startLocation(), first);
  EXPECT_EQ(info->lastLocation(), first);
  auto second = location(2);
  info->addLocation(second);
  EXPECT_EQ(info->startLocation(), first);
  EXPECT_EQ(info->lastLocation(), second);
  // The link is also set on the underlying managed object, so it is saved with the info and
  // doesn't live merely in the wrapper.
  EXPECT_EQ(info->coreDataObject()->objectForKey("lastLocation"), second->coreDataObject());

  info->setStartLocation(first);  // the same point: nothing changes
  EXPECT_EQ(info->startLocation(), first);
  // Null is a valid argument and removes the link, in the wrapper as well as in the managed
  // object.
  info->setLastLocation(nullptr);
  EXPECT_EQ(info->lastLocation(), nullptr);
  EXPECT_EQ(info->coreDataObject()->objectForKey("lastLocation"), nullptr);
  info->setLastLocation(second);
  ASSERT_TRUE(info->save());
}

TEST_F(SeriesInfoTest, EndsSurviveClearingAndARestartAndGoWithTheInfo) {
  // The lambda confines the info's pointer to its own scope, so it is released before the stack is
  // dropped and just the id goes on.
  const std::string id = [&] {
    auto info = makeInfo<VXDatabaseLocationInfo>();
    for (int i = 0; i < 5; ++i)
      info->addLocation(location(i));
    EXPECT_TRUE(info->save());
    EXPECT_TRUE(info->writeTracesToDisk());
    EXPECT_TRUE(info->clearTraceDataFromDatabase());
    EXPECT_EQ(info->locationsCount(), 0u);
    EXPECT_TRUE(info->locations().empty());
    return info->objectId();
  }();
  // Three middle rows are gone; the two ends stay stored.
  EXPECT_EQ(found(VXDatabaseLocation::findAll()).size(), 2u);

  // The end points could still be served from memory up to here; after a new setup they have to
  // come from the store.
  dropStack();
  ASSERT_TRUE(VXDatabase::setupDatabaseStackWithDatabaseClasses(VXDatabaseClassesUsed()));
  auto info = found(VXDatabaseLocationInfo::findByObjectId(id));
  ASSERT_NE(info, nullptr);
  ASSERT_NE(info->startLocation(), nullptr);
  ASSERT_NE(info->lastLocation(), nullptr);
  EXPECT_EQ(info->startLocation()->unixTimestamp(), 0);
  EXPECT_FLOAT_EQ(info->startLocation()->latitude(), 48.0f);
  EXPECT_EQ(info->lastLocation()->unixTimestamp(), 4000);
  EXPECT_EQ(info->locationTraceCount(), 5u);

  // The two remaining rows belong to the info although they are no longer in its series, so
  // deleting it must leave no location behind.
  ASSERT_TRUE(info->deleteObject());
  EXPECT_TRUE(found(VXDatabaseLocation::findAll()).empty());
}

// With one point, start and last are the same row. It must be neither deleted nor doubled by
// clearing: the series is empty and exactly one location is stored.
TEST_F(SeriesInfoTest, ASingleRowIsKeptByClearing) {
  auto info = makeInfo<VXDatabaseLocationInfo>();
  info->addLocation(location(7));
  ASSERT_TRUE(info->save());
  ASSERT_TRUE(info->writeTracesToDisk());
  ASSERT_TRUE(info->clearTraceDataFromDatabase());
  EXPECT_EQ(info->locationsCount(), 0u);
  ASSERT_EQ(found(VXDatabaseLocation::findAll()).size(), 1u);
  EXPECT_EQ(info->startLocation(), info->lastLocation());
  EXPECT_EQ(info->lastLocation()->unixTimestamp(), 7000);
}

TEST_F(SeriesInfoTest, LocationInfoValuesAreStored) {
  const std::string id = [&] {
    auto info = makeInfo<VXDatabaseLocationInfo>();
    // Attributes that were never set read as an empty string, false and 0, without an error.
    EXPECT_TRUE(info->locationEncodedTrace().empty());
    EXPECT_FALSE(info->locationTraceAvailableOnServer());
    EXPECT_EQ(info->elevationGain(), 0.0f);
    info->setLocationEncodedTrace("_p~iF~ps|U_ulLnnqC");
    info->setElevationGain(312.5f);
    info->setElevationLoss(298.25f);
    info->setLocationTraceAvailableOnServer(true);
    // Set to false explicitly, while the location flag above is set to true, so a mix-up of the
    // two flags would be noticed after the restart.
    info->setElevationTraceAvailableOnServer(false);
    EXPECT_TRUE(info->save());
    return info->objectId();
  }();
  dropStack();
  ASSERT_TRUE(VXDatabase::setupDatabaseStackWithDatabaseClasses(VXDatabaseClassesUsed()));
  auto info = found(VXDatabaseLocationInfo::findByObjectId(id));
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->locationEncodedTrace(), "_p~iF~ps|U_ulLnnqC");
  EXPECT_EQ(info->elevationGain(), 312.5f);
  EXPECT_EQ(info->elevationLoss(), 298.25f);
  EXPECT_TRUE(info->locationTraceAvailableOnServer());
  EXPECT_FALSE(info->elevationTraceAvailableOnServer());
}

// The attributes of both series must go back to unset together with the files, or a stale path or
// flag would describe a file that no longer exists.
TEST_F(SeriesInfoTest, DeletingTheFilesClearsPathCountAndDecodedFlag) {
  auto info = makeInfo<VXDatabaseLocationInfo>();
  info->addLocation(location(0));
  auto e = VXDatabaseElevation::createObject();
  info->addElevation(e);
  ASSERT_TRUE(info->writeTracesToDisk());
  // Neither flag is set by the steps above as far as this test relies on them, so they are set by
  // hand to give the deletion something to clear.
  for (const char* flag : {"locationTraceAlreadyDecoded", "elevationTraceAlreadyDecoded"})
    info->setValue(flag, platform::Value(1));
  info->deleteAllTraceFiles();
  // Checks for null on the raw attribute, because the typed getters read 0 or an empty string for
  // an unset value and couldn't show the difference.
  for (const char* attribute :
       {"locationTraceFilePath", "locationTraceCount", "locationTraceAlreadyDecoded",
        "elevationTraceFilePath", "elevationTraceCount", "elevationTraceAlreadyDecoded"})
    EXPECT_TRUE(info->value(attribute).isNull()) << attribute;
}

// The values used for the coordinate, altitude, accuracies and speed are exact in a float, so
// widening them to double allows comparison without a tolerance.
TEST_F(SeriesInfoTest, StoredLocationBecomesALocationFix) {
  auto l = VXDatabaseLocation::createObject();
  l->setUnixTimestamp(1'400'000'000'123);
  l->setLatitude(48.5f);
  l->setLongitude(-11.25f);
  l->setElevation(520.0f);
  l->setGpsHorizontalAccuracy(8.0f);
  l->setGpsVerticalAccuracy(12.0f);
  l->setSpeed(3.5f);
  platform::Location fix = l->createCLLocation();
  // Rows keep milliseconds while a fix uses seconds: 1400000000123 becomes 1400000000.123. A row
  // has no course, so the fix carries -1.
  EXPECT_DOUBLE_EQ(fix.timestamp.timeIntervalSince1970(), 1'400'000'000.123);
  EXPECT_EQ(fix.course, -1);
  EXPECT_EQ(fix.coordinate, (platform::Coordinate2D{48.5, -11.25}));
  EXPECT_EQ(fix.altitude, 520.0);
  EXPECT_EQ(fix.horizontalAccuracy, 8.0);
  EXPECT_EQ(fix.verticalAccuracy, 12.0);
  EXPECT_EQ(fix.speed, 3.5);
  // This variant takes the given date in place of the row's own timestamp.
  EXPECT_EQ(l->createCLLocationWithDate(platform::Date(5)).timestamp.timeIntervalSince1970(), 5);
}

// addSpeed raises the stored maximum as points come in, so it is still known when the rows have
// been cleared.
TEST_F(SeriesInfoTest, MaximumSpeedRisesWithItsPoints) {
  auto info = makeInfo<VXDatabaseSpeedInfo>();
  auto point = [](float mps) {
    auto s = VXDatabaseSpeed::createObject();
    s->setSpeed(mps);
    s->setSourceType(2);
    return s;
  };
  // A speed of 0 doesn't exceed the initial maximum, so the attribute stays unset, though the
  // getter reads 0.
  info->addSpeed(point(0.0f));
  EXPECT_TRUE(info->value("maxSpeed").isNull());
  EXPECT_EQ(info->maxSpeed(), 0.0f);
  // Each pair is the speed added and the maximum expected after it: 3.5 raises it, 2.0 and a
  // second 3.5 leave it, 4.25 raises it again.
  for (auto [mps, expected] : {std::pair{3.5f, 3.5f}, {2.0f, 3.5f}, {3.5f, 3.5f}, {4.25f, 4.25f}}) {
    info->addSpeed(point(mps));
    EXPECT_EQ(info->maxSpeed(), expected);
  }
  // Looks at the managed object itself to pin down the attribute names and value types under which
  // a speed is stored.
  auto row = info->speeds().back()->coreDataObject();
  EXPECT_EQ(row->valueForKey("speedValue"), platform::Value(4.25f));
  EXPECT_EQ(row->valueForKey("speedSourceType"), platform::Value(std::int32_t{2}));
  EXPECT_EQ(info->speeds().back()->sourceType(), 2);
  ASSERT_TRUE(info->writeSpeedTraceToDisk());
  auto rows = info->speedTrace()->databaseSpeeds<VXDatabaseSpeed>();
  ASSERT_TRUE(rows.has_value());
  // The four points from the loop and the initial one at speed 0 make five; a standing point is
  // recorded even though it doesn't affect the maximum.
  ASSERT_EQ(rows->size(), 5u);
  EXPECT_EQ(rows->back()->speed(), 4.25f);
  EXPECT_NE(rows->back()->coreDataObject(), row);  // new rows each time

  info->setSpeedTraceAvailableOnServer(true);
  // Writing again with the same five rows is allowed, since the file would not lose records by it.
  ASSERT_TRUE(info->writeSpeedTraceToDisk());
  ASSERT_TRUE(info->clearTraceDataFromDatabase());
  EXPECT_EQ(info->maxSpeed(), 4.25f);
  EXPECT_TRUE(info->speedTraceAvailableOnServer());
  EXPECT_EQ(info->speedTraceCount(), 5u);
}

// Checks that the summary values stand apart from the series: they must be readable after the rows
// have been cleared and the stack has been set up anew.
TEST_F(SeriesInfoTest, HeartRateSummaryAndZones) {
  auto info = makeInfo<VXDatabaseHeartRateInfo>();
  info->setHeartRateZoneBegin(95);
  info->setHeartRateZone12(114);
  info->setHeartRateZone23(133);
  info->setHeartRateZone34(152);
  info->setHeartRateZone45(171);
  info->setHeartRateZoneEnd(190);
  info->setAvgHeartRate(137.0f);
  // The highest value, 150, is in the middle, so a maximum that followed the last point would be
  // caught.
  for (int bpm : {120, 150, 140})
    info->addHeartRate(heartRate(bpm, bpm));
  EXPECT_EQ(info->maxHeartRate(), 150);
  EXPECT_EQ(info->heartRates().back()->coreDataObject()->valueForKey("heartRateValue"),
            platform::Value(std::int32_t{140}));
  info->setHeartRateTraceAvailableOnServer(true);
  ASSERT_TRUE(info->writeHeartRateTraceToDisk());
  auto rows = info->heartRateTrace()->databaseHeartRates<VXDatabaseHeartRate>();
  ASSERT_TRUE(rows.has_value());
  ASSERT_EQ(rows->size(), 3u);
  EXPECT_EQ((*rows)[1]->heartRate(), 150);
  // databaseHeartRates creates real rows in the context that belong to no info. They are deleted
  // here so that the save made by clearing doesn't store them.
  for (const auto& r : *rows)
    r->coreDataObject()->managedObjectContext()->deleteObject(r->coreDataObject());
  ASSERT_TRUE(info->clearTraceDataFromDatabase());
  auto again = afterRestart<VXDatabaseHeartRateInfo>(info->objectId());
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->avgHeartRate(), 137.0f);
  EXPECT_EQ(again->maxHeartRate(), 150);
  // The six bounds are gathered in ascending order and compared at once, so two swapped bounds
  // show in the failure message.
  const std::int32_t zones[] = {again->heartRateZoneBegin(), again->heartRateZone12(),
                                again->heartRateZone23(),    again->heartRateZone34(),
                                again->heartRateZone45(),    again->heartRateZoneEnd()};
  EXPECT_EQ(std::vector<std::int32_t>(std::begin(zones), std::end(zones)),
            (std::vector<std::int32_t>{95, 114, 133, 152, 171, 190}));
  EXPECT_TRUE(again->heartRateTraceAvailableOnServer());
  EXPECT_EQ(again->heartRateTraceCount(), 3u);

  // The service's "none" reads back as written.
  again->setMaxHeartRate(-1);
  again->setAvgHeartRate(-1.0f);
  // Setting the maximum directly overwrites it, unlike adding points: -1 replaces 150 although it
  // is lower.
  EXPECT_EQ(again->maxHeartRate(), -1);
  EXPECT_EQ(again->avgHeartRate(), -1.0f);
}

// Shared by the info types that have a sensor. It deletes the info it is given, so the caller must
// not use that info afterwards, and it expects one with no sensor linked yet.
template <typename Info>
void checkSensorLink(const std::shared_ptr<Info>& info) {
  EXPECT_EQ(info->sensorHardwareInfo(), nullptr);
  auto sensor = VXDatabaseSensorHardwareInfo::createObject();
  ASSERT_NE(sensor, nullptr);
  sensor->setName("Strap 4");
  ASSERT_TRUE(sensor->save());
  info->setSensorHardwareInfo(sensor);
  ASSERT_TRUE(info->save());
  auto linked = info->sensorHardwareInfo();
  ASSERT_NE(linked, nullptr);
  EXPECT_EQ(linked->objectId(), sensor->objectId());
  EXPECT_EQ(linked->name(), "Strap 4");

  // The sensor row goes when its info is deleted, so its id has to be copied before that for the
  // lookup afterwards.
  const std::string sensorId = sensor->objectId();
  ASSERT_TRUE(info->deleteObject());
  EXPECT_EQ(found(VXDatabaseSensorHardwareInfo::findByObjectId(sensorId)), nullptr);
}

TEST_F(SeriesInfoTest, SensorIsLinkedAndDeletedWithItsInfo) {
  {
    // The same assertions run for two types, and the trace text tells which of them failed.
    SCOPED_TRACE("speed");
    checkSensorLink(makeInfo<VXDatabaseSpeedInfo>());
  }
  {
    SCOPED_TRACE("heart rate");
    checkSensorLink(makeInfo<VXDatabaseHeartRateInfo>());
  }
}

// Compares the rows rebuilt from an elevation file with the samples that went in, field by field,
// and checks that the rebuilt rows are independent of the info.
TEST_F(SeriesInfoTest, ElevationSamplesComeBackFromTheirFile) {
  auto info = makeInfo<VXDatabaseLocationInfo>();
  struct Sample {
    std::int64_t source;
    std::int32_t tileSet;
    float elevation;
  };
  // The second sample has source 0 and no tile set, so it covers zero and unset values next to the
  // ordinary first one.
  const Sample samples[] = {{11, 7, 512.5f}, {0, 0, 498.25f}};
  for (int i = 0; i < 2; ++i) {
    auto e = VXDatabaseElevation::createObject();
    e->setUnixTimestamp(1400000000000 + i * 1000LL);
    e->setSourceType(samples[i].source);
    if (samples[i].tileSet)
      e->setTileSetId(samples[i].tileSet);
    e->setElevation(samples[i].elevation);
    e->setSessionDuration(i * 1000);
    e->setSessionDistance(i * 4.0f);  // whole metres: the file rounds them
    e->setSessionElevationGain(i * 2.0f);
    e->setSessionElevationLoss(i * 1.0f);
    info->addElevation(e);
  }
  ASSERT_TRUE(info->save());
  auto row = info->elevations().front()->coreDataObject();
  // The setter takes the source type from a 64-bit value, but the stored attribute is a 32-bit
  // integer.
  EXPECT_EQ(row->valueForKey("sourceType"), platform::Value(std::int32_t{11}));
  EXPECT_EQ(row->valueForKey("elevationValue"), platform::Value(512.5f));
  EXPECT_EQ(row->objectForKey("locationInfo"), info->coreDataObject());
  EXPECT_EQ(info->elevations().back()->tileSetId(), 0);  // never set

  ASSERT_TRUE(info->writeTracesToDisk());
  auto trace = info->elevationTrace();
  ASSERT_NE(trace, nullptr);
  auto rows = trace->databaseElevations<VXDatabaseElevation>();
  ASSERT_TRUE(rows.has_value());
  ASSERT_EQ(rows->size(), 2u);
  for (int i = 0; i < 2; ++i) {
    const auto& r = (*rows)[i];
    EXPECT_EQ(r->unixTimestamp(), 1400000000000 + i * 1000LL);
    EXPECT_EQ(r->sourceType(), samples[i].source);
    EXPECT_EQ(r->elevation(), samples[i].elevation);
    EXPECT_EQ(r->tileSetId(), 0);  // the file does not keep it
    EXPECT_EQ(r->sessionDuration(), i * 1000);
    EXPECT_EQ(r->sessionDistance(), i * 4.0f);
    EXPECT_EQ(r->sessionElevationGain(), i * 2.0f);
    EXPECT_EQ(r->sessionElevationLoss(), i * 1.0f);
    EXPECT_EQ(r->coreDataObject()->objectForKey("locationInfo"), nullptr);  // attached nowhere
    EXPECT_NE(r->coreDataObject(), info->elevations()[i]->coreDataObject());
  }
  auto again = trace->databaseElevations<VXDatabaseElevation>();
  ASSERT_TRUE(again.has_value());
  EXPECT_NE(again->front()->coreDataObject(), rows->front()->coreDataObject());  // anew
  EXPECT_EQ(trace->cachedObjects(), nullptr);                                    // nothing kept
  // Both calls left rows in the context that are attached to no info; each batch has to be deleted
  // separately because the calls share no rows.
  for (const auto& r : *rows)
    r->coreDataObject()->managedObjectContext()->deleteObject(r->coreDataObject());
  for (const auto& r : *again)
    r->coreDataObject()->managedObjectContext()->deleteObject(r->coreDataObject());
  // The holder's own points come from the file and not from the rows just deleted, so they are
  // still there.
  ASSERT_NE(trace->elevations(), nullptr);
  EXPECT_EQ(trace->elevations()->size(), 2u);

  // An empty file gives no samples and keeps nothing.
  ASSERT_TRUE(info->addElevationTraceData({}, 0));
  // The empty data did replace a file of two records: the refusal to shrink a file holds for
  // writing rows, not for trace data handed in from outside.
  auto empty = VXDatabaseElevationTrace::withFilePath<VXDatabaseElevationTrace>(
      info->stringValue("elevationTraceFilePath"), 0);
  ASSERT_NE(empty, nullptr);
  EXPECT_FALSE(empty->databaseElevations<VXDatabaseElevation>().has_value());
  EXPECT_EQ(empty->elevations(), nullptr);
  EXPECT_EQ(empty->cachedObjects(), nullptr);
  // Asked a second time, so that the first failed read is shown not to leave something behind that
  // would be returned now.
  EXPECT_EQ(empty->elevations(), nullptr);
}

// Trace files read the rows in one pass; their bytes must be those the rows' own accessors give,
// for fresh rows and for rows that come back as faults after a restart, whole and in ranges.
TEST_F(SeriesInfoTest, TraceFilesHoldWhatTheRowsAccessorsRead) {
  // Reads the file straight from disk in binary mode, bypassing the trace holders, so neither a
  // cache nor a decoder can hide a difference.
  auto fileBytes = [](const std::string& path) {
    std::ifstream in(platform::expandTilde(path), std::ios::binary);
    return platform::Data(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  // Some rows get values that are hard to convert: a NaN elevation, a distance of 3.0e10, which is
  // beyond 32 bits, a loss of -40000, beyond signed 16 bits, and 300 beats, beyond one byte. The
  // one-pass reader and the accessors must turn them into the same bytes.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  auto locationInfo = makeInfo<VXDatabaseLocationInfo>();
  auto speedInfo = makeInfo<VXDatabaseSpeedInfo>();
  auto heartInfo = makeInfo<VXDatabaseHeartRateInfo>();
  for (int i = 0; i < 40; ++i) {
    const float f = static_cast<float>(i);
    auto l = VXDatabaseLocation::createObject();
    l->setLatitude(47.5f + f * 0.0013f);
    l->setLongitude(-122.25f - f * 0.0007f);
    l->setElevation(i == 3 ? nan : -12.5f + f);
    l->setUnixTimestamp(1700000000000LL + i * 1000);
    l->setGpsUnixTimestamp(1700000000500LL + i * 1000);
    l->setGpsVerticalAccuracy(3.5f + f);
    l->setGpsHorizontalAccuracy(200.0f - f);
    l->setSpeed(4.25f + f * 0.1f);
    l->setSpeedType(i % 3);
    l->setSessionDuration(i * 1000 + 17);
    l->setSessionDistance(i == 5 ? 3.0e10f : f * 12.5f);
    l->setSessionElevationGain(f * 1.75f);
    l->setSessionElevationLoss(i == 7 ? -40000.0f : f * 0.5f);
    locationInfo->addLocation(l);
    auto e = VXDatabaseElevation::createObject();
    e->setUnixTimestamp(1700000000000LL + i * 2000);
    e->setSourceType(i % 2 ? 200 : -3);
    e->setElevation(400.25f + f);
    e->setTileSetId(i);
    e->setSessionDuration(i * 2000);
    e->setSessionDistance(f * 25.5f);
    e->setSessionElevationGain(f * 2.5f);
    e->setSessionElevationLoss(f * 1.5f);
    locationInfo->addElevation(e);
    auto s = VXDatabaseSpeed::createObject();
    s->setUnixTimestamp(1700000000000LL + i * 500);
    s->setSpeed(f * 0.75f);
    s->setSourceType(i % 4);
    s->setSignalStrength(i == 9 ? 2.5f : f / 40.0f);
    s->setSessionDuration(i * 500);
    s->setSessionDistance(f * 3.5f);
    speedInfo->addSpeed(s);
    auto h = heartRate(i == 11 ? 300 : 90 + i, i);
    h->setSignalStrength(f / 50.0f);
    h->setSessionDistance(f * 9.5f);
    heartInfo->addHeartRate(h);
  }
  // Rows left unset read 0 either way.
  locationInfo->addLocation(VXDatabaseLocation::createObject());
  // With these unset rows locations and speeds have 41 entries, while elevations and heart rates
  // have 40.
  speedInfo->addSpeed(VXDatabaseSpeed::createObject());
  ASSERT_TRUE(locationInfo->save());
  ASSERT_TRUE(speedInfo->save());
  ASSERT_TRUE(heartInfo->save());

  // The files are written before any accessor is called, so after a restart the one-pass reader
  // meets rows that nothing has loaded yet. The expected bytes are built from the accessors
  // afterwards.
  auto check = [&](VXDatabaseLocationInfo& l, VXDatabaseSpeedInfo& s, VXDatabaseHeartRateInfo& h) {
    ASSERT_TRUE(l.writeTracesToDisk());
    ASSERT_TRUE(s.writeSpeedTraceToDisk());
    ASSERT_TRUE(h.writeHeartRateTraceToDisk());
    const platform::Data gps = VXFTraceConverter::dataForGPSTrace(l.locations());
    const platform::Data elevation = VXFTraceConverter::dataForElevationTrace(l.elevations());
    const platform::Data speed = VXFTraceConverter::dataForSpeedTrace(s.speeds());
    const platform::Data heart = VXFTraceConverter::dataForHeartRateTrace(h.heartRates());
    // 4 leading bytes and 38 bytes for each of the 41 locations make 1562.
    EXPECT_EQ(gps.size(), 4u + 41 * 38);
    EXPECT_EQ(fileBytes(l.stringValue("locationTraceFilePath")), gps);
    EXPECT_EQ(fileBytes(l.stringValue("elevationTraceFilePath")), elevation);
    EXPECT_EQ(fileBytes(s.stringValue("speedTraceFilePath")), speed);
    EXPECT_EQ(fileBytes(h.stringValue("heartRateTraceFilePath")), heart);
    // The points read in one pass are the rows' own values.
    auto points = l.elevationPoints();
    ASSERT_TRUE(points);
    const auto rows = l.elevations();
    ASSERT_EQ(points->size(), rows.size());
    // Direct comparison works here because the NaN was put into a location and not into an
    // elevation row; a NaN would never equal itself.
    for (size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ((*points)[i].elevation(), rows[i]->elevation());
      EXPECT_EQ((*points)[i].unixTimestamp(), rows[i]->unixTimestamp());
      EXPECT_EQ((*points)[i].sourceType(), rows[i]->sourceType());
    }
    // A limit of 100 is above the 41 or 40 rows, so nothing is thinned and each range must equal
    // the whole file.
    std::uint64_t count = 0;
    EXPECT_EQ(l.locationTraceOfLocationsInRange(0, 100, count), gps);
    EXPECT_EQ(l.elevationTraceOfElevationsInRange(0, 100, count), elevation);
    EXPECT_EQ(s.speedTraceOfLocationsInRange(0, 100, count), speed);
    EXPECT_EQ(h.heartRateTraceDataOfHeartRatesInRange(0, 100, count), heart);
  };
  check(*locationInfo, *speedInfo, *heartInfo);

  const std::string l = locationInfo->objectId(), s = speedInfo->objectId(),
                    h = heartInfo->objectId();
  // The pointers are released before the stack goes, so the second round can't reuse rows that are
  // already loaded.
  locationInfo.reset();
  speedInfo.reset();
  heartInfo.reset();
  dropStack();
  ASSERT_TRUE(VXDatabase::setupDatabaseStackWithDatabaseClasses(VXDatabaseClassesUsed()));
  auto l2 = found(VXDatabaseLocationInfo::findByObjectId(l));
  auto s2 = found(VXDatabaseSpeedInfo::findByObjectId(s));
  auto h2 = found(VXDatabaseHeartRateInfo::findByObjectId(h));
  ASSERT_TRUE(l2 && s2 && h2);
  // The files from the first round still exist with equal counts, so they may be rewritten, this
  // time from rows fetched from the store.
  check(*l2, *s2, *h2);
}

TEST_F(SeriesInfoTest, TraceCountsAreUnsignedBeyondThirtyTwoBits) {
  // This is 4294967301; a count cut down to 32 bits anywhere on the way would come back as 5.
  const std::uint64_t huge = (std::uint64_t{1} << 32) + 5;
  auto info = makeInfo<VXDatabaseSpeedInfo>();
  // The three bytes are no complete series. The count is taken from the caller and stored as
  // given, not worked out from the data.
  ASSERT_TRUE(info->addSpeedTraceData(platform::Data{1, 2, 3}, huge));
  EXPECT_EQ(info->speedTraceCount(), huge);
  ASSERT_NE(info->speedTrace(), nullptr);
  // The holder counts in a signed 32-bit integer, so a larger count is capped at 2147483647
  // instead of wrapping around.
  EXPECT_EQ(info->speedTrace()->traceCount(), std::numeric_limits<std::int32_t>::max());
  ASSERT_TRUE(info->save());
  auto back = afterRestart<VXDatabaseSpeedInfo>(info->objectId());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->speedTraceCount(), huge);
  back->deleteAllTraceFiles();
  EXPECT_EQ(back->speedTraceCount(), 0u);
}

TEST_F(SeriesInfoTest, AKillWhileClearingKeepsBothSeriesOrNeither) {
  // The writer runs in a fresh process in this test's app home and dies right after the first
  // save that clearing makes.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // In the threadsafe style the child runs this test again from its start. There the variable is
  // already inherited, and the last argument 0 keeps the parent's value, so both processes work in
  // the same home.
  setenv("KV_DATABASE_CRASH_HOME", platform::appHome().c_str(), 0);
  const std::string home = std::getenv("KV_DATABASE_CRASH_HOME");
  // The parent closes its stack before the child opens the same database.
  VXDatabase::reset();
  // The exit code tells where the child ended: 2 if setup failed, 3 if the files weren't written,
  // 4 if clearing returned without a save, and 0 if it died in the save notification as intended.
  // The observer is added after the files are written, so earlier saves don't end the process.
  // _exit runs no destructors, which leaves the store as a kill would.
  EXPECT_EXIT(
      {
        VXDatabase::reset();
        platform::setAppHome(home);
        if (!VXDatabase::setupDatabaseStackWithDatabaseClasses(VXDatabaseClassesUsed()))
          ::_exit(2);
        auto info = makeInfo<VXDatabaseLocationInfo>();
        for (int i = 0; i < 5; ++i) {
          // Both series get five rows, so a save that covered just one of them would leave a count
          // of 5 for the parent to find.
          info->addLocation(location(i));
          info->addElevation(VXDatabaseElevation::createObject());
        }
        if (!info->writeTracesToDisk())
          ::_exit(3);
        auto token = platform::NotificationCenter::defaultCenter().addObserver(
            kVXDatabaseObjectDidSaveNotification, nullptr, [](const auto&) { ::_exit(0); });
        (void)info->clearTraceDataFromDatabase();
        ::_exit(4);
      },
      ::testing::ExitedWithCode(0), "");

  ASSERT_TRUE(VXDatabase::setupDatabaseStackWithDatabaseClasses(VXDatabaseClassesUsed()));
  auto infos = found(VXDatabaseLocationInfo::findAll());
  ASSERT_EQ(infos.size(), 1u);
  // The child died after one save, so both counts can be 0 only if that save removed the rows of
  // both series together.
  EXPECT_EQ(infos[0]->locationsCount(), 0u);
  EXPECT_EQ(infos[0]->elevationsCount(), 0u);
  EXPECT_EQ(infos[0]->locationTraceCount(), 5u);
  EXPECT_EQ(infos[0]->elevationTraceCount(), 5u);
  ASSERT_NE(infos[0]->lastLocation(), nullptr);
  EXPECT_EQ(infos[0]->lastLocation()->unixTimestamp(), 4000);
}

// A caller may still be going through the rows when the series is cleared, so clearing must not
// empty or null the list it already handed out.
TEST_F(SeriesInfoTest, RowsHandedOutSurviveClearing) {
  auto info = makeInfo<VXDatabaseHeartRateInfo>();
  for (int i = 0; i < 3; ++i)
    info->addHeartRate(heartRate(100 + i, i));
  ASSERT_TRUE(info->writeHeartRateTraceToDisk());
  // Obtained before clearing on purpose: this list keeps its three entries, while a new call
  // afterwards gives an empty one.
  const auto& rows = info->heartRates();
  ASSERT_TRUE(info->clearTraceDataFromDatabase());
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_NE(rows[2], nullptr);
  EXPECT_TRUE(info->heartRates().empty());
}

TEST_F(SeriesInfoTest, StartUpRemovesTheTemporaryFilesOfInterruptedWrites) {
  // The cleaning happens during setup, so the fixture's stack is closed first and the files are
  // put in place before the next setup.
  VXDatabase::reset();
  const std::filesystem::path folder = platform::applicationSupportDirectory();
  std::filesystem::create_directories(folder);
  const std::string trace =
      VXTraceFileSystem::traceFilenameForSessionWithObjectId(kSession, "location_trace");
  const std::string ownPid = std::to_string(::getpid());
  // 999999999 is beyond every process id the kernel hands out.
  const std::string interrupted = "." + trace + ".tmp-999999999-0-1f2e";
  // Each of these lacks one condition for removal. A leftover is removed when it has the hidden
  // temporary form of a trace file name and its process id is not that of a running writer.
  const std::vector<std::string> kept = {
      trace,
      "." + trace + ".tmp-" + ownPid + "-3-abc",  // a write of this process, under way
      ".notes.txt.tmp-999999999-0-1f2e",          // not a trace file
      "." + trace + ".tmp-999999999x",            // not the temporary-file form
  };
  for (const auto& name : kept)
    std::ofstream(folder / name) << "x";
  std::ofstream(folder / interrupted) << "half a trace";

  ASSERT_TRUE(VXDatabase::setupDatabaseStackWithDatabaseClasses(VXDatabaseClassesUsed()));
  EXPECT_FALSE(std::filesystem::exists(folder / interrupted));
  for (const auto& name : kept)
    EXPECT_TRUE(std::filesystem::exists(folder / name)) << name;
  // Setup leaves these in place by design, so the test has to remove them itself.
  for (const auto& name : kept)
    std::filesystem::remove(folder / name);
}

}  // namespace
