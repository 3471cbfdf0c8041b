#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/coredata/detail/sqlite_statement.h"
#include "platform/coredata/detail/sqlite_store.h"

namespace platform::coredata::detail {

// A quoted identifier (names come from the model, never from outside input).
inline std::string q(const std::string& name) {
  return "\"" + name + "\"";
}

// The position column of an ordered to-many, on its members' table.
inline std::string orderColumn(const RelationshipDescription& ownerToMany) {
  return ownerToMany.inverse + "__order";
}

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
  std::int64_t recordedPk = 0;  // the highest key recorded in the file as handed out

  int addColumn(const std::string& name, const std::string& type) {
    auto it = columnIndex.find(name);
    if (it != columnIndex.end())
      return it->second;
    columns.push_back({name, type});
    return columnIndex[name] = static_cast<int>(columns.size() - 1);
  }
};

// The fields one row write sets, and its statement.
struct RowShape {
  std::vector<int> attributeSlots;
  std::vector<int> toOneSlots;
  std::vector<const RelationshipDescription*> orderRels;  // position columns an insert sets
  std::string sql;
};

// The open database: its row layouts, statements and conversions between fields and SQL.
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
  // Statements of row writes by entity, insert or update, and the fields written.
  std::map<std::pair<const EntityDescription*, bool>, std::vector<std::unique_ptr<RowShape>>>
      rowShapes;
  // Position keys as they are in the file, by ordered relationship and member row key, for the
  // rows this store has read or written. A context that did not load a list hands every
  // member's key again on each save; only the keys that differ from these are written.
  std::unordered_map<const RelationshipDescription*, std::unordered_map<std::int64_t, double>>
      storedOrders;
  std::int64_t ordersDataVersion = -1;  // the file's data version the keys above belong to

  ~Impl();

  Error sqlError(const std::string& what, std::int64_t code = kPersistentStoreOperationError);
  // The error with SQLite's code (and the system's errno) of the last failure as its cause.
  Error withCause(Error error);
  Status exec(const std::string& sql);
  // Finalizes the statements, checkpoints the log into the file when asked and closes it.
  Status close(bool checkpoint);
  // Runs a kept statement without parameters or rows (transaction control).
  Status run(const char* sql);
  // A statement kept for reuse; while it is in use, another use gets one of its own.
  Result<Statement> prepare(const std::string& sql);
  // A statement for one use, finalized after it.
  Result<Statement> prepareOnce(const std::string& sql);
  Status bindValue(sqlite3_stmt* st, int i, const Value& v);
  Status bindField(sqlite3_stmt* st, int i, const AttributeDescription& a, const Field& f);

  // Forgets the stored position keys when another connection has written the file since, and
  // tells whether it did.
  bool dropStaleOrders();

  // Schema
  Status quickCheck(const std::string& path);

  // Reads
  Table& tableOf(const EntityDescription& e) { return tables.at(&e.rootEntity()); }
  const EntityDescription* entityForId(std::int64_t id) const;
  Field readField(sqlite3_stmt* st, int col, const AttributeDescription& a);
  std::optional<RowState> readRow(sqlite3_stmt* st, Table& table, const std::string* storeId);
  // SQL condition on t0 for the entity (and its subentities); empty when every row qualifies.
  std::string entityFilter(const EntityDescription& e, bool includeSub);

 private:
  sqlite3_stmt* compile(const std::string& sql);
};

}  // namespace platform::coredata::detail
