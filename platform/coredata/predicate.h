#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/error.h"
#include "platform/foundation/value.h"

namespace platform::coredata {

// Objects that answer key-value lookups for predicates and sort keys (managed objects do).
class KeyValueCoding {
 public:
  virtual ~KeyValueCoding() = default;
  virtual Value valueForKey(std::string_view key) const = 0;
  // Identity that survives crossing contexts (a managed object's ID URI); empty means the
  // object is only equal to itself.
  virtual std::string identityKey() const { return {}; }
};

// The value at a dotted key path of a value: dictionaries by key, KeyValueCoding objects by
// their answer, arrays element-wise; "self"/"SELF" is the value itself.
Value valueForKeyPath(const Value& root, std::string_view keyPath);

// One side of a comparison.
class Expression {
 public:
  enum class Kind { Constant, KeyPath, Self, Aggregate };

  static Expression constant(Value v);
  static Expression keyPath(std::string path);
  static Expression self();
  static Expression aggregate(std::vector<Expression> elements);

  Kind kind() const { return kind_; }
  const Value& constantValue() const { return constant_; }
  const std::string& keyPathString() const { return keyPath_; }
  const std::vector<Expression>& elements() const { return elements_; }

  Value evaluate(const Value& object) const;
  std::string format() const;

 private:
  Kind kind_ = Kind::Constant;
  Value constant_;
  std::string keyPath_;
  std::vector<Expression> elements_;
};

// A parsed predicate tree. Build one with parse() from the format strings of the app
// ("name BEGINSWITH[cd] %@"), with the %-arguments given as Values; arguments always stay data.
class Predicate {
 public:
  enum class Kind { True, False, Comparison, And, Or, Not };
  enum class Operator {
    Equal,
    NotEqual,
    Less,
    LessOrEqual,
    Greater,
    GreaterOrEqual,
    In,
    Contains,
    BeginsWith,
    EndsWith,
    Like,
    Matches,
    Between
  };
  enum class Modifier { Direct, Any, All };
  enum Options : unsigned { kNone = 0, kCaseInsensitive = 1, kDiacriticInsensitive = 2 };

  Predicate();  // TRUEPREDICATE
  static Result<Predicate> parse(std::string_view format, const std::vector<Value>& args = {});
  static Predicate truePredicate();
  static Predicate falsePredicate();
  static Predicate comparison(Expression lhs,
                              Operator op,
                              Expression rhs,
                              unsigned options = 0,
                              Modifier modifier = Modifier::Direct);
  static Predicate andPredicate(std::vector<Predicate> subpredicates);
  static Predicate orPredicate(std::vector<Predicate> subpredicates);
  static Predicate notPredicate(Predicate p);

  Kind kind() const;
  Operator op() const;
  unsigned options() const;
  Modifier modifier() const;
  const Expression& lhs() const;
  const Expression& rhs() const;
  const std::vector<Predicate>& subpredicates() const;

  bool evaluate(const Value& object) const;
  // Canonical text ("a == \"x\" AND b > 3"), for logs and debugging.
  std::string format() const;

  // A copy whose key paths are replaced by what fn returns for each of them.
  Predicate mapKeyPaths(const std::function<std::string(const std::string&)>& fn) const;
  // Calls fn for every key path in the tree.
  void visitKeyPaths(const std::function<void(const std::string&)>& fn) const;

 private:
  struct Node;
  explicit Predicate(std::shared_ptr<const Node> node) : node_(std::move(node)) {}
  std::shared_ptr<const Node> node_;
};

// Comparison helpers shared by predicates and sorting.
// Three-way order of two values (numbers numerically, strings bytewise, dates by time, null
// first); nullopt when the kinds cannot be ordered.
std::optional<int> compareValues(const Value& a, const Value& b);
// Equality with predicate semantics (numbers by value, objects by identity or ID).
bool valuesEqual(const Value& a, const Value& b);
// One comparison with predicate semantics (what a comparison node does with its two values).
bool evaluateComparison(Predicate::Operator op,
                        unsigned options,
                        const Value& lhs,
                        const Value& rhs);
// String operators with [c]/[d] options.
bool stringOperator(Predicate::Operator op,
                    unsigned options,
                    const std::string& lhs,
                    const std::string& rhs);
// Case and diacritic folding used by [c] and [d].
std::string foldString(const std::string& s, unsigned options);

}  // namespace platform::coredata
