/*
 * Runs the one-time import of the old app's SQLite file into the new stores. migrateDatabase
 * checks that an import is due and that the stores may be emptied, wipes them and hands the
 * workers to a serial queue. finishRun then marks the import complete on the main queue, the old
 * passwords are cleared on the serial queue, and reportEnd makes the final delegate call on the
 * main queue. Workers share the id maps in migrationInfo_, so their order counts. Settings carry
 * an interrupted run or a pending clearing over to the next start.
 */
#include "src/database/classic/vx_classic_migration_handler.h"

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>

#include "platform/foundation/app_home.h"
#include "platform/foundation/calendar.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/user_defaults.h"
#include "platform/notifications/local_notification_center.h"
#include "src/database/classic/vx_classic_migration_settings.h"
#include "src/database/classic/vx_classic_migration_workers.h"
#include "src/database/core/vx_database.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/database/objects/vx_database_user.h"
#include "src/database/traces/vx_trace_file_system.h"
#include "src/framework/logging/vx_logging_service.h"
#include "src/framework/settings/vx_settings.h"

namespace {

constexpr const char* kOldDatabaseFileName = "database.sqlite3";

std::filesystem::path oldDatabasePath() {
  return std::filesystem::path(platform::documentsDirectory()) / kOldDatabaseFileName;
}

void logImportWarning(const std::string& text) {
  if (auto log = VXLoggingService::sharedService())
    log->log(VXLogFlagWarning, text);
}

// Must be called before any other SQLite call on the connection, which would replace the message.
std::string failureText(sqlite3* db, const char* what) {
  return std::string(what) + ": " + sqlite3_errmsg(db);
}

// Empties the password column of the old users whose password the secret store holds now, and
// rebuilds the file so the text is not left in a free page. Empty text on success, else what
// failed.
std::string clearOldPasswords(sqlite3* db, const platform::Array& oldUserIds) {
  // secure_delete makes SQLite overwrite removed content with zeros. BEGIN IMMEDIATE takes the
  // write lock at once, so a locked file fails here and not halfway through the updates.
  if (sqlite3_exec(db, "PRAGMA secure_delete = ON", nullptr, nullptr, nullptr) != SQLITE_OK ||
      sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
    return failureText(db, "Clearing the old passwords failed");
  sqlite3_stmt* stmt = nullptr;
  bool ok = sqlite3_prepare_v2(db, "UPDATE user_data SET passwd = NULL WHERE user_id = ?", -1,
                               &stmt, nullptr) == SQLITE_OK;
  for (const auto& id : oldUserIds) {
    if (!ok)
      break;
    // The reset at the end of each pass is what allows the next id to be bound to the same
    // statement.
    sqlite3_bind_int64(stmt, 1, id.integerValue());
    ok = sqlite3_step(stmt) == SQLITE_DONE;
    sqlite3_reset(stmt);
  }
  sqlite3_finalize(stmt);
  if (!ok || sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
    // The message is taken before the ROLLBACK, whose own result would replace it.
    auto failure = failureText(db, "Clearing the old passwords failed");
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return failure;
  }
  // VACUUM cannot run inside a transaction, so it follows the COMMIT. If it fails, the columns are
  // already NULL, yet the caller keeps the ids and the whole clearing is repeated.
  if (sqlite3_exec(db, "VACUUM", nullptr, nullptr, nullptr) != SQLITE_OK)
    return failureText(db, "Rebuilding the old file failed");
  return {};
}

// Calendar months, not a fixed number of days: 15 March goes back to 15 January. When the calendar
// yields no date, the current time is used.
std::int64_t twoMonthsAgoMillis() {
  const auto now = platform::Date(platform::Clock::current().now());
  const auto then =
      platform::Calendar::current().dateByAddingUnit(platform::kCalendarUnitMonth, -2, now);
  return static_cast<std::int64_t>((then ? *then : now).timeIntervalSince1970() * 1000.0);
}

}  // namespace

std::shared_ptr<VXClassicMigrationHandler> VXClassicMigrationHandler::create() {
  return createWithWorkers(defaultWorkers());
}

std::shared_ptr<VXClassicMigrationHandler> VXClassicMigrationHandler::createWithWorkers(
    std::vector<VXClassicMigrationWorkerClass> workers) {
  // The constructor is private, so std::make_shared cannot reach it.
  return std::shared_ptr<VXClassicMigrationHandler>(
      new VXClassicMigrationHandler(std::move(workers)));
}

VXClassicMigrationHandler::VXClassicMigrationHandler(
    std::vector<VXClassicMigrationWorkerClass> workers)
    : sessionsMigrationTimeStamp_(twoMonthsAgoMillis()), workers_(std::move(workers)) {}

VXClassicMigrationHandler::~VXClassicMigrationHandler() {
  closeConnection();
}

// Can be called twice, as finishRun and the destructor do: the pointer is cleared after the first
// close. sqlite3_close_v2 also accepts a connection with statements still open and frees it once
// they are finalized.
void VXClassicMigrationHandler::closeConnection() {
  if (connection_)
    sqlite3_close_v2(connection_);
  connection_ = nullptr;
}

// Besides answering, this opens the old file and keeps the connection for the run, so a later call
// returns true without opening it again. With the stored version at 1 it returns false, and may
// first clear passwords left over from a finished run.
bool VXClassicMigrationHandler::shouldDoMigration() {
  const auto version = VXSettings::settings()->get(settings::kestravonClassicMigrationVersion);
  if (version.isNumber() && version.integerValue() == 1) {
    // A run killed after it was marked complete still owes the old file its clearing; a run
    // of this handler still on its way does it itself.
    if (!running_)
      clearPasswordsToClear();
    return false;
  }
  if (connection_)
    return true;
  connection_ = initializeOldDatabase();
  return connection_ != nullptr;
}

// Returns an open connection that the caller owns, or nullptr. A missing file is the normal case
// of a new installation and is not reported; a file that does not open or cannot be read is.
sqlite3* VXClassicMigrationHandler::initializeOldDatabase() {
  const auto path = oldDatabasePath();
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec))
    return nullptr;
  sqlite3* db = nullptr;
  // One thread at a time uses the connection (the ladder, then the workers on their serial
  // queue, then the close), so SQLite need not lock it for each of the millions of column reads.
  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  // SQLite opens lazily: a file that is not a database only fails at its first read, and
  // that must fail here, before any store is emptied.
  if (rc == SQLITE_OK)
    rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK)
    return db;
  // SQLite leaves db null when it cannot even allocate the connection; the text then comes from
  // the result code.
  const std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  sqlite3_close_v2(db);
  char text[512];
  std::snprintf(text, sizeof text, "Error opening database: %s", message.c_str());
  errorOccuredWithError(
      platform::Error(kVXClassicMigrationErrorDomain, VXClassicMigrationErrorOpenDatabase, text));
  return nullptr;
}

