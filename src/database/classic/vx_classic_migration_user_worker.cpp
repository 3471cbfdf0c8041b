/*
 * Turns each row of the old user table into a user object, adds the heart-rate zones and unit
 * choice from device-wide settings, and saves it. The new object id is recorded against the old
 * user id, so that data keyed by the old id can be tied to the new user. A row marked as logged
 * in, with a non-zero global id, also becomes the last logged-in user, both in the migration info
 * and in the saved module state. Saving comes before the login step, because a user that did not
 * reach the store must not be named there.
 */
#include <sqlite3.h>

#include "platform/foundation/user_defaults.h"
#include "src/database/classic/vx_classic_migration_helper.h"
#include "src/database/classic/vx_classic_migration_workers.h"
#include "src/database/objects/vx_database_user.h"
#include "src/framework/core/vx_framework_state_storage.h"
#include "src/framework/settings/vx_settings.h"
#include "src/framework/units/vx_unit_settings.h"

namespace {

// A leading Y, y, T, t or non-zero digit is true.
bool textIsTrue(const std::optional<std::string>& text) {
  if (!text)
    return false;
  for (char c : *text) {
    // Blanks, signs and zeros are passed over until a character decides: "-01" is true through its
    // 1, "no" is false at its n, and "0" or an empty text runs out of characters and is false.
    if (c == ' ' || c == '\t' || c == '+' || c == '-' || c == '0')
      continue;
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
  }
  return false;
}

// The record reached the store (its secrets aside).
bool isStored(VXDatabaseUser& user) {
  const auto& object = user.coreDataObject();
  bool stored = false;
  if (object)
    user.performBlockAndWait([&] { stored = !object->isInserted() && !object->hasChanges(); });
  return stored;
}

}  // namespace

void VXClassicMigrationWorkerDBUser::migrateDatabase(sqlite3* connection) {
  auto h = handler();
  if (!h)
    return;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(connection,
                         "SELECT user_id, isLocal, std_user, name, email, passwd, weight, height, "
                         "gender, firstname, lastname, birthday_unixtime, facebook_uid, global_id, "
                         "is_facebook_user, lastRouteSyncCompletedAt, isConnectedToMyFitnessPal "
                         "FROM user_data",
                         -1, &stmt, nullptr) != SQLITE_OK) {
    sqlite3_finalize(stmt);
    h->errorOccuredWithError(
        h->errorWithCode(VXClassicMigrationErrorUsers, "Error selecting Users: %s"));
    return;
  }
  VXFrameworkStateStorage stateStorage(nullptr);
  // Loaded before any row is handled, so that the later write replaces just the user module's
  // entry in the dictionary.
  stateStorage.loadModuleStates();
  auto defaults = platform::UserDefaults::standardUserDefaults();
  // Read once, since the choice belongs to the device: each imported user gets the same unit
  // system.
  const bool metric = VXSettings::settings()->get(settings::isMetric);
  using H = VXClassicMigrationHelper;
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    auto user = VXDatabaseUser::createObject();
    if (!user) {
      // The user store is not open: no row can be kept.
      h->errorOccuredWithError(platform::Error(kVXClassicMigrationErrorDomain,
                                               VXClassicMigrationErrorSavingUser,
                                               "Error saving a user: the user store is not open"));
      break;
    }
    const bool isLocal = H::fetchInt64(stmt, 1) == 1;
    // A local user gets 0 whatever the row holds, and the login step further down skips users
    // whose global id is 0.
    user->setGlobalId(isLocal ? 0 : static_cast<std::uint64_t>(H::fetchInt64(stmt, 13)));
    if (auto v = H::fetchString(stmt, 4))
      user->setEmail(*v);
    // Goes to the secret store, never into the user's store.
    const auto password = H::fetchString(stmt, 5);
    if (password)
      user->setPassword(*password);
    user->setWeightInKg(H::fetchFloat(stmt, 6));
    user->setHeightInCm(H::fetchFloat(stmt, 7));
    user->setGenderIsMale(H::fetchInt64(stmt, 8) == 1);
    if (auto v = H::fetchString(stmt, 9))
      user->setFirstName(*v);
    if (auto v = H::fetchString(stmt, 10))
      user->setLastName(*v);
    // The column is divided from milliseconds to seconds: 315532800000 becomes 315532800.0.
    user->setBirthday(platform::Date(static_cast<double>(H::fetchInt64(stmt, 11)) / 1000.0));
    user->setLoginType(H::fetchInt64(stmt, 14) == 1 ? 2 : 1);
    user->setMyFitnessPalConnected(H::fetchInt64(stmt, 16) != 0);
    const bool loggedIn = textIsTrue(H::fetchString(stmt, 2));

    user->setActivityLevel(2);
    user->setFirstLogin(std::nullopt);
    user->setUsesMetricSystem(metric);
    user->setWeightUnit(metric ? 0 : 1);

    // The zones come from user defaults rather than from the row, so each user in the table
    // receives the same limits.
    VXHeartRateZones zones;
    zones.zoneBegin = defaults->intForKey("heartRateZoneBegin");
    zones.zone12 = defaults->intForKey("heartRateZone12");
    zones.zone23 = defaults->intForKey("heartRateZone23");
    zones.zone34 = defaults->intForKey("heartRateZone34");
    zones.zone45 = defaults->intForKey("heartRateZone45");
    zones.zoneEnd = defaults->intForKey("heartRateZoneEnd");
    user->setHeartRateZones(zones);
    // A maximum or resting rate of 0 or less is not taken over, so the new user keeps what it had
    // at creation.
    if (const auto max = defaults->intForKey("heartRateZoneMax"); max > 0)
      user->setMaxHeartRate(max);
    if (const auto resting = defaults->intForKey("restingHeartRate"); resting > 0)
      user->setRestingHeartRate(resting);

    const auto objectId = user->objectId();
    const auto oldUserId = H::fetchInt64(stmt, 0);
    h->addToMigrationInfoObjectId(VXMigrationInfoDBUserIds, objectId, oldUserId);
    // Three outcomes follow. A full success notes the password as stored, if there was one; a
    // failure with the record in the store reports the error but still reaches the login step; a
    // failure without the record moves on to the next row.
    if (auto status = user->save(); !status) {
      // The password then stays in the old file, its only copy.
      h->errorOccuredWithError(
          platform::Error(kVXClassicMigrationErrorDomain, VXClassicMigrationErrorSavingUser,
                          "Error saving a user: " + status.error().localizedDescription()));
      // A record in the store without its secrets still owns the sessions and the login.
      if (!isStored(*user))
        continue;
    } else if (password) {
      h->notePasswordStored(oldUserId);
    }

    // If several rows qualify, the later one replaces the earlier in both places, so the two
    // always name the same user.
    if (user->globalId() != 0 && loggedIn) {
      h->migrationInfo().mutableDictionary()[VXMigrationInfoDBLastLoggedInUser] =
          platform::Value(objectId);
      platform::Dictionary state;
      state["lastLoggedInUserId"] = platform::Value(objectId);
      stateStorage.stateDictionary()["VXUserModule"] = platform::Value(std::move(state));
      (void)stateStorage.saveDictionaryToDisk();
    }
  }
  sqlite3_finalize(stmt);
}
