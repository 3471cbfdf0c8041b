#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "src/database/classic/vx_classic_migration_handler.h"

struct sqlite3_stmt;

// Brings the old file's schema and defaults keys up to version 36. Each step commits its
// statements together with the number of steps done (a table of its own in the old file, gone
// once "version" is 36), after its defaults are written; the defaults a step rewrites are
// computed from their values before the first step, also kept in that table. So a run killed
// anywhere goes on after the last whole step and never applies one twice.
class VXClassicMigrationWorkerDBUpdateOldSqliteVersion : public VXClassicMigrationWorkerBase {
 public:
  static constexpr std::int64_t kFinalVersion = 36;
  static constexpr const char* kProgressTable = "kestravon_import_ladder";
  using VXClassicMigrationWorkerBase::VXClassicMigrationWorkerBase;
  void migrateDatabase(sqlite3* connection) override;
  // A failure ends the ladder after the last whole step.
  platform::Status checkVersion();

  // Tests: called with the 0-based step inside its transaction once its defaults are written
  // (committed false), and after its commit (true); answering true ends the ladder right there,
  // leaving what a kill at that instant leaves.
  static void setInterruptionForTesting(std::function<bool(std::size_t step, bool committed)> stop);

 private:
  struct Originals {
    std::int64_t lastSportType = 0;
    std::int64_t mapSourceType = 0;
  };
  sqlite3* lokalDBCon() const;
  bool executeStatement(const char* sql);
  void updateSportTypeWithId(std::int64_t newId, std::int64_t oldId);
  void insertVoice(std::int64_t voiceId,
                   const std::string& name,
                   const std::string& systemName,
                   std::int64_t language);
  // Runs a prepared statement once; a transaction SQLite rolled back on its own stops the step.
  bool stepStatement(sqlite3_stmt* stmt);
  // The steps done and the defaults as they were before the first step; recorded on the first
  // run. nullopt after a failure (reported).
  std::optional<std::pair<std::size_t, Originals>> progress(std::size_t firstStep);
  platform::Error upgradeError(const std::string& what) const;

  // Inside a step's transaction, and whether SQLite rolled that back.
  bool inStep_ = false;
  bool stepAborted_ = false;
  // By the test hook: nothing more is written, as after a kill.
  bool interrupted_ = false;
};

// Old defaults keys into settings.
class VXClassicMigrationWorkerSettings : public VXClassicMigrationWorkerBase {
 public:
  using VXClassicMigrationWorkerBase::VXClassicMigrationWorkerBase;
  void migrateDatabase(sqlite3* connection) override;
};

// The voice table into Documents/"voices.plist".
class VXClassicMigrationWorkerDBVoices : public VXClassicMigrationWorkerBase {
 public:
  using VXClassicMigrationWorkerBase::VXClassicMigrationWorkerBase;
  void migrateDatabase(sqlite3* connection) override;
};

template <typename Worker>
VXClassicMigrationWorkerClass VXClassicMigrationWorker() {
  return [](std::weak_ptr<VXClassicMigrationHandler> handler) {
    return std::make_shared<Worker>(std::move(handler));
  };
}

// Users, their heart-rate zones and the logged-in user.
class VXClassicMigrationWorkerDBUser : public VXClassicMigrationWorkerBase {
 public:
  using VXClassicMigrationWorkerBase::VXClassicMigrationWorkerBase;
  void migrateDatabase(sqlite3* connection) override;
};

// The logged-in user's Facebook token into the secret store and the token cache; the old
// Twitter credentials are dropped.
class VXClassicMigrationWorkerSocialNetworkCredentials : public VXClassicMigrationWorkerBase {
 public:
  using VXClassicMigrationWorkerBase::VXClassicMigrationWorkerBase;
  void migrateDatabase(sqlite3* connection) override;
};

class VXDatabaseWorkout;

