/*
 * Covers a session together with the records that hang on it: infos, workout, session list,
 * sensor, samples and trace files. Infos are created on first lookup and tied to the session by
 * its id, and the tests follow them through saving, reloading and deleting. Sorting, sectioned
 * results and block completions are tested on the same records. The last tests make a store
 * unreadable or damage it and check that a failed read is never taken for an empty one, since that
 * would create duplicates or leave orphans. Dropping the stack and setting it up again stands for
 * an app restart.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/app_home.h"
#include "platform/foundation/run_loop.h"
#include "src/database/objects/vx_database_sensor_hardware_info.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/database/traces/vx_database_series_infos.h"
#include "src/database/traces/vx_trace_file_system.h"
#include "tests/src/database/database_fixture.h"

namespace kv::test {
namespace {

using namespace platform;
using namespace platform::coredata;

using VXDatabaseSessionRecord = DatabaseTest;

// A session without any listed children, or with none of this class, counts as not listed. The
// lookup of the class uses count first because at would throw for a missing key.
bool listedIn(VXDatabaseSession& session, const std::string& className, const std::string& id) {
  auto children = session.childObjects();
  if (!children || !children->count(className))
    return false;
  for (const Value& v : children->at(className).asArray())
    if (v.asString() == id)
      return true;
  return false;
}

// True only if the record has reached its store and nothing has changed since; a record still
// waiting for its first save is inserted and fails the second condition.
bool savedToStore(VXPersistentRecord& record) {
  auto object = record.persistentManagedObject();
  return object && !object->isInserted() && !object->hasChanges();
}

// A first lookup creates the info and writes the session id into it, and later lookups return the
// same wrapper. The table records where the classes differ.
TEST_F(VXDatabaseSessionRecord, EveryLookupCreatesOnceBindsAndCaches) {
  auto session = VXDatabaseSession::createObject();
  ASSERT_NE(session, nullptr);
  const std::string id = session->objectId();

  struct Row {
    const char* className;
    std::function<std::shared_ptr<VXPersistentRecord>()> lookup;
    // Whether childObjects names the record; the additional info is the one that it leaves out.
    bool listed;
    // Whether the lookup itself saves the new record. The others stay pending until the session is
    // saved.
    bool savedAtOnce;
  };
  const Row rows[] = {
      {"VXDatabaseAdditionalSessionInfo", [&] { return session->additionInfo(); }, false, false},
      {"VXDatabaseGeoImageInfo", [&] { return session->geoImageInfo(); }, true, false},
      {"VXDatabaseHeartRateInfo", [&] { return session->heartRateInfo(); }, true, false},
      {"VXDatabaseLiveTrackingInfo", [&] { return session->liveTrackingInfo(); }, true, false},
      {"VXDatabaseLocationInfo", [&] { return session->locationInfo(); }, true, true},
      {"VXDatabaseRecordsInfo", [&] { return session->recordsInfo(); }, true, true},
      {"VXDatabaseRouteInfo", [&] { return session->routeInfo(); }, true, true},
      {"VXDatabaseSpeedInfo", [&] { return session->speedInfo(); }, true, false},
      {"VXDatabaseStoryRunInfo", [&] { return session->storyRunInfo(); }, true, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.className);
    auto first = row.lookup();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->persistentManagedObject()->valueForKey("sessionObjectId").asString(), id);
    EXPECT_EQ(listedIn(*session, row.className, first->objectId()), row.listed);
    EXPECT_EQ(savedToStore(*first), row.savedAtOnce);
    EXPECT_EQ(row.lookup(), first);  // cached
  }

  // These infos also point back to the session wrapper they were looked up through.
  EXPECT_EQ(session->geoImageInfo()->weakSession(), session);
  EXPECT_EQ(session->speedInfo()->weakSession(), session);
  EXPECT_EQ(session->heartRateInfo()->weakSession(), session);

  // One save of the session saves every bound record after it.
  session->liveTrackingInfo()->setNumberOfFriends(Value(3));
  // Only the session is saved here, yet the pending infos and the changed friend count must reach
  // their stores too.
  ASSERT_TRUE(session->save());
  for (const auto& row : rows)
    EXPECT_TRUE(savedToStore(*row.lookup())) << row.className;

  // Another wrapper of the same session finds the stored records instead of creating more.
  auto again = found(VXDatabaseSession::findByObjectId(id));
  ASSERT_NE(again, nullptr);
  // The cache belongs to the wrapper, so a second wrapper builds its own info wrapper; isEqual
  // then shows that both stand for one stored record.
  EXPECT_NE(again->locationInfo(), session->locationInfo());
  EXPECT_TRUE(again->locationInfo()->isEqual(*session->locationInfo()));
  EXPECT_EQ(again->liveTrackingInfo()->numberOfFriends().intValue(), 3);
  // A count of one proves that the lookup by the second wrapper found the record and did not add
  // another.
  EXPECT_EQ(found(VXDatabaseLocationInfo::findAll()).size(), 1u);
  EXPECT_EQ(found(VXDatabaseRecordsInfo::findAll()).size(), 1u);
}

// A delete removes what can be reached only through the session, including records that
// childObjects does not list and the trace files. The workout survives because a training plan
// refers to it as well.
TEST_F(VXDatabaseSessionRecord, DeletingTheSessionDeletesWhatOnlyItReachesButKeepsAPlanWorkout) {
  // Another session's note stays.
  auto other = VXDatabaseSession::createObject();
  other->additionInfo()->setNote("sunny");
  ASSERT_TRUE(other->save());

  auto session = VXDatabaseSession::createObject();
  auto extra = session->additionInfo();
  extra->setNote("windy");
  extra->setWeather(3);
  extra->setTemperature(Value(12.5));
  session->routeInfo()->setGlobalRouteId("r-42");
  session->storyRunInfo();
  session->liveTrackingInfo();
  session->geoImageInfo();
  // A trace without points is enough to create a file, which the exists checks below rely on.
  ASSERT_TRUE(session->locationInfo()->addLocationTraceData(Data{0, 0, 0, 0}, 0));
  auto heartRate = session->heartRateInfo();
  ASSERT_TRUE(heartRate->addHeartRateTraceData(Data{0, 0, 0, 0}, 0));
  auto sensor = VXDatabaseSensorHardwareInfo::createObject();
  sensor->setName("strap");
  // The sensor hangs on the heart rate info and not on the session, so its removal shows that the
  // delete goes deeper than one level.
  heartRate->setSensorHardwareInfo(sensor);
  auto planWorkout = VXDatabaseWorkout::createObject();
  ASSERT_TRUE(planWorkout);
  auto planContext = planWorkout->managedObjectContext();
  auto plan = planContext->insertNewObject("VXDatabaseTrainingPlanWorkout");
  ASSERT_TRUE(planWorkout->setObject("trainingPlanWorkout", plan));
  EXPECT_TRUE(session->setWorkout(planWorkout));
  // The link to a plan keeps the workout off the list of children. A workout without a plan is
  // listed, as the test about replacing it shows.
  EXPECT_FALSE(listedIn(*session, "VXDatabaseWorkout", planWorkout->objectId()));
  ASSERT_TRUE(session->save());
  const std::string sessionId = session->objectId();
  // The file names are derived from the session id and a suffix, so they can be worked out before
  // the delete and checked after it.
  const auto traceFiles = {
      std::filesystem::path(applicationSupportDirectory()) /
          VXTraceFileSystem::traceFilenameForSessionWithObjectId(sessionId, "location_trace"),
      std::filesystem::path(applicationSupportDirectory()) /
          VXTraceFileSystem::traceFilenameForSessionWithObjectId(sessionId, "heartrate_trace")};
  // Without this check the later test for missing files would pass even if no file had ever been
  // written.
  for (const auto& file : traceFiles)
    ASSERT_TRUE(std::filesystem::exists(file)) << file;

  ASSERT_TRUE(session->deleteObject());
  const Value id(sessionId);
  EXPECT_TRUE(
      found(VXDatabaseAdditionalSessionInfo::findAllByProperty("sessionObjectId", id)).empty());
  EXPECT_TRUE(found(VXDatabaseRouteInfo::findAll()).empty());
  EXPECT_TRUE(found(VXDatabaseStoryRunInfo::findAll()).empty());
  EXPECT_TRUE(found(VXDatabaseLiveTrackingInfo::findAll()).empty());
  EXPECT_TRUE(found(VXDatabaseGeoImageInfo::findAll()).empty());
  EXPECT_TRUE(found(VXDatabaseLocationInfo::findAll()).empty());
  EXPECT_TRUE(found(VXDatabaseHeartRateInfo::findAll()).empty());
  EXPECT_TRUE(found(VXDatabaseSensorHardwareInfo::findAll()).empty());
  for (const auto& file : traceFiles)
    EXPECT_FALSE(std::filesystem::exists(file)) << file;
  // The plan still reaches its workout.
  auto workouts = found(VXDatabaseWorkout::findAllByProperty("sessionObjectId", id));
  // The surviving workout still carries the id of the deleted session.
  EXPECT_EQ(workouts.size(), 1u);
  auto kept = found(VXDatabaseAdditionalSessionInfo::findAll());
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0]->note(), "sunny");

  // Seen from a new start of the app, too.
  dropStack();
  ASSERT_TRUE(VXDatabase::setupDatabaseStackWithDatabaseClasses(VXDatabaseClassesUsed()));
  EXPECT_TRUE(
      found(VXDatabaseAdditionalSessionInfo::findAllByProperty("sessionObjectId", id)).empty());
  EXPECT_EQ(found(VXDatabaseAdditionalSessionInfo::findAll()).size(), 1u);
  EXPECT_EQ(found(VXDatabaseWorkout::findAllByProperty("sessionObjectId", id)).size(), 1u);
}

// A session holds at most one workout. Clearing it empties the session id on the old workout,
// which then is no longer listed as a child.
TEST_F(VXDatabaseSessionRecord, ReplacingTheWorkoutReleasesTheOldOne) {
  auto session = VXDatabaseSession::createObject();
  // Unlike the info lookups, asking for a workout creates nothing; a session without one gives
  // null.
  EXPECT_EQ(found(session->workout()), nullptr);
  auto first = VXDatabaseWorkout::createObject();
  EXPECT_TRUE(session->setWorkout(first));
  EXPECT_EQ(found(session->workout()), first);
  EXPECT_EQ(first->sessionObjectId(), session->objectId());
  EXPECT_TRUE(listedIn(*session, "VXDatabaseWorkout", first->objectId()));
  ASSERT_TRUE(session->save());

  EXPECT_TRUE(session->setWorkout(nullptr));
  EXPECT_EQ(first->sessionObjectId(), "");
  // The released workout is already saved, although nobody has saved the session since the change.
  EXPECT_TRUE(savedToStore(*first));
  EXPECT_EQ(found(session->workout()), nullptr);
  EXPECT_FALSE(listedIn(*session, "VXDatabaseWorkout", first->objectId()));

  // A fresh wrapper finds a workout set through another one.
  auto second = VXDatabaseWorkout::createObject();
  EXPECT_TRUE(session->setWorkout(second));
  ASSERT_TRUE(session->save());
  auto other = found(VXDatabaseSession::findByObjectId(session->objectId()));
  // The pointers are equal because a workout is the managed object itself, not a wrapper, and the
  // context hands out the same instance again.
  EXPECT_EQ(found(other->workout()), second);
}

// Joining a list gives a session the user id of that list, and leaving it clears the id again.
TEST_F(VXDatabaseSessionRecord, SessionListKeepsSyncDatesAndMembersAcrossARestart) {
  auto list = VXDatabaseSessionInfo::createObject();
  list->setUserId("x-user://1");
  // The half second checks that the fraction of a sync date survives storing.
  list->setLastLocalSyncDate(Date(1'700'000'000.5));
  EXPECT_EQ(list->lastServerSyncDate(), std::nullopt);
  auto a = VXDatabaseSession::createObject();
  auto b = VXDatabaseSession::createObject();
  auto loose = VXDatabaseSession::createObject();
  // Timestamps are milliseconds and dates are seconds, so 1500 reads as 1.5 and 601250 as 601.25.
  a->setStartUnixTimestamp(1'500);
  a->setEndUnixTimestamp(601'250);
  list->addSession(*a);
  list->addSession(*b);
  EXPECT_EQ(a->userObjectId(), "x-user://1");
  EXPECT_EQ(loose->userObjectId(), "");
  EXPECT_DOUBLE_EQ(a->startDate().timeIntervalSince1970(), 1.5);
  EXPECT_DOUBLE_EQ(a->endDate().timeIntervalSince1970(), 601.25);
  // Neither session is saved by hand; saving the list must store its members and their links.
  ASSERT_TRUE(list->save());

  dropStack();
  ASSERT_TRUE(VXDatabase::setupDatabaseStackWithDatabaseClasses(VXDatabaseClassesUsed()));
  auto lists = found(VXDatabaseSessionInfo::findAllByProperty("userId", Value("x-user://1")));
  ASSERT_EQ(lists.size(), 1u);
  auto reopened = lists[0];
  ASSERT_TRUE(reopened->lastLocalSyncDate());
  EXPECT_DOUBLE_EQ(reopened->lastLocalSyncDate()->timeIntervalSince1970(), 1'700'000'000.5);
  EXPECT_EQ(reopened->sessions().size(), 2u);

  // The order of the members is not relied on, so the first session is recognised by its start
  // time.
  VXDatabaseSession::Ptr storedA;
  for (const auto& member : reopened->sessions())
    if (member->startUnixTimestamp() == 1'500)
      storedA = member;
  ASSERT_NE(storedA, nullptr);
  EXPECT_EQ(storedA->userObjectId(), "x-user://1");
  reopened->removeSession(*storedA);
  EXPECT_EQ(storedA->userObjectId(), "");
  EXPECT_EQ(reopened->sessions().size(), 1u);
}

// The second key matters only between rows with equal first keys, and the direction applies to
// both. Ascending gives 20, 30 for feeling 1 and then 5, 10 for feeling 2; descending gives the
// exact reverse.
TEST_F(VXDatabaseSessionRecord, CommaListSortsByEachKeyInTurn) {
  struct Entry {
    std::int64_t feeling;
    double temperature;
  };
  const Entry entries[] = {{2, 10}, {1, 30}, {2, 5}, {1, 20}};
  for (const auto& e : entries) {
    auto info = VXDatabaseAdditionalSessionInfo::createObject();
    info->setFeeling(e.feeling);
    info->setTemperature(Value(e.temperature));  // stored as temperatureInCelcius
  }
  // Reduces the rows to their temperatures, which are all different and so identify each row.
  auto temperatures = [](const std::vector<VXDatabaseAdditionalSessionInfo::Ptr>& infos) {
    std::vector<double> out;
    for (const auto& f : infos)
      out.push_back(f->temperature().doubleValue());
    return out;
  };
  EXPECT_EQ(temperatures(found(VXDatabaseAdditionalSessionInfo::findAllSortedByProperty(
                "feeling, temperature", true))),
            (std::vector<double>{20, 30, 5, 10}));
  EXPECT_EQ(temperatures(found(VXDatabaseAdditionalSessionInfo::findAllSortedByProperty(
                "feeling,temperature", false))),
            (std::vector<double>{10, 5, 30, 20}));

  // Managed-object finders take the same lists.
  for (const char* name : {"b", "a", "c"}) {
    auto w = VXDatabaseWorkout::createObject();
    // Row c gets the lower type and comes first in spite of its name; a and b tie on 2 and are
    // ordered by name.
    w->setValue("workoutTypeEnum", Value(std::string(name) == "c" ? 1 : 2));
    w->setValue("name", Value(name));
  }
  std::vector<std::string> names;
  for (const auto& w :
       found(VXDatabaseWorkout::findAllSortedByProperty("workoutTypeEnum,name", true)))
    names.push_back(w->valueForKey("name").asString());
  EXPECT_EQ(names, (std::vector<std::string>{"c", "a", "b"}));
}

// Turns each delegate call into one line of text, so that a test can compare the calls as strings.
// Object lines give name, change type and new position as section.row.
class RecordingResultsDelegate : public FetchedResultsControllerDelegate {
 public:
  void controllerWillChangeContent(FetchedResultsController&) override { log.push_back("will"); }
  void controllerDidChangeSection(FetchedResultsController&,
                                  const FetchedResultsSectionInfo& info,
                                  size_t index,
                                  FetchedResultsChangeType type) override {
    // The line holds section name, section index and change type, in that order.
    log.push_back("section " + info.name + " " + std::to_string(index) + " " +
                  std::to_string(static_cast<int>(type)));
  }
  void controllerDidChangeObject(FetchedResultsController&,
                                 const ManagedObjectPtr& object,
                                 std::optional<IndexPath>,
                                 FetchedResultsChangeType type,
                                 std::optional<IndexPath> newIndexPath) override {
    // A change without a new position, such as a removal, is logged with a dash.
    std::string where = newIndexPath ? std::to_string(newIndexPath->section) + "." +
                                           std::to_string(newIndexPath->row)
                                     : "-";
    log.push_back("object " + object->valueForKey("name").asString() + " " +
                  std::to_string(static_cast<int>(type)) + " " + where);
  }
  void controllerDidChangeContent(FetchedResultsController&) override { log.push_back("did"); }
  std::vector<std::string> log;
};

// Sections come from the workout type. The sort begins with the same key, so the rows of one
// section stay together, and name orders them within it.
TEST_F(VXDatabaseSessionRecord, ResultsControllerWithSectionsTellsItsDelegate) {
  // Inserted with its values in one change, so the controller sees the final section key.
  auto make = [](int type, const char* name) {
    auto context = VXDatabaseWorkout::contextForCurrentThread();
    context->performBlockAndWait([&] {
      auto w = context->insertNewObject("VXDatabaseWorkout");
      (void)w->setValue("workoutTypeEnum", Value(type));
      (void)w->setValue("name", Value(name));
    });
  };
  make(2, "tempo");
  make(1, "easy");
  make(2, "hills");
  auto delegate = std::make_shared<RecordingResultsDelegate>();
  auto frc = found(VXDatabaseWorkout::fetchAllByPredicate(std::nullopt, "workoutTypeEnum,name",
                                                          true, "workoutTypeEnum", delegate));
  ASSERT_NE(frc, nullptr);
  // Type 1 holds easy and type 2 holds hills and tempo, which makes hills row 0 of section index
  // 1.
  ASSERT_EQ(frc->sections().size(), 2u);
  EXPECT_EQ(frc->sections()[0].name, "1");
  EXPECT_EQ(frc->sections()[1].numberOfObjects(), 2u);
  EXPECT_EQ(frc->objectAtIndexPath({1, 0})->valueForKey("name").asString(), "hills");

  // A new section and a row inside an existing one, reported in one change.
  make(3, "long");
  // Hands the insertion to the controller now and not at some later turn of the run loop.
  frc->managedObjectContext()->processPendingChanges();
  make(2, "intervals");
  frc->managedObjectContext()->processPendingChanges();
  RunLoop::main().runUntilIdle();
  ASSERT_FALSE(delegate->log.empty());
  EXPECT_EQ(delegate->log.front(), "will");
  EXPECT_EQ(delegate->log.back(), "did");
  // Searches the whole log, since only the opening and closing calls have a position that the test
  // fixes.
  auto has = [&](const std::string& line) {
    return std::find(delegate->log.begin(), delegate->log.end(), line) != delegate->log.end();
  };
  // Section "3" arrives at index 2, after "1" and "2"; the final 1 is the change type for an
  // insertion.
  EXPECT_TRUE(has("section 3 2 1")) << ::testing::PrintToString(delegate->log);
  // Section index 1 now reads hills, intervals, tempo, so the new row is at 1.1.
  EXPECT_TRUE(has("object intervals 1 1.1")) << ::testing::PrintToString(delegate->log);
  EXPECT_EQ(frc->sections().size(), 3u);
}

// For a wrapper the completion waits for a change of the wrapped object and fires once. A managed
// object behaves differently: there the completion follows the block even if nothing changed.
TEST_F(VXDatabaseSessionRecord, BlockCompletionFollowsAChangeOfTheWrappedObject) {
  auto session = VXDatabaseSession::createObject();
  ASSERT_TRUE(session->save());
  int completions = 0;
  bool onMain = false;
  session->performBlockWithCompletion(
      [&] { session->coreDataObject()->setValue("calories", Value(300)); },
      [&] {
        ++completions;
        onMain = isMainThread();
      });
  RunLoop::main().runUntil([&] { return completions > 0; }, 5);
  // Gives a wrongly repeated completion the chance to run before the count is checked.
  RunLoop::main().runUntilIdle();
  EXPECT_EQ(completions, 1);
  EXPECT_TRUE(onMain);
  EXPECT_EQ(session->calories(), 300);

  // Later changes do not call it again; a block that changes nothing never completes.
  session->setCalories(310);
  // Delivers the change at once, so that it cannot be mistaken for one made by the next block.
  session->managedObjectContext()->processPendingChanges();
  bool idle = false;
  session->performBlockWithCompletion([&] { idle = true; }, [&] { ++completions; });
  RunLoop::main().runUntilIdle();
  EXPECT_TRUE(idle);
  EXPECT_EQ(completions, 1);

  // Transient wrappers run nothing.
  bool ran = false;
  VXDatabaseSession::createTransientObject()->performBlockWithCompletion([&] { ran = true; }, {});
  RunLoop::main().runUntilIdle();
  EXPECT_FALSE(ran);
}

// Of the two callbacks only the completion may run after a save that succeeds.
TEST_F(VXDatabaseSessionRecord, BackgroundSaveWithErrorHandlerCallsTheCompletion) {
  auto session = VXDatabaseSession::createObject();
  session->setGlobalId(77);
  bool completed = false, failed = false;
  session->saveInBackgroundWithErrorHandler([&](const Error&) { failed = true; },
                                            [&] { completed = true; });
  // Stops on either callback, so a failed save ends the wait early and is reported by the checks
  // instead of running into the limit.
  RunLoop::main().runUntil([&] { return completed || failed; }, 5);
  EXPECT_TRUE(completed);
  EXPECT_FALSE(failed);
  dropStack();
  ASSERT_TRUE(VXDatabase::setupDatabaseStackWithDatabaseClasses(VXDatabaseClassesUsed()));
  // The stack was dropped in between, so the session can only come from the store file.
  EXPECT_NE(found(VXDatabaseSession::sessionWithGlobalId(77)), nullptr);
}

TEST_F(VXDatabaseSessionRecord, SensorDescriptionAndElevationRows) {
  auto sensor = VXDatabaseSensorHardwareInfo::createObject();
  sensor->setVendor("Polar");
  sensor->setName("H7");
  sensor->setConnectionType("BLE");
  // The firmware version was never set and is printed as (null); the fields appear in a fixed
  // order, not in the order they were set.
  EXPECT_EQ(sensor->description(),
            "VXDatabaseSensorHardwareInfo <vendor = 'Polar', connectionType = 'BLE', name = "
            "'H7', firmwareVersion = '(null)'>");
  sensor->reset();
  EXPECT_EQ(sensor->vendor(), std::nullopt);
  EXPECT_EQ(sensor->connectionType(), std::nullopt);

  struct Sample {
    std::int64_t source;
    std::int32_t tileSet;
  };
  // The second sample leaves the tile set unset and expects 0 back, so a missing value reads as
  // zero.
  for (const Sample s : {Sample{11, 7}, Sample{0, 0}}) {
    auto e = VXDatabaseElevation::createObject();
    e->setSourceType(s.source);
    if (s.tileSet)
      e->setTileSetId(s.tileSet);
    e->setElevation(512.5f);
    ASSERT_TRUE(e->save());
    auto back = found(VXDatabaseElevation::findByObjectId(e->objectId()));
    EXPECT_EQ(back->sourceType(), s.source);
    EXPECT_EQ(back->tileSetId(), s.tileSet);
    // Reads the stored attribute directly, whose name differs from that of the setter.
    EXPECT_FLOAT_EQ(back->persistentManagedObject()->valueForKey("elevationValue").floatValue(),
                    512.5f);
  }
}

// Each info writes its samples to trace files, and deleting the session must remove those files
// even through a wrapper that has never loaded the infos.
TEST_F(VXDatabaseSessionRecord, DeletingASessionRemovesTheTraceFilesOfItsInfos) {
  std::string id;
  std::vector<std::string> files;
  {
    // The inner scope releases this wrapper and its cached infos before the delete, which then has
    // to start from the stored data.
    auto session = VXDatabaseSession::createObject();
    id = session->objectId();
    auto locations = session->locationInfo();
    auto location = VXDatabaseLocation::createObject();
    location->setLatitude(48.2f);
    locations->addLocation(location);
    auto elevation = VXDatabaseElevation::createObject();
    elevation->setElevation(300.0f);
    locations->addElevation(elevation);
    auto speeds = session->speedInfo();
    auto speed = VXDatabaseSpeed::createObject();
    speed->setSpeed(3.0f);
    speeds->addSpeed(speed);
    auto heartRates = session->heartRateInfo();
    auto heartRate = VXDatabaseHeartRate::createObject();
    heartRate->setHeartRate(140);
    heartRates->addHeartRate(heartRate);
    ASSERT_TRUE(locations->writeTracesToDisk());
    ASSERT_TRUE(speeds->writeSpeedTraceToDisk());
    ASSERT_TRUE(heartRates->writeHeartRateTraceToDisk());
    ASSERT_TRUE(session->save());
    // The location info appears twice because it owns two files, one for locations and one for
    // elevations.
    for (const auto& [record, attribute] : std::vector<std::pair<VXDatabaseObject*, const char*>>{
             {locations.get(), "locationTraceFilePath"},
             {locations.get(), "elevationTraceFilePath"},
             {speeds.get(), "speedTraceFilePath"},
             {heartRates.get(), "heartRateTraceFilePath"}}) {
      // The attribute holds a path with a tilde, which must be expanded before the file system can
      // use it.
      files.push_back(platform::expandTilde(record->stringValue(attribute)));
      ASSERT_TRUE(std::filesystem::exists(files.back())) << attribute;
    }
  }

  // A wrapper that never looked at its infos: the listed children are found by class name.
  auto session = found(VXDatabaseSession::findByObjectId(id));
  ASSERT_NE(session, nullptr);
  ASSERT_TRUE(session->deleteObject());
  for (const auto& file : files)
    EXPECT_FALSE(std::filesystem::exists(file)) << file;
  EXPECT_TRUE(found(VXDatabaseLocationInfo::findAll()).empty());
  EXPECT_TRUE(found(VXDatabaseSpeedInfo::findAll()).empty());
  EXPECT_TRUE(found(VXDatabaseHeartRateInfo::findAll()).empty());
}

// Runs one statement on a store file through a connection of its own, as another program would.
void execOnStoreFile(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  // Opened without the create flag, so a wrong path fails here and does not leave a new, empty
  // database behind.
  ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  // The store may be in use by the connection of the stack; this waits up to five seconds for a
  // lock instead of failing at once.
  sqlite3_busy_timeout(db, 5000);
  char* message = nullptr;
  const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
  EXPECT_EQ(rc, SQLITE_OK) << (message ? message : "");
  // The message stays null after a statement that succeeds, and freeing null does nothing.
  sqlite3_free(message);
  sqlite3_close(db);
}

// A lookup may create an info only when it knows that none exists. If the store cannot be read it
// must return null, because a new record would become a duplicate once the store is readable
// again.
TEST_F(VXDatabaseSessionRecord, ALookupCreatesNothingWhenItsStoreCannotBeRead) {
  using platform::coredata::PersistentStoreCoordinator;
  struct Case {
    const char* name;
    std::function<void(PersistentStoreCoordinator&, const std::string& path)> fail;
    // Has to undo fail completely, as the next case works on the same store.
    std::function<void(PersistentStoreCoordinator&, const std::string& path)> mend;
  };
  const std::vector<Case> cases = {
      {"store not open", [](auto& c, auto&) { c.removePersistentStore(); },
       [](auto& c, auto& path) {
         ASSERT_TRUE(c.addPersistentStore(platform::coredata::StoreType::SQLite, path));
       }},
      {"reads of the open store fail",
       [](auto&, auto& path) {
         // With the table renamed the file still opens, but every query for the old name fails.
         execOnStoreFile(path, "ALTER TABLE VXCoreDataLocationInfo RENAME TO Unreadable");
       },
       [](auto&, auto& path) {
         execOnStoreFile(path, "ALTER TABLE Unreadable RENAME TO VXCoreDataLocationInfo");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string id;
    {
      // The session and its info are saved and released, so the lookup further down cannot be
      // answered from a cached wrapper.
      auto session = VXDatabaseSession::createObject();
      id = session->objectId();
      ASSERT_NE(session->locationInfo(), nullptr);
      ASSERT_TRUE(session->save());
    }
    auto coordinator = VXDatabase::persistentStoreCoordinatorForKey("VXCoreDataLocationInfo");
    // Read while the store is still attached, because mending needs the path after the store has
    // been removed.
    const std::string path = coordinator->storePath();
    c.fail(*coordinator, path);

    auto session = found(VXDatabaseSession::findByObjectId(id));
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(session->locationInfo(), nullptr);
    // No value at all, as opposed to an empty list, is how a finder reports that it could not
    // read.
    EXPECT_FALSE(VXDatabaseLocationInfo::findAll());
    auto main = VXDatabase::managedObjectContextForKey("VXCoreDataLocationInfo");
    // Looks for a half-made info left in the context, which a later save would write to the store.
    EXPECT_TRUE(main->insertedObjects().empty());

    // Readable again, the session still has exactly its one info.
    c.mend(*coordinator, path);
    // Saving after the failed lookup must not add an info either.
    ASSERT_TRUE(session->save());
    auto info = session->locationInfo();
    ASSERT_NE(info, nullptr);
    // Filters by session id because the info from the earlier case is still in the store.
    EXPECT_EQ(found(VXDatabaseLocationInfo::findAllByProperty("sessionObjectId", Value(id))).size(),
              1u);
  }
}

// A delete is all or nothing: if one listed child cannot be read, the session, the child and the
// trace file all stay, since otherwise the file would be left with no record to find it by.
TEST_F(VXDatabaseSessionRecord, ADeleteThatCannotReadAListedChildDeletesNothing) {
  std::string id, file;
  {
    auto session = VXDatabaseSession::createObject();
    id = session->objectId();
    auto speeds = session->speedInfo();
    auto speed = VXDatabaseSpeed::createObject();
    speed->setSpeed(3.0f);
    speeds->addSpeed(speed);
    ASSERT_TRUE(speeds->writeSpeedTraceToDisk());
    ASSERT_TRUE(session->save());
    file = platform::expandTilde(speeds->stringValue("speedTraceFilePath"));
  }
  // The path is fetched before the clean-up so that the table can be renamed from outside.
  const std::string path =
      VXDatabase::persistentStoreCoordinatorForKey("VXCoreDataSpeedInfo")->storePath();
  VXDatabase::cleanUp();  // nothing loaded any more: the child must be read from its store
  execOnStoreFile(path, "ALTER TABLE VXCoreDataSpeedInfo RENAME TO Unreadable");

  auto session = found(VXDatabaseSession::findByObjectId(id));
  ASSERT_NE(session, nullptr);
  EXPECT_FALSE(session->deleteObject());
  // Clears the loaded objects again, so the next lookup shows what is in the store and not what is
  // in memory.
  VXDatabase::cleanUp();
  EXPECT_NE(found(VXDatabaseSession::findByObjectId(id)), nullptr);
  EXPECT_TRUE(std::filesystem::exists(file));

  // Readable again, the delete goes through with the child and its file.
  execOnStoreFile(path, "ALTER TABLE Unreadable RENAME TO VXCoreDataSpeedInfo");
  // Fetched anew, because the wrapper used for the failed attempt dates from before the clean-up.
  session = found(VXDatabaseSession::findByObjectId(id));
  ASSERT_NE(session, nullptr);
  ASSERT_TRUE(session->deleteObject());
  EXPECT_EQ(found(VXDatabaseSession::findByObjectId(id)), nullptr);
  EXPECT_TRUE(found(VXDatabaseSpeedInfo::findAll()).empty());
  EXPECT_FALSE(std::filesystem::exists(file));
}

// Damage in one store must not spread: the session lives in another store and stays usable, while
// the lookup of its info gives null.
TEST_F(VXDatabaseSessionRecord, ALookupInADamagedStoreIsNoneAndLeavesTheFile) {
  std::string id;
  {
    auto session = VXDatabaseSession::createObject();
    id = session->objectId();
    ASSERT_NE(session->speedInfo(), nullptr);
    ASSERT_TRUE(session->save());
  }
  // The stack is closed before the file is changed, so that no open connection works on it
  // meanwhile.
  dropStack();
  damageStore("VXCoreDataSpeedInfo.sqlite");
  // Keeps the damaged bytes for the comparison at the end.
  const std::string damaged = contentsOf(storeFolder() / "VXCoreDataSpeedInfo.sqlite");
  // Setup reports the failure, yet the stores that could be opened remain available, as the next
  // lookup shows.
  EXPECT_FALSE(VXDatabase::setupDatabaseStackWithDatabaseClasses(VXDatabaseClassesUsed()));
  auto session = found(VXDatabaseSession::findByObjectId(id));
  ASSERT_NE(session, nullptr);
  EXPECT_EQ(session->speedInfo(), nullptr);
  EXPECT_FALSE(VXDatabaseSpeedInfo::findAll());
  ASSERT_TRUE(session->save());
  // The file must be the same byte for byte: neither the failed setup nor the save may repair,
  // replace or empty it.
  EXPECT_EQ(contentsOf(storeFolder() / "VXCoreDataSpeedInfo.sqlite"), damaged);
}

}  // namespace
}  // namespace kv::test
