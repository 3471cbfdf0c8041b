/*
 * Brings an old database file up to the schema the other workers read, as a ladder of 30 steps.
 * The stored "version" picks the entry step, and from there every later step runs in a transaction
 * of its own. The number of finished steps is kept in a table inside the same file and commits
 * together with each step, so an interrupted upgrade resumes where it stopped. Steps that rewrite
 * user defaults work from the values saved in that table or read a different key, which makes them
 * repeatable. Once all steps are through, the final version is stored and the table is dropped.
 */
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <functional>
#include <iterator>
#include <string>

#include "platform/foundation/user_defaults.h"
#include "src/database/classic/vx_classic_migration_settings.h"
#include "src/database/classic/vx_classic_migration_workers.h"
#include "src/framework/settings/vx_settings.h"
#include "src/framework/units/vx_unit_settings.h"

namespace {

// Stored as the version of the voices that insertVoice adds.
constexpr std::int64_t kCurrentMaxVoiceFeedbackVersion = 4;

// Statements run in order and fail one by one: a column that exists already makes its ALTER fail,
// and executeStatement goes on to the next. SQLite accepts a new NOT NULL column only with a
// default that is not NULL, and existing rows then read as that default.
const char* const kV3ToV4[] = {
    "ALTER TABLE session_data ADD COLUMN start_timestamp NUMERIC NOT NULL DEFAULT -1",
    "ALTER TABLE session_data ADD COLUMN end_timestamp NUMERIC NOT NULL DEFAULT -1",
    "ALTER TABLE session_data ADD COLUMN distance NUMERIC NOT NULL DEFAULT 0",
    "ALTER TABLE session_data ADD COLUMN duration NUMERIC NOT NULL DEFAULT 0",
    "ALTER TABLE session_data ADD COLUMN avg_speed NUMERIC NOT NULL DEFAULT 0",
    "ALTER TABLE session_data ADD COLUMN upward_in_meter NUMERIC NOT NULL DEFAULT 0",
    "ALTER TABLE session_data ADD COLUMN downward_in_meter NUMERIC_NOT_NULL DEFAULT 0",
    "ALTER TABLE session_data ADD COLUMN max_speed NUMERIC_NOT_NULL DEFAULT 0",
    "ALTER TABLE session_data ADD COLUMN kCal NUMERIC_NOT_NULL DEFAULT -1",
    "ALTER TABLE session_data ADD COLUMN manually_entered NUMERIC_NOT_NULL DEFAULT 0",
};
const char* const kV4ToV5[] = {
    "ALTER TABLE session_data ADD COLUMN competition_id NUMERIC NOT NULL DEFAULT -1",
    "ALTER TABLE session_data ADD COLUMN competition_attend_id NUMERIC NOT NULL DEFAULT -1",
};
// The defaults mark old rows as having no value; 0 could be a real temperature, so that column
// uses -1000.
const char* const kV5ToV6[] = {
    "ALTER TABLE session_data ADD COLUMN temperature NUMERIC NOT NULL DEFAULT -1000",
    "ALTER TABLE session_data ADD COLUMN avg_heart_rate NUMERIC NOT NULL DEFAULT -1",
    "ALTER TABLE session_data ADD COLUMN max_heart_rate NUMERIC NOT NULL DEFAULT -1",
    "ALTER TABLE session_data ADD COLUMN description TEXT",
    "ALTER TABLE session_data ADD COLUMN feeling NUMERIC NOT NULL DEFAULT -1",
    "ALTER TABLE session_data ADD COLUMN surface NUMERIC NOT NULL DEFAULT -1",
    "ALTER TABLE session_data ADD COLUMN weather NUMERIC NOT NULL DEFAULT -1",
};
const char* const kV9ToV10[] = {
    "ALTER TABLE workout ADD COLUMN withWarmUp NUMERIC NOT NULL DEFAULT 0",
    "ALTER TABLE workout ADD COLUMN withCoolDown NUMERIC NOT NULL DEFAULT 0",
    "ALTER TABLE workout ADD COLUMN repeatCount NUMERIC NOT NULL DEFAULT 0",
};
const char* const kV11ToV12[] = {
    "ALTER TABLE session_data ADD COLUMN isLiveTracking NUMERIC NOT NULL DEFAULT 0",
    "ALTER TABLE session_data ADD COLUMN lastTransferedLocationIndex NUMERIC NOT NULL DEFAULT 0",
    "ALTER TABLE session_data ADD COLUMN lastTransferedHeartrateIndex NUMERIC NOT NULL DEFAULT 0",
};
// The order counts: the UPDATE needs the column added just before it, and also facebook_uid, which
// step 2 adds.
const char* const kV12ToV13[] = {
    "ALTER TABLE user_data ADD COLUMN is_facebook_user NUMERIC NOT NULL DEFAULT 0",
    "UPDATE user_data SET is_facebook_user = 1 WHERE facebook_uid > 0",
};
// The table names vary in case here and in the tables below; SQLite compares them without regard
// to case, so Workout and workout are the same table.
const char* const kV16ToV17[] = {
    "ALTER TABLE Workout ADD COLUMN workoutGlobalId NUMERIC NOT NULL DEFAULT 0",
    "ALTER TABLE Workout ADD COLUMN workoutReferenceId NUMERIC NOT NULL DEFAULT 0",
    "ALTER TABLE Workout ADD COLUMN sportTypeId NUMERIC NOT NULL DEFAULT 1",
    "ALTER TABLE Workout ADD COLUMN warmupLengthInSeconds NUMERIC NOT NULL DEFAULT 0",
    "ALTER TABLE Workout ADD COLUMN cooldownLengthInSeconds NUMERIC NOT NULL DEFAULT 0",
    "ALTER TABLE Workout ADD COLUMN overallDurationInSeconds NUMERIC NOT NULL DEFAULT 0",
    "ALTER TABLE Workout ADD COLUMN name TEXT",
    "ALTER TABLE Workout ADD COLUMN trainingDayReferenceId NUMERIC NOT NULL DEFAULT 0",
    "ALTER TABLE Workout ADD COLUMN accomplishedAt NUMERIC NOT NULL DEFAULT 0",
    "ALTER TABLE Workout ADD COLUMN globalSessionId NUMERIC NOT NULL DEFAULT 0",
    "ALTER TABLE Workout ADD COLUMN trainingPlanReferenceId NUMERIC NOT NULL DEFAULT 0",
    "ALTER TABLE Workout_Interval ADD COLUMN secondaryValue NUMERIC NOT NULL DEFAULT 0",
    "ALTER TABLE Workout_Interval ADD COLUMN workoutIntervalGlobalId NUMERIC NOT NULL DEFAULT 0",
    "ALTER TABLE Workout_Interval ADD COLUMN sortOrder NUMERIC NOT NULL DEFAULT 0",
    "ALTER TABLE Workout_Interval ADD COLUMN groupNumber NUMERIC NOT NULL DEFAULT 0",
    "ALTER TABLE Workout_Interval ADD COLUMN groupRepeatCount NUMERIC NOT NULL DEFAULT 0",
    "ALTER TABLE Workout_Interval ADD COLUMN trainingPlanReferenceId NUMERIC NOT NULL DEFAULT 0",
    "UPDATE workout SET sportTypeId = 1 WHERE sportTypeId = 0",
};
// The first two statements touch just the rows whose global id is NULL, so rows that already have
// values keep them. The last one applies to every workout with sport type 0.
const char* const kV17ToV18[] = {
    "UPDATE WORKOUT SET workoutGlobalId = 0, workoutReferenceId = 0, sportTypeId = 1, "
    "warmupLengthInSeconds = 0, cooldownLengthInSeconds = 0, overallDurationInSeconds = 0, "
    "accomplishedAt = 0, globalSessionId = 0, trainingDayReferenceId = 0, "
    "trainingPlanReferenceId = 0 WHERE workoutGlobalId IS NULL",
    "UPDATE Workout_Interval SET secondaryValue = 0, workoutIntervalGlobalId = 0, sortOrder = 0, "
    "groupNumber = 0, groupRepeatCount = 0, trainingPlanReferenceId = 0 where "
    "workoutIntervalGlobalId IS NULL",
    "UPDATE workout SET sportTypeId = 1 WHERE sportTypeId = 0",
};
// IF NOT EXISTS lets these run on a file that has some of the indexes already. Where a table is
// missing, that one index is skipped.
const char* const kV18ToV19[] = {
    "CREATE INDEX IF NOT EXISTS Index_GPS_DATA_on_session_id ON GPS_DATA (session_id)",
    "CREATE INDEX IF NOT EXISTS Index_Heartrate_on_session_id ON HEARTRATE (session_id)",
    "CREATE INDEX IF NOT EXISTS Index_TrainingPlans_on_localUserId ON TrainingPlans (localUserId)",
    "CREATE INDEX IF NOT EXISTS Index_TrainingDays_on_trainingPlanReferenceId ON TrainingDays "
    "(trainingPlanReferenceId)",
    "CREATE INDEX IF NOT EXISTS Index_Workout_on_trainingDayReferenceId ON Workout "
    "(trainingDayReferenceId)",
    "CREATE INDEX IF NOT EXISTS Index_Workout_Interval_on_workout_id ON Workout_Interval "
    "(workout_id)",
};
const char* const kV22ToV23[] = {
    "ALTER TABLE SESSION_DATA ADD COLUMN heartRateZoneBegin NUMERIC NOT NULL DEFAULT 0",
    "ALTER TABLE SESSION_DATA ADD COLUMN heartRateZone12 NUMERIC NOT NULL DEFAULT 0",
    "ALTER TABLE SESSION_DATA ADD COLUMN heartRateZone23 NUMERIC NOT NULL DEFAULT 0",
    "ALTER TABLE SESSION_DATA ADD COLUMN heartRateZone34 NUMERIC NOT NULL DEFAULT 0",
    "ALTER TABLE SESSION_DATA ADD COLUMN heartRateZone45 NUMERIC NOT NULL DEFAULT 0",
    "ALTER TABLE SESSION_DATA ADD COLUMN heartRateZoneEnd NUMERIC NOT NULL DEFAULT 0",
};
const char* const kV24ToV25[] = {
    "ALTER TABLE SESSION_DATA ADD COLUMN heartRateSensorVendor TEXT",
    "ALTER TABLE SESSION_DATA ADD COLUMN heartRateSensorConnectionType TEXT",
    "ALTER TABLE SESSION_DATA ADD COLUMN heartRateSensorName TEXT",
    "ALTER TABLE SESSION_DATA ADD COLUMN heartRateSensorFirmwareVersion TEXT",
};
// No defaults here, so existing rows hold NULL in these columns; the time stamp is set to 0 by the
// last statement of the next table.
const char* const kV28ToV29[] = {
    "ALTER TABLE user_data ADD COLUMN lastRouteSyncCompletedAt NUMERIC",
    "ALTER TABLE user_data ADD COLUMN isConnectedToMyFitnessPal NUMERIC",
    "ALTER TABLE session_data ADD COLUMN globalRouteId TEXT",
};
const char* const kV29ToV30[] = {
    "ALTER TABLE Routes ADD COLUMN endLatitude NUMERIC",
    "ALTER TABLE Routes ADD COLUMN endLongitude NUMERIC",
    "ALTER TABLE Routes ADD COLUMN encodedTrace TEXT",
    "ALTER TABLE Routes ADD COLUMN isSearchResult NUMERIC",
    "UPDATE user_data SET lastRouteSyncCompletedAt = 0",
};
// Removes photo rows without a size before the photo worker reads the table.
const char* const kV31ToV32[] = {
    "DELETE FROM geoimagedata WHERE width = 0",
    "DELETE FROM geoimagedata WHERE height = 0",
    "DELETE FROM geoimagedata WHERE filesize = 0",
};

// The ladder's step a stored version enters at (0-based); versions past the end run nothing.
int firstStepForVersion(std::int64_t version) {
  // Entry step (1-based, as the ladder's table numbers them) for versions 0..35.
  static constexpr int kEntry[36] = {1,  2,  3,  4,  5,  6,  7,  8,  8,  8,  9,  10,
                                     12, 13, 13, 13, 14, 15, 16, 17, 18, 19, 20, 21,
                                     22, 23, 23, 23, 24, 25, 26, 27, 28, 29, 30, 30};
  // Versions outside the table, 36 among them, mean that there is nothing to upgrade.
  if (version < 0 || version >= 36)
    return -1;
  // Versions 7, 8 and 9 all hold an 8 and give index 7, the step that adds the workout columns;
  // version 35 gives 29, the last step.
  return kEntry[version] - 1;
}

// One hook for the whole process, empty unless setInterruptionForTesting has set it. With an empty
// hook ladderInterrupted returns false and the ladder runs through.
std::function<bool(std::size_t, bool)>& ladderInterruption() {
  static std::function<bool(std::size_t, bool)> stop;
  return stop;
}

bool ladderInterrupted(std::size_t step, bool committed) {
  const auto& stop = ladderInterruption();
  return stop && stop(step, committed);
}

}  // namespace

