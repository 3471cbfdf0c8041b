#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "platform/coredata/detail/sqlite_store.h"
#include "platform/coredata/managed_object_context.h"
#include "platform/foundation/write_failures.h"
#include "tests/platform/coredata/sync_counting_vfs.h"
#include "tests/platform/coredata/test_model.h"
#include "tests/support/full_disk_vfs.h"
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

// A commit of many pages reaches the log in a write or two, not two a page, and is in the file
// when the save returns: another connection sees every save at once, across checkpoints that
// start the log over, also for a save larger than what is gathered before writing.
TEST(CoreDataDurability, ACommitReachesTheLogInOneGoAndIsThereWhenTheSaveReturns) {
  TempDir dir;
  SyncCountingVfs vfs;
  const std::string path = (dir / "Gathered.sqlite").string();
  Store s(path);
  sqlite3* reader = nullptr;
  ASSERT_EQ(sqlite3_open_v2(path.c_str(), &reader, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  auto stored = [&](const char* sql) {
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(reader, sql, -1, &st, nullptr), SQLITE_OK);
    std::int64_t n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
    sqlite3_finalize(st);
    return n;
  };
  struct Case {
    const char* name;
    int saves;
    int rowsPerSave;
    size_t rowBytes;
    int maxWritesPerSave;
  };
  // 300 saves of 5 pages each pass the checkpoint size (1,000 pages) at least once.
  const Case cases[] = {
      {"one small row", 20, 1, 8, 2},
      {"many rows over many pages", 300, 4, 3000, 2},
      {"more than is gathered", 2, 1, 1 << 20, 40},
  };
  std::int64_t rows = 0, bytes = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (int i = 0; i < c.saves; ++i) {
      for (int r = 0; r < c.rowsPerSave; ++r) {
        auto o = s.context->insertNewObject("Kinds");
        ASSERT_TRUE(o->setValue("bin", Value(Data(c.rowBytes, static_cast<std::uint8_t>(r)))));
        ASSERT_TRUE(o->setValue("i64", Value(rows + r)));
      }
      const int before = vfs.logWrites();
      auto saved = s.context->save();
      ASSERT_TRUE(saved) << saved.error().localizedDescription();
      rows += c.rowsPerSave;
      bytes += c.rowsPerSave * static_cast<std::int64_t>(c.rowBytes);
      EXPECT_LE(vfs.logWrites() - before, c.maxWritesPerSave) << "save " << i;
      ASSERT_EQ(stored("SELECT count(*) FROM Kinds"), rows) << "save " << i;
      ASSERT_EQ(stored("SELECT sum(length(bin)) FROM Kinds"), bytes) << "save " << i;
      ASSERT_EQ(stored("SELECT max(i64) FROM Kinds"), rows - 1) << "save " << i;
    }
  }
  sqlite3_close(reader);
  // As a crash leaves them, and after the store closed.
  const auto left = dir / "left";
  std::filesystem::create_directory(left);
  for (const char* suffix : {"", "-wal"})
    std::filesystem::copy_file(path + suffix, (left / "Gathered.sqlite").string() + suffix);
  s.context.reset();
  s.coordinator.reset();
  for (const auto& p : {(left / "Gathered.sqlite").string(), path}) {
    Store again(p);
    auto n = again.context->countForFetchRequest(FetchRequest::withEntityName("Kinds"));
    ASSERT_TRUE(n) << n.error().localizedDescription();
    EXPECT_EQ(static_cast<std::int64_t>(*n), rows) << p;
  }
}

// What a crash of the app leaves: the store and its log as the system has them, the store never
// closed. Every save reported as done is in them.
TEST(CoreDataDurability, SavesOutliveAnAppCrash) {
  TempDir dir;
  const auto path = dir / "Crash.sqlite";
  const auto left = dir / "left";
  std::filesystem::create_directory(left);
  Store s(path.string());
  constexpr int kSaves = 20;
  for (int i = 0; i < kSaves; ++i) {
    ASSERT_TRUE(s.context->insertNewObject("Session")->setValue("duration", Value(i)));
    ASSERT_TRUE(s.context->save());
  }
  for (const char* suffix : {"", "-wal"})
    std::filesystem::copy_file(path.string() + suffix, (left / "Crash.sqlite").string() + suffix);

  Store after((left / "Crash.sqlite").string());
  auto n = after.context->countForFetchRequest(FetchRequest::withEntityName("Session"));
  ASSERT_TRUE(n) << n.error().localizedDescription();
  EXPECT_EQ(*n, static_cast<size_t>(kSaves));
}