// The format must hold exactly one %s and no other conversion, since a single argument is passed.
// Text beyond 511 bytes is cut off.
platform::Error VXClassicMigrationHandler::errorWithCode(std::int64_t code,
                                                         const char* format) const {
  const char* message = connection_ ? sqlite3_errmsg(connection_) : "no database";
  char text[512];
  std::snprintf(text, sizeof text, format, message);
  return platform::Error(kVXClassicMigrationErrorDomain, code, text);
}

void VXClassicMigrationHandler::errorOccuredWithError(const platform::Error& error) {
  {
    // The delegate takes any call as the end of the import and starts the app: during a run
    // the errors wait for its final call.
    std::lock_guard lock(errorsMutex_);
    // The flag is tested under the lock that reportEnd holds while it takes the list and clears
    // the flag. An error therefore either gets into the final report or goes to the delegate by
    // itself, and is not lost between the two.
    if (running_) {
      workerErrors_.push_back(error);
      return;
    }
  }
  // A weak reference, so a queued report does not keep the handler alive; if the handler is gone
  // by then, nothing is reported.
  std::weak_ptr<VXClassicMigrationHandler> weak = sharedAs<VXClassicMigrationHandler>();
  platform::DispatchQueue::main()->async([weak, error] {
    if (auto self = weak.lock())
      if (auto d = self->delegate_)
        d->databaseMigrationFailed(*self, error);
  });
}

void VXClassicMigrationHandler::addToMigrationInfoObjectId(const char* map,
                                                           const std::string& objectId,
                                                           std::int64_t oldId) {
  // The map is created at its first id. Ids become decimal string keys, so old id 42 is stored
  // under "42"; adding the same old id again replaces the earlier entry.
  auto& ids = migrationInfo_.mutableDictionary()[map];
  if (!ids.isDictionary())
    ids = platform::Value(platform::Dictionary{});
  ids.mutableDictionary()[std::to_string(oldId)] = platform::Value(objectId);
}

// Looks up what addToMigrationInfoObjectId stored. A missing map, a missing id and a value that is
// no string all give the empty string, which callers take as not imported.
std::string VXClassicMigrationHandler::migratedObjectId(const char* map, std::int64_t oldId) const {
  const auto& info = migrationInfo_.asDictionary();
  const auto ids = info.find(map);
  if (ids == info.end() || !ids->second.isDictionary())
    return {};
  const auto& byOldId = ids->second.asDictionary();
  const auto it = byOldId.find(std::to_string(oldId));
  return it != byOldId.end() && it->second.isString() ? it->second.asString() : std::string();
}

