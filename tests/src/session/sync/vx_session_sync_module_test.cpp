/*
 * Drives the session sync module against a fake server and checks the requests it sends, the
 * delegate calls it makes and what ends up in the database. A sync runs in passes: each sends
 * local uploads and deletions, applies the returned page and goes on until nothing is left, then
 * stores the new position. Much of the work happens on the module's own queue while the main
 * thread runs its loop, so tests that need an exact moment block the server or the queue with a
 * gate. The recurring rule is that a cancelled or failed sync keeps applied pages but not the
 * position.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <set>
#include <string>
#include <vector>

#include "platform/foundation/application.h"
#include "platform/foundation/json.h"
#include "src/session/vx_session_upload_conversion.h"
#include "tests/src/session/sync_fixture.h"
#include "tests/support/gate.h"

namespace kv::test {
namespace {

// Uploads and deletions travel in the same array; an entry with a start time is an upload.
size_t uploadCount(const platform::Value& body) {
  size_t n = 0;
  for (const auto& upload : body["uploadSessions"].asArray())
    if (upload.contains("startTime"))
      ++n;
  return n;
}
// What is left over is a deletion. With 22 entries of which 10 have a start time, this gives 12.
size_t deleteCount(const platform::Value& body) {
  return body["uploadSessions"].count() - uploadCount(body);
}
// Searching backwards from position 0 can match only at the start, so this counts the calls that
// begin with the prefix.
size_t countOf(const std::vector<std::string>& calls, const std::string& prefix) {
  return static_cast<size_t>(std::count_if(calls.begin(), calls.end(),
                                           [&](const auto& c) { return c.rfind(prefix, 0) == 0; }));
}

// The page size limits uploads but not deletions: 25 sessions go up as 10, 10 and 5, while the 12
// deletions all travel with the first pass, which thus holds 22 entries.
TEST_F(SessionSyncTest, UploadsInPassesOfThePageSizeWithAllDeletionsFirst) {
  sync->setSyncPageSize(10);
  for (int i = 0; i < 25; ++i)
    storedSession(1400000000000 + i * 10000000LL);
  std::vector<std::string> deleted;
  for (int i = 0; i < 12; ++i) {
    // Ids 100 to 111 make these sessions known to the server, unlike the 25 above, which have no
    // server id yet.
    auto s = storedSession(1300000000000 + i * 10000000LL, 100 + i);
    s->markAsDeleted();
    ASSERT_TRUE(s->save());
    deleted.push_back(s->objectId());
  }
  ASSERT_TRUE(runSync());
  EXPECT_FALSE(delegate->offMainThread);

  const auto bodies = fake.bodies();
  ASSERT_EQ(bodies.size(), 3u);
  EXPECT_EQ(uploadCount(bodies[0]), 10u);
  EXPECT_EQ(deleteCount(bodies[0]), 12u);
  EXPECT_EQ(uploadCount(bodies[1]), 10u);
  EXPECT_EQ(deleteCount(bodies[1]), 0u);
  EXPECT_EQ(uploadCount(bodies[2]), 5u);
  // The first sync asks from 0 without traces; later passes from the stored position.
  EXPECT_EQ(bodies[0]["syncedUntil"].stringValue(), "0");
  EXPECT_FALSE(bodies[0].contains("includeGpsTrace"));
  // Requests carry milliseconds, while the stored date checked at the end of this test is in
  // seconds.
  EXPECT_EQ(bodies[1]["syncedUntil"].stringValue(), "1600000000000");
  EXPECT_EQ(bodies[0]["perPage"].stringValue(), "10");

  const auto calls = delegate->take();
  EXPECT_EQ(calls.front(), "begin");
  EXPECT_EQ(calls.back(), "finished");
  EXPECT_EQ(countOf(calls, "uploaded "), 25u);
  EXPECT_EQ(countOf(calls, "willDelete "), 12u);
  EXPECT_EQ(countOf(calls, "didDelete "), 12u);
  EXPECT_EQ(countOf(calls, "page"), 3u);
  for (const auto& id : deleted)
    EXPECT_FALSE(reload(id)) << id;
  EXPECT_TRUE(localFinishedSessions(*user).empty());
  EXPECT_EQ(user->sessionInfo()->sessions().size(), 25u);
  // A set drops duplicates, so a size of 25 proves that no two sessions got the same server id; 0
  // would mean one is still local only.
  std::set<std::int64_t> ids;
  for (const auto& s : user->sessionInfo()->sessions())
    ids.insert(s->globalId());
  EXPECT_EQ(ids.size(), 25u);
  EXPECT_FALSE(ids.count(0));
  EXPECT_EQ(user->sessionInfo()->lastServerSyncDate()->timeIntervalSince1970(), 1600000000.0);
  EXPECT_TRUE(sync->lastLocalSyncDate());
}

TEST_F(SessionSyncTest, TracesOptionAndDefaultPosition) {
  sync->setIncludeTraces(true);
  // The default position is used because nothing was synced before. The half second must survive
  // the conversion: 1500000000.5 s becomes 1500000000500 ms.
  sync->setDefaultMaxSyncDate(platform::Date(1500000000.5));
  ASSERT_TRUE(runSync());
  const auto body = fake.bodies().at(0);
  EXPECT_EQ(body["syncedUntil"].stringValue(), "1500000000500");
  for (const char* key :
       {"includeGpsTrace", "includeHeartRateTrace", "includeSpeedTrace", "includeElevationTrace"})
    EXPECT_TRUE(body.contains(key)) << key;
  EXPECT_FALSE(body.contains("includeCadenceTrace"));
  // With nothing to send the key is left out instead of holding an empty array.
  EXPECT_FALSE(body.contains("uploadSessions"));
  EXPECT_EQ(delegate->take(), (std::vector<std::string>{"begin", "page", "finished"}));
}

// One row of the table below: the local session before the sync, the single entry the server
// returns, and the calls and database state that must follow.
struct EntryCase {
  const char* name;
  // 0 is a local session the server has not numbered yet; a positive value is one it already
  // knows.
  std::int64_t localServerId;  // -1: no local session
  bool localDeleted;
  // Whether the entry carries the local id back. Without it only the server id can lead to the
  // local session.
  bool echoIdentifier;
  const char* entry;  // JSON of the page entry without id and clientId
  // 0 gives an entry without a usable server id, which cannot be stored as a new session.
  std::int64_t entryId;
  // Puts the entry under "invalidSessions", the server's list of refused uploads, instead of
  // "sessions".
  bool asInvalid;
  std::vector<std::string> calls;  // "<call> local" or "<call> new"
  const char* effect;              // "gone", "invalid", "server id", "duration", "none", "stored"
};

TEST_F(SessionSyncTest, PageEntriesGiveTheirOutcome) {
  const std::vector<EntryCase> cases = {
      {"new upload",
       0,
       false,
       true,
       R"({"duration":3000000})",
       501,
       false,
       {"uploaded local"},
       "server id"},
      {"changed on the server",
       502,
       false,
       true,
       R"({"duration":1234})",
       502,
       false,
       {"updated local"},
       "duration"},
      {"known by server id only",
       503,
       false,
       false,
       R"({"duration":1234})",
       503,
       false,
       {"updated local"},
       "duration"},
      {"refused", 0, false, true, R"({})", 0, true, {"invalid local"}, "invalid"},
      {"deleted elsewhere",
       505,
       false,
       false,
       R"({"deletedAt":99})",
       505,
       false,
       {"willDelete local", "didDelete local"},
       "gone"},
      {"local deletion confirmed",
       506,
       true,
       false,
       R"({"deletedAt":99})",
       506,
       false,
       {"willDelete local", "didDelete local"},
       "gone"},
      {"new from another device",
       -1,
       false,
       false,
       R"({"startTime":1,"endTime":2})",
       507,
       false,
       {"updated new"},
       "stored"},
      {"deleted, unknown here", -1, false, false, R"({"deletedAt":99})", 508, false, {}, "none"},
      {"refused, unknown here", -1, false, false, R"({})", 509, true, {}, "none"},
      {"no server id, unknown here", -1, false, false, R"({"startTime":1})", 0, false, {}, "none"},
      {"mistyped fields",
       -1,
       false,
       false,
       R"({"startTime":"x","duration":[1],"extData":7})",
       510,
       false,
       {"updated new"},
       "stored"},
  };
  // All cases run on the same user and store, and sessions of earlier cases stay there. Each case
  // therefore uses a server id of its own and compares against a count taken just before its sync.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::shared_ptr<VXDatabaseSession> local;
    std::string localId;
    if (c.localServerId >= 0) {
      local = storedSession(1400000000000, c.localServerId);
      // An update timestamp of 0 marks a known session as having no local change, so the server's
      // values may replace the local ones.
      if (c.localDeleted)
        local->markAsDeleted();
      else if (c.localServerId > 0)
        local->setUpdatedUnixTimestamp(0);
      ASSERT_TRUE(local->save());
      localId = local->objectId();
    }
    // Taken after the local session is saved, so it is included, even when it is marked as
    // deleted. A removal must then lower the count by exactly one.
    const size_t before = user->sessionInfo()->sessions().size();
    auto entry = platform::JSONSerialization::JSONObjectWithData(std::string(c.entry)).value();
    entry.set("id", c.entryId);
    if (c.echoIdentifier)
      entry.set("clientId", localId);
    fake.setAnswer([&](const platform::Value&) {
      platform::Value page = platform::Dictionary();
      page.set(c.asInvalid ? "invalidSessions" : "sessions", platform::Array{entry});
      page.set("syncedUntil", 1600000000000);
      return Reply::jsonValue(page);
    });
    ASSERT_TRUE(runSync());
    auto calls = delegate->take();
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls.front(), "begin");
    EXPECT_EQ(calls.back(), "finished");
    // Cuts off "begin" in front and "page" and "finished" at the end. An entry without any effect
    // leaves exactly those three calls and an empty middle.
    std::vector<std::string> middle(calls.begin() + 1, calls.end() - 2);
    std::vector<std::string> expected;
    std::string newId;
    for (auto call : c.calls) {
      // Only the word "local", five characters, is replaced and the space stays: "uploaded local"
      // becomes "uploaded " plus the local id.
      if (call.ends_with(" local")) {
        call = call.substr(0, call.size() - 5) + localId;
      } else {
        // The id of a newly stored session cannot be known beforehand, so it is read from the
        // actual call at the same position. The comparison below then tests only the verb; the id
        // is proved by loading the session with it.
        const auto space = middle.at(expected.size()).find(' ');
        newId = middle.at(expected.size()).substr(space + 1);
        call = call.substr(0, call.size() - 3) + newId;
      }
      expected.push_back(call);
    }
    EXPECT_EQ(middle, expected);
    const std::string effect = c.effect;
    if (effect == "gone") {
      EXPECT_FALSE(reload(localId));
      EXPECT_EQ(user->sessionInfo()->sessions().size(), before - 1);
    } else if (effect == "invalid") {
      EXPECT_TRUE(reload(localId)->invalid());
    } else if (effect == "server id") {
      EXPECT_EQ(reload(localId)->globalId(), c.entryId);
      // Only the server id was taken over; there is no pending change afterwards.
      EXPECT_EQ(reload(localId)->updatedUnixTimestamp(), 0);
    } else if (effect == "duration") {
      EXPECT_EQ(reload(localId)->duration(), 1234);
      // Writing the server's values into the session must not count as a local change, or the next
      // sync would send them straight back.
      EXPECT_FALSE(reload(localId)->shouldReUpload());
    } else if (effect == "stored") {
      auto stored = reload(newId);
      ASSERT_TRUE(stored);
      EXPECT_EQ(stored->globalId(), c.entryId);
      // The new session belongs to the syncing user even though the entry names no owner.
      EXPECT_EQ(stored->userObjectId(), user->objectId());
      EXPECT_EQ(user->sessionInfo()->sessions().size(), before + 1);
    } else {
      EXPECT_EQ(user->sessionInfo()->sessions().size(), before);
    }
  }
}

// The first entry creates session 77 with duration 5; the second finds it by its id and sets 6.
// Both are reported as updates, and the number, the string and the null in the list are passed
// over.
TEST_F(SessionSyncTest, DuplicateEntriesStoreOneSession) {
  fake.setAnswer([](const platform::Value&) {
    return Reply::json(
        R"({"sessions":[{"id":77,"duration":5},{"id":77,"duration":6},42,"x",null],
            "syncedUntil":1600000000000})");
  });
  ASSERT_TRUE(runSync());
  ASSERT_EQ(user->sessionInfo()->sessions().size(), 1u);
  EXPECT_EQ(user->sessionInfo()->sessions()[0]->duration(), 6);
  const auto calls = delegate->take();
  EXPECT_EQ(countOf(calls, "updated "), 2u);
}

// A server answer names sessions of another user on this device: none of them changes.
TEST_F(SessionSyncTest, HostileIdentifiersLeaveOtherUsersSessionsAlone) {
  auto other = VXDatabaseUser::createObject();
  other->setGlobalId(777);
  ASSERT_TRUE(other->save());
  // Three starting points: a session of the other user without a server id, one of theirs under
  // 903, and one of the syncing user under 904.
  auto theirs = storedSession(1400000000000, 0, other);
  auto theirsUploaded = storedSession(1400000000000, 903, other);
  auto mine = storedSession(1400000000000, 904);
  const std::string theirsId = theirs->objectId();
  const std::string theirsUploadedId = theirsUploaded->objectId();
  const std::string mineId = mine->objectId();
  // Each entry tries to reach a session by an id that does not fit: a foreign local id for a
  // deletion, an update and a refusal, a foreign server id, and the user's own local id paired
  // with the wrong server id.
  fake.setAnswer([&](const platform::Value&) {
    platform::Value page = platform::Value::dictionary(
        {{"sessions",
          platform::Value::array({
              platform::Value::dictionary({{"id", 901}, {"clientId", theirsId}, {"deletedAt", 5}}),
              platform::Value::dictionary({{"id", 902}, {"clientId", theirsId}, {"duration", 1}}),
              platform::Value::dictionary({{"id", 903}, {"duration", 2}}),
              platform::Value::dictionary(
                  {{"id", 905}, {"clientId", theirsUploadedId}, {"duration", 3}}),
              // My own session, but the server names another server id for it.
              platform::Value::dictionary({{"id", 906}, {"clientId", mineId}, {"deletedAt", 5}}),
          })},
         {"invalidSessions", platform::Value::array({platform::Value::dictionary(
                                 {{"id", 0}, {"clientId", theirsId}})})},
         {"syncedUntil", 1600000000000}});
    return Reply::jsonValue(page);
  });
  ASSERT_TRUE(runSync());
  for (const auto& id : {theirsId, theirsUploadedId}) {
    auto s = reload(id);
    ASSERT_TRUE(s) << id;
    // 3000000 is the duration the sessions started with; 1, 2 or 3 here would show which entry got
    // through.
    EXPECT_EQ(s->duration(), 3000000);
    EXPECT_FALSE(s->invalid());
    EXPECT_EQ(s->userObjectId(), other->objectId());
  }
  EXPECT_EQ(reload(theirsId)->globalId(), 0);
  EXPECT_EQ(reload(theirsUploadedId)->globalId(), 903);
  ASSERT_TRUE(reload(mineId));
  EXPECT_EQ(reload(mineId)->globalId(), 904);
  EXPECT_EQ(other->sessionInfo()->sessions().size(), 2u);
  // The entries that could be stored became sessions of the syncing user.
  std::set<std::int64_t> mineIds;
  for (const auto& s : user->sessionInfo()->sessions())
    mineIds.insert(s->globalId());
  // 904 was there before. 902, 903 and 905 match nothing of this user and are stored as new
  // sessions. 901 and 906 are deletions that match nothing, so they leave no trace.
  EXPECT_EQ(mineIds, (std::set<std::int64_t>{902, 903, 904, 905}));
}

TEST_F(SessionSyncTest, CancelBeforeTheRequest) {
  storedSession(1400000000000);
  std::promise<void> release;
  auto released = release.get_future().share();
  // This block holds the sync's queue until the promise is set. Start and stop therefore both
  // happen before the sync can do any work there, whatever the timing.
  sync->dispatchQueue()->async([released] { released.wait(); });
  sync->startSync();
  // The sync counts as running from the start call on, even though its queue is still blocked.
  EXPECT_TRUE(sync->isSyncing());
  sync->stopSync();
  release.set_value();
  ASSERT_TRUE(waitForEnd());
  EXPECT_EQ(delegate->take(), (std::vector<std::string>{"begin", "cancelled"}));
  EXPECT_EQ(server.requestCount(), 0u);
  // The request to cancel is used up when the sync ends; left standing, it would cancel the next
  // sync too.
  EXPECT_FALSE(sync->cancelSync());
  // The next sync runs normally.
  ASSERT_TRUE(runSync());
  EXPECT_EQ(delegate->take().back(), "finished");
}

TEST_F(SessionSyncTest, CancelAtThePageStopsThePaging) {
  auto local = storedSession(1400000000000);
  fake.setAnswer([&](const platform::Value&) {
    // Stops the sync while the request is being answered, so the page arrives when the cancel is
    // already set.
    sync->stopSync();
    return Reply::json(
        R"({"sessions":[{"id":1}],"moreItemsAvailable":true,"syncedUntil":1600000000000})");
  });
  ASSERT_TRUE(runSync());
  EXPECT_EQ(delegate->take(), (std::vector<std::string>{"begin", "cancelled"}));
  // The server announced more items, but no second request follows.
  EXPECT_EQ(fake.bodies().size(), 1u);
  // Only the local session is there: the entry with id 1 was not applied, because the cancel came
  // before the page was.
  EXPECT_TRUE(user->sessionInfo()->sessions().size() == 1u);
  EXPECT_FALSE(user->sessionInfo()->lastServerSyncDate());
  EXPECT_FALSE(sync->isSyncing());
  EXPECT_FALSE(sync->cancelSync());
}

// A transformer that asks the sync to stop while a page is applied.
class StoppingTransformer : public VXSessionTransformationProtocol {
 public:
  // Takes a weak pointer so that the transformer, once registered, does not keep the sync module
  // alive.
  explicit StoppingTransformer(std::weak_ptr<VXSessionSyncModule> sync) : sync_(std::move(sync)) {}
  void writeDatabaseObject(const std::shared_ptr<VXDatabaseSession>&, VXNetworkSession&) override {}
  // Called for each server session that is written into the database, which puts the stop in the
  // middle of applying a page.
  void writeNetworkObject(const VXNetworkSession&,
                          const std::shared_ptr<VXDatabaseSession>&) override {
    if (auto s = sync_.lock())
      s->stopSync();
  }

 private:
  std::weak_ptr<VXSessionSyncModule> sync_;
};

// The stop comes with the first of two entries. Unlike a cancel before the page, this one lets
// both entries be stored, since a half-applied page is avoided, but the page is not reported and
// no further one is requested.
TEST_F(SessionSyncTest, CancelWhileApplyingAPage) {
  auto stopper = std::make_shared<StoppingTransformer>(sync);
  module->registerSessionTransformer(stopper);
  fake.setAnswer([](const platform::Value&) {
    return Reply::json(R"({"sessions":[{"id":1},{"id":2}],"moreItemsAvailable":true,
                           "syncedUntil":1600000000000})");
  });
  ASSERT_TRUE(runSync());
  module->removeSessionTransformer(stopper.get());
  auto calls = delegate->take();
  EXPECT_EQ(calls.front(), "begin");
  EXPECT_EQ(calls.back(), "cancelled");
  EXPECT_EQ(countOf(calls, "page"), 0u);
  EXPECT_EQ(fake.bodies().size(), 1u);
  // The page was applied to its end; the position was not stored.
  EXPECT_EQ(user->sessionInfo()->sessions().size(), 2u);
  EXPECT_FALSE(user->sessionInfo()->lastServerSyncDate());
}

// A stop without a running sync must leave no cancel behind, because nothing would clear it before
// the next start.
TEST_F(SessionSyncTest, StopWhileIdleDoesNotCancelTheNextSync) {
  sync->stopSync();
  EXPECT_FALSE(sync->cancelSync());
  ASSERT_TRUE(runSync());
  EXPECT_EQ(delegate->take().back(), "finished");
}

TEST_F(SessionSyncTest, FailuresKeepThePositionAndTheAppliedPages) {
  struct Case {
    const char* name;
    Reply failure;
  };
  const std::vector<Case> cases = {
      {"server error", Reply::withStatus(500)},
      {"dropped connection", Reply::json(R"({"sessions":[]})").dropConnection()},
  };
  auto info = user->sessionInfo();
  info->setLastServerSyncDate(platform::Date(1500000000.0));
  ASSERT_TRUE(info->save());
  std::int64_t nextId = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new id for each case, so finding it in the store proves that this run applied its page and
    // not an earlier one.
    const std::int64_t id = nextId++;
    // The first request, from the stored position, gets a page with one session and the promise of
    // more; the request that follows from 1550000000000 meets the failure.
    fake.setAnswer([&, id](const platform::Value& body) {
      if (body["syncedUntil"].stringValue() == "1500000000000")
        return Reply::jsonValue(platform::Value::dictionary(
            {{"sessions", platform::Value::array({platform::Value::dictionary({{"id", id}})})},
             {"moreItemsAvailable", true},
             {"syncedUntil", 1550000000000}}));
      return c.failure;
    });
    ASSERT_TRUE(runSync());
    auto calls = delegate->take();
    // Begin, the update for the one session, the page, then the failure.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[2], "page");
    EXPECT_EQ(calls[3], "failed");
    // The position goes back to where the sync began and not to the page's 1550000000. The next
    // case depends on this, because its first request must ask from 1500000000000 again.
    EXPECT_EQ(user->sessionInfo()->lastServerSyncDate()->timeIntervalSince1970(), 1500000000.0);
    EXPECT_TRUE(sessionWithGlobalId(*user, id));
    EXPECT_FALSE(sync->isSyncing());
  }
  ASSERT_TRUE(delegate->lastError);
}

// Three sessions with a page size of 2 need two passes, but the sync ends after the first one the
// server does not confirm. Those two sessions are still local, so going on would only offer them
// again.
TEST_F(SessionSyncTest, UnconfirmedUploadsEndTheSyncAsAFailure) {
  fake.confirmUploads = false;
  std::vector<std::shared_ptr<VXDatabaseSession>> sessions;
  for (int i = 0; i < 3; ++i)
    sessions.push_back(storedSession(1400000000000 + i));
  sync->setSyncPageSize(2);
  ASSERT_TRUE(runSync());
  const auto calls = delegate->take();
  EXPECT_EQ(calls.back(), "failed");
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "finished"), 0);
  ASSERT_TRUE(delegate->lastError);
  EXPECT_EQ(delegate->lastError->domain, kVXSessionSyncErrorDomain);
  EXPECT_EQ(delegate->lastError->code, VXSessionSyncErrorUploadsNotConfirmed);
  EXPECT_EQ(fake.bodies().size(), 1u);
  EXPECT_FALSE(sync->isSyncing());
  // Still local, offered again by the next sync, which the server now confirms.
  for (const auto& session : sessions)
    EXPECT_EQ(reload(session->objectId())->globalId(), 0);
  fake.confirmUploads = true;
  ASSERT_TRUE(runSync());
  EXPECT_EQ(delegate->take().back(), "finished");
  for (const auto& session : sessions)
    EXPECT_GT(reload(session->objectId())->globalId(), 0);
}

TEST_F(SessionSyncTest, ForegroundSyncAfterTheMinimumTime) {
  // No position yet: the distance counts as 0 hours.
  sync->startSyncAfterApplicationWillEnterForegroundAndMinimumSyncTimeoutInHours(12);
  // Arming the foreground sync starts nothing by itself; the notification triggers the check.
  platform::NotificationCenter::defaultCenter().post(
      platform::kUIApplicationWillEnterForegroundNotification);
  platform::RunLoop::main().runUntilIdle();
  EXPECT_FALSE(sync->isSyncing());
  EXPECT_TRUE(delegate->calls.empty());

  // Places the server position 11 hours before now, in milliseconds, which is one hour short of
  // the limit.
  fake.syncedUntil = static_cast<std::int64_t>((clock->now() - 11 * 3600) * 1000);
  ASSERT_TRUE(runSync());
  delegate->take();
  // The answer waits until the test has looked: a sync's whole pass may end on its queue
  // before the main thread gets to ask whether it runs.
  auto gate = std::make_shared<Gate>();
  fake.setBeforeAnswer([gate](const platform::Value&) { gate->wait(); });
  platform::NotificationCenter::defaultCenter().post(
      platform::kUIApplicationWillEnterForegroundNotification);
  EXPECT_FALSE(sync->isSyncing());
  // Brings the distance to 12 hours and half a second, just past the limit.
  clock.advance(3600.5);
  platform::NotificationCenter::defaultCenter().post(
      platform::kUIApplicationWillEnterForegroundNotification);
  // The answer is kept in a variable so that the gate opens before anything is checked; a gate
  // left closed would block the server's answer for good.
  const bool syncing = sync->isSyncing();
  gate->release();
  EXPECT_TRUE(syncing);
  ASSERT_TRUE(waitForEnd());
  // One request from the explicit sync and one from the last notification; the two earlier
  // notifications sent none.
  EXPECT_EQ(fake.bodies().size(), 2u);
}

TEST_F(SessionSyncTest, DelayedStartWaitsOnTheClock) {
  auto gate = std::make_shared<Gate>();
  // Holds the answer so that the sync is surely still running when the test looks at it after the
  // delay.
  fake.setBeforeAnswer([gate](const platform::Value&) { gate->wait(); });
  sync->startSyncAfterDelay(5);
  clock.advance(4.9);
  EXPECT_FALSE(sync->isSyncing());
  // Passes the delay in two steps: 4.9 s is too early, 5.1 s is late enough.
  clock.advance(0.2);
  const bool syncing = sync->isSyncing();
  gate->release();
  EXPECT_TRUE(syncing);
  ASSERT_TRUE(waitForEnd());
  EXPECT_EQ(delegate->take().back(), "finished");
}

TEST_F(SessionSyncTest, UserChangeStopsTheSyncAndLoggedOutUsersDoNotSync) {
  fake.setAnswer([&](const platform::Value&) {
    // Returns only when the logout is done, so the page that follows belongs to a user who is no
    // longer current and must not be stored for them.
    platform::DispatchQueue::main()->sync([&] { users->changeCurrentUserTo(nullptr); });
    return Reply::json(R"({"sessions":[{"id":1}],"moreItemsAvailable":true,
                           "syncedUntil":1600000000000})");
  });
  ASSERT_TRUE(runSync());
  EXPECT_EQ(delegate->take(), (std::vector<std::string>{"begin", "cancelled"}));
  EXPECT_TRUE(user->sessionInfo()->sessions().empty());
  // Without a current user the start is ignored altogether: no running state and no "begin" call.
  sync->startSync();
  EXPECT_FALSE(sync->isSyncing());
  EXPECT_TRUE(delegate->calls.empty());
}

// A sync module released while its page is on the way asks for no further pages: the next
// page's request would reach a server nobody listens for any more.
TEST_F(SessionSyncTest, ASyncModuleThatIsGoneAsksForNoMorePages) {
  auto gate = std::make_shared<Gate>();
  fake.setAnswer([gate](const platform::Value&) {
    gate->wait();
    return Reply::json(R"({"sessions":[],"moreItemsAvailable":true,
                           "syncedUntil":1600000000000})");
  });
  sync->startSync();
  if (!platform::RunLoop::main().runUntil([&] { return server.requestCount() > 0; }, 60.0)) {
    // FAIL leaves the test at once, so the waiting answer has to be let go first.
    gate->release();
    FAIL() << "the sync sent no request";
  }
  // Keeps the queue reachable after the module is gone, so the test can still wait for the work
  // left on it.
  const auto queue = sync->dispatchQueue();
  // Happens while the server holds the answer, so the page arrives when its module no longer
  // exists.
  sync.reset();
  gate->release();
  ASSERT_TRUE(
      platform::RunLoop::main().runUntil([&] { return engine->operationCount() == 0; }, 60.0));
  // The answer reaches the queue after its operation ended; a next page would be queued there.
  for (int turn = 0; turn < 3; ++turn) {
    std::atomic<bool> done{false};
    queue->async([&] {
      done = true;
      // Makes the main loop test its condition again, since the flag alone would not wake it.
      platform::RunLoop::main().wakeUp();
    });
    ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return done.load(); }, 60.0));
  }
  EXPECT_EQ(engine->operationCount(), 0u);
  EXPECT_EQ(server.requestCount(), 1u);
}

// The user changes a session while its upload is on the way: the answer echoes the copy
// that went up, and must not write it over the change. The change stays and goes up at once.
TEST_F(SessionSyncTest, AChangeMadeWhileItsUploadIsOnTheWayIsKeptAndSent) {
  auto session = storedSession(1400000000000);
  auto gate = std::make_shared<Gate>();
  fake.setBeforeAnswer([gate](const platform::Value&) { gate->wait(); });
  sync->startSync();
  if (!platform::RunLoop::main().runUntil([&] { return server.requestCount() > 0; }, 60.0)) {
    gate->release();
    FAIL() << "the sync sent no request";
  }
  // The request has reached the server, so its body still holds the old values; the change exists
  // only on the device.
  session->additionInfo()->setSurface(4);
  session->additionInfo()->setNote("muddy");
  session->markForUpload();
  // The result is checked only after the gate is open, because an assertion here would leave the
  // server waiting.
  const bool saved = session->save().ok();
  gate->release();
  ASSERT_TRUE(saved);
  ASSERT_TRUE(waitForEnd());
  EXPECT_EQ(delegate->take().back(), "finished");

  auto stored = reload(session->objectId());
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->additionInfo()->surface(), 4);
  EXPECT_EQ(stored->additionInfo()->note(), "muddy");
  EXPECT_GT(stored->globalId(), 0);
  EXPECT_EQ(stored->updatedUnixTimestamp(), 0) << "the change went up and was confirmed";
  // Uploaded once as it was, then once more with the change, under the same server id.
  const auto bodies = fake.bodies();
  ASSERT_EQ(bodies.size(), 2u);
  const auto& second = bodies[1]["uploadSessions"][0];
  // The second upload names the server id from the first answer. That makes it an update, so the
  // server ends with one session and not two.
  EXPECT_EQ(second["oldSessionId"].integerValue(), stored->globalId());
  EXPECT_EQ(second["additionalInfoData"]["surfaceId"].integerValue(), 4);
  ASSERT_EQ(fake.stored().size(), 1u);
  EXPECT_EQ(fake.stored().begin()->second["additionalInfoData"]["surfaceId"].integerValue(), 4);
}

// Adding a delegate twice registers it twice, and one removal takes away one registration, so the
// remaining one reports each call once. The delegate released before the sync is simply passed
// over.
TEST_F(SessionSyncTest, DelegatesAreHeldWeaklyAndRemovedOnce) {
  auto extra = std::make_shared<RecordingSyncDelegate>();
  auto gone = std::make_shared<RecordingSyncDelegate>();
  sync->addDelegate(extra);
  sync->addDelegate(extra);
  sync->addDelegate(gone);
  sync->removeDelegate(extra.get());
  gone.reset();
  ASSERT_TRUE(runSync());
  EXPECT_EQ(extra->calls, (std::vector<std::string>{"begin", "page", "finished"}));
}

// A session recorded through the core goes up, gets its server id and comes down unchanged
// into the empty store of another device.
TEST_F(SessionSyncTest, RecordedSessionTravelsToAnotherDevice) {
  start();
  auto session = module->currentSession();
  for (int i = 0; i < 40; ++i) {
    gps->processLocation(fix(i * 3.0));
    clock.advance(1.0);
  }
  clock.advance(400);
  module->stopSession();
  platform::RunLoop::main().runUntilIdle();
  const std::string id = session->objectId();
  auto before = reload(id);
  ASSERT_TRUE(before);
  // The recorded session counts as finished and waiting for upload; without that the sync below
  // would have nothing to send.
  ASSERT_EQ(localFinishedSessions(*user).size(), 1u);

  ASSERT_TRUE(runSync());
  auto uploaded = reload(id);
  ASSERT_GT(uploaded->globalId(), 0);
  const auto calls = delegate->take();
  EXPECT_EQ(countOf(calls, "uploaded " + id), 1u);
  // Plain copies of the values to compare. The session objects cannot be kept for this, as their
  // store is thrown away before the second half of the test.
  struct Facts {
    std::int64_t serverId, start, end, sportType;
    std::int64_t duration;
    float distance;
    std::optional<platform::Data> trace;
  };
  ASSERT_TRUE(uploaded->locationInfo()->locationTrace());
  ASSERT_GT(uploaded->locationInfo()->locationTrace()->traceCount(), 10u);
  const Facts facts{uploaded->globalId(),
                    uploaded->startUnixTimestamp(),
                    uploaded->endUnixTimestamp(),
                    uploaded->sportType(),
                    uploaded->duration(),
                    uploaded->distance(),
                    uploaded->locationInfo()->locationTrace()->traceData()};
  ASSERT_TRUE(facts.trace);
  // Lets go of the session objects before the database they came from is reset.
  before.reset();
  uploaded.reset();
  session.reset();

  // The other device: a fresh store and the same account.
  sync->stopSync();
  // Waits for the work left on the sync's queue, so that none of it touches the database while it
  // is being replaced.
  drainSyncQueue();
  sync.reset();
  shutdownFramework();
  // Only the device side is wiped; the fake server keeps the uploaded session and is the sole
  // source for the copy.
  VXDatabase::reset();
  ASSERT_TRUE(VXDatabase::setupDatabaseStackWithDatabaseClasses(VXDatabaseClassesUsed()));
  user = VXDatabaseUser::createObject();
  // The server id of the account, so the new local user stands for the same one.
  user->setGlobalId(4242);
  ASSERT_TRUE(user->save());
  // The user must be saved by now, because the start hands it to the user module.
  startFramework();
  users->changeCurrentUserTo(user);
  sync = makeSyncModule();
  ASSERT_TRUE(runSync());
  auto sessions = user->sessionInfo()->sessions();
  ASSERT_EQ(sessions.size(), 1u);
  auto copy = sessions[0];
  EXPECT_EQ(copy->globalId(), facts.serverId);
  EXPECT_EQ(copy->startUnixTimestamp(), facts.start);
  EXPECT_EQ(copy->endUnixTimestamp(), facts.end);
  EXPECT_EQ(copy->duration(), facts.duration);
  EXPECT_EQ(copy->distance(), facts.distance);
  EXPECT_EQ(copy->sportType(), facts.sportType);
  // A downloaded session carries no local change, which keeps it from being sent back.
  EXPECT_EQ(copy->updatedUnixTimestamp(), 0);
  ASSERT_TRUE(copy->locationInfo()->locationTrace());
  // Compares the trace data as a whole, so a change in any recorded point would show.
  EXPECT_EQ(copy->locationInfo()->locationTrace()->traceData(), facts.trace);
  // Nothing to upload back.
  EXPECT_TRUE(localFinishedSessions(*user).empty());
}

}  // namespace
}  // namespace kv::test
