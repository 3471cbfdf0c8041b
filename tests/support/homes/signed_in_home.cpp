/*
 * Turns the home made by seedLoggedInHome() into one with a full account: it reopens the stores,
 * gives the user a login type, an email and an access token, and closes them again. If asked, it
 * also gives the sessions the ids and times of synced ones. Each step opens and closes the stores
 * itself, so the steps must run one after the other.
 */
#include "tests/support/homes/signed_in_home.h"

#include <gtest/gtest.h>

#include "platform/foundation/app_home.h"
#include "platform/secrets/secret_store.h"
#include "src/database/core/vx_database.h"
#include "src/database/core/vx_database_class.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/database/objects/vx_database_user.h"
#include "tests/support/homes/logged_in_home.h"

namespace kv::test {

std::vector<std::string> signedInAppEnvironment() {
  return {"KESTRAVON_APP_SECRET=window-test-secret", "DBUS_SESSION_BUS_ADDRESS=disabled:"};
}

void changeStoredSessions(const std::filesystem::path& home,
                          const std::function<void(VXDatabaseSession&)>& change) {
  platform::setAppHome(home.string());
  ASSERT_TRUE(VXDatabase::setupDatabaseStackWithDatabaseClasses(VXDatabaseClassesUsed()));
  auto all = VXDatabaseSession::findAll();
  ASSERT_TRUE(all);
  // Saves each session right after its change, so a failed save stops the loop with the earlier
  // sessions already stored.
  for (const auto& session : *all) {
    change(*session);
    ASSERT_TRUE(session->save());
  }
  VXDatabase::closeStores();
  platform::setAppHome({});
}

void seedSignedInHome(const std::filesystem::path& home, bool synced) {
  seedLoggedInHome(home);
  platform::setAppHome(home.string());
  platform::secrets::SecretStore::setShared(
      platform::secrets::FileSecretStore::open(platform::secrets::defaultSecretsFilePath()));
  ASSERT_TRUE(VXDatabase::setupDatabaseStackWithDatabaseClasses(VXDatabaseClassesUsed()));
  auto users = VXDatabaseUser::findAll();
  // The seeding above creates exactly one user, so any other number means that it failed.
  ASSERT_TRUE(users && users->size() == 1);
  auto user = users->front();
  user->setLoginType(1);
  user->setEmail("anna@example.com");
  user->setKestravonAccessToken("window-test-token");
  ASSERT_TRUE(user->save());
  VXDatabase::closeStores();
  platform::secrets::SecretStore::setShared(nullptr);
  platform::setAppHome({});
  if (synced)
    changeStoredSessions(home, [](VXDatabaseSession& session) {
      // Day number modulo 1000, added to 9000: a start of 1700000000000 is day 19675 and gives
      // 9675. The next two sessions get 9676 and 9677, so the ids differ as long as the sessions
      // start on different days.
      session.setGlobalId(9000 + session.startUnixTimestamp() / 86400000LL % 1000);
      session.setDuration(1800000);
      session.setEndUnixTimestamp(session.startUnixTimestamp() + 1800000);
    });
}

}  // namespace kv::test
