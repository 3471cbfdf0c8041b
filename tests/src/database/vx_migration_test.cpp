/*
 * Runs migrations against the real settings store and checks the stored version, the recorded
 * delegate events and the blocks that ran. ListedHandler supplies steps with a chosen outcome,
 * while the later tests run the two steps of VXMigrationHandler. The usual path is to store a
 * starting version, create the handler and let runToEnd() call migrate() and turn the main run
 * loop until it is done. Settings and the catalogue remover outlive a handler, so the fixture
 * resets them.
 */
#include "src/database/migration/vx_migration.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/foundation/app_home.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/user_defaults.h"
#include "src/database/migration/vx_migration_handler.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/settings/vx_settings.h"

namespace kv::test {
namespace {

using namespace platform;

// Writes down every call (with the stored version at that moment) and where it came from.
class RecordingMigrationDelegate : public VXMigrationDelegate {
 public:
  std::vector<std::string> events;
  // One callback off the main thread leaves this false for the rest of the test; clearing events
  // does not set it back.
  bool allOnMain = true;

  void note(std::string what) {
    allOnMain = allOnMain && isMainThread();
    events.push_back(std::move(what));
  }
  // The versions are joined without a separator, so "will start 12" means migrations 1 and 2.
  void migrationsWillStart(const std::vector<VXMigrationPtr>& list) override {
    std::string versions;
    for (const auto& m : list)
      versions += std::to_string(m->version());
    note("will start " + versions);
  }
  void migrationWillRun(const VXMigrationPtr& m) override {
    note("will run " + std::to_string(m->version()));
  }
  // The version is read inside the callback, so "did run 1 stored 1" shows that the step was
  // stored before the delegate heard of it.
  void migrationDidRun(const VXMigrationPtr& m) override {
    note("did run " + std::to_string(m->version()) + " stored " +
         std::to_string(VXSettings::settings()->get(settings::lastMigratedVersion)));
  }
  void migrationDidFail(const VXMigrationPtr& m, const Error& e) override {
    note("did fail " + std::to_string(m->version()) + " " + std::to_string(e.code) + " " +
         e.localizedDescription());
  }
  void migrationsDidSucceed(const std::vector<VXMigrationPtr>&) override { note("succeeded"); }
  void migrationsDidFailWithError(const Error& e) override {
    note("failed " + std::string(e.domain) + " " + e.localizedDescription());
  }
};

// A handler with the migrations a test gives it.
class ListedHandler : public VXMigrationBaseHandler {
 public:
  int latest = 2;
  std::vector<std::pair<int, bool>> listed;  // version, succeeds
  std::vector<int> ran;

  int latestMigrationVersion() const override { return latest; }
  // Reads listed when called, so a test can fill it after create() and change it between two runs
  // of one handler.
  void createMigrations() override {
    for (auto [version, succeeds] : listed) {
      // The block keeps a plain pointer to the handler, which therefore has to outlive the run;
      // runToEnd() waits for the end before a test reads ran.
      addMigration(VXMigration::migrateToVersionAdvancedMigrationBlock(
          version, [this, version = version, succeeds = succeeds] {
            ran.push_back(version);
            return succeeds;
          }));
    }
  }
};

class VXMigrationTest : public ::testing::Test {
 protected:
  // Five launches keep create() off the first-launch path, which would store the latest version at
  // once and leave nothing to migrate.
  void SetUp() override {
    VXSettings::clearAll();
    UserDefaults::resetStandardUserDefaults();
    VXSettings::settings()->set(settings::numberOfAppLaunches, 5);
    delegate = std::make_shared<RecordingMigrationDelegate>();
  }
  // The remover is static and may hold a lambda that refers to a local of the finished test, so it
  // is dropped before another handler could call it.
  void TearDown() override {
    VXMigrationHandler::setStoryRunCatalogueRemover(nullptr);
    VXSettings::clearAll();
  }
  static void storeVersion(int v) { VXSettings::settings()->set(settings::lastMigratedVersion, v); }
  static int stored() { return VXSettings::settings()->get(settings::lastMigratedVersion); }
  // Turning the main loop lets callbacks bound for the main thread run while the test waits. If
  // the wait runs out, the ASSERT leaves just this helper and the caller goes on with its own
  // checks.
  void runToEnd(VXMigrationBaseHandler& handler) {
    handler.setDelegate(delegate);
    handler.migrate();
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return handler.isMigrationDone(); }, 30));
    EXPECT_TRUE(delegate->allOnMain);
  }

  std::shared_ptr<RecordingMigrationDelegate> delegate;
};

TEST_F(VXMigrationTest, RunsInVersionOrderStoringEachStep) {
  storeVersion(0);
  auto handler = VXMigrationBaseHandler::create<ListedHandler>();
  // Listed backwards, yet the events come out as 1 then 2: the order follows the version, not the
  // addMigration() calls.
  handler->listed = {{2, true}, {1, true}};
  EXPECT_TRUE(handler->migrationNeeded());
  runToEnd(*handler);
  EXPECT_EQ(delegate->events,
            (std::vector<std::string>{"will start 12", "will run 1", "did run 1 stored 1",
                                      "will run 2", "did run 2 stored 2", "succeeded"}));
  EXPECT_EQ(stored(), 2);
  EXPECT_FALSE(handler->migrationNeeded());
  ASSERT_TRUE(handler->workerQueue());
}

