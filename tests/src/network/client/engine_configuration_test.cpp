/*
 * Tests how configureNetworkEngine fills an engine from the settings, the app bundle and a secret
 * in the environment, and how it reports what it cannot use. The fixture swaps in an empty engine,
 * and configure runs the start-up steps in their order with the secret in place.
 * networkEngineConfigurationStatus takes no engine and gives the result of the latest
 * configuration, so the tests compare it with what configure returned. The ClientTest server
 * stands in as the configured address and shows what was sent.
 */
#include "src/network/client/vx_network_engine_configuration.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/foundation/bundle.h"
#include "platform/foundation/digest.h"
#include "src/network/client/vx_server_settings.h"
#include "tests/src/network/client/client_fixture.h"
#include "tests/support/scoped_env.h"

namespace kv::test {
namespace {

constexpr const char* kSecret = "configured-signing-value-0123456789";

// Start-up's order: the app defaults, then the engine's configuration, which reads the secret
// as a service key (the environment first).
class EngineConfigurationTest : public ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    engine = std::make_shared<VXNetworkEngine>();  // nothing set
  }
  // Returns the status of the configuration. The environment is changed only inside this call: the
  // return value is computed before env goes out of scope, so a test that needs the secret later
  // must set it itself.
  platform::Status configure(const char* secret) {
    ScopedEnv env(kVXAppSecretEnvironmentVariable, secret);
    setDefaultSettings();
    return configureNetworkEngine(*engine);
  }
};

TEST_F(EngineConfigurationTest, TakesTheSettingsAndTheAppsEntries) {
  EXPECT_FALSE(networkEngineConfigurationStatus());  // no secret yet
  // The process's environment holds the secret from here on.
  ScopedEnv env(kVXAppSecretEnvironmentVariable, kSecret);
  ASSERT_TRUE(configure(kSecret));
  auto bundle = platform::Bundle::mainBundle();
  ASSERT_TRUE(bundle);
  const std::string key = bundle->objectForInfoDictionaryKey("baseBundleIdentifier").stringValue();
  EXPECT_EQ(server.url("/webapps/services"), engine->serverDomain().value_or(""));
  EXPECT_EQ(key, engine->appKey().value_or(""));
  EXPECT_EQ(kSecret, engine->appSecret().value_or(""));
  EXPECT_EQ(bundle->objectForInfoDictionaryKey("CFBundleShortVersionString").stringValue(),
            engine->appVersion().value_or(""));
  // The edition follows from the end of the bundle identifier: with "pro" the feature set is 1 and
  // the full edition's uid applies, otherwise 2 and the basic one's.
  const bool full = key.ends_with("pro");
  EXPECT_EQ(full ? 1u : 2u, engine->appFeatureSet());
  EXPECT_EQ(VXSettings::settings()->get(full ? settings::serverAppUidFullEdition
                                             : settings::serverAppUidBasicEdition),
            engine->appUid());
  EXPECT_TRUE(engine->isLoggingEnabled());
  EXPECT_TRUE(engine->isDeflateCompressionEnabled());
  EXPECT_TRUE(engine->userAuthenticationFailedBlock());
  EXPECT_TRUE(networkEngineConfigurationStatus().ok());

  // The configured engine signs with the secret and fetches the server's settings.
  server.get("/webapps/services/settings/apps", Reply::json(R"({"adRequestInterval":45})"));
  std::atomic<bool> written{false};
  // Registered before the fetch starts, so the write of the setting cannot be missed.
  auto token = VXSettings::settings()->addObserverForSetting(
      settings::adRequestInterval, std::function<void()>([&] { written = true; }));
  retrieveAndSaveServerSettings(*engine);
  // Runs the main run loop while waiting, so work queued there can proceed, and gives up after 60
  // seconds.
  ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return written.load(); }, 60.0));
  EXPECT_EQ(45, VXSettings::settings()->get(settings::adRequestInterval));
  const auto r = server.lastRequest();
  // The token is the SHA-1 of the key, secret and date, joined and enclosed by "--". The date is
  // taken from the recorded request, because the test cannot know the time at which it was signed.
  EXPECT_EQ(platform::sha1Hex("--" + key + "--" + kSecret + "--" + r.header("X-Date") + "--"),
            r.header("X-Auth-Token"));
}

TEST_F(EngineConfigurationTest, MissingSecretIsAClearErrorAndNothingGoesOut) {
  // A missing and an empty secret must give the same error. The cast gives both list elements the
  // type const char*; a bare nullptr would stop the list's type from being deduced.
  for (const char* secret : {static_cast<const char*>(nullptr), ""}) {
    auto status = configure(secret);
    ASSERT_FALSE(status);
    EXPECT_EQ(kVXNetworkConfigurationErrorDomain, status.error().domain);
    EXPECT_EQ(VXNetworkConfigurationErrorMissingSecret, status.error().code);
    EXPECT_NE(std::string::npos,
              status.error().localizedDescription().find(kVXAppSecretEnvironmentVariable));
    EXPECT_EQ(status.error(), networkEngineConfigurationStatus().error());
    EXPECT_FALSE(engine->appSecret());
    // Everything else is configured, so requests fail for the secret alone.
    EXPECT_TRUE(engine->serverDomain());

    // The path has an answer ready, so a request that did go out would succeed and show up in the
    // count below.
    server.get("/webapps/services/x", Reply::json("{}"));
    auto outcome = send(std::make_shared<TestRequest>("/x"));
    ASSERT_TRUE(waitFor({outcome}));
    ASSERT_EQ(1, outcome->errors);
    EXPECT_EQ(VXServerOperation::missingSecretError().localizedDescription(),
              outcome->error->error->localizedDescription());
    EXPECT_EQ(0u, server.requestCount());
  }
}

TEST_F(EngineConfigurationTest, ServerAddressMustBeSecureOrOnThisMachine) {
  struct Case {
    std::string address;
    // The error code expected from configure.
    std::int64_t error;  // 0: accepted
  };
  const Case cases[] = {
      {"https://www.kestravon.com/webapps/services", 0},
      {server.url("/webapps/services"), 0},
      {"http://localhost:8080/webapps/services", 0},
      {"http://www.kestravon.com/webapps/services", VXNetworkConfigurationErrorRefusedServer},
      {"file:///tmp/webapps/services", VXNetworkConfigurationErrorRefusedServer},
      {"not an address", VXNetworkConfigurationErrorRefusedServer},
      {"", VXNetworkConfigurationErrorMissingServer},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    // Set before configure, whose defaults must leave a stored address alone; the accepted cases
    // show this by finding the same address in the engine.
    VXSettings::settings()->set(settings::enterpriseServer, c.address);
    auto status = configure(kSecret);
    if (c.error == 0) {
      EXPECT_TRUE(status);
      EXPECT_EQ(c.address, engine->serverDomain().value_or(""));
      continue;
    }
    ASSERT_FALSE(status);
    EXPECT_EQ(c.error, status.error().code);
    // All cases share one engine, and accepted addresses come before the refused ones. An empty
    // domain therefore means that a refusal also removes the address set earlier.
    EXPECT_FALSE(engine->serverDomain());
    EXPECT_EQ(kSecret, engine->appSecret().value_or(""));
  }
}

}  // namespace
}  // namespace kv::test