// Depends on a worker having put the user's objectId under this key during the current run, as
// migrateDatabase starts with an empty dictionary.
std::shared_ptr<VXDatabaseUser> VXClassicMigrationHandler::lastLoggedInUser() {
  const auto& info = migrationInfo_.asDictionary();
  const auto it = info.find(VXMigrationInfoDBLastLoggedInUser);
  if (it == info.end() || !it->second.isString())
    return nullptr;
  auto user = VXDatabaseUser::findByObjectId(it->second.asString());
  return user ? *user : nullptr;
}

void VXClassicMigrationHandler::notePasswordStored(std::int64_t oldUserId) {
  passwordsStored_.push_back(oldUserId);
}

// The ids stay in the settings until the clearing has succeeded or the file is gone, so a failure
// at any point leads to another attempt at a later start. Setting the same columns to NULL again
// does no harm.
void VXClassicMigrationHandler::clearPasswordsToClear() {
  auto s = VXSettings::settings();
  const auto ids = s->get(settings::classicImportPasswordsToClear);
  if (!ids.isArray() || ids.asArray().empty())
    return;
  // Inside a run the workers' connection is reused; otherwise a connection of its own is opened,
  // and that one is closed again below.
  sqlite3* db = connection_;
  if (!db) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(oldDatabasePath(), ec)) {
      // The file is gone, and the passwords with it.
      s->set(settings::classicImportPasswordsToClear, platform::Value());
      platform::UserDefaults::standardUserDefaults()->synchronize();
      return;
    }
    if (sqlite3_open_v2(oldDatabasePath().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) !=
        SQLITE_OK) {
      logImportWarning(std::string("The old file does not open to clear its passwords: ") +
                       (db ? sqlite3_errmsg(db) : "no memory"));
      sqlite3_close_v2(db);
      return;
    }
  }
  const auto failure = clearOldPasswords(db, ids.asArray());
  if (db != connection_)
    sqlite3_close_v2(db);
  if (!failure.empty()) {
    logImportWarning(failure + "; tried again at the next start");
    return;
  }
  s->set(settings::classicImportPasswordsToClear, platform::Value());
  platform::UserDefaults::standardUserDefaults()->synchronize();
}

// Removes the complete mark only. Whether the stores may be emptied is still decided by
// storesMayBeEmptied, so a new import over existing data is refused.
void VXClassicMigrationHandler::resetMigration() {
  VXSettings::settings()->set(settings::kestravonClassicMigrationVersion, platform::Value());
}

bool VXClassicMigrationHandler::storesMayBeEmptied() const {
  if (VXSettings::settings()->get(settings::classicImportRunning))
    return true;  // an interrupted run: its partial data goes
  // A failed lookup is not the same as an empty store: without both results the answer is false
  // and nothing is wiped.
  const auto users = VXDatabaseUser::findAll();
  const auto sessions = VXDatabaseSession::findAll();
  return users && users->empty() && sessions && sessions->empty();
}

// Returns true once the workers are queued, not when they are done; the outcome comes through the
// delegate. False means that no run began, and the refusals after the first check are reported as
// errors.
bool VXClassicMigrationHandler::migrateDatabase() {
  if (!shouldDoMigration())
    return false;
  {
    std::lock_guard lock(errorsMutex_);
    workerErrors_.clear();
  }
  // Ids left from an earlier run of this handler would point to records that are wiped below.
  migrationInfo_ = platform::Value(platform::Dictionary{});
  passwordsStored_.clear();

  // Emptying the stores would throw away what was recorded after an earlier import.
  if (!VXDatabase::managedObjectContextForKey(VXDatabaseUser::databaseClassInfo().modelName))
    (void)VXDatabase::setupDatabaseStackWithDatabaseClasses(VXDatabaseClassesUsed());
  // This check has to come before the cancelled reminders and the wipe, which cannot be undone.
  if (!storesMayBeEmptied()) {
    errorOccuredWithError(platform::Error(
        kVXClassicMigrationErrorDomain, VXClassicMigrationErrorStoresNotEmpty,
        "The stores already hold data; the old database is not imported over them"));
    return false;
  }
  // Reminders of the old installation's schedule would name data that is about to be replaced.
  platform::LocalNotificationCenter::sharedCenter()->cancelAllLocalNotifications();
  // Stored before the stores are emptied. If the app dies during the import, the next start finds
  // this flag, and storesMayBeEmptied lets the partial data be replaced.
  VXSettings::settings()->set(settings::classicImportRunning, true);
  platform::UserDefaults::standardUserDefaults()->synchronize();
  VXDatabase::cleanUp();
  VXDatabase::reset();
  if (auto status = VXDatabase::setupDatabaseStackWithDatabaseClasses(VXDatabaseClassesUsed());
      !status) {
    // The running flag in the settings stays true here, so a later attempt may empty the stores
    // again.
    errorOccuredWithError(status.error());
    return false;
  }

  std::vector<std::shared_ptr<VXClassicMigrationWorkerBase>> workers;
  for (const auto& make : workers_)
    workers.push_back(make(sharedAs<VXClassicMigrationHandler>()));
  workerQueue_ = platform::DispatchQueue::createSerial("com.kestravon.iphone.database.migration");
  auto self = sharedAs<VXClassicMigrationHandler>();
  // Set before the block is queued, so the first worker's errors are already collected for the
  // final call.
  running_ = true;
  // The strong reference keeps the handler, and with it the connection, alive until the last
  // queued step has run.
  workerQueue_->async([self, workers] {
    {
      // Hundreds of trace files: flushed to disk together before the run counts as done (a run
      // cut short starts over).
      VXTraceFileSystem::DeferredFlush flush;
      for (const auto& w : workers)
        w->migrateDatabase(self->connection_);
      if (auto flushed = flush.close(); !flushed)
        self->errorOccuredWithError(flushed.error());
    }
    platform::DispatchQueue::main()->async([self] { self->finishRun(); });
  });
  return true;
}

