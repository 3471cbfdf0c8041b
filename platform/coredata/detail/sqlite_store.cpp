/*
 * Keeps one SQLite connection with its cache of prepared statements, and turns values, errors and
 * object URIs into the form SQLite or the caller needs. Public methods that touch the connection
 * take the mutex and then use Impl, whose methods here take no lock, so their caller must already
 * hold it. A statement is borrowed through prepare, filled by bindField or bindValue and stepped
 * by the caller. Once close has run, the db pointer is null, which compile, exec and the error
 * helpers test for.
 */
#include "platform/coredata/detail/sqlite_store.h"

#include <cstdint>
#include <cstring>

#include "platform/coredata/detail/sqlite_store_impl.h"
#include "platform/coredata/value_archive.h"

namespace platform::coredata::detail {

SQLiteStore::SQLiteStore() : impl_(std::make_unique<Impl>()) {}
SQLiteStore::~SQLiteStore() = default;

// Releases what close has not released already; after close there is nothing left to do. No
// failure can be reported from here, so a caller that must know whether the log was written back
// calls close first.
SQLiteStore::Impl::~Impl() {
  for (auto& [sql, c] : statements)
    sqlite3_finalize(c.statement);
  if (db)
    sqlite3_close_v2(db);
}

Status SQLiteStore::close() {
  std::lock_guard lock(impl_->mutex);
  return impl_->close(path_ != ":memory:");
}

bool SQLiteStore::isOpen() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->db != nullptr;
}

// A second call finds no connection and succeeds. The statements go first, since an unfinalized
// one makes sqlite3_close fail. A Statement borrowed from the cache must not outlive this call, as
// its in-use mark points into the map cleared here.
Status SQLiteStore::Impl::close(bool checkpoint) {
  if (!db)
    return {};
  for (auto& [sql, c] : statements)
    sqlite3_finalize(c.statement);
  statements.clear();
  Status result;
  // The log's pages go into the file and the log is emptied: the file alone holds every save,
  // so a copy of it (or a lost log) loses nothing. Closing the last connection would do this too,
  // but says nothing when it cannot.
  if (checkpoint) {
    int logFrames = 0, copied = 0;
    if (sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, &logFrames, &copied) !=
        SQLITE_OK)
      result = sqlError("Cannot write the log into the store file", kPersistentStoreSaveError);
  }
  if (sqlite3_close(db) != SQLITE_OK) {
    // The first error wins: a failed checkpoint is not replaced by the close error.
    // sqlite3_close_v2 then gives up the connection, which SQLite frees once its last statement is
    // finalized.
    if (result)
      result = sqlError("Cannot close the store", kPersistentStoreOperationError);
    sqlite3_close_v2(db);
  }
  db = nullptr;
  return result;
}

// The message is that of the connection's latest failure, so this must run before any other call
// on the connection. On a closed store it reads, for example, "Cannot prepare statement: no
// database" and carries no cause.
Error SQLiteStore::Impl::sqlError(const std::string& what, std::int64_t code) {
  return withCause(coreDataError(code, what + ": " + (db ? sqlite3_errmsg(db) : "no database")));
}

Error SQLiteStore::Impl::withCause(Error error) {
  if (!db)
    return error;
  // What failed below, as the caller may act on it (a full disk is told as such).
  Error sqlite("NSSQLiteErrorDomain", sqlite3_extended_errcode(db), sqlite3_errmsg(db));
  if (int system = sqlite3_system_errno(db); system != 0)
    sqlite.withUnderlying(Error("NSPOSIXErrorDomain", system, std::strerror(system)));
  return error.withUnderlying(std::move(sqlite));
}

Status SQLiteStore::Impl::exec(const std::string& sql) {
  if (!db)
    return coreDataError(kPersistentStoreOperationError, "The store is closed");
  char* msg = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &msg) != SQLITE_OK) {
    std::string m = msg ? msg : "unknown";
    sqlite3_free(msg);
    return withCause(coreDataError(kPersistentStoreOperationError, "SQLite: " + m));
  }
  return {};
}

Status SQLiteStore::Impl::run(const char* sql) {
  auto st = prepare(sql);
  if (!st)
    return st.error();
  if (int rc = sqlite3_step(*st); rc != SQLITE_DONE && rc != SQLITE_ROW)
    return sqlError(std::string("SQLite ") + sql);
  return {};
}

// The cache is keyed by the exact SQL text. References to elements of an unordered_map survive
// rehashing, so a Statement can keep its pointer to the entry's mark while other statements are
// added.
Result<Statement> SQLiteStore::Impl::prepare(const std::string& sql) {
  auto it = statements.find(sql);
  if (it != statements.end() && it->second.inUse)
    return prepareOnce(sql);
  if (it == statements.end()) {
    sqlite3_stmt* st = compile(sql);
    if (!st)
      return sqlError("Cannot prepare statement");
    it = statements.emplace(sql, Cached{st}).first;
  }
  it->second.inUse = true;
  return Statement(it->second.statement, &it->second.inUse);
}

Result<Statement> SQLiteStore::Impl::prepareOnce(const std::string& sql) {
  sqlite3_stmt* st = compile(sql);
  if (!st)
    return sqlError("Cannot prepare statement");
  return Statement(st, nullptr);
}

