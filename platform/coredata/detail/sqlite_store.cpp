#include "platform/coredata/detail/sqlite_store.h"

#include <sqlite3.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "platform/coredata/fetch_request.h"
#include "platform/coredata/managed_object.h"
#include "platform/coredata/value_archive.h"

namespace platform::coredata::detail {

namespace {

constexpr int kMaxSqlParams = 30000;

std::string q(const std::string& name) {
  return "\"" + name + "\"";
}

const char* sqlType(AttributeType t) {
  switch (t) {
    case AttributeType::String:
      return "TEXT";
    case AttributeType::Binary:
    case AttributeType::Transformable:
      return "BLOB";
    case AttributeType::Float:
    case AttributeType::Double:
    case AttributeType::Date:
      return "REAL";
    default:
      return "INTEGER";
  }
}

std::string orderColumn(const RelationshipDescription& ownerToMany) {
  return ownerToMany.inverse + "__order";
}

bool hierarchyHasSubentities(const EntityDescription& e) {
  return !e.rootEntity().subentities().empty();
}

std::string newStoreIdentifier() {
  std::random_device rd;
  std::mt19937_64 gen((static_cast<std::uint64_t>(rd()) << 32) ^ rd());
  std::uniform_int_distribution<int> hex(0, 15);
  std::string s;
  for (int i = 0; i < 32; ++i) {
    if (i == 8 || i == 12 || i == 16 || i == 20)
      s += '-';
    s += "0123456789ABCDEF"[hex(gen)];
  }
  return s;
}

Value valueFromSql(sqlite3_value* v) {
  switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
      return Value(static_cast<long long>(sqlite3_value_int64(v)));
    case SQLITE_FLOAT:
      return Value(sqlite3_value_double(v));
    case SQLITE_TEXT:
      return Value(std::string(reinterpret_cast<const char*>(sqlite3_value_text(v)),
                               sqlite3_value_bytes(v)));
    case SQLITE_BLOB: {
      auto* p = static_cast<const std::uint8_t*>(sqlite3_value_blob(v));
      return Value(platform::Data(p, p + sqlite3_value_bytes(v)));
    }
    default:
      return {};
  }
}

void kvCompare(sqlite3_context* ctx, int, sqlite3_value** argv) {
  auto op = static_cast<Predicate::Operator>(sqlite3_value_int(argv[0]));
  unsigned options = static_cast<unsigned>(sqlite3_value_int(argv[1]));
  sqlite3_result_int(ctx,
                     evaluateComparison(op, options, valueFromSql(argv[2]), valueFromSql(argv[3])));
}

}  // namespace

// A prepared statement in use, reset when it goes out of scope: a statement left stepped holds a
// read snapshot, and while one is held no checkpoint can empty the write-ahead log.
class Statement {
 public:
  Statement() = default;
  // With an in-use mark the statement belongs to the cache and is kept; without, it is finalized.
  Statement(sqlite3_stmt* st, bool* inUse) : st_(st), inUse_(inUse) {}
  Statement(Statement&& o) noexcept
      : st_(std::exchange(o.st_, nullptr)), inUse_(std::exchange(o.inUse_, nullptr)) {}
  Statement& operator=(Statement&& o) noexcept {
    if (this != &o) {
      release();
      st_ = std::exchange(o.st_, nullptr);
      inUse_ = std::exchange(o.inUse_, nullptr);
    }
    return *this;
  }
  ~Statement() { release(); }

  operator sqlite3_stmt*() const { return st_; }

 private:
  void release() {
    if (!st_)
      return;
    if (inUse_) {
      sqlite3_reset(st_);
      sqlite3_clear_bindings(st_);
      *inUse_ = false;
    } else {
      sqlite3_finalize(st_);
    }
    st_ = nullptr;
  }

  sqlite3_stmt* st_ = nullptr;
  bool* inUse_ = nullptr;
};

struct Column {
  std::string name;
  std::string type;
};

struct EntityLayout {
  std::vector<int> attributeColumn;  // slot -> column index
  std::vector<int> toOneColumn;
  std::vector<int> toOneEntityColumn;  // -1 when the destination hierarchy has one entity
};

struct Table {
  const EntityDescription* root = nullptr;
  std::vector<Column> columns;
  std::map<std::string, int, std::less<>> columnIndex;
  std::map<const EntityDescription*, EntityLayout> layouts;
  std::string selectList;  // t0.Z_PK, t0.Z_ENT, columns...
  std::int64_t nextPk = 1;

  int addColumn(const std::string& name, const std::string& type) {
    auto it = columnIndex.find(name);
    if (it != columnIndex.end())
      return it->second;
    columns.push_back({name, type});
    return columnIndex[name] = static_cast<int>(columns.size() - 1);
  }
};

struct SQLiteStore::Impl {
  sqlite3* db = nullptr;
  std::mutex mutex;
  std::map<const EntityDescription*, Table> tables;  // by root
  std::map<const EntityDescription*, std::int64_t> entityIds;
  std::map<std::int64_t, const EntityDescription*> entitiesById;
  struct Cached {
    sqlite3_stmt* statement = nullptr;
    bool inUse = false;
  };
  std::unordered_map<std::string, Cached> statements;
  std::unordered_map<std::string, std::string> shapes;  // change shape -> SQL

  ~Impl() {
    for (auto& [sql, c] : statements)
      sqlite3_finalize(c.statement);
    if (db)
      sqlite3_close_v2(db);
  }

  Error sqlError(const std::string& what, std::int64_t code = kPersistentStoreOperationError) {
    return coreDataError(code, what + ": " + (db ? sqlite3_errmsg(db) : "no database"));
  }

  Table& tableOf(const EntityDescription& e) { return tables.at(&e.rootEntity()); }

