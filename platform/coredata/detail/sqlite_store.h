#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/coredata/detail/change_set.h"
#include "platform/coredata/detail/field.h"
#include "platform/coredata/detail/id_remap.h"
#include "platform/coredata/model.h"
#include "platform/coredata/object_id.h"
#include "platform/coredata/predicate.h"

namespace platform::coredata {
struct SortDescriptor;
}

namespace platform::coredata::detail {

// The stored values of one row.
struct RowState {
  ManagedObjectID id;
  std::vector<Field> attributes;       // by attribute slot of id.entity()
  std::vector<ManagedObjectID> toOne;  // by to-one slot of id.entity()
};

struct ToManyMember {
  ManagedObjectID id;
  double order = 0;  // position key of an ordered relationship, NaN when not yet written
};

struct RowChange {
  enum class Kind { Insert, Update, Delete };
  Kind kind = Kind::Update;
  ManagedObjectID id;                    // temporary for inserts that still need a row key
  const ObjectChange* values = nullptr;  // what to write (borrowed; none for deletes)
};

// New position key of a member of an ordered relationship.
struct OrderChange {
  ManagedObjectID member;
  const RelationshipDescription* relationship = nullptr;  // the owner's ordered to-many
  double order = 0;
};

// An ordered list a save changed, whole, with its new position keys: written again in full when
// another connection has written the file since this store last wrote positions.
struct OrderedList {
  const RelationshipDescription* relationship = nullptr;
  const std::vector<ManagedObjectID>* members = nullptr;
  const std::vector<double>* orders = nullptr;  // keys before `from`
  size_t from = 0;
  const std::vector<double>* newOrders = nullptr;  // keys from `from` on

  double order(size_t i) const { return i < from ? (*orders)[i] : (*newOrders)[i - from]; }
};

// A predicate split into what SQLite can filter and what must be checked in memory.
struct SqlQuery {
  std::string joins;
  std::string where;  // empty: all rows
  std::vector<Value> params;
  std::string orderBy;  // empty: no order in SQL
  bool sortedInSql = false;
  std::optional<Predicate> residual;
};

class SQLiteStore {
 public:
  // path ":memory:" opens an in-memory store.
  static Result<std::unique_ptr<SQLiteStore>> open(std::shared_ptr<const ManagedObjectModel> model,
                                                   const std::string& path);
  ~SQLiteStore();

  const std::string& identifier() const { return *identifier_; }
  const std::string* internedIdentifier() const { return identifier_; }
  const std::string& path() const { return path_; }
  const ManagedObjectModel& model() const { return *model_; }

  Result<std::optional<RowState>> loadRow(const ManagedObjectID& id);
  // Rows of the IDs that exist (in no particular order).
  Result<std::vector<RowState>> loadRows(const std::vector<ManagedObjectID>& ids);
  Result<std::vector<ToManyMember>> loadToMany(const ManagedObjectID& owner,
                                               const RelationshipDescription& relationship);

  // stored: permanent IDs of rows that objects in the predicate name by a temporary ID.
  Result<SqlQuery> plan(const EntityDescription& entity,
                        const std::optional<Predicate>& predicate,
                        const std::vector<SortDescriptor>& sorts,
                        const IdMap* stored = nullptr);
  Result<std::vector<RowState>> fetch(const EntityDescription& entity,
                                      bool includeSubentities,
                                      const SqlQuery& query,
                                      size_t limit,
                                      size_t offset);
  // The IDs and the stored fields of `attributes` (of entity) of the rows the query matches,
  // in its order, reading only those columns.
  struct ProjectedRow {
    ManagedObjectID id;
    std::vector<Field> fields;  // by position in attributes
  };
  Result<std::vector<ProjectedRow>> fetchColumns(
      const EntityDescription& entity,
      bool includeSubentities,
      const SqlQuery& query,
      const std::vector<const AttributeDescription*>& attributes,
      size_t limit,
      size_t offset);
  Result<std::int64_t> count(const EntityDescription& entity,
                             bool includeSubentities,
                             const SqlQuery& query);
  // function: "sum", "min", "max", "avg", "count" over an attribute key path.
  Result<Value> aggregate(const EntityDescription& entity,
                          bool includeSubentities,
                          const SqlQuery& query,
                          const std::string& function,
                          const std::string& keyPath);

  // Hands out row keys now (kept across restarts, never reused).
  Result<std::vector<ManagedObjectID>> reserveIDs(const EntityDescription& entity, size_t n);
  // Writes the changes in one transaction; temporary IDs of inserts get row keys, returned in
  // order of the inserts. Nothing is written when it fails.
  Result<std::vector<ManagedObjectID>> apply(const std::vector<RowChange>& changes,
                                             const std::vector<OrderChange>& orders,
                                             const std::vector<OrderedList>& lists = {});

  std::optional<ManagedObjectID> idForURI(std::string_view uri) const;

  // Rows inserted, updated or deleted since the store was opened (row keys included).
  std::int64_t rowsWritten() const;

  // Writes the write-ahead log into the file, removes the log and closes the file; every later
  // call fails as on a closed store. When the log cannot be written back (a full disk) it stays
  // beside the file, and the next open reads it: nothing saved is lost.
  Status close();
  bool isOpen() const;
  // Whether the file held no tables when it was opened (new, or emptied).
  bool openedEmpty() const { return openedEmpty_; }

 private:
  SQLiteStore();
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::shared_ptr<const ManagedObjectModel> model_;
  std::string path_;
  const std::string* identifier_ = nullptr;
  bool openedEmpty_ = false;
};

}  // namespace platform::coredata::detail
