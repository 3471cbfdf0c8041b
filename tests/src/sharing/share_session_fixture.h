/*
 * Builds the surroundings that share tests run in and takes them down again. Setup puts a
 * logged-in user in the stores, points a network engine at the server double, and installs the
 * handler, the Facebook kit and the sync module as shared instances. Tests script a server answer,
 * store a session, wrap it in a share parameter and wait on the main run loop for the result.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "src/framework/settings/vx_settings.h"
#include "src/network/client/vx_network_engine.h"
#include "src/session/sync/vx_session_sync_module.h"
#include "src/sharing/controllers/vx_share_controllers.h"
#include "src/sharing/core/vx_share_handler.h"
#include "src/sharing/social/vxs_facebook_kit.h"
#include "tests/src/network/client/test_engine.h"
#include "tests/src/session/session_fixture.h"
#include "tests/src/sharing/fake_facebook_kit.h"
#include "tests/support/server_double.h"

namespace kv::test {

inline constexpr const char* kShareServerBase = "/webapps/services";
inline constexpr const char* kSessionPostContentPath =
    "/webapps/services/socialMedia/v2/sportSession";

// A share's world: the stores with a logged-in user, a server client on the double, the sync
// module, a fresh share handler and the scripted Facebook kit.
class ShareSessionTest : public SessionModuleTest {
 public:
  // The order matters: settings are cleared before anything is stored, the user is saved before
  // becoming the current one, and the engine exists before the handler and the sync module receive
  // it.
  void SetUp() override {
    SessionModuleTest::SetUp();
    VXSettings::clearAll();
    user->setGlobalId(4242);
    ASSERT_TRUE(user->save());
    users->changeCurrentUserTo(user);
    engine = makeTestEngine(server.url(kShareServerBase));
    engine->setUser(testEmailUser());
    handler = std::make_shared<VXShareHandler>();
    VXShareHandler::setSharedInstance(handler);
    handler->setNetworkEngine(engine);
    VXSFacebookKit::setShared(kit);
    sync = std::make_shared<VXSessionSyncModule>();
    sync->networkEngine = engine;
    sync->sessionModule = module;
    sync->userModule = users;
    sync->setSharedInstance(sync);
  }
  // The handler is reset and the run loop emptied first, while the engine and the shared instances
  // still exist for work that is queued. After that the shared pointers are cleared, so that the
  // next test does not meet objects of this one.
  void TearDown() override {
    handler->resetHandler();
    platform::RunLoop::main().runUntilIdle();
    sync->stopSync();
    sync->setSharedInstance(nullptr);
    engine->cancelAllRequests();
    VXShareHandler::setSharedInstance(nullptr);
    VXSFacebookKit::setShared(nullptr);
    VXSettings::clearAll();
    SessionModuleTest::TearDown();
  }

  // A finished running session of the user; globalId 0 means the server does not know it yet.
  std::shared_ptr<VXDatabaseSession> storedSession(std::int64_t globalId) {
    auto session = VXDatabaseSession::createObject();
    // End minus start is 3600000 but the duration is 3000000, so a test notices when one is used
    // in place of the other.
    session->setStartUnixTimestamp(1600000000000);
    session->setEndUnixTimestamp(1600003600000);
    session->setDuration(3000000);
    session->setDistance(8000);
    session->setSportType(1);
    session->setGlobalId(globalId);
    user->sessionInfo()->addSession(*session);
    EXPECT_TRUE(session->save());
    return session;
  }
  std::shared_ptr<VXShareParameter> sessionParameter(VXShareControllerClass c,
                                                     const std::shared_ptr<VXDatabaseSession>& s) {
    auto p = VXShareParameter::initWithControllerClass(std::move(c));
    p->set(share_parameter::session, s);
    p->set(share_parameter::ignoreWorkout, true);
    return p;
  }
  void answerPostContent(const std::string& json) {
    server.post(kSessionPostContentPath, Reply::json(json));
  }
  bool waitFor(const std::function<bool()>& condition, double seconds = 10) {
    // Waiting runs the main run loop instead of blocking it, so callbacks that arrive there can
    // make the condition true.
    return platform::RunLoop::main().runUntil(condition, seconds);
  }
  size_t postContentRequests() const { return server.requestsTo(kSessionPostContentPath).size(); }

  // Members are destroyed in reverse order, so declaring the server first keeps it alive until the
  // engine pointer below it has been released.
  ServerDouble server;
  std::shared_ptr<VXNetworkEngine> engine;
  std::shared_ptr<VXShareHandler> handler;
  std::shared_ptr<VXSessionSyncModule> sync;
  std::shared_ptr<FakeFacebookKit> kit = std::make_shared<FakeFacebookKit>();
};

}  // namespace kv::test
