/*
 * Follows the service identifiers of both editions from the main bundle through setDefaultSettings
 * into the settings, and from there to serviceIdentifiersForEdition. Settings and main bundle are
 * process-wide: the fixture clears the settings before and after a test and takes its bundle out
 * afterwards, and a test with its own bundle installs it before calling setDefaultSettings. The
 * last test takes another path, that of the secret keys, which are looked up in the environment,
 * the shared secret store and the app defaults, and moved out of the preferences when found there.
 * It works on a memory store that it shares at its start and takes out at its end.
 */
#include "src/framework/appsettings/vx_service_identifiers.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/foundation/bundle.h"
#include "platform/foundation/user_defaults.h"
#include "platform/secrets/secret_store.h"
#include "platform/secrets/service_keys.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/settings/vx_settings.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace {

class ServiceIdentifiersTest : public ::testing::Test {
 protected:
  // The settings are reached through static calls, so a value set by an earlier test would still
  // be there and hide the defaults this one expects.
  void SetUp() override { VXSettings::clearAll(); }
  // Some tests install a bundle that points into their own temporary directory; it must not stay
  // the main bundle for the tests that follow.
  void TearDown() override {
    VXSettings::clearAll();
    platform::Bundle::setMainBundle(nullptr);
  }
};

TEST_F(ServiceIdentifiersTest, DefaultsCarryEachEditionsProductionValues) {
  setDefaultSettings();
  // The expected values are given by position and are all strings, so the compiler won't notice
  // two swapped ones. The two rows share the analytics tracking id and the conversion id; the
  // other six values differ, and a mix-up of the editions shows in those.
  struct Case {
    bool full;
    VXServiceIdentifiers expected;
  } cases[] = {
      {true,
       {"a5c3e1f7b9d2a4c6e8f0b1d3a5c7e9f2", "MPQR2W4VX6Z8BDFH3JKL", "UA-70523864-2",
        "ios.kestravon.pro", "a0b1c2d3e4f5a6b7c8d9e0f-1a2b3c4d-5e6f-4a1b-8c2d-3e4f5a6b7c8d",
        "420318675", "Pq7Rs8Tu9Vw0Xy1Za2B", "kestravonpro"}},
      {false,
       {"f2e9c7a5d3b1f0e8c6a4d2b9f7e5c3a1", "TNCQ4U8PW6WONJMI7EZE", "UA-70523864-2",
        "ios.kestravon.lite", "f9e8d7c6b5a4f3e2d1c0b9a-8f7e6d5c-4b3a-4f2e-9d1c-0b9a8f7e6d5c",
        "420318675", "Hj3Kl4Mn5Op6Qr7St8U", "kestravonlite"}},
  };
  for (const auto& c : cases) {
    auto got = serviceIdentifiersForEdition(c.full);
    SCOPED_TRACE(c.full ? "full edition" : "basic edition");
    EXPECT_EQ(got.crashReportingAppId, c.expected.crashReportingAppId);
    EXPECT_EQ(got.flurryApiKey, c.expected.flurryApiKey);
    EXPECT_EQ(got.googleAnalyticsTrackingId, c.expected.googleAnalyticsTrackingId);
    EXPECT_EQ(got.googleAnalyticsAppName, c.expected.googleAnalyticsAppName);
    EXPECT_EQ(got.localyticsAppKey, c.expected.localyticsAppKey);
    EXPECT_EQ(got.conversionId, c.expected.conversionId);
    EXPECT_EQ(got.conversionLabel, c.expected.conversionLabel);
    EXPECT_EQ(got.facebookURLSchemeSuffix, c.expected.facebookURLSchemeSuffix);
  }
}