void VXClassicMigrationWorkerDBUpdateOldSqliteVersion::setInterruptionForTesting(
    std::function<bool(std::size_t step, bool committed)> stop) {
  ladderInterruption() = std::move(stop);
}

// Null when the handler is gone or has no open file; checkVersion tests this once before the steps
// run.
sqlite3* VXClassicMigrationWorkerDBUpdateOldSqliteVersion::lokalDBCon() const {
  auto h = handler();
  return h ? h->databaseConnection() : nullptr;
}

// Reads the connection's latest message, so it has to be called before a ROLLBACK or any other
// SQLite call replaces that message.
platform::Error VXClassicMigrationWorkerDBUpdateOldSqliteVersion::upgradeError(
    const std::string& what) const {
  sqlite3* db = lokalDBCon();
  return platform::Error(kVXClassicMigrationErrorDomain, VXClassicMigrationErrorUpgrade,
                         "Error upgrading the old database: " + what + " (" +
                             (db ? sqlite3_errmsg(db) : "no database") + ")");
}

// Returns whether this one statement worked, and sets stepAborted_ when the whole step has to be
// given up. A false result with stepAborted_ still clear means that the statement is merely
// skipped.
bool VXClassicMigrationWorkerDBUpdateOldSqliteVersion::stepStatement(sqlite3_stmt* stmt) {
  const int rc = sqlite3_step(stmt);
  if (rc == SQLITE_ROW || rc == SQLITE_DONE)
    return true;
  // A statement the file's data refuses is skipped like one that does not prepare. A full
  // disk or an I/O error is no such thing: the step stops, and with it the ladder. SQLite may
  // even have rolled the transaction back, after which each statement would commit alone.
  const int primary = rc & 0xff;
  // The low byte is the primary result code: an extended code such as 1299, a NOT NULL violation,
  // masks to 19, SQLITE_CONSTRAINT. Autocommit being on inside a step shows that the transaction
  // has already ended.
  if ((primary != SQLITE_CONSTRAINT && primary != SQLITE_ERROR && primary != SQLITE_MISMATCH) ||
      (inStep_ && sqlite3_get_autocommit(lokalDBCon())))
    stepAborted_ = true;
  return false;
}

