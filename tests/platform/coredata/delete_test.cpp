#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <optional>
#include <set>

#include "platform/coredata/managed_object_context.h"
#include "platform/foundation/run_loop.h"
#include "tests/platform/coredata/test_model.h"
#include "tests/support/temp_dir.h"

namespace kv::test {
namespace {

using namespace platform;
using namespace platform::coredata;

// Deleting many rows through a child context, as a finished recording drops its rows: the root
// takes the deletions without reading the rows back, and the file, the notifications and the
// other contexts end up as they would deleting one row at a time.
class CoreDataDeletes : public ::testing::Test {
 protected:
  static constexpr int kRows = 700;  // more than one statement's worth of keys

  void SetUp() override {
    model_ = makeTestModel();
    ASSERT_TRUE(model_->finalize());
    path_ = (dir_ / "Deletes.sqlite").string();
    open();
  }
  // A fresh stack over the file, as after a restart: a root over the store and a child.
  void open() {
    coordinator_ = PersistentStoreCoordinator::create(model_);
    ASSERT_TRUE(coordinator_->addPersistentStore(StoreType::SQLite, path_));
    root_ = ManagedObjectContext::create(ConcurrencyType::MainQueue);
    root_->setPersistentStoreCoordinator(coordinator_);
    child_ = ManagedObjectContext::create(ConcurrencyType::MainQueue);
    child_->setParentContext(root_);
  }
  ManagedObjectID idOf(const std::string& uri) {
    auto id = coordinator_->managedObjectIDForURIRepresentation(uri);
    EXPECT_TRUE(id) << uri;
    return id ? *id : ManagedObjectID();
  }
  // Rows of a table as the file holds them, by a column's value.
  std::multiset<std::int64_t> onDisk(const std::string& table, const std::string& column) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, ("SELECT \"" + column + "\" FROM \"" + table + "\"").c_str(), -1, &st,
                       nullptr);
    std::multiset<std::int64_t> out;
    while (sqlite3_step(st) == SQLITE_ROW)
      out.insert(sqlite3_column_int64(st, 0));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
  }
  size_t count(const ManagedObjectContextPtr& ctx, const std::string& entity) {
    auto n = ctx->countForFetchRequest(FetchRequest::withEntityName(entity));
    EXPECT_TRUE(n);
    return n ? *n : 0;
  }
  // Stores an info with kRows locations (timestamps 0...) and the last as its last location.
  // Answers the info's URI.
  std::string storeSeries() {
    auto info = child_->insertNewObject("LocationInfo");
    for (int i = 0; i < kRows; ++i) {
      auto l = child_->insertNewObject("Location");
      EXPECT_TRUE(l->setValue("unixTimestamp", Value(i)));
      EXPECT_TRUE(info->addObject("locations", l));
    }
    EXPECT_TRUE(info->setObject("lastLocation", info->objectsForKey("locations").back()));
    EXPECT_TRUE(child_->obtainPermanentIDsForObjects(child_->insertedObjects()));
    EXPECT_TRUE(child_->save());
    EXPECT_TRUE(root_->save());
    return info->objectID().URIRepresentation();
  }
  // Detaches every row from the info in a child and deletes all but the last; answers the
  // deleted rows' IDs.
  std::set<std::string> dropRowsButLast(const ManagedObjectPtr& info) {
    auto rows = info->objectsForKey("locations");
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
      EXPECT_TRUE(info->removeObject("locations", *it));
    std::set<std::string> deleted;
    for (size_t i = 0; i + 1 < rows.size(); ++i) {
      deleted.insert(rows[i]->objectID().URIRepresentation());
      child_->deleteObject(rows[i]);
    }
    return deleted;
  }

  TempDir dir_;
  std::string path_;
  std::shared_ptr<ManagedObjectModel> model_;
  PersistentStoreCoordinatorPtr coordinator_;
  ManagedObjectContextPtr root_;
  ManagedObjectContextPtr child_;
};