// The second setDefaultSettings must leave the two values set here alone: a default counts only
// while the user has set nothing for that key.
TEST_F(ServiceIdentifiersTest, AUserSettingOverridesTheDefaultAndSurvivesTheNextLaunch) {
  setDefaultSettings();
  VXSettings::settings()->set(settings::flurryApiKeyFullEdition,
                              std::string("OWNKEY0000000000000A"));
  VXSettings::settings()->set(settings::conversionTrackingId, std::string("111"));
  setDefaultSettings();  // the next launch writes the defaults again
  auto full = serviceIdentifiersForEdition(true);
  EXPECT_EQ(full.flurryApiKey, "OWNKEY0000000000000A");
  EXPECT_EQ(full.conversionId, "111");
  // Others keep their defaults; the basic edition's key is its own.
  EXPECT_EQ(full.localyticsAppKey, "a0b1c2d3e4f5a6b7c8d9e0f-1a2b3c4d-5e6f-4a1b-8c2d-3e4f5a6b7c8d");
  EXPECT_EQ(serviceIdentifiersForEdition(false).flurryApiKey, "TNCQ4U8PW6WONJMI7EZE");
}

// Only the first identifier gives the full edition. An empty one counts as basic, so the lesser
// edition is what a bundle with a blank identifier gets.
TEST_F(ServiceIdentifiersTest, EditionFollowsTheBaseBundleIdentifier) {
  struct Case {
    const char* baseIdentifier;
    bool full;
  } cases[] = {{"com.kestravon.ios.pro", true}, {"com.kestravon.ios.lite", false}, {"", false}};
  for (const auto& c : cases) {
    kv::test::TempDir dir;
    // The stream is a temporary that ends with this statement, which closes the file, so the whole
    // text is on disk before the bundle is opened.
    std::ofstream(dir / "Info.plist")
        << R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict>)"
        << "<key>baseBundleIdentifier</key><string>" << c.baseIdentifier << "</string>"
        << "</dict></plist>";
    // isFullEditionBuild takes no argument and asks the main bundle, so this case's bundle has to
    // be in place before the call.
    platform::Bundle::setMainBundle(platform::Bundle::bundleWithPath(dir.path().string()));
    EXPECT_EQ(isFullEditionBuild(), c.full) << c.baseIdentifier;
  }
}

// The entry gives values for single editions by the key's suffix, plus one empty string. The
// checks cover a value for the full edition, one for the basic edition, an empty one and several
// that are missing.
TEST_F(ServiceIdentifiersTest, IdentifiersComeFromTheBundlesInformationEntry) {
  kv::test::TempDir dir;
  std::ofstream(dir / "Info.plist")
      << R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict>)"
      << "<key>VXServiceIdentifiers</key><dict>"
      << "<key>flurryApiKeyFullEdition</key><string>BUILDKEY00000000000F</string>"
      << "<key>conversionTrackingLabelBasicEdition</key><string>BUILDLABEL</string>"
      << "<key>serverAppUidFullEdition</key><string>build-uid</string>"
      << "<key>localyticsAppKeyFullEdition</key><string></string>"
      << "</dict></dict></plist>";
  // This has to come before setDefaultSettings, which takes the identifiers from whatever bundle
  // is the main one when it is called.
  platform::Bundle::setMainBundle(platform::Bundle::bundleWithPath(dir.path().string()));
  setDefaultSettings();
  EXPECT_EQ(serviceIdentifiersForEdition(true).flurryApiKey, "BUILDKEY00000000000F");
  EXPECT_EQ(serviceIdentifiersForEdition(false).conversionLabel, "BUILDLABEL");
  // Read straight from the settings, where a missing value is an empty optional;
  // serviceIdentifiersForEdition turns the same lack into an empty string.
  EXPECT_EQ(VXSettings::settings()->get(settings::serverAppUidFullEdition), "build-uid");
  // What the entry lacks, or leaves empty, has no value: nothing falls back to a key in code.
  EXPECT_EQ(serviceIdentifiersForEdition(true).localyticsAppKey, "");
  EXPECT_EQ(serviceIdentifiersForEdition(true).crashReportingAppId, "");
  EXPECT_FALSE(VXSettings::settings()->get(settings::serverAppUidBasicEdition));

  // A bundle without the entry leaves every identifier unset.
  kv::test::TempDir bare;
  std::ofstream(bare / "Info.plist")
      << R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict></dict></plist>)";
  platform::Bundle::setMainBundle(platform::Bundle::bundleWithPath(bare.path().string()));
  // The settings aren't cleared between the two bundles, so this call must also drop the defaults
  // the first bundle brought. Otherwise the full edition's key and uid from above would still be
  // found.
  setDefaultSettings();
  EXPECT_EQ(serviceIdentifiersForEdition(true).flurryApiKey, "");
  EXPECT_FALSE(VXSettings::settings()->get(settings::serverAppUidFullEdition));
}