// After an abort the remaining statements of the step do nothing, so none of them can commit
// outside the transaction.
bool VXClassicMigrationWorkerDBUpdateOldSqliteVersion::executeStatement(const char* sql) {
  if (stepAborted_)
    return false;
  sqlite3_stmt* stmt = nullptr;
  // A statement that does not prepare, because its table is missing or its column exists, is
  // skipped without aborting the step. Files that already have part of a later schema depend on
  // this.
  if (sqlite3_prepare_v2(lokalDBCon(), sql, -1, &stmt, nullptr) != SQLITE_OK) {
    sqlite3_finalize(stmt);
    return false;
  }
  const bool ok = stepStatement(stmt);
  sqlite3_finalize(stmt);
  return ok;
}

// Moves every session from one sport id to another. The caller has to choose an order in which the
// new id is not itself still waiting to be moved.
void VXClassicMigrationWorkerDBUpdateOldSqliteVersion::updateSportTypeWithId(std::int64_t newId,
                                                                             std::int64_t oldId) {
  if (stepAborted_)
    return;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(lokalDBCon(),
                         "UPDATE session_data SET fk_sporttype_id = ? WHERE fk_sporttype_id = ?",
                         -1, &stmt, nullptr) == SQLITE_OK) {
    sqlite3_bind_int64(stmt, 1, newId);
    sqlite3_bind_int64(stmt, 2, oldId);
    (void)stepStatement(stmt);
  }
  sqlite3_finalize(stmt);
}