sqlite3_stmt* SQLiteStore::Impl::compile(const std::string& sql) {
  sqlite3_stmt* st = nullptr;
  if (!db)
    return nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &st, nullptr) !=
      SQLITE_OK) {
    sqlite3_finalize(st);
    return nullptr;
  }
  return st;
}

// SQLite changes data_version when another connection commits, not for this connection's own
// saves. The remembered version starts at -1, so the first call reports stale; a failed read
// leaves -2, which counts as stale too.
bool SQLiteStore::Impl::dropStaleOrders() {
  std::int64_t version = -2;
  if (auto st = prepare("PRAGMA data_version"); st && sqlite3_step(*st) == SQLITE_ROW)
    version = sqlite3_column_int64(*st, 0);
  bool stale = version != ordersDataVersion || version < 0;
  if (stale)
    storedOrders.clear();
  ordersDataVersion = version;
  return stale;
}

Status SQLiteStore::Impl::bindValue(sqlite3_stmt* st, int i, const Value& v) {
  int rc = SQLITE_OK;
  switch (v.type()) {
    case Value::Type::Null:
      rc = sqlite3_bind_null(st, i);
      break;
    case Value::Type::Bool:
      rc = sqlite3_bind_int64(st, i, v.boolValue() ? 1 : 0);
      break;
    case Value::Type::Int:
      rc = sqlite3_bind_int64(st, i, v.integerValue());
      break;
    case Value::Type::UInt:
      // SQLite integers are signed with 64 bits: 9223372036854775807 is still bound as an integer,
      // 9223372036854775808 as a double.
      if (v.unsignedLongLongValue() > static_cast<std::uint64_t>(INT64_MAX)) {
        rc = sqlite3_bind_double(st, i, v.doubleValue());
      } else {
        rc = sqlite3_bind_int64(st, i, v.integerValue());
      }
      break;
    case Value::Type::Real:
      rc = sqlite3_bind_double(st, i, v.doubleValue());
      break;
    case Value::Type::Date:
      rc = sqlite3_bind_double(st, i, v.asDate().secondsSince1970);
      break;
    case Value::Type::String:
      rc = sqlite3_bind_text(st, i, v.asString().data(), static_cast<int>(v.asString().size()),
                             SQLITE_TRANSIENT);
      break;
    case Value::Type::Data:
      rc = sqlite3_bind_blob(st, i, v.asData().data(), static_cast<int>(v.asData().size()),
                             SQLITE_TRANSIENT);
      break;
    default:
      return coreDataError(kValidationValueError, "Value cannot be bound to SQL");
  }
  if (rc != SQLITE_OK)
    return sqlError("Cannot bind parameter");
  return {};
}

// The first three alternatives hold null, an integer or a real and are bound directly. The fourth
// points to a Value and must not be null: it is archived to bytes for a transformable attribute,
// otherwise its own type chooses the binding.
Status SQLiteStore::Impl::bindField(sqlite3_stmt* st,
                                    int i,
                                    const AttributeDescription& a,
                                    const Field& f) {
  switch (f.index()) {
    case 0:
      sqlite3_bind_null(st, i);
      return {};
    case 1:
      sqlite3_bind_int64(st, i, std::get<1>(f));
      return {};
    case 2:
      sqlite3_bind_double(st, i, std::get<2>(f));
      return {};
    default:
      break;
  }
  const Value& v = *std::get<3>(f);
  if (a.type == AttributeType::Transformable) {
    auto data = archiveValue(v);
    if (!data)
      return data.error();
    sqlite3_bind_blob(st, i, data->data(), static_cast<int>(data->size()), SQLITE_TRANSIENT);
    return {};
  }
  return bindValue(st, i, v);
}

std::int64_t SQLiteStore::rowsWritten() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->db ? sqlite3_total_changes64(impl_->db) : 0;
}

// Only the form, the store and the entity are checked, so the ID may name a row that does not
// exist. The connection is not used, so no lock is needed.
std::optional<ManagedObjectID> SQLiteStore::idForURI(std::string_view uri) const {
  constexpr std::string_view kScheme = "x-coredata://";
  if (uri.substr(0, kScheme.size()) != kScheme)
    return std::nullopt;
  uri.remove_prefix(kScheme.size());
  size_t slash = uri.find('/');
  if (slash == std::string_view::npos || uri.substr(0, slash) != identifier())
    return std::nullopt;
  uri.remove_prefix(slash + 1);
  slash = uri.find('/');
  if (slash == std::string_view::npos)
    return std::nullopt;
  const EntityDescription* e = model_->entityNamed(uri.substr(0, slash));
  std::string_view key = uri.substr(slash + 1);
  // A key is "p" and 1 to 18 digits. The largest, 999999999999999999, fits in 64 bits, so the sum
  // below cannot overflow.
  if (!e || key.size() < 2 || key.size() > 19 || key[0] != 'p')
    return std::nullopt;
  std::int64_t pk = 0;
  for (char c : key.substr(1)) {
    if (c < '0' || c > '9')
      return std::nullopt;
    pk = pk * 10 + (c - '0');
  }
  if (pk <= 0)
    return std::nullopt;
  return ManagedObjectID::makePermanent(e, identifier_, pk);
}

}  // namespace platform::coredata::detail
