/*
 * Checks the building blocks under the stored records: thinning a list, a weak box, the
 * dictionary-backed proxy and the reset notification, each without a database. The later tests use
 * the database fixture and go through real stores, covering wrapper equality, predicate
 * translation, transient and deep copies, cascading deletes and block order. Work queued on the
 * main queue runs only when a test drives the run loop, so the expectations before and after that
 * call differ on purpose.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/clock.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "src/database/core/vx_managed_object.h"
#include "src/database/core/vx_objects_from_range_helper.h"
#include "src/database/core/vx_weak_pointer_object.h"
#include "src/database/objects/vx_database_session_records.h"
#include "tests/src/database/database_fixture.h"

namespace kv::test {
namespace {

using namespace platform;
using namespace platform::coredata;

// Thinning steps backwards from the last object, so the newest end of the list always survives.
// With 10 rows, start 2 and max 3, eight rows remain, the step is 8 / 3 rounded up to 3, and 9, 6
// and 3 are kept. Stepping forwards from 2 would give 2, 5, 8 instead.
TEST(VXObjectsFromRangeHelper, ThinsFromTheLastObject) {
  // Row values equal their indexes, so the expected lists can be read as the positions that were
  // kept.
  auto rows = [](int n) {
    std::vector<int> v(n);
    std::iota(v.begin(), v.end(), 0);
    return v;
  };
  struct Case {
    int n;
    std::int64_t start;
    std::uint64_t max;
    // No value means the request was refused: an empty list, a start that is negative or at the
    // end, a max of zero, or a max of 2^31. A max above the row count is not refused and returns
    // every row.
    std::optional<std::vector<int>> expected;
  };
  const Case cases[] = {
      {25, 0, 10, std::vector<int>{0, 3, 6, 9, 12, 15, 18, 21, 24}},
      {10, 0, 4, std::vector<int>{0, 3, 6, 9}},
      {10, 2, 3, std::vector<int>{3, 6, 9}},
      {10, 0, 20, rows(10)},
      {10, 10, 4, std::nullopt},
      {10, 0, 0, std::nullopt},
      {10, -1, 4, std::nullopt},
      {0, 0, 4, std::nullopt},
      {10, 0, std::uint64_t{1} << 31, std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(VXObjectsFromRangeHelper::arrayOfObjectsInOrderedSet(rows(c.n), c.start, c.max),
              c.expected)
        << c.n << " " << c.start << " " << c.max;
}

TEST(VXWeakPointerObject, ForgetsAReleasedObject) {
  auto object = std::make_shared<Object>();
  auto box = VXWeakPointerObject::objectWithWeakObject(object);
  EXPECT_EQ(box->weakObject(), object);
  // The test held the only strong reference, so the box must not have kept the object alive.
  object.reset();
  EXPECT_EQ(box->weakObject(), nullptr);
}

TEST(NSDictionaryProxy, ForwardsSettersAndGetters) {
  NSDictionaryProxy proxy;
  // The key is the setter name without "set" and the colon, with its first letter lowered.
  EXPECT_EQ(NSDictionaryProxy::keyForSetter("setSportType:"), "sportType");
  proxy.forwardMessage("setNote:", Value("hello"));
  EXPECT_EQ(proxy.forwardMessage("note").asString(), "hello");
  proxy.forwardMessage("setNote:");  // no argument forgets the key
  EXPECT_TRUE(proxy.forwardMessage("note").isNull());
  proxy.setValueForKey("a", Value(1));
  // The copy has its own storage: writing 2 into it leaves the 1 in the source.
  auto copy = proxy.copy();
  copy->setValueForKey("a", Value(2));
  EXPECT_EQ(proxy.valueForKey("a").intValue(), 1);
}

// The proxy stands in where a stored object is expected, so saving and deleting report success,
// the id is empty and the values stay as they were.
TEST(NSDictionaryProxy, AnswersTheStoredObjectCallsWithoutStoringAnything) {
  auto proxy = std::make_shared<NSDictionaryProxy>();
  proxy->setValueForKey("note", Value("kept"));
  std::vector<std::string> ran;
  bool onMain = true;
  proxy->performBlock([&] {
    ran.push_back("block");
    onMain = onMain && isMainThread();
  });
  proxy->performBlockWithCompletion([&] { ran.push_back("second"); },
                                    [&] { ran.push_back("completion"); });
  // A null completion is accepted; the block still runs in its turn.
  proxy->performBlockWithCompletion([&] { ran.push_back("alone"); }, nullptr);
  std::optional<bool> success;
  // Starts as true so that the check below passes only if the callback really ran and brought no
  // error.
  bool error = true;
  proxy->saveInBackgroundWithCompletion([&](bool ok, std::optional<Error> e) {
    success = ok;
    error = e.has_value();
    ran.push_back("saved");
  });
  // Runs inside the call and so overtakes the blocks queued before it.
  proxy->performBlockAndWait([&] { ran.push_back("now"); });
  EXPECT_EQ(ran, (std::vector<std::string>{"now"}));  // the others wait for the main queue
  RunLoop::main().runUntilIdle();
  EXPECT_EQ(ran,
            (std::vector<std::string>{"now", "block", "second", "completion", "alone", "saved"}));
  EXPECT_TRUE(onMain);
  EXPECT_EQ(success, true);
  EXPECT_FALSE(error);

  EXPECT_TRUE(proxy->save());
  EXPECT_TRUE(proxy->deleteObject());
  EXPECT_EQ(proxy->valueForKey("note").asString(), "kept");
  EXPECT_TRUE(proxy->objectId().empty());
  EXPECT_EQ(proxy->persistentObject(), nullptr);
  for (const auto& copy : {proxy->copyObject(), proxy->transientCopy()}) {
    ASSERT_NE(copy, proxy);
    copy->setValueForKey("note", Value("changed"));
    EXPECT_EQ(proxy->valueForKey("note").asString(), "kept");
  }
}

TEST(VXManagedObjectContext, RegisteringTwiceObservesOnceAndKeepsTheSecondBlock) {
  auto ctx = VXManagedObjectContext::create(ConcurrencyType::PrivateQueue);
  int first = 0, second = 0;
  ctx->registerForResetWithResetBlock([&] { ++first; });
  ctx->registerForResetWithResetBlock([&] { ++second; });
  // One post must raise the second counter by exactly one. A count of 2 would mean that the second
  // registration had added another observer instead of replacing the block.
  NotificationCenter::defaultCenter().post(kVXResetAllManagedObjectContexts, nullptr, Value());
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
}

using VXDatabaseObjects = DatabaseTest;

// Equality compares the managed object behind the wrapper, not the record's id. Two wrappers of
// one instance are equal, while the same record loaded on a worker thread is another instance and
// is not.
TEST_F(VXDatabaseObjects, WrapperEqualityFollowsTheStoredInstance) {
  auto s = VXDatabaseSession::createObject();
  auto same = VXDatabaseSession::databaseObjectWithCoreDataObject(s->coreDataObject());
  EXPECT_TRUE(s->isEqual(*same));
  // The worker looks the record up through its own context, so it must be in the store first.
  ASSERT_TRUE(s->save());
  std::shared_ptr<VXDatabaseSession> elsewhere;
  onWorker([&] { elsewhere = found(VXDatabaseSession::findByObjectId(s->objectId())); });
  ASSERT_TRUE(elsewhere);
  EXPECT_FALSE(s->isEqual(*elsewhere));
  // A wrapper around no object answers with zero and empty values instead of failing.
  auto none = VXDatabaseSession::databaseObjectWithCoreDataObject(nullptr);
  EXPECT_EQ(none->duration(), 0);
  EXPECT_TRUE(none->objectId().empty());
}

// The public name temperature differs from the stored attribute name, so key paths in a predicate
// have to be translated. The note holds the same word as a value, and the row is found only if
// that value is left alone.
TEST_F(VXDatabaseObjects, PredicatesAreTranslatedByKeyPathNotByText) {
  auto info = VXDatabaseAdditionalSessionInfo::createObject();
  info->setTemperature(Value(21.5));
  info->setNote("temperature");
  ASSERT_TRUE(info->save());
  auto p = Predicate::parse("temperature > 20 AND note == %@", {Value("temperature")});
  ASSERT_TRUE(p);
  EXPECT_EQ(found(VXDatabaseAdditionalSessionInfo::findAllByPredicate(*p)).size(), 1u);
  // Sort keys go through the same translation as predicate keys.
  auto sorted =
      found(VXDatabaseAdditionalSessionInfo::findAllSortedByProperty("temperature", true));
  EXPECT_EQ(sorted.size(), 1u);
}

TEST_F(VXDatabaseObjects, TransientCopyCarriesOnlyMappedProperties) {
  auto s = VXDatabaseSession::createObject();
  s->setDuration(1000);
  s->setSportType(3);
  s->setCalories(500);
  s->setShouldReUpload(true);
  // Duration and the upload flag are carried over; sport type and calories are not, and read as 0
  // in the copy although the source holds 3 and 500.
  auto t = s->transientCopy();
  ASSERT_TRUE(t->isTransient());
  EXPECT_EQ(t->duration(), 1000);
  EXPECT_TRUE(t->shouldReUpload());
  EXPECT_EQ(t->sportType(), 0);
  EXPECT_EQ(t->calories(), 0);
  EXPECT_TRUE(t->save());  // does nothing
  EXPECT_TRUE(t->objectId().empty());
}

TEST_F(VXDatabaseObjects, DeletingTheSessionDeletesItsChildrenAndItsAdditionalInfo) {
  auto s = VXDatabaseSession::createObject();
  auto live = s->liveTrackingInfo();
  auto extra = s->additionInfo();
  ASSERT_TRUE(live && extra);
  EXPECT_EQ(s->liveTrackingInfo(), live);  // cached
  // The child refers to its session by a stored id.
  EXPECT_EQ(live->sessionObjectId(), s->objectId());
  live->setNumberOfCheers(Value(4));
  ASSERT_TRUE(s->save());  // saves the bound infos as well
  // The ids are copied while the records still exist, to look for them after the delete.
  std::string liveId = live->objectId(), extraId = extra->objectId();
  // The result maps a class name to an array of the ids of that class.
  auto children = s->childObjects();
  ASSERT_TRUE(children);
  EXPECT_EQ((*children)["VXDatabaseLiveTrackingInfo"].asArray().size(), 1u);
  EXPECT_FALSE(children->count("VXDatabaseAdditionalSessionInfo"));
  ASSERT_TRUE(s->deleteObject());
  EXPECT_EQ(found(VXDatabaseLiveTrackingInfo::findByObjectId(liveId)), nullptr);
  // Not listed, but nothing but the session reaches it.
  EXPECT_EQ(found(VXDatabaseAdditionalSessionInfo::findByObjectId(extraId)), nullptr);
  EXPECT_EQ(found(VXDatabaseSession::findByObjectId(s->objectId())), nullptr);
}

// Pause is end minus start minus duration, never below zero: 601000 - 1000 - 540000 gives 60000,
// while a duration of 700000 would give -100000 and yields 0. An end of zero means the session is
// running, and the current time takes its place.
TEST_F(VXDatabaseObjects, SessionPauseAndMarks) {
  ScopedVirtualClock clock;
  // The clock counts in seconds and the session in milliseconds, so 2000.0 appears below as
  // 2000000.
  clock.clock().setWallTime(2000.0);
  auto s = VXDatabaseSession::createObject();
  s->setStartUnixTimestamp(1000);
  s->setEndUnixTimestamp(601000);
  s->setDuration(540000);
  EXPECT_EQ(s->pause(), 60000);
  s->setDuration(700000);
  EXPECT_EQ(s->pause(), 0);
  s->setEndUnixTimestamp(0);  // running: now is 2,000,000 ms
  s->setDuration(1000);
  EXPECT_EQ(s->pause(), 2000000 - 1000 - 1000);

  EXPECT_FALSE(s->isMarkedAsDeleted());
  s->markAsDeleted();
  EXPECT_TRUE(s->isMarkedAsDeleted());
  // Marking as deleted also moves the update time to the current time.
  EXPECT_EQ(s->updatedUnixTimestamp(), 2000000);
  EXPECT_FALSE(s->isUploadedToServer());
  s->setManuallyEntered(true);
  EXPECT_NE(s->description().find("Manual: yes"), std::string::npos);
  s->setGlobalId(77);
  ASSERT_TRUE(s->save());
  EXPECT_NE(found(VXDatabaseSession::sessionWithGlobalId(77)), nullptr);
  EXPECT_EQ(found(VXDatabaseSession::sessionWithGlobalId(78)), nullptr);
}

// The delete rule decides what a deep copy takes along: cascaded workout items are duplicated,
// while the plan linked by a nullify rule is left out of the copy.
TEST_F(VXDatabaseObjects, DeepCopyCopiesCascadedRelationshipsOnly) {
  auto w = VXDatabaseWorkout::createObject();
  ASSERT_TRUE(w);
  auto ctx = w->managedObjectContext();
  for (int i = 0; i < 3; ++i)
    w->addObject("workoutItems", ctx->insertNewObject("VXDatabaseWorkoutItem"));
  auto plan = ctx->insertNewObject("VXDatabaseTrainingPlanWorkout");
  ASSERT_TRUE(w->setObject("trainingPlanWorkout", plan));  // nullify rule
  auto deep = w->deepCopyObject();
  ASSERT_TRUE(deep);
  EXPECT_EQ(deep->countForKey("workoutItems"), 3u);
  EXPECT_EQ(w->countForKey("workoutItems"), 3u);
  // The copy must own new items; sharing or moving them would change what the source holds.
  EXPECT_NE(deep->objectsForKey("workoutItems")[0], w->objectsForKey("workoutItems")[0]);
  EXPECT_EQ(deep->objectForKey("trainingPlanWorkout"), nullptr);
  EXPECT_EQ(w->transientCopy(), nullptr);
  ASSERT_TRUE(w->save());
  // The source and its deep copy share a context, so saving the source stored both.
  EXPECT_EQ(found(VXDatabaseWorkout::countOfEntities()), 2u);
  auto frc = found(VXDatabaseWorkout::fetchAllByPredicate(std::nullopt, "name", true));
  ASSERT_TRUE(frc);
  EXPECT_EQ(frc->fetchedObjects().size(), 2u);
  auto userPlans = *Predicate::parse("TRUEPREDICATE");
  EXPECT_EQ(
      found(VXDatabaseWorkout::findAllWithoutSubEntitiesByPredicate(userPlans, "", true)).size(),
      2u);
}

TEST_F(VXDatabaseObjects, ManagedObjectBlockThenCompletionOnItsContextQueue) {
  auto w = VXDatabaseWorkout::createObject();
  ASSERT_TRUE(w);
  std::vector<std::string> ran;
  bool completionOnMain = false;
  w->performBlockWithCompletion(
      [&] {
        w->setValue("name", Value("Intervals"));
        ran.push_back("block");
      },
      [&] {
        ran.push_back("completion");
        completionOnMain = isMainThread();
      });
  EXPECT_TRUE(ran.empty());  // asynchronous
  RunLoop::main().runUntil([&] { return ran.size() == 2; });
  EXPECT_EQ(ran, (std::vector<std::string>{"block", "completion"}));
  EXPECT_TRUE(completionOnMain);  // the main context's queue
  // The completion follows the block even when the block changes nothing.
  int blocks = 0;
  w->performBlockWithCompletion([&] { ++blocks; }, {});
  RunLoop::main().runUntilIdle();
  EXPECT_EQ(blocks, 1);

  // A worker's context runs both on its own queue, never on the main thread.
  onWorker([&] {
    auto mine = VXDatabaseWorkout::createObject();
    ASSERT_TRUE(mine);
    std::mutex m;
    std::condition_variable cv;
    // Both flags start with the wrong answer, so only the completion can make the checks pass.
    bool done = false, onQueue = false, onMain = true;
    auto queue = mine->managedObjectContext()->queue();
    mine->performBlockWithCompletion({}, [&] {
      // The completion runs on another thread than the check, so the mutex guards the flags.
      std::lock_guard lock(m);
      onMain = isMainThread();
      onQueue = queue->isCurrent();
      done = true;
      cv.notify_all();
    });
    std::unique_lock lock(m);
    // The predicate covers a completion that finished before the wait began, when the notification
    // is already gone.
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return done; }));
    EXPECT_FALSE(onMain);
    EXPECT_TRUE(onQueue);
  });
}

}  // namespace
}  // namespace kv::test