// Adds a voice marked as neither built in nor available locally. If a constraint of the table
// refuses the row, stepStatement lets the step go on without it.
void VXClassicMigrationWorkerDBUpdateOldSqliteVersion::insertVoice(std::int64_t voiceId,
                                                                   const std::string& name,
                                                                   const std::string& systemName,
                                                                   std::int64_t language) {
  if (stepAborted_)
    return;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(lokalDBCon(),
                         "INSERT INTO voice (voiceId, name, systemName, isBuiltIn, "
                         "isAvailableLocally, version, language) VALUES (?, ?, ?, ?, ?, ?, ?)",
                         -1, &stmt, nullptr) == SQLITE_OK) {
    sqlite3_bind_int64(stmt, 1, voiceId);
    // SQLITE_TRANSIENT makes SQLite copy the text, so the binding does not depend on how long the
    // string lives.
    sqlite3_bind_text(stmt, 2, name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 3, systemName.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(stmt, 4, 0);
    sqlite3_bind_int(stmt, 5, 0);
    sqlite3_bind_int64(stmt, 6, kCurrentMaxVoiceFeedbackVersion);
    sqlite3_bind_int64(stmt, 7, language);
    (void)stepStatement(stmt);
  }
  sqlite3_finalize(stmt);
}

void VXClassicMigrationWorkerDBUpdateOldSqliteVersion::migrateDatabase(sqlite3* /*connection*/) {
  // Uses the handler's connection through lokalDBCon, not the parameter.
  auto upgraded = checkVersion();
  // A stop by the test hook leaves "version" and the step count as they are, like a run that was
  // cut off.
  if (interrupted_)
    return;
  if (!upgraded) {
    // "version" stays: the next run goes on from the last whole step.
    if (auto h = handler())
      h->errorOccuredWithError(upgraded.error());
    return;
  }
  auto defaults = platform::UserDefaults::standardUserDefaults();
  defaults->setInteger(kFinalVersion, "version");
  if (!defaults->synchronize()) {
    if (auto h = handler())
      h->errorOccuredWithError(upgradeError("the version could not be stored"));
    // The step table is kept in this case, so the next run finds its steps counted as done and
    // just stores the version again.
    return;
  }
  // Only once "version" says 36 is the step count of no more use.
  (void)executeStatement("DROP TABLE IF EXISTS kestravon_import_ladder");
}

