#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/cookie_storage.h"
#include "platform/foundation/run_loop.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/settings/vx_settings.h"
#include "src/network/client/vx_network_engine.h"
#include "tests/support/server_double.h"

namespace kv::test {

inline constexpr const char* kTestSecret = "test-signing-value-0123456789";
inline constexpr const char* kTestKey = "com.kestravon.ios.test";

// Where the client's endpoints live on the server double, and an endpoint's full path.
inline constexpr const char* kBase = "/webapps/services";
inline std::string at(const std::string& path) {
  return std::string(kBase) + path;
}

// What a request reported back.
struct Outcome {
  std::atomic<int> successes{0};
  std::atomic<int> errors{0};
  std::mutex mutex;
  std::shared_ptr<VXNSuccessResponse> success;
  std::shared_ptr<VXNErrorResponse> error;
  bool onMainThread = false;

  int total() const { return successes + errors; }
};

// A request with a chosen path, method and body that can demand a login first.
class TestRequest : public VXServerOperation {
 public:
  TestRequest(std::string path,
              std::string method = "GET",
              platform::Value body = {},
              bool loginFirst = false)
      : VXServerOperation(std::move(path), std::move(method), std::move(body)) {
    alwaysPerformLoginFirst = loginFirst;
  }
};

class ClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VXSettings::clearAll();
    platform::HTTPCookieStorage::shared().removeAllCookies();
    VXServerOperation::clearSharedCookies();
    // The server's base address comes from the settings, as in the app.
    VXSettings::settings()->set(settings::enterpriseServer, server.url("/webapps/services"));
    engine = std::make_shared<VXNetworkEngine>();
    engine->setServerDomain(VXSettings::settings()->get(settings::enterpriseServer));
    engine->setAppKey(std::string(kTestKey));
    engine->setAppSecret(std::string(kTestSecret));
    engine->setAppVersion(std::string("6.2"));
  }
  void TearDown() override {
    engine->cancelAllRequests();
    VXSettings::clearAll();
  }

  std::shared_ptr<Outcome> send(const VXServerOperationPtr& request,
                                platform::DispatchQueuePtr queue = nullptr) {
    auto outcome = std::make_shared<Outcome>();
    request->setSuccessBlock([outcome](const std::shared_ptr<VXNSuccessResponse>& r) {
      std::lock_guard lock(outcome->mutex);
      outcome->success = r;
      outcome->onMainThread = platform::isMainThread();
      ++outcome->successes;
    });
    request->setErrorBlock([outcome](const std::shared_ptr<VXNErrorResponse>& r) {
      std::lock_guard lock(outcome->mutex);
      outcome->error = r;
      outcome->onMainThread = platform::isMainThread();
      ++outcome->errors;
    });
    engine->addOperation(request, std::move(queue));
    return outcome;
  }

  // Runs the main loop until every outcome has called back (the limit only ends a
  // test that went wrong: a loaded machine may take seconds).
  static bool waitFor(const std::vector<std::shared_ptr<Outcome>>& outcomes) {
    return platform::RunLoop::main().runUntil(
        [&] {
          for (const auto& o : outcomes)
            if (o->total() == 0)
              return false;
          return true;
        },
        60.0);
  }
  // Requests run one at a time and call back in order, so once a request queued
  // last has called back, every earlier callback would have shown.
  void barrier() {
    server.get("/barrier", Reply::json("{}"));
    auto outcome = send(std::make_shared<TestRequest>("/barrier"));
    ASSERT_TRUE(waitFor({outcome}));
  }

  static VXNetworkUser emailUser(bool withToken) {
    VXNetworkUser user;
    user.loginType = VXNetworkUser::kLoginTypeEmail;
    user.email = "runner@example.com";
    user.password = "pw-for-tests";
    if (withToken)
      user.kestravonAccessToken = "tok123";
    return user;
  }

  ServerDouble server;
  std::shared_ptr<VXNetworkEngine> engine;
};

}  // namespace kv::test