std::set<std::string> urisOf(const Value& objects) {
  std::set<std::string> out;
  for (const auto& v : objects.asArray()) {
    if (auto o = v.asObjectOf<ManagedObject>())
      out.insert(o->objectID().URIRepresentation());
  }
  return out;
}

TEST_F(CoreDataDeletes, RowsDeletedInAChildLeaveTheFileTheNotificationsAndOtherContextsRight) {
  std::string uri = storeSeries();
  open();  // the root holds none of the rows
  auto other = ManagedObjectContext::create(ConcurrencyType::MainQueue);
  other->setPersistentStoreCoordinator(coordinator_);
  auto held = other->executeFetchRequest(FetchRequest::withEntityName("Location"));
  ASSERT_TRUE(held);
  ASSERT_EQ(held->size(), static_cast<size_t>(kRows));
  other->observeAndMergeChangesFrom(root_);

  std::set<std::string> saved, changed;
  auto onSave = NotificationCenter::defaultCenter().addObserver(
      kManagedObjectContextDidSaveNotification, static_cast<const Object*>(root_.get()),
      [&](const Notification& n) { saved = urisOf(n.userInfo[kDeletedObjectsKey]); });
  auto onChange = NotificationCenter::defaultCenter().addObserver(
      kManagedObjectContextObjectsDidChangeNotification, static_cast<const Object*>(root_.get()),
      [&](const Notification& n) {
        auto d = urisOf(n.userInfo[kDeletedObjectsKey]);
        changed.insert(d.begin(), d.end());
      });

  auto info = child_->existingObjectWithID(idOf(uri));
  ASSERT_TRUE(info);
  auto deleted = dropRowsButLast(*info);
  ASSERT_TRUE(child_->save());
  EXPECT_EQ(changed, deleted);

  // Taken by the root, not yet written: contexts above it no longer find the rows.
  auto sibling = ManagedObjectContext::create(ConcurrencyType::MainQueue);
  sibling->setParentContext(root_);
  EXPECT_EQ(count(sibling, "Location"), 1u);
  EXPECT_FALSE(sibling->existingObjectWithID(idOf(*deleted.begin())));
  EXPECT_EQ(onDisk("Location", "unixTimestamp").size(), static_cast<size_t>(kRows));

  ASSERT_TRUE(root_->save());
  EXPECT_EQ(saved, deleted);
  EXPECT_EQ(onDisk("Location", "unixTimestamp"), std::multiset<std::int64_t>{kRows - 1});
  RunLoop::main().runUntilIdle();
  EXPECT_EQ(count(other, "Location"), 1u);
  onSave.reset();
  onChange.reset();

  open();
  auto reopened = root_->existingObjectWithID(idOf(uri));
  ASSERT_TRUE(reopened);
  EXPECT_EQ((*reopened)->countForKey("locations"), 0u);
  auto last = (*reopened)->objectForKey("lastLocation");
  ASSERT_TRUE(last);
  EXPECT_EQ(last->valueForKey("unixTimestamp"), Value(kRows - 1));
  EXPECT_EQ(last->objectForKey("locationInfoLastLocation"), *reopened);
  EXPECT_FALSE(last->objectForKey("locationInfo"));
}

