/*
 * Opens or creates a store file and brings its tables, columns and indexes in line with the model.
 * The checks that can refuse an existing file run first, before anything is written. The schema
 * work then runs in one transaction, and an error inside it goes through `fail`, which rolls
 * everything back. Along the way the entity numbers, column layouts, select lists and next row
 * keys are filled in for later reads and writes. Their order matters: entities need numbers before
 * defaults can be filled in, and a table must have all its columns before its select list is
 * built.
 */
#include "platform/coredata/detail/sqlite_store.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string_view>

#include "platform/coredata/detail/sql_translator.h"
#include "platform/coredata/detail/sqlite_log_writes.h"
#include "platform/coredata/detail/sqlite_store_impl.h"

namespace platform::coredata::detail {

namespace {

// The column types match how `readField` decodes them: attributes outside the listed types are
// read back as 64-bit integers.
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

// Looks at the root, so a destination that has no subentities itself still counts when another
// entity of its hierarchy has them.
bool hierarchyHasSubentities(const EntityDescription& e) {
  return !e.rootEntity().subentities().empty();
}

std::string newStoreIdentifier() {
  std::random_device rd;
  // Two 32-bit draws fill the upper and lower halves of the 64-bit seed.
  std::mt19937_64 gen((static_cast<std::uint64_t>(rd()) << 32) ^ rd());
  std::uniform_int_distribution<int> hex(0, 15);
  std::string s;
  for (int i = 0; i < 32; ++i) {
    // A dash goes in before digits 8, 12, 16 and 20, which gives groups of 8-4-4-4-12 and 36
    // characters in all.
    if (i == 8 || i == 12 || i == 16 || i == 20)
      s += '-';
    s += "0123456789ABCDEF"[hex(gen)];
  }
  return s;
}

}  // namespace

Status SQLiteStore::Impl::quickCheck(const std::string& path) {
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
  // Only a file that was not found may be created, so one that disappears before the open gives an
  // error and not a new empty store. NOMUTEX turns off SQLite's locking of the connection, so the
  // store's mutex has to keep threads apart.
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (exists ? 0 : SQLITE_OPEN_CREATE);
  // A commit reaches the write-ahead log in one write.
  const char* vfs = memory ? nullptr : logWritesVfsName();
  // A failed open normally still leaves a handle in `d.db`, from which the error message can be
  // read.
  if (sqlite3_open_v2(path.c_str(), &d.db, flags, vfs) != SQLITE_OK) {
    return d.sqlError("Cannot open the store at " + path, kPersistentStoreOpenError);
  }
  // Step results can now carry detail in their upper bits. Comparing with OK, ROW and DONE still
  // works, but a test for a primary error code such as SQLITE_BUSY must mask with 0xff.
  sqlite3_extended_result_codes(d.db, 1);
  registerPredicateFunctions(d.db);
  // Waits up to 5 seconds for another connection's lock before a call fails as busy.
  sqlite3_busy_timeout(d.db, 5000);

  // Read before anything writes: a damaged or foreign file must stay as it is.
  std::set<std::string> tables;
  {
    // Opening does not read the file's content, so this query is the first to notice that it is
    // not a database.
    auto st = d.prepareOnce("SELECT name FROM sqlite_master WHERE type='table'");
    // Starting at ROW lets the loop make its first step. A failed prepare starts at ERROR, skips
    // the loop and lands in the same check as a failed step.
    int rc = st ? SQLITE_ROW : SQLITE_ERROR;
    while (rc == SQLITE_ROW && (rc = sqlite3_step(*st)) == SQLITE_ROW) {
      tables.insert(reinterpret_cast<const char*>(sqlite3_column_text(*st, 0)));
    }
    if (rc != SQLITE_DONE) {
      return d.sqlError("The store file " + path + " is damaged or not a database",
                        kFileReadCorruptFileError);
    }
  }
  // A new file, a memory store and an existing file without tables all count as empty and are set
  // up from scratch.
  store->openedEmpty_ = tables.empty();
  std::string storeId;
  if (!tables.empty()) {
    // This table marks the file as a store, so a database that has tables but not this one is left
    // untouched.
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
    // A missing identifier is refused like a wrong model name. Past this point an empty `storeId`
    // therefore means a file without tables.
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
    // The journal and sync modes are set before BEGIN because SQLite does not change them inside a
    // transaction. A memory database has no log file, so it skips this one.
    if (auto st = d.exec("PRAGMA journal_mode=WAL"); !st)
      return st.error();
  }
  // Every commit syncs the log before the save returns: a save reported as done outlives a
  // power cut too, not only a crash of the app. A recording saves every 5 s, so the sync (well
  // under a millisecond) is paid once per save, not per fix.
  if (auto st = d.exec("PRAGMA synchronous=FULL"); !st)
    return st.error();
  // IMMEDIATE takes the write lock now, so any wait for another writer happens here and not
  // halfway through the schema changes.
  if (auto st = d.exec("BEGIN IMMEDIATE"); !st)
    return st.error();
  // The error is built before this runs, so the rollback cannot replace SQLite's message with its
  // own.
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
  // Only a store being set up gets an identifier; an existing one keeps the identifier read above.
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
    // New numbers start after the highest known one: with 1, 2 and 5 in the file the next is 6.
    // Entities dropped from the model stay in the list, so their numbers are not passed on while
    // rows may still carry them.
    std::int64_t next = 1;
    for (auto& [n, id] : known)
      next = std::max(next, id + 1);
    for (const auto* e : model->entities()) {
      auto it = known.find(e->name());
      // Entities are matched by name, so a renamed one counts as new and gets a new number.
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
      // Only the model's entities enter these maps, which is why `entityForId` returns null for
      // rows of a dropped one.
      d.entityIds[e] = id;
      d.entitiesById[id] = e;
    }
  }

