#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/clock.h"
#include "platform/foundation/cookie_storage.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "platform/secrets/secret_store.h"
#include "src/database/core/vx_database.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/framework/core/vx_framework.h"
#include "src/framework/settings/vx_settings.h"
#include "src/network/client/vx_network_engine.h"
#include "src/user/vx_user_module.h"
#include "tests/src/network/client/test_engine.h"
#include "tests/support/recording_secret_store.h"
#include "tests/support/server_double.h"
#include "tests/support/temp_dir.h"

namespace kv::test {

inline constexpr const char* kUserBase = "/webapps/services";
inline std::string api(const std::string& path) {
  return std::string(kUserBase) + path;
}

// A plain signed GET, to learn that every earlier request has answered.
class BarrierRequest : public VXServerOperation {
 public:
  BarrierRequest() : VXServerOperation("/barrier", "GET", platform::Value()) {}
};

// One notification as an observer saw it.
struct SeenNotification {
  std::string name;
  platform::Value userObject;
  bool onMainThread = false;
};

// The user module started by a real framework over a state file in a temp folder, with the
// real network engine talking to the loopback server double, real stores in the test's app
// home and the in-memory secret store. Time is virtual.
class UserModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VXSettings::clearAll();
    platform::HTTPCookieStorage::shared().removeAllCookies();
    platform::secrets::SecretStore::setShared(secrets);
    ASSERT_TRUE(VXDatabase::setupDatabaseStackWithDatabaseClasses(VXDatabaseClassesUsed()));
    VXSettings::settings()->set(settings::enterpriseServer, server.url(kUserBase));
    start();
    for (const char* name :
         {kNotifyVXUserModuleUserChanged, kNotifyVXUserModuleUserLoggedOut,
          kNotifyVXUserModuleUserDataDidChange, kNotifyVXUserModuleMeResponseReceived}) {
      observers.push_back(platform::NotificationCenter::defaultCenter().addObserver(
          name, nullptr, [this](const platform::Notification& n) {
            seen.push_back({n.name, notifications::userObject(n), platform::isMainThread()});
          }));
    }
  }

  void TearDown() override {
    observers.clear();
    stop();
    VXDatabase::reset();
    platform::secrets::SecretStore::setShared(nullptr);
    VXSettings::clearAll();
  }

  // A start of the app: a new engine and a new framework over the same state file.
  void start() {
    engine = makeTestEngine(VXSettings::settings()->get(settings::enterpriseServer));
    framework = VXFramework::create((stateDir / "VXFrameworkStates.plist").string());
    framework->initializeFrameworkWithDelegate(nullptr, vxModuleClasses<VXUserModule>(), {engine});
    module = VXUserModule::sharedModule();
    ASSERT_TRUE(module);
  }
  void stop() {
    if (engine)
      engine->cancelAllRequests();
    if (framework)
      framework->shutdown();
    module.reset();
    framework.reset();
  }
  void restart() {
    stop();
    platform::RunLoop::main().runUntilIdle();
    start();
  }

  // Runs the main loop until the condition holds (the limit only ends a test gone wrong).
  static bool waitFor(const std::function<bool()>& condition) {
    return platform::RunLoop::main().runUntil(condition, 60.0);
  }
  // Requests run one at a time and answer in order: once a request queued last has
  // answered, every earlier answer was delivered.
  void barrier() {
    server.get(api("/barrier"), Reply::json("{}"));
    bool done = false;
    engine->queueRequest<VXNSuccessResponse>(
        std::make_shared<BarrierRequest>(), [&](const auto&) { done = true; },
        [&](const auto&) { done = true; });
    ASSERT_TRUE(waitFor([&] { return done; }));
    platform::RunLoop::main().runUntilIdle();
  }

  std::vector<std::string> seenNames() const {
    std::vector<std::string> names;
    for (const auto& s : seen)
      names.push_back(s.name);
    return names;
  }

  // A transient user as the login form makes it.
  static VXUserModule::UserPtr formUser(std::uint64_t loginType,
                                        const std::string& email,
                                        const std::string& password,
                                        const std::string& facebookToken = {}) {
    auto user = VXDatabaseUser::createTransientObject();
    user->setLoginType(loginType);
    user->setEmail(email);
    user->setPassword(password);
    user->setFacebookAccessToken(facebookToken);
    user->setFirstName("Anna");
    user->setLastName("Berg");
    return user;
  }

  // Logs in as the server's user 7 by e-mail and waits for the answer.
  VXUserModule::UserPtr logIn(const std::string& password = "secret-pw-1") {
    server.post(api("/auth/login"), Reply::json(R"({"userId": 7, "accessToken": "tok-7"})"));
    VXUserModule::UserPtr result;
    bool failed = false;
    module->loginUser(
        formUser(VXLoginTypeEmail, "anna@example.com", password),
        [&](const VXUserModule::UserPtr& user) { result = user; },
        [&](const platform::Error&) { failed = true; });
    EXPECT_TRUE(waitFor([&] { return result || failed; }));
    EXPECT_FALSE(failed);
    return result;
  }

  platform::ScopedVirtualClock clock{1700000000.0};
  TempDir stateDir{"kv-user-state"};
  std::shared_ptr<RecordingSecretStore> secrets = std::make_shared<RecordingSecretStore>();
  ServerDouble server;
  std::shared_ptr<VXNetworkEngine> engine;
  std::shared_ptr<VXFramework> framework;
  std::shared_ptr<VXUserModule> module;
  std::vector<platform::ObserverToken> observers;
  std::vector<SeenNotification> seen;
};

}  // namespace kv::test
