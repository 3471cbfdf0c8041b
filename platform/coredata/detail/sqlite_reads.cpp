/*
 * Reads stored rows, to-many members, projected columns and aggregates, and turns SQLite's result
 * columns into fields, row states and object IDs. Row reads put Z_PK in result column 0 and Z_ENT
 * in column 1, so the table's own columns start at 2. The whole-row methods select the table's
 * `selectList` and decode it with `readRow`. `fetch`, `fetchColumns` and `aggregate` share
 * `prepareSelect`, which joins the entity filter with the query's conditions. The store's mutex is
 * held from preparing a statement until its last step, since all reads use one connection.
 */
#include "platform/coredata/detail/sqlite_store.h"

#include <cmath>
#include <cstdint>
#include <map>
#include <set>

#include "platform/coredata/detail/sql_translator.h"
#include "platform/coredata/detail/sqlite_store_impl.h"
#include "platform/coredata/value_archive.h"

namespace platform::coredata::detail {

namespace {

// The statement that reads the rows of the entity (and of its subentities when asked) that the
// query selects, as the columns given, in the query's order and page, with its values bound.
// The store's Impl is private to it: it comes in as a template parameter.
template <typename StoreImpl>
Result<Statement> prepareSelect(StoreImpl& impl,
                                const Table& t,
                                const std::string& columns,
                                const EntityDescription& entity,
                                bool includeSubentities,
                                const SqlQuery& query,
                                size_t limit,
                                size_t offset) {
  // The filter writes entity numbers straight into the text and takes no parameters, so the
  // query's own placeholders keep their positions.
  std::string where = impl.entityFilter(entity, includeSubentities);
  if (!query.where.empty())
    where += (where.empty() ? "" : " AND ") + query.where;
  // The alias `t0` is fixed: the entity filter, the select lists and the aggregated column all
  // refer to the table by it.
  std::string sql = "SELECT " + columns + " FROM " + q(t.root->name()) + " t0" + query.joins;
  if (!where.empty())
    sql += " WHERE " + where;
  if (!query.orderBy.empty())
    sql += " ORDER BY " + query.orderBy;
  // A limit of 0 means no limit. SQLite accepts OFFSET only after LIMIT, and a negative limit
  // reads to the end: limit 0 with offset 20 becomes `LIMIT -1 OFFSET 20`.
  if (limit || offset)
    sql += " LIMIT " + std::to_string(limit ? static_cast<long long>(limit) : -1LL) + " OFFSET " +
           std::to_string(offset);
  auto st = impl.prepare(sql);
  if (!st)
    return st.error();
  // SQLite numbers parameters from 1, so `params[0]` goes to position 1.
  for (size_t i = 0; i < query.params.size(); ++i) {
    if (auto b = impl.bindValue(*st, static_cast<int>(i + 1), query.params[i]); !b)
      return b.error();
  }
  return st;
}

}  // namespace

// Gives null for a number the current model has no entity for, such as one whose entity was
// dropped while its rows stayed in the file.
const EntityDescription* SQLiteStore::Impl::entityForId(std::int64_t id) const {
  auto it = entitiesById.find(id);
  return it == entitiesById.end() ? nullptr : it->second;
}

Field SQLiteStore::Impl::readField(sqlite3_stmt* st, int col, const AttributeDescription& a) {
  // The type is asked before any value is read, because SQLite leaves it undefined once a read has
  // converted the column.
  int t = sqlite3_column_type(st, col);
  if (t == SQLITE_NULL)
    return Field();
  switch (a.type) {
    case AttributeType::String: {
      auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
      // The length comes from SQLite and not from a terminator, so text with a zero byte inside
      // stays whole. It is asked after the text itself, when the value is already in UTF-8.
      return Field(
          std::make_shared<const Value>(std::string(p ? p : "", sqlite3_column_bytes(st, col))));
    }
    case AttributeType::Binary: {
      auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(st, col));
      int n = sqlite3_column_bytes(st, col);
      // An empty blob comes back as a null pointer with length 0, which makes empty data. A NULL
      // column has already returned as an empty field.
      return Field(std::make_shared<const Value>(platform::Data(p, p + n)));
    }
    case AttributeType::Transformable: {
      auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(st, col));
      int n = sqlite3_column_bytes(st, col);
      auto v = unarchiveValue(platform::Data(p, p + n));
      // A value that cannot be unarchived reads as an empty field; the rest of the row is still
      // delivered.
      if (!v)
        return Field();
      return Field(std::make_shared<const Value>(std::move(*v)));
    }
    case AttributeType::Float:
    case AttributeType::Double:
    case AttributeType::Date:
      return Field(sqlite3_column_double(st, col));
    default:
      // An INTEGER column can still hold a real number, as SQLite column types only suggest a
      // form. The fraction is cut: 2.5 reads as 2.
      if (t == SQLITE_FLOAT)
        return Field(static_cast<std::int64_t>(sqlite3_column_double(st, col)));
      return Field(static_cast<std::int64_t>(sqlite3_column_int64(st, col)));
  }
}