// The workouts the user made (none from the server, no defaults).
class VXClassicMigrationWorkerDBWorkout : public VXClassicMigrationWorkerBase {
 public:
  using VXClassicMigrationWorkerBase::VXClassicMigrationWorkerBase;
  void migrateDatabase(sqlite3* connection) override;

 private:
  std::shared_ptr<VXDatabaseWorkout> migrateWorkoutRow(sqlite3* connection, sqlite3_stmt* row);
  // nullptr when the interval query fails (reported) or the workout has no intervals.
  std::shared_ptr<VXDatabaseWorkout> migrateIntervalWorkout(sqlite3* connection, sqlite3_stmt* row);
};

class VXDatabaseSession;
class VXDatabaseUser;

// One trace built from an old trace table: the record count, then the records.
struct VXClassicOldTrace {
  platform::Data data;
  std::int32_t count = 0;
  // Of the first and the last GPS row.
  float firstLatitude = 0, firstLongitude = 0, lastLatitude = 0, lastLongitude = 0;
  // The highest known GPS altitude in metres; none without one.
  std::optional<float> maxElevation;
};

// Sessions never uploaded and those of the last two months, with their GPS and heart-rate
// traces, linked to the imported users and workouts.
class VXClassicMigrationWorkerDBSession : public VXClassicMigrationWorkerBase {
 public:
  // Sessions are saved this many at a time.
  static constexpr std::size_t kSaveBatchSize = 50;

  using VXClassicMigrationWorkerBase::VXClassicMigrationWorkerBase;
  void migrateDatabase(sqlite3* connection) override;

  // Old feeling -1..4 to the new scale; anything else is 0.
  static std::int64_t feelingForOldFeeling(std::int64_t feeling);
  // Rows of the session in the table; 0 for none, -1 when the count cannot be made.
  static std::int64_t traceCountForTable(sqlite3* connection,
                                         const char* table,
                                         std::int64_t oldSessionId);
  // The session's rows of gps_data and heartrate in the trace files' layouts, values past a
  // field clamped; a count of 0 without rows, nullopt when the rows cannot be selected.
  static std::optional<VXClassicOldTrace> gpsTraceForOldSession(sqlite3* connection,
                                                                std::int64_t oldSessionId);
  static std::optional<VXClassicOldTrace> heartRateTraceForOldSession(sqlite3* connection,
                                                                      std::int64_t oldSessionId);

 private:
  // nullptr for a row that is skipped.
  std::shared_ptr<VXDatabaseSession> migrateSessionRow(sqlite3* connection, sqlite3_stmt* row);
  // The highest altitude of the trace, which the fluid-loss estimate needs.
  std::optional<float> migrateGPSTraceForSession(sqlite3* connection,
                                                 VXDatabaseSession& session,
                                                 std::int64_t oldSessionId);
  void migrateHeartrateTraceForSession(sqlite3* connection,
                                       VXDatabaseSession& session,
                                       std::int64_t oldSessionId);
  void linkWorkout(VXDatabaseSession& session, std::int64_t oldWorkoutId);
  std::shared_ptr<VXDatabaseUser> userForOldId(std::int64_t oldUserId);
  void writeMetrics(VXDatabaseSession& session,
                    const std::shared_ptr<VXDatabaseUser>& user,
                    std::optional<double> storedCalories,
                    std::optional<float> maxElevation);
  void saveBatch(std::vector<std::shared_ptr<VXDatabaseSession>>& batch);

  std::map<std::string, std::shared_ptr<VXDatabaseUser>> users_;
  bool metricsMissingLogged_ = false;
};

// Session photos, for sessions that were imported.
class VXClassicMigrationWorkerDBGeoImage : public VXClassicMigrationWorkerBase {
 public:
  using VXClassicMigrationWorkerBase::VXClassicMigrationWorkerBase;
  void migrateDatabase(sqlite3* connection) override;

  // A name that stays inside the photo folder when joined to it: no separator, not "." or "..".
  static bool isPlainFileName(const std::string& name);
  // Documents/"images".
  static std::string getImageDirectory();
};
