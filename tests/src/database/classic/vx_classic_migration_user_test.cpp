#include <gtest/gtest.h>

#include "platform/facebook/facebook.h"
#include "platform/foundation/clock.h"

#include "src/database/classic/vx_classic_migration_workers.h"
#include "src/database/objects/vx_database_user.h"
#include "src/framework/core/vx_framework_state_storage.h"
#include "tests/src/database/classic/classic_fixture.h"

namespace kv::test {
namespace {

TEST_F(ClassicImportTest, UsersArriveWithTheirPasswordOnlyInTheSecretStore) {
  loadFixture("classic_v36.sql");
  defaults()->setInteger(120, "heartRateZoneBegin");
  defaults()->setInteger(190, "heartRateZoneEnd");
  defaults()->setInteger(0, "restingHeartRate");
  auto handler = VXClassicMigrationHandler::createWithWorkers(
      {VXClassicMigrationWorker<VXClassicMigrationWorkerDBUser>()});
  runToEnd(handler);
  EXPECT_TRUE(delegate->errors.empty());

  auto anna =
      found(VXDatabaseUser::findAllByProperty("email", platform::Value("anna@example.org")));
  ASSERT_EQ(anna.size(), 1u);
  EXPECT_EQ(anna[0]->globalId(), 98765u);
  EXPECT_EQ(anna[0]->password(), "hunter2-classic");
  EXPECT_EQ(anna[0]->heartRateZones().zoneBegin, 120);
  EXPECT_EQ(anna[0]->heartRateZones().zoneEnd, 190);
  EXPECT_EQ(found(VXDatabaseUser::findAll()).size(), 2u);  // text in numeric columns reads as 0

  // The logged-in user is handed to the user module's saved state.
  VXFrameworkStateStorage state(nullptr);
  state.loadModuleStates();
  ASSERT_TRUE(state.stateDictionary().count("VXUserModule"));
  EXPECT_EQ(
      state.stateDictionary().at("VXUserModule").asDictionary().at("lastLoggedInUserId").asString(),
      anna[0]->objectId());

  // No store file, journal or state file holds the password.
  dropStack();
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(platform::applicationSupportDirectory()))
    if (entry.is_regular_file()) {
      EXPECT_EQ(contentsOf(entry.path()).find("hunter2-classic"), std::string::npos)
          << entry.path();
    }
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(platform::libraryDirectory()))
    if (entry.is_regular_file()) {
      EXPECT_EQ(contentsOf(entry.path()).find("hunter2-classic"), std::string::npos)
          << entry.path();
    }
}

}  // namespace
}  // namespace kv::test

namespace kv::test {
namespace {

class ClassicCredentialsTest : public ClassicImportTest {
 protected:
  void SetUp() override {
    ClassicImportTest::SetUp();
    platform::facebook::TokenCache::setSecretStoreForTesting(secrets);
    platform::facebook::Settings::setDefaultAppID("4242");
  }
  void TearDown() override {
    platform::facebook::Settings::setDefaultAppID({});
    platform::facebook::TokenCache::setSecretStoreForTesting(nullptr);
    ClassicImportTest::TearDown();
  }
  // The users, then the credentials; anna (old user 1) is the logged-in one.
  void importWithFacebookUser(bool facebookUser, double expiresIn) {
    loadFixture("classic_v36.sql");
    exec(std::string("UPDATE user_data SET is_facebook_user = ") + (facebookUser ? "1" : "0") +
         " WHERE user_id = 1");
    defaults()->setObject(platform::Value("tw-user"), "twitterUsername");
    defaults()->setObject(platform::Value("tw-secret-classic"), "twitterPassword");
    defaults()->setObject(platform::Value("fb-token-classic"), "facebookAccessToken");
    defaults()->setObject(
        platform::Value(platform::Date(platform::Clock::current().now() + expiresIn)),
        "facebookExpirationDate");
    defaults()->synchronize();
    auto handler = VXClassicMigrationHandler::createWithWorkers(
        {VXClassicMigrationWorker<VXClassicMigrationWorkerDBUser>(),
         VXClassicMigrationWorker<VXClassicMigrationWorkerSocialNetworkCredentials>()});
    runToEnd(handler);
    for (const auto& e : delegate->errors)
      ADD_FAILURE() << e.localizedDescription();
    auto users =
        found(VXDatabaseUser::findAllByProperty("email", platform::Value("anna@example.org")));
    ASSERT_EQ(users.size(), 1u);
    anna = users[0];
  }
  // Not in the defaults file or any other file of the app home.
  void expectInNoFile(const std::string& secret) {
    defaults()->synchronize();
    for (const auto& key :
         {"twitterUsername", "twitterPassword", "facebookAccessToken", "facebookExpirationDate"})
      EXPECT_TRUE(defaults()->objectForKey(key).isNull()) << key;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(platform::appHome())) {
      if (entry.is_regular_file()) {
        EXPECT_EQ(contentsOf(entry.path()).find(secret), std::string::npos) << entry.path();
      }
    }
  }

  platform::ScopedVirtualClock clock{1700000000.0};
  std::shared_ptr<VXDatabaseUser> anna;
};

TEST_F(ClassicCredentialsTest, FacebookTokenGoesToTheSecretStoreAndTheTokenCache) {
  importWithFacebookUser(true, 3600);
  EXPECT_EQ(anna->facebookAccessToken(), "fb-token-classic");
  auto cached = platform::facebook::TokenCache::defaultCache().fetchTokenInformation();
  ASSERT_TRUE(cached);
  EXPECT_EQ(cached->accessToken, "fb-token-classic");
  EXPECT_EQ(cached->expirationDate, 1700003600000);
  EXPECT_EQ(cached->refreshDate, 1700000000000);
  expectInNoFile("fb-token-classic");
  expectInNoFile("tw-secret-classic");
}

TEST_F(ClassicCredentialsTest, ExpiredTokenIsKeptOnTheUserOnly) {
  importWithFacebookUser(true, -60);
  EXPECT_EQ(anna->facebookAccessToken(), "fb-token-classic");
  EXPECT_FALSE(platform::facebook::TokenCache::defaultCache().fetchTokenInformation());
}

TEST_F(ClassicCredentialsTest, EmailUserGetsNoFacebookToken) {
  importWithFacebookUser(false, 3600);
  EXPECT_EQ(anna->facebookAccessToken(), "");
  EXPECT_FALSE(platform::facebook::TokenCache::defaultCache().fetchTokenInformation());
  expectInNoFile("fb-token-classic");
}

}  // namespace
}  // namespace kv::test