// Decodes the current row of a statement that selects `table.selectList`; any other column order
// would put values into the wrong fields. An empty result means the row belongs to no entity of
// this table, and callers pass over it.
std::optional<RowState> SQLiteStore::Impl::readRow(sqlite3_stmt* st,
                                                   Table& table,
                                                   const std::string* storeId) {
  const EntityDescription* e = entityForId(sqlite3_column_int64(st, 1));
  // This check must precede the layout lookup, as `at` throws for an entity the table has no
  // layout for.
  if (!e || &e->rootEntity() != table.root)
    return std::nullopt;
  // The layout is that of the row's own entity, not of the one asked for, so a subentity's row
  // comes back with its additional attributes too.
  const EntityLayout& layout = table.layouts.at(e);
  RowState row;
  row.id = ManagedObjectID::makePermanent(e, storeId, sqlite3_column_int64(st, 0));
  row.attributes.reserve(e->attributes().size());
  for (const auto& a : e->attributes()) {
    // Table column 3 is result column 5, after Z_PK and Z_ENT.
    row.attributes.push_back(readField(st, layout.attributeColumn[a.slot] + 2, a));
  }
  row.toOne.resize(e->toOneCount());
  for (const auto& r : e->relationships()) {
    if (r.toMany)
      continue;
    int col = layout.toOneColumn[r.slot] + 2;
    // An empty relationship keeps the default ID that `resize` put into its slot.
    if (sqlite3_column_type(st, col) == SQLITE_NULL)
      continue;
    const EntityDescription* dest = r.destinationEntity;
    int ecol = layout.toOneEntityColumn[r.slot];
    // The extra column exists only where the destination's hierarchy has subentities; -1 marks its
    // absence. With no column, a NULL in it or an unknown number, the ID takes the relationship's
    // declared destination.
    if (ecol >= 0 && sqlite3_column_type(st, ecol + 2) != SQLITE_NULL) {
      if (auto* d = entityForId(sqlite3_column_int64(st, ecol + 2)))
        dest = d;
    }
    row.toOne[r.slot] =
        ManagedObjectID::makePermanent(dest, storeId, sqlite3_column_int64(st, col));
  }
  return row;
}

