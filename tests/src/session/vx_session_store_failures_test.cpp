// A session whose saves do not reach the store (a full disk, a store that did not open) is never
// taken as stored: it stays open for the next start, and no start runs without its store.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/foundation/write_failures.h"
#include "src/database/traces/vx_database_series_infos.h"
#include "tests/src/session/gps_fixture.h"
#include "tests/support/full_disk_vfs.h"

namespace kv::test {
namespace {

// Every store of the test is opened through a disk that can fill up.
class SessionOnFullDiskTest : public GpsModuleTest {
 protected:
  void TearDown() override {
    disk.full = false;
    GpsModuleTest::TearDown();
    platform::WriteFailures::forget();
  }
  // Runs for `seconds`, a fix 5 m further north every 2 s.
  void run(int seconds) {
    for (int i = 0; i < seconds / 2; ++i) {
      gps->processLocation(fix(north_ += 5, 5, 0, 2.5));
      clock.advance(2.0);
    }
  }
  // The app ends and starts again: what was not saved is gone.
  void restart() {
    shutdownFramework();
    dropStack();
    ASSERT_TRUE(VXDatabase::setupDatabaseStackWithDatabaseClasses(VXDatabaseClassesUsed()));
    startFramework();
  }
  std::uint64_t storedRows(const std::string& id) {
    auto session = found(VXDatabaseSession::findByObjectId(id));
    auto info = session ? session->locationInfo() : nullptr;
    return info ? info->locationsCount() : 0;
  }

  FullDiskVfs disk;
  double north_ = 0;
};

// The disk fills up a minute into the session: the saves fail from then on, and the stop cannot
// store the end. The module keeps the failure and the states keep naming the session, so the
// next start finds it open, with what the store took, and resumes it.
TEST_F(SessionOnFullDiskTest, ASessionTheDiskCouldNotTakeStaysOpenForTheNextStart) {
  start();
  run(60);
  const std::string id = module->currentSession()->objectId();
  EXPECT_FALSE(module->sessionSaveError());
  disk.full = true;
  run(60);
  ASSERT_TRUE(module->sessionSaveError());
  EXPECT_TRUE(platform::isOutOfSpaceError(*module->sessionSaveError()))
      << module->sessionSaveError()->localizedDescription();
  module->stopSession();
  EXPECT_EQ(module->currentState(), VXSessionModuleStateInactive);
  EXPECT_TRUE(module->sessionSaveError());
  EXPECT_EQ(module->activeSessionObjectId(), id);
  disk.full = false;

  restart();
  EXPECT_EQ(module->currentState(), VXSessionModuleStateOldSessionStillActive);
  auto stored = found(VXDatabaseSession::findByObjectId(id));
  ASSERT_TRUE(stored);
  EXPECT_FALSE(stored->isCompleted());
  const std::uint64_t kept = storedRows(id);
  EXPECT_GE(kept, 25u);  // the first minute's fixes, saved every 5 s
  EXPECT_LE(kept, 31u);
  module->resumeOldSessionAddPauseAsDuration(false);
  EXPECT_EQ(module->currentState(), VXSessionModuleStateRunning);
  run(20);
  module->stopSession();
  EXPECT_FALSE(module->sessionSaveError());
  EXPECT_FALSE(module->activeSessionObjectId());
  restart();
  EXPECT_EQ(module->currentState(), VXSessionModuleStateInactive);
  stored = found(VXDatabaseSession::findByObjectId(id));
  ASSERT_TRUE(stored);
  EXPECT_TRUE(stored->isCompleted());
}

// Room again before the stop: the next save writes what the failed ones could not, and the
// session ends stored whole.
TEST_F(SessionOnFullDiskTest, ASessionStoredAgainBeforeItsStopEndsWhole) {
  start();
  run(20);
  const std::string id = module->currentSession()->objectId();
  disk.full = true;
  run(30);
  ASSERT_TRUE(module->sessionSaveError());
  disk.full = false;
  run(20);
  EXPECT_FALSE(module->sessionSaveError());
  const std::uint64_t recorded = module->currentSession()->locationInfo()->locationsCount();
  module->stopSession();
  EXPECT_FALSE(module->activeSessionObjectId());
  restart();
  auto stored = found(VXDatabaseSession::findByObjectId(id));
  ASSERT_TRUE(stored);
  EXPECT_TRUE(stored->isCompleted());
  auto info = stored->locationInfo();
  ASSERT_TRUE(info);
  EXPECT_EQ(info->locationTraceCount(), recorded + 1);  // and the last fix, which the stop adds
}

// A session store that did not open: the module names it, and a countdown ends without a
// session instead of staying at zero.
TEST_F(SessionModuleTest, WithoutItsStoreACountdownEndsWithoutASession) {
  shutdownFramework();
  ASSERT_TRUE(VXDatabase::closeStores());
  const auto path = storeFolder() / "VXCoreDataSession.sqlite";
  {
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.write("DAMAGED!", 8);
  }
  EXPECT_FALSE(VXDatabase::setupDatabaseStackWithDatabaseClasses(VXDatabaseClassesUsed()));
  startFramework();
  auto failure = VXSessionModule::storeFailureForRecording();
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->path, path.string());

  SessionEventRecorder events;
  module->startCountdownWithParameter(parameters(2));
  clock.advance(2.0);
  EXPECT_EQ(module->currentState(), VXSessionModuleStateInactive);
  EXPECT_FALSE(module->currentSession());
  EXPECT_FALSE(module->hasCountdownTimer());
  const std::vector<std::string> expected = {
      "ModuleStateChanged(4)",       "CountdownDidStart",           "CountdownDurationChanged(2)",
      "CountdownDurationChanged(1)", "CountdownDurationChanged(0)", "CountdownDidStop",
      "ModuleStateChanged(0)"};
  EXPECT_EQ(events.take(), expected);
}

}  // namespace
}  // namespace kv::test
