/*
 * Keeps health samples, workouts, characteristics and the answers about sharing and reading in an
 * SQLite file. Opening creates the tables and loads the answers into share_ and read_, which later
 * checks consult instead of the file. Authorization requests, saves and sample queries run as
 * blocks on one serial queue and report through callbacks; the characteristic accessors, the
 * status lookup and workouts() run on the calling thread, so mutex_ guards the connection and both
 * maps. Permission has to be requested before objects can be saved or samples queried: without it
 * a save fails and a query comes back empty.
 */
#include "platform/healthkit/health_store.h"

#include <sqlite3.h>

#include <atomic>
#include <filesystem>

#include "platform/foundation/app_home.h"
#include "platform/foundation/log.h"
#include "platform/foundation/user_defaults.h"

namespace platform {
namespace {

// These flags belong to the process, not to one store. They are atomic because they are read and
// set without a mutex, gAvailable also from blocks on a store's queue.
std::atomic<bool> gAvailable{true};
std::atomic<bool> gSystemHealthApp{false};

// Runs each time a store is opened, so every statement has to leave existing tables alone. A NULL
// in share or read means that this side has no answer yet. The index on (type, end) fits
// executeQuery, which filters by type and sorts by end.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS authorization(type TEXT PRIMARY KEY, share INTEGER, read INTEGER);"
    "CREATE TABLE IF NOT EXISTS characteristics(type TEXT PRIMARY KEY, value TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS samples(id INTEGER PRIMARY KEY, type TEXT NOT NULL,"
    " value REAL NOT NULL, start REAL NOT NULL, end REAL NOT NULL);"
    "CREATE INDEX IF NOT EXISTS samples_by_end ON samples(type, end);"
    "CREATE TABLE IF NOT EXISTS workouts(id INTEGER PRIMARY KEY, activity INTEGER NOT NULL,"
    " start REAL NOT NULL, end REAL NOT NULL, energy REAL, distance REAL);";

// Values are stored in the base unit of their dimension.
HealthUnit baseUnit(HealthDimension dimension) {
  // Writing and reading must use the same unit, as the tables hold bare numbers: 70 kg goes in as
  // 70000 and comes back as 70000 g. Another unit here would change the meaning of rows already
  // stored. Dimensions other than mass and energy are treated as lengths.
  switch (dimension) {
    case HealthDimension::Mass:
      return HealthUnit::gramUnit();
    case HealthDimension::Energy:
      return HealthUnit::jouleUnitWithMetricPrefix(HealthMetricPrefix::None);
    default:
      return HealthUnit::meterUnit();
  }
}

// Owns one prepared statement for the length of a scope. A failed prepare leaves stmt_ null; the
// binds then have no effect, step() gives SQLITE_ERROR and finalizing null does nothing, so
// callers can rely on the result of step() alone. Copying is off because two owners would finalize
// the same statement twice.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  bool ok() const { return stmt_ != nullptr; }
  // Parameters count from 1. SQLITE_TRANSIENT makes SQLite take its own copy of the text, so the
  // string may be gone before step().
  Statement& bind(int i, const std::string& s) {
    sqlite3_bind_text(stmt_, i, s.c_str(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Statement& bind(int i, double d) {
    sqlite3_bind_double(stmt_, i, d);
    return *this;
  }
  // A plain int would be ambiguous between this overload and the one for double, so callers
  // convert to std::int64_t first.
  Statement& bind(int i, std::int64_t v) {
    sqlite3_bind_int64(stmt_, i, v);
    return *this;
  }
  Statement& bindNull(int i) {
    sqlite3_bind_null(stmt_, i);
    return *this;
  }
  int step() { return stmt_ ? sqlite3_step(stmt_) : SQLITE_ERROR; }
  sqlite3_stmt* get() { return stmt_; }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

Error storeError(std::int64_t code, std::string text) {
  return Error(HealthStore::kErrorDomain, code, std::move(text));
}

}  // namespace

// Takes the answers from the user defaults, where the setting holds "share", "read" or "both"
// under a type's identifier. Any other text grants nothing, and the request then records the type
// as refused.
HealthPermissionSheet::Answers SettingsHealthPermissionSheet::ask(const std::set<HealthObjectType>& toShare,
                                                                  const std::set<HealthObjectType>& toRead) {
  Answers answers;
  Value setting = UserDefaults::standardUserDefaults()->objectForKey(kHealthPermissionSettingKey);
  for (const auto& type : toShare) {
    std::string a = setting[type.identifier()].stringValue();
    if (a == "share" || a == "both") answers.shareAllowed.insert(type.identifier());
  }
  for (const auto& type : toRead) {
    std::string a = setting[type.identifier()].stringValue();
    if (a == "read" || a == "both") answers.readAllowed.insert(type.identifier());
  }
  return answers;
}

// Gives the same answers whatever is asked and counts the calls. Answers for types outside the
// question have no effect, since the request looks up only those it asked about.
HealthPermissionSheet::Answers ScriptedHealthPermissionSheet::ask(const std::set<HealthObjectType>&,
                                                                  const std::set<HealthObjectType>&) {
  ++shown_;
  return answers_;
}

bool HealthStore::isHealthDataAvailable() { return gAvailable; }
void HealthStore::setHealthDataAvailable(bool available) { gAvailable = available; }
bool HealthStore::hasSystemHealthApp() {
  return gSystemHealthApp;
}
void HealthStore::setHasSystemHealthApp(bool present) {
  gSystemHealthApp = present;
}

std::string HealthStore::defaultStorePath() {
  return (std::filesystem::path(libraryDirectory()) / "Health" / "HealthStore.sqlite").string();
}

HealthStore::HealthStore()
    : HealthStore(defaultStorePath(), std::make_shared<SettingsHealthPermissionSheet>()) {}

// The file is opened during construction, so open() takes no lock. A failure is not reported to
// the creator: it leaves db_ null, and later calls that need the file test for that.
HealthStore::HealthStore(std::string path, std::shared_ptr<HealthPermissionSheet> sheet)
    : path_(std::move(path)),
      sheet_(std::move(sheet)),
      queue_(DispatchQueue::createSerial("health store")) {
  open();
}

HealthStore::~HealthStore() {
  if (db_) sqlite3_close(db_);
}

void HealthStore::open() {
  std::error_code ec;
  // SQLite creates the file but not its folders. An error here is not handled on its own; it shows
  // up as a failed open below.
  std::filesystem::create_directories(std::filesystem::path(path_).parent_path(), ec);
  // The first try takes the file as it is. If that fails and a file exists, it is renamed and the
  // second try starts an empty store in its place. With no file to move, or after a second
  // failure, db_ stays null.
  for (int attempt = 0; attempt < 2; ++attempt) {
    // SQLITE_OPEN_NOMUTEX turns off SQLite's own locking of the connection, so only one thread at
    // a time may use db_. After construction mutex_ has to ensure that.
    int rc = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    if (rc == SQLITE_OK) {
      // Waits up to two seconds for a lock held by another connection before a statement fails
      // with SQLITE_BUSY.
      sqlite3_busy_timeout(db_, 2000);
      rc = sqlite3_exec(db_, kSchema, nullptr, nullptr, nullptr);
    }
    // SQLite puts off reading the file until a statement needs it, so a damaged one can open
    // without an error and fail only when the schema runs. That is why rc is tested again here.
    if (rc == SQLITE_OK) {
      Statement s(db_, "SELECT type, share, read FROM authorization");
      while (s.step() == SQLITE_ROW) {
        std::string type = reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0));
        // NULL keeps the type out of the map, so a later request still asks about this side. A
        // stored 0 in read is different: it is a refusal and goes in as false.
        if (sqlite3_column_type(s.get(), 1) != SQLITE_NULL) {
          share_[type] = static_cast<HealthAuthorizationStatus>(sqlite3_column_int(s.get(), 1));
        }
        if (sqlite3_column_type(s.get(), 2) != SQLITE_NULL) read_[type] = sqlite3_column_int(s.get(), 2) != 0;
      }
      return;
    }
    // The message is copied first because its memory belongs to the connection. A failed open can
    // still leave a handle that has to be closed, and closing null does nothing.
    std::string message = db_ ? sqlite3_errmsg(db_) : "cannot open";
    sqlite3_close(db_);
    db_ = nullptr;
    share_.clear();
    read_.clear();
    if (attempt == 0 && std::filesystem::exists(path_, ec)) {
      std::filesystem::rename(path_, path_ + ".damaged", ec);
      logWarning("damaged health store moved aside to " + path_ + ".damaged: " + message);
    } else {
      logWarning("cannot open the health store " + path_ + ": " + message);
      return;
    }
  }
}

// Tells about sharing only; answers about reading are kept in read_ and do not show here.
HealthAuthorizationStatus HealthStore::authorizationStatusForType(const HealthObjectType& type) const {
  std::lock_guard lock(mutex_);
  auto it = share_.find(type.identifier());
  return it == share_.end() ? HealthAuthorizationStatus::NotDetermined : it->second;
}

// The caller holds mutex_. A type without an entry counts as not allowed.
bool HealthStore::readAllowed(const std::string& identifier) const {
  auto it = read_.find(identifier);
  return it != read_.end() && it->second;
}

// Asks about undecided types only. If A is already answered, a request to share A and B shows the
// sheet for B alone, and the same request made again completes with true without a sheet. So true
// means that the types are answered for, not that they were granted.
void HealthStore::requestAuthorizationToShareTypes(const std::set<HealthObjectType>& shareTypes,
                                                   const std::set<HealthObjectType>& readTypes,
                                                   Completion completion) {
  auto self = sharedAs<HealthStore>();
  queue_->async([self, shareTypes, readTypes, completion = std::move(completion)] {
    auto finish = [&](bool ok, std::optional<Error> error) {
      if (completion) completion(ok, std::move(error));
    };
    if (!isHealthDataAvailable()) {
      return finish(false, storeError(kErrorHealthDataUnavailable, "Health data is not available."));
    }
    // One type that cannot be shared refuses the whole request before the sheet is asked, so no
    // part of it is stored.
    for (const auto& type : shareTypes) {
      if (!type.canBeShared()) {
        return finish(false, storeError(kErrorInvalidArgument,
                                        "Authorization to share " + type.identifier() + " is not allowed."));
      }
    }
    // The lock is held only to pick the undecided types and is let go while the sheet is asked, so
    // status lookups need not wait for an answer. The picked sets stay right meanwhile, because
    // once the store is open both maps change only in this block, and the queue is serial.
    std::set<HealthObjectType> askShare, askRead;
    {
      std::lock_guard lock(self->mutex_);
      if (!self->db_) return finish(false, storeError(kErrorDatabaseInaccessible, "The health store is not open."));
      for (const auto& type : shareTypes) {
        if (!self->share_.count(type.identifier())) askShare.insert(type);
      }
      for (const auto& type : readTypes) {
        if (!self->read_.count(type.identifier())) askRead.insert(type);
      }
    }
    if (askShare.empty() && askRead.empty()) return finish(true, std::nullopt);
    auto answers = self->sheet_->ask(askShare, askRead);
    std::lock_guard lock(self->mutex_);
    // IMMEDIATE takes the write lock at the start, so the wait for another connection comes here
    // and not between the rows.
    sqlite3_exec(self->db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    bool ok = true;
    // Both answers for a type live in one row but arrive in separate calls, and coalesce keeps the
    // column whose new value is NULL. Example: (id, 2, NULL) followed by (id, NULL, 0) leaves
    // share = 2 and read = 0.
    auto remember = [&](const std::string& id, std::optional<int> share, std::optional<int> read) {
      Statement s(self->db_,
                  "INSERT INTO authorization(type, share, read) VALUES(?1, ?2, ?3) ON CONFLICT(type) DO UPDATE"
                  " SET share = coalesce(?2, share), read = coalesce(?3, read)");
      s.bind(1, id);
      share ? s.bind(2, std::int64_t{*share}) : s.bindNull(2);
      read ? s.bind(3, std::int64_t{*read}) : s.bindNull(3);
      // After one failure the remaining rows are not run, and the check below rolls back.
      ok = ok && s.step() == SQLITE_DONE;
    };
    for (const auto& type : askShare) {
      // open() casts these numbers straight to HealthAuthorizationStatus, so 2 and 1 must stay the
      // values of SharingAuthorized and SharingDenied, which the map is given below.
      remember(type.identifier(), answers.shareAllowed.count(type.identifier()) ? 2 : 1, std::nullopt);
    }
    for (const auto& type : askRead) {
      remember(type.identifier(), std::nullopt, answers.readAllowed.count(type.identifier()) ? 1 : 0);
    }
    // A COMMIT that fails can leave the transaction open, and the next BEGIN would then fail.
    // ROLLBACK ends it.
    if (!ok || sqlite3_exec(self->db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
      sqlite3_exec(self->db_, "ROLLBACK", nullptr, nullptr, nullptr);
      return finish(false, storeError(kErrorDatabaseInaccessible, "The answers could not be stored."));
    }
    // The maps change only after the commit, so they do not hold an answer that the file has not
    // kept.
    for (const auto& type : askShare) {
      self->share_[type.identifier()] = answers.shareAllowed.count(type.identifier())
                                            ? HealthAuthorizationStatus::SharingAuthorized
                                            : HealthAuthorizationStatus::SharingDenied;
    }
    for (const auto& type : askRead) self->read_[type.identifier()] = answers.readAllowed.count(type.identifier()) > 0;
    finish(true, std::nullopt);
  });
}

void HealthStore::saveObject(HealthObject object, Completion completion) {
  saveObjects({std::move(object)}, std::move(completion));
}

// Saves all the objects or none: they are checked, then inserted in one transaction. mutex_ is
// held throughout, so a permission cannot change between the check and the insert. With an open
// store an empty list succeeds and adds no row.
void HealthStore::saveObjects(std::vector<HealthObject> objects, Completion completion) {
  auto self = sharedAs<HealthStore>();
  queue_->async([self, objects = std::move(objects), completion = std::move(completion)] {
    auto finish = [&](bool ok, std::optional<Error> error) {
      if (completion) completion(ok, std::move(error));
    };
    std::lock_guard lock(self->mutex_);
    if (!self->db_) return finish(false, storeError(kErrorDatabaseInaccessible, "The health store is not open."));
    // A type that was never asked about fails like a refused one; saving does not bring up the
    // sheet.
    auto authorized = [&](const std::string& id) {
      auto it = self->share_.find(id);
      return it != self->share_.end() && it->second == HealthAuthorizationStatus::SharingAuthorized;
    };
    // Check everything first: a refused object leaves the store untouched.
    for (const auto& object : objects) {
      if (auto* sample = std::get_if<HealthQuantitySample>(&object)) {
        const auto& type = sample->quantityType;
        if (!authorized(type.identifier())) {
          return finish(false, storeError(kErrorAuthorizationDenied,
                                          "Not authorized to share " + type.identifier() + "."));
        }
        // Makes sure that the insert below can convert the quantity to the base unit. The kind
        // comes first, so the dimension is consulted for quantity types only.
        if (type.kind() != HealthObjectType::Kind::Quantity || !sample->quantity.isCompatibleWithUnit(baseUnit(type.dimension()))) {
          return finish(false, storeError(kErrorInvalidArgument, "The unit does not fit " + type.identifier() + "."));
        }
        // Equal dates pass, so a sample may stand for a single moment.
        if (sample->endDate < sample->startDate) {
          return finish(false, storeError(kErrorInvalidArgument, "A sample ends before it starts."));
        }
      } else {
        const auto& workout = std::get<HealthWorkout>(object);
        if (!authorized(kHKWorkoutTypeIdentifier)) {
          return finish(false, storeError(kErrorAuthorizationDenied, "Not authorized to share workouts."));
        }
        // Energy and distance are optional: an absent one passes this test and is stored as NULL.
        bool unitsFit = (!workout.totalEnergyBurned || workout.totalEnergyBurned->isCompatibleWithUnit(
                                                           baseUnit(HealthDimension::Energy))) &&
                        (!workout.totalDistance ||
                         workout.totalDistance->isCompatibleWithUnit(baseUnit(HealthDimension::Length)));
        if (!unitsFit || workout.endDate < workout.startDate) {
          return finish(false, storeError(kErrorInvalidArgument, "The workout is not valid."));
        }
      }
    }
    sqlite3_exec(self->db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    bool ok = true;
    for (const auto& object : objects) {
      if (auto* sample = std::get_if<HealthQuantitySample>(&object)) {
        Statement s(self->db_, "INSERT INTO samples(type, value, start, end) VALUES(?1, ?2, ?3, ?4)");
        // The dates go in as seconds since 1970 in REAL columns, so sorting by number is sorting
        // by time.
        s.bind(1, sample->quantityType.identifier())
            .bind(2, sample->quantity.doubleValueForUnit(baseUnit(sample->quantityType.dimension())))
            .bind(3, sample->startDate.timeIntervalSince1970())
            .bind(4, sample->endDate.timeIntervalSince1970());
        ok = ok && s.step() == SQLITE_DONE;
      } else {
        const auto& w = std::get<HealthWorkout>(object);
        Statement s(self->db_,
                    "INSERT INTO workouts(activity, start, end, energy, distance) VALUES(?1, ?2, ?3, ?4, ?5)");
        s.bind(1, w.workoutActivityType).bind(2, w.startDate.timeIntervalSince1970()).bind(3, w.endDate.timeIntervalSince1970());
        w.totalEnergyBurned ? s.bind(4, w.totalEnergyBurned->doubleValueForUnit(baseUnit(HealthDimension::Energy)))
                            : s.bindNull(4);
        w.totalDistance ? s.bind(5, w.totalDistance->doubleValueForUnit(baseUnit(HealthDimension::Length)))
                        : s.bindNull(5);
        ok = ok && s.step() == SQLITE_DONE;
      }
    }
    if (!ok || sqlite3_exec(self->db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
      sqlite3_exec(self->db_, "ROLLBACK", nullptr, nullptr, nullptr);
      return finish(false, storeError(kErrorDatabaseInaccessible, "The objects could not be saved."));
    }
    finish(true, std::nullopt);
  });
}

// The caller holds mutex_. The result is empty both when the store is not open and when no value
// was set.
std::optional<std::string> HealthStore::characteristic(const std::string& identifier) const {
  if (!db_) return std::nullopt;
  Statement s(db_, "SELECT value FROM characteristics WHERE type = ?1");
  s.bind(1, identifier);
  if (s.step() != SQLITE_ROW) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0)));
}

// Takes mutex_ itself, unlike characteristic(), which expects it to be held. type is the primary
// key, so REPLACE keeps one row for each and the last value wins.
Status HealthStore::setCharacteristic(const std::string& identifier, const std::string& value) {
  std::lock_guard lock(mutex_);
  if (!db_) return storeError(kErrorDatabaseInaccessible, "The health store is not open.");
  Statement s(db_, "INSERT OR REPLACE INTO characteristics(type, value) VALUES(?1, ?2)");
  s.bind(1, identifier).bind(2, value);
  if (s.step() != SQLITE_DONE) return storeError(kErrorDatabaseInaccessible, sqlite3_errmsg(db_));
  return {};
}

Result<HealthBiologicalSex> HealthStore::biologicalSexWithError() const {
  std::lock_guard lock(mutex_);
  // A store that could not be opened has an empty read_, so it also ends here, with the
  // authorization error.
  if (!readAllowed(kHKCharacteristicTypeIdentifierBiologicalSex)) {
    return storeError(kErrorAuthorizationDenied, "Not authorized to read the biological sex.");
  }
  auto value = characteristic(kHKCharacteristicTypeIdentifierBiologicalSex);
  if (!value) return HealthBiologicalSex::NotSet;
  // Text that does not start with a number reads as 0. The range is tested before the cast, so a
  // stored 7 comes back as NotSet and not as a value without a name.
  long raw = std::strtol(value->c_str(), nullptr, 10);
  return raw >= 0 && raw <= 3 ? static_cast<HealthBiologicalSex>(raw) : HealthBiologicalSex::NotSet;
}

Result<Date> HealthStore::dateOfBirthWithError() const {
  std::lock_guard lock(mutex_);
  if (!readAllowed(kHKCharacteristicTypeIdentifierDateOfBirth)) {
    return storeError(kErrorAuthorizationDenied, "Not authorized to read the date of birth.");
  }
  auto value = characteristic(kHKCharacteristicTypeIdentifierDateOfBirth);
  // There is no date that could stand for "not set", so a missing one is reported as an error,
  // where the biological sex returns NotSet.
  if (!value) return storeError(kErrorNoData, "No date of birth is set.");
  return Date(std::strtod(value->c_str(), nullptr));
}

Status HealthStore::setBiologicalSex(HealthBiologicalSex sex) {
  return setCharacteristic(kHKCharacteristicTypeIdentifierBiologicalSex, std::to_string(static_cast<int>(sex)));
}

Status HealthStore::setDateOfBirth(Date date) {
  char text[64];
  // Seventeen significant digits bring a double back exactly through strtod, so the date read is
  // the date that was set.
  std::snprintf(text, sizeof text, "%.17g", date.timeIntervalSince1970());
  return setCharacteristic(kHKCharacteristicTypeIdentifierDateOfBirth, text);
}

// A type without read permission gives an empty result and no error, so from the result alone the
// caller cannot tell a refusal from a lack of samples.
void HealthStore::executeQuery(SampleQuery query) {
  auto self = sharedAs<HealthStore>();
  queue_->async([self, query = std::move(query)] {
    std::vector<HealthQuantitySample> results;
    std::optional<Error> error;
    {
      std::lock_guard lock(self->mutex_);
      if (!self->db_) {
        error = storeError(kErrorDatabaseInaccessible, "The health store is not open.");
      } else if (self->readAllowed(query.sampleType.identifier())) {
        // The sort direction cannot be a bound parameter, hence two statements. Sorting by id as
        // well fixes the order of samples that end at the same time, and so which of them a limit
        // cuts off.
        Statement s(self->db_, query.newestFirst
                                   ? "SELECT value, start, end FROM samples WHERE type = ?1 ORDER BY end DESC, id DESC LIMIT ?2"
                                   : "SELECT value, start, end FROM samples WHERE type = ?1 ORDER BY end ASC, id ASC LIMIT ?2");
        // SQLite reads a negative LIMIT as no limit, so a query limit of 0 returns every matching
        // row.
        s.bind(1, query.sampleType.identifier()).bind(2, query.limit ? static_cast<std::int64_t>(query.limit) : -1);
        HealthUnit unit = baseUnit(query.sampleType.dimension());
        while (s.step() == SQLITE_ROW) {
          results.push_back({query.sampleType, HealthQuantity::quantityWithUnit(unit, sqlite3_column_double(s.get(), 0)),
                             Date(sqlite3_column_double(s.get(), 1)), Date(sqlite3_column_double(s.get(), 2))});
        }
      }
    }
    // Called after the lock is released, so the handler can use methods of the store that take
    // mutex_.
    if (query.resultsHandler) query.resultsHandler(std::move(results), std::move(error));
  });
}

// Sorted by start, oldest first, with id deciding between equal starts. An empty list can mean no
// workouts or a store that is not open.
std::vector<HealthWorkout> HealthStore::workouts() const {
  std::lock_guard lock(mutex_);
  std::vector<HealthWorkout> list;
  if (!db_) return list;
  Statement s(db_, "SELECT activity, start, end, energy, distance FROM workouts ORDER BY start, id");
  while (s.step() == SQLITE_ROW) {
    HealthWorkout w;
    w.workoutActivityType = sqlite3_column_int64(s.get(), 0);
    w.startDate = Date(sqlite3_column_double(s.get(), 1));
    w.endDate = Date(sqlite3_column_double(s.get(), 2));
    // Reading a NULL column as a double would give 0.0. Testing the type first keeps a workout
    // without an energy value apart from one that burned nothing; the distance below is handled
    // the same way.
    if (sqlite3_column_type(s.get(), 3) != SQLITE_NULL) {
      w.totalEnergyBurned = HealthQuantity::quantityWithUnit(baseUnit(HealthDimension::Energy), sqlite3_column_double(s.get(), 3));
    }
    if (sqlite3_column_type(s.get(), 4) != SQLITE_NULL) {
      w.totalDistance = HealthQuantity::quantityWithUnit(baseUnit(HealthDimension::Length), sqlite3_column_double(s.get(), 4));
    }
    list.push_back(w);
  }
  return list;
}

}  // namespace platform
