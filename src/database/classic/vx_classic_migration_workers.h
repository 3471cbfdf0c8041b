#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "src/database/classic/vx_classic_migration_handler.h"

// Brings the old file's schema and defaults keys up to version 36.
class VXClassicMigrationWorkerDBUpdateOldSqliteVersion : public VXClassicMigrationWorkerBase {
 public:
  static constexpr std::int64_t kFinalVersion = 36;
  using VXClassicMigrationWorkerBase::VXClassicMigrationWorkerBase;
  void migrateDatabase(sqlite3* connection) override;
  void checkVersion();

 private:
  sqlite3* lokalDBCon() const;
  bool executeStatement(const char* sql);
  void updateSportTypeWithId(std::int64_t newId, std::int64_t oldId);
  void insertVoice(std::int64_t voiceId,
                   const std::string& name,
                   const std::string& systemName,
                   std::int64_t language);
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
