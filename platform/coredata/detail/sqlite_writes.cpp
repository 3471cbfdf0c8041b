/*
 * Hands out row keys and writes a save into the file in one transaction. A save gives every new
 * row its key first, so that rows can refer to each other in any order, then writes inserts and
 * updates, deletes by table, the remaining position keys and the highest key used. Every failure
 * once the transaction has begun goes through one rollback, which also puts the key counters back.
 * Recorded keys and stored positions are remembered from a save only after COMMIT, so they never
 * run ahead of the file. Both methods hold the store's mutex throughout.
 */
#include "platform/coredata/detail/sqlite_store.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "platform/coredata/detail/sqlite_store_impl.h"

namespace platform::coredata::detail {

namespace {

// Keys are recorded as handed out a block ahead: each record is a commit of its own, and the
// app asks for keys before every save of new rows. A restart skips what a block left unused.
constexpr std::int64_t kReservedKeysAhead = 256;

// Row keys bound to one DELETE statement (far below SQLite's smallest parameter limit).
constexpr size_t kKeysPerDelete = 256;
// Consecutive keys deleted as one range from this many on.
constexpr size_t kKeysPerRange = 16;

}  // namespace

// recordedPk is the mark in the file, nextPk the counter in memory. With nextPk 1 and nothing
// recorded, a request for 3 keys records 3 + 256 = 259 and hands out 1 to 3; requests up to key
// 259 then write nothing. On failure neither number moves.
Result<std::vector<ManagedObjectID>> SQLiteStore::reserveIDs(const EntityDescription& entity,
                                                             size_t n) {
  std::lock_guard lock(impl_->mutex);
  Table& t = impl_->tableOf(entity);
  std::int64_t first = t.nextPk;
  std::int64_t last = first + static_cast<std::int64_t>(n) - 1;
  if (last > t.recordedPk) {
    auto st = impl_->prepare("INSERT OR REPLACE INTO Z_PRIMARYKEY (root, maxpk) VALUES (?, ?)");
    if (!st)
      return st.error();
    sqlite3_bind_text(*st, 1, t.root->name().c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(*st, 2, last + kReservedKeysAhead);
    if (sqlite3_step(*st) != SQLITE_DONE)
      return impl_->sqlError("Cannot reserve object IDs");
    t.recordedPk = last + kReservedKeysAhead;
  }
  t.nextPk = last + 1;
  std::vector<ManagedObjectID> ids;
  for (size_t i = 0; i < n; ++i) {
    ids.push_back(
        ManagedObjectID::makePermanent(&entity, identifier_, first + static_cast<std::int64_t>(i)));
  }
  return ids;
}

Result<std::vector<ManagedObjectID>> SQLiteStore::apply(
    const std::vector<RowChange>& changes,
    const std::vector<OrderChange>& changedOrders,
    const std::vector<OrderedList>& lists) {
  std::lock_guard lock(impl_->mutex);
  Impl& d = *impl_;
  // The counters move before the transaction begins, so their old values are kept for the paths
  // that fail.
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
  // The error arrives already built with SQLite's message, which the ROLLBACK would otherwise
  // replace on the connection.
  auto rollback = [&](Error e) -> Result<std::vector<ManagedObjectID>> {
    d.run("ROLLBACK");
    for (auto& [root, t] : d.tables)
      t.nextPk = savedNext[root];
    return e;
  };
  // IMMEDIATE takes the write lock at once, so no other connection can write between the staleness
  // check below and the commit. If it fails there is no transaction to roll back, only the
  // counters to restore.
  if (auto st = d.run("BEGIN IMMEDIATE"); !st) {
    for (auto& [root, t] : d.tables)
      t.nextPk = savedNext[root];
    return st.error();
  }
  // The context hands the keys it changed. Once another connection has written the file, the
  // keys it did not change may differ there: every member of the lists is written again.
  std::vector<OrderChange> everyOrder;
  // A save without positions skips the check and leaves it to the next one that has some. A stale
  // result has also emptied storedOrders, so no position below is passed over as already written.
  bool stale = (!changedOrders.empty() || !lists.empty()) && d.dropStaleOrders();
  if (stale && !lists.empty()) {
    everyOrder = changedOrders;
    std::unordered_map<const RelationshipDescription*,
                       std::unordered_set<ManagedObjectID, ManagedObjectIDHash>>
        handed;
    for (const auto& o : changedOrders)
      handed[o.relationship].insert(o.member);
    for (const auto& l : lists) {
      const auto& seen = handed[l.relationship];
      // The shortest length limits the walk, so order(i) stays inside its vectors. With 5 members,
      // 5 old keys, from = 3 and 1 new key, n is min(5, 5, 4) = 4.
      size_t n = std::min({l.members->size(), l.orders->size(), l.from + l.newOrders->size()});
      for (size_t i = 0; i < n; ++i) {
        if (!seen.count((*l.members)[i]))
          everyOrder.push_back({(*l.members)[i], l.relationship, l.order(i)});
      }
    }
  }
  const std::vector<OrderChange>& orders = everyOrder.empty() ? changedOrders : everyOrder;
  // Position keys of new rows are written by their INSERT, not by an update each. A save hands
  // the keys of every member of the lists it touched; only the new rows' are chained here.
  std::unordered_map<ManagedObjectID, size_t, ManagedObjectIDHash> firstOrder;
  std::vector<size_t> nextOrder(orders.size(), SIZE_MAX);
  std::vector<bool> orderWritten(orders.size(), false);
  if (!insertedIds.empty() && !orders.empty()) {
    for (const auto& c : changes) {
      if (c.kind == RowChange::Kind::Insert)
        firstOrder.emplace(c.id, SIZE_MAX);
    }
    // The entries of a new row form a chain, latest first: firstOrder holds the head, nextOrder
    // the entry before it, and SIZE_MAX ends it. If entries 0 and 3 belong to one row, the head
    // becomes 3, nextOrder[3] is 0 and nextOrder[0] is SIZE_MAX. Entries of other rows are left
    // for the updates further down.
    for (size_t k = 0; k < orders.size(); ++k) {
      auto it = firstOrder.find(orders[k].member);
      if (it == firstOrder.end())
        continue;
      nextOrder[k] = it->second;
      it->second = k;
    }
  }
  // Deleted rows go by table, many keys to a statement (a finished recording drops thousands).
  std::map<const EntityDescription*, std::vector<std::int64_t>> deletedKeys;
  // Rows of one save mostly share a few shapes, often in turns (a point, then its elevation):
  // each shape met keeps its statement for the rows after it.
  struct Used {
    const RowShape* shape;
    Statement statement;
  };
  constexpr size_t kShapesKept = 8;
  // Each entry keeps its statement marked in use. With eight held, a ninth shape drops the one
  // added first, not the one least recently used, and so releases its statement.
  std::vector<Used> used;
  std::vector<const RelationshipDescription*> orderRels;
  std::vector<size_t> rowOrders;
  Statement stmt;
  static const ObjectChange kNoValues;
  for (const auto& c : changes) {
    const ObjectChange& v = c.values ? *c.values : kNoValues;
    const EntityDescription& e = *c.id.entity();
    Table& t = d.tableOf(e);
    const EntityLayout& l = t.layouts.at(&e);
    ManagedObjectID id = resolve(c.id);
    // Only an update or delete can still have a temporary ID here, when no insert in this save has
    // that ID.
    if (id.isTemporaryID()) {
      return rollback(coreDataError(kPersistentStoreSaveError,
                                    "The object " + id.URIRepresentation() + " has no row"));
    }
    // With no columns the UPDATE would have an empty SET list, which is not valid SQL. An insert
    // goes on even without values, since its key and entity are written anyway.
    if (c.kind == RowChange::Kind::Update && v.attributeSlots.empty() && v.toOneSlots.empty())
      continue;
    if (c.kind == RowChange::Kind::Delete) {
      deletedKeys[t.root].push_back(id.primaryKey());
      continue;
    }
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
    const bool insert = c.kind == RowChange::Kind::Insert;
    // Statements are kept by their shape; most saves repeat the same few.
    auto& known = d.rowShapes[{&e, insert}];
    auto found = std::find_if(known.begin(), known.end(), [&](const auto& k) {
      return k->attributeSlots == v.attributeSlots && k->toOneSlots == v.toOneSlots &&
             k->orderRels == orderRels;
    });
    if (found == known.end()) {
      auto fresh = std::make_unique<RowShape>();
      fresh->attributeSlots = v.attributeSlots;
      fresh->toOneSlots = v.toOneSlots;
      fresh->orderRels = orderRels;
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
      std::string& sql = fresh->sql;
      if (insert) {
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
      known.push_back(std::move(fresh));
      found = known.end() - 1;
    }
    // The vector holds pointers to the shapes, so this address stays valid as shapes are added and
    // can identify the shape in `used`.
    const RowShape* rowShape = found->get();
    auto shape =
        std::find_if(used.begin(), used.end(), [&](const Used& u) { return u.shape == rowShape; });
    if (shape == used.end()) {
      auto st = d.prepare(rowShape->sql);
      if (!st)
        return rollback(st.error());
      if (used.size() == kShapesKept)
        used.erase(used.begin());
      used.push_back({rowShape, std::move(*st)});
      shape = used.end() - 1;
    }
    sqlite3_stmt* row = shape->statement;
    // Parameters must be bound in the order in which the SQL above names its columns: key and
    // entity for an insert, then attributes, to-one targets and positions, and for an update the
    // key last.
    int i = 1;
    if (c.kind == RowChange::Kind::Insert) {
      sqlite3_bind_int64(row, i++, id.primaryKey());
      sqlite3_bind_int64(row, i++, d.entityIds.at(&e));
    }
    if (c.kind != RowChange::Kind::Delete) {
      for (size_t k = 0; k < v.attributeSlots.size(); ++k) {
        const auto& a = e.attributes()[v.attributeSlots[k]];
        if (auto b = d.bindField(row, i++, a, v.attributeValues[k]); !b)
          return rollback(b.error());
      }
      for (size_t k = 0; k < v.toOneSlots.size(); ++k) {
        // A target inserted by this save has its key already, even when its own insert comes
        // later. An empty target, or one still without a key, is stored as NULL.
        const ManagedObjectID& target = resolve(v.toOneValues[k]);
        bool valid = target && !target.isTemporaryID();
        if (valid)
          sqlite3_bind_int64(row, i++, target.primaryKey());
        else
          sqlite3_bind_null(row, i++);
        // Where the destination can be one of several entities, the target's entity goes into a
        // second column, null together with the key.
        if (l.toOneEntityColumn[v.toOneSlots[k]] >= 0) {
          if (valid)
            sqlite3_bind_int64(row, i++, d.entityIds.at(target.entity()));
          else
            sqlite3_bind_null(row, i++);
        }
      }
      for (size_t k : rowOrders) {
        sqlite3_bind_double(row, i++, orders[k].order);
        orderWritten[k] = true;
      }
    }
    if (c.kind != RowChange::Kind::Insert)
      sqlite3_bind_int64(row, i++, id.primaryKey());
    int rc = sqlite3_step(row);
    // The reset readies the statement for the next row of this shape and leaves the step's error
    // in place for sqlError. Old bindings survive it, but every parameter is bound anew for each
    // row.
    sqlite3_reset(row);
    if (rc != SQLITE_DONE)
      return rollback(d.sqlError("Cannot write " + e.name()));
  }
  for (const auto& [root, keys] : deletedKeys) {
    // A long run of consecutive keys (a series' rows, stored one after another) goes as one range;
    // every key in it is deleted, so the range names no other row.
    std::vector<std::int64_t> single;
    std::vector<std::pair<std::int64_t, std::int64_t>> ranges;
    for (size_t i = 0; i < keys.size();) {
      size_t j = i + 1;
      // A run may rise or fall. Keys 7, 8, 9, 40 give step 1 and a run of three, then 40 alone; a
      // jump or the last key gives a run of one.
      const std::int64_t step = j < keys.size() ? keys[j] - keys[i] : 0;
      if (step == 1 || step == -1) {
        while (j < keys.size() && keys[j] - keys[j - 1] == step)
          ++j;
      }
      if (j - i >= kKeysPerRange) {
        ranges.emplace_back(std::min(keys[i], keys[j - 1]), std::max(keys[i], keys[j - 1]));
      } else {
        single.insert(single.end(), keys.begin() + static_cast<std::ptrdiff_t>(i),
                      keys.begin() + static_cast<std::ptrdiff_t>(j));
      }
      i = j;
    }
    const std::string from = "DELETE FROM " + q(root->name()) + " WHERE Z_PK ";
    if (!ranges.empty()) {
      auto st = d.prepare(from + "BETWEEN ? AND ?");
      if (!st)
        return rollback(st.error());
      for (const auto& [low, high] : ranges) {
        sqlite3_bind_int64(*st, 1, low);
        sqlite3_bind_int64(*st, 2, high);
        const int rc = sqlite3_step(*st);
        sqlite3_reset(*st);
        if (rc != SQLITE_DONE)
          return rollback(d.sqlError("Cannot delete from " + root->name()));
      }
    }
    // Statements of 1, 2, 4 ... kKeysPerDelete keys; a short one repeats its last key.
    Statement in;
    size_t inWidth = 0;
    for (size_t at = 0; at < single.size(); at += kKeysPerDelete) {
      // 300 single keys go as 256 and 44. The 44 need width 64, whose last 20 places repeat the
      // final key, which changes nothing in an IN list. Widths are powers of two up to 256, so a
      // table needs at most nine such statements.
      size_t n = std::min(kKeysPerDelete, single.size() - at), width = 1;
      while (width < n)
        width *= 2;
      if (width != inWidth) {
        std::string sql = from + "IN (?";
        for (size_t i = 1; i < width; ++i)
          sql += ", ?";
        auto st = d.prepare(sql + ")");
        if (!st)
          return rollback(st.error());
        in = std::move(*st);
        inWidth = width;
      }
      for (size_t i = 0; i < width; ++i)
        sqlite3_bind_int64(in, static_cast<int>(i + 1), single[at + std::min(i, n - 1)]);
      const int rc = sqlite3_step(in);
      sqlite3_reset(in);
      if (rc != SQLITE_DONE)
        return rollback(d.sqlError("Cannot delete from " + root->name()));
    }
  }
  const RelationshipDescription* orderRel = nullptr;
  const std::unordered_map<std::int64_t, double>* stored = nullptr;
  const RelationshipDescription* storedRel = nullptr;
  // This follows the inserts and deletes: new rows already have the positions chained to them, and
  // for a member deleted in this save the UPDATE matches no row and still succeeds.
  for (size_t k = 0; k < orders.size(); ++k) {
    const auto& o = orders[k];
    if (orderWritten[k])
      continue;
    if (o.relationship != storedRel) {
      storedRel = o.relationship;
      auto it = d.storedOrders.find(storedRel);
      stored = it == d.storedOrders.end() ? nullptr : &it->second;
    }
    if (stored) {
      // The comparison is exact, and NaN equals nothing, so an entry with a NaN key is written
      // each time.
      auto it = stored->find(resolve(o.member).primaryKey());
      if (it != stored->end() && it->second == o.order)
        continue;  // the file has it already
    }
    orderWritten[k] = true;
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
  // Done inside the transaction, so that the rows and the record of their keys are committed
  // together. Reserved keys lie at or below recordedPk and need nothing; with 259 recorded and
  // nextPk 262, 261 is written, with no block ahead.
  for (auto& [root, t] : d.tables) {
    if (t.nextPk - 1 <= t.recordedPk)
      continue;
    auto st = d.prepare("INSERT OR REPLACE INTO Z_PRIMARYKEY (root, maxpk) VALUES (?, ?)");
    if (!st)
      return rollback(st.error());
    sqlite3_bind_text(*st, 1, root->name().c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(*st, 2, t.nextPk - 1);
    if (sqlite3_step(*st) != SQLITE_DONE)
      return rollback(d.sqlError("Cannot write row keys"));
  }
  if (auto st = d.run("COMMIT"); !st)
    return rollback(st.error());
  for (auto& [root, t] : d.tables)
    t.recordedPk = std::max(t.recordedPk, t.nextPk - 1);
  // Entries passed over above are in the map already. This must come before the next loop, which
  // removes the keys of deleted rows, including those just added here.
  for (size_t k = 0; k < orders.size(); ++k) {
    if (orderWritten[k])
      d.storedOrders[orders[k].relationship][resolve(orders[k].member).primaryKey()] =
          orders[k].order;
  }
  for (auto& [r, keys] : d.storedOrders) {
    auto gone = deletedKeys.find(&r->destinationEntity->rootEntity());
    if (gone == deletedKeys.end())
      continue;
    for (std::int64_t pk : gone->second)
      keys.erase(pk);
  }
  return insertedIds;
}

}  // namespace platform::coredata::detail