// Runs on the main queue after the last worker, so passwordsStored_ is no longer being written
// when it is read here.
void VXClassicMigrationHandler::finishRun() {
  // Done even with worker errors: a retry would empty the stores again.
  auto s = VXSettings::settings();
  s->set(settings::kestravonClassicMigrationVersion, platform::Value(1));
  s->set(settings::isKestravonClassicUser, true);
  s->set(settings::classicImportRunning, false);
  platform::Array passwords;
  for (const auto id : passwordsStored_)
    passwords.push_back(platform::Value(id));
  // Saved together with the complete mark: should the app end before the clearing,
  // shouldDoMigration finds the ids at the next start.
  s->set(settings::classicImportPasswordsToClear,
         passwords.empty() ? platform::Value() : platform::Value(std::move(passwords)));
  platform::UserDefaults::standardUserDefaults()->synchronize();
  // The clearing rebuilds the old file: off the main thread, and before the final call, so the
  // app starts with it done.
  auto self = sharedAs<VXClassicMigrationHandler>();
  workerQueue_->async([self] {
    self->clearPasswordsToClear();
    // Closed on the queue that used it, after the last statement has run.
    self->closeConnection();
    platform::DispatchQueue::main()->async([self] { self->reportEnd(); });
  });
}

void VXClassicMigrationHandler::reportEnd() {
  std::vector<platform::Error> errors;
  {
    std::lock_guard lock(errorsMutex_);
    // The errors are moved out so that the delegate is called without the lock; a delegate that
    // reports an error from its callback would otherwise block on it.
    errors.swap(workerErrors_);
    running_ = false;
  }
  if (!delegate_)
    return;
  if (errors.empty()) {
    delegate_->databaseMigrationSucceeded(*this);
    return;
  }
  // The errors are given twice: as lines of one text and as a list under "errors" in the user
  // info.
  std::string text = "The import ended with errors:";
  platform::Array list;
  for (const auto& e : errors) {
    text += "\n" + e.localizedDescription();
    list.push_back(platform::Value(e.localizedDescription()));
  }
  platform::Dictionary info;
  info["errors"] = platform::Value(std::move(list));
  delegate_->databaseMigrationFailed(
      *this, platform::Error(kVXClassicMigrationErrorDomain, VXClassicMigrationErrorWorkersFailed,
                             text, platform::Value(std::move(info))));
}

// The order matters. The schema upgrade comes first so that later queries find their columns, the
// users come before the credentials that are attached to one of them, and the sessions come before
// the photos that look up their ids.
std::vector<VXClassicMigrationWorkerClass> VXClassicMigrationHandler::defaultWorkers() {
  return {
      VXClassicMigrationWorker<VXClassicMigrationWorkerDBUpdateOldSqliteVersion>(),
      VXClassicMigrationWorker<VXClassicMigrationWorkerSettings>(),
      VXClassicMigrationWorker<VXClassicMigrationWorkerDBVoices>(),
      VXClassicMigrationWorker<VXClassicMigrationWorkerDBUser>(),
      VXClassicMigrationWorker<VXClassicMigrationWorkerSocialNetworkCredentials>(),
      VXClassicMigrationWorker<VXClassicMigrationWorkerDBWorkout>(),
      VXClassicMigrationWorker<VXClassicMigrationWorkerDBSession>(),
      VXClassicMigrationWorker<VXClassicMigrationWorkerDBGeoImage>(),
  };
}