// With nobody told of the root's changes, the root keeps the deletions of rows it holds no object
// of as IDs; every way of asking still sees them deleted, and the save writes them.
TEST_F(CoreDataDeletes, DeletionsTheRootKeepsAsIDsAreSeenEverywhereAndWritten) {
  std::string uri = storeSeries();
  open();
  auto info = child_->existingObjectWithID(idOf(uri));
  ASSERT_TRUE(info);
  auto deleted = dropRowsButLast(*info);
  ASSERT_TRUE(child_->save());
  EXPECT_TRUE(root_->hasChanges());
  EXPECT_EQ(count(root_, "Location"), 1u);
  auto sibling = ManagedObjectContext::create(ConcurrencyType::MainQueue);
  sibling->setParentContext(root_);
  EXPECT_EQ(count(sibling, "Location"), 1u);
  EXPECT_FALSE(sibling->existingObjectWithID(idOf(*deleted.begin())));
  // Asked for by ID, a row is a deleted object of the root, and stays one deletion.
  auto one = root_->objectWithID(idOf(*deleted.rbegin()));
  ASSERT_TRUE(one);
  EXPECT_TRUE(one->isDeleted());
  EXPECT_FALSE(root_->existingObjectWithID(idOf(*deleted.rbegin())));

  // A listener that comes before the save is told of every deleted row.
  std::set<std::string> saved;
  auto onSave = NotificationCenter::defaultCenter().addObserver(
      kManagedObjectContextDidSaveNotification, static_cast<const Object*>(root_.get()),
      [&](const Notification& n) { saved = urisOf(n.userInfo[kDeletedObjectsKey]); });
  ASSERT_TRUE(root_->save());
  EXPECT_EQ(saved, deleted);
  EXPECT_FALSE(root_->hasChanges());
  EXPECT_EQ(onDisk("Location", "unixTimestamp"), std::multiset<std::int64_t>{kRows - 1});
  onSave.reset();

  // Without a listener at the save.
  open();
  storeSeries();
  open();
  auto second = child_->executeFetchRequest(FetchRequest::withEntityName("LocationInfo"));
  ASSERT_TRUE(second);
  ASSERT_EQ(second->size(), 2u);
  for (const auto& i : *second)
    dropRowsButLast(i);
  ASSERT_TRUE(child_->save());
  ASSERT_TRUE(root_->save());
  EXPECT_FALSE(root_->hasChanges());
  EXPECT_EQ(onDisk("Location", "unixTimestamp"),
            (std::multiset<std::int64_t>{kRows - 1, kRows - 1}));
  open();
  EXPECT_EQ(count(root_, "Location"), 2u);
}

TEST_F(CoreDataDeletes, DeletionsTakenFromAChildAreUndoneByRollbackAndLostBeforeTheRootSaves) {
  std::string uri = storeSeries();
  open();
  auto info = child_->existingObjectWithID(idOf(uri));
  ASSERT_TRUE(info);
  dropRowsButLast(*info);
  ASSERT_TRUE(child_->save());
  EXPECT_EQ(count(root_, "Location"), 1u);
  // Merging stored values into a deletion the root holds keeps it a deletion.
  auto deleted = root_->deletedObjects();
  ASSERT_EQ(deleted.size(), static_cast<size_t>(kRows - 1));
  root_->refreshObject(deleted.front(), true);
  EXPECT_TRUE(deleted.front()->isDeleted());
  EXPECT_EQ(root_->deletedObjects().size(), static_cast<size_t>(kRows - 1));
  deleted.clear();

  // Undone in the root: the rows are back, with their values.
  root_->rollback();
  EXPECT_FALSE(root_->hasChanges());
  auto rows = root_->executeFetchRequest(FetchRequest::withEntityName("Location"));
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->size(), static_cast<size_t>(kRows));
  std::int64_t sum = 0;
  for (const auto& r : *rows)
    sum += r->valueForKey("unixTimestamp").integerValue();
  EXPECT_EQ(sum, std::int64_t{kRows} * (kRows - 1) / 2);

  // Taken again and dropped before the root saved, as a crash would: the file holds the series.
  info = child_->existingObjectWithID(idOf(uri));
  ASSERT_TRUE(info);
  child_->refreshObject(*info, false);
  dropRowsButLast(*info);
  ASSERT_TRUE(child_->save());
  open();
  auto reopened = root_->existingObjectWithID(idOf(uri));
  ASSERT_TRUE(reopened);
  EXPECT_EQ((*reopened)->countForKey("locations"), static_cast<size_t>(kRows));
  EXPECT_EQ(onDisk("Location", "unixTimestamp").size(), static_cast<size_t>(kRows));
}

