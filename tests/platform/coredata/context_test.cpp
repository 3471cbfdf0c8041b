#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <optional>
#include <thread>

#include "platform/coredata/block_context.h"
#include "platform/coredata/fetched_results_controller.h"
#include "platform/coredata/managed_object_context.h"
#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/run_loop.h"
#include "tests/platform/coredata/test_model.h"
#include "tests/support/temp_dir.h"
#include "tests/support/thread_checks.h"
#include "tests/support/watchdog.h"

namespace kv::test {
namespace {

using namespace platform;
using namespace platform::coredata;

class CoreDataContext : public ::testing::Test {
 protected:
  void SetUp() override {
    model_ = makeTestModel();
    ASSERT_TRUE(model_->finalize());
    path_ = (dir_ / "Test.sqlite").string();
    open();
  }
  void open() {
    coordinator_ = PersistentStoreCoordinator::create(model_);
    ASSERT_TRUE(coordinator_->addPersistentStore(StoreType::SQLite, path_));
    main_ = ManagedObjectContext::create(ConcurrencyType::MainQueue);
    main_->setPersistentStoreCoordinator(coordinator_);
  }
  // Rows of a table as the file holds them.
  int rowsOnDisk(const std::string& table) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, ("SELECT count(*) FROM \"" + table + "\"").c_str(), -1, &st, nullptr);
    int n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : -1;
    sqlite3_finalize(st);
    sqlite3_close(db);
    return n;
  }
  std::vector<ManagedObjectPtr> fetch(const ManagedObjectContextPtr& ctx,
                                      const std::string& entity,
                                      const std::string& format = {},
                                      std::vector<Value> args = {},
                                      std::vector<SortDescriptor> sorts = {}) {
    auto req = FetchRequest::withEntityName(entity);
    if (!format.empty()) {
      auto p = Predicate::parse(format, args);
      EXPECT_TRUE(p) << format;
      req.predicate = *p;
    }
    req.sortDescriptors = std::move(sorts);
    auto r = ctx->executeFetchRequest(req);
    EXPECT_TRUE(r) << (r ? "" : r.error().localizedDescription());
    return r ? *r : std::vector<ManagedObjectPtr>();
  }

  TempDir dir_;
  std::string path_;
  std::shared_ptr<ManagedObjectModel> model_;
  PersistentStoreCoordinatorPtr coordinator_;
  ManagedObjectContextPtr main_;
};

TEST_F(CoreDataContext, OrderedRelationshipKeepsItsOrderAcrossRestart) {
  auto info = main_->insertNewObject("LocationInfo");
  for (int i = 0; i < 5; ++i) {
    auto l = main_->insertNewObject("Location");
    ASSERT_TRUE(l->setValue("unixTimestamp", Value(i)));
    ASSERT_TRUE(info->addObject("locations", l));
  }
  auto first = info->objectsForKey("locations")[0];
  EXPECT_EQ(first->objectForKey("locationInfo"), info);  // inverse kept
  ASSERT_TRUE(main_->save());
  // Move the last row to the front and append one more.
  auto last = info->objectsForKey("locations")[4];
  ASSERT_TRUE(info->insertObject("locations", last, 0));
  auto extra = main_->insertNewObject("Location");
  ASSERT_TRUE(extra->setValue("unixTimestamp", Value(9)));
  ASSERT_TRUE(extra->setObject("locationInfo", info));
  ASSERT_TRUE(info->setObject("lastLocation", extra));
  ASSERT_TRUE(main_->save());
  std::string uri = info->objectID().URIRepresentation();

  open();
  auto reopened =
      main_->existingObjectWithID(*coordinator_->managedObjectIDForURIRepresentation(uri));
  ASSERT_TRUE(reopened);
  std::vector<std::int64_t> order;
  for (auto& l : (*reopened)->objectsForKey("locations"))
    order.push_back(l->valueForKey("unixTimestamp").integerValue());
  EXPECT_EQ(order, (std::vector<std::int64_t>{4, 0, 1, 2, 3, 9}));
  EXPECT_EQ((*reopened)->objectForKey("lastLocation")->valueForKey("unixTimestamp"), Value(9));
  EXPECT_EQ((*reopened)->countForKey("locations"), 6u);
}

// One save mixing entities, lists and rows outside any list, new rows placed between stored ones.
TEST_F(CoreDataContext, MixedNewRowsOfOneSaveKeepTheirListsAndPlaces) {
  auto a = main_->insertNewObject("LocationInfo");
  auto b = main_->insertNewObject("LocationInfo");
  auto add = [&](const ManagedObjectPtr& owner, int stamp, size_t at) {
    auto l = main_->insertNewObject("Location");
    EXPECT_TRUE(l->setValue("unixTimestamp", Value(stamp)));
    if (owner) {
      EXPECT_TRUE(owner->insertObject("locations", l, at));
    }
    main_->insertNewObject("Session");  // another entity between the rows
  };
  for (int i = 0; i < 3; ++i) {
    add(a, 10 + i, SIZE_MAX);
    add(b, 20 + i, SIZE_MAX);
    add(nullptr, 30 + i, 0);
  }
  ASSERT_TRUE(main_->save());
  add(a, 15, 1);
  add(b, 25, 0);
  add(a, 16, SIZE_MAX);
  ASSERT_TRUE(main_->save());
  std::string uriA = a->objectID().URIRepresentation(), uriB = b->objectID().URIRepresentation();

  open();
  auto stamps = [&](const std::string& uri) {
    std::vector<std::int64_t> out;
    auto o = main_->existingObjectWithID(*coordinator_->managedObjectIDForURIRepresentation(uri));
    EXPECT_TRUE(o.ok());
    for (auto& l : (*o)->objectsForKey("locations"))
      out.push_back(l->valueForKey("unixTimestamp").integerValue());
    return out;
  };
  EXPECT_EQ(stamps(uriA), (std::vector<std::int64_t>{10, 15, 11, 12, 16}));
  EXPECT_EQ(stamps(uriB), (std::vector<std::int64_t>{25, 20, 21, 22}));
  EXPECT_EQ(rowsOnDisk("Location"), 12);
  EXPECT_EQ(rowsOnDisk("Session"), 12);
  EXPECT_EQ(fetch(main_, "Location", "locationInfo == nil").size(), 3u);
}