TEST_F(VXMigrationTest, AStepAlreadyDoneIsSkipped) {
  storeVersion(1);
  auto handler = VXMigrationBaseHandler::create<ListedHandler>();
  handler->listed = {{1, true}, {2, true}};
  runToEnd(*handler);
  EXPECT_EQ(handler->ran, std::vector<int>{2});
  EXPECT_EQ(delegate->events.back(), "succeeded");
  EXPECT_EQ(stored(), 2);
}

TEST_F(VXMigrationTest, NothingDueEndsAtOnceWithoutAQueue) {
  storeVersion(2);
  auto handler = VXMigrationBaseHandler::create<ListedHandler>();
  handler->setDelegate(delegate);
  handler->migrate();
  // Checked without turning the run loop, so migrate() itself must finish when nothing is due; not
  // even "succeeded" is sent.
  EXPECT_TRUE(handler->isMigrationDone());
  EXPECT_EQ(handler->workerQueue(), nullptr);
  EXPECT_TRUE(delegate->events.empty());
}

TEST_F(VXMigrationTest, AFirstLaunchStartsAtTheLatestVersion) {
  VXSettings::settings()->set(settings::numberOfAppLaunches, 1);
  // create() alone stores the version here, without a migrate(), and takes the 2 from latest in
  // ListedHandler.
  auto handler = VXMigrationBaseHandler::create<ListedHandler>();
  EXPECT_EQ(stored(), 2);
  EXPECT_FALSE(handler->migrationNeeded());
  // Any other launch keeps the registered default of 0.
  VXSettings::clearAll();
  VXSettings::settings()->set(settings::numberOfAppLaunches, 2);
  auto later = VXMigrationBaseHandler::create<ListedHandler>();
  EXPECT_EQ(stored(), 0);
  EXPECT_TRUE(later->migrationNeeded());
}

// Migration 2 would succeed but is not tried once 1 has failed. The delegate hears of the failure
// twice, first for the step (version 1, code 2) and then for the whole run.
TEST_F(VXMigrationTest, AFailureStopsTheRunAndKeepsTheLastSuccess) {
  storeVersion(0);
  auto handler = VXMigrationBaseHandler::create<ListedHandler>();
  handler->listed = {{1, false}, {2, true}};
  runToEnd(*handler);
  EXPECT_EQ(handler->ran, std::vector<int>{1});
  EXPECT_EQ(delegate->events,
            (std::vector<std::string>{
                "will start 12", "will run 1", "did fail 1 2 Migration with version 1 failed!",
                "failed com.kestravon.ios.kestravon.migration The app migration failed!"}));
  EXPECT_EQ(stored(), 0);
  EXPECT_TRUE(handler->migrationNeeded());

  // The next run starts again with migration 1.
  handler->listed = {{1, true}, {2, true}};
  handler->ran.clear();
  delegate->events.clear();
  runToEnd(*handler);
  EXPECT_EQ(handler->ran, (std::vector<int>{1, 2}));
  EXPECT_EQ(stored(), 2);
}

// A step can run only from the version just before its own. With 1 and 3 listed, 1 runs and is
// stored, then 3 needs 2, finds 1 and fails without its block being called. With 1 alone and
// latest 2, no step fails, but the run ends short of 2 and fails as a whole.
TEST_F(VXMigrationTest, AGapInTheNumberingEndsTheRunAsFailed) {
  struct Case {
    const char* what;
    int latest;
    std::vector<std::pair<int, bool>> listed;
    std::vector<int> ran;
    int storedAfter;
    std::string lastButOne;
  } cases[] = {
      {"missing 2",
       3,
       {{1, true}, {3, true}},
       {1},
       1,
       "did fail 3 2 Migration with version 3 failed!"},
      {"missing the latest", 2, {{1, true}}, {1}, 1, "did run 1 stored 1"},
  };
  for (const auto& c : cases) {
    storeVersion(0);
    delegate->events.clear();
    auto handler = VXMigrationBaseHandler::create<ListedHandler>();
    handler->latest = c.latest;
    handler->listed = c.listed;
    runToEnd(*handler);
    EXPECT_EQ(handler->ran, c.ran) << c.what;
    EXPECT_EQ(stored(), c.storedAfter) << c.what;
    // Stops the test before size() - 2 could wrap around on a shorter list.
    ASSERT_GE(delegate->events.size(), 2u) << c.what;
    EXPECT_EQ(delegate->events[delegate->events.size() - 2], c.lastButOne) << c.what;
    EXPECT_EQ(delegate->events.back(),
              "failed com.kestravon.ios.kestravon.migration The app migration failed!")
        << c.what;
  }
}