// Gives the number of steps done and the original defaults. If the file has no record yet, one is
// written before any step runs; without it the originals would be lost as soon as a step overwrote
// them.
std::optional<std::pair<std::size_t, VXClassicMigrationWorkerDBUpdateOldSqliteVersion::Originals>>
VXClassicMigrationWorkerDBUpdateOldSqliteVersion::progress(std::size_t firstStep) {
  sqlite3* db = lokalDBCon();
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db,
                         "SELECT stepsDone, lastSportType, mapSourceType FROM "
                         "kestravon_import_ladder",
                         -1, &stmt, nullptr) == SQLITE_OK) {
    std::optional<std::pair<std::size_t, Originals>> found;
    // A table without a row counts as no record, and the code below writes a new one.
    if (sqlite3_step(stmt) == SQLITE_ROW) {
      const auto done = sqlite3_column_int64(stmt, 0);
      // A negative count is read as 0, since the cast to an unsigned type would turn it into a
      // huge number and skip every step.
      found = std::pair{static_cast<std::size_t>(std::max<std::int64_t>(0, done)),
                        Originals{sqlite3_column_int64(stmt, 1), sqlite3_column_int64(stmt, 2)}};
    }
    sqlite3_finalize(stmt);
    if (found)
      return found;
  } else {
    sqlite3_finalize(stmt);
  }
  // The first run: the defaults the steps rewrite, as the old app left them.
  auto defaults = platform::UserDefaults::standardUserDefaults();
  const Originals originals{defaults->integerForKey("lastSportType"),
                            defaults->integerForKey("mapSourceType")};
  // Creating the table, emptying it and adding its row form one transaction, so a run that is cut
  // off leaves either a complete record or none.
  bool ok = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK &&
            sqlite3_exec(db,
                         "CREATE TABLE IF NOT EXISTS kestravon_import_ladder (stepsDone INTEGER "
                         "NOT NULL, lastSportType INTEGER NOT NULL, mapSourceType INTEGER NOT "
                         "NULL); DELETE FROM kestravon_import_ladder",
                         nullptr, nullptr, nullptr) == SQLITE_OK;
  if (ok) {
    ok = sqlite3_prepare_v2(db, "INSERT INTO kestravon_import_ladder VALUES (?, ?, ?)", -1, &stmt,
                            nullptr) == SQLITE_OK;
    if (ok) {
      // Steps before the entry point count as done: a file that enters at index 13 starts with a
      // count of 13.
      sqlite3_bind_int64(stmt, 1, static_cast<std::int64_t>(firstStep));
      sqlite3_bind_int64(stmt, 2, originals.lastSportType);
      sqlite3_bind_int64(stmt, 3, originals.mapSourceType);
      ok = sqlite3_step(stmt) == SQLITE_DONE;
    }
    sqlite3_finalize(stmt);
  }
  if (!ok || sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
    // Built before the ROLLBACK so that it carries the message of the call that failed.
    const auto error = upgradeError("the progress could not be recorded");
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    if (auto h = handler())
      h->errorOccuredWithError(error);
    return std::nullopt;
  }
  return std::pair{firstStep, originals};
}