// Reports nobody listens to are dropped, not kept for a later listener; a context that starts
// listening gets the changes from then on, and saves still reach the file and merge.
TEST_F(CoreDataDeletes, ChangesNobodyListenedToAreNotReportedLater) {
  std::string uri = storeSeries();
  auto info = child_->existingObjectWithID(idOf(uri));
  ASSERT_TRUE(info);
  dropRowsButLast(*info);
  ASSERT_TRUE(child_->save());
  RunLoop::main().runUntilIdle();

  std::vector<size_t> reported;  // deleted objects per report
  auto onChange = NotificationCenter::defaultCenter().addObserver(
      kManagedObjectContextObjectsDidChangeNotification, static_cast<const Object*>(root_.get()),
      [&](const Notification& n) { reported.push_back(n.userInfo[kDeletedObjectsKey].count()); });
  auto other = ManagedObjectContext::create(ConcurrencyType::MainQueue);
  other->setPersistentStoreCoordinator(coordinator_);
  EXPECT_EQ(count(other, "Location"), static_cast<size_t>(kRows));
  other->observeAndMergeChangesFrom(root_);
  ASSERT_TRUE(root_->save());
  RunLoop::main().runUntilIdle();
  EXPECT_TRUE(reported.empty());
  EXPECT_EQ(count(other, "Location"), 1u);
  EXPECT_EQ(onDisk("Location", "unixTimestamp"), std::multiset<std::int64_t>{kRows - 1});

  auto last = (*info)->objectForKey("lastLocation");
  ASSERT_TRUE(last);
  child_->deleteObject(last);
  ASSERT_TRUE(child_->save());
  RunLoop::main().runUntilIdle();
  EXPECT_EQ(reported, std::vector<size_t>{1});
}

// A plan keeps a Deny rule on its days: a child that took the plan's days before another child
// added one still passes the plan's deletion on, and the root refuses it.
TEST_F(CoreDataDeletes, TheRootStillRefusesADeletionItsDenyRuleForbids) {
  auto plan = child_->insertNewObject("Plan");
  ASSERT_TRUE(child_->obtainPermanentIDsForObjects({plan}));
  ASSERT_TRUE(child_->save());
  ASSERT_TRUE(root_->save());
  std::string uri = plan->objectID().URIRepresentation();
  open();

  auto mine = child_->existingObjectWithID(idOf(uri));
  ASSERT_TRUE(mine);
  EXPECT_EQ((*mine)->countForKey("days"), 0u);
  auto adder = ManagedObjectContext::create(ConcurrencyType::MainQueue);
  adder->setParentContext(root_);
  auto theirs = adder->existingObjectWithID(idOf(uri));
  ASSERT_TRUE(theirs);
  ASSERT_TRUE((*theirs)->addObject("days", adder->insertNewObject("Day")));
  ASSERT_TRUE(adder->save());

  child_->deleteObject(*mine);
  ASSERT_TRUE(child_->save());
  auto st = root_->save();
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().code, kValidationRelationshipDeniedDeleteError);
  EXPECT_EQ(onDisk("Plan", "Z_PK").size(), 1u);
}