  // A statement kept for reuse; while it is in use, another use gets one of its own.
  Result<Statement> prepare(const std::string& sql) {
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

  // A statement for one use, finalized after it.
  Result<Statement> prepareOnce(const std::string& sql) {
    sqlite3_stmt* st = compile(sql);
    if (!st)
      return sqlError("Cannot prepare statement");
    return Statement(st, nullptr);
  }

  sqlite3_stmt* compile(const std::string& sql) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &st, nullptr) !=
        SQLITE_OK) {
      sqlite3_finalize(st);
      return nullptr;
    }
    return st;
  }

  Status quickCheck(const std::string& path) {
    std::string finding;
    auto st = prepareOnce("PRAGMA quick_check(1)");
    if (!st || sqlite3_step(*st) != SQLITE_ROW) {
      finding = sqlite3_errmsg(db);
    } else if (auto* text = reinterpret_cast<const char*>(sqlite3_column_text(*st, 0))) {
      finding = text;
    }
    if (finding == "ok")
      return {};
    return coreDataError(kFileReadCorruptFileError,
                         "The store file " + path + " is damaged: " + finding);
  }

  Status exec(const std::string& sql) {
    char* msg = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &msg) != SQLITE_OK) {
      std::string m = msg ? msg : "unknown";
      sqlite3_free(msg);
      return coreDataError(kPersistentStoreOperationError, "SQLite: " + m);
    }
    return {};
  }

  Status bindValue(sqlite3_stmt* st, int i, const Value& v) {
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

  Status bindField(sqlite3_stmt* st, int i, const AttributeDescription& a, const Field& f) {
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

  Field readField(sqlite3_stmt* st, int col, const AttributeDescription& a) {
    int t = sqlite3_column_type(st, col);
    if (t == SQLITE_NULL)
      return Field();
    switch (a.type) {
      case AttributeType::String: {
        auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
        return Field(
            std::make_shared<const Value>(std::string(p ? p : "", sqlite3_column_bytes(st, col))));
      }
      case AttributeType::Binary: {
        auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(st, col));
        int n = sqlite3_column_bytes(st, col);
        return Field(std::make_shared<const Value>(platform::Data(p, p + n)));
      }
      case AttributeType::Transformable: {
        auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(st, col));
        int n = sqlite3_column_bytes(st, col);
        auto v = unarchiveValue(platform::Data(p, p + n));
        if (!v)
          return Field();
        return Field(std::make_shared<const Value>(std::move(*v)));
      }
      case AttributeType::Float:
      case AttributeType::Double:
      case AttributeType::Date:
        return Field(sqlite3_column_double(st, col));
      default:
        if (t == SQLITE_FLOAT)
          return Field(static_cast<std::int64_t>(sqlite3_column_double(st, col)));
        return Field(static_cast<std::int64_t>(sqlite3_column_int64(st, col)));
    }
  }

  const EntityDescription* entityForId(std::int64_t id) const {
    auto it = entitiesById.find(id);
    return it == entitiesById.end() ? nullptr : it->second;
  }

  std::optional<RowState> readRow(sqlite3_stmt* st, Table& table, const std::string* storeId) {
    const EntityDescription* e = entityForId(sqlite3_column_int64(st, 1));
    if (!e || &e->rootEntity() != table.root)
      return std::nullopt;
    const EntityLayout& layout = table.layouts.at(e);
    RowState row;
    row.id = ManagedObjectID::makePermanent(e, storeId, sqlite3_column_int64(st, 0));
    row.attributes.reserve(e->attributes().size());
    for (const auto& a : e->attributes()) {
      row.attributes.push_back(readField(st, layout.attributeColumn[a.slot] + 2, a));
    }
    row.toOne.resize(e->toOneCount());
    for (const auto& r : e->relationships()) {
      if (r.toMany)
        continue;
      int col = layout.toOneColumn[r.slot] + 2;
      if (sqlite3_column_type(st, col) == SQLITE_NULL)
        continue;
      const EntityDescription* dest = r.destinationEntity;
      int ecol = layout.toOneEntityColumn[r.slot];
      if (ecol >= 0 && sqlite3_column_type(st, ecol + 2) != SQLITE_NULL) {
        if (auto* d = entityForId(sqlite3_column_int64(st, ecol + 2)))
          dest = d;
      }
      row.toOne[r.slot] =
          ManagedObjectID::makePermanent(dest, storeId, sqlite3_column_int64(st, col));
    }
    return row;
  }

  std::string entityFilter(const EntityDescription& e, bool includeSub) {
    if (&e == &e.rootEntity() && (includeSub || e.subentities().empty()))
      return {};
    std::string ids;
    std::vector<const EntityDescription*> es =
        includeSub ? e.selfAndDescendants() : std::vector<const EntityDescription*>{&e};
    for (auto* x : es) {
      if (!ids.empty())
        ids += ",";
      ids += std::to_string(entityIds.at(x));
    }
    return "t0.Z_ENT IN (" + ids + ")";
  }
};

SQLiteStore::SQLiteStore() : impl_(std::make_unique<Impl>()) {}
SQLiteStore::~SQLiteStore() = default;

// ---- opening and light migration -----------------------------------------------------

