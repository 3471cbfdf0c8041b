/*
 * Renders predicate trees as text in the query syntax, for constants, key paths and whole
 * predicates. Predicate::format walks the tree recursively: compound nodes join the text of their
 * children, and a comparison formats its two expressions around the operator text. Expressions in
 * turn hand their constants to formatValue, which recurses through arrays. Objects without an
 * identity, raw data and dictionaries come out as descriptive placeholders instead of their
 * contents.
 */
#include "platform/coredata/predicate.h"

#include "platform/coredata/detail/value_identity.h"

namespace platform::coredata {

namespace {

// Backslash-escapes double quotes and backslashes so that neither can end or alter the literal:
// a"b becomes "a\"b". Other characters, newlines included, pass through unchanged.
std::string quote(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\')
      out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string formatValue(const Value& v) {
  switch (v.type()) {
    case Value::Type::Null:
      return "nil";
    case Value::Type::Bool:
      return v.boolValue() ? "YES" : "NO";
    case Value::Type::String:
      return quote(v.asString());
    case Value::Type::Date:
      return "CAST(" + formatDouble(v.asDate().timeIntervalSinceReferenceDate()) + ", \"NSDate\")";
    case Value::Type::Array: {
      std::string out = "{";
      for (size_t i = 0; i < v.asArray().size(); ++i) {
        if (i)
          out += ", ";
        out += formatValue(v.asArray()[i]);
      }
      return out + "}";
    }
    case Value::Type::Object: {
      // An empty identity means there is nothing to name the object by, so a generic placeholder
      // is printed.
      std::string id = detail::identityOf(v);
      return id.empty() ? "<object>" : id;
    }
    case Value::Type::Data:
      return "<data " + std::to_string(v.asData().size()) + " bytes>";
    case Value::Type::Dictionary:
      return "<dictionary>";
    // Numeric types land here and use their own string form, without quotes.
    default:
      return v.stringValue();
  }
}

}  // namespace

std::string Expression::format() const {
  switch (kind_) {
    case Kind::Constant:
      return formatValue(constant_);
    case Kind::KeyPath:
      return keyPath_;
    case Kind::Self:
      return "SELF";
    // Prints the same braces as a constant array, so the two kinds look alike in the text.
    case Kind::Aggregate: {
      std::string out = "{";
      for (size_t i = 0; i < elements_.size(); ++i) {
        if (i)
          out += ", ";
        out += elements_[i].format();
      }
      return out + "}";
    }
  }
  return {};
}

namespace {

const char* opText(Predicate::Operator op) {
  using Op = Predicate::Operator;
  switch (op) {
    case Op::Equal:
      return "==";
    case Op::NotEqual:
      return "!=";
    case Op::Less:
      return "<";
    case Op::LessOrEqual:
      return "<=";
    case Op::Greater:
      return ">";
    case Op::GreaterOrEqual:
      return ">=";
    case Op::In:
      return "IN";
    case Op::Contains:
      return "CONTAINS";
    case Op::BeginsWith:
      return "BEGINSWITH";
    case Op::EndsWith:
      return "ENDSWITH";
    case Op::Like:
      return "LIKE";
    case Op::Matches:
      return "MATCHES";
    case Op::Between:
      return "BETWEEN";
  }
  return "?";
}

}  // namespace

std::string Predicate::format() const {
  switch (kind()) {
    case Kind::True:
      return "TRUEPREDICATE";
    case Kind::False:
      return "FALSEPREDICATE";
    case Kind::Not:
      return "NOT " + subpredicates().front().format();
    case Kind::And:
    case Kind::Or: {
      std::string out;
      for (size_t i = 0; i < subpredicates().size(); ++i) {
        if (i)
          out += kind() == Kind::And ? " AND " : " OR ";
        const auto& c = subpredicates()[i];
        // Only a nested AND or OR is wrapped, which keeps the grouping visible: an AND over (a ==
        // 1 OR b == 2) and c == 3 prints as (a == 1 OR b == 2) AND c == 3.
        bool paren = c.kind() == Kind::And || c.kind() == Kind::Or;
        out += paren ? "(" + c.format() + ")" : c.format();
      }
      return out;
    }
    case Kind::Comparison: {
      std::string out;
      if (modifier() == Modifier::Any)
        out = "ANY ";
      if (modifier() == Modifier::All)
        out = "ALL ";
      out += lhs().format() + " " + opText(op());
      // Flags follow the operator without a space, as in name CONTAINS[cd] "x"; with no flags set
      // the brackets are left out.
      if (options()) {
        out += "[";
        if (options() & kCaseInsensitive)
          out += "c";
        if (options() & kDiacriticInsensitive)
          out += "d";
        out += "]";
      }
      return out + " " + rhs().format();
    }
  }
  return {};
}

}  // namespace platform::coredata
