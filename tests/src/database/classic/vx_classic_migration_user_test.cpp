/*
 * Runs the classic import against a fixture database and checks where passwords, tokens and the
 * login end up. Each test loads an SQL dump as the old file; a handler then works through a list
 * of workers or, in the restart test, finishes what an earlier run left. Results are read back
 * from the new stores, the secret store, the saved module state and the raw bytes on disk. The
 * dump and the defaults must be in place before the handler runs, and the user worker comes before
 * the one that adds credentials to its user.
 */
#include <gtest/gtest.h>

#include "platform/facebook/facebook.h"
#include "platform/foundation/clock.h"

#include "src/database/classic/vx_classic_migration_settings.h"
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

  // No store file, journal or state file holds the password, nor the old file once read.
  dropStack();
  // The stack is dropped first, without deleting its files, so the walk sees them as a restarted
  // app would. It compares raw bytes, which also catches the password in pages or journals that a
  // query would not show.
  for (const auto& folder : {platform::applicationSupportDirectory(), platform::libraryDirectory(),
                             platform::documentsDirectory()}) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
      if (entry.is_regular_file()) {
        EXPECT_EQ(contentsOf(entry.path()).find("hunter2-classic"), std::string::npos)
            << entry.path();
      }
  }
  // The rest of the old file is as it was.
  EXPECT_EQ(query("SELECT email FROM user_data WHERE user_id = 1")[0], "anna@example.org");
  EXPECT_EQ(query("SELECT passwd FROM user_data WHERE user_id = 1")[0], "NULL");
  EXPECT_TRUE(VXSettings::settings()->get(settings::classicImportPasswordsToClear).isNull());
}

// Removes the user model from the import's thread, as when its store does not open.
struct UserStoreGone : VXClassicMigrationWorkerBase {
  using VXClassicMigrationWorkerBase::VXClassicMigrationWorkerBase;
  // Runs as a worker ahead of the user worker and takes away both contexts and the coordinator for
  // the user model's key. The old database handle is not used.
  void migrateDatabase(sqlite3*) override {
    const auto& key = VXDatabaseUser::databaseClassInfo().modelName;
    VXDatabase::setManagedObjectContext(nullptr, key);
    VXDatabase::setRootManagedObjectContext(nullptr, key);
    VXDatabase::setPersistentStoreCoordinator(nullptr, key);
  }
};

TEST_F(ClassicImportTest, AUserThatCannotBeKeptIsAnImportErrorAndTheOldPasswordStays) {
  struct Case {
    const char* name;
    bool keyringLocked;
    bool storeGone;
    bool userStored;
  };
  // With the keyring locked the user record can be written but the password cannot; with the store
  // gone neither can. Both must end in the same single error, and userStored says whether the
  // record is there to check.
  for (const Case c :
       {Case{"locked keyring", true, false, true}, Case{"no user store", false, true, false}}) {
    SCOPED_TRACE(c.name);
    // Each pass starts over with new stores, a freshly loaded old file, no recorded migration
    // version and a new delegate, so that the counts checked below belong to this pass alone.
    VXDatabase::reset();
    ASSERT_TRUE(VXDatabase::setupDatabaseStackWithDatabaseClasses(VXDatabaseClassesUsed()));
    std::filesystem::remove(oldDatabasePath());
    loadFixture("classic_v36.sql");
    VXSettings::settings()->set(settings::kestravonClassicMigrationVersion, platform::Value());
    delegate = std::make_shared<RecordingMigrationDelegate>();
    secrets->setUnavailable(c.keyringLocked);
    std::vector<VXClassicMigrationWorkerClass> workers;
    if (c.storeGone)
      workers.push_back(VXClassicMigrationWorker<UserStoreGone>());
    workers.push_back(VXClassicMigrationWorker<VXClassicMigrationWorkerDBUser>());
    runToEnd(VXClassicMigrationHandler::createWithWorkers(workers));
    secrets->setUnavailable(false);

    EXPECT_EQ(delegate->succeeded, 0);
    ASSERT_EQ(delegate->errors.size(), 1u);
    EXPECT_EQ(delegate->errors[0].code, 10);
    EXPECT_NE(delegate->errors[0].localizedDescription().find("Error saving a user"),
              std::string::npos);
    // The old file keeps the only copy of the password.
    EXPECT_EQ(query("SELECT passwd FROM user_data WHERE user_id = 1")[0], "hunter2-classic");
    // An id left in this list would make the next handler clear that user's old password, as the
    // restart test below shows, and here that would destroy the last copy.
    EXPECT_TRUE(VXSettings::settings()->get(settings::classicImportPasswordsToClear).isNull());
    if (c.userStored) {
      // The record made it: it still owns the login, the user signs in again.
      VXFrameworkStateStorage state(nullptr);
      state.loadModuleStates();
      ASSERT_TRUE(state.stateDictionary().count("VXUserModule"));
      auto anna =
          found(VXDatabaseUser::findAllByProperty("email", platform::Value("anna@example.org")));
      ASSERT_EQ(anna.size(), 1u);
      EXPECT_EQ(state.stateDictionary()
                    .at("VXUserModule")
                    .asDictionary()
                    .at("lastLoggedInUserId")
                    .asString(),
                anna[0]->objectId());
    }
  }
}

