#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/run_loop.h"
#include "src/database/objects/vx_database_sensor_hardware_info.h"
#include "src/database/objects/vx_database_session_records.h"
#include "tests/src/database/database_fixture.h"

namespace kv::test {
namespace {

using namespace platform;
using namespace platform::coredata;

using VXDatabaseSessionRecord = DatabaseTest;

bool listedIn(VXDatabaseSession& session, const std::string& className, const std::string& id) {
  auto children = session.childObjects();
  if (!children || !children->count(className))
    return false;
  for (const Value& v : children->at(className).asArray())
    if (v.asString() == id)
      return true;
  return false;
}

bool savedToStore(VXDatabaseRecord& record) {
  auto object = record.persistentManagedObject();
  return object && !object->isInserted() && !object->hasChanges();
}

TEST_F(VXDatabaseSessionRecord, EveryLookupCreatesOnceBindsAndCaches) {
  auto session = VXDatabaseSession::createObject();
  ASSERT_NE(session, nullptr);
  const std::string id = session->objectId();

  struct Row {
    const char* className;
    std::function<std::shared_ptr<VXDatabaseRecord>()> lookup;
    bool listed;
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

  EXPECT_EQ(session->geoImageInfo()->weakSession(), session);
  EXPECT_EQ(session->speedInfo()->weakSession(), session);
  EXPECT_EQ(session->heartRateInfo()->weakSession(), session);

  // One save of the session saves every bound record after it.
  session->liveTrackingInfo()->setNumberOfFriends(Value(3));
  ASSERT_TRUE(session->save());
  for (const auto& row : rows)
    EXPECT_TRUE(savedToStore(*row.lookup())) << row.className;

  // Another wrapper of the same session finds the stored records instead of creating more.
  auto again = VXDatabaseSession::findByObjectId(id);
  ASSERT_NE(again, nullptr);
  EXPECT_NE(again->locationInfo(), session->locationInfo());
  EXPECT_TRUE(again->locationInfo()->isEqual(*session->locationInfo()));
  EXPECT_EQ(again->liveTrackingInfo()->numberOfFriends().intValue(), 3);
  EXPECT_EQ(VXDatabaseLocationInfo::findAll().size(), 1u);
  EXPECT_EQ(VXDatabaseRecordsInfo::findAll().size(), 1u);
}

TEST_F(VXDatabaseSessionRecord, DeletingTheSessionKeepsTheAdditionalInfoAndAPlanWorkout) {
  auto session = VXDatabaseSession::createObject();
  session->additionInfo()->setNote("windy");
  session->routeInfo()->setGlobalRouteId(42);
  session->storyRunInfo();
  auto planWorkout = VXDatabaseWorkout::createObject();
  auto planEntry = VXManagedObjectClass<VXDatabaseWorkout>::createObject();
  ASSERT_TRUE(planWorkout && planEntry);
  auto planContext = planWorkout->managedObjectContext();
  auto plan = planContext->insertNewObject("VXDatabaseTrainingPlanWorkout");
  ASSERT_TRUE(planWorkout->setObject("trainingPlanWorkout", plan));
  session->setWorkout(planWorkout);
  EXPECT_FALSE(listedIn(*session, "VXDatabaseWorkout", planWorkout->objectId()));
  ASSERT_TRUE(session->save());
  const std::string sessionId = session->objectId();

  ASSERT_TRUE(session->deleteObject());
  EXPECT_TRUE(VXDatabaseRouteInfo::findAll().empty());
  EXPECT_TRUE(VXDatabaseStoryRunInfo::findAll().empty());
  auto additional = VXDatabaseAdditionalSessionInfo::findAll();
  ASSERT_EQ(additional.size(), 1u);
  EXPECT_EQ(additional[0]->note(), "windy");
  auto workouts = VXDatabaseWorkout::findAllByProperty("sessionObjectId", Value(sessionId));
  EXPECT_EQ(workouts.size(), 1u);
}

TEST_F(VXDatabaseSessionRecord, ReplacingTheWorkoutReleasesTheOldOne) {
  auto session = VXDatabaseSession::createObject();
  EXPECT_EQ(session->workout(), nullptr);
  auto first = VXDatabaseWorkout::createObject();
  session->setWorkout(first);
  EXPECT_EQ(session->workout(), first);
  EXPECT_EQ(first->sessionObjectId(), session->objectId());
  EXPECT_TRUE(listedIn(*session, "VXDatabaseWorkout", first->objectId()));
  ASSERT_TRUE(session->save());

  session->setWorkout(nullptr);
  EXPECT_EQ(first->sessionObjectId(), "");
  EXPECT_TRUE(savedToStore(*first));
  EXPECT_EQ(session->workout(), nullptr);
  EXPECT_FALSE(listedIn(*session, "VXDatabaseWorkout", first->objectId()));

  // A fresh wrapper finds a workout set through another one.
  auto second = VXDatabaseWorkout::createObject();
  session->setWorkout(second);
  ASSERT_TRUE(session->save());
  auto other = VXDatabaseSession::findByObjectId(session->objectId());
  EXPECT_EQ(other->workout(), second);
}

TEST_F(VXDatabaseSessionRecord, SessionListKeepsSyncDatesAndMembersAcrossARestart) {
  auto list = VXDatabaseSessionInfo::createObject();
  list->setUserId("x-user://1");
  list->setLastLocalSyncDate(Date(1'700'000'000.5));
  EXPECT_EQ(list->lastServerSyncDate(), std::nullopt);
  auto a = VXDatabaseSession::createObject();
  auto b = VXDatabaseSession::createObject();
  auto loose = VXDatabaseSession::createObject();
  a->setStartUnixTimestamp(1'500);
  a->setEndUnixTimestamp(601'250);
  list->addSession(*a);
  list->addSession(*b);
  EXPECT_EQ(a->userObjectId(), "x-user://1");
  EXPECT_EQ(loose->userObjectId(), "");
  EXPECT_DOUBLE_EQ(a->startDate().timeIntervalSince1970(), 1.5);
  EXPECT_DOUBLE_EQ(a->endDate().timeIntervalSince1970(), 601.25);
  ASSERT_TRUE(list->save());

  dropStack();
  ASSERT_TRUE(VXDatabase::setupDatabaseStackWithDatabaseClasses(VXDatabaseClassesUsed()));
  auto found = VXDatabaseSessionInfo::findAllByProperty("userId", Value("x-user://1"));
  ASSERT_EQ(found.size(), 1u);
  auto reopened = found[0];
  ASSERT_TRUE(reopened->lastLocalSyncDate());
  EXPECT_DOUBLE_EQ(reopened->lastLocalSyncDate()->timeIntervalSince1970(), 1'700'000'000.5);
  EXPECT_EQ(reopened->sessions().size(), 2u);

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
  auto temperatures = [](const std::vector<VXDatabaseAdditionalSessionInfo::Ptr>& found) {
    std::vector<double> out;
    for (const auto& f : found)
      out.push_back(f->temperature().doubleValue());
    return out;
  };
  EXPECT_EQ(temperatures(VXDatabaseAdditionalSessionInfo::findAllSortedByProperty(
                "feeling, temperature", true)),
            (std::vector<double>{20, 30, 5, 10}));
  EXPECT_EQ(temperatures(VXDatabaseAdditionalSessionInfo::findAllSortedByProperty(
                "feeling,temperature", false)),
            (std::vector<double>{10, 5, 30, 20}));

  // Managed-object finders take the same lists.
  for (const char* name : {"b", "a", "c"}) {
    auto w = VXDatabaseWorkout::createObject();
    w->setValue("type", Value(std::string(name) == "c" ? 1 : 2));
    w->setValue("name", Value(name));
  }
  std::vector<std::string> names;
  for (const auto& w : VXDatabaseWorkout::findAllSortedByProperty("type,name", true))
    names.push_back(w->valueForKey("name").asString());
  EXPECT_EQ(names, (std::vector<std::string>{"c", "a", "b"}));
}

class RecordingDelegate : public FetchedResultsControllerDelegate {
 public:
  void controllerWillChangeContent(FetchedResultsController&) override { log.push_back("will"); }
  void controllerDidChangeSection(FetchedResultsController&,
                                  const FetchedResultsSectionInfo& info,
                                  size_t index,
                                  FetchedResultsChangeType type) override {
    log.push_back("section " + info.name + " " + std::to_string(index) + " " +
                  std::to_string(static_cast<int>(type)));
  }
  void controllerDidChangeObject(FetchedResultsController&,
                                 const ManagedObjectPtr& object,
                                 std::optional<IndexPath>,
                                 FetchedResultsChangeType type,
                                 std::optional<IndexPath> newIndexPath) override {
    std::string where = newIndexPath ? std::to_string(newIndexPath->section) + "." +
                                           std::to_string(newIndexPath->row)
                                     : "-";
    log.push_back("object " + object->valueForKey("name").asString() + " " +
                  std::to_string(static_cast<int>(type)) + " " + where);
  }
  void controllerDidChangeContent(FetchedResultsController&) override { log.push_back("did"); }
  std::vector<std::string> log;
};

TEST_F(VXDatabaseSessionRecord, ResultsControllerWithSectionsTellsItsDelegate) {
  // Inserted with its values in one change, so the controller sees the final section key.
  auto make = [](int type, const char* name) {
    auto context = VXDatabaseWorkout::contextForCurrentThread();
    context->performBlockAndWait([&] {
      auto w = context->insertNewObject("VXDatabaseWorkout");
      (void)w->setValue("type", Value(type));
      (void)w->setValue("name", Value(name));
    });
  };
  make(2, "tempo");
  make(1, "easy");
  make(2, "hills");
  auto delegate = std::make_shared<RecordingDelegate>();
  auto frc =
      VXDatabaseWorkout::fetchAllByPredicate(std::nullopt, "type,name", true, "type", delegate);
  ASSERT_NE(frc, nullptr);
  ASSERT_EQ(frc->sections().size(), 2u);
  EXPECT_EQ(frc->sections()[0].name, "1");
  EXPECT_EQ(frc->sections()[1].numberOfObjects(), 2u);
  EXPECT_EQ(frc->objectAtIndexPath({1, 0})->valueForKey("name").asString(), "hills");

  // A new section and a row inside an existing one, reported in one change.
  make(3, "long");
  frc->managedObjectContext()->processPendingChanges();
  make(2, "intervals");
  frc->managedObjectContext()->processPendingChanges();
  RunLoop::main().runUntilIdle();
  ASSERT_FALSE(delegate->log.empty());
  EXPECT_EQ(delegate->log.front(), "will");
  EXPECT_EQ(delegate->log.back(), "did");
  auto has = [&](const std::string& line) {
    return std::find(delegate->log.begin(), delegate->log.end(), line) != delegate->log.end();
  };
  EXPECT_TRUE(has("section 3 2 1")) << ::testing::PrintToString(delegate->log);
  EXPECT_TRUE(has("object intervals 1 1.1")) << ::testing::PrintToString(delegate->log);
  EXPECT_EQ(frc->sections().size(), 3u);
}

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
  RunLoop::main().runUntilIdle();
  EXPECT_EQ(completions, 1);
  EXPECT_TRUE(onMain);
  EXPECT_EQ(session->calories(), 300);

  // Later changes do not call it again; a block that changes nothing never completes.
  session->setCalories(310);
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

TEST_F(VXDatabaseSessionRecord, BackgroundSaveWithErrorHandlerCallsTheCompletion) {
  auto session = VXDatabaseSession::createObject();
  session->setGlobalId(77);
  bool completed = false, failed = false;
  session->saveInBackgroundWithErrorHandler([&](const Error&) { failed = true; },
                                            [&] { completed = true; });
  RunLoop::main().runUntil([&] { return completed || failed; }, 5);
  EXPECT_TRUE(completed);
  EXPECT_FALSE(failed);
  dropStack();
  ASSERT_TRUE(VXDatabase::setupDatabaseStackWithDatabaseClasses(VXDatabaseClassesUsed()));
  EXPECT_NE(VXDatabaseSession::sessionWithGlobalId(77), nullptr);
}

TEST_F(VXDatabaseSessionRecord, SensorDescriptionAndElevationRows) {
  auto sensor = VXDatabaseSensorHardwareInfo::createObject();
  sensor->setVendor("Polar");
  sensor->setName("H7");
  sensor->setConnectionType("BLE");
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
  for (const Sample s : {Sample{11, 7}, Sample{0, 0}}) {
    auto e = VXDatabaseElevation::createObject();
    e->setSourceType(s.source);
    if (s.tileSet)
      e->setTileSetId(s.tileSet);
    e->setElevation(512.5f);
    ASSERT_TRUE(e->save());
    auto back = VXDatabaseElevation::findByObjectId(e->objectId());
    EXPECT_EQ(back->sourceType(), s.source);
    EXPECT_EQ(back->tileSetId(), s.tileSet);
    EXPECT_FLOAT_EQ(back->persistentManagedObject()->valueForKey("elevationValue").floatValue(),
                    512.5f);
  }
}

}  // namespace
}  // namespace kv::test
