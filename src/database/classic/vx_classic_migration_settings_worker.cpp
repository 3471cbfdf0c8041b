/*
 * Carries two small parts of the old app's data over: preferences held in user defaults, and the
 * list of voices. The settings worker copies each old key that exists into its matching setting
 * and leaves the database alone. The voices worker reads the voice table, drops the built-in
 * voices and writes the rest as one property list in the documents directory. The two share no
 * state, so neither depends on the other having run.
 */
#include <sqlite3.h>

#include <filesystem>

#include "platform/foundation/app_home.h"
#include "platform/foundation/property_list.h"
#include "platform/foundation/user_defaults.h"
#include "src/database/classic/vx_classic_migration_helper.h"
#include "src/database/classic/vx_classic_migration_settings.h"
#include "src/database/classic/vx_classic_migration_workers.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/settings/vx_settings.h"

namespace {

constexpr std::int64_t kMaxVoiceVersion = 4;

}  // namespace

// The connection goes unused because the source here is the user defaults, not the old database.
void VXClassicMigrationWorkerSettings::migrateDatabase(sqlite3* /*connection*/) {
  auto defaults = platform::UserDefaults::standardUserDefaults();
  auto s = VXSettings::settings();
  // A key the old app never wrote leaves the setting's own default in place: a written 0
  // would become a speed bound the workouts use.
  auto has = [&](const char* key) { return !defaults->objectForKey(key).isNull(); };
  // The old value is a number and the setting a flag, so any non-zero mode, 2 as well as 1, turns
  // tracking on.
  if (has("liveTrackingMode"))
    s->set(settings::liveTrackingEnabled, defaults->integerForKey("liveTrackingMode") != 0);
  if (has("steadyHighBoundSpeed"))
    s->set(settings::mediumHighBoundSpeed, defaults->floatForKey("steadyHighBoundSpeed"));
  if (has("steadyLowBoundSpeed"))
    s->set(settings::mediumLowBoundSpeed, defaults->floatForKey("steadyLowBoundSpeed"));
  if (has("mapColoredTraceType"))
    s->set(settings::currentColoredTraceType, defaults->intForKey("mapColoredTraceType"));
  if (has("mapSourceType"))
    s->set(settings::currentMapSourceType, defaults->intForKey("mapSourceType"));
  if (has("sixtyBeatEnabled"))
    s->set(settings::kestravonDongleEnabled, defaults->boolForKey("sixtyBeatEnabled"));
}

void VXClassicMigrationWorkerDBVoices::migrateDatabase(sqlite3* connection) {
  auto h = handler();
  if (!h)
    return;
  // Stays null when preparing fails, and sqlite3_finalize accepts null, so the failure path can
  // finalize it as well. That path returns before the write and leaves an existing voices.plist
  // untouched.
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(
          connection,
          "SELECT voiceId, name, systemName, isBuiltIn, isAvailableLocally, version, "
          "language FROM voice ORDER BY systemName",
          -1, &stmt, nullptr) != SQLITE_OK) {
    sqlite3_finalize(stmt);
    h->errorOccuredWithError(
        h->errorWithCode(VXClassicMigrationErrorVoices, "Error selecting Voices: %s"));
    return;
  }
  platform::Dictionary voices;
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    using H = VXClassicMigrationHelper;
    const auto voiceId = H::fetchInt64(stmt, 0);
    const bool builtIn = H::fetchInt64(stmt, 3) == 1;
    const bool local = H::fetchInt64(stmt, 4) == 1;
    auto version = H::fetchInt64(stmt, 5);
    // A voice that is not on the device gets the fixed version whatever its row says: version 2
    // with isAvailableLocally 0 is written as version 4, not available.
    if (builtIn || !local)
      version = kMaxVoiceVersion;
    if (builtIn)
      continue;
    platform::Dictionary entry;
    entry["version"] = platform::Value(version);
    entry["isAvailableLocally"] = platform::Value(local);
    // Property list dictionaries need string keys, so id 12 becomes "12".
    voices[std::to_string(voiceId)] = platform::Value(std::move(entry));
  }
  sqlite3_finalize(stmt);
  // Written by temp file and rename, so a failed write keeps the old list.
  const auto path = std::filesystem::path(platform::documentsDirectory()) / "voices.plist";
  (void)platform::PropertyListSerialization::writePropertyListToFile(
      platform::Value(std::move(voices)), path.string());
}
