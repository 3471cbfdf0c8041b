// Stores and files that cannot be written or read as they should: failed writes told once per
// file and counted, stores closed with their logs written back, stores found empty or damaged.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/app_home.h"
#include "platform/foundation/log.h"
#include "platform/foundation/user_defaults_suite.h"
#include "platform/foundation/write_failures.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/database/objects/vx_database_user.h"
#include "src/framework/core/vx_framework_state_storage.h"
#include "tests/src/database/database_fixture.h"
#include "tests/support/full_disk_vfs.h"
#include "tests/support/temp_dir.h"

namespace kv::test {
namespace {

using namespace platform;

// The log's lines while it lives.
class CapturedLog {
 public:
  CapturedLog() {
    setLogSink([this](LogLevel, const std::string& line) { lines.push_back(line); });
  }
  ~CapturedLog() { setLogSink({}); }
  // The lines that name the file.
  std::vector<std::string> about(const std::string& path) const {
    std::vector<std::string> found;
    for (const auto& line : lines)
      if (line.find(path) != std::string::npos)
        found.push_back(line);
    return found;
  }
  std::vector<std::string> lines;
};

// Every store of the test is opened through a disk that can fill up.
class StoreFailuresTest : public DatabaseTest {
 protected:
  void SetUp() override {
    WriteFailures::forget();
    DatabaseTest::SetUp();
  }
  void TearDown() override {
    disk_.full = false;
    DatabaseTest::TearDown();
    WriteFailures::forget();
  }
  // Declared first: the stack of SetUp opens its stores through it, and it outlives them.
  FullDiskVfs disk_;
};

// A write that fails again and again (a full disk fails every save) is logged once per kind and
// file with its cause, then counted; the first write that works again says so once.
TEST_F(StoreFailuresTest, AWriteThatKeepsFailingIsToldOncePerFileThenCounted) {
  TempDir dir("kv-write-failures");
  // Writing into a folder that is a plain file fails as any write fails.
  auto blockFolder = [](const std::filesystem::path& folder) {
    std::filesystem::remove_all(folder);
    std::ofstream(folder) << "not a folder";
  };
  auto unblockFolder = [](const std::filesystem::path& folder) {
    std::filesystem::remove(folder);
    std::filesystem::create_directories(folder);
  };
  const auto statesFolder = dir / "states";
  const auto suiteFolder = dir / "Shared";
  std::filesystem::create_directories(statesFolder);
  VXFrameworkStateStorage states(nullptr, (statesFolder / "VXFrameworkStates.plist").string());
  auto suite = std::make_shared<UserDefaultsSuite>((suiteFolder / "group.plist").string());
  auto session = VXDatabaseSession::createObject();
  ASSERT_TRUE(session);
  int round = 0;

  struct Case {
    const char* kind;
    std::string path;
    std::function<void()> fail, repair;
    std::function<bool()> write;  // changes what it writes, so every write reaches the file
    bool outOfSpace;
  };
  const std::vector<Case> cases = {
      {"module states", (statesFolder / "VXFrameworkStates.plist").string(),
       [&] { blockFolder(statesFolder); }, [&] { unblockFolder(statesFolder); },
       [&] {
         states.stateDictionary()["round"] = Value(++round);
         return states.saveDictionaryToDisk().ok();
       },
       false},
      {"shared defaults", (suiteFolder / "group.plist").string(), [&] { blockFolder(suiteFolder); },
       [&] { unblockFolder(suiteFolder); },
       [&] {
         suite->setInteger(++round, "round");
         return suite->synchronize();
       },
       false},
      {kVXStoreWriteKind, (storeFolder() / "VXCoreDataSession.sqlite").string(),
       [&] { disk_.full = true; }, [&] { disk_.full = false; },
       [&] {
         session->setDuration(++round);
         return session->save().ok();
       },
       true},
  };
  constexpr int kFailedWrites = 40;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    CapturedLog log;
    c.fail();
    for (int i = 0; i < kFailedWrites; ++i)
      ASSERT_FALSE(c.write());
    auto told = log.about(c.path);
    ASSERT_EQ(told.size(), 1u) << (told.empty() ? "" : told.back());
    EXPECT_NE(told[0].find("could not write " + c.path + " (" + c.kind + "): "), std::string::npos)
        << told[0];
    std::optional<WriteFailures::Entry> entry;
    for (const auto& e : WriteFailures::entries())
      if (e.path == c.path)
        entry = e;
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->kind, c.kind);
    EXPECT_EQ(entry->failures, static_cast<std::uint64_t>(kFailedWrites));
    EXPECT_TRUE(entry->failing);
    EXPECT_EQ(isOutOfSpaceError(entry->firstError), c.outOfSpace)
        << entry->firstError.localizedDescription();

    c.repair();
    ASSERT_TRUE(c.write());
    ASSERT_TRUE(c.write());
    told = log.about(c.path);
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[1], c.path + " (" + c.kind + ") is written again, after " +
                           std::to_string(kFailedWrites) + " writes failed");
  }
  EXPECT_EQ(WriteFailures::count(), static_cast<std::uint64_t>(kFailedWrites) * cases.size());
}