// A run killed after it counted as complete, before the old file's password was cleared.
TEST_F(ClassicImportTest, APasswordLeftInTheOldFileIsClearedAtTheNextStart) {
  loadFixture("classic_v36.sql");
  auto s = VXSettings::settings();
  // Version 1 marks the import as done, and the list names the old user_id whose password is still
  // to be cleared.
  s->set(settings::kestravonClassicMigrationVersion, platform::Value(1));
  s->set(settings::classicImportPasswordsToClear, platform::Value::array({platform::Value(1)}));
  // No run is started: creating the handler and asking shouldDoMigration() is enough for the row
  // checked next to be cleared.
  auto handler = VXClassicMigrationHandler::create();
  EXPECT_FALSE(handler->shouldDoMigration());
  EXPECT_EQ(query("SELECT passwd FROM user_data WHERE user_id = 1")[0], "NULL");
  EXPECT_EQ(query("SELECT count(*) FROM session_data")[0], "4");
  // Setting a column to null in SQLite can leave the old text in unused parts of a page, so the
  // bytes of the file are searched as well.
  EXPECT_EQ(contentsOf(oldDatabasePath()).find("hunter2-classic"), std::string::npos);
  EXPECT_TRUE(s->get(settings::classicImportPasswordsToClear).isNull());
  // Nothing is owed any more: the next start does not touch the file.
  const auto before = contentsOf(oldDatabasePath());
  EXPECT_FALSE(VXClassicMigrationHandler::create()->shouldDoMigration());
  EXPECT_EQ(contentsOf(oldDatabasePath()), before);
}

}  // namespace
}  // namespace kv::test

namespace kv::test {
namespace {

// Extends the import fixture with a Facebook app id and a token cache that writes to the recording
// secret store, so a test can follow a token from the defaults to the user and the cache.
class ClassicCredentialsTest : public ClassicImportTest {
 protected:
  void SetUp() override {
    ClassicImportTest::SetUp();
    platform::facebook::TokenCache::setSecretStoreForTesting(secrets);
    platform::facebook::Settings::setDefaultAppID("4242");
  }
  // Undoes SetUp in reverse order; the app id and the cache's store are process-wide and would
  // otherwise reach later tests.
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
    // expiresIn counts seconds from the virtual clock's time: 3600 gives 1700003600, and -60 gives
    // 1699999940, a token already expired.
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
    // Written out first, so the search below reads a defaults file that matches the values in
    // memory.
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
  // The cache holds milliseconds: (1700000000 + 3600) * 1000 = 1700003600000. The refresh date is
  // the time of the import.
  EXPECT_EQ(cached->expirationDate, 1700003600000);
  EXPECT_EQ(cached->refreshDate, 1700000000000);
  expectInNoFile("fb-token-classic");
  expectInNoFile("tw-secret-classic");
}

TEST_F(ClassicCredentialsTest, ExpiredTokenIsKeptOnTheUserOnly) {
  // The token expired a minute ago: the user record still gets it, but the cache must stay empty.
  importWithFacebookUser(true, -60);
  EXPECT_EQ(anna->facebookAccessToken(), "fb-token-classic");
  EXPECT_FALSE(platform::facebook::TokenCache::defaultCache().fetchTokenInformation());
}

TEST_F(ClassicCredentialsTest, EmailUserGetsNoFacebookToken) {
  importWithFacebookUser(false, 3600);
  EXPECT_EQ(anna->facebookAccessToken(), "");
  EXPECT_FALSE(platform::facebook::TokenCache::defaultCache().fetchTokenInformation());
  // A token that is not taken over must still be removed from the defaults, not just ignored.
  expectInNoFile("fb-token-classic");
}

}  // namespace
}  // namespace kv::test
