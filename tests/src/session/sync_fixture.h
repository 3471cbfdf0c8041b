#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/run_loop.h"
#include "src/network/client/vx_network_engine.h"
#include "src/session/sync/vx_session_sync_module.h"
#include "tests/src/session/gps_fixture.h"
#include "tests/src/network/client/test_engine.h"
#include "tests/support/server_double.h"

namespace kv::test {

inline constexpr const char* kSyncBase = "/webapps/services";
inline std::string syncPath(const std::string& path) {
  return std::string(kSyncBase) + path;
}

// Every delegate call of the sync as a short line ("uploaded <id>", "finished"), in arrival
// order, with the thread it came on checked.
class RecordingSyncDelegate : public VXSessionSyncModuleDelegate {
 public:
  void syncModuleWillBeginSync(VXSessionSyncModule&) override { add("begin"); }
  void syncModuleDidUploadSessionWithIdentifier(VXSessionSyncModule&,
                                                const std::string& id) override {
    add("uploaded " + id);
  }
  void syncModuleCouldNotUploadInvalidSessionWithIdentifier(VXSessionSyncModule&,
                                                            const std::string& id) override {
    add("invalid " + id);
  }
  void syncModuleDidUpdateSessionWithIdentifier(VXSessionSyncModule&,
                                                const std::string& id) override {
    add("updated " + id);
  }
  void syncModuleWillDeleteSessionWithIdentifier(VXSessionSyncModule&,
                                                 const std::string& id) override {
    add("willDelete " + id);
  }
  void syncModuleDidDeleteSessionWithIdentifier(VXSessionSyncModule&,
                                                const std::string& id) override {
    add("didDelete " + id);
  }
  void syncModuleDidFailWithError(VXSessionSyncModule&, const platform::Error& e) override {
    lastError = e;
    add("failed");
  }
  void syncModuleDidCancelSync(VXSessionSyncModule&) override { add("cancelled"); }
  void syncModuleDidFinishPageSync(VXSessionSyncModule&) override { add("page"); }
  void syncModuleDidFinishSync(VXSessionSyncModule&) override { add("finished"); }

  // True once the sync ended (finished, failed or cancelled).
  bool ended() const {
    for (const auto& c : calls)
      if (c == "finished" || c == "failed" || c == "cancelled")
        return true;
    return false;
  }
  std::vector<std::string> take() { return std::exchange(calls, {}); }

  std::vector<std::string> calls;
  std::optional<platform::Error> lastError;
  bool offMainThread = false;

 private:
  void add(std::string call) {
    if (!platform::isMainThread())
      offMainThread = true;
    calls.push_back(std::move(call));
  }
};

// The server's side of the session sync on the double: it stores what is uploaded under new
// server ids, confirms uploads and deletions on the first page, and hands every stored session
// to a device that asks from position 0 without uploads (another device).
class FakeSyncServer {
  // What the double's route answers from. The route holds it too, so a sync that reaches the
  // server after this object is gone (a test's end, while the module still syncs) finds it alive.
  struct State {
    mutable std::mutex mutex;
    std::function<Reply(const platform::Value&)> answer;
    std::function<void(const platform::Value&)> beforeAnswer;
    std::vector<platform::Value> bodies;
    std::map<std::int64_t, platform::Value> stored;
    std::int64_t nextId = 1000;
    std::atomic<std::int64_t> syncedUntil{1600000000000};
    std::atomic<bool> confirmUploads{true};
  };

 public:
  explicit FakeSyncServer(ServerDouble& server) {
    server.on("POST", syncPath("/runsessions/v3/sync"),
              [state = state_](const RecordedRequest& r) { return handle(*state, r); });
  }
  FakeSyncServer(const FakeSyncServer&) = delete;
  FakeSyncServer& operator=(const FakeSyncServer&) = delete;
  // Replaces the answers; the handler gets the request body.
  void setAnswer(std::function<Reply(const platform::Value& body)> answer) {
    std::lock_guard lock(state_->mutex);
    state_->answer = std::move(answer);
  }
  // Runs on the server's thread before each answer (to hold it, or to act meanwhile).
  void setBeforeAnswer(std::function<void(const platform::Value& body)> hook) {
    std::lock_guard lock(state_->mutex);
    state_->beforeAnswer = std::move(hook);
  }
  std::vector<platform::Value> bodies() const {
    std::lock_guard lock(state_->mutex);
    return state_->bodies;
  }
  std::map<std::int64_t, platform::Value> stored() const {
    std::lock_guard lock(state_->mutex);
    return state_->stored;
  }

 private:
  std::shared_ptr<State> state_ = std::make_shared<State>();

 public:
  std::atomic<std::int64_t>& syncedUntil = state_->syncedUntil;
  std::atomic<bool>& confirmUploads = state_->confirmUploads;