// Rows deleted in every order and grouping a caller may use leave exactly the others in the file:
// runs of consecutive keys either way, runs just too short to go as a range, runs with a kept row
// or a repeat inside, and scattered rows.
TEST_F(CoreDataDeletes, EveryDeletedKeyGoesAndNoOther) {
  constexpr int kStored = 600;
  auto run = [](int from, int to) {  // from..to, either way, both included
    std::vector<int> out;
    for (int i = from;; i += from <= to ? 1 : -1) {
      out.push_back(i);
      if (i == to)
        break;
    }
    return out;
  };
  auto join = [](std::initializer_list<std::vector<int>> parts) {
    std::vector<int> out;
    for (const auto& p : parts)
      out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  const std::vector<std::pair<const char*, std::vector<int>>> cases = {
      {"all from the back", run(kStored - 1, 0)},
      {"all from the front", run(0, kStored - 1)},
      {"a run around kept rows", join({run(299, 200), run(198, 100)})},
      {"runs of 15 and 16", join({run(10, 24), run(40, 55), run(100, 85)})},
      {"a repeat inside a run", join({run(300, 320), {310}, run(321, 340)})},
      {"turning runs", join({run(50, 70), run(71, 60), run(500, 599)})},
      {"scattered", {7, 3, 401, 2, 9, 598, 0, 300, 301, 303, 302}},
  };
  for (const auto& [name, picks] : cases) {
    SCOPED_TRACE(name);
    TempDir dir;
    path_ = (dir / "Keys.sqlite").string();
    open();
    std::vector<ManagedObjectPtr> rows;
    for (int i = 0; i < kStored; ++i) {
      auto l = root_->insertNewObject("Location");
      ASSERT_TRUE(l->setValue("unixTimestamp", Value(i)));
      rows.push_back(l);
    }
    ASSERT_TRUE(root_->save());
    std::multiset<std::int64_t> kept;
    std::set<int> picked(picks.begin(), picks.end());
    for (int i = 0; i < kStored; ++i) {
      if (!picked.count(i))
        kept.insert(i);
    }
    // Keys follow the order of insertion; deleted in the order picked.
    for (int i : picks)
      root_->deleteObject(rows[static_cast<size_t>(i)]);
    ASSERT_TRUE(root_->save());
    EXPECT_EQ(onDisk("Location", "unixTimestamp"), kept);
  }
}

// Deletions of two child saves the root has not written yet, with rows asked for in between and
// one row deleted again: every row is written once, or all come back.
TEST_F(CoreDataDeletes, DeletionsOfSeveralChildSavesAreWrittenOnceOrRolledBack) {
  enum class Ask { Nothing, ARowByID, ACount };
  for (Ask ask : {Ask::Nothing, Ask::ARowByID, Ask::ACount}) {
    for (bool rollback : {false, true}) {
      SCOPED_TRACE(static_cast<int>(ask) * 2 + rollback);
      TempDir dir;
      path_ = (dir / "Batches.sqlite").string();
      open();
      storeSeries();
      storeSeries();
      open();
      auto infos = child_->executeFetchRequest(FetchRequest::withEntityName("LocationInfo"));
      ASSERT_TRUE(infos);
      ASSERT_EQ(infos->size(), 2u);
      auto first = dropRowsButLast((*infos)[0]);
      ASSERT_TRUE(child_->save());
      switch (ask) {
        case Ask::Nothing:
          break;
        case Ask::ARowByID: {
          auto row = root_->objectWithID(idOf(*first.begin()));
          ASSERT_TRUE(row);
          EXPECT_TRUE(row->isDeleted());
          break;
        }
        case Ask::ACount:
          EXPECT_EQ(count(root_, "Location"), static_cast<size_t>(kRows) + 1);
          break;
      }
      dropRowsButLast((*infos)[1]);
      // A row of the first save deleted again through another child.
      auto other = ManagedObjectContext::create(ConcurrencyType::MainQueue);
      other->setParentContext(root_);
      other->deleteObject(other->objectWithID(idOf(*first.rbegin())));
      ASSERT_TRUE(child_->save());
      ASSERT_TRUE(other->save());
      EXPECT_TRUE(root_->hasChanges());
      EXPECT_EQ(count(root_, "Location"), 2u);
      if (rollback) {
        root_->rollback();
        EXPECT_FALSE(root_->hasChanges());
        EXPECT_EQ(count(root_, "Location"), 2u * kRows);
        ASSERT_TRUE(root_->save());
        EXPECT_EQ(onDisk("Location", "unixTimestamp").size(), 2u * kRows);
        continue;
      }
      ASSERT_TRUE(root_->save());
      EXPECT_FALSE(root_->hasChanges());
      EXPECT_EQ(onDisk("Location", "unixTimestamp"),
                (std::multiset<std::int64_t>{kRows - 1, kRows - 1}));
      open();
      EXPECT_EQ(count(root_, "Location"), 2u);
    }
  }
}

// Deleting many objects at once leaves every context, report and the file as deleting them one at a
// time does: one child deletes a series' rows one by one, another the same rows of a twin series
// together, in the orders a caller may use.
TEST_F(CoreDataDeletes, ManyDeletedAtOnceEndAsDeletedOneAtATime) {
  constexpr int kSeries = 40;
  enum class Pick { FromTheBack, FromTheFront, EveryThirdShuffled, OwnerInTheMiddle, WithStrays };
  const std::vector<std::pair<Pick, const char*>> cases = {
      {Pick::FromTheBack, "from the back"},
      {Pick::FromTheFront, "from the front"},
      {Pick::EveryThirdShuffled, "every third, shuffled"},
      {Pick::OwnerInTheMiddle, "the owner among its rows"},
      {Pick::WithStrays, "repeats, nulls, a deleted row and another context's row"},
  };
  for (const auto& [pick, name] : cases) {
    for (bool rollback : {false, true}) {
      SCOPED_TRACE(std::string(name) + (rollback ? ", rolled back" : ", saved"));
      TempDir dir;
      path_ = (dir / "Twins.sqlite").string();
      open();
      // Two equal series, the last row of each its last location.
      std::vector<std::string> infoUris;
      for (int s = 0; s < 2; ++s) {
        auto info = child_->insertNewObject("LocationInfo");
        for (int i = 0; i < kSeries; ++i) {
          auto l = child_->insertNewObject("Location");
          ASSERT_TRUE(l->setValue("unixTimestamp", Value(i)));
          ASSERT_TRUE(info->addObject("locations", l));
        }
        ASSERT_TRUE(info->setObject("lastLocation", info->objectsForKey("locations").back()));
        ASSERT_TRUE(child_->obtainPermanentIDsForObjects(child_->insertedObjects()));
        infoUris.push_back(info->objectID().URIRepresentation());
      }
      ASSERT_TRUE(child_->save());
      ASSERT_TRUE(root_->save());

      struct Side {
        ManagedObjectContextPtr context;
        ManagedObjectPtr info;
        std::vector<ManagedObjectPtr> picked;
        Value report;
        std::optional<ObserverToken> token;
      };
      Side sides[2];
      for (int s = 0; s < 2; ++s) {
        Side& side = sides[s];
        side.context = ManagedObjectContext::create(ConcurrencyType::MainQueue);
        side.context->setParentContext(root_);
        side.token = NotificationCenter::defaultCenter().addObserver(
            kManagedObjectContextObjectsDidChangeNotification,
            static_cast<const Object*>(side.context.get()),
            [&side](const Notification& n) { side.report = n.userInfo; });
        auto info = side.context->existingObjectWithID(idOf(infoUris[s]));
        ASSERT_TRUE(info);
        side.info = *info;
        auto rows = side.info->objectsForKey("locations");
        ASSERT_EQ(rows.size(), static_cast<size_t>(kSeries));
        auto& p = side.picked;
        switch (pick) {
          case Pick::FromTheBack:
            p.assign(rows.rbegin(), rows.rend());
            break;
          case Pick::FromTheFront:
            p = rows;
            break;
          case Pick::EveryThirdShuffled:
            for (int i : {9, 0, 33, 3, 12, 6, 27, 15, 36, 21, 18, 30, 24})
              p.push_back(rows[static_cast<size_t>(i)]);
            break;
          case Pick::OwnerInTheMiddle:
            p.assign(rows.rbegin(), rows.rbegin() + 10);
            p.push_back(side.info);
            p.insert(p.end(), rows.begin(), rows.begin() + 5);
            break;
          case Pick::WithStrays: {
            side.context->deleteObject(rows[7]);
            auto foreign = child_->existingObjectWithID(rows[8]->objectID());
            ASSERT_TRUE(foreign);
            p = {rows[39], nullptr, rows[7], rows[20], rows[39], *foreign, rows[1]};
            break;
          }
        }
      }
      for (const auto& o : sides[0].picked)
        sides[0].context->deleteObject(o);
      sides[1].context->deleteObjects(sides[1].picked);
      RunLoop::main().runUntilIdle();

      auto timestamps = [](const ManagedObjectPtr& info) {
        std::vector<std::int64_t> out;
        for (const auto& l : info->objectsForKey("locations"))
          out.push_back(l->valueForKey("unixTimestamp").integerValue());
        return out;
      };
      auto kinds = [](const Value& report) {
        std::vector<size_t> out;
        for (const char* key : {kInsertedObjectsKey, kUpdatedObjectsKey, kDeletedObjectsKey})
          out.push_back(report[key].count());
        return out;
      };
      auto deletedStamps = [](Side& side) {
        std::multiset<std::int64_t> out;
        for (const auto& o : side.context->deletedObjects())
          out.insert(o->valueForKey("unixTimestamp").integerValue());
        return out;
      };
      EXPECT_EQ(sides[1].info->isDeleted(), sides[0].info->isDeleted());
      EXPECT_EQ(timestamps(sides[1].info), timestamps(sides[0].info));
      EXPECT_EQ(static_cast<bool>(sides[1].info->objectForKey("lastLocation")),
                static_cast<bool>(sides[0].info->objectForKey("lastLocation")));
      EXPECT_EQ(kinds(sides[1].report), kinds(sides[0].report));
      EXPECT_EQ(deletedStamps(sides[1]), deletedStamps(sides[0]));
      EXPECT_EQ(sides[1].context->hasChanges(), sides[0].context->hasChanges());

      if (rollback) {
        for (auto& side : sides) {
          side.context->rollback();
          EXPECT_FALSE(side.info->isDeleted());
          EXPECT_EQ(side.info->countForKey("locations"), static_cast<size_t>(kSeries));
          EXPECT_TRUE(side.info->objectForKey("lastLocation"));
        }
        continue;
      }
      size_t rowsLeft = 2 * static_cast<size_t>(kSeries);
      for (const auto& o : sides[0].context->deletedObjects())
        rowsLeft -= o->entity().name() == "Location" ? 2 : 0;
      const bool infoDeleted[2] = {sides[0].info->isDeleted(), sides[1].info->isDeleted()};
      for (auto& side : sides)
        ASSERT_TRUE(side.context->save());
      // The lists as the root now hands them on, then as the file holds them.
      auto sibling = ManagedObjectContext::create(ConcurrencyType::MainQueue);
      sibling->setParentContext(root_);
      std::vector<std::int64_t> handed[2];
      for (int s = 0; s < 2; ++s) {
        if (auto info = sibling->existingObjectWithID(idOf(infoUris[s])))
          handed[s] = timestamps(*info);
      }
      EXPECT_EQ(handed[1], handed[0]);
      ASSERT_TRUE(root_->save());
      open();
      std::vector<std::int64_t> stored[2];
      for (int s = 0; s < 2; ++s) {
        auto info = root_->existingObjectWithID(idOf(infoUris[s]));
        if (info)
          stored[s] = timestamps(*info);
        EXPECT_EQ(static_cast<bool>(info), !infoDeleted[s]);
      }
      EXPECT_EQ(stored[1], stored[0]);
      EXPECT_EQ(count(root_, "Location"), rowsLeft);
    }
  }
}

}  // namespace
}  // namespace kv::test
