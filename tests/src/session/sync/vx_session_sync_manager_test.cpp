/*
 * Checks the manager that sits on top of the session sync module: it sets the module's page size
 * by device, starts and stops syncs as the user changes, reports uploads to an attribution service
 * and starts a route sync once a session sync has finished. Two small doubles record what reaches
 * those services, while a fake server answers the requests. Tests create the manager themselves,
 * since its construction already configures the module.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/device.h"
#include "src/framework/analytics/vx_adx_handler.h"
#include "src/session/sync/vx_route_sync_service.h"
#include "src/session/sync/vx_session_sync_manager.h"
#include "tests/src/session/sync_fixture.h"

namespace kv::test {
namespace {

// Keeps the event names in the order they were sent, so a test sees both their number and their
// text.
class RecordingAttribution : public VXAdXHandler {
 public:
  void sendEvent(const std::string& event) override { events.push_back(event); }
  std::vector<std::string> events;
};

// Counts the requests for a route sync without doing any syncing.
class RecordingRouteSync : public VXRouteSyncService {
 public:
  void syncRoutesForCurrentUser() override { ++syncs; }
  int syncs = 0;
};

class SessionSyncManagerTest : public SessionSyncTest {
 public:
  void SetUp() override {
    SessionSyncTest::SetUp();
    // The current device is shared by the whole process, so its description is saved here and put
    // back in TearDown; otherwise a model set by one test would change the page size in later
    // ones.
    savedDevice = platform::Device::currentDevice()->info();
  }
  void TearDown() override {
    // The manager goes first, while the sync module it was built on still exists.
    manager.reset();
    platform::Device::currentDevice()->setInfo(savedDevice);
    SessionSyncTest::TearDown();
  }
  platform::DeviceInfo savedDevice;
  std::shared_ptr<RecordingAttribution> attribution = std::make_shared<RecordingAttribution>();
  std::shared_ptr<RecordingRouteSync> routes = std::make_shared<RecordingRouteSync>();
  std::shared_ptr<VXSessionSyncManager> manager;
  // What start-up hands the manager.
  VXSessionSyncReceivers receivers() const { return {attribution, routes}; }
};

TEST(SessionSyncManagerPageSize, SmallPagesOnTheOldestDevices) {
  for (unsigned type = 0; type <= 30; ++type) {
    // Both ranges include their ends: 5 and 8 give 50, while 4 and 9 give 100.
    const bool small = (type >= 5 && type <= 8) || (type >= 15 && type <= 20);
    EXPECT_EQ(VXSessionSyncManager::syncPageSizeForPlatformType(type), small ? 50u : 100u) << type;
  }
}

TEST_F(SessionSyncManagerTest, ConfiguresTheModuleByDevice) {
  struct Case {
    const char* model;
    std::uint64_t pageSize;
  };
  for (const Case& c : {Case{"iPhone3,1", 50}, Case{"iPad2,1", 50}, Case{"iPhone7,2", 100}}) {
    auto info = savedDevice;
    info.modelIdentifier = c.model;
    platform::Device::currentDevice()->setInfo(info);
    auto m = VXSessionSyncManager::initWithSyncModule(sync);
    EXPECT_EQ(sync->syncPageSize(), c.pageSize) << c.model;
    EXPECT_EQ(sync->minimumSyncTimeoutInHours(), 12.0);
  }
}

TEST_F(SessionSyncManagerTest, UploadsAreAttributedAndRoutesSyncOnce) {
  manager = VXSessionSyncManager::initWithSyncModule(sync, receivers());
  // The two start times lie 10,000 seconds apart, so these are clearly different sessions.
  storedSession(1400000000000);
  storedSession(1400010000000);
  ASSERT_TRUE(runSync());
  delegate->take();
  EXPECT_EQ(attribution->events,
            (std::vector<std::string>{"sportsession_uploaded", "sportsession_uploaded"}));
  EXPECT_EQ(routes->syncs, 1);
  // The flag drops after the first finished sync, which is why the second sync below leaves the
  // count at 1.
  EXPECT_FALSE(manager->startRouteSyncAfterFirstSessionSyncFinished());
  ASSERT_TRUE(runSync());
  EXPECT_EQ(routes->syncs, 1);

  // Without the services nothing breaks.
  manager = VXSessionSyncManager::initWithSyncModule(sync);
  storedSession(1400020000000);
  delegate->take();
  ASSERT_TRUE(runSync());
  // Still the two events from before: the replaced manager no longer reports, and the new one has
  // no service to report to.
  EXPECT_EQ(attribution->events.size(), 2u);
}

// A sync the server confirmed none of is no finished sync: the route sync waits for one.
TEST_F(SessionSyncManagerTest, ASyncTheServerAcceptedNothingOfStartsNoRouteSync) {
  manager = VXSessionSyncManager::initWithSyncModule(sync, receivers());
  fake.confirmUploads = false;
  storedSession(1400000000000);
  // The result says that the sync came to an end, not that it succeeded; the delegate's last call
  // tells which end it was.
  ASSERT_TRUE(runSync());
  EXPECT_EQ(delegate->take().back(), "failed");
  EXPECT_EQ(routes->syncs, 0);
  // The flag stays up after a failure, so the next successful sync can still start the routes.
  EXPECT_TRUE(manager->startRouteSyncAfterFirstSessionSyncFinished());
  EXPECT_TRUE(attribution->events.empty());

  fake.confirmUploads = true;
  ASSERT_TRUE(runSync());
  EXPECT_EQ(delegate->take().back(), "finished");
  EXPECT_EQ(routes->syncs, 1);
}

TEST_F(SessionSyncManagerTest, LoginStartsAndLogoutStopsTheSync) {
  manager = VXSessionSyncManager::initWithSyncModule(sync, receivers());
  // The logout is run synchronously on the main queue, so it is complete before the answer leaves
  // the server. The answer therefore always meets a sync that is already cancelled.
  fake.setAnswer([&](const platform::Value&) {
    // The logout drops the client's queued requests; the sync ends all the same.
    platform::DispatchQueue::main()->sync([&] { users->changeCurrentUserTo(nullptr); });
    return Reply::json(R"({"sessions":[{"id":1}],"syncedUntil":1600000000000})");
  });
  users->changeCurrentUserTo(user);
  EXPECT_TRUE(sync->isSyncing());
  ASSERT_TRUE(waitForEnd());
  EXPECT_EQ(delegate->take(), (std::vector<std::string>{"begin", "cancelled"}));
  EXPECT_FALSE(sync->isSyncing());
  // Without a custom answer the fake server replies by itself again, so the second login can
  // finish.
  fake.setAnswer(nullptr);
  users->changeCurrentUserTo(user);
  EXPECT_TRUE(sync->isSyncing());
  ASSERT_TRUE(waitForEnd());
  EXPECT_EQ(delegate->take(), (std::vector<std::string>{"begin", "page", "finished"}));
  // The answer of the abandoned sync was not applied.
  EXPECT_TRUE(user->sessionInfo()->sessions().empty());
  // One route sync for two session syncs: the cancelled one did not count as finished.
  EXPECT_EQ(routes->syncs, 1);
}

TEST_F(SessionSyncManagerTest, ALogoutThatDropsTheRequestsStillEndsTheSync) {
  manager = VXSessionSyncManager::initWithSyncModule(sync, receivers());
  // The answer must never come before the cancel, however slow this machine is; the
  // server double cuts the wait short when it stops.
  server.on("POST", syncPath("/runsessions/v3/sync"), Reply::json(R"({"sessions":[]})").delay(60));
  users->changeCurrentUserTo(user);
  // Waits until the server has the request, so that the cancel hits one that is under way and not
  // one still queued.
  ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return server.requestCount() > 0; }, 60));
  // The requests are dropped before the logout, so no answer can arrive to end the sync; it has to
  // report its end regardless.
  engine->cancelAllRequests();
  users->changeCurrentUserTo(nullptr);
  ASSERT_TRUE(waitForEnd());
  EXPECT_EQ(delegate->take(), (std::vector<std::string>{"begin", "cancelled"}));
  EXPECT_FALSE(sync->isSyncing());
}

}  // namespace
}  // namespace kv::test