// Every save reaches the disk before it returns: its log writes are synced, once per save, and
// closing checkpoints the log into the store file itself.
TEST(CoreDataDurability, EverySaveSyncsTheLogBeforeItReturns) {
  TempDir dir;
  SyncCountingVfs vfs;
  const std::string path = (dir / "Sync.sqlite").string();
  constexpr int kSaves = 20;
  {
    Store s(path);
    for (int i = 0; i < kSaves; ++i) {
      ASSERT_TRUE(s.context->insertNewObject("Session")->setValue("duration", Value(i)));
      const int before = vfs.logSyncs();
      ASSERT_TRUE(s.context->save());
      EXPECT_EQ(vfs.logSyncs() - before, 1) << "save " << i;
      EXPECT_EQ(vfs.logWritesNotSynced(), 0) << "save " << i << " returned before its sync";
    }
    // A save with nothing to write syncs nothing.
    const int before = vfs.syncs();
    ASSERT_TRUE(s.context->save());
    EXPECT_EQ(vfs.syncs(), before);
    s.context.reset();
    s.coordinator.reset();
  }
  EXPECT_FALSE(std::filesystem::exists(path + "-wal"));
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM Session", -1, &st, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(st, 0), kSaves);
  sqlite3_finalize(st);
  sqlite3_close(db);
}

// What a power cut leaves: each file as it was at its last sync. Every save reported as done is
// in it, also the latest, with the app's stack of a main context over a root context.
TEST(CoreDataDurability, SavesOutliveAPowerCut) {
  TempDir dir;
  SyncCountingVfs vfs;
  vfs.keepSyncedContents();
  const std::string path = (dir / "Cut.sqlite").string();
  const std::string cut = (dir / "AfterCut.sqlite").string();
  {
    // The store file itself is on the disk: created, closed, checkpointed.
    Store s(path);
    ASSERT_TRUE(s.context->insertNewObject("Session")->setValue("duration", Value(-1)));
    ASSERT_TRUE(s.context->save());
  }
  struct Stack {
    Store s;
    ManagedObjectContextPtr main = ManagedObjectContext::create(ConcurrencyType::MainQueue);
    explicit Stack(const std::string& p) : s(p) { main->setParentContext(s.context); }
  } app(path);
  constexpr int kSaves = 12;
  for (int i = 0; i < kSaves; ++i) {
    ASSERT_TRUE(app.main->insertNewObject("Session")->setValue("duration", Value(i)));
    ASSERT_TRUE(app.main->save());
    ASSERT_TRUE(app.s.context->save());
    vfs.copyAsAfterPowerCut(path, cut);
    Store after(cut);
    auto n = after.context->countForFetchRequest(FetchRequest::withEntityName("Session"));
    ASSERT_TRUE(n) << n.error().localizedDescription();
    EXPECT_EQ(*n, static_cast<size_t>(i + 2)) << "save " << i << " was lost";
  }
}

// The app's stack: a main context over a private root context over the store, saved as the app
// saves, where new objects take their permanent IDs first, in each context.
struct Chain {
  Store s;
  ManagedObjectContextPtr root = ManagedObjectContext::create(ConcurrencyType::PrivateQueue);
  ManagedObjectContextPtr main = ManagedObjectContext::create(ConcurrencyType::MainQueue);

  explicit Chain(const std::string& path) : s(path) {
    root->setPersistentStoreCoordinator(s.coordinator);
    main->setParentContext(root);
  }
  static Status saveOne(const ManagedObjectContextPtr& c) {
    auto inserted = c->insertedObjects();
    Status st = inserted.empty() ? Status() : c->obtainPermanentIDsForObjects(inserted);
    return st ? c->save() : st;
  }
  void save() {
    ASSERT_TRUE(saveOne(main));
    Status st;
    root->performBlockAndWait([&] { st = saveOne(root); });
    ASSERT_TRUE(st) << st.error().localizedDescription();
  }
  void append(const ManagedObjectPtr& info, int stamp) {
    auto l = main->insertNewObject("Location");
    ASSERT_TRUE(l->setValue("unixTimestamp", Value(stamp)));
    ASSERT_TRUE(info->addObject("locations", l));
  }
  std::int64_t rowsWritten() const { return s.coordinator->store()->rowsWritten(); }
};

// The stamps of a list's members in their stored order, read by a store opened anew.
std::vector<std::int64_t> storedStamps(const std::string& path, const ManagedObjectPtr& info) {
  std::vector<std::int64_t> stamps;
  Store reopened(path);
  auto id = reopened.coordinator->managedObjectIDForURIRepresentation(
      info->objectID().URIRepresentation());
  EXPECT_TRUE(id);
  if (!id)
    return stamps;
  auto again = reopened.context->existingObjectWithID(*id);
  EXPECT_TRUE(again);
  if (!again)
    return stamps;
  for (const auto& l : (*again)->objectsForKey("locations"))
    stamps.push_back(l->valueForKey("unixTimestamp").integerValue());
  return stamps;
}

