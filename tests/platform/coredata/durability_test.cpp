#include <gtest/gtest.h>

#include <filesystem>

#include "platform/coredata/managed_object_context.h"
#include "tests/platform/coredata/sync_counting_vfs.h"
#include "tests/platform/coredata/test_model.h"
#include "tests/support/temp_dir.h"

namespace kv::test {
namespace {

using namespace platform;
using namespace platform::coredata;

struct Store {
  std::shared_ptr<PersistentStoreCoordinator> coordinator;
  ManagedObjectContextPtr context;

  explicit Store(const std::string& path) {
    auto model = makeTestModel();
    EXPECT_TRUE(model->finalize());
    coordinator = PersistentStoreCoordinator::create(model);
    EXPECT_TRUE(coordinator->addPersistentStore(StoreType::SQLite, path));
    context = newContext();
  }
  ManagedObjectContextPtr newContext() const {
    auto c = ManagedObjectContext::create(ConcurrencyType::MainQueue);
    c->setPersistentStoreCoordinator(coordinator);
    return c;
  }
};

// A read left open pins the log: nothing can be checkpointed and the -wal file grows with every
// save. Reads by ID between the saves must not hold it.
TEST(CoreDataDurability, WriteAheadLogStaysBoundedWhileRowsAreReadById) {
  TempDir dir;
  std::string path = (dir / "Log.sqlite").string();
  Store s(path);
  constexpr int kSaves = 250;
  constexpr size_t kRowBytes = 64 * 1024;  // about 16 MB in all, four times the checkpoint size
  for (int i = 0; i < kSaves; ++i) {
    auto o = s.context->insertNewObject("Kinds");
    ASSERT_TRUE(o->setValue("bin", Value(Data(kRowBytes, static_cast<std::uint8_t>(i)))));
    ASSERT_TRUE(o->setValue("i64", Value(i)));
    ASSERT_TRUE(s.context->save());
    auto read = s.newContext()->existingObjectWithID(o->objectID());
    ASSERT_TRUE(read);
    ASSERT_EQ((*read)->valueForKey("i64"), Value(i));
  }
  auto wal = std::filesystem::file_size(path + "-wal");
  EXPECT_LT(wal, 6u * 1024 * 1024) << "the log was never checkpointed";
  EXPECT_GT(std::filesystem::file_size(path), kSaves * kRowBytes / 2) << "rows reach the file";
}

// A save reported as done must be on the disk, not in the page cache.
TEST(CoreDataDurability, EverySaveReachesTheDisk) {
  TempDir dir;
  SyncCountingVfs vfs;
  Store s((dir / "Sync.sqlite").string());
  constexpr int kSaves = 20;
  int before = vfs.syncs();
  for (int i = 0; i < kSaves; ++i) {
    ASSERT_TRUE(s.context->insertNewObject("Session")->setValue("duration", Value(i)));
    ASSERT_TRUE(s.context->save());
    EXPECT_GE(vfs.syncs() - before, i + 1) << "save " << i;
  }
}

}  // namespace
}  // namespace kv::test
