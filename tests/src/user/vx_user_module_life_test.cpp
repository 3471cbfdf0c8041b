/*
 * Checks the life of the current user in the user module: login, anonymous start, logout, restart
 * and shutdown. After these steps the tests compare the places that must agree, namely the
 * module's current user, the user the network engine signs requests with, the saved state, the
 * stored records and the secret store. The fixture collects posted notifications in `seen`, which
 * tests clear between steps to look at one step at a time. Two further parts cover the default
 * user's birthday and the migration that fills in missing login types.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/foundation/app_home.h"
#include "platform/foundation/time_zone.h"
#include "src/database/core/vx_user_secrets.h"
#include "src/network/client/vx_server_operation.h"
#include "tests/src/user/user_module_fixture.h"
#include "tests/support/scoped_env.h"

namespace kv::test {
namespace {

using platform::Value;

// A file that cannot be opened reads as an empty string.
std::string contentsOf(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// Every regular file under the folder that holds the text.
std::vector<std::string> filesHolding(const std::filesystem::path& folder,
                                      const std::string& text) {
  std::vector<std::string> found;
  // With an error code the iterator does not throw on a missing folder; the loop simply does not
  // run and the result is empty.
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_regular_file() && contentsOf(it->path()).find(text) != std::string::npos)
      found.push_back(it->path().string());
  }
  return found;
}

// Tells two states apart: no value means the engine has no user, while 0 means it has the local,
// anonymous one.
std::optional<std::uint64_t> engineUserId(const VXNetworkEngine& engine) {
  auto user = engine.user();
  return user ? std::optional<std::uint64_t>(user->globalId) : std::nullopt;
}

using UserModuleLifeTest = UserModuleTest;

TEST_F(UserModuleLifeTest, TheModuleIsSharedInjectedAndChecksTheEngineConfiguration) {
  EXPECT_EQ(module->networkEngine.lock(), engine);
  EXPECT_TRUE(module->checkForCorrectConfiguration());
  EXPECT_EQ(module->propertyNamesForAutoSaving(), std::vector<std::string>{"lastLoggedInUserId"});
  // An empty app secret is enough to make the configuration incorrect, even with an engine in
  // place.
  engine->setAppSecret(std::string());
  EXPECT_FALSE(module->checkForCorrectConfiguration());
  // The module holds the engine weakly, so the engine may be gone; the check has to cope with that
  // and return false.
  module->networkEngine.reset();
  EXPECT_FALSE(module->checkForCorrectConfiguration());
  EXPECT_FALSE(module->currentUser());
  EXPECT_FALSE(module->isCurrentUserLoggedIn());
}

TEST_F(UserModuleLifeTest, RestartRestoresOnlyALoggedInUserWhoseRecordStillExists) {
  struct Case {
    const char* name;
    std::function<void()> before;
    // The id of the user expected after the restart, or no value if nobody may be restored.
    std::optional<std::uint64_t> restoredId;
  };
  const std::vector<Case> cases = {
      {"logged in", [&] { logIn(); }, 7},
      {"record deleted",
       [&] {
         auto user = logIn();
         // In a lambda a failed ASSERT leaves the lambda alone; the case then still runs its
         // checks.
         ASSERT_TRUE(user->deleteObject());
       },
       std::nullopt},
      {"local user", [&] { module->loginAnonymously(); }, std::nullopt},
      {"anonymous after login",
       [&] {
         logIn();
         module->loginAnonymously();
       },
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.before();
    restart();
    auto user = module->currentUser();
    // The engine user is checked along with the module's, since a restored user without token and
    // password in the engine could not make requests.
    if (c.restoredId) {
      ASSERT_TRUE(user);
      EXPECT_EQ(user->globalId(), *c.restoredId);
      EXPECT_TRUE(module->isCurrentUserLoggedIn());
      // The engine can sign the user's requests at once.
      ASSERT_TRUE(engine->user());
      EXPECT_EQ(engine->user()->globalId, *c.restoredId);
      EXPECT_EQ(engine->user()->kestravonAccessToken, "tok-7");
      EXPECT_EQ(engine->user()->password, "secret-pw-1");
    } else {
      EXPECT_FALSE(user);
      EXPECT_FALSE(engine->user());
    }
    // The next case starts from nothing.
    module->logout();
    // The logout clears the saved user id first; otherwise this restart would bring the user of
    // the finished case back.
    restart();
  }
}

TEST_F(UserModuleLifeTest, TheSavedStateIsOnlyTheLastLoggedInUserId) {
  auto user = logIn();
  const auto& states = framework->stateStorage().stateDictionary();
  ASSERT_TRUE(states.count("VXUserModule"));
  // Comparing the whole dictionary also proves that nothing else, such as a token, is saved with
  // the state. The id is the objectId of the local record, not the server's globalId 7.
  EXPECT_EQ(states.at("VXUserModule"),
            Value::dictionary({{"lastLoggedInUserId", Value(user->objectId())}}));
  EXPECT_EQ(module->lastLoggedInUserId(), user->objectId());
  EXPECT_TRUE(user->firstLogin());
}

TEST_F(UserModuleLifeTest, NotificationsAndEngineUserFollowLoginAnonymousStartAndLogout) {
  auto user = logIn();
  ASSERT_TRUE(user);
  // Exactly one notification for a login, with the new user as its object.
  ASSERT_EQ(seenNames(), std::vector<std::string>{kNotifyVXUserModuleUserChanged});
  EXPECT_EQ(seen[0].userObject.asObjectOf<VXDatabaseUser>(), user);
  EXPECT_EQ(engineUserId(*engine), 7u);

  seen.clear();
  module->loginAnonymously();
  auto local = module->currentUser();
  ASSERT_TRUE(local);
  EXPECT_TRUE(local->isLocalUser());
  EXPECT_FALSE(module->isCurrentUserLoggedIn());
  ASSERT_EQ(seenNames(), std::vector<std::string>{kNotifyVXUserModuleUserChanged});
  EXPECT_EQ(seen[0].userObject.asObjectOf<VXDatabaseUser>(), local);
  // An anonymous start gives the engine a user with id 0, unlike the logout below, which leaves it
  // with none.
  EXPECT_EQ(engineUserId(*engine), 0u);
  // The id of the account is forgotten here, so a restart after an anonymous start does not return
  // to the account.
  EXPECT_FALSE(module->lastLoggedInUserId());

  seen.clear();
  auto account = logIn();
  seen.clear();
  module->logout();
  // The order is part of the check: the change to no user is announced before the logout.
  EXPECT_EQ(seenNames(), (std::vector<std::string>{kNotifyVXUserModuleUserChanged,
                                                   kNotifyVXUserModuleUserLoggedOut}));
  EXPECT_TRUE(seen[0].userObject.isNull());
  EXPECT_FALSE(module->currentUser());
  EXPECT_FALSE(engine->user());
  EXPECT_FALSE(module->lastLoggedInUserId());
  // The record stays, without its access token.
  auto kept = VXDatabaseUser::findByObjectId(account->objectId());
  // First the lookup itself has to succeed, then it has to have found a record; the two can fail
  // separately.
  ASSERT_TRUE(kept.ok() && *kept);
  EXPECT_EQ((*kept)->globalId(), 7u);
  EXPECT_EQ((*kept)->kestravonAccessToken(), "");
  EXPECT_TRUE(server.waitForRequests(1));
  barrier();
  // The stored record has already lost its token, yet the request still carries "tok-7": the
  // logout must take the token before clearing it.
  ASSERT_EQ(server.requestsTo(api("/auth/logout")).size(), 1u);
  // The server ends the session of the token the user leaves.
  EXPECT_EQ(server.requestsTo(api("/auth/logout"))[0].queryValue("access_token"), "tok-7");
}

// The local user is recognised by globalId 0. A second start must find that record again instead
// of creating another, so a single one is stored at the end.
TEST_F(UserModuleLifeTest, TwoAnonymousStartsReuseOneLocalRecord) {
  module->loginAnonymously();
  auto first = module->currentUser();
  module->loginAnonymously();
  auto second = module->currentUser();
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->objectId(), second->objectId());
  auto locals = VXDatabaseUser::findAllByProperty("globalId", Value(0));
  ASSERT_TRUE(locals.ok());
  EXPECT_EQ(locals->size(), 1u);
  // The default user: empty names, male, type 0, 12 years and one day old (in GMT).
  EXPECT_EQ(first->firstName(), "");
  EXPECT_TRUE(first->genderIsMale());
  EXPECT_EQ(first->loginType(), VXLoginTypeUndefined);
  ASSERT_TRUE(first->birthday());
}

// The birthday is tomorrow's date in the local zone, twelve years back, at midnight GMT.
// 1700000000 is November 14 at GMT+1; the next day, 15, in 2011 gives 1321315200. The second case
// starts on January 31, so the added day has to roll over to February 1.
TEST_F(UserModuleLifeTest, TheDefaultUserTurnsTwelveTomorrowInTimeZoneIndependentDays) {
  struct Case {
    double now;
    double birthday;
  };
  // 2023-11-14 23:13 at GMT+1 -> 2011-11-15; 2023-01-31 13:00 at GMT+1 -> 2011-02-01.
  const Case cases[] = {{1700000000, 1321315200}, {1675166400, 1296518400}};
  {
    // The sign in Etc names is reversed: Etc/GMT-1 lies one hour ahead of GMT. The reset that
    // follows makes the platform pick up the changed variable.
    ScopedEnv zone("TZ", "Etc/GMT-1");
    platform::TimeZone::resetSystemTimeZone();
    for (const auto& c : cases) {
      clock->setWallTime(c.now);
      auto user = module->defaultUser();
      // Asking for the default user only builds it; nothing is stored.
      EXPECT_TRUE(user->isTransient());
      EXPECT_EQ(user->birthday(), platform::Date(c.birthday)) << c.now;
      EXPECT_EQ(user->globalId(), 0u);
    }
  }
  // Stands after the block on purpose: `zone` has restored TZ by then, so later tests get the real
  // zone back.
  platform::TimeZone::resetSystemTimeZone();
}

TEST_F(UserModuleLifeTest, AfterLoginAndLogoutNoSecretIsInAnyFileOrLeftInTheSecretStore) {
  auto user = logIn("pw-NEVER-in-a-file");
  ASSERT_TRUE(user);
  const std::string id = user->objectId();
  // Shows first that the secrets really are stored somewhere; without this the searches below
  // would also pass if they had been lost.
  EXPECT_EQ(secrets->stored(kVXUserSecretsService, VXUserSecrets::account(id, "password")),
            "pw-NEVER-in-a-file");
  EXPECT_EQ(
      secrets->stored(kVXUserSecretsService, VXUserSecrets::account(id, "kestravonAccessToken")),
      "tok-7");
  // Searching after a restart covers what is written while the module shuts down and starts again,
  // with the user still logged in.
  restart();
  for (const char* secret : {"pw-NEVER-in-a-file", "tok-7"}) {
    EXPECT_TRUE(filesHolding(platform::appHome(), secret).empty()) << secret;
    EXPECT_TRUE(filesHolding(stateDir.path(), secret).empty()) << secret;
  }

  module->logout();
  barrier();
  // Goes through the full list of secret names, not just the two checked above, so a name added to
  // the list is covered too.
  for (const char* name : kVXUserSecretNames)
    EXPECT_FALSE(secrets->stored(kVXUserSecretsService, VXUserSecrets::account(id, name))) << name;
  for (const char* secret : {"pw-NEVER-in-a-file", "tok-7"}) {
    EXPECT_TRUE(filesHolding(platform::appHome(), secret).empty()) << secret;
    EXPECT_TRUE(filesHolding(stateDir.path(), secret).empty()) << secret;
  }
}

TEST_F(UserModuleLifeTest, ANewUserFromAnotherThreadBecomesCurrentOnTheMainThread) {
  auto user = formUser(VXLoginTypeEmail, "worker@example.com", "pw-123456");
  user->setGlobalId(99);
  // Atomic because the worker writes it while the main thread reads it.
  std::atomic<bool> returned{false};
  std::thread worker([&] {
    module->changeCurrentUserToNewUser(user);
    returned = true;
    platform::RunLoop::main().wakeUp();
  });
  // The main thread waits here and not in join(), so it stays free to carry out the change the
  // worker asked for. The wakeUp() in the worker lets it notice the flag.
  ASSERT_TRUE(waitFor([&] { return returned.load(); }));
  worker.join();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_TRUE(seen[0].onMainThread);
  ASSERT_TRUE(module->currentUser());
  EXPECT_EQ(module->currentUser()->globalId(), 99u);
  // The change has also stored the user, so it has a record by now.
  EXPECT_FALSE(module->currentUser()->isTransient());
}

TEST_F(UserModuleLifeTest, ShutdownStopsObservingAndClearsTheEngineUser) {
  logIn();
  ASSERT_TRUE(engine->user());
  // Keeps the module object alive past the shutdown, so its state can still be inspected once
  // sharedModule() returns null.
  auto kept = module;
  framework->shutdown();
  EXPECT_FALSE(engine->user());
  EXPECT_FALSE(kept->currentUser());
  EXPECT_FALSE(VXUserModule::sharedModule());
  // Re-login data after shutdown reach nobody.
  VXNetworkUser reloaded;
  reloaded.firstname = "Late";
  platform::NotificationCenter::defaultCenter().post(
      VXNUserDataChanged, nullptr,
      platform::Dictionary{{"user", std::make_shared<VXNUserBox>(reloaded)}});
  // Lets handlers that were queued rather than called directly run before the check.
  platform::RunLoop::main().runUntilIdle();
  // The one entry is the notification of the login; neither the shutdown nor the late data adds
  // another.
  EXPECT_TRUE(seen.size() == 1);
}

TEST_F(UserModuleLifeTest, LoginTypeMigrationFillsTheTypeFromTheCredentials) {
  struct Case {
    std::uint64_t globalId;
    std::uint64_t loginType;
    const char* email;
    const char* password;
    const char* facebookToken;
    std::uint64_t expected;
  };
  // A Facebook token comes before email and password, so row 1 with both becomes a Facebook login.
  // An email without a password, as in row 3, is not enough. Rows with globalId 0 or a type
  // already set are left as they are, even with a token.
  const Case cases[] = {
      {1, 0, "a@example.com", "pw", "fb", VXLoginTypeFacebook},
      {2, 0, "a@example.com", "pw", "", VXLoginTypeEmail},
      {3, 0, "a@example.com", "", "", VXLoginTypeUndefined},
      {0, 0, "a@example.com", "pw", "fb", VXLoginTypeUndefined},  // local user
      {4, VXLoginTypeRudovo, "", "", "fb", VXLoginTypeRudovo},
  };
  std::vector<VXUserModule::UserPtr> users;
  for (const auto& c : cases) {
    auto user = VXDatabaseUser::createObject();
    user->setGlobalId(c.globalId);
    user->setLoginType(c.loginType);
    user->setEmail(c.email);
    user->setPassword(c.password);
    user->setFacebookAccessToken(c.facebookToken);
    // The migration takes no users as arguments and works on the stored ones, so each must be
    // saved first.
    ASSERT_TRUE(user->save());
    users.push_back(user);
  }
  VXUserModule::migrateUndefinedUserLoginTypeForAllUsers();
  // Reads the objects held since the setup, without fetching them again: the migration must show
  // in these too.
  for (size_t i = 0; i < users.size(); ++i)
    EXPECT_EQ(users[i]->loginType(), cases[i].expected) << i;
}

}  // namespace
}  // namespace kv::test