Result<std::unique_ptr<SQLiteStore>> SQLiteStore::open(
    std::shared_ptr<const ManagedObjectModel> model,
    const std::string& path) {
  if (!model || !model->isFinalized()) {
    return coreDataError(kModelInvalidError, "The model is missing or not finalized");
  }
  std::unique_ptr<SQLiteStore> store(new SQLiteStore());
  store->model_ = model;
  store->path_ = path;
  Impl& d = *store->impl_;
  bool memory = path == ":memory:";
  std::error_code ec;
  bool exists = !memory && std::filesystem::exists(path, ec);
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (exists ? 0 : SQLITE_OPEN_CREATE);
  if (sqlite3_open_v2(path.c_str(), &d.db, flags, nullptr) != SQLITE_OK) {
    return d.sqlError("Cannot open the store at " + path, kPersistentStoreOpenError);
  }
  sqlite3_extended_result_codes(d.db, 1);
  sqlite3_create_function_v2(d.db, "kv_compare", 4, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                             kvCompare, nullptr, nullptr, nullptr);
  sqlite3_busy_timeout(d.db, 5000);

  // Read before anything writes: a damaged or foreign file must stay as it is.
  std::set<std::string> tables;
  {
    auto st = d.prepareOnce("SELECT name FROM sqlite_master WHERE type='table'");
    int rc = st ? SQLITE_ROW : SQLITE_ERROR;
    while (rc == SQLITE_ROW && (rc = sqlite3_step(*st)) == SQLITE_ROW) {
      tables.insert(reinterpret_cast<const char*>(sqlite3_column_text(*st, 0)));
    }
    if (rc != SQLITE_DONE) {
      return d.sqlError("The store file " + path + " is damaged or not a database",
                        kFileReadCorruptFileError);
    }
  }
  std::string storeId;
  if (!tables.empty()) {
    if (!tables.count("Z_METADATA")) {
      return coreDataError(kPersistentStoreInvalidTypeError,
                           "The file " + path + " is an SQLite database of another kind");
    }
    std::string modelName;
    auto st = d.prepareOnce("SELECT key, value FROM Z_METADATA");
    int rc = st ? SQLITE_ROW : SQLITE_ERROR;
    while (rc == SQLITE_ROW && (rc = sqlite3_step(*st)) == SQLITE_ROW) {
      auto* k = reinterpret_cast<const char*>(sqlite3_column_text(*st, 0));
      auto* v = reinterpret_cast<const char*>(sqlite3_column_text(*st, 1));
      if (k && v && std::string_view(k) == "identifier")
        storeId = v;
      if (k && v && std::string_view(k) == "model")
        modelName = v;
    }
    if (rc != SQLITE_DONE) {
      return d.sqlError("The store file " + path + " is damaged", kFileReadCorruptFileError);
    }
    if (modelName != model->name() || storeId.empty()) {
      return coreDataError(kPersistentStoreIncompatibleSchemaError,
                           "The store " + path + " was made for the model '" + modelName +
                               "', not '" + model->name() + "'");
    }
    // Damage in pages that opening does not read would otherwise surface later, as lost rows.
    if (auto st = d.quickCheck(path); !st)
      return st.error();
  }

  if (!memory) {
    if (auto st = d.exec("PRAGMA journal_mode=WAL"); !st)
      return st.error();
  }
  // A save reported as done must outlive a power cut: the log is synced at every commit, which
  // the periodic saves of a recording can afford.
  if (auto st = d.exec("PRAGMA synchronous=FULL"); !st)
    return st.error();
  if (auto st = d.exec("BEGIN IMMEDIATE"); !st)
    return st.error();
  auto fail = [&](const Error& e) -> Result<std::unique_ptr<SQLiteStore>> {
    d.exec("ROLLBACK");
    return e;
  };
  for (const char* sql :
       {"CREATE TABLE IF NOT EXISTS Z_METADATA (key TEXT PRIMARY KEY, value TEXT)",
        "CREATE TABLE IF NOT EXISTS Z_ENTITIES (Z_ENT INTEGER PRIMARY KEY, name TEXT UNIQUE)",
        "CREATE TABLE IF NOT EXISTS Z_PRIMARYKEY (root TEXT PRIMARY KEY, maxpk INTEGER)"}) {
    if (auto st = d.exec(sql); !st)
      return fail(st.error());
  }
  if (storeId.empty()) {
    storeId = newStoreIdentifier();
    for (auto [k, v] : {std::pair<const char*, std::string>{"identifier", storeId},
                        {"model", model->name()},
                        {"version", "1"}}) {
      auto st = d.prepare("INSERT OR REPLACE INTO Z_METADATA (key, value) VALUES (?, ?)");
      if (!st)
        return fail(st.error());
      sqlite3_bind_text(*st, 1, k, -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(*st, 2, v.c_str(), -1, SQLITE_TRANSIENT);
      if (sqlite3_step(*st) != SQLITE_DONE)
        return fail(d.sqlError("Cannot write metadata"));
    }
  }
  store->identifier_ = internStoreIdentifier(storeId);

  // Entity numbers are kept in the file so that rows keep their entity across model versions.
  {
    std::map<std::string, std::int64_t> known;
    auto st = d.prepareOnce("SELECT Z_ENT, name FROM Z_ENTITIES");
    if (!st)
      return fail(st.error());
    while (sqlite3_step(*st) == SQLITE_ROW) {
      known[reinterpret_cast<const char*>(sqlite3_column_text(*st, 1))] =
          sqlite3_column_int64(*st, 0);
    }
    std::int64_t next = 1;
    for (auto& [n, id] : known)
      next = std::max(next, id + 1);
    for (const auto* e : model->entities()) {
      auto it = known.find(e->name());
      std::int64_t id = it != known.end() ? it->second : next++;
      if (it == known.end()) {
        auto ins = d.prepare("INSERT INTO Z_ENTITIES (Z_ENT, name) VALUES (?, ?)");
        if (!ins)
          return fail(ins.error());
        sqlite3_bind_int64(*ins, 1, id);
        sqlite3_bind_text(*ins, 2, e->name().c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(*ins) != SQLITE_DONE)
          return fail(d.sqlError("Cannot register entity"));
      }
      d.entityIds[e] = id;
      d.entitiesById[id] = e;
    }
  }

  // Table layouts: one table per hierarchy.
  for (const auto* e : model->entities()) {
    if (e->superentity())
      continue;
    Table& t = d.tables[e];
    t.root = e;
    for (const auto* x : e->selfAndDescendants()) {
      EntityLayout& l = t.layouts[x];
      for (const auto& a : x->attributes())
        l.attributeColumn.push_back(t.addColumn(a.name, sqlType(a.type)));
      l.toOneColumn.assign(x->toOneCount(), -1);
      l.toOneEntityColumn.assign(x->toOneCount(), -1);
      for (const auto& r : x->relationships()) {
        if (r.toMany)
          continue;
        l.toOneColumn[r.slot] = t.addColumn(r.name, "INTEGER");
        if (hierarchyHasSubentities(*r.destinationEntity)) {
          l.toOneEntityColumn[r.slot] = t.addColumn(r.name + "__ent", "INTEGER");
        }
      }
    }
  }
  // Position columns of ordered relationships live on the member's table.
  for (const auto* e : model->entities()) {
    for (const auto& r : e->relationships()) {
      if (r.ordered)
        d.tableOf(*r.destinationEntity).addColumn(orderColumn(r), "REAL");
    }
  }
  for (auto& [root, t] : d.tables) {
    t.selectList = "t0.Z_PK, t0.Z_ENT";
    for (const auto& c : t.columns)
      t.selectList += ", t0." + q(c.name);
    std::set<std::string> existing;
    {
      auto st = d.prepareOnce("SELECT name FROM pragma_table_info(?)");
      if (!st)
        return fail(st.error());
      sqlite3_bind_text(*st, 1, root->name().c_str(), -1, SQLITE_TRANSIENT);
      while (sqlite3_step(*st) == SQLITE_ROW) {
        existing.insert(reinterpret_cast<const char*>(sqlite3_column_text(*st, 0)));
      }
    }
    if (existing.empty()) {
      std::string sql =
          "CREATE TABLE " + q(root->name()) + " (Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER NOT NULL";
      for (const auto& c : t.columns)
        sql += ", " + q(c.name) + " " + c.type;
      if (auto st = d.exec(sql + ")"); !st)
        return fail(st.error());
    } else {
      for (const auto& c : t.columns) {
        if (existing.count(c.name))
          continue;
        if (auto st = d.exec("ALTER TABLE " + q(root->name()) + " ADD COLUMN " + q(c.name) + " " +
                             c.type);
            !st) {
          return fail(st.error());
        }
        // Existing rows get the default of a new attribute.
        for (const auto* x : root->selfAndDescendants()) {
          const AttributeDescription* a = x->attributeNamed(c.name);
          if (!a || a->defaultValue.isNull())
            continue;
          auto f = fieldFromValue(*a, a->defaultValue);
          if (!f)
            continue;
          auto st =
              d.prepare("UPDATE " + q(root->name()) + " SET " + q(c.name) + " = ? WHERE Z_ENT = ?");
          if (!st)
            return fail(st.error());
          if (auto b = d.bindField(*st, 1, *a, *f); !b)
            return fail(b.error());
          sqlite3_bind_int64(*st, 2, d.entityIds[x]);
          if (sqlite3_step(*st) != SQLITE_DONE)
            return fail(d.sqlError("Cannot fill new column"));
        }
      }
    }
    // Indexes: declared ones, to-one keys (relationship lookups) and positions.
    std::set<std::string> indexed;
    auto index = [&](const std::string& cols, const std::string& name) -> Status {
      if (!indexed.insert(name).second)
        return {};
      return d.exec("CREATE INDEX IF NOT EXISTS " + q("Z_" + root->name() + "_" + name) + " ON " +
                    q(root->name()) + " (" + cols + ")");
    };
    for (const auto* x : root->selfAndDescendants()) {
      for (const auto& a : x->attributes()) {
        if (a.indexed) {
          if (auto st = index(q(a.name), a.name); !st)
            return fail(st.error());
        }
      }
      for (const auto& r : x->relationships()) {
        if (r.toMany)
          continue;
        std::string cols = q(r.name);
        if (r.inverseRelationship && r.inverseRelationship->ordered) {
          cols += ", " + q(orderColumn(*r.inverseRelationship));
        }
        if (auto st = index(cols, r.name); !st)
          return fail(st.error());
      }
    }
    if (!root->subentities().empty()) {
      if (auto st = index("Z_ENT", "Z_ENT"); !st)
        return fail(st.error());
    }
    // Row keys continue after the highest ever handed out.
    auto st = d.prepareOnce("SELECT max(Z_PK) FROM " + q(root->name()));
    if (!st)
      return fail(st.error());
    if (sqlite3_step(*st) == SQLITE_ROW)
      t.nextPk = sqlite3_column_int64(*st, 0) + 1;
    st = d.prepare("SELECT maxpk FROM Z_PRIMARYKEY WHERE root = ?");
    if (!st)
      return fail(st.error());
    sqlite3_bind_text(*st, 1, root->name().c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(*st) == SQLITE_ROW)
      t.nextPk = std::max<std::int64_t>(t.nextPk, sqlite3_column_int64(*st, 0) + 1);
  }
  if (auto st = d.exec("COMMIT"); !st)
    return fail(st.error());
  return store;
}

// ---- reading ---------------------------------------------------------------------------

Result<std::optional<RowState>> SQLiteStore::loadRow(const ManagedObjectID& id) {
  std::lock_guard lock(impl_->mutex);
  if (id.isTemporaryID() || id.storeIdentifier() != identifier())
    return std::optional<RowState>();
  Table& t = impl_->tableOf(*id.entity());
  auto st = impl_->prepare("SELECT " + t.selectList + " FROM " + q(t.root->name()) +
                           " t0 WHERE t0.Z_PK = ?");
  if (!st)
    return st.error();
  sqlite3_bind_int64(*st, 1, id.primaryKey());
  int rc = sqlite3_step(*st);
  if (rc == SQLITE_ROW)
    return impl_->readRow(*st, t, identifier_);
  if (rc != SQLITE_DONE)
    return impl_->sqlError("Cannot read row");
  return std::optional<RowState>();
}

Result<std::vector<RowState>> SQLiteStore::loadRows(const std::vector<ManagedObjectID>& ids) {
  std::vector<RowState> out;
  std::map<Table*, std::vector<std::int64_t>> byTable;
  std::lock_guard lock(impl_->mutex);
  for (const auto& id : ids) {
    if (id.isTemporaryID() || id.storeIdentifier() != identifier())
      continue;
    byTable[&impl_->tableOf(*id.entity())].push_back(id.primaryKey());
  }
  constexpr size_t kChunk = 500;
  for (auto& [t, keys] : byTable) {
    for (size_t b = 0; b < keys.size(); b += kChunk) {
      size_t n = std::min(kChunk, keys.size() - b);
      std::string sql =
          "SELECT " + t->selectList + " FROM " + q(t->root->name()) + " t0 WHERE t0.Z_PK IN (";
      for (size_t i = 0; i < n; ++i)
        sql += i ? ",?" : "?";
      auto st = impl_->prepare(sql + ")");
      if (!st)
        return st.error();
      for (size_t i = 0; i < n; ++i)
        sqlite3_bind_int64(*st, static_cast<int>(i + 1), keys[b + i]);
      int rc;
      while ((rc = sqlite3_step(*st)) == SQLITE_ROW) {
        if (auto row = impl_->readRow(*st, *t, identifier_))
          out.push_back(std::move(*row));
      }
      if (rc != SQLITE_DONE)
        return impl_->sqlError("Cannot read rows");
    }
  }
  return out;
}

Result<std::vector<ToManyMember>> SQLiteStore::loadToMany(const ManagedObjectID& owner,
                                                          const RelationshipDescription& r) {
  std::vector<ToManyMember> out;
  if (owner.isTemporaryID() || !r.inverseRelationship)
    return out;
  std::lock_guard lock(impl_->mutex);
  Table& t = impl_->tableOf(*r.destinationEntity);
  std::string sql = "SELECT t0.Z_PK, t0.Z_ENT";
  if (r.ordered)
    sql += ", t0." + q(orderColumn(r));
  sql += " FROM " + q(t.root->name()) + " t0 WHERE t0." + q(r.inverse) + " = ?";
  if (r.ordered)
    sql += " ORDER BY t0." + q(orderColumn(r)) + ", t0.Z_PK";
  auto st = impl_->prepare(sql);
  if (!st)
    return st.error();
  sqlite3_bind_int64(*st, 1, owner.primaryKey());
  int rc;
  while ((rc = sqlite3_step(*st)) == SQLITE_ROW) {
    const EntityDescription* e = impl_->entityForId(sqlite3_column_int64(*st, 1));
    if (!e)
      continue;
    double order = r.ordered && sqlite3_column_type(*st, 2) != SQLITE_NULL
                       ? sqlite3_column_double(*st, 2)
                       : NAN;
    out.push_back(
        {ManagedObjectID::makePermanent(e, identifier_, sqlite3_column_int64(*st, 0)), order});
  }
  if (rc != SQLITE_DONE)
    return impl_->sqlError("Cannot read relationship " + r.name);
  return out;
}

// ---- predicate translation ----------------------------------------------------------------

namespace {

struct Resolved {
  enum Kind { Column, Self, NotSql } kind = NotSql;
  std::string sql;
  const AttributeDescription* attribute = nullptr;
  const RelationshipDescription* toOne = nullptr;
};

class Translator {
 public:
  Translator(const EntityDescription& entity, const std::string* storeId)
      : entity_(entity), storeId_(storeId) {}

  std::string joins;
  std::vector<Value> params;

  // Whether some entity of the hierarchy below e knows the key.
  static const EntityDescription* owner(const EntityDescription& e, const std::string& key) {
    for (auto* x : e.selfAndDescendants()) {
      if (x->hasProperty(key))
        return x;
    }
    return nullptr;
  }

  Result<Resolved> resolve(const std::string& path) {
    const EntityDescription* cur = &entity_;
    std::string alias = "t0";
    std::string prefix;
    size_t start = 0;
    while (true) {
      size_t dot = path.find('.', start);
      std::string key =
          path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
      if (key.empty() || key[0] == '@')
        return Resolved{};
      const EntityDescription* holder = owner(*cur, key);
      if (!holder) {
        return coreDataError(kValidationValueError,
                             "keypath " + path + " not found in entity " + cur->name());
      }
      bool last = dot == std::string::npos;
      if (const auto* a = holder->attributeNamed(key)) {
        if (!last)
          return Resolved{};  // a step into an attribute's value
        Resolved r{Resolved::Column, alias + "." + q(key), a, nullptr};
        return r;
      }
      const auto* rel = holder->relationshipNamed(key);
      if (rel->toMany) {
        // Still check the rest of the path exists, then leave it to memory evaluation.
        return Resolved{};
      }
      if (last)
        return Resolved{Resolved::Column, alias + "." + q(key), nullptr, rel};
      prefix += (prefix.empty() ? "" : ".") + key;
      auto it = aliases_.find(prefix);
      std::string next;
      if (it == aliases_.end()) {
        next = "j" + std::to_string(aliases_.size() + 1);
        aliases_[prefix] = next;
        joins += " LEFT JOIN " + q(rel->destinationEntity->rootEntity().name()) + " " + next +
                 " ON " + next + ".Z_PK = " + alias + "." + q(key);
      } else {
        next = it->second;
      }
      alias = next;
      cur = rel->destinationEntity;
      start = dot + 1;
    }
  }

  // Row key of an object (or object ID) constant for the given entity; nullopt: matches none.
  std::optional<std::int64_t> keyOf(const Value& v, const EntityDescription& e) {
    auto obj = v.asObjectOf<ManagedObject>();
    if (!obj)
      return std::nullopt;
    ManagedObjectID id = obj->objectID();
    if (id.isTemporaryID() || id.storeIdentifier().empty() || &id.storeIdentifier() != storeId_ ||
        &id.entity()->rootEntity() != &e.rootEntity()) {
      return std::nullopt;
    }
    return id.primaryKey();
  }

  std::string param(Value v) {
    params.push_back(std::move(v));
    return "?";
  }

  // The SQL form of a value compared with a column: plain values pass, objects become keys.
  std::optional<std::string> operand(const Value& v, const Resolved& col) {
    if (v.isObject()) {
      const EntityDescription* target = col.kind == Resolved::Self ? &entity_
                                        : col.toOne                ? col.toOne->destinationEntity
                                                                   : nullptr;
      if (!target)
        return std::nullopt;
      auto k = keyOf(v, *target);
      return k ? param(Value(static_cast<long long>(*k))) : std::string("NULL");
    }
    if (v.isDictionary())
      return std::nullopt;
    if (col.attribute && col.attribute->type == AttributeType::Transformable)
      return std::nullopt;
    if (v.isArray())
      return std::nullopt;
    return param(v);
  }

  // SQL for a predicate, or nullopt when it must be evaluated in memory.
  Result<std::optional<std::string>> translate(const Predicate& p) {
    using K = Predicate::Kind;
    switch (p.kind()) {
      case K::True:
        return std::optional<std::string>("1");
      case K::False:
        return std::optional<std::string>("0");
      case K::Not: {
        auto c = translate(p.subpredicates().front());
        if (!c)
          return c;
        if (!*c)
          return std::optional<std::string>();
        return std::optional<std::string>("NOT (" + **c + ")");
      }
      case K::And:
      case K::Or: {
        std::string out;
        for (const auto& c : p.subpredicates()) {
          auto s = translate(c);
          if (!s)
            return s;
          if (!*s)
            return std::optional<std::string>();
          if (!out.empty())
            out += p.kind() == K::And ? " AND " : " OR ";
          out += "(" + **s + ")";
        }
        return std::optional<std::string>(out);
      }
      case K::Comparison:
        return comparison(p);
    }
    return std::optional<std::string>();
  }

 private:
  Result<std::optional<Resolved>> side(const Expression& e) {
    if (e.kind() == Expression::Kind::Self)
      return std::optional<Resolved>(Resolved{Resolved::Self, "t0.Z_PK"});
    if (e.kind() != Expression::Kind::KeyPath)
      return std::optional<Resolved>();
    auto r = resolve(e.keyPathString());
    if (!r)
      return r.error();
    if (r->kind == Resolved::NotSql)
      return std::optional<Resolved>();
    return std::optional<Resolved>(*r);
  }

  Result<std::optional<std::string>> comparison(const Predicate& p) {
    using Op = Predicate::Operator;
    const std::optional<std::string> none;
    auto lres = side(p.lhs());
    if (!lres)
      return lres.error();
    auto rres = side(p.rhs());
    if (!rres)
      return rres.error();
    if (p.modifier() != Predicate::Modifier::Direct || !*lres)
      return none;
    const Resolved& col = **lres;
    bool isText = col.attribute && col.attribute->type == AttributeType::String;
    Op op = p.op();
    // Column against column.
    if (*rres) {
      const Resolved& other = **rres;
      if (p.options() || col.kind != other.kind)
        return none;
      const char* o = op == Op::Equal            ? "="
                      : op == Op::NotEqual       ? "<>"
                      : op == Op::Less           ? "<"
                      : op == Op::LessOrEqual    ? "<="
                      : op == Op::Greater        ? ">"
                      : op == Op::GreaterOrEqual ? ">="
                                                 : nullptr;
      if (!o)
        return none;
      return std::optional<std::string>(col.sql + " " + o + " " + other.sql);
    }
    if (p.rhs().kind() != Expression::Kind::Constant)
      return none;
    const Value& v = p.rhs().constantValue();
    if (col.kind == Resolved::Self || col.toOne) {
      if (op == Op::In && v.isArray()) {
        std::string list;
        for (const auto& e : v.asArray()) {
          if (!e.isObject())
            return none;
          auto k = keyOf(e, col.toOne ? *col.toOne->destinationEntity : entity_);
          if (!k)
            continue;
          if (!list.empty())
            list += ",";
          list += param(Value(static_cast<long long>(*k)));
          if (params.size() > kMaxSqlParams)
            return none;
        }
        return std::optional<std::string>(list.empty() ? "0" : col.sql + " IN (" + list + ")");
      }
      if (op != Op::Equal && op != Op::NotEqual)
        return none;
      if (v.isNull()) {
        return std::optional<std::string>(col.sql +
                                          (op == Op::Equal ? " IS NULL" : " IS NOT NULL"));
      }
      auto o = operand(v, col);
      if (!o)
        return none;
      if (op == Op::Equal)
        return std::optional<std::string>(col.sql + " = " + *o);
      return std::optional<std::string>("(" + col.sql + " IS NOT " + *o + ")");
    }
    if (col.attribute->type == AttributeType::Transformable)
      return none;
    if (v.isNull()) {
      if (op == Op::Equal)
        return std::optional<std::string>(col.sql + " IS NULL");
      if (op == Op::NotEqual)
        return std::optional<std::string>(col.sql + " IS NOT NULL");
      return std::optional<std::string>("0");
    }
    // String operators and [c]/[d] run through the same code as in memory.
    bool viaFunction = p.options() != 0 || op == Op::BeginsWith || op == Op::EndsWith ||
                       op == Op::Contains || op == Op::Like || op == Op::Matches;
    if (viaFunction) {
      if (!isText || !v.isString())
        return none;
      std::string sql = "kv_compare(" + std::to_string(static_cast<int>(op)) + ", " +
                        std::to_string(p.options()) + ", " + col.sql + ", " + param(v) + ")";
      return std::optional<std::string>(sql);
    }
    switch (op) {
      case Op::In: {
        if (!v.isArray())
          return none;
        std::string list;
        bool hasNull = false;
        for (const auto& e : v.asArray()) {
          if (e.isNull()) {
            hasNull = true;
            continue;
          }
          auto o = operand(e, col);
          if (!o || e.isString() != isText)
            return none;
          if (!list.empty())
            list += ",";
          list += *o;
          if (params.size() > kMaxSqlParams)
            return none;
        }
        std::string sql = list.empty() ? "0" : col.sql + " IN (" + list + ")";
        if (hasNull)
          sql = "(" + sql + " OR " + col.sql + " IS NULL)";
        return std::optional<std::string>(sql);
      }
      case Op::Between: {
        if (!v.isArray() || v.asArray().size() != 2)
          return none;
        auto lo = operand(v.asArray()[0], col);
        auto hi = operand(v.asArray()[1], col);
        if (!lo || !hi)
          return none;
        return std::optional<std::string>(col.sql + " BETWEEN " + *lo + " AND " + *hi);
      }
      default:
        break;
    }
    // Kinds that SQLite would order differently from memory stay in memory.
    if (v.isString() != isText)
      return none;
    auto o = operand(v, col);
    if (!o)
      return none;
    switch (op) {
      case Op::Equal:
        return std::optional<std::string>(col.sql + " = " + *o);
      case Op::NotEqual:
        return std::optional<std::string>("(" + col.sql + " IS NOT " + *o + ")");
      case Op::Less:
        return std::optional<std::string>(col.sql + " < " + *o);
      case Op::LessOrEqual:
        return std::optional<std::string>(col.sql + " <= " + *o);
      case Op::Greater:
        return std::optional<std::string>(col.sql + " > " + *o);
      case Op::GreaterOrEqual:
        return std::optional<std::string>(col.sql + " >= " + *o);
      default:
        return none;
    }
  }

  const EntityDescription& entity_;
  const std::string* storeId_;
  std::map<std::string, std::string> aliases_;
};

}  // namespace

Result<SqlQuery> SQLiteStore::plan(const EntityDescription& entity,
                                   const std::optional<Predicate>& predicate,
                                   const std::vector<SortDescriptor>& sorts) {
  Translator tr(entity, identifier_);
  SqlQuery out;
  if (predicate) {
    // A conjunction can be split: SQL filters what it can, memory checks the rest.
    std::vector<Predicate> parts = predicate->kind() == Predicate::Kind::And
                                       ? predicate->subpredicates()
                                       : std::vector<Predicate>{*predicate};
    std::vector<Predicate> rest;
    for (const auto& part : parts) {
      size_t mark = tr.params.size();
      auto sql = tr.translate(part);
      if (!sql)
        return sql.error();
      if (*sql) {
        if (!out.where.empty())
          out.where += " AND ";
        out.where += "(" + **sql + ")";
      } else {
        tr.params.resize(mark);
        rest.push_back(part);
      }
    }
    if (!rest.empty())
      out.residual = rest.size() == 1 ? rest[0] : Predicate::andPredicate(rest);
  }
  out.sortedInSql = true;
  for (const auto& s : sorts) {
    auto r = tr.resolve(s.key);
    if (!r)
      return r.error();
    if (r->kind != Resolved::Column || !r->attribute ||
        r->attribute->type == AttributeType::Transformable) {
      out.sortedInSql = false;
      break;
    }
    if (!out.orderBy.empty())
      out.orderBy += ", ";
    out.orderBy += r->sql + (s.ascending ? " ASC" : " DESC");
  }
  if (!out.sortedInSql)
    out.orderBy.clear();
  if (out.sortedInSql)
    out.orderBy += std::string(out.orderBy.empty() ? "" : ", ") + "t0.Z_PK";
  out.joins = tr.joins;
  out.params = std::move(tr.params);
  return out;
}

Result<std::vector<RowState>> SQLiteStore::fetch(const EntityDescription& entity,
                                                 bool includeSubentities,
                                                 const SqlQuery& query,
                                                 size_t limit,
                                                 size_t offset) {
  std::lock_guard lock(impl_->mutex);
  Table& t = impl_->tableOf(entity);
  std::string where = impl_->entityFilter(entity, includeSubentities);
  if (!query.where.empty())
    where += (where.empty() ? "" : " AND ") + query.where;
  std::string sql = "SELECT " + t.selectList + " FROM " + q(t.root->name()) + " t0" + query.joins;
  if (!where.empty())
    sql += " WHERE " + where;
  if (!query.orderBy.empty())
    sql += " ORDER BY " + query.orderBy;
  if (limit || offset)
    sql += " LIMIT " + std::to_string(limit ? static_cast<long long>(limit) : -1LL) + " OFFSET " +
           std::to_string(offset);
  auto st = impl_->prepare(sql);
  if (!st)
    return st.error();
  for (size_t i = 0; i < query.params.size(); ++i) {
    if (auto b = impl_->bindValue(*st, static_cast<int>(i + 1), query.params[i]); !b)
      return b.error();
  }
  std::vector<RowState> rows;
  int rc;
  while ((rc = sqlite3_step(*st)) == SQLITE_ROW) {
    if (auto row = impl_->readRow(*st, t, identifier_))
      rows.push_back(std::move(*row));
  }
  if (rc != SQLITE_DONE)
    return impl_->sqlError("Fetch of " + entity.name() + " failed");
  return rows;
}

Result<std::int64_t> SQLiteStore::count(const EntityDescription& entity,
                                        bool includeSubentities,
                                        const SqlQuery& query) {
  auto v = aggregate(entity, includeSubentities, query, "count", "");
  if (!v)
    return v.error();
  return v->integerValue();
}

Result<Value> SQLiteStore::aggregate(const EntityDescription& entity,
                                     bool includeSubentities,
                                     const SqlQuery& query,
                                     const std::string& function,
                                     const std::string& keyPath) {
  std::string expr = "*";
  std::string joins = query.joins;
  std::vector<Value> params = query.params;
  if (!keyPath.empty()) {
    // Resolution may add joins after the predicate's; aliases stay distinct per translator, so
    // resolve on a translator that knows the predicate's joins already.
    Translator tr(entity, identifier_);
    auto r = tr.resolve(keyPath);
    if (!r)
      return r.error();
    if (r->kind != Resolved::Column || !r->attribute) {
      return coreDataError(kValidationValueError, "Cannot aggregate over " + keyPath);
    }
    if (!tr.joins.empty())
      return coreDataError(kValidationValueError, "Aggregates take attributes of the entity");
    expr = r->sql;
  }
  static const std::set<std::string> kFunctions = {"sum", "min", "max", "avg", "count"};
  if (!kFunctions.count(function))
    return coreDataError(kValidationValueError, "Unknown aggregate " + function);
  std::lock_guard lock(impl_->mutex);
  Table& t = impl_->tableOf(entity);
  std::string where = impl_->entityFilter(entity, includeSubentities);
  if (!query.where.empty())
    where += (where.empty() ? "" : " AND ") + query.where;
  std::string sql =
      "SELECT " + function + "(" + expr + ") FROM " + q(t.root->name()) + " t0" + joins;
  if (!where.empty())
    sql += " WHERE " + where;
  auto st = impl_->prepare(sql);
  if (!st)
    return st.error();
  for (size_t i = 0; i < params.size(); ++i) {
    if (auto b = impl_->bindValue(*st, static_cast<int>(i + 1), params[i]); !b)
      return b.error();
  }
  if (sqlite3_step(*st) != SQLITE_ROW)
    return impl_->sqlError("Aggregate failed");
  Value v;
  switch (sqlite3_column_type(*st, 0)) {
    case SQLITE_INTEGER:
      v = Value(static_cast<long long>(sqlite3_column_int64(*st, 0)));
      break;
    case SQLITE_FLOAT:
      v = Value(sqlite3_column_double(*st, 0));
      break;
    default:
      break;
  }
  return v;
}

// ---- writing ---------------------------------------------------------------------------

Result<std::vector<ManagedObjectID>> SQLiteStore::reserveIDs(const EntityDescription& entity,
                                                             size_t n) {
  std::lock_guard lock(impl_->mutex);
  Table& t = impl_->tableOf(entity);
  std::int64_t first = t.nextPk;
  auto st = impl_->prepare("INSERT OR REPLACE INTO Z_PRIMARYKEY (root, maxpk) VALUES (?, ?)");
  if (!st)
    return st.error();
  sqlite3_bind_text(*st, 1, t.root->name().c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_int64(*st, 2, first + static_cast<std::int64_t>(n) - 1);
  if (sqlite3_step(*st) != SQLITE_DONE)
    return impl_->sqlError("Cannot reserve object IDs");
  t.nextPk += static_cast<std::int64_t>(n);
  std::vector<ManagedObjectID> ids;
  for (size_t i = 0; i < n; ++i) {
    ids.push_back(
        ManagedObjectID::makePermanent(&entity, identifier_, first + static_cast<std::int64_t>(i)));
  }
  return ids;
}

Result<std::vector<ManagedObjectID>> SQLiteStore::apply(const std::vector<RowChange>& changes,
                                                        const std::vector<OrderChange>& orders) {
  std::lock_guard lock(impl_->mutex);
  Impl& d = *impl_;
  std::map<const EntityDescription*, std::int64_t> savedNext;
  for (auto& [root, t] : d.tables)
    savedNext[root] = t.nextPk;
  std::unordered_map<ManagedObjectID, ManagedObjectID, ManagedObjectIDHash> assigned;
  std::vector<ManagedObjectID> insertedIds;
  for (const auto& c : changes) {
    if (c.kind != RowChange::Kind::Insert)
      continue;
    if (c.id.isTemporaryID()) {
      Table& t = d.tableOf(*c.id.entity());
      auto id = ManagedObjectID::makePermanent(c.id.entity(), identifier_, t.nextPk++);
      assigned[c.id] = id;
      insertedIds.push_back(id);
    } else {
      insertedIds.push_back(c.id);
    }
  }
  auto resolve = [&](const ManagedObjectID& id) -> const ManagedObjectID& {
    auto it = assigned.find(id);
    return it == assigned.end() ? id : it->second;
  };
  auto rollback = [&](Error e) -> Result<std::vector<ManagedObjectID>> {
    d.exec("ROLLBACK");
    for (auto& [root, t] : d.tables)
      t.nextPk = savedNext[root];
    return e;
  };
  if (auto st = d.exec("BEGIN IMMEDIATE"); !st) {
    for (auto& [root, t] : d.tables)
      t.nextPk = savedNext[root];
    return st.error();
  }
  // Position keys of new rows are written by their INSERT, not by an update each.
  std::unordered_map<ManagedObjectID, size_t, ManagedObjectIDHash> firstOrder;
  std::vector<size_t> nextOrder(orders.size(), SIZE_MAX);
  std::vector<bool> orderWritten(orders.size(), false);
  if (!insertedIds.empty() && !orders.empty()) {
    firstOrder.reserve(orders.size());
    for (size_t k = 0; k < orders.size(); ++k) {
      auto [it, fresh] = firstOrder.try_emplace(orders[k].member, k);
      if (!fresh) {
        nextOrder[k] = it->second;
        it->second = k;
      }
    }
  }
  // Rows of one save mostly share a shape: the previous row's statement serves the next.
  const RowChange* prev = nullptr;
  const ObjectChange* prevValues = nullptr;
  std::vector<const RelationshipDescription*> prevOrderRels, orderRels;
  std::vector<size_t> rowOrders;
  Statement stmt;
  static const ObjectChange kNoValues;
  for (const auto& c : changes) {
    const ObjectChange& v = c.values ? *c.values : kNoValues;
    const EntityDescription& e = *c.id.entity();
    Table& t = d.tableOf(e);
    const EntityLayout& l = t.layouts.at(&e);
    ManagedObjectID id = resolve(c.id);
    if (id.isTemporaryID()) {
      return rollback(coreDataError(kPersistentStoreSaveError,
                                    "The object " + id.URIRepresentation() + " has no row"));
    }
    if (c.kind == RowChange::Kind::Update && v.attributeSlots.empty() && v.toOneSlots.empty())
      continue;
    rowOrders.clear();
    orderRels.clear();
    if (c.kind == RowChange::Kind::Insert && !firstOrder.empty()) {
      auto it = firstOrder.find(c.id);
      for (size_t k = it == firstOrder.end() ? SIZE_MAX : it->second; k != SIZE_MAX;
           k = nextOrder[k]) {
        rowOrders.push_back(k);
        orderRels.push_back(orders[k].relationship);
      }
    }
    bool sameShape = prev && prev->kind == c.kind && prev->id.entity() == c.id.entity() &&
                     prevValues->attributeSlots == v.attributeSlots &&
                     prevValues->toOneSlots == v.toOneSlots && prevOrderRels == orderRels;
    if (!sameShape) {
      // Statements are cached by their shape; most saves repeat the same few.
      std::string key = std::to_string(static_cast<int>(c.kind)) + ":" + e.name();
      for (int s : v.attributeSlots)
        key += "," + std::to_string(s);
      key += ";";
      for (int s : v.toOneSlots)
        key += "," + std::to_string(s);
      for (const auto* r : orderRels)
        key += "#" + orderColumn(*r);
      auto cached = d.shapes.find(key);
      std::string sql = cached == d.shapes.end() ? std::string() : cached->second;
      if (sql.empty()) {
        std::vector<std::string> cols;
        for (int s : v.attributeSlots)
          cols.push_back(t.columns[l.attributeColumn[s]].name);
        for (int s : v.toOneSlots) {
          cols.push_back(t.columns[l.toOneColumn[s]].name);
          if (l.toOneEntityColumn[s] >= 0)
            cols.push_back(t.columns[l.toOneEntityColumn[s]].name);
        }
        for (const auto* r : orderRels)
          cols.push_back(orderColumn(*r));
        if (c.kind == RowChange::Kind::Delete) {
          sql = "DELETE FROM " + q(t.root->name()) + " WHERE Z_PK = ?";
        } else if (c.kind == RowChange::Kind::Insert) {
          sql = "INSERT INTO " + q(t.root->name()) + " (Z_PK, Z_ENT";
          std::string vals = "?, ?";
          for (const auto& col : cols) {
            sql += ", " + q(col);
            vals += ", ?";
          }
          sql += ") VALUES (" + vals + ")";
        } else {
          sql = "UPDATE " + q(t.root->name()) + " SET ";
          for (size_t i = 0; i < cols.size(); ++i)
            sql += (i ? ", " : "") + q(cols[i]) + " = ?";
          sql += " WHERE Z_PK = ?";
        }
        d.shapes[key] = sql;
      }
      auto st = d.prepare(sql);
      if (!st)
        return rollback(st.error());
      stmt = std::move(*st);
      prev = &c;
      prevValues = &v;
      prevOrderRels = orderRels;
    }
    int i = 1;
    if (c.kind == RowChange::Kind::Insert) {
      sqlite3_bind_int64(stmt, i++, id.primaryKey());
      sqlite3_bind_int64(stmt, i++, d.entityIds.at(&e));
    }
    if (c.kind != RowChange::Kind::Delete) {
      for (size_t k = 0; k < v.attributeSlots.size(); ++k) {
        const auto& a = e.attributes()[v.attributeSlots[k]];
        if (auto b = d.bindField(stmt, i++, a, v.attributeValues[k]); !b)
          return rollback(b.error());
      }
      for (size_t k = 0; k < v.toOneSlots.size(); ++k) {
        const ManagedObjectID& target = resolve(v.toOneValues[k]);
        bool valid = target && !target.isTemporaryID();
        if (valid)
          sqlite3_bind_int64(stmt, i++, target.primaryKey());
        else
          sqlite3_bind_null(stmt, i++);
        if (l.toOneEntityColumn[v.toOneSlots[k]] >= 0) {
          if (valid)
            sqlite3_bind_int64(stmt, i++, d.entityIds.at(target.entity()));
          else
            sqlite3_bind_null(stmt, i++);
        }
      }
      for (size_t k : rowOrders) {
        sqlite3_bind_double(stmt, i++, orders[k].order);
        orderWritten[k] = true;
      }
    }
    if (c.kind != RowChange::Kind::Insert)
      sqlite3_bind_int64(stmt, i++, id.primaryKey());
    int rc = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    if (rc != SQLITE_DONE)
      return rollback(d.sqlError("Cannot write " + e.name()));
  }
  const RelationshipDescription* orderRel = nullptr;
  for (size_t k = 0; k < orders.size(); ++k) {
    const auto& o = orders[k];
    if (orderWritten[k])
      continue;
    if (o.relationship != orderRel) {
      Table& t = d.tableOf(*o.relationship->destinationEntity);
      auto st = d.prepare("UPDATE " + q(t.root->name()) + " SET " +
                          q(orderColumn(*o.relationship)) + " = ? WHERE Z_PK = ?");
      if (!st)
        return rollback(st.error());
      stmt = std::move(*st);
      orderRel = o.relationship;
    }
    sqlite3_bind_double(stmt, 1, o.order);
    sqlite3_bind_int64(stmt, 2, resolve(o.member).primaryKey());
    int rc = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    if (rc != SQLITE_DONE)
      return rollback(d.sqlError("Cannot write positions"));
  }
  for (auto& [root, t] : d.tables) {
    if (t.nextPk == savedNext[root])
      continue;
    auto st = d.prepare("INSERT OR REPLACE INTO Z_PRIMARYKEY (root, maxpk) VALUES (?, ?)");
    if (!st)
      return rollback(st.error());
    sqlite3_bind_text(*st, 1, root->name().c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(*st, 2, t.nextPk - 1);
    if (sqlite3_step(*st) != SQLITE_DONE)
      return rollback(d.sqlError("Cannot write row keys"));
  }
  if (auto st = d.exec("COMMIT"); !st)
    return rollback(st.error());
  return insertedIds;
}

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
