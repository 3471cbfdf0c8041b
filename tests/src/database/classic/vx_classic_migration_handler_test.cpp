/*
 * Follows an import from the decision to start up to the single call that ends it, with real
 * workers and with small ones made for the test. The handler first decides whether to run: without
 * an old file it does nothing, and an unreadable file or stores that already hold data give an
 * error and leave everything as it was. A started run passes the old database to its workers one
 * after another, gathers their errors, records its version and only then calls the delegate. Calls
 * arrive through the main loop, so the tests run it before they check.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "platform/foundation/clock.h"
#include "platform/foundation/property_list.h"
#include "platform/notifications/local_notification_center.h"
#include "src/database/classic/vx_classic_migration_settings.h"
#include "src/database/classic/vx_classic_migration_workers.h"
#include "src/database/objects/vx_database_user.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "tests/src/database/classic/classic_fixture.h"

namespace kv::test {
namespace {

std::int64_t migrationVersion() {
  return VXSettings::settings()->get(settings::kestravonClassicMigrationVersion).integerValue();
}

// Records that it ran, in order, on the import's queue.
struct MarkWorker : VXClassicMigrationWorkerBase {
  using VXClassicMigrationWorkerBase::VXClassicMigrationWorkerBase;
  // Notes whether an open connection was passed in, so the list shows both how many workers ran
  // and what they were given.
  void migrateDatabase(sqlite3* connection) override { ran.push_back(connection != nullptr); }
  // Static because the handler makes the workers and the test has no access to them. It outlives a
  // test, so it is cleared before each use.
  static inline std::vector<bool> ran;
};

TEST_F(ClassicImportTest, NoOldFileMeansNoImportAndNoError) {
  auto handler = VXClassicMigrationHandler::create();
  handler->setDelegate(delegate);
  EXPECT_FALSE(handler->shouldDoMigration());
  // Having nothing to import is no failure: the call returns false and the delegate hears nothing.
  EXPECT_FALSE(handler->migrateDatabase());
  platform::RunLoop::main().runUntilIdle();
  EXPECT_TRUE(delegate->errors.empty());
}

TEST_F(ClassicImportTest, FileThatIsNotSQLiteGivesErrorOneAndWritesNothing) {
  {
    std::ofstream(oldDatabasePath()) << "this is a text file, not a database, but long enough "
                                        "for SQLite to look at its header and refuse it........";
  }
  const auto before = contentsOf(oldDatabasePath());
  // An object in the new store that would vanish if the handler emptied the stores before it had
  // checked the file.
  auto user = VXDatabaseUser::createObject();
  ASSERT_TRUE(user->save());
  auto handler = VXClassicMigrationHandler::create();
  handler->setDelegate(delegate);
  EXPECT_FALSE(handler->migrateDatabase());
  platform::RunLoop::main().runUntilIdle();
  ASSERT_EQ(delegate->errors.size(), 1u);
  EXPECT_EQ(delegate->errors[0].domain, kVXClassicMigrationErrorDomain);
  EXPECT_EQ(delegate->errors[0].code, 1);
  // rfind() with position 0 matches only at the very start, so this tests the prefix and leaves
  // SQLite's own text after it open.
  EXPECT_EQ(delegate->errors[0].localizedDescription().rfind("Error opening database: ", 0), 0u);
  EXPECT_EQ(contentsOf(oldDatabasePath()), before);
  EXPECT_EQ(found(VXDatabaseUser::findAll()).size(), 1u);  // nothing wiped
  // With no version stored the import does not count as done, and the cleared flag keeps the next
  // start from taking the stores for the remains of a broken run.
  EXPECT_TRUE(VXSettings::settings()->get(settings::kestravonClassicMigrationVersion).isNull());
  EXPECT_FALSE(VXSettings::settings()->get(settings::classicImportRunning));
}

TEST_F(ClassicImportTest, RunsWorkersInOrderThenMarksItselfDone) {
  loadFixture("classic_v36.sql");
  MarkWorker::ran.clear();
  auto handler = VXClassicMigrationHandler::createWithWorkers(
      {VXClassicMigrationWorker<MarkWorker>(), VXClassicMigrationWorker<MarkWorker>()});
  runToEnd(handler);
  // Two entries for two workers, both with an open connection; the handler closes it after the
  // last one, as checked below.
  EXPECT_EQ(MarkWorker::ran, (std::vector<bool>{true, true}));
  EXPECT_EQ(delegate->succeeded, 1);
  EXPECT_TRUE(delegate->errors.empty());
  EXPECT_EQ(migrationVersion(), 1);
  EXPECT_TRUE(VXSettings::settings()->get(settings::isKestravonClassicUser));
  EXPECT_FALSE(VXSettings::settings()->get(settings::classicImportRunning));
  EXPECT_EQ(handler->databaseConnection(), nullptr);
  // Done for good: a new handler does not even look at the file.
  auto again = VXClassicMigrationHandler::create();
  EXPECT_FALSE(again->shouldDoMigration());
  // Clears the stored version, which is what kept the second handler from starting although the
  // old file is still there.
  again->resetMigration();
  EXPECT_TRUE(again->shouldDoMigration());
}

TEST_F(ClassicImportTest, StoresWithDataAreNotWiped) {
  loadFixture("classic_v36.sql");
  auto user = VXDatabaseUser::createObject();
  ASSERT_TRUE(user->save());
  auto handler = VXClassicMigrationHandler::create();
  // Refused before any step that changes data: the user stays, the old file is not upgraded and no
  // version is stored.
  runToEnd(handler, false);
  ASSERT_EQ(delegate->errors.size(), 1u);
  EXPECT_EQ(delegate->errors[0].code, 9);
  EXPECT_EQ(delegate->succeeded, 0);
  EXPECT_EQ(found(VXDatabaseUser::findAll()).size(), 1u);
  EXPECT_TRUE(VXSettings::settings()->get(settings::kestravonClassicMigrationVersion).isNull());
  EXPECT_TRUE(defaults()->objectForKey("version").isNull());  // the ladder did not run
}

TEST_F(ClassicImportTest, InterruptedRunStartsOverFromEmptyStores) {
  loadFixture("classic_v36.sql");
  // What a killed run leaves: its flag, partial data and no version.
  VXSettings::settings()->set(settings::classicImportRunning, true);
  auto partial = VXDatabaseUser::createObject();
  ASSERT_TRUE(partial->save());
  MarkWorker::ran.clear();
  auto handler =
      VXClassicMigrationHandler::createWithWorkers({VXClassicMigrationWorker<MarkWorker>()});
  runToEnd(handler);
  EXPECT_EQ(delegate->succeeded, 1);
  // The worker imports nothing, so an empty store can only come from the wipe.
  EXPECT_TRUE(found(VXDatabaseUser::findAll()).empty());
  EXPECT_EQ(migrationVersion(), 1);
  EXPECT_FALSE(VXSettings::settings()->get(settings::classicImportRunning));
}

TEST_F(ClassicImportTest, WorkerErrorsEndWithOneFailureListingThemButCountAsDone) {
  loadFixture("classic_v16.sql");
  // query() returns no rows for a DROP that works, but one row if the statement does not compile,
  // so the size check proves that it was accepted.
  ASSERT_EQ(query("DROP TABLE voice").size(), 0u);
  auto handler = VXClassicMigrationHandler::createWithWorkers(
      {VXClassicMigrationWorker<VXClassicMigrationWorkerDBVoices>()});
  runToEnd(handler);
  EXPECT_EQ(delegate->succeeded, 0);
  ASSERT_EQ(delegate->errors.size(), 1u);
  // The worker's error does not arrive by itself. It is wrapped in one error 10, both in the
  // description and as an entry of the "errors" array.
  EXPECT_EQ(delegate->errors[0].code, 10);
  EXPECT_NE(delegate->errors[0].localizedDescription().find(
                "Error selecting Voices: no such table: voice"),
            std::string::npos);
  EXPECT_EQ(
      delegate->errors[0].userInfo["errors"],
      platform::Value::array({platform::Value("Error selecting Voices: no such table: voice")}));
  // The version is stored even after worker errors, so the import is not repeated at the next
  // start.
  EXPECT_EQ(migrationVersion(), 1);
  EXPECT_FALSE(handler->isRunning());
}

// Reports an error, like a worker whose query failed.
struct FailingWorker : VXClassicMigrationWorkerBase {
  using VXClassicMigrationWorkerBase::VXClassicMigrationWorkerBase;
  void migrateDatabase(sqlite3*) override {
    // The worker does not own its handler, so it has to check that there still is one.
    if (auto h = handler())
      h->errorOccuredWithError(platform::Error(kVXClassicMigrationErrorDomain, 7, "no voices"));
  }
};

// Still writing until the test lets it go.
struct HeldWorker : VXClassicMigrationWorkerBase {
  using VXClassicMigrationWorkerBase::VXClassicMigrationWorkerBase;
  void migrateDatabase(sqlite3*) override {
    entered = true;
    // The test waits in the main loop for the flag; waking the loop makes it look at the condition
    // again.
    platform::RunLoop::main().wakeUp();
    release.wait();
  }
  // Set on the import's queue and read on the main thread, hence atomic. Both members are static
  // because the test cannot reach the worker the handler makes, so they must be set before each
  // run.
  static inline std::atomic<bool> entered{false};
  static inline std::shared_future<void> release;
};

// The delegate takes any call as the end of the import and starts the app: an error of an
// early worker must not reach it while later ones still write.
TEST_F(ClassicImportTest, NoCallReachesTheDelegateUntilTheRunIsComplete) {
  loadFixture("classic_v36.sql");
  // If an ASSERT leaves the test early, destroying the promise also makes the future ready, so the
  // held worker does not wait for good.
  std::promise<void> release;
  HeldWorker::entered = false;
  HeldWorker::release = release.get_future().share();
  auto handler = VXClassicMigrationHandler::createWithWorkers(
      {VXClassicMigrationWorker<FailingWorker>(), VXClassicMigrationWorker<HeldWorker>()});
  handler->setDelegate(delegate);
  ASSERT_TRUE(handler->migrateDatabase());
  ASSERT_TRUE(platform::RunLoop::main().runUntil([] { return HeldWorker::entered.load(); }, 60));
  // The first worker has already reported its error by now. Emptying the loop would deliver it if
  // the handler had passed it on directly.
  platform::RunLoop::main().runUntilIdle();
  EXPECT_TRUE(delegate->errors.empty());
  EXPECT_EQ(delegate->succeeded, 0);
  EXPECT_TRUE(handler->isRunning());
  EXPECT_TRUE(VXSettings::settings()->get(settings::kestravonClassicMigrationVersion).isNull());

  release.set_value();
  ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return !delegate->errors.empty(); }, 60));
  platform::RunLoop::main().runUntilIdle();
  ASSERT_EQ(delegate->errors.size(), 1u);
  // The code is 10 and not the worker's own 7: the delegate gets the summary, with the original
  // message inside it.
  EXPECT_EQ(delegate->errors[0].code, 10);
  EXPECT_NE(delegate->errors[0].localizedDescription().find("no voices"), std::string::npos);
  EXPECT_EQ(delegate->succeeded, 0);
  EXPECT_EQ(migrationVersion(), 1);
  EXPECT_FALSE(handler->isRunning());
}

TEST_F(ClassicImportTest, SettingsWorkerConvertsPresentKeysAndLeavesMissingOnes) {
  loadFixture("classic_v36.sql");
  auto s = VXSettings::settings();
  // Set beforehand so that a worker writing a default for a missing old key would be noticed.
  s->set(settings::mediumLowBoundSpeed, 2.5f);  // no old key: stays
  s->set(settings::currentColoredTraceType, 4);
  // The old setting is a mode number and the new one a switch; mode 2 has to turn it on.
  defaults()->setInteger(2, "liveTrackingMode");
  defaults()->setFloat(4.25f, "steadyHighBoundSpeed");
  defaults()->setInteger(3, "mapSourceType");
  defaults()->setBool(true, "sixtyBeatEnabled");
  auto handler = VXClassicMigrationHandler::createWithWorkers(
      {VXClassicMigrationWorker<VXClassicMigrationWorkerSettings>()});
  runToEnd(handler);
  EXPECT_TRUE(s->get(settings::liveTrackingEnabled));
  // The old "steady" speed range is the new "medium" one; its upper bound is replaced while the
  // lower one, without an old key, stays at 2.5.
  EXPECT_FLOAT_EQ(s->get(settings::mediumHighBoundSpeed), 4.25f);
  EXPECT_FLOAT_EQ(s->get(settings::mediumLowBoundSpeed), 2.5f);
  EXPECT_EQ(s->get(settings::currentColoredTraceType), 4);
  EXPECT_EQ(s->get(settings::currentMapSourceType), 3);
  EXPECT_TRUE(s->get(settings::kestravonDongleEnabled));
}

TEST_F(ClassicImportTest, VoicesWorkerWritesTheVoiceListOfDownloadedVoices) {
  loadFixture("classic_v36.sql");
  auto handler = VXClassicMigrationHandler::createWithWorkers(
      {VXClassicMigrationWorker<VXClassicMigrationWorkerDBVoices>()});
  runToEnd(handler);
  auto list = platform::PropertyListSerialization::propertyListWithContentsOfFile(
      (std::filesystem::path(platform::documentsDirectory()) / "voices.plist").string());
  ASSERT_TRUE(list);
  // The outer dictionary is keyed by the voice id as text, and each entry is a dictionary of its
  // own.
  const auto& d = list->asDictionary();
  ASSERT_EQ(d.size(), 2u);  // the built-in voice is not listed
  // A local voice keeps its version; one not on the device gets the current version.
  EXPECT_EQ(d.at("400").asDictionary().at("version").integerValue(), 3);
  EXPECT_TRUE(d.at("400").asDictionary().at("isAvailableLocally").boolValue());
  EXPECT_EQ(d.at("500").asDictionary().at("version").integerValue(), 4);
  EXPECT_FALSE(d.at("500").asDictionary().at("isAvailableLocally").boolValue());
}

// Step 2 of a run cancels what the old installation scheduled; a refused run keeps it.
TEST_F(ClassicImportTest, ARunCancelsScheduledLocalNotifications) {
  // The centre is shared by the whole process, so it is reset here and again at the end to keep
  // reminders from passing between tests.
  platform::LocalNotificationCenter::resetSharedCenter();
  auto center = platform::LocalNotificationCenter::sharedCenter();
  auto schedule = [&] {
    auto reminder = std::make_shared<platform::LocalNotification>();
    // 86400 seconds, one day ahead, so the reminder is still pending when the run looks for it.
    reminder->setFireDate(platform::Date(platform::Clock::current().now() + 86400));
    reminder->setAlertBody("Training day");
    center->scheduleLocalNotification(reminder);
  };
  loadFixture("classic_v36.sql");
  schedule();
  auto user = VXDatabaseUser::createObject();
  ASSERT_TRUE(user->save());
  // The saved user makes the stores non-empty, which is what gets this run refused.
  runToEnd(VXClassicMigrationHandler::createWithWorkers({}), false);  // refused: error 9
  EXPECT_EQ(center->scheduledLocalNotifications().size(), 1u);

  // Empties the stores again so that the second run is allowed to start.
  ASSERT_TRUE(user->deleteObject());
  delegate->errors.clear();
  // A run without workers still carries out the handler's own steps and ends with a success, so
  // the cancelling can be tested alone.
  runToEnd(VXClassicMigrationHandler::createWithWorkers({}));
  EXPECT_TRUE(center->scheduledLocalNotifications().empty());
  platform::LocalNotificationCenter::resetSharedCenter();
}

}  // namespace
}  // namespace kv::test
