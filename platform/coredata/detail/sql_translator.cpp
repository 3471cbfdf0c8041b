/*
 * Plans a fetch by turning its predicate and sort keys into pieces of SQL, leaving to memory
 * whatever SQL can't express. SQLiteStore::plan feeds each part of the predicate to one
 * Translator, which resolves key paths to columns, collects the joins they need and binds
 * constants as parameters. Results have three outcomes: an error stops the plan, an empty optional
 * sends that part to the residual predicate, and a string becomes part of the WHERE clause. Joins
 * and parameters pile up in the Translator across all parts, so the plan takes them only at the
 * end.
 */
#include "platform/coredata/detail/sql_translator.h"

#include <sqlite3.h>

#include "platform/coredata/detail/sqlite_store_impl.h"
#include "platform/coredata/fetch_request.h"
#include "platform/coredata/managed_object.h"

namespace platform::coredata::detail {

namespace {

// Checked while IN lists are built, against the parameters of the whole query so far; a list that
// pushes the count past this is evaluated in memory.
constexpr int kMaxSqlParams = 30000;

Value valueFromSql(sqlite3_value* v) {
  switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
      return Value(static_cast<long long>(sqlite3_value_int64(v)));
    case SQLITE_FLOAT:
      return Value(sqlite3_value_double(v));
    case SQLITE_TEXT:
      // The byte count is passed along, so text with embedded zero bytes arrives whole.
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

// Arguments are operator, options, column value and constant, in the order comparison() writes
// them. A NULL column reaches evaluateComparison as a null Value, so the in-memory rules decide
// its result.
void kvCompare(sqlite3_context* ctx, int, sqlite3_value** argv) {
  auto op = static_cast<Predicate::Operator>(sqlite3_value_int(argv[0]));
  unsigned options = static_cast<unsigned>(sqlite3_value_int(argv[1]));
  sqlite3_result_int(ctx,
                     evaluateComparison(op, options, valueFromSql(argv[2]), valueFromSql(argv[3])));
}

}  // namespace

// Functions belong to one connection, so each connection must be registered before it prepares SQL
// that calls kv_compare. The deterministic flag holds only while evaluateComparison depends on
// nothing but its arguments.
void registerPredicateFunctions(sqlite3* db) {
  sqlite3_create_function_v2(db, "kv_compare", 4, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                             kvCompare, nullptr, nullptr, nullptr);
}

// Descendants are searched too, so a fetch on a parent entity may name a property that only a
// subentity has.
const EntityDescription* Translator::owner(const EntityDescription& e, const std::string& key) {
  for (auto* x : e.selfAndDescendants()) {
    if (x->hasProperty(key))
      return x;
  }
  return nullptr;
}

// Walks the path one step at a time, joining at each to-one step that isn't the last. For
// department.company.name, j1 is joined on t0's department column, j2 on j1's company column, and
// the result is the name column of j2. An unknown key is an error, while a known one that SQL
// can't reach gives NotSql.
Result<Resolved> Translator::resolve(const std::string& path) {
  const EntityDescription* cur = &entity_;
  std::string alias = "t0";
  std::string prefix;
  size_t start = 0;
  while (true) {
    size_t dot = path.find('.', start);
    std::string key =
        path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    // An empty step comes from an empty path, a doubled dot or a trailing dot; a step starting
    // with @ is left to memory as well.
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
    // The key is a property of holder and no attribute, so it is taken to be a relationship
    // without a null check.
    const auto* rel = holder->relationshipNamed(key);
    if (rel->toMany) {
      // Still check the rest of the path exists, then leave it to memory evaluation.
      return Resolved{};
    }
    // The column already holds the target's row key, so comparing the link itself needs no join.
    if (last)
      return Resolved{Resolved::Column, alias + "." + q(key), nullptr, rel};
    prefix += (prefix.empty() ? "" : ".") + key;
    // Paths with a common start share a join: boss.name and boss.age both read from j1.
    auto it = aliases_.find(prefix);
    std::string next;
    if (it == aliases_.end()) {
      next = "j" + std::to_string(aliases_.size() + 1);
      aliases_[prefix] = next;
      // A LEFT JOIN keeps rows whose link is NULL. It also makes a join harmless when the
      // predicate that asked for it ends up in memory, since matching on the row key neither drops
      // nor repeats rows.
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

std::optional<std::int64_t> Translator::keyOf(const Value& v, const EntityDescription& e) {
  auto obj = v.asObjectOf<ManagedObject>();
  if (!obj)
    return std::nullopt;
  ManagedObjectID id = obj->objectID();
  // An object saved earlier may still carry its temporary ID; the map swaps in the permanent one,
  // which has a row key.
  if (stored_)
    remap(*stored_, id);
  // Store identifiers are compared by address, so storeId_ must point to the very string the IDs
  // refer to; equal text elsewhere does not match. Comparing root entities lets any entity of the
  // same hierarchy through.
  if (id.isTemporaryID() || id.storeIdentifier().empty() || &id.storeIdentifier() != storeId_ ||
      &id.entity()->rootEntity() != &e.rootEntity()) {
    return std::nullopt;
  }
  return id.primaryKey();
}

// Placeholders are unnumbered, so values must be pushed in the same order as their question marks
// appear in the final SQL.
std::string Translator::param(Value v) {
  params.push_back(std::move(v));
  return "?";
}

std::optional<std::string> Translator::operand(const Value& v, const Resolved& col) {
  if (v.isObject()) {
    const EntityDescription* target = col.kind == Resolved::Self ? &entity_
                                      : col.toOne                ? col.toOne->destinationEntity
                                                                 : nullptr;
    if (!target)
      return std::nullopt;
    auto k = keyOf(v, *target);
    // An object without a row key in this store becomes NULL rather than a refusal, since an
    // equality with NULL selects no row.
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

Result<std::optional<std::string>> Translator::translate(const Predicate& p) {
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
      // Parameters pushed before giving up stay in params; plan() cuts them off again.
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
        // One child that needs memory sends the whole compound there. For an OR this is essential,
        // as filtering by the other branches alone would lose rows. Only the outermost AND is
        // split, by plan().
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

Result<std::optional<Resolved>> Translator::side(const Expression& e) {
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

Result<std::optional<std::string>> Translator::comparison(const Predicate& p) {
  using Op = Predicate::Operator;
  const std::optional<std::string> none;
  // Both sides are resolved before anything else is decided, so an unknown key is reported even
  // when the comparison would run in memory.
  auto lres = side(p.lhs());
  if (!lres)
    return lres.error();
  auto rres = side(p.rhs());
  if (!rres)
    return rres.error();
  // The column has to be on the left; a constant there sends the comparison to memory.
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
        // An object with no row key can't match, so it is left out. With keys 4, none and 9 the
        // result is IN (?,?) bound to 4 and 9; if nothing is left the test becomes 0.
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
    // Null needs its own form, because = NULL is never true in SQL.
    if (v.isNull()) {
      return std::optional<std::string>(col.sql + (op == Op::Equal ? " IS NULL" : " IS NOT NULL"));
    }
    auto o = operand(v, col);
    if (!o)
      return none;
    if (op == Op::Equal)
      return std::optional<std::string>(col.sql + " = " + *o);
    return std::optional<std::string>("(" + col.sql + " IS NOT " + *o + ")");
  }
  // From here on col.attribute is set, since the row itself and to-one columns have returned
  // above.
  if (col.attribute->type == AttributeType::Transformable)
    return none;
  if (v.isNull()) {
    if (op == Op::Equal)
      return std::optional<std::string>(col.sql + " IS NULL");
    if (op == Op::NotEqual)
      return std::optional<std::string>(col.sql + " IS NOT NULL");
    // No other operator matches against null, so the test is constant false.
    return std::optional<std::string>("0");
  }
  // String operators and [c]/[d] run through the same code as in memory.
  bool viaFunction = p.options() != 0 || op == Op::BeginsWith || op == Op::EndsWith ||
                     op == Op::Contains || op == Op::Like || op == Op::Matches;
  if (viaFunction) {
    if (!isText || !v.isString())
      return none;
    // Operator and options are written as plain numbers; only the compared string is bound.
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
        // SQL's IN never matches NULL, so nulls are tested separately: [1, null, 3] becomes (col
        // IN (?,?) OR col IS NULL), and a list of just null becomes (0 OR col IS NULL).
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
      // The lower bound must be translated first, as its placeholder comes first in the BETWEEN
      // text.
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
      // IS NOT counts a NULL column as different from the value; <> would yield NULL there and
      // drop the row.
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

// Builds the whole query for one fetch. Rows matching the WHERE clause still have to pass the
// residual predicate when there is one, and need sorting in memory when sortedInSql is false.
Result<SqlQuery> SQLiteStore::plan(const EntityDescription& entity,
                                   const std::optional<Predicate>& predicate,
                                   const std::vector<SortDescriptor>& sorts,
                                   const IdMap* stored) {
  Translator tr(entity, identifier_, stored);
  SqlQuery out;
  if (predicate) {
    // A conjunction can be split: SQL filters what it can, memory checks the rest.
    std::vector<Predicate> parts = predicate->kind() == Predicate::Kind::And
                                       ? predicate->subpredicates()
                                       : std::vector<Predicate>{*predicate};
    std::vector<Predicate> rest;
    for (const auto& part : parts) {
      // Remembers how many parameters belong to accepted parts. If 2 are bound and the next part
      // pushes 3 before giving up, cutting back to 2 keeps the values lined up with the
      // placeholders.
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
      // One key that SQL can't sort by drops the entire ORDER BY, since the memory sort has to
      // apply all keys anyway.
      out.sortedInSql = false;
      break;
    }
    if (!out.orderBy.empty())
      out.orderBy += ", ";
    out.orderBy += r->sql + (s.ascending ? " ASC" : " DESC");
  }
  if (!out.sortedInSql)
    out.orderBy.clear();
  // The row key breaks ties and gives a fixed order even without sort descriptors. Sorting by
  // name, then age descending, ends as name ASC, age DESC, t0.Z_PK.
  if (out.sortedInSql)
    out.orderBy += std::string(out.orderBy.empty() ? "" : ", ") + "t0.Z_PK";
  // Read after the sort keys are resolved, because they can add joins of their own.
  out.joins = tr.joins;
  out.params = std::move(tr.params);
  return out;
}

}  // namespace platform::coredata::detail