std::vector<std::int64_t> upTo(std::int64_t n) {
  std::vector<std::int64_t> v;
  for (std::int64_t i = 0; i < n; ++i)
    v.push_back(i);
  return v;
}

// A long ordered list grown one member per save must cost each save the rows it adds, not a
// position write for every member (the root context does not keep the list between saves).
TEST(CoreDataDurability, AChildAppendingToAnOrderedListWritesOnlyWhatItAdds) {
  TempDir dir;
  const std::string path = (dir / "Append.sqlite").string();
  Chain c(path);
  auto info = c.main->insertNewObject("LocationInfo");
  constexpr int kMembers = 3000;
  for (int i = 0; i < kMembers; ++i)
    c.append(info, i);
  c.save();
  constexpr int kSaves = 5;
  for (int i = 0; i < kSaves; ++i) {
    const auto before = c.rowsWritten();
    c.append(info, kMembers + i);
    c.save();
    // The new row and its row key.
    EXPECT_LE(c.rowsWritten() - before, 2) << "save " << i << " wrote the list's positions again";
  }
  EXPECT_EQ(storedStamps(path, info), upTo(kMembers + kSaves));
}

// A recording moves its last point on with every save: the root keeps the point it just stored
// loaded, so the next save changes that row's inverse without reading it back, and the file names
// one last point, the newest.
TEST(CoreDataDurability, TheLastPointOfASeriesStaysLoadedInTheRootUntilItMovesOn) {
  TempDir dir;
  const std::string path = (dir / "Last.sqlite").string();
  Chain c(path);
  auto info = c.main->insertNewObject("LocationInfo");
  constexpr int kSaves = 4;
  for (int i = 0; i < kSaves; ++i) {
    c.append(info, i);
    auto members = info->objectsForKey("locations");
    ASSERT_TRUE(info->setObject("lastLocation", members.back()));
    c.save();
    const ManagedObjectID last = members.back()->objectID();
    ASSERT_FALSE(last.isTemporaryID());
    ManagedObjectPtr held;
    c.root->performBlockAndWait([&] { held = c.root->objectRegisteredForID(last); });
    ASSERT_TRUE(held) << "save " << i;
    EXPECT_FALSE(held->isFault()) << "save " << i;
  }
  Store reopened(path);
  auto req = FetchRequest::withEntityName("Location");
  req.predicate = *Predicate::parse("locationInfoLastLocation != nil", {});
  auto lasts = reopened.context->executeFetchRequest(req);
  ASSERT_TRUE(lasts);
  ASSERT_EQ(lasts->size(), 1u);
  EXPECT_EQ((*lasts)[0]->valueForKey("unixTimestamp"), Value(kSaves - 1));
  EXPECT_EQ(storedStamps(path, info), upTo(kSaves));
}

