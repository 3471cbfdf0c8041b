#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/coredata/detail/id_remap.h"
#include "platform/coredata/model.h"
#include "platform/coredata/predicate.h"

struct sqlite3;

namespace platform::coredata::detail {

// Registers the SQL functions that translated predicates call.
void registerPredicateFunctions(sqlite3* db);

// What a key path names in SQL: a column (through joins of to-one steps), the row itself, or
// nothing SQL can reach (to-many steps, aggregates, steps into a value).
struct Resolved {
  enum Kind { Column, Self, NotSql } kind = NotSql;
  std::string sql;
  const AttributeDescription* attribute = nullptr;
  const RelationshipDescription* toOne = nullptr;
};

// Turns predicates on one entity into SQL over its table (alias t0); values become bound
// parameters, never text.
class Translator {
 public:
  Translator(const EntityDescription& entity,
             const std::string* storeId,
             const IdMap* stored = nullptr)
      : entity_(entity), storeId_(storeId), stored_(stored) {}

  std::string joins;
  std::vector<Value> params;

  // Whether some entity of the hierarchy below e knows the key.
  static const EntityDescription* owner(const EntityDescription& e, const std::string& key);
  Result<Resolved> resolve(const std::string& path);
  // Row key of an object (or object ID) constant for the given entity; nullopt: matches none.
  std::optional<std::int64_t> keyOf(const Value& v, const EntityDescription& e);
  std::string param(Value v);
  // The SQL form of a value compared with a column: plain values pass, objects become keys.
  std::optional<std::string> operand(const Value& v, const Resolved& col);
  // SQL for a predicate, or nullopt when it must be evaluated in memory.
  Result<std::optional<std::string>> translate(const Predicate& p);

 private:
  Result<std::optional<Resolved>> side(const Expression& e);
  Result<std::optional<std::string>> comparison(const Predicate& p);

  const EntityDescription& entity_;
  const std::string* storeId_;
  const IdMap* stored_;
  std::map<std::string, std::string> aliases_;
};

}  // namespace platform::coredata::detail