TEST_F(VXMigrationTest, MigrationWorkRunsOnceAndNeedsABlock) {
  int calls = 0;
  auto simple = VXMigration::migrateToVersionSimpleMigrationBlock(2, [&] { ++calls; });
  EXPECT_EQ(simple->description(), "VXMigration (Version 1 --> 2)");
  EXPECT_EQ(simple->previousVersion(), 1);
  EXPECT_TRUE(simple->execute());
  // A second call reports failure without calling the block again, so a migration object cannot be
  // reused for another try.
  EXPECT_FALSE(simple->execute());
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(std::make_shared<VXMigration>(3, nullptr, nullptr)->execute());
}

// From 1, only migration 2 runs: nothing is removed and the heart rate setting takes over the old
// switch. From 0, migration 1 calls the remover once first. Without a remover migration 1 fails
// and 2 is not reached, so the version stays 0 and heart rate stays off although the switch is on.
TEST_F(VXMigrationTest, AppMigrationsFromEachStartingPoint) {
  struct Case {
    const char* what;
    int launches;
    std::optional<int> storedBefore;
    bool wahoo;
    bool withRemover;
    int removals;
    bool heartRateOn;
    int storedAfter;
    std::string last;
  } cases[] = {
      {"new installation", 1, std::nullopt, true, true, 0, false, 2, ""},
      {"from 1, switch off", 4, 1, false, true, 0, false, 2, "succeeded"},
      {"from 1, switch on", 4, 1, true, true, 0, true, 2, "succeeded"},
      {"from 0", 4, 0, true, true, 1, true, 2, "succeeded"},
      {"from 0 without the story module", 4, 0, true, false, 0, false, 0,
       "failed com.kestravon.ios.kestravon.migration The app migration failed!"},
  };
  for (const auto& c : cases) {
    VXSettings::clearAll();
    delegate->events.clear();
    VXSettings::settings()->set(settings::numberOfAppLaunches, c.launches);
    if (c.storedBefore)
      storeVersion(*c.storedBefore);
    VXSettings::settings()->setObject(Value(c.wahoo), "wahooBTLEEnabled");
    int removals = 0;
    VXMigrationHandler::setStoryRunCatalogueRemover(
        c.withRemover ? std::function<void()>([&] { ++removals; }) : nullptr);
    auto handler = VXMigrationBaseHandler::create<VXMigrationHandler>();
    runToEnd(*handler);
    EXPECT_EQ(removals, c.removals) << c.what;
    EXPECT_EQ(VXSettings::settings()->objectForKey("btleHeartRateEnabled").boolValue(),
              c.heartRateOn)
        << c.what;
    EXPECT_EQ(stored(), c.storedAfter) << c.what;
    // A new installation sends no events, and back() on an empty vector is undefined.
    EXPECT_EQ(delegate->events.empty() ? "" : delegate->events.back(), c.last) << c.what;
  }
}

// What start-up installs: the catalogue copy goes, so the update's first launch ends with
// both migrations done and none is tried again.
TEST_F(VXMigrationTest, StartUpRemoverDeletesTheDownloadedCatalogueCopy) {
  const auto documents = std::filesystem::path(platform::documentsDirectory());
  const auto copy = documents / "storyrun_metadata.json";
  // Shares the prefix and extension of the copy, so it would vanish if the removal matched more
  // than the exact name.
  const auto other = documents / "storyrun_other.json";
  // The second pass starts without the file: a missing copy counts as removed, so the version
  // still reaches 2.
  for (bool fileThere : {true, false}) {
    SCOPED_TRACE(fileThere ? "with the copy" : "without it");
    VXSettings::clearAll();
    delegate->events.clear();
    VXSettings::settings()->set(settings::numberOfAppLaunches, 4);
    storeVersion(0);
    if (fileThere)
      std::ofstream(copy) << "{}";
    std::ofstream(other) << "{}";
    VXMigrationHandler::setStoryRunCatalogueRemover(
        &VXMigrationHandler::removeDownloadedStoryRunCatalogue);
    auto handler = VXMigrationBaseHandler::create<VXMigrationHandler>();
    runToEnd(*handler);
    EXPECT_EQ(delegate->events.back(), "succeeded");
    EXPECT_EQ(stored(), 2);
    EXPECT_FALSE(std::filesystem::exists(copy));
    EXPECT_TRUE(std::filesystem::exists(other));
    EXPECT_FALSE(handler->migrationNeeded());
  }
  std::filesystem::remove(other);
}

// The old counter replaces the 5 from SetUp() and its key is removed. With that key gone, the
// second call keeps 9 instead of putting 7 back.
TEST_F(VXMigrationTest, OldLaunchCounterMovesIntoTheSettings) {
  auto defaults = UserDefaults::standardUserDefaults();
  defaults->setObject(Value(7), "NumberOfAppLaunches");
  VXMigrationHandler::migrateNumberOfAppLaunchesSetting();
  EXPECT_EQ(VXSettings::settings()->get(settings::numberOfAppLaunches), 7);
  EXPECT_TRUE(defaults->objectForKey("NumberOfAppLaunches").isNull());

  VXSettings::settings()->set(settings::numberOfAppLaunches, 9);
  VXMigrationHandler::migrateNumberOfAppLaunchesSetting();
  EXPECT_EQ(VXSettings::settings()->get(settings::numberOfAppLaunches), 9);
}

}  // namespace
}  // namespace kv::test