// Lists changed in the child in other ways than at their end, saved through the root: the file
// holds the child's order each time, whatever keys the root kept from earlier saves.
TEST(CoreDataDurability, ListsChangedInTheChildAreStoredInItsOrder) {
  struct Case {
    const char* name;
    std::function<void(Chain&, const ManagedObjectPtr&)> change;
    std::vector<std::int64_t> expected;
  };
  auto member = [](const ManagedObjectPtr& info, size_t at) {
    return info->objectsForKey("locations")[at];
  };
  const std::vector<Case> cases{
      {"last to the front, one appended",
       [&](Chain& c, const ManagedObjectPtr& info) {
         ASSERT_TRUE(info->insertObject("locations", member(info, 3), 0));
         c.append(info, 4);
       },
       {3, 0, 1, 2, 4}},
      {"one removed from the middle, one appended",
       [&](Chain& c, const ManagedObjectPtr& info) {
         ASSERT_TRUE(info->removeObject("locations", member(info, 1)));
         c.append(info, 4);
       },
       {0, 2, 3, 4}},
      {"new ones between stored ones",
       [&](Chain& c, const ManagedObjectPtr& info) {
         auto l = c.main->insertNewObject("Location");
         ASSERT_TRUE(l->setValue("unixTimestamp", Value(10)));
         ASSERT_TRUE(info->insertObject("locations", l, 2));
         c.append(info, 4);
       },
       {0, 1, 10, 2, 3, 4}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    TempDir dir;
    const std::string path = (dir / "Order.sqlite").string();
    Chain c(path);
    auto info = c.main->insertNewObject("LocationInfo");
    for (int i = 0; i < 4; ++i)
      c.append(info, i);
    c.save();
    k.change(c, info);
    c.save();
    EXPECT_EQ(storedStamps(path, info), k.expected);
    // Saved again with one more member, from the keys the root kept.
    c.append(info, 5);
    c.save();
    auto more = k.expected;
    more.push_back(5);
    EXPECT_EQ(storedStamps(path, info), more);
  }
}

// Keys the store wrote are not taken as still stored once another connection changed the file.
TEST(CoreDataDurability, PositionsAnotherConnectionChangedAreWrittenAgain) {
  TempDir dir;
  const std::string path = (dir / "Two.sqlite").string();
  Chain c(path);
  auto info = c.main->insertNewObject("LocationInfo");
  for (int i = 0; i < 3; ++i)
    c.append(info, i);
  c.save();
  {
    // Another connection moves the last member to the front.
    Store other(path);
    auto id = other.coordinator->managedObjectIDForURIRepresentation(
        info->objectID().URIRepresentation());
    ASSERT_TRUE(id);
    auto theirs = other.context->existingObjectWithID(*id);
    ASSERT_TRUE(theirs);
    auto last = (*theirs)->objectsForKey("locations")[2];
    ASSERT_TRUE((*theirs)->insertObject("locations", last, 0));
    ASSERT_TRUE(other.context->save());
    ASSERT_EQ(storedStamps(path, info), (std::vector<std::int64_t>{2, 0, 1}));
  }
  // This stack still has the list in its first order and saves it with one more member.
  c.append(info, 3);
  c.save();
  EXPECT_EQ(storedStamps(path, info), upTo(4));
}

// At a close the log goes back into the file: the file alone, copied without its log (a backup
// of the store files, a lost log), holds every save, and the store answers no more calls.
TEST(CoreDataDurability, AClosedStoresFileAloneHoldsEverySave) {
  TempDir dir;
  const std::string path = (dir / "Closed.sqlite").string();
  constexpr int kSaves = 20;
  {
    Store s(path);
    EXPECT_TRUE(s.coordinator->storeWasEmptyWhenAdded());
    for (int i = 0; i < kSaves; ++i) {
      auto o = s.context->insertNewObject("Kinds");
      ASSERT_TRUE(o->setValue("i64", Value(i)));
      ASSERT_TRUE(s.context->save());
    }
    ASSERT_TRUE(std::filesystem::exists(path + "-wal"));
    ASSERT_TRUE(s.coordinator->closePersistentStore());
    EXPECT_FALSE(s.coordinator->hasStore());
    EXPECT_FALSE(s.newContext()->countForFetchRequest(FetchRequest::withEntityName("Kinds")));
  }
  EXPECT_FALSE(std::filesystem::exists(path + "-wal"));
  const std::string copy = (dir / "Copy.sqlite").string();
  std::filesystem::copy_file(path, copy);
  Store again(copy);
  EXPECT_FALSE(again.coordinator->storeWasEmptyWhenAdded());
  auto n = again.context->countForFetchRequest(FetchRequest::withEntityName("Kinds"));
  ASSERT_TRUE(n);
  EXPECT_EQ(*n, static_cast<size_t>(kSaves));
}

// On a full disk a save says so, and a close cannot write the log back: the log stays beside the
// file and the next open reads every save from it.
TEST(CoreDataDurability, OnAFullDiskTheLogStaysAndLosesNothing) {
  TempDir dir;
  FullDiskVfs disk;
  const std::string path = (dir / "Full.sqlite").string();
  {
    Store s(path);
    for (int i = 0; i < 5; ++i) {
      auto o = s.context->insertNewObject("Kinds");
      ASSERT_TRUE(o->setValue("i64", Value(i)));
      ASSERT_TRUE(s.context->save());
    }
    disk.full = true;
    auto o = s.context->insertNewObject("Kinds");
    ASSERT_TRUE(o->setValue("i64", Value(5)));
    auto saved = s.context->save();
    ASSERT_FALSE(saved);
    EXPECT_TRUE(isOutOfSpaceError(saved.error())) << saved.error().localizedDescription();
    auto closed = s.coordinator->closePersistentStore();
    ASSERT_FALSE(closed);
    EXPECT_TRUE(isOutOfSpaceError(closed.error())) << closed.error().localizedDescription();
    disk.full = false;
  }
  EXPECT_TRUE(std::filesystem::exists(path + "-wal"));
  Store again(path);
  auto n = again.context->countForFetchRequest(FetchRequest::withEntityName("Kinds"));
  ASSERT_TRUE(n);
  EXPECT_EQ(*n, 5u);
}

}  // namespace
}  // namespace kv::test
