#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "src/network/client/vx_network_engine.h"

namespace kv::test {

// An engine that talks to `serverDomain` (a loopback server double) as the test app.
inline std::shared_ptr<VXNetworkEngine> makeTestEngine(std::optional<std::string> serverDomain) {
  auto engine = std::make_shared<VXNetworkEngine>();
  engine->setServerDomain(std::move(serverDomain));
  engine->setAppKey(std::string("com.kestravon.ios.test"));
  engine->setAppSecret(std::string("test-signing-value-0123456789"));
  engine->setAppVersion(std::string("6.2"));
  return engine;
}

// The e-mail user the tests sign in with.
inline VXNetworkUser testEmailUser() {
  VXNetworkUser user;
  user.loginType = VXNetworkUser::kLoginTypeEmail;
  user.email = "runner@example.com";
  user.kestravonAccessToken = "tok123";
  return user;
}

}  // namespace kv::test