// Service keys are secrets: the secret store's, else what the build or the environment put into
// the app defaults; never the preferences, and a key an older version left there moves into
// the secret store on first use.
TEST_F(ServiceIdentifiersTest, ServiceKeysLiveInTheSecretStoreNeverInThePreferences) {
  auto secrets = platform::secrets::makeMemorySecretStore();
  // The key functions take no store as an argument and use the shared one, so it is set before the
  // first of them is called.
  platform::secrets::SecretStore::setShared(secrets);
  auto defaults = platform::UserDefaults::standardUserDefaults();
  const std::string service = platform::secrets::kServiceKeysService;

  // One left in the preferences by an older version leaves them for the secret store.
  kv::test::ScopedEnv noSecret(kVXAppSecretEnvironmentVariable, nullptr);
  // Written under the plain name that the secret store uses for the same key after the move.
  defaults->setObject(platform::Value("left-in-the-preferences"), "serverAppSecret");
  ASSERT_TRUE(defaults->synchronize());
  // The read itself does the move, so the two checks after it hold only in this order.
  EXPECT_EQ(VXServiceKey(settings::serverAppSecret), "left-in-the-preferences");
  EXPECT_TRUE(defaults->objectForKey("serverAppSecret").isNull());
  EXPECT_EQ(secrets->secretString(service, "serverAppSecret").value(), "left-in-the-preferences");
  // A key set now goes to the secret store only; the environment's, when named, comes first.
  ASSERT_TRUE(VXSetServiceKey(settings::serverAppSecret, "set-by-the-user"));
  // The variable is named here but unset, so the lookup goes on to the secret store.
  EXPECT_EQ(VXServiceKey(settings::serverAppSecret, kVXAppSecretEnvironmentVariable),
            "set-by-the-user");
  {
    // The store still holds the user's key, so the same call as above now shows that the
    // environment goes before the store.
    kv::test::ScopedEnv build(kVXAppSecretEnvironmentVariable, "from-the-build");
    EXPECT_EQ(VXServiceKey(settings::serverAppSecret, kVXAppSecretEnvironmentVariable),
              "from-the-build");
  }
  // Without either, what the build put into the app defaults.
  ASSERT_TRUE(VXSetServiceKey(settings::serverAppSecret, ""));
  EXPECT_FALSE(VXServiceKey(settings::serverAppSecret));
  VXSettings::appDefaults()->set(settings::serverAppSecret, std::string("bundled"));
  EXPECT_EQ(VXServiceKey(settings::serverAppSecret), "bundled");

  // The story bucket's secret: the environment, else the secret store.
  {
    kv::test::ScopedEnv env(kVXStoryAudioSecretEnvironmentVariable, nullptr);
    EXPECT_FALSE(storyAudioSecretAccessKey());
    ASSERT_TRUE(VXSetServiceKey(settings::storyAudioSecretAccessKey, "kept-in-the-store"));
    EXPECT_EQ(storyAudioSecretAccessKey(), "kept-in-the-store");
  }
  const char* secret = "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY";
  kv::test::ScopedEnv env(kVXStoryAudioSecretEnvironmentVariable, secret);
  // The store still has its own value for this key from the block above, and the environment's
  // wins over it.
  EXPECT_EQ(storyAudioSecretAccessKey(), secret);

  // The user's settings file never holds a key.
  ASSERT_TRUE(defaults->synchronize());
  std::ifstream file(platform::UserDefaults::standardDefaultsPath());
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // Searches the whole text for each value used above, not for the key names, so a copy filed
  // under another name would be found too.
  for (const char* value : {secret, "left-in-the-preferences", "set-by-the-user",
                            "kept-in-the-store", "from-the-build", "bundled"})
    EXPECT_EQ(text.find(value), std::string::npos) << value;
  platform::secrets::SecretStore::setShared(nullptr);
}

}  // namespace