// Builds the condition that picks an entity's rows out of its hierarchy's table. For an entity
// numbered 3 with a subentity numbered 4 it gives `t0.Z_ENT IN (3,4)`, or only 3 without
// subentities. An empty string means no condition is needed, so callers must check before adding
// AND or WHERE.
std::string SQLiteStore::Impl::entityFilter(const EntityDescription& e, bool includeSub) {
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

Result<std::optional<RowState>> SQLiteStore::loadRow(const ManagedObjectID& id) {
  std::lock_guard lock(impl_->mutex);
  // A temporary ID or one from another store is not an error: it gives an empty result, the same
  // as a row that is not in the file.
  if (id.isTemporaryID() || id.storeIdentifier() != identifier())
    return std::optional<RowState>();
  Table& t = impl_->tableOf(*id.entity());
  auto st = impl_->prepare("SELECT " + t.selectList + " FROM " + q(t.root->name()) +
                           " t0 WHERE t0.Z_PK = ?");
  if (!st)
    return st.error();
  sqlite3_bind_int64(*st, 1, id.primaryKey());
  // The key is unique, so one step decides: a row, no row (SQLITE_DONE), or a failure.
  int rc = sqlite3_step(*st);
  if (rc == SQLITE_ROW)
    return impl_->readRow(*st, t, identifier_);
  if (rc != SQLITE_DONE)
    return impl_->sqlError("Cannot read row");
  return std::optional<RowState>();
}

// Rows come back grouped by table and not in the order of `ids`, and IDs without a row are left
// out, so callers must match them by ID. An ID given twice yields one row within a chunk but can
// yield two across chunks.
Result<std::vector<RowState>> SQLiteStore::loadRows(const std::vector<ManagedObjectID>& ids) {
  std::vector<RowState> out;
  std::map<Table*, std::vector<std::int64_t>> byTable;
  std::lock_guard lock(impl_->mutex);
  for (const auto& id : ids) {
    if (id.isTemporaryID() || id.storeIdentifier() != identifier())
      continue;
    byTable[&impl_->tableOf(*id.entity())].push_back(id.primaryKey());
  }
  // Each key takes a bound parameter, and SQLite limits those per statement (999 by default in
  // older releases). 1200 keys of one table are read as 500, 500 and 200.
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

// Finds the members through the inverse: they are the rows of the destination's table whose
// inverse column holds the owner's key. Only that key is compared, so the owner must belong to
// this store.
Result<std::vector<ToManyMember>> SQLiteStore::loadToMany(const ManagedObjectID& owner,
                                                          const RelationshipDescription& r) {
  std::vector<ToManyMember> out;
  // A temporary owner has no key that stored rows could name, and without an inverse there is no
  // column to search, so both give an empty list.
  if (owner.isTemporaryID() || !r.inverseRelationship)
    return out;
  std::lock_guard lock(impl_->mutex);
  Table& t = impl_->tableOf(*r.destinationEntity);
  std::string sql = "SELECT t0.Z_PK, t0.Z_ENT";
  if (r.ordered)
    sql += ", t0." + q(orderColumn(r));
  sql += " FROM " + q(t.root->name()) + " t0 WHERE t0." + q(r.inverse) + " = ?";
  // The row key breaks ties, so members with equal or missing positions still come in a stable
  // order.
  if (r.ordered)
    sql += " ORDER BY t0." + q(orderColumn(r)) + ", t0.Z_PK";
  auto st = impl_->prepare(sql);
  if (!st)
    return st.error();
  sqlite3_bind_int64(*st, 1, owner.primaryKey());
  if (r.ordered)
    impl_->dropStaleOrders();
  // Positions read from the file are also remembered per relationship and row key. The entry is
  // taken after `dropStaleOrders`, so the pointer refers to the map as that call leaves it.
  auto* stored = r.ordered ? &impl_->storedOrders[&r] : nullptr;
  int rc;
  while ((rc = sqlite3_step(*st)) == SQLITE_ROW) {
    const EntityDescription* e = impl_->entityForId(sqlite3_column_int64(*st, 1));
    if (!e)
      continue;
    const std::int64_t pk = sqlite3_column_int64(*st, 0);
    // NAN stands for no stored position, either because the relationship is unordered or because
    // the column is NULL. It compares unequal even to itself, so test it with `std::isnan`.
    double order = NAN;
    if (stored && sqlite3_column_type(*st, 2) != SQLITE_NULL) {
      order = sqlite3_column_double(*st, 2);
      (*stored)[pk] = order;
    }
    out.push_back({ManagedObjectID::makePermanent(e, identifier_, pk), order});
  }
  if (rc != SQLITE_DONE)
    return impl_->sqlError("Cannot read relationship " + r.name);
  return out;
}

Result<std::vector<RowState>> SQLiteStore::fetch(const EntityDescription& entity,
                                                 bool includeSubentities,
                                                 const SqlQuery& query,
                                                 size_t limit,
                                                 size_t offset) {
  std::lock_guard lock(impl_->mutex);
  Table& t = impl_->tableOf(entity);
  auto st =
      prepareSelect(*impl_, t, t.selectList, entity, includeSubentities, query, limit, offset);
  if (!st)
    return st.error();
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

// Reads only the requested attributes; each row's `fields` follow the order of `attributes`. These
// must belong to `entity`, because their slots index its layout.
Result<std::vector<SQLiteStore::ProjectedRow>> SQLiteStore::fetchColumns(
    const EntityDescription& entity,
    bool includeSubentities,
    const SqlQuery& query,
    const std::vector<const AttributeDescription*>& attributes,
    size_t limit,
    size_t offset) {
  std::lock_guard lock(impl_->mutex);
  Table& t = impl_->tableOf(entity);
  const EntityLayout& layout = t.layouts.at(&entity);
  // Subentities keep the columns of what they inherit: the entity's own layout names them.
  std::string select = "t0.Z_PK, t0.Z_ENT";
  // A slot leads to a column index in the layout, and that index to the column's name in the
  // table.
  for (const auto* a : attributes)
    select += ", t0." + q(t.columns[static_cast<size_t>(layout.attributeColumn[a->slot])].name);
  auto st = prepareSelect(*impl_, t, select, entity, includeSubentities, query, limit, offset);
  if (!st)
    return st.error();
  std::vector<ProjectedRow> rows;
  int rc;
  while ((rc = sqlite3_step(*st)) == SQLITE_ROW) {
    const EntityDescription* e = impl_->entityForId(sqlite3_column_int64(*st, 1));
    if (!e || &e->rootEntity() != t.root)
      continue;
    ProjectedRow row;
    row.id = ManagedObjectID::makePermanent(e, identifier_, sqlite3_column_int64(*st, 0));
    row.fields.reserve(attributes.size());
    for (size_t k = 0; k < attributes.size(); ++k)
      row.fields.push_back(impl_->readField(*st, static_cast<int>(k) + 2, *attributes[k]));
    rows.push_back(std::move(row));
  }
  if (rc != SQLITE_DONE)
    return impl_->sqlError("Fetch of " + entity.name() + " failed");
  return rows;
}

Result<std::int64_t> SQLiteStore::count(const EntityDescription& entity,
                                        bool includeSubentities,
                                        const SqlQuery& query) {
  // `aggregate` takes the mutex, so it is not taken here. `count(*)` yields an integer even when
  // nothing is selected: 0.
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
  // With an empty key path the function is applied to whole rows, which is how `count` uses it.
  std::string expr = "*";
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
    // A key path that crosses a relationship needs joins of its own, and the statement below
    // carries only the predicate's.
    if (!tr.joins.empty())
      return coreDataError(kValidationValueError, "Aggregates take attributes of the entity");
    expr = r->sql;
  }
  static const std::set<std::string> kFunctions = {"sum", "min", "max", "avg", "count"};
  // The function name becomes part of the SQL text, as a name cannot be bound as a parameter, so
  // only names from this list are let through.
  if (!kFunctions.count(function))
    return coreDataError(kValidationValueError, "Unknown aggregate " + function);
  std::lock_guard lock(impl_->mutex);
  Table& t = impl_->tableOf(entity);
  // One value over all selected rows: no order, no page.
  SqlQuery unordered = query;
  // Paging would act on the single result row and not on the rows being aggregated: an offset of
  // 20 would skip the result itself.
  unordered.orderBy.clear();
  auto st = prepareSelect(*impl_, t, function + "(" + expr + ")", entity, includeSubentities,
                          unordered, 0, 0);
  if (!st)
    return st.error();
  // An aggregate without GROUP BY returns one row even over an empty selection, so a missing row
  // means failure.
  if (sqlite3_step(*st) != SQLITE_ROW)
    return impl_->sqlError("Aggregate failed");
  Value v;
  // Over no values `sum`, `min`, `max` and `avg` give NULL, which leaves `v` as constructed.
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

}  // namespace platform::coredata::detail