// An empty result means success, also when there was nothing to do or the test hook stopped the
// run; migrateDatabase tells that last case apart by interrupted_.
platform::Status VXClassicMigrationWorkerDBUpdateOldSqliteVersion::checkVersion() {
  auto defaults = platform::UserDefaults::standardUserDefaults();
  auto settingsStore = VXSettings::settings();
  const int first = firstStepForVersion(defaults->integerForKey("version"));
  if (first < 0)
    return {};
  sqlite3* db = lokalDBCon();
  if (!db)
    return upgradeError("the old file is not open");
  // Has to come before the steps are run, as several of them change the defaults that it saves.
  const auto recorded = progress(static_cast<std::size_t>(first));
  if (!recorded)
    return upgradeError("the progress could not be read");
  const Originals originals = recorded->second;
  // Takes both the C arrays above and the inline std::array lists. The results are ignored on
  // purpose: a single refused statement is skipped, and a serious failure is seen afterwards
  // through stepAborted_.
  auto all = [this](const auto& statements) {
    for (const char* sql : statements)
      (void)executeStatement(sql);
  };
  // The position in this array is what kEntry and the stored count refer to, so a step must not be
  // removed or moved; one that has nothing to do stays as an empty function.
  const std::function<void()> steps[] = {
      [&] {  // 1: sport ids
        // Every id from 0 to 4 goes up by one, by way of 100 to 104. Done directly, 0 would become
        // 1 and then be moved on to 2 along with the sessions that had 1 before. With the detour,
        // id 2 becomes 102 and then 3.
        for (std::int64_t id = 0; id <= 4; ++id)
          updateSportTypeWithId(100 + id, id);
        for (std::int64_t id = 0; id <= 4; ++id)
          updateSportTypeWithId(id + 1, 100 + id);
        static constexpr std::int64_t kLastSport[] = {1, 19, 3, 4, 5, 1234};
        const auto last = originals.lastSportType;
        // Works from the saved original. With 1 it writes 19; if a repeated step read the default
        // itself, it would find 19, out of range, and write 1234. Original values outside 0 to 5
        // also give 1234.
        defaults->setInteger(last >= 0 && last <= 5 ? kLastSport[last] : 1234, "lastSportType");
      },
      [&] { all(std::array{"ALTER TABLE user_data ADD COLUMN facebook_uid NUMERIC"}); },
      [&] { all(std::array{"ALTER TABLE user_data ADD COLUMN global_id NUMERIC"}); },
      [&] { all(kV3ToV4); },
      [&] { all(kV4ToV5); },
      [&] { all(kV5ToV6); },
      [&] {
        all(std::array{
            "ALTER TABLE session_data ADD COLUMN updated_on_server_at NUMERIC NOT NULL DEFAULT 0"});
      },
      [&] { all(kV9ToV10); },
      [&] { all(std::array{"DELETE FROM elevation_data WHERE altitude = 0"}); },
      [&] {  // 10: voice type to voice id
        // Type 2 becomes voice 1 and any other type voice 0. The source key is not the one
        // written, so repeating the step gives the same result.
        defaults->setInteger(defaults->integerForKey("vfbVoiceType") == 2 ? 1 : 0, "vfbVoiceId");
      },
      [&] { all(kV11ToV12); },
      [&] { all(kV12ToV13); },
      [&] {  // 13: voice coach and music; a key the old app never wrote leaves the setting
        // The meaning is reversed: mixing with music switched on becomes pausing the music
        // switched off.
        if (!defaults->objectForKey("vfbMixWithMusic").isNull())
          settingsStore->set(settings::vfbPauseMusic, !defaults->boolForKey("vfbMixWithMusic"));
        if (!defaults->objectForKey("vfbsayHeartrateZoneEvents").isNull())
          settingsStore->set(settings::vfbSayHeartrateZoneEvents,
                             defaults->boolForKey("vfbsayHeartrateZoneEvents"));
      },
      [&] { all(kV16ToV17); },
      [&] { all(kV17ToV18); },
      [&] { all(kV18ToV19); },
      [&] {  // 17
        (void)executeStatement("DELETE FROM Workout WHERE isDefault = 1");
        (void)executeStatement(
            "ALTER TABLE Workout ADD COLUMN measurementSystem NUMERIC NOT NULL DEFAULT 0");
        (void)executeStatement(settingsStore->get(settings::isMetric)
                                   ? "UPDATE workout SET measurementSystem = 1 WHERE isDefault = 0 "
                                     "AND workout_type = 1"
                                   : "UPDATE workout SET measurementSystem = 2 WHERE isDefault = 0 "
                                     "AND workout_type = 1");
      },
      [&] {},  // 18: nothing changed at 21
      [&] {
        // The last argument is the language number stored with the voice: 0 for the English one, 1
        // for the German one and 5 for the Japanese ones of step 26.
        insertVoice(400, "Emma (English)", "en2", 0);
        insertVoice(500, "Lena (Deutsch)", "de2", 1);
      },
      [&] { all(kV22ToV23); },
      [&] {  // 21: shuffle mode
        // Copies the value under the new key and leaves the old key in place, so the step can be
        // repeated.
        defaults->setBool(defaults->boolForKey("iPodShuffelModeOn"), "musicPlayerShuffleModeOn");
      },
      [&] { all(kV24ToV25); },
      [&] {
        all(
            std::array{"ALTER TABLE session_data ADD COLUMN last_saved_timestamp NUMERIC NOT NULL "
                       "DEFAULT -1"});
      },
      [&] { all(kV28ToV29); },
      [&] { all(kV29ToV30); },
      [&] {  // 26: Japanese voices, then the map sources 2 and 3 swap
        insertVoice(350, "Yui (日本語)", "ja1", 5);
        insertVoice(600, "Haruto (日本語)", "ja2", 5);
        // A swap done twice cancels out: 2 would become 3 and then 2 again. Taking the saved
        // original makes a repeated step write 3 both times.
        const auto source = originals.mapSourceType;
        if (source == 2 || source == 3)
          defaults->setInteger(source == 2 ? 3 : 2, "mapSourceType");
      },
      [&] { all(kV31ToV32); },
      [&] { all(std::array{"UPDATE workout SET distance = 10000 WHERE description = '10K'"}); },
      [&] { settingsStore->set(settings::shouldDeleteAllInvalidElevationTiles, true); },
      [&] { all(std::array{"ALTER TABLE session_data ADD COLUMN storyRunKey TEXT"}); },
  };
  // The largest entry in kEntry is 30, so this count keeps every entry inside the array. A new
  // step needs both places changed.
  static_assert(std::size(steps) == 30);
  // The later of the two positions wins: with entry index 13 and 20 steps recorded, the loop
  // starts at index 20, which is step 21.
  for (std::size_t i = std::max(static_cast<std::size_t>(first), recorded->first);
       i < std::size(steps); ++i) {
    // Takes the write lock right away, so a file locked by another connection fails before the
    // step has changed any defaults.
    if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
      return upgradeError("step " + std::to_string(i + 1) + " could not begin");
    // Lets stepStatement notice a transaction that has ended early; outside a step, autocommit is
    // the normal state and means nothing.
    inStep_ = true;
    stepAborted_ = false;
    steps[i]();
    // The defaults reach their file before the step counts as done; were the step to run
    // again, it would write the same values.
    bool ok = !stepAborted_ && defaults->synchronize();
    // The hook is asked here with the changes made but not committed, and again after the COMMIT,
    // so both sides of an interruption can be tested. This return leaves the transaction open.
    if (ok && ladderInterrupted(i, false)) {
      interrupted_ = true;
      return {};
    }
    if (ok) {
      // The count is updated inside the step's own transaction. Schema change and count therefore
      // reach the file together, and a step is neither lost nor counted without its changes.
      sqlite3_stmt* stmt = nullptr;
      ok = sqlite3_prepare_v2(db, "UPDATE kestravon_import_ladder SET stepsDone = ?", -1, &stmt,
                              nullptr) == SQLITE_OK;
      if (ok) {
        // Stores how many steps are done, which is also the index of the next one: after index 0
        // the count is 1.
        sqlite3_bind_int64(stmt, 1, static_cast<std::int64_t>(i + 1));
        // Stricter than for the step's own statements: if the count is refused for whatever
        // reason, the step fails.
        ok = stepStatement(stmt) && !stepAborted_;
      }
      sqlite3_finalize(stmt);
    }
    if (!ok || sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
      // The text is built first, since the ROLLBACK below would replace SQLite's message.
      const auto error = upgradeError("step " + std::to_string(i + 1) + " could not be written");
      // SQLite may already have rolled back by itself, for example on a full disk, and a second
      // ROLLBACK would just fail.
      if (!sqlite3_get_autocommit(db))
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
      inStep_ = false;
      // Later steps build on this one, so the ladder ends here; the steps committed before it stay
      // counted.
      return error;
    }
    inStep_ = false;
    if (ladderInterrupted(i, true)) {
      interrupted_ = true;
      return {};
    }
  }
  return {};
}
