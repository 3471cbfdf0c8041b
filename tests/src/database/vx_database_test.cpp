/*
 * Exercises the database stack from setup to teardown against real SQLite files. Setup registers
 * one stack per model under a name such as VXCoreDataSession, and code on a thread works in a
 * context whose changes travel from a thread's child context to the main context, then the root
 * context, then the store. That registry is shared by the whole process, so tests that need a
 * different starting point reset, close or drop the stack before setting it up again. Work that
 * crosses threads needs the main run loop to turn, which is why many tests run the loop until a
 * flag is set before they join a worker. Lookups give three outcomes that the tests keep apart: an
 * error, no record, and a record.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include <unistd.h>

#include "platform/coredata/persistent_store_coordinator.h"
#include "platform/foundation/notification_center.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/database/objects/vx_database_workout.h"
#include "tests/src/database/database_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/watchdog.h"

namespace kv::test {
namespace {

using namespace platform;
using namespace platform::coredata;

// Binds the generic finders and factory functions to the registered session class by name, so that
// tests can use plain attribute keys such as "duration" without the typed session record.
class TestSession : public VXDatabaseObjectClass<TestSession> {
 public:
  static constexpr const char* kClassName = "VXDatabaseSession";
  using VXDatabaseObjectClass::VXDatabaseObjectClass;
};

// Dereferences the lookup directly, so the name has to be a registered class. The class name
// differs from the key of its model, which is VXCoreDataSession.
const VXDatabaseClass& sessionClass() {
  return *VXDatabaseClassNamed("VXDatabaseSession");
}

using VXDatabaseStack = DatabaseTest;

TEST_F(VXDatabaseStack, StoreFilesAreNamedAfterTheFirstClassOfEachModel) {
  std::set<std::string> files;
  // Side files such as "X.sqlite-wal" have the extension ".sqlite-wal" and so drop out of the
  // comparison.
  for (const auto& e : std::filesystem::directory_iterator(storeFolder()))
    if (e.path().extension() == ".sqlite")
      files.insert(e.path().stem().string());
  // Comparing whole sets catches a missing file as well as an extra one. These are thirteen names,
  // the number the damaged-store test counts again.
  std::set<std::string> expected = {
      "VXCoreDataUser",         "VXCoreDataSession",          "VXCoreDataAdditionalSessionInfo",
      "VXCoreDataLocationInfo", "VXCoreDataSpeedInfo",        "VXCoreDataHeartRateInfo",
      "VXCoreDataGeoImageInfo", "VXCoreDataLiveTrackingInfo", "VXDatabaseWorkout",
      "VXCoreDataRoute",        "VXDatabaseStoryRunInfo",     "VXCoreDataSensorHardwareInfo",
      "VXDatabaseRecordsInfo"};
  EXPECT_EQ(files, expected);
}

TEST_F(VXDatabaseStack, SettingUpAgainKeepsTheRegisteredStack) {
  auto main = VXDatabase::managedObjectContextForKey("VXCoreDataSession");
  auto root = VXDatabase::rootManagedObjectContextForKey("VXCoreDataSession");
  auto coordinator = VXDatabase::persistentStoreCoordinatorForKey("VXCoreDataSession");
  ASSERT_TRUE(main && root && coordinator);
  EXPECT_EQ(main->parentContext(), root);
  // A second setup over a registered stack reports success and hands out the same objects, so
  // contexts and coordinators already held by callers stay the current ones.
  ASSERT_TRUE(VXDatabase::setupDatabaseStackWithDatabaseClasses(VXDatabaseClassesUsed()));
  EXPECT_EQ(VXDatabase::managedObjectContextForKey("VXCoreDataSession"), main);
  EXPECT_EQ(VXDatabase::persistentStoreCoordinatorForKey("VXCoreDataSession"), coordinator);
  // A key that no model was registered under gives null, not a stack made on demand.
  EXPECT_EQ(VXDatabase::managedObjectContextForKey("nothing"), nullptr);
}

TEST_F(VXDatabaseStack, StoreInDocumentsIsOpenedThere) {
  // The fixture's stack has to go first, because setting up over a registered stack keeps it and
  // would not look for the file in the documents directory.
  VXDatabase::reset();
  auto inDocuments = std::filesystem::path(documentsDirectory()) / "VXCoreDataUser.sqlite";
  std::ofstream(inDocuments).close();  // an empty file is an empty SQLite database
  ASSERT_TRUE(VXDatabase::setupDatabaseStackWithDatabaseClasses(VXDatabaseClassesUsed()));
  EXPECT_EQ(VXDatabase::persistentStoreCoordinatorForKey("VXCoreDataUser")->storePath(),
            inDocuments.string());
  // Reset deletes the store where it was opened, so the file outside the usual store folder goes
  // too.
  VXDatabase::reset();
  EXPECT_FALSE(std::filesystem::exists(inDocuments));
}

TEST_F(VXDatabaseStack, StoreThatCannotBeOpenedIsAnErrorAndStaysUntouched) {
  VXDatabase::reset();
  auto path = storeFolder() / "VXCoreDataSession.sqlite";
  // The reset above need not leave a folder behind, and the stream below would not create one. The
  // call does nothing if the folder exists.
  std::filesystem::create_directories(storeFolder());
  std::ofstream(path) << "this is not a database, and it is long enough to be read as a header";
  auto st = VXDatabase::setupDatabaseStackWithDatabaseClasses(VXDatabaseClassesUsed());
  EXPECT_FALSE(st);
  // Set up without a store, so that nothing opens another file for the model.
  auto coordinator = VXDatabase::persistentStoreCoordinatorForKey("VXCoreDataSession");
  ASSERT_NE(coordinator, nullptr);
  EXPECT_FALSE(coordinator->hasStore());
  // One model's failure makes the whole setup return an error, yet the other models are still set
  // up with their stores.
  EXPECT_TRUE(VXDatabase::persistentStoreCoordinatorForKey("VXCoreDataUser")->hasStore());
  auto found = TestSession::findAll();
  ASSERT_FALSE(found);
  // The finder passes on the very error that setup returned, so a caller that missed the setup
  // result still learns the cause.
  EXPECT_EQ(found.error(), st.error());
  EXPECT_EQ(TestSession::createObject(), nullptr);
  // The text written above is longer than ten bytes, so a file that had been truncated or replaced
  // by an empty one would fail here.
  EXPECT_GT(std::filesystem::file_size(path), 10u);
  std::filesystem::remove(path);
}

TEST_F(VXDatabaseStack, ContextsPerThread) {
  auto main = VXDatabaseContexts::contextForCurrentThread(sessionClass());
  ASSERT_TRUE(main);
  EXPECT_EQ(*main, VXDatabase::managedObjectContextForKey("VXCoreDataSession"));
  // Asking twice on the main thread gives the registered main context both times, not a child of
  // it.
  EXPECT_EQ(*VXDatabaseContexts::contextForCurrentThread(sessionClass()), *main);

  ManagedObjectContextPtr a1, a2, b, afterCleanUp;
  // Two requests on one thread must give one context, while the second thread below must get
  // another. The join before each comparison makes the plain pointers written by the thread
  // visible here.
  std::thread ta([&] {
    a1 = *VXDatabaseContexts::contextForCurrentThread(sessionClass());
    a2 = *VXDatabaseContexts::contextForCurrentThread(sessionClass());
    RunLoop::main().post([] {});
  });
  ta.join();
  std::thread tb([&] { b = *VXDatabaseContexts::contextForCurrentThread(sessionClass()); });
  tb.join();
  EXPECT_EQ(a1, a2);
  EXPECT_NE(a1, b);
  EXPECT_EQ(a1->parentContext(), *main);
  // The key is a fixed prefix followed by the model's name, VXCoreDataSession, and not by the
  // class name VXDatabaseSession. Classes that share a model therefore share the key.
  EXPECT_EQ(VXDatabaseContexts::managedObjectContextKeyForDatabaseClass(sessionClass()),
            "VXDatabase_NSManagedObjectContextForThreadKeyVXCoreDataSession");

  // After a clean-up (on the main thread) the same thread gets a fresh context.
  std::atomic<int> step{0};
  // The steps force the order: at 1 the worker holds its first context, then the main thread
  // cleans up, and at 2 the worker asks again. Without this hand-over the second request could
  // come before the clean-up and rightly return the old context.
  std::thread tc([&] {
    a1 = *VXDatabaseContexts::contextForCurrentThread(sessionClass());
    step = 1;
    while (step != 2)
      std::this_thread::yield();
    afterCleanUp = *VXDatabaseContexts::contextForCurrentThread(sessionClass());
  });
  while (step != 1)
    std::this_thread::yield();
  VXDatabase::cleanUp();
  step = 2;
  tc.join();
  EXPECT_NE(a1, afterCleanUp);
}

// One thread that runs the jobs given to it, as a pool's worker serves queue after queue. The
// main loop runs while a job does, so the main context can answer it.
class PoolThread {
 public:
  PoolThread() : thread_([this] { loop(); }) {}
  // Sets the flag under the mutex, so the change cannot fall between the worker's test of its
  // condition and its going to sleep, which would lose the wake-up and leave the join waiting.
  ~PoolThread() {
    {
      std::lock_guard lock(mutex_);
      quit_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  // Hands one job to the worker and returns when it has finished, turning the main loop meanwhile.
  // It has to be called on the main thread, and one call at a time, since there is a single slot
  // for a job.
  void run(std::function<void()> job) {
    std::atomic<bool> done{false};
    {
      std::lock_guard lock(mutex_);
      job_ = [&, job = std::move(job)] {
        job();
        // The flag is set before the empty block is posted, so when that block wakes the loop its
        // condition already holds.
        done = true;
        RunLoop::main().post([] {});  // wakes the waiting loop
      };
    }
    wake_.notify_all();
    RunLoop::main().runUntil([&] { return done.load(); }, 20);
    ASSERT_TRUE(done) << "the pool thread's job did not finish";
  }

 private:
  void loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
      // The condition is tested before sleeping, so a job stored before the worker gets here is
      // picked up although its notification has already passed. It also covers spurious wake-ups.
      wake_.wait(lock, [&] { return quit_ || job_; });
      // Quitting wins over a job still in the slot, which is then dropped.
      if (quit_)
        return;
      auto job = std::move(job_);
      // A moved-from function may still count as non-empty, so the slot is cleared explicitly. It
      // must happen before the job runs: run() can return as soon as the job sets its flag and
      // store the next job before this loop locks again, and clearing later would erase that one.
      job_ = nullptr;
      // The job runs unlocked, so a long job does not block whoever needs the mutex.
      lock.unlock();
      job();
      lock.lock();
    }
  }
  std::mutex mutex_;
  std::condition_variable wake_;
  std::function<void()> job_;
  bool quit_ = false;
  // Declared last because members are constructed in order of declaration: the thread starts in
  // the constructor and uses the mutex, the condition and the flag at once.
  std::thread thread_;
};

// A thread whose context was made for a stack after that stack's contexts were reset (a late
// block between a logout's clean-up and the stores closing) reads the next stack, not the closed
// store of the last one.
TEST_F(VXDatabaseStack, AThreadsContextOfAClosedStackIsNotUsedAgain) {
  // Both jobs below must run on the same thread, because the point is whether a context remembered
  // for that thread from the old stack is handed out again.
  PoolThread pool;
  ManagedObjectContextPtr late;
  {
    // The observer runs inside reset(), after the contexts were told to go but while the old stack
    // can still serve a request. The test for null keeps it to the first notification that yields
    // a context.
    auto token = NotificationCenter::defaultCenter().addObserver(
        kVXResetAllManagedObjectContexts, nullptr, [&](const Notification&) {
          if (!late)
            pool.run([&] { late = *VXDatabaseContexts::contextForCurrentThread(sessionClass()); });
        });
    VXDatabase::reset();
  }
  // Non-null shows that the notification really came during the reset and that the pool thread got
  // a context then. Otherwise the checks below would prove nothing.
  ASSERT_NE(late, nullptr);
  ASSERT_TRUE(VXDatabase::setupDatabaseStackWithDatabaseClasses(VXDatabaseClassesUsed()));
  auto session = TestSession::createObject();
  ASSERT_NE(session, nullptr);
  ASSERT_TRUE(session->save());

  ManagedObjectContextPtr now;
  std::optional<TestSession::Found> sessions;
  pool.run([&] {
    now = *VXDatabaseContexts::contextForCurrentThread(sessionClass());
    sessions = TestSession::findAll();
  });
  EXPECT_NE(now.get(), late.get());
  // Being different from the late context is not enough: the new one must also hang below the main
  // context of the new stack, so that its fetch reaches the session just saved.
  EXPECT_EQ(now->parentContext().get(),
            VXDatabase::managedObjectContextForKey("VXCoreDataSession").get());
  ASSERT_TRUE(sessions.has_value());
  ASSERT_TRUE(*sessions) << sessions->error().localizedDescription();
  EXPECT_EQ((*sessions)->size(), 1u);
}

// A clean-up on the main thread (a logout, an import) while a worker's context waits in a block
// for the main thread (a save into the main context does) finishes both.
TEST_F(VXDatabaseStack, CleanUpDoesNotWaitForAThreadContextThatWaitsForTheMainThread) {
  Watchdog watchdog("clean-up while a thread context waits for the main thread");
  std::atomic<bool> entered{false};
  bool ranOnMain = false;
  std::thread worker([&] {
    auto context = *VXDatabaseContexts::contextForCurrentThread(sessionClass());
    context->performBlockAndWait([&] {
      entered = true;
      // The worker now sits in its context's block until the main thread turns its loop, so that
      // context's queue stays occupied.
      DispatchQueue::main()->sync([&] { ranOnMain = true; });
    });
  });
  // Waits until the worker is inside the block, so the clean-up below surely meets an occupied
  // context. Spinning without turning the loop keeps the worker's block for the main thread from
  // running too early.
  while (!entered)
    std::this_thread::yield();
  // If this waited for the worker's context, the main thread would wait for the worker and the
  // worker for the main thread, and neither would go on. The watchdog covers that case.
  VXDatabase::cleanUp();
  // The plain bool needs no atomic, because the block that sets it and the condition that reads it
  // both run on the main thread.
  RunLoop::main().runUntil([&] { return ranOnMain; }, 30.0);
  worker.join();
  EXPECT_TRUE(ranOnMain);
}

// Code in a block of a thread's context works in that context, whichever thread runs the block;
// another model's class still gets its own context.
TEST_F(VXDatabaseStack, CodeInAContextsBlockWorksInThatContext) {
  ManagedObjectContextPtr threadContext, inBlock, otherModel;
  std::shared_ptr<TestSession> made;
  std::thread t([&] {
    threadContext = *VXDatabaseContexts::contextForCurrentThread(sessionClass());
    threadContext->performBlockAndWait([&] {
      inBlock = *VXDatabaseContexts::contextForCurrentThread(sessionClass());
      made = TestSession::createObject();
      // The workout class belongs to another model, so being inside a block of the session model's
      // context must not decide its context.
      otherModel = VXDatabaseWorkout::contextForCurrentThread();
    });
  });
  t.join();
  EXPECT_EQ(inBlock, threadContext);
  ASSERT_TRUE(made);
  EXPECT_EQ(made->managedObjectContext(), threadContext);
  ASSERT_TRUE(otherModel);
  EXPECT_NE(otherModel, threadContext);
  // The root context is no context of the model's code: its blocks get the thread's context.
  auto root = VXDatabase::rootManagedObjectContextForKey("VXCoreDataSession");
  ManagedObjectContextPtr inRoot;
  // The result must be a child of the main context. As the main context is itself a child of the
  // root, this rules out both of them.
  root->performBlockAndWait(
      [&] { inRoot = *VXDatabaseContexts::contextForCurrentThread(sessionClass()); });
  EXPECT_NE(inRoot, root);
  EXPECT_EQ(inRoot->parentContext(), VXDatabase::managedObjectContextForKey("VXCoreDataSession"));
}

TEST_F(VXDatabaseStack, ResetDeletesEveryStoreFileAndForgetsTheModels) {
  auto s = TestSession::createObject();
  s->setValue("duration", Value(5));
  ASSERT_TRUE(s->save());
  // Checks that a write-ahead log exists beside the store, so that the empty folder below shows
  // side files being deleted as well.
  ASSERT_TRUE(std::filesystem::exists(storeFolder() / "VXCoreDataSession.sqlite-wal"));
  VXDatabase::reset();
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(storeFolder()))
    left.push_back(e.path().filename().string());
  // The message is evaluated only when the check fails, so front() is not called on an empty
  // vector.
  EXPECT_TRUE(left.empty()) << left.front();
  // With the registry empty, a request for a context is an error that names the class, while
  // creating an object, which has no error to return, gives null.
  auto r = VXDatabaseContexts::contextForCurrentThread(sessionClass());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().localizedDescription(),
            "No main context for class VXDatabaseSession. Did you forget to add the class "
            "VXDatabaseSession when initializing the database?");
  EXPECT_EQ(TestSession::createObject(), nullptr);
}

TEST_F(VXDatabaseStack, ClosedStoresKeepTheirDataAndOpenAgain) {
  auto s = TestSession::createObject();
  s->setValue("duration", Value(5));
  ASSERT_TRUE(s->save());
  const std::string id = s->objectId();
  // Unlike reset(), closing keeps the files; the contexts are gone in both cases, as the failed
  // request below shows.
  VXDatabase::closeStores();
  EXPECT_TRUE(std::filesystem::exists(storeFolder() / "VXCoreDataSession.sqlite"));
  ASSERT_FALSE(VXDatabaseContexts::contextForCurrentThread(sessionClass()));
  // One class is enough here, because its model is the only one this test reads.
  ASSERT_TRUE(VXDatabase::setupDatabaseStackWithDatabaseClasses({&sessionClass()}));
  auto found = TestSession::findByObjectId(id);
  // The first half says that the lookup worked, the second that it found a record. A lookup can
  // succeed and still hold null.
  ASSERT_TRUE(found && *found);
  EXPECT_EQ((*found)->value("duration").intValue(), 5);
}

TEST_F(VXDatabaseStack, ObjectIdIsPermanentBeforeSaveAndSurvivesRestart) {
  auto s = TestSession::createObject();
  s->setValue("distance", Value(1234.5f));
  std::string id = s->objectId();
  // Core Data marks a temporary id with a "t" before its last part, so the absence of "/t" shows
  // that the id is already permanent, and it can be stored elsewhere before the record is saved.
  EXPECT_EQ(id.find("/t"), std::string::npos) << id;
  ASSERT_TRUE(s->save());
  EXPECT_EQ(s->objectId(), id);

  dropStack();
  ASSERT_TRUE(VXDatabase::setupDatabaseStackWithDatabaseClasses(VXDatabaseClassesUsed()));
  auto again = found(TestSession::findByObjectId(id));
  ASSERT_TRUE(again);
  EXPECT_FLOAT_EQ(again->floatValue("distance"), 1234.5f);
  // A string that is no id finds no record, just as an id of another model's store does below.
  EXPECT_EQ(found(TestSession::findByObjectId("garbage")), nullptr);
  auto other =
      *VXDatabaseContexts::contextForCurrentThread(*VXDatabaseClassNamed("VXDatabaseUser"));
  EXPECT_EQ(found(TestSession::findByObjectId(id, other)), nullptr);  // another model's store
}

TEST_F(VXDatabaseStack, SaveFromWorkerThreadReachesTheStoreAndTheMainContext) {
  std::string id;
  int notifications = 0;
  auto token = NotificationCenter::defaultCenter().addObserver(
      kVXDatabaseObjectDidSaveNotification, nullptr, [&](const Notification&) { ++notifications; });
  onWorker([&] {
    auto s = TestSession::createObject();
    s->setValue("duration", Value(777));
    id = s->objectId();
    EXPECT_TRUE(s->save());
  });
  // A single save posts a single notification, even though the change passes through several
  // contexts on its way to the file.
  EXPECT_EQ(notifications, 1);
  // A second stack over the same file sees the row.
  auto model = VXDatabase::managedObjectModelForDatabaseClass(sessionClass());
  // This coordinator shares nothing with the registered stack but the model and the file, so a row
  // it returns must have been written to disk and not just merged into the main context.
  auto coordinator = PersistentStoreCoordinator::create(model);
  ASSERT_TRUE(coordinator->addPersistentStore(
      StoreType::SQLite, (storeFolder() / "VXCoreDataSession.sqlite").string()));
  auto ctx = ManagedObjectContext::create(ConcurrencyType::MainQueue);
  ctx->setPersistentStoreCoordinator(coordinator);
  auto rows = ctx->executeFetchRequest(FetchRequest::withEntityName("VXCoreDataSession"));
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->size(), 1u);
  EXPECT_EQ((*rows)[0]->valueForKey("duration").intValue(), 777);
  EXPECT_EQ(found(TestSession::findByObjectId(id))->int32Value("duration"), 777);
}

// The main thread fills a private child of the main context and saves it, waiting: each wait
// reaches the main context, which the waiting main thread holds.
TEST_F(VXDatabaseStack, MainThreadSavesAPrivateChildOfTheMainContextAndWaits) {
  struct Case {
    const char* name;
    // A function rather than a ready context, so that each case makes its own within its turn of
    // the loop.
    std::function<ManagedObjectContextPtr()> context;
  };
  const Case cases[] = {
      {"a new context made on the main thread",
       [] { return ManagedObjectContextPtr(TestSession::createNewContext()); }},
      {"a worker thread's own context",
       [] {
         ManagedObjectContextPtr context;
         std::thread worker(
             [&] { context = *VXDatabaseContexts::contextForCurrentThread(sessionClass()); });
         // The thread has ended before its context is used, so the main thread works with a
         // context that was made for another, finished thread.
         worker.join();
         return context;
       }},
  };
  int duration = 100;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto context = c.context();
    ASSERT_TRUE(context);
    ASSERT_EQ(context->parentContext(),
              VXDatabase::managedObjectContextForKey("VXCoreDataSession"));
    std::string id;
    {
      // Scoped to the filling and saving, the part that could hang.
      kv::test::Watchdog watchdog(c.name);
      auto s = TestSession::createObjectInContext(context);
      ASSERT_TRUE(s);
      // The value differs for each case, 101 and then 102, so a row left by the first cannot pass
      // for the second.
      s->setValue("duration", Value(++duration));
      id = s->objectId();
      EXPECT_TRUE(s->save());
    }
    // No changes left in the root context means that the save did not stop halfway but went on to
    // the store.
    EXPECT_FALSE(VXDatabase::rootManagedObjectContextForKey("VXCoreDataSession")->hasChanges());
    auto stored = found(TestSession::findByObjectId(id));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->int32Value("duration"), duration);
  }
}

TEST_F(VXDatabaseStack, SaveWithoutChangesWritesNothingEvenWhenTheMainContextHasSome) {
  auto main = VXDatabase::managedObjectContextForKey("VXCoreDataSession");
  auto pending = TestSession::createObject();  // unsaved, in the main context
  // An empty optional means that the completion has not run, which has to be told apart from a
  // completion that ran with false.
  std::optional<bool> ok;
  std::optional<Error> err;
  int background = 0;
  auto token = NotificationCenter::defaultCenter().addObserver(
      kVXDatabaseObjectDidSaveInBackgroundNotification, nullptr,
      [&](const Notification&) { ++background; });
  onWorker([&] {
    auto ctx = *VXDatabaseContexts::contextForCurrentThread(sessionClass());
    auto idle = std::make_shared<TestSession>(sessionClass(), ManagedObjectPtr());
    // With nothing to save, the waiting form returns true, while the form with a completion
    // reports false and no error. Callers must not read that false as a failure.
    EXPECT_TRUE(VXDatabaseContexts::saveToPersistentStoreAndWait(ctx));
    VXDatabaseContexts::saveToPersistentStore(ctx, [&](bool o, std::optional<Error> e) {
      ok = o;
      err = e;
    });
  });
  RunLoop::main().runUntil([&] { return ok.has_value(); });
  EXPECT_EQ(ok, false);
  EXPECT_FALSE(err);
  // The pending object is still unsaved: saving a child without changes does not push out what its
  // parent happens to hold.
  EXPECT_TRUE(main->hasChanges());
  EXPECT_EQ(VXDatabase::rootManagedObjectContextForKey("VXCoreDataSession")->hasChanges(), false);

  // A record's background save posts its notification also when nothing was saved.
  auto saved = TestSession::createObject();
  // Saving first leaves the record without changes, so the background save below has nothing to
  // write.
  ASSERT_TRUE(saved->save());
  bool called = false;
  saved->saveInBackgroundWithCompletion([&](bool o, std::optional<Error>) {
    called = true;
    EXPECT_FALSE(o);
  });
  // Waits for the notification and not for the completion, so the check below also requires that
  // the completion has run by then.
  RunLoop::main().runUntil([&] { return background == 1; });
  EXPECT_TRUE(called);
}

TEST_F(VXDatabaseStack, BackgroundSaveWritesThroughEveryContext) {
  auto s = TestSession::createObject();
  s->setValue("duration", Value(42));
  std::optional<bool> ok;
  s->saveInBackgroundWithCompletion([&](bool o, std::optional<Error>) { ok = o; });
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return ok.has_value(); }));
  EXPECT_TRUE(*ok);
  EXPECT_FALSE(VXDatabase::rootManagedObjectContextForKey("VXCoreDataSession")->hasChanges());
}

TEST_F(VXDatabaseStack, FailedSaveIsReportedAndPostsNothing) {
  // A store whose entity has a mandatory attribute the object lacks.
  auto model = ManagedObjectModel::create("VXDatabaseFailingModel");
  // The mandatory attribute is left unset below, so validation refuses the save. The entity keeps
  // the name of the real one, which lets the registered class wrap its object.
  model->addEntity("VXCoreDataSensorHardwareInfo")
      .addAttribute({.name = "vendor", .type = AttributeType::String, .optional = false});
  ASSERT_TRUE(model->finalize());
  TempDir dir;
  auto coordinator = PersistentStoreCoordinator::create(model);
  ASSERT_TRUE(coordinator->addPersistentStore(StoreType::SQLite, (dir / "f.sqlite").string()));
  auto ctx = ManagedObjectContext::create(ConcurrencyType::MainQueue);
  ctx->setPersistentStoreCoordinator(coordinator);
  // The wrapper is built by hand around an object of the private context, since the class's own
  // factory functions would go to the registered stack.
  auto record =
      std::make_shared<VXDatabaseObject>(*VXDatabaseClassNamed("VXDatabaseSensorHardwareInfo"),
                                         ctx->insertNewObject("VXCoreDataSensorHardwareInfo"));
  int posted = 0;
  auto t1 = NotificationCenter::defaultCenter().addObserver(
      kVXDatabaseObjectDidSaveNotification, nullptr, [&](const Notification&) { ++posted; });
  auto t2 = NotificationCenter::defaultCenter().addObserver(
      kVXDatabaseObjectDidSaveInBackgroundNotification, nullptr,
      [&](const Notification&) { ++posted; });
  EXPECT_FALSE(record->save());
  std::optional<Error> error;
  bool done = false;
  record->saveInBackgroundWithCompletion([&](bool o, std::optional<Error> e) {
    EXPECT_FALSE(o);
    error = e;
    done = true;
  });
  RunLoop::main().runUntil([&] { return done; });
  // Lets anything still queued on the main loop run, so that a notification posted late would be
  // counted before the check for zero.
  RunLoop::main().runUntilIdle();
  EXPECT_TRUE(error);
  EXPECT_EQ(posted, 0);
}

TEST_F(VXDatabaseStack, ARecordSavedOnTheMainThreadIsOneInstanceForLaterFetches) {
  auto session = VXDatabaseSession::createObject();
  session->setDuration(10);
  ASSERT_TRUE(session->save());

  auto all = found(VXDatabaseSession::findAll());
  ASSERT_EQ(all.size(), 1u);
  // The wrappers may be different objects, but they must share one underlying managed object, and
  // that is what the next steps rely on.
  EXPECT_EQ(all[0]->coreDataObject(), session->coreDataObject());
  EXPECT_EQ(all[0]->objectId(), session->objectId());
  // Changes through either wrapper are changes of the one record; none is lost.
  all[0]->setDuration(20);
  session->setCalories(300);
  // Saving through one wrapper writes both changes, 20 set through the other and 300 set through
  // this one, because both went into the same managed object.
  ASSERT_TRUE(session->save());
  const std::string id = session->objectId();
  // Dropping the stack forces the values below to come from the file and not from objects in
  // memory.
  dropStack();
  ASSERT_TRUE(VXDatabase::setupDatabaseStackWithDatabaseClasses(VXDatabaseClassesUsed()));
  auto stored = found(VXDatabaseSession::findByObjectId(id));
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->duration(), 20);
  EXPECT_EQ(stored->calories(), 300);
  EXPECT_EQ(found(VXDatabaseSession::findAll()).size(), 1u);
}

TEST_F(VXDatabaseStack, FindersSeeObjectsMadeBeforeTheirClassWasFirstUsed) {
  // A fresh process, in which nothing has used the class yet when the object is made.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The threadsafe style starts the test program anew for this statement, so no earlier test has
  // touched the class there. The object is inserted by entity name, which leaves findAll() as the
  // first finder used. The exit code carries the result back, and _exit skips destructors and exit
  // handlers in the child.
  EXPECT_EXIT(
      {
        auto context = VXDatabaseStoryRunInfo::contextForCurrentThread();
        ManagedObjectPtr made = context->insertNewObject("VXDatabaseStoryRunInfo");
        auto all = VXDatabaseStoryRunInfo::findAll();
        ::_exit(all && all->size() == 1 && (*all)[0] == made ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(VXDatabaseStack, ADamagedStoreIsAnErrorAndIsLeftAsItIs) {
  auto session = VXDatabaseSession::createObject();
  session->setGlobalId(5);
  const std::string id = session->objectId();
  ASSERT_TRUE(session->save());
  ASSERT_TRUE(VXDatabaseWorkout::createObject()->save());
  // The stack must be gone before the setup below, which would otherwise keep the registered one
  // and not open the damaged files.
  dropStack();
  damageStore("VXCoreDataSession.sqlite");
  damageStore("VXDatabaseWorkout.sqlite");
  const std::string damaged = contentsOf(storeFolder() / "VXCoreDataSession.sqlite");

  EXPECT_FALSE(VXDatabase::setupDatabaseStackWithDatabaseClasses(VXDatabaseClassesUsed()));
  // Every lookup reports the failure: none of them may read as "there is no such record".
  EXPECT_FALSE(VXDatabaseSession::sessionWithGlobalId(5));
  EXPECT_FALSE(VXDatabaseSession::findByObjectId(id));
  EXPECT_FALSE(VXDatabaseSession::findAll());
  EXPECT_FALSE(VXDatabaseWorkout::findAll());
  EXPECT_FALSE(VXDatabaseWorkout::countOfEntities());
  EXPECT_FALSE(VXDatabaseWorkout::fetchAllByPredicate(std::nullopt, "name", true));
  EXPECT_EQ(VXDatabaseSession::createObject(), nullptr);
  // The other stores work, and the damaged file is as it was.
  EXPECT_TRUE(VXDatabaseLocationInfo::findAll());
  EXPECT_EQ(contentsOf(storeFolder() / "VXCoreDataSession.sqlite"), damaged);
  // No other file was opened for the two models (the workout model's later classes would name
  // one of their own).
  size_t stores = 0;
  for (const auto& e : std::filesystem::directory_iterator(storeFolder()))
    stores += e.path().extension() == ".sqlite";
  // One file per model, with the two damaged ones counted. A replacement opened under another name
  // would make it fourteen.
  EXPECT_EQ(stores, 13u);
}

TEST_F(VXDatabaseStack, AStoreThatFailsAfterOpeningIsAnErrorNotAnEmptyResult) {
  auto session = VXDatabaseSession::createObject();
  session->setGlobalId(6);
  const std::string id = session->objectId();
  ASSERT_TRUE(session->save());
  ASSERT_TRUE(VXDatabaseWorkout::createObject()->save());
  // Unlike the previous test, the stores opened well here and fail afterwards. Objects left in a
  // context could answer a lookup and hide that.
  VXDatabase::cleanUp();  // nothing loaded any more: lookups must read the store
  // These are model keys, not file names: the workout model's store file is called
  // VXDatabaseWorkout.
  for (const char* model : {"VXCoreDataSession", "VXCoreDataWorkout"})
    VXDatabase::persistentStoreCoordinatorForKey(model)->removePersistentStore();

  EXPECT_FALSE(VXDatabaseSession::findByObjectId(id));
  EXPECT_FALSE(VXDatabaseSession::sessionWithGlobalId(6));
  EXPECT_FALSE(VXDatabaseSession::findAll());
  EXPECT_FALSE(VXDatabaseWorkout::findAll());
  EXPECT_FALSE(VXDatabaseWorkout::countOfEntitiesWithPredicate(std::nullopt));
  // On a worker the lookup goes through a child context, and the error has to come back through it
  // instead of turning into "not found".
  onWorker([&] { EXPECT_FALSE(VXDatabaseSession::findByObjectId(id)); });
}

TEST_F(VXDatabaseStack, ABoundRecordFollowsItsParentOnlyNotALaterObjectAtItsAddress) {
  // This record belongs to another model than the session and has its own store file, so saving a
  // session does not write it by itself. It takes the binding below.
  auto child = VXDatabaseAdditionalSessionInfo::createObject();
  const void* parentAddress = nullptr;
  {
    auto parent = VXDatabaseSession::createObject();
    child->saveAlongSideDatabaseObject(parent.get());
    // Kept as a pointer to the Object base, because that is the identity notifications are posted
    // with below. After the block it serves as a bare address and is not dereferenced.
    parentAddress = static_cast<const Object*>(parent.get());
    child->setNote("bound");
    ASSERT_TRUE(parent->save());
    EXPECT_FALSE(child->coreDataObject()->hasChanges());  // saved along with its parent
  }
  // Whatever lives at the old address now is not the parent.
  child->setNote("changed");
  // Imitates a new object at the old address saving itself. If the child still listened for that
  // address it would be saved, and its changes would be gone below.
  NotificationCenter::defaultCenter().post(kVXDatabaseObjectDidSaveNotification, parentAddress);
  NotificationCenter::defaultCenter().post(kVXDatabaseObjectDidSaveInBackgroundNotification,
                                           parentAddress);
  RunLoop::main().runUntilIdle();
  EXPECT_TRUE(child->coreDataObject()->hasChanges());

  // Unbinding ends the following; binding again follows the new parent only.
  auto first = VXDatabaseSession::createObject();
  auto second = VXDatabaseSession::createObject();
  child->saveAlongSideDatabaseObject(first.get());
  // Binding again replaces the first parent, so the save of the first leaves the child's changes
  // alone and the save of the second writes them.
  child->saveAlongSideDatabaseObject(second.get());
  ASSERT_TRUE(first->save());
  EXPECT_TRUE(child->coreDataObject()->hasChanges());
  ASSERT_TRUE(second->save());
  EXPECT_FALSE(child->coreDataObject()->hasChanges());
}

TEST_F(VXDatabaseStack, ChildListAndIdentifiersAreReadOnTheContextQueueWhileSavesMerge) {
  auto session = VXDatabaseSession::createObject();
  ASSERT_TRUE(session->childObjects());  // stored, so the worker only reads it
  ASSERT_TRUE(session->save());
  const std::string id = session->objectId();
  constexpr int kChildren = 40;
  std::atomic<bool> started{false}, saved{false}, done{false};
  size_t seen = 0;
  // Counts the listed children of one class. A failed read, an empty list and a list without that
  // class all give 0, so the final comparison with 40 fails for each of them.
  auto listed = [](VXDatabaseSession& s) -> size_t {
    auto children = s.childObjects();
    return children && children->count("VXDatabaseLocationInfo")
               ? children->at("VXDatabaseLocationInfo").asArray().size()
               : 0;
  };
  std::thread worker([&] {
    auto mine = found(VXDatabaseSession::findByObjectId(id));
    if (mine) {
      (void)mine->duration();  // loaded before the main thread starts changing it
      started = true;
      RunLoop::main().post([] {});
      // Saves of the main context merge into this thread's context on its queue meanwhile.
      while (!saved) {
        // Twenty reads per look at the flag keep the context's queue busy, so that merges from the
        // main thread fall between and beside them.
        for (int i = 0; i < 20; ++i)
          (void)listed(*mine);
        EXPECT_EQ(mine->objectId(), id);
      }
      // Queued after every merge, so it sees them all.
      seen = listed(*mine);
    }
    // Set again for the case that the record was not found, so the main thread does not sit out
    // its limit waiting for a start that will not come.
    started = true;
    done = true;
    RunLoop::main().post([] {});
  });
  // The worker's first fetch reads through the main context, on the main queue.
  RunLoop::main().runUntil([&] { return started.load(); }, 20);
  // Each round adds one child, saves and then lets the loop run, so the worker's context receives
  // a series of merges and not one large one.
  for (int i = 0; i < kChildren; ++i) {
    session->addChildObjectWithObjectId("x-child://" + std::to_string(i), "VXDatabaseLocationInfo");
    ASSERT_TRUE(session->save());
    RunLoop::main().runUntilIdle();
  }
  saved = true;
  // Turns the loop before joining, because the worker's last reads may still need the main queue;
  // joining at once would leave them unanswered.
  RunLoop::main().runUntil([&] { return done.load(); }, 20);
  worker.join();
  // The join has ended the worker, so the plain counter can be read here. All 40 children must
  // show, which means that no merge was lost.
  EXPECT_EQ(seen, static_cast<size_t>(kChildren));
}

}  // namespace
}  // namespace kv::test