TEST_F(CoreDataContext, DeleteRulesCascadeNullifyAndDeny) {
  auto list = main_->insertNewObject("SessionInfo");
  auto s1 = main_->insertNewObject("Session");
  auto s2 = main_->insertNewObject("Session");
  ASSERT_TRUE(s1->setObject("sessionInfo", list));
  ASSERT_TRUE(s2->setObject("sessionInfo", list));
  auto plan = main_->insertNewObject("Plan");
  auto day = main_->insertNewObject("Day");
  ASSERT_TRUE(plan->addObject("days", day));
  ASSERT_TRUE(main_->save());

  // Nullify: deleting a session takes it out of its list.
  main_->deleteObject(s1);
  EXPECT_EQ(list->countForKey("sessions"), 1u);
  ASSERT_TRUE(main_->save());
  EXPECT_EQ(rowsOnDisk("Session"), 1);

  // Deny: a plan with days cannot go; the failed save changes nothing on disk.
  main_->deleteObject(plan);
  auto st = main_->save();
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().code, kValidationRelationshipDeniedDeleteError);
  EXPECT_EQ(rowsOnDisk("Plan"), 1);
  main_->rollback();
  EXPECT_FALSE(main_->hasChanges());
  main_->deleteObject(day);
  main_->deleteObject(plan);
  ASSERT_TRUE(main_->save());
  EXPECT_EQ(rowsOnDisk("Plan"), 0);

  // Cascade: deleting the list deletes its sessions.
  main_->deleteObject(list);
  ASSERT_TRUE(main_->save());
  EXPECT_EQ(rowsOnDisk("Session"), 0);
  EXPECT_EQ(rowsOnDisk("SessionInfo"), 0);
}

TEST_F(CoreDataContext, FailedSaveReportsAndKeepsDiskAndChanges) {
  auto ok = main_->insertNewObject("Session");
  auto bad = main_->insertNewObject("Kinds");
  ASSERT_TRUE(bad->setValue("required", Value()));
  auto st = main_->save();
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().code, kValidationMissingMandatoryPropertyError);
  EXPECT_EQ(rowsOnDisk("Session"), 0);
  EXPECT_TRUE(main_->hasChanges());
  ASSERT_TRUE(bad->setValue("required", Value("now")));
  ASSERT_TRUE(main_->save());
  EXPECT_EQ(rowsOnDisk("Session"), 1);
  EXPECT_EQ(rowsOnDisk("Kinds"), 1);
}

TEST_F(CoreDataContext, ChildSavesIntoParentAndParentWritesTheFile) {
  auto child = ManagedObjectContext::create(ConcurrencyType::MainQueue);
  child->setParentContext(main_);
  auto s = child->insertNewObject("Session");
  ASSERT_TRUE(s->setValue("name", Value("from child")));
  // The child sees its own unsaved object; the parent does not yet.
  EXPECT_EQ(fetch(child, "Session", "name == %@", {"from child"}).size(), 1u);
  EXPECT_TRUE(fetch(main_, "Session").empty());
  ASSERT_TRUE(child->save());
  EXPECT_FALSE(child->hasChanges());
  EXPECT_TRUE(main_->hasChanges());
  EXPECT_EQ(rowsOnDisk("Session"), 0);
  // A second child sees the parent's unsaved change.
  auto sibling = ManagedObjectContext::create(ConcurrencyType::MainQueue);
  sibling->setParentContext(main_);
  EXPECT_EQ(fetch(sibling, "Session", "name BEGINSWITH %@", {"from"}).size(), 1u);
  ASSERT_TRUE(main_->save());
  EXPECT_EQ(rowsOnDisk("Session"), 1);
  // Updates and deletes go the same way.
  ASSERT_TRUE(s->setValue("name", Value("renamed")));
  ASSERT_TRUE(child->save());
  {
    auto st = main_->save();
    ASSERT_TRUE(st) << st.error().localizedDescription();
  }
  open();
  auto rows = fetch(main_, "Session");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]->valueForKey("name"), Value("renamed"));
}

TEST_F(CoreDataContext, PrivateChildOnItsQueueSavesThroughMainContext) {
  auto worker = ManagedObjectContext::create(ConcurrencyType::PrivateQueue);
  worker->setParentContext(main_);
  std::string uri;
  bool done = false;
  // The worker's save waits for the main queue, so the main thread keeps its loop running.
  worker->performBlock([&] {
    auto s = worker->insertNewObject("Session");
    s->setValue("duration", Value(60000));
    EXPECT_TRUE(worker->obtainPermanentIDsForObjects({s}));
    uri = s->objectID().URIRepresentation();
    EXPECT_TRUE(worker->save());
    RunLoop::main().post([&] { done = true; });
  });
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return done; }, 10));
  ASSERT_TRUE(main_->save());
  auto id = coordinator_->managedObjectIDForURIRepresentation(uri);
  ASSERT_TRUE(id);
  auto o = main_->existingObjectWithID(*id);
  ASSERT_TRUE(o);
  EXPECT_EQ((*o)->valueForKey("duration"), Value(60000));
}

// The main thread waits on a private child of the main context while the child fires a fault
// and saves: both reach the main context, which the waiting main thread holds.
TEST_F(CoreDataContext, MainThreadWaitsOnAPrivateChildThatFiresFaultsAndSaves) {
  auto stored = main_->insertNewObject("Session");
  ASSERT_TRUE(stored->setValue("name", Value("stored")));
  ASSERT_TRUE(main_->save());
  const ManagedObjectID storedId = stored->objectID();
  auto child = ManagedObjectContext::create(ConcurrencyType::PrivateQueue);
  child->setParentContext(main_);
  std::vector<size_t> mainChanges;  // inserted objects per objects-did-change of the main context
  auto token = NotificationCenter::defaultCenter().addObserver(
      kManagedObjectContextObjectsDidChangeNotification, static_cast<const Object*>(main_.get()),
      [&](const Notification& n) {
        mainChanges.push_back(n.userInfo[kInsertedObjectsKey].count());
      });
  {
    kv::test::Watchdog watchdog("performBlockAndWait on a private child from the main thread");
    child->performBlockAndWait([&] {
      EXPECT_EQ(child->objectWithID(storedId)->valueForKey("name"), Value("stored"));
      auto s = child->insertNewObject("Session");
      ASSERT_TRUE(s->setValue("name", Value("from child")));
      EXPECT_TRUE(child->save());
    });
  }
  // The main context took the pushed object and reported it.
  EXPECT_EQ(mainChanges, std::vector<size_t>{1});
  EXPECT_EQ(fetch(main_, "Session", "name == %@", {"from child"}).size(), 1u);
  ASSERT_TRUE(main_->save());
  EXPECT_EQ(rowsOnDisk("Session"), 2);
}