 private:
  static Reply handle(State& state, const RecordedRequest& r) {
    const platform::Value body = r.json();
    std::function<Reply(const platform::Value&)> answer;
    std::function<void(const platform::Value&)> before;
    {
      std::lock_guard lock(state.mutex);
      state.bodies.push_back(body);
      answer = state.answer;
      before = state.beforeAnswer;
    }
    if (before)
      before(body);
    if (answer)
      return answer(body);
    std::lock_guard lock(state.mutex);
    platform::Array sessions;
    const auto& uploads = body["uploadSessions"].asArray();
    for (const auto& upload : uploads) {
      if (!state.confirmUploads)
        break;
      if (!upload.contains("startTime")) {
        const std::int64_t id = upload["oldSessionId"].integerValue();
        state.stored.erase(id);
        sessions.push_back(platform::Value::dictionary(
            {{"id", id}, {"deletedAt", upload["deletedAt"].integerValue()}}));
        continue;
      }
      std::int64_t id = upload["oldSessionId"].integerValue();
      if (id == 0)
        id = state.nextId++;
      platform::Value session = upload;
      session.remove("oldSessionId");
      session.set("id", id);
      if (session.contains("extendedData")) {
        session.set("extData", session["extendedData"]);
        session.remove("extendedData");
      }
      sessions.push_back(session);
      session.remove("clientId");
      state.stored[id] = session;
    }
    if (uploads.empty() && body["syncedUntil"].stringValue() == "0") {
      for (const auto& [id, session] : state.stored)
        sessions.push_back(session);
    }
    return Reply::jsonValue(platform::Value::dictionary(
        {{"sessions", platform::Value(sessions)}, {"syncedUntil", state.syncedUntil.load()}}));
  }
};

// The recording modules, a logged-in user, a server client pointed at the double and a sync
// module with a recording delegate.
class SessionSyncTest : public GpsModuleTest {
 public:
  void SetUp() override {
    GpsModuleTest::SetUp();
    user->setGlobalId(4242);
    ASSERT_TRUE(user->save());
    users->changeCurrentUserTo(user);
    engine = makeTestEngine(server.url(kSyncBase));
    engine->setUser(testEmailUser());
    sync = makeSyncModule();
  }
  void TearDown() override {
    if (sync) {
      sync->stopSync();
      drainSyncQueue();
    }
    engine->cancelAllRequests();
    sync.reset();
    GpsModuleTest::TearDown();
  }

  std::shared_ptr<VXSessionSyncModule> makeSyncModule() {
    auto m = std::make_shared<VXSessionSyncModule>();
    m->networkEngine = engine;
    m->sessionModule = module;
    m->userModule = users;
    m->addDelegate(delegate);
    return m;
  }

  // A finished session of the user, never uploaded unless a server id is given.
  std::shared_ptr<VXDatabaseSession> storedSession(
      std::int64_t start,
      std::int64_t globalId = 0,
      const std::shared_ptr<VXDatabaseUser>& owner = nullptr) {
    auto session = VXDatabaseSession::createObject();
    session->setStartUnixTimestamp(start);
    session->setEndUnixTimestamp(start + 3600000);
    session->setDuration(3000000);
    session->setDistance(8000);
    session->setSportType(1);
    session->setGlobalId(globalId);
    (owner ? owner : user)->sessionInfo()->addSession(*session);
    EXPECT_TRUE(session->save());
    return session;
  }

  // Waits until the sync has ended and its queue is idle.
  bool runSync() {
    sync->startSync();
    return waitForEnd();
  }
  bool waitForEnd() {
    const bool ended = platform::RunLoop::main().runUntil(
        [&] { return delegate->ended() && !sync->isSyncing(); }, 60.0);
    drainSyncQueue();
    platform::RunLoop::main().runUntilIdle();
    return ended;
  }
  // Waits until every task queued on the sync queue so far has run.
  void drainSyncQueue() {
    std::atomic<bool> done{false};
    sync->dispatchQueue()->async([&] {
      done = true;
      platform::RunLoop::main().wakeUp();
    });
    platform::RunLoop::main().runUntil([&] { return done.load(); }, 60.0);
  }
  // The stored session of that object id in the main context, re-read from the store.
  std::shared_ptr<VXDatabaseSession> reload(const std::string& objectId) {
    auto found = VXDatabaseSession::findByObjectId(objectId);
    return found ? *found : nullptr;
  }

  ServerDouble server;
  FakeSyncServer fake{server};
  std::shared_ptr<VXNetworkEngine> engine;
  std::shared_ptr<RecordingSyncDelegate> delegate = std::make_shared<RecordingSyncDelegate>();
  std::shared_ptr<VXSessionSyncModule> sync;
};

}  // namespace kv::test