  // Table layouts: one table per hierarchy.
  for (const auto* e : model->entities()) {
    // A subentity has no table of its own; the loop over its root's descendants covers it.
    if (e->superentity())
      continue;
    Table& t = d.tables[e];
    t.root = e;
    for (const auto* x : e->selfAndDescendants()) {
      EntityLayout& l = t.layouts[x];
      // `addColumn` returns an index into `t.columns`. The indexes are stored in the order of
      // `attributes()` but looked up by slot, so the two orders must agree.
      for (const auto& a : x->attributes())
        l.attributeColumn.push_back(t.addColumn(a.name, sqlType(a.type)));
      // -1 means no column. In the entity list it stays for destinations whose hierarchy has no
      // subentities, and `readRow` tests for it.
      l.toOneColumn.assign(x->toOneCount(), -1);
      l.toOneEntityColumn.assign(x->toOneCount(), -1);
      for (const auto& r : x->relationships()) {
        if (r.toMany)
          continue;
        l.toOneColumn[r.slot] = t.addColumn(r.name, "INTEGER");
        // A key alone does not tell which entity of a hierarchy the target is, so its number is
        // kept beside it: `owner` gets a companion `owner__ent`.
        if (hierarchyHasSubentities(*r.destinationEntity)) {
          l.toOneEntityColumn[r.slot] = t.addColumn(r.name + "__ent", "INTEGER");
        }
      }
    }
  }
  // Position columns of ordered relationships live on the member's table.
  for (const auto* e : model->entities()) {
    // This needs a pass of its own, as the member's table may belong to a hierarchy that the loop
    // above reaches later.
    for (const auto& r : e->relationships()) {
      if (r.ordered)
        d.tableOf(*r.destinationEntity).addColumn(orderColumn(r), "REAL");
    }
  }
  for (auto& [root, t] : d.tables) {
    // Fixes the order in which `readRow` expects the columns, so no column may be added to `t`
    // after this.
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
      // An INTEGER PRIMARY KEY is SQLite's own row number, so lookups by Z_PK need no separate
      // index.
      std::string sql =
          "CREATE TABLE " + q(root->name()) + " (Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER NOT NULL";
      for (const auto& c : t.columns)
        sql += ", " + q(c.name) + " " + c.type;
      if (auto st = d.exec(sql + ")"); !st)
        return fail(st.error());
    } else {
      // Missing columns are appended, and columns the model no longer has stay in the file. The
      // file's column order can thus differ from `t.columns`, which is why the select list names
      // each one.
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
          // Relationship and position columns match no attribute here and stay NULL. Each entity
          // is updated on its own, since only those that have the attribute get its default.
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
    // Indexes: declared ones, to-one keys (relationship lookups) and positions. One made by an
    // earlier version in another form is made again.
    std::map<std::string, std::string> existingIndexes;
    {
      auto st =
          d.prepareOnce("SELECT name, sql FROM sqlite_master WHERE type='index' AND tbl_name=?");
      if (!st)
        return fail(st.error());
      sqlite3_bind_text(*st, 1, root->name().c_str(), -1, SQLITE_TRANSIENT);
      while (sqlite3_step(*st) == SQLITE_ROW) {
        // Indexes that SQLite makes itself, as for a UNIQUE column, have no SQL text.
        auto* sql = reinterpret_cast<const char*>(sqlite3_column_text(*st, 1));
        existingIndexes[reinterpret_cast<const char*>(sqlite3_column_text(*st, 0))] =
            sql ? sql : "";
      }
    }
    std::set<std::string> indexed;
    // A copy of the binding: clang before 16 cannot capture a structured binding.
    auto index = [&, root = root](const std::string& cols, const std::string& name,
                                  const std::string& where = {}) -> Status {
      // Inherited attributes and relationships come up again with each subentity. The first call
      // for a name makes the index; later ones return success without doing anything.
      if (!indexed.insert(name).second)
        return {};
      const std::string indexName = "Z_" + root->name() + "_" + name;
      std::string sql =
          "CREATE INDEX " + q(indexName) + " ON " + q(root->name()) + " (" + cols + ")";
      if (!where.empty())
        sql += " WHERE " + where;
      auto it = existingIndexes.find(indexName);
      if (it != existingIndexes.end()) {
        // SQLite keeps the statement's text as it was given, so equal text means the index is
        // current. Changing even a space in how `sql` is put together makes every such index be
        // rebuilt at the next open.
        if (it->second == sql)
          return {};
        if (auto st = d.exec("DROP INDEX " + q(indexName)); !st)
          return st;
      }
      return d.exec(sql);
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
        // With the position as second column, the members of one owner lie in the index in list
        // order, so `loadToMany` can read them without sorting.
        if (r.inverseRelationship && r.inverseRelationship->ordered) {
          cols += ", " + q(orderColumn(*r.inverseRelationship));
        }
        // The side of a one-to-one is empty in nearly every row of a table whose rows also
        // belong to lists (the first and last of a series): only the rows that name a target
        // are indexed, so adding a row writes no page of it. Lookups by target still use it.
        std::string where;
        if (r.inverseRelationship && !r.inverseRelationship->toMany)
          where = q(r.name) + " IS NOT NULL";
        if (auto st = index(cols, r.name, where); !st)
          return fail(st.error());
      }
    }
    // A table with a single entity needs no such index, as `entityFilter` then returns no
    // condition.
    if (!root->subentities().empty()) {
      if (auto st = index("Z_ENT", "Z_ENT"); !st)
        return fail(st.error());
    }
    // Row keys continue after the highest ever handed out.
    auto st = d.prepareOnce("SELECT max(Z_PK) FROM " + q(root->name()));
    if (!st)
      return fail(st.error());
    // On an empty table `max` gives NULL, which reads as 0, so the first key is 1.
    if (sqlite3_step(*st) == SQLITE_ROW)
      t.nextPk = sqlite3_column_int64(*st, 0) + 1;
    st = d.prepare("SELECT maxpk FROM Z_PRIMARYKEY WHERE root = ?");
    if (!st)
      return fail(st.error());
    sqlite3_bind_text(*st, 1, root->name().c_str(), -1, SQLITE_TRANSIENT);
    // If the highest row left is 7 but 9 was recorded, the next key is 10. Reusing 8 or 9 would
    // make an old ID of a deleted row point to a new object.
    if (sqlite3_step(*st) == SQLITE_ROW)
      t.nextPk = std::max<std::int64_t>(t.nextPk, sqlite3_column_int64(*st, 0) + 1);
    // The highest key used so far, 9 in that example.
    t.recordedPk = t.nextPk - 1;
  }
  // The new tables, columns and indexes become visible together here; a failed commit is rolled
  // back and no store is returned.
  if (auto st = d.exec("COMMIT"); !st)
    return fail(st.error());
  return store;
}

}  // namespace platform::coredata::detail