// Code in a block finds the context running it, on whatever thread the block runs; nested blocks
// of other contexts name theirs and hand back; outside every block there is none.
TEST_F(CoreDataContext, CodeInABlockFindsItsContext) {
  EXPECT_EQ(currentBlockContext(), nullptr);
  auto worker = ManagedObjectContext::create(ConcurrencyType::PrivateQueue);
  worker->setParentContext(main_);
  auto other = ManagedObjectContext::create(ConcurrencyType::PrivateQueue);
  other->setParentContext(main_);
  std::vector<ManagedObjectContextPtr> seen;
  std::thread::id outer, nested;
  std::thread caller([&] {
    worker->performBlockAndWait([&] {
      seen.push_back(currentBlockContext());
      outer = std::this_thread::get_id();
      other->performBlockAndWait([&] { seen.push_back(currentBlockContext()); });
      // Already on the worker's queue: runs here, without a hand-off.
      worker->performBlockAndWait([&] {
        nested = std::this_thread::get_id();
        seen.push_back(currentBlockContext());
      });
      seen.push_back(currentBlockContext());
    });
    seen.push_back(currentBlockContext());
  });
  caller.join();
  EXPECT_EQ(seen, (std::vector<ManagedObjectContextPtr>{worker, other, worker, worker, nullptr}));
  EXPECT_EQ(outer, nested);

  bool done = false;
  ManagedObjectContextPtr inAsync;
  worker->performBlock([&] {
    inAsync = currentBlockContext();
    RunLoop::main().post([&] { done = true; });
  });
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return done; }, 10));
  EXPECT_EQ(inAsync, worker);
  main_->performBlockAndWait([&] { EXPECT_EQ(currentBlockContext(), main_); });
  EXPECT_EQ(currentBlockContext(), nullptr);
}

// A main-queue context belongs to the main thread: used from another thread it fails the test.
TEST_F(CoreDataContext, MainQueueContextUsedFromAnotherThreadIsReported) {
  kv::test::ThreadCheckCapture capture;
  std::thread([&] { main_->insertNewObject("Session"); }).join();
  EXPECT_EQ(capture.messages(),
            std::vector<std::string>{
                "ManagedObjectContext::insertNewObject was called off the main thread"});
  // A private context used on its own queue, and the main context on the main thread, pass.
  auto worker = ManagedObjectContext::create(ConcurrencyType::PrivateQueue);
  worker->setParentContext(main_);
  worker->performBlockAndWait([&] { worker->insertNewObject("Session"); });
  main_->insertNewObject("Session");
  EXPECT_EQ(capture.messages().size(), 1u);
}