// Closed at the end, every store's file alone holds what was saved: no log stays beside it, and
// a copy of the files without any log opens with every record.
TEST_F(StoreFailuresTest, ClosedStoresLeaveNoLogAndTheirFilesHoldEverySave) {
  auto user = VXDatabaseUser::createObject();
  user->setFirstName("Anna");
  ASSERT_TRUE(user->save());
  std::vector<std::string> ids;
  for (int i = 0; i < 3; ++i) {
    auto session = VXDatabaseSession::createObject();
    session->setDuration(1000 * (i + 1));
    ASSERT_TRUE(session->save());
    ids.push_back(session->objectId());
  }
  ASSERT_TRUE(VXDatabase::closeStores());
  TempDir copy("kv-store-copy");
  size_t stores = 0;
  for (const auto& e : std::filesystem::directory_iterator(storeFolder())) {
    const auto name = e.path().filename().string();
    EXPECT_EQ(name.find("-wal"), std::string::npos) << name << " stayed after the close";
    if (e.path().extension() == ".sqlite") {
      ++stores;
      std::filesystem::copy_file(e.path(), copy / name);
    }
  }
  EXPECT_EQ(stores, 13u);
  std::filesystem::remove_all(storeFolder());
  std::filesystem::copy(copy.path(), storeFolder());
  ASSERT_TRUE(VXDatabase::setupDatabaseStackWithDatabaseClasses(VXDatabaseClassesUsed()));
  EXPECT_TRUE(VXDatabase::storesOpenedEmpty().empty());
  for (size_t i = 0; i < ids.size(); ++i) {
    auto found = VXDatabaseSession::findByObjectId(ids[i]);
    ASSERT_TRUE(found && *found) << i;
    EXPECT_EQ((*found)->duration(), static_cast<std::int32_t>(1000 * (i + 1)));
  }
  auto users = VXDatabaseUser::findAll();
  ASSERT_TRUE(users);
  ASSERT_EQ(users->size(), 1u);
  EXPECT_EQ(users->front()->firstName(), "Anna");
}

// A store whose file held no tables at the set-up (new, or its data lost with its log) is
// listed, one a reset() deleted on purpose is not; one that did not open is listed with its
// file and why.
TEST_F(StoreFailuresTest, StoresOpenedEmptyAndNotOpenedAreKnownAfterTheSetUp) {
  TempDir home("kv-fresh-home");
  const std::string before = platform::appHome();
  ASSERT_TRUE(VXDatabase::closeStores());
  platform::setAppHome(home.path().string());
  ASSERT_TRUE(VXDatabase::setupDatabaseStackWithDatabaseClasses(VXDatabaseClassesUsed()));
  EXPECT_EQ(VXDatabase::storesOpenedEmpty().size(), 13u);
  ASSERT_TRUE(VXDatabaseSession::createObject()->save());
  ASSERT_TRUE(VXDatabase::closeStores());

  // The session store's file lost (a copy of the home without it): it alone comes back empty.
  const auto sessionStore = storeFolder() / "VXCoreDataSession.sqlite";
  std::filesystem::remove(sessionStore);
  ASSERT_TRUE(VXDatabase::setupDatabaseStackWithDatabaseClasses(VXDatabaseClassesUsed()));
  auto empty = VXDatabase::storesOpenedEmpty();
  ASSERT_EQ(empty.size(), 1u);
  EXPECT_EQ(empty.begin()->first, "VXCoreDataSession");
  EXPECT_EQ(empty.begin()->second, sessionStore.string());
  EXPECT_TRUE(VXDatabase::storesNotOpened().empty());

  // Replaced on purpose by a reset: new, not emptied.
  VXDatabase::reset();
  ASSERT_TRUE(VXDatabase::setupDatabaseStackWithDatabaseClasses(VXDatabaseClassesUsed()));
  EXPECT_TRUE(VXDatabase::storesOpenedEmpty().empty());

  // Damaged at its start: not opened, named with its file.
  ASSERT_TRUE(VXDatabaseSession::createObject()->save());
  ASSERT_TRUE(VXDatabase::closeStores());
  {
    std::fstream file(sessionStore, std::ios::in | std::ios::out | std::ios::binary);
    file.write("DAMAGED!", 8);
  }
  EXPECT_FALSE(VXDatabase::setupDatabaseStackWithDatabaseClasses(VXDatabaseClassesUsed()));
  auto failed = VXDatabase::storesNotOpened();
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_EQ(failed[0].key, "VXCoreDataSession");
  EXPECT_EQ(failed[0].path, sessionStore.string());
  EXPECT_NE(failed[0].error.localizedDescription().find(sessionStore.string()), std::string::npos)
      << failed[0].error.localizedDescription();
  VXDatabase::reset();
  std::filesystem::remove_all(storeFolder());
  platform::setAppHome(before);
  ASSERT_TRUE(VXDatabase::setupDatabaseStackWithDatabaseClasses(VXDatabaseClassesUsed()));
}

}  // namespace
}  // namespace kv::test
