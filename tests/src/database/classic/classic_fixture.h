/*
 * Gives the import tests a clean documents folder and settings, an old database built from an SQL
 * script, and a way to run the migration handler to its end. A test loads a script, may change the
 * file with exec() or query(), then passes a handler to runToEnd() and reads the recorded delegate
 * calls. The database helpers open and close their own connection each time, so none stays open
 * while the import works on the file.
 */
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/app_home.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/user_defaults.h"
#include "src/database/classic/vx_classic_migration_handler.h"
#include "src/framework/settings/vx_settings.h"
#include "tests/src/database/database_fixture.h"
#include "tests/support/temp_dir.h"

namespace kv::test {

struct RecordingMigrationDelegate : VXClassicMigrationDelegate {
  void databaseMigrationSucceeded(VXClassicMigrationHandler&) override { ++succeeded; }
  void databaseMigrationFailed(VXClassicMigrationHandler&, const platform::Error& e) override {
    errors.push_back(e);
  }
  int succeeded = 0;
  std::vector<platform::Error> errors;
};

// A temp home with an old installation's database and defaults keys.
class ClassicImportTest : public DatabaseTest {
 protected:
  // Settings, defaults and the folder outlast a single test, so they are cleared here as well as
  // in TearDown(). The base class starts last, on the empty folder, and is torn down first, before
  // the folder is deleted.
  void SetUp() override {
    VXSettings::clearAll();
    platform::UserDefaults::resetStandardUserDefaults();
    std::filesystem::remove_all(platform::documentsDirectory());
    std::filesystem::create_directories(platform::documentsDirectory());
    DatabaseTest::SetUp();
  }
  void TearDown() override {
    DatabaseTest::TearDown();
    VXSettings::clearAll();
    platform::UserDefaults::resetStandardUserDefaults();
    std::filesystem::remove_all(platform::documentsDirectory());
  }

  static std::filesystem::path oldDatabasePath() {
    return std::filesystem::path(platform::documentsDirectory()) / "database.sqlite3";
  }
  static std::shared_ptr<platform::UserDefaults> defaults() {
    return platform::UserDefaults::standardUserDefaults();
  }
  // Builds Documents/"database.sqlite3" from one of the SQL scripts.
  static void loadFixture(const std::string& name) {
    std::ifstream file(testDataDir() / "classic" / name);
    // A failed ASSERT leaves only this function; the test that called it goes on.
    ASSERT_TRUE(file.is_open()) << name;
    const std::string sql(std::istreambuf_iterator<char>(file), {});
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(oldDatabasePath().c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
    // EXPECT, not ASSERT, so that the message is still freed and the connection closed when the
    // script fails.
    EXPECT_EQ(rc, SQLITE_OK) << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
  }
  // Runs a query on the old file and returns the first column of each row as text.
  static std::vector<std::string> query(const std::string& sql) {
    std::vector<std::string> rows;
    sqlite3* db = nullptr;
    if (sqlite3_open(oldDatabasePath().c_str(), &db) != SQLITE_OK) {
      // SQLite can hand out a connection even when opening fails, and it has to be closed as well.
      sqlite3_close(db);
      return rows;
    }
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK) {
      while (sqlite3_step(stmt) == SQLITE_ROW) {
        const auto* t = sqlite3_column_text(stmt, 0);
        // An SQL NULL comes back as the text "NULL", since a null pointer cannot be made into a
        // string.
        rows.emplace_back(t ? reinterpret_cast<const char*>(t) : "NULL");
      }
    } else {
      // One row stands for a statement that did not compile, so an empty result means that it
      // compiled and gave no rows.
      rows.emplace_back("PREPARE FAILED");
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
  }
  // LIMIT 0 suppresses all rows, so only the failure row can make the result non-empty. The
  // statement must be a query without a LIMIT of its own.
  static bool prepares(const std::string& sql) { return query(sql + " LIMIT 0").empty(); }
  // Runs statements that return no rows on the old file.
  static void exec(const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(oldDatabasePath().c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK)
        << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
  }

  // Runs the handler to its end on the main loop.
  void runToEnd(const std::shared_ptr<VXClassicMigrationHandler>& handler,
                bool expectStarted = true) {
    handler->setDelegate(delegate);
    ASSERT_EQ(handler->migrateDatabase(), expectStarted);
    if (expectStarted) {
      // A started run ends with a success or with error 10, which gathers the workers' errors;
      // other codes do not end the wait.
      ASSERT_TRUE(platform::RunLoop::main().runUntil(
          [&] { return delegate->succeeded > 0 || hasError(10); }, 60));
    }
    // Delivers calls still queued for the main loop, such as the error of a refused run or an
    // unwanted second call.
    platform::RunLoop::main().runUntilIdle();
  }
  bool hasError(std::int64_t code) const {
    for (const auto& e : delegate->errors)
      if (e.code == code)
        return true;
    return false;
  }

  // Calls add up over all runs of a test. An earlier success would end the wait of a later
  // runToEnd() at once.
  std::shared_ptr<RecordingMigrationDelegate> delegate =
      std::make_shared<RecordingMigrationDelegate>();
};

}  // namespace kv::test