// So do the values of its objects: read or set from another thread, each call is reported; on
// the main thread, in work the main thread waits for, and in a private context they pass.
TEST_F(CoreDataContext, ValuesOfAMainQueueContextsObjectsUsedFromAnotherThreadAreReported) {
  auto info = main_->insertNewObject("SessionInfo");
  auto session = main_->insertNewObject("Session");
  ASSERT_TRUE(session->setValue("distance", Value(1.0)));
  ASSERT_TRUE(info->addObject("sessions", session));
  const auto& distance = *session->entity().attributeNamed("distance");
  struct Case {
    const char* call;
    std::function<void()> use;
  };
  const Case cases[] = {
      {"ManagedObject::valueForKey", [&] { (void)session->valueForKey("distance"); }},
      {"ManagedObject::valueForAttribute", [&] { (void)session->doubleForAttribute(distance); }},
      {"ManagedObject::setValue", [&] { (void)session->setValue("distance", Value(2.0)); }},
      {"ManagedObject::objectForKey", [&] { (void)session->objectForKey("sessionInfo"); }},
      {"ManagedObject::countForKey", [&] { (void)info->countForKey("sessions"); }},
      {"ManagedObject::changedKeys", [&] { (void)session->changedKeys(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    kv::test::ThreadCheckCapture capture;
    std::thread(c.use).join();
    ASSERT_FALSE(capture.messages().empty());
    EXPECT_EQ(capture.messages().front(), std::string(c.call) + " was called off the main thread");
  }

  kv::test::ThreadCheckCapture capture;
  for (const auto& c : cases)
    c.use();
  auto queue = DispatchQueue::createSerial("test.waited-for");
  queue->sync([&] { (void)session->valueForKey("distance"); });
  auto worker = ManagedObjectContext::create(ConcurrencyType::PrivateQueue);
  worker->setPersistentStoreCoordinator(coordinator_);
  std::thread([&] {
    worker->performBlockAndWait([&] {
      auto own = worker->insertNewObject("Session");
      (void)own->setValue("distance", Value(3.0));
      (void)own->valueForKey("distance");
    });
  }).join();
  EXPECT_EQ(capture.messages(), std::vector<std::string>());
}

TEST_F(CoreDataContext, SaveNotificationsMergeIntoAnotherContext) {
  auto s = main_->insertNewObject("Session");
  ASSERT_TRUE(s->setValue("distance", Value(1.0)));
  ASSERT_TRUE(main_->save());
  auto other = ManagedObjectContext::create(ConcurrencyType::MainQueue);
  other->setPersistentStoreCoordinator(coordinator_);
  auto mine = other->existingObjectWithID(s->objectID());
  ASSERT_TRUE(mine);
  other->observeAndMergeChangesFrom(main_);

  std::vector<std::string> seen;
  auto token = NotificationCenter::defaultCenter().addObserver(
      kManagedObjectContextDidSaveNotification, static_cast<const Object*>(main_.get()),
      [&](const Notification& n) {
        seen.push_back(std::to_string(n.userInfo[kInsertedObjectsKey].count()) + "/" +
                       std::to_string(n.userInfo[kUpdatedObjectsKey].count()) + "/" +
                       std::to_string(n.userInfo[kDeletedObjectsKey].count()));
      });
  ASSERT_TRUE(s->setValue("distance", Value(5.0)));
  auto added = main_->insertNewObject("Session");
  ASSERT_TRUE(main_->save());
  RunLoop::main().runUntilIdle();
  EXPECT_EQ(seen, std::vector<std::string>{"1/1/0"});
  EXPECT_EQ((*mine)->valueForKey("distance").doubleValue(), 5.0);
  EXPECT_EQ(fetch(other, "Session").size(), 2u);

  main_->deleteObject(added);
  ASSERT_TRUE(main_->save());
  RunLoop::main().runUntilIdle();
  EXPECT_EQ(seen.back(), "0/0/1");
  EXPECT_EQ(fetch(other, "Session").size(), 1u);
}

TEST_F(CoreDataContext, ObjectsDidChangeIsPostedAtTheEndOfTheEvent) {
  int posts = 0;
  Value last;
  auto token = NotificationCenter::defaultCenter().addObserver(
      kManagedObjectContextObjectsDidChangeNotification, static_cast<const Object*>(main_.get()),
      [&](const Notification& n) {
        ++posts;
        last = n.userInfo;
      });
  // Changes made straight and inside blocks on the main thread all go into one report.
  auto a = main_->insertNewObject("Session");
  main_->performBlockAndWait([&] { main_->insertNewObject("Session"); });
  main_->performBlockAndWait([&] { ASSERT_TRUE(a->setValue("name", Value("renamed"))); });
  EXPECT_EQ(posts, 0);
  RunLoop::main().runUntilIdle();
  EXPECT_EQ(posts, 1);
  EXPECT_EQ(last[kInsertedObjectsKey].count(), 2u);
  // A block that changes nothing schedules nothing.
  main_->performBlockAndWait([] {});
  RunLoop::main().runUntilIdle();
  EXPECT_EQ(posts, 1);

  // A private context has no event to wait for: it reports when the block ends.
  auto worker = ManagedObjectContext::create(ConcurrencyType::PrivateQueue);
  worker->setParentContext(main_);
  int workerPosts = 0;
  auto workerToken = NotificationCenter::defaultCenter().addObserver(
      kManagedObjectContextObjectsDidChangeNotification, static_cast<const Object*>(worker.get()),
      [&](const Notification&) { ++workerPosts; });
  worker->performBlockAndWait([&] { worker->insertNewObject("Session"); });
  EXPECT_EQ(workerPosts, 1);
}

// An object is listed once per kind of change in a report, and is listed again for a change after
// that report, after a report nobody heard, a rollback or a refresh.
TEST_F(CoreDataContext, ObjectsDidChangeListsAnObjectOncePerKindAndAgainForLaterChanges) {
  std::optional<ObserverToken> token;
  Value last;
  auto listen = [&] {
    token = NotificationCenter::defaultCenter().addObserver(
        kManagedObjectContextObjectsDidChangeNotification, static_cast<const Object*>(main_.get()),
        [&](const Notification& n) { last = n.userInfo; });
  };
  // Names listed under each key, each name once at most.
  auto report = [&] {
    last = Value();
    RunLoop::main().runUntilIdle();
    std::string out;
    for (const char* key : {kInsertedObjectsKey, kUpdatedObjectsKey, kDeletedObjectsKey}) {
      std::vector<std::string> names;
      for (const auto& v : last[key].asArray())
        names.push_back(v.asObjectOf<ManagedObject>()->valueForKey("name").stringValue());
      std::sort(names.begin(), names.end());
      out += std::string(key) + ":";
      for (const auto& n : names)
        out += n + ",";
      out += " ";
    }
    return out;
  };
  auto named = [&](const char* name) {
    auto o = main_->insertNewObject("Session");
    EXPECT_TRUE(o->setValue("name", Value(name)));
    return o;
  };
  listen();
  auto a = named("a");
  auto b = named("b");
  ASSERT_TRUE(a->setValue("distance", Value(1.5)));
  EXPECT_EQ(report(), "inserted:a,b, updated: deleted: ");
  ASSERT_TRUE(a->setValue("distance", Value(2.5)));
  ASSERT_TRUE(a->setValue("duration", Value(3)));
  EXPECT_EQ(report(), "inserted: updated:a, deleted: ");
  ASSERT_TRUE(main_->save());
  report();

  ASSERT_TRUE(a->setValue("distance", Value(4.5)));
  main_->deleteObject(a);
  main_->deleteObject(a);
  ASSERT_TRUE(b->setValue("distance", Value(1.0)));
  EXPECT_EQ(report(), "inserted: updated:a,b, deleted:a, ");
  main_->rollback();
  report();
  ASSERT_TRUE(a->setValue("duration", Value(9)));
  EXPECT_EQ(report(), "inserted: updated:a, deleted: ");

  // Changes made and rolled back before any report, then made again.
  ASSERT_TRUE(b->setValue("distance", Value(7.0)));
  main_->deleteObject(b);
  main_->rollback();
  ASSERT_TRUE(b->setValue("distance", Value(8.0)));
  main_->deleteObject(b);
  EXPECT_EQ(report(), "inserted: updated:b, deleted:b, ");
  main_->rollback();
  report();

  ASSERT_TRUE(b->setValue("distance", Value(2.0)));
  main_->refreshObject(b, false);
  ASSERT_TRUE(b->setValue("duration", Value(5)));
  EXPECT_EQ(report(), "inserted: updated:b, deleted: ");

  // A report nobody listened to leaves nothing behind.
  token.reset();
  ASSERT_TRUE(a->setValue("duration", Value(10)));
  RunLoop::main().runUntilIdle();
  listen();
  ASSERT_TRUE(a->setValue("duration", Value(11)));
  EXPECT_EQ(report(), "inserted: updated:a, deleted: ");
}

TEST_F(CoreDataContext, FetchesIncludeOrExcludeSubEntities) {
  main_->insertNewObject("Plan")->setValue("name", Value("catalogue"));
  main_->insertNewObject("UserPlan")->setValue("name", Value("mine"));
  ASSERT_TRUE(main_->save());
  for (bool saved : {true, false}) {
    if (!saved)
      main_->insertNewObject("UserPlan")->setValue("name", Value("unsaved"));
    auto req = FetchRequest::withEntityName("Plan");
    EXPECT_EQ(main_->executeFetchRequest(req)->size(), saved ? 2u : 3u);
    req.includesSubentities = false;
    auto only = main_->executeFetchRequest(req);
    ASSERT_EQ(only->size(), 1u);
    EXPECT_EQ((*only)[0]->entity().name(), "Plan");
  }
}

TEST_F(CoreDataContext, SortLimitOffsetCountAndAggregates) {
  auto list = main_->insertNewObject("SessionInfo");
  list->setValue("userId", Value("u1"));
  int starts[] = {30, 10, 20, 10};
  double distances[] = {1000, 2500.5, 500, 4000};
  for (int i = 0; i < 4; ++i) {
    auto s = main_->insertNewObject("Session");
    s->setValue("startUnixTimestamp", Value(starts[i]));
    s->setValue("distance", Value(distances[i]));
    s->setValue("name", Value(std::string(1, static_cast<char>('a' + i))));
    s->setObject("sessionInfo", list);
  }
  for (bool saved : {false, true}) {
    if (saved) {
      ASSERT_TRUE(main_->save());
    }
    auto req = FetchRequest::withEntityName("Session");
    req.sortDescriptors = sortDescriptorsFromKeys("startUnixTimestamp, name", true);
    req.sortDescriptors[1].ascending = false;
    req.fetchOffset = 1;
    req.fetchLimit = 2;
    auto rows = main_->executeFetchRequest(req);
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 2u);
    EXPECT_EQ((*rows)[0]->valueForKey("name"), Value("b")) << saved;
    EXPECT_EQ((*rows)[1]->valueForKey("name"), Value("c")) << saved;

    auto count = FetchRequest::withEntityName("Session");
    count.predicate = *Predicate::parse("self.sessionInfo.userId == %@", {"u1"});
    EXPECT_EQ(*main_->countForFetchRequest(count), 4u);

    auto sum = FetchRequest::withEntityName("Session");
    sum.resultType = FetchResultType::Dictionary;
    sum.predicate = *Predicate::parse("startUnixTimestamp >= %d", {20});
    sum.expressionsToFetch = {{"sumDistance", "sum:", "distance", AttributeType::Float}};
    auto dict = main_->fetchDictionaries(sum);
    ASSERT_TRUE(dict);
    ASSERT_EQ(dict->size(), 1u);
    EXPECT_DOUBLE_EQ((*dict)[0]["sumDistance"].doubleValue(), 1500.0);
  }
}

TEST_F(CoreDataContext, IDsAndValuesComeWithoutLoadingObjectsAndSeeUnsavedChanges) {
  auto mine = main_->insertNewObject("SessionInfo");
  mine->setValue("userId", Value("u1"));
  auto other = main_->insertNewObject("SessionInfo");
  other->setValue("userId", Value("u2"));
  std::vector<ManagedObjectID> ids;
  for (int start : {10, 30, 20, 40}) {
    auto s = main_->insertNewObject("Session");
    s->setValue("startUnixTimestamp", Value(start));
    s->setValue("distance", Value(start * 100.0));
    s->setObject("sessionInfo", start == 40 ? other : mine);
    ASSERT_TRUE(main_->obtainPermanentIDsForObjects({s}));
    ids.push_back(s->objectID());
  }
  ASSERT_TRUE(main_->save());
  auto req = FetchRequest::withEntityName("Session");
  req.predicate = *Predicate::parse("sessionInfo.userId == %@", {"u1"});
  req.sortDescriptors = sortDescriptorsFromKeys("startUnixTimestamp", false);
  req.propertiesToFetch = {"startUnixTimestamp", "distance"};
  auto fresh = ManagedObjectContext::create(ConcurrencyType::MainQueue);
  fresh->setPersistentStoreCoordinator(coordinator_);
  auto found = fresh->fetchIDsAndValues(req);
  ASSERT_TRUE(found) << found.error().localizedDescription();
  ASSERT_EQ(found->size(), 3u);
  EXPECT_EQ((*found)[0].id, ids[1]);
  EXPECT_EQ((*found)[0].values[0].integerValue(), 30);
  EXPECT_DOUBLE_EQ((*found)[0].values[1].doubleValue(), 3000.0);
  EXPECT_EQ((*found)[1].id, ids[2]);
  EXPECT_EQ((*found)[2].id, ids[0]);
  EXPECT_TRUE(fresh->registeredObjects().empty()) << "no session was loaded";

  // Unsaved changes count: a moved start and a deleted session.
  fresh->objectWithID(ids[0])->setValue("startUnixTimestamp", Value(50));
  fresh->deleteObject(fresh->objectWithID(ids[2]));
  auto changed = fresh->fetchIDsAndValues(req);
  ASSERT_TRUE(changed);
  ASSERT_EQ(changed->size(), 2u);
  EXPECT_EQ((*changed)[0].id, ids[0]);
  EXPECT_EQ((*changed)[0].values[0].integerValue(), 50);
  EXPECT_EQ((*changed)[1].id, ids[1]);

  req.propertiesToFetch = {"sessionInfo.userId"};
  EXPECT_FALSE(fresh->fetchIDsAndValues(req)) << "only attributes of the entity";
}

class RecordingDelegate : public FetchedResultsControllerDelegate {
 public:
  void controllerDidChangeObject(FetchedResultsController&,
                                 const ManagedObjectPtr& o,
                                 std::optional<IndexPath>,
                                 FetchedResultsChangeType type,
                                 std::optional<IndexPath> to) override {
    events.push_back(std::to_string(static_cast<int>(type)) + "@" +
                     (to ? std::to_string(to->section) + "." + std::to_string(to->row) : "-"));
  }
  void controllerDidChangeSection(FetchedResultsController&,
                                  const FetchedResultsSectionInfo& s,
                                  size_t,
                                  FetchedResultsChangeType type) override {
    events.push_back("section " + s.name + " " + std::to_string(static_cast<int>(type)));
  }
  std::vector<std::string> events;
};

TEST_F(CoreDataContext, FetchedResultsControllerSectionsAndReportsChanges) {
  auto plan = main_->insertNewObject("Plan");
  for (auto [w, d] : {std::pair{1, 2}, {1, 1}, {2, 1}}) {
    auto day = main_->insertNewObject("Day");
    day->setValue("weekNumber", Value(w));
    day->setValue("dayNumber", Value(d));
    plan->addObject("days", day);
  }
  ASSERT_TRUE(main_->save());
  RunLoop::main().runUntilIdle();
  auto req = FetchRequest::withEntityName("Day");
  req.sortDescriptors = sortDescriptorsFromKeys("weekNumber,dayNumber", true);
  auto frc = std::make_shared<FetchedResultsController>(req, main_, "weekNumber");
  auto delegate = std::make_shared<RecordingDelegate>();
  frc->setDelegate(delegate);
  ASSERT_TRUE(frc->performFetch());
  ASSERT_EQ(frc->sections().size(), 2u);
  EXPECT_EQ(frc->sections()[0].name, "1");
  EXPECT_EQ(frc->sections()[0].numberOfObjects(), 2u);
  EXPECT_EQ(frc->objectAtIndexPath({0, 0})->valueForKey("dayNumber"), Value(1));

  auto day = main_->insertNewObject("Day");
  day->setValue("weekNumber", Value(3));
  day->setValue("dayNumber", Value(1));
  RunLoop::main().runUntilIdle();
  EXPECT_EQ(delegate->events, (std::vector<std::string>{"section 3 1", "1@2.0"}));
  EXPECT_EQ(frc->indexPathForObject(day), (IndexPath{2, 0}));

  delegate->events.clear();
  main_->deleteObject(frc->objectAtIndexPath({0, 0}));
  RunLoop::main().runUntilIdle();
  EXPECT_EQ(delegate->events, (std::vector<std::string>{"2@-"}));
}

TEST_F(CoreDataContext, FetchedResultsControllerMovesAnObjectWhoseSectionValueChanges) {
  auto req = FetchRequest::withEntityName("Day");
  req.sortDescriptors = sortDescriptorsFromKeys("weekNumber,dayNumber", true);
  auto frc = std::make_shared<FetchedResultsController>(req, main_, "weekNumber");
  auto delegate = std::make_shared<RecordingDelegate>();
  frc->setDelegate(delegate);
  ASSERT_TRUE(frc->performFetch());
  // Created first, given its values in a later change, as the app's creators do.
  auto day = main_->insertNewObject("Day");
  RunLoop::main().runUntilIdle();
  day->setValue("weekNumber", Value(3));
  day->setValue("dayNumber", Value(1));
  RunLoop::main().runUntilIdle();
  ASSERT_EQ(frc->sections().size(), 1u);
  EXPECT_EQ(frc->sections()[0].name, "3");
  EXPECT_EQ(frc->indexPathForObject(day), (IndexPath{0, 0}));
}

TEST_F(CoreDataContext, PermanentIDTakenInAChildAfterItsSaveNamesTheStoredRow) {
  auto child = ManagedObjectContext::create(ConcurrencyType::MainQueue);
  child->setParentContext(main_);
  auto s = child->insertNewObject("Session");
  s->setValue("name", Value("after save"));
  ASSERT_TRUE(child->save());  // into the parent: the object keeps its temporary ID here
  ASSERT_TRUE(child->obtainPermanentIDsForObjects({s}));
  std::string uri = s->objectID().URIRepresentation();
  ASSERT_TRUE(main_->save());
  RunLoop::main().runUntilIdle();
  child.reset();
  s.reset();
  main_.reset();
  coordinator_.reset();
  open();  // a restart
  auto id = coordinator_->managedObjectIDForURIRepresentation(uri);
  ASSERT_TRUE(id.has_value());
  auto found = main_->existingObjectWithID(*id);
  ASSERT_TRUE(found.ok());
  EXPECT_EQ((*found)->valueForKey("name"), Value("after save"));
}

// A child that saved into its parent keeps temporary IDs; once the parent has stored the rows
// and nobody holds the objects, those IDs must still find the stored rows.
TEST_F(CoreDataContext, ChildReadsBackByTemporaryIDAfterParentStored) {
  auto child = ManagedObjectContext::create(ConcurrencyType::MainQueue);
  child->setParentContext(main_);
  auto info = child->insertNewObject("SessionInfo");
  ASSERT_TRUE(info->setValue("userId", Value("u1")));
  auto s = child->insertNewObject("Session");
  ASSERT_TRUE(s->setValue("name", Value("run")));
  ASSERT_TRUE(s->setObject("sessionInfo", info));
  auto li = child->insertNewObject("LocationInfo");
  auto last = child->insertNewObject("Location");
  ASSERT_TRUE(last->setValue("unixTimestamp", Value(99)));
  ASSERT_TRUE(li->setObject("lastLocation", last));
  for (int i = 1; i <= 3; ++i) {
    auto loc = child->insertNewObject("Location");
    ASSERT_TRUE(loc->setValue("unixTimestamp", Value(i)));
    ASSERT_TRUE(li->addObject("locations", loc));
  }
  const ManagedObjectID infoId = info->objectID(), sId = s->objectID(), liId = li->objectID();
  ASSERT_TRUE(sId.isTemporaryID());
  ASSERT_TRUE(child->save());
  ASSERT_TRUE(main_->save());
  RunLoop::main().runUntilIdle();
  EXPECT_TRUE(li->objectID().isTemporaryID());  // the child was not told of the new IDs
  info.reset();
  s.reset();
  last.reset();

  // By ID, as a fault and as an existing object.
  auto again = child->objectWithID(sId);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->valueForKey("name"), Value("run"));
  auto owner = again->objectForKey("sessionInfo");
  ASSERT_TRUE(owner);
  EXPECT_EQ(owner->valueForKey("userId"), Value("u1"));
  auto byTemp = child->existingObjectWithID(infoId);
  ASSERT_TRUE(byTemp.ok());
  EXPECT_EQ((*byTemp)->valueForKey("userId"), Value("u1"));
  EXPECT_EQ((*byTemp)->countForKey("sessions"), 1u);

  // Through relationships of an object the child still holds (targets named by temporary IDs).
  auto target = li->objectForKey("lastLocation");
  ASSERT_TRUE(target);
  EXPECT_EQ(target->valueForKey("unixTimestamp"), Value(99));
  auto members = li->objectsForKey("locations");
  ASSERT_EQ(members.size(), 3u);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(members[i]->valueForKey("unixTimestamp"), Value(i + 1));

  // Dropped too, the owner is read again by its temporary ID, list and to-one included.
  li.reset();
  members.clear();
  target.reset();
  auto fresh = child->objectWithID(liId);
  EXPECT_EQ(fresh->countForKey("locations"), 3u);
  EXPECT_EQ(fresh->objectForKey("lastLocation")->valueForKey("unixTimestamp"), Value(99));
  // Changing it through the temporary ID reaches the stored row.
  ASSERT_TRUE(fresh->objectForKey("lastLocation")->setValue("unixTimestamp", Value(100)));
  ASSERT_TRUE(child->save());
  ASSERT_TRUE(main_->save());
  auto rows = fetch(main_, "Location", "unixTimestamp == 100");
  EXPECT_EQ(rows.size(), 1u);
  EXPECT_EQ(fetch(main_, "Location").size(), 4u);
}

// A child merging its parent's saves takes the new IDs; its results controller keeps the object
// once, and the old temporary ID still finds it.
TEST_F(CoreDataContext, ChildMergingParentSavesKeepsItsResultsAndTemporaryIDs) {
  auto child = ManagedObjectContext::create(ConcurrencyType::MainQueue);
  child->setParentContext(main_);
  child->observeAndMergeChangesFrom(main_);
  auto req = FetchRequest::withEntityName("Day");
  req.sortDescriptors = sortDescriptorsFromKeys("weekNumber,dayNumber", true);
  auto frc = std::make_shared<FetchedResultsController>(req, child, "weekNumber");
  auto delegate = std::make_shared<RecordingDelegate>();
  frc->setDelegate(delegate);
  ASSERT_TRUE(frc->performFetch());
  auto day = child->insertNewObject("Day");
  ASSERT_TRUE(day->setValue("weekNumber", Value(2)));
  const ManagedObjectID temporary = day->objectID();
  RunLoop::main().runUntilIdle();
  ASSERT_TRUE(child->save());
  ASSERT_TRUE(main_->save());
  RunLoop::main().runUntilIdle();
  EXPECT_FALSE(day->objectID().isTemporaryID());
  EXPECT_EQ(child->objectWithID(temporary), day);
  ASSERT_EQ(frc->fetchedObjects().size(), 1u);
  EXPECT_EQ(frc->fetchedObjects()[0], day);

  // Changed in the parent and stored: the child's controller reports an update of the same row.
  delegate->events.clear();
  auto inParent = main_->existingObjectWithID(day->objectID());
  ASSERT_TRUE(inParent.ok());
  ASSERT_TRUE((*inParent)->setValue("dayNumber", Value(4)));
  ASSERT_TRUE(main_->save());
  RunLoop::main().runUntilIdle();
  EXPECT_EQ(day->valueForKey("dayNumber"), Value(4));
  ASSERT_EQ(frc->fetchedObjects().size(), 1u);
  EXPECT_FALSE(delegate->events.empty());

  day.reset();
  frc.reset();
  inParent = Result<ManagedObjectPtr>(nullptr);
  auto again = child->objectWithID(temporary);
  EXPECT_FALSE(again->objectID().isTemporaryID());
  EXPECT_EQ(again->valueForKey("dayNumber"), Value(4));
}

// Stamps of a stored list's members in their stored order, read from the file anew.
std::vector<std::int64_t> stampsOf(const ManagedObjectPtr& owner) {
  std::vector<std::int64_t> out;
  for (const auto& l : owner->objectsForKey("locations"))
    out.push_back(l->valueForKey("unixTimestamp").integerValue());
  return out;
}

// A stored object related in a child (or a grandchild) to a new one: once the root has stored the
// new row, the root's copy of the stored object names the row by its permanent ID, so deleting
// the row there clears the relationships, in memory and in the file.
TEST_F(CoreDataContext, AStoredObjectRelatedToANewOneBelowNamesItsStoredRow) {
  for (int depth : {1, 2}) {
    SCOPED_TRACE(depth);
    open();
    auto info = main_->insertNewObject("LocationInfo");
    ASSERT_TRUE(main_->save());
    std::vector<ManagedObjectContextPtr> chain{main_};
    for (int i = 0; i < depth; ++i) {
      chain.push_back(ManagedObjectContext::create(ConcurrencyType::MainQueue));
      chain.back()->setParentContext(chain[chain.size() - 2]);
    }
    auto below = chain.back()->existingObjectWithID(info->objectID());
    ASSERT_TRUE(below);
    auto l = chain.back()->insertNewObject("Location");
    ASSERT_TRUE(l->setValue("unixTimestamp", Value(7)));
    ASSERT_TRUE((*below)->addObject("locations", l));
    ASSERT_TRUE((*below)->setObject("lastLocation", l));
    for (size_t i = chain.size(); i-- > 0;)
      ASSERT_TRUE(chain[i]->save());

    auto stored = fetch(main_, "Location");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_FALSE(stored[0]->objectID().isTemporaryID());
    main_->deleteObject(stored[0]);
    ASSERT_TRUE(main_->save());
    EXPECT_EQ(info->countForKey("locations"), 0u);
    EXPECT_FALSE(info->objectForKey("lastLocation"));

    const auto uri = info->objectID().URIRepresentation();
    chain.clear();
    below = Result<ManagedObjectPtr>(nullptr);
    l.reset();
    stored.clear();
    info.reset();
    open();
    auto again =
        main_->existingObjectWithID(*coordinator_->managedObjectIDForURIRepresentation(uri));
    ASSERT_TRUE(again);
    EXPECT_EQ((*again)->countForKey("locations"), 0u);
    EXPECT_FALSE((*again)->objectForKey("lastLocation"));
  }
}

// New members placed before, between and after stored ones, some given their permanent IDs early
// and one deleted again before the save: the list is stored in its order.
TEST_F(CoreDataContext, ListsOfNewAndStoredMembersKeepTheirOrderAcrossSaves) {
  auto info = main_->insertNewObject("LocationInfo");
  auto add = [&](int stamp, size_t at) {
    auto l = main_->insertNewObject("Location");
    EXPECT_TRUE(l->setValue("unixTimestamp", Value(stamp)));
    EXPECT_TRUE(info->insertObject("locations", l, at));
    return l;
  };
  add(10, SIZE_MAX);
  add(20, SIZE_MAX);
  ASSERT_TRUE(main_->save());
  auto early = add(15, 1);
  auto dropped = add(25, 3);
  add(30, SIZE_MAX);
  ASSERT_TRUE(main_->obtainPermanentIDsForObjects({early}));
  add(5, 0);
  add(12, 2);
  main_->deleteObject(dropped);
  ASSERT_TRUE(main_->save());
  const std::vector<std::int64_t> expected{5, 10, 12, 15, 20, 30};
  EXPECT_EQ(stampsOf(info), expected);
  for (const auto& l : info->objectsForKey("locations"))
    EXPECT_FALSE(l->objectID().isTemporaryID());

  const auto uri = info->objectID().URIRepresentation();
  info.reset();
  early.reset();
  dropped.reset();
  open();
  auto again = main_->existingObjectWithID(*coordinator_->managedObjectIDForURIRepresentation(uri));
  ASSERT_TRUE(again);
  EXPECT_EQ(stampsOf(*again), expected);
}

// A child that never took permanent IDs keeps naming the stored rows by its temporary IDs; what it
// saves later through those IDs (a list, a to-one) reaches the stored rows.
TEST_F(CoreDataContext, AChildsLaterSaveThroughTemporaryIDsReachesTheStoredRows) {
  auto child = ManagedObjectContext::create(ConcurrencyType::MainQueue);
  child->setParentContext(main_);
  auto info = child->insertNewObject("LocationInfo");
  auto a = child->insertNewObject("Location");
  ASSERT_TRUE(a->setValue("unixTimestamp", Value(1)));
  auto b = child->insertNewObject("Location");
  ASSERT_TRUE(b->setValue("unixTimestamp", Value(2)));
  ASSERT_TRUE(info->addObject("locations", a));
  ASSERT_TRUE(info->addObject("locations", b));
  ASSERT_TRUE(child->save());
  ASSERT_TRUE(main_->save());
  ASSERT_TRUE(a->objectID().isTemporaryID());

  auto first = child->insertNewObject("Location");
  ASSERT_TRUE(first->setValue("unixTimestamp", Value(0)));
  ASSERT_TRUE(info->insertObject("locations", first, 0));
  ASSERT_TRUE(info->insertObject("locations", a, 2));  // b moves before a
  ASSERT_TRUE(info->setObject("lastLocation", b));
  ASSERT_TRUE(child->save());
  ASSERT_TRUE(main_->save());

  auto stored = fetch(main_, "LocationInfo");
  ASSERT_EQ(stored.size(), 1u);
  const auto uri = stored[0]->objectID().URIRepresentation();
  stored.clear();
  child.reset();
  info.reset();
  a.reset();
  b.reset();
  first.reset();
  open();
  auto again = main_->existingObjectWithID(*coordinator_->managedObjectIDForURIRepresentation(uri));
  ASSERT_TRUE(again);
  EXPECT_EQ(stampsOf(*again), (std::vector<std::int64_t>{0, 2, 1}));
  auto last = (*again)->objectForKey("lastLocation");
  ASSERT_TRUE(last);
  EXPECT_EQ(last->valueForKey("unixTimestamp"), Value(2));
}

TEST_F(CoreDataContext, ResetAndRefreshForgetUnsavedWork) {
  auto s = main_->insertNewObject("Session");
  s->setValue("name", Value("kept"));
  ASSERT_TRUE(main_->save());
  s->setValue("name", Value("dropped"));
  main_->refreshObject(s, false);
  EXPECT_EQ(s->valueForKey("name"), Value("kept"));
  EXPECT_FALSE(main_->hasChanges());
  main_->insertNewObject("Session");
  main_->reset();
  EXPECT_FALSE(main_->hasChanges());
  EXPECT_EQ(fetch(main_, "Session").size(), 1u);
}

// The app's stack while it records: a main-queue context over a private root that saves in the
// background, with the main thread changing, saving and fetching through it meanwhile (a fetch
// asks the root for its unsaved rows), and a private child of the main context that merges
// every main save and reads on its own queue. Nothing is lost and, under the thread sanitizer,
// nothing races.
TEST_F(CoreDataContext, RootSavesInTheBackgroundWhileTheMainThreadRecords) {
  auto root = ManagedObjectContext::create(ConcurrencyType::PrivateQueue);
  root->setPersistentStoreCoordinator(coordinator_);
  auto main = ManagedObjectContext::create(ConcurrencyType::MainQueue);
  main->setParentContext(root);
  auto reader = ManagedObjectContext::create(ConcurrencyType::PrivateQueue);
  reader->setParentContext(main);
  reader->observeAndMergeChangesFrom(main);

  constexpr int kFixes = 300;
  auto session = main->insertNewObject("Session");
  auto info = main->insertNewObject("LocationInfo");
  std::atomic<int> rootSaves{0}, rootFailures{0};
  std::atomic<bool> stop{false};
  std::atomic<int> reads{0};
  std::atomic<bool> workerDone{false};
  // Reads on the child's queue from another thread, as a worker of the app does.
  std::thread worker([&] {
    while (!stop) {
      reader->performBlockAndWait([&] {
        auto req = FetchRequest::withEntityName("Location");
        if (reader->countForFetchRequest(req))
          ++reads;
      });
    }
    workerDone = true;
  });
  {
    kv::test::Watchdog watchdog("a recording over a root saving in the background");
    for (int i = 0; i < kFixes; ++i) {
      auto l = main->insertNewObject("Location");
      EXPECT_TRUE(l->setValue("unixTimestamp", Value(i)));
      EXPECT_TRUE(info->addObject("locations", l));
      EXPECT_TRUE(info->setObject("lastLocation", l));
      EXPECT_TRUE(session->setValue("duration", Value(i * 1000)));
      if (i % 5 == 4) {
        EXPECT_TRUE(main->obtainPermanentIDsForObjects(main->insertedObjects()));
        EXPECT_TRUE(main->save());
        root->performBlock([&] { (root->save() ? rootSaves : rootFailures)++; });
      }
      if (i % 3 == 0) {
        EXPECT_EQ(fetch(main, "Location", "unixTimestamp <= %@", {Value(i)}).size(),
                  static_cast<size_t>(i + 1));
      }
      RunLoop::main().runUntilIdle();
    }
    stop = true;
    // The worker's reads wait for the main queue: the loop runs until it is out.
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return workerDone.load(); }, 20));
    worker.join();
    root->performBlockAndWait([&] { EXPECT_TRUE(root->save()); });
  }
  EXPECT_EQ(rootSaves, kFixes / 5);
  EXPECT_EQ(rootFailures, 0);
  EXPECT_GT(reads, 0);
  EXPECT_EQ(rowsOnDisk("Location"), kFixes);
  open();
  auto stored = fetch(main_, "LocationInfo");
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0]->objectsForKey("locations").size(), static_cast<size_t>(kFixes));
  EXPECT_EQ(fetch(main_, "Session")[0]->valueForKey("duration"), Value((kFixes - 1) * 1000));
}

}  // namespace
}  // namespace kv::test
