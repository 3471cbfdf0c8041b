/*
 * Evaluates predicate trees against values and supplies the comparison rules that sorting can
 * share. Predicate::evaluate walks the tree; at a comparison it computes both expressions,
 * resolving key paths through valueForKeyPath, and hands the results to compareOne. That function
 * looks at the kinds of the two values and picks valuesEqual, compareValues or stringOperator.
 * Orderings and string operators on unsuitable kinds, like regular expressions that do not
 * compile, give false instead of an error.
 */
#include "platform/coredata/predicate.h"

#include <unicode/normalizer2.h>
#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <memory>
#include <optional>

#include "platform/coredata/detail/value_identity.h"

namespace platform::coredata {

// ---- key paths -------------------------------------------------------------------------

namespace {

bool isSelfWord(std::string_view s) {
  return s == "self" || s == "SELF";
}

// Collection operators of a key path. On something other than an array, @count is 0 and the rest
// are null; on an empty array @sum is also 0, while @avg, @min and @max have no answer and stay
// null.
Value aggregateOf(const Value& v, std::string_view op) {
  if (!v.isArray())
    return op == "@count" ? Value(0) : Value();
  const auto& a = v.asArray();
  if (op == "@count")
    return Value(static_cast<long long>(a.size()));
  if (a.empty())
    return op == "@sum" ? Value(0) : Value();
  if (op == "@sum" || op == "@avg") {
    double sum = 0;
    bool allInt = true;
    for (const auto& e : a) {
      sum += e.doubleValue();
      allInt = allInt && e.isInteger();
    }
    if (op == "@avg")
      return Value(sum / static_cast<double>(a.size()));
    // The sum is an integer if all elements are: 1, 2, 3 give 6, but 1 and 2.5 give 3.5.
    return allInt ? Value(static_cast<long long>(sum)) : Value(sum);
  }
  Value best;
  for (const auto& e : a) {
    if (e.isNull())
      continue;
    // The first non-null element gets a made-up winning result, as there is nothing to compare it
    // with. For @max over 3, null, 7: 3 becomes best, null is skipped, 7 against 3 gives 1 and
    // wins. Elements that cannot be ordered against best are passed over, and ties keep the
    // earlier one.
    auto c = best.isNull() ? std::optional<int>(op == "@max" ? 1 : -1) : compareValues(e, best);
    if (c && ((op == "@max" && *c > 0) || (op == "@min" && *c < 0)))
      best = e;
  }
  return best;
}

// Resolves one path component. Self words and @ operators are tested before the value's type, so
// an operator sees a whole array instead of being applied to its elements.
Value step(const Value& v, std::string_view key) {
  if (isSelfWord(key))
    return v;
  if (!key.empty() && key[0] == '@')
    return aggregateOf(v, key);
  switch (v.type()) {
    case Value::Type::Dictionary:
      return v[key];
    case Value::Type::Object: {
      auto o = v.asObject();
      if (auto* kvc = dynamic_cast<const KeyValueCoding*>(o.get()))
        return kvc->valueForKey(key);
      return {};
    }
    case Value::Type::Array: {
      // Looks the key up in each element and flattens array results by one level: elements whose
      // tags are [a, b] and [c] give [a, b, c]. Nulls are dropped, so a following @count counts
      // just the values found.
      platform::Array out;
      for (const auto& e : v.asArray()) {
        Value r = step(e, key);
        if (r.isArray()) {
          for (auto& x : r.asArray())
            out.push_back(x);
        } else if (!r.isNull()) {
          out.push_back(std::move(r));
        }
      }
      return Value(std::move(out));
    }
    default:
      return {};
  }
}

}  // namespace

Value valueForKeyPath(const Value& root, std::string_view keyPath) {
  Value cur = root;
  size_t start = 0;
  // For "a.b" the first pass takes "a" and moves start to 2, the second finds no dot, takes "b"
  // and stops. The <= lets an empty path, or the end of "a.", still perform one lookup with an
  // empty key.
  while (start <= keyPath.size()) {
    size_t dot = keyPath.find('.', start);
    std::string_view key =
        keyPath.substr(start, dot == std::string_view::npos ? keyPath.npos : dot - start);
    cur = step(cur, key);
    if (dot == std::string_view::npos)
      break;
    start = dot + 1;
  }
  return cur;
}

// ---- value comparison ------------------------------------------------------------------

bool valuesEqual(const Value& a, const Value& b) {
  if (a.isNumber() && b.isNumber()) {
    // One real operand is enough to compare as doubles, so 1 equals 1.0.
    if (a.isReal() || b.isReal())
      return a.doubleValue() == b.doubleValue();
    if (a.type() == Value::Type::UInt || b.type() == Value::Type::UInt) {
      return a.unsignedLongLongValue() == b.unsignedLongLongValue() &&
             (a.integerValue() < 0) == (b.integerValue() < 0);
    }
    return a.integerValue() == b.integerValue();
  }
  if (a.isObject() && b.isObject()) {
    if (a.asObject() == b.asObject())
      return true;
    std::string ia = detail::identityOf(a);
    // An empty identity must not match another empty one, or unrelated objects would count as
    // equal.
    return !ia.empty() && ia == detail::identityOf(b);
  }
  if (a.isDate() && b.isDate())
    return a.asDate() == b.asDate();
  if (a.type() != b.type())
    return false;
  return a == b;
}

std::optional<int> compareValues(const Value& a, const Value& b) {
  auto sign = [](const auto& x, const auto& y) { return x < y ? -1 : (y < x ? 1 : 0); };
  // Puts null first: null against 5 compares false with true and gives -1; two nulls give 0.
  if (a.isNull() || b.isNull())
    return sign(!a.isNull(), !b.isNull());
  if (a.isNumber() && b.isNumber()) {
    if (a.isReal() || b.isReal())
      return sign(a.doubleValue(), b.doubleValue());
    return sign(a.integerValue(), b.integerValue());
  }
  if (a.isString() && b.isString()) {
    int c = a.asString().compare(b.asString());
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  if (a.isDate() && b.isDate())
    return sign(a.asDate().secondsSince1970, b.asDate().secondsSince1970);
  if (a.isData() && b.isData())
    return sign(a.asData(), b.asData());
  // Values of mixed kinds have no order. Callers must handle this case; compareOne turns it into
  // false.
  return std::nullopt;
}

std::string foldString(const std::string& s, unsigned options) {
  if (!(options & (Predicate::kCaseInsensitive | Predicate::kDiacriticInsensitive)))
    return s;
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(s);
  UErrorCode status = U_ZERO_ERROR;
  if (options & Predicate::kDiacriticInsensitive) {
    // NFD splits an accented letter into its base letter and combining marks, and the loop keeps
    // all but the marks, so "é" becomes "e". If ICU reports an error, the text goes on unstripped.
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    if (U_SUCCESS(status)) {
      icu::UnicodeString d = nfd->normalize(u, status);
      if (U_SUCCESS(status)) {
        icu::UnicodeString stripped;
        for (int32_t i = 0; i < d.length();) {
          UChar32 c = d.char32At(i);
          if (u_charType(c) != U_NON_SPACING_MARK)
            stripped.append(c);
          // Characters beyond the basic plane take two UTF-16 units, so the step depends on the
          // character.
          i += U16_LENGTH(c);
        }
        u = stripped;
      }
    }
  }
  // Case folding can change the length ("ß" becomes "ss"), so both sides of a comparison need the
  // same folding.
  if (options & Predicate::kCaseInsensitive)
    u.foldCase();
  std::string out;
  u.toUTF8String(out);
  return out;
}

namespace {

// Greedy matching that, on a mismatch, goes back to the latest star and lets it swallow one more
// byte. With "abcbd" and "a*bd", the star first matches nothing, "b" fits but "c" is not "d"; the
// retries move mark to 2 and then 3, where "bd" fits. Earlier stars need no retry.
bool likeMatch(std::string_view s, std::string_view p) {
  // '*' any run, '?' one character (bytes; patterns from the app are ASCII).
  size_t si = 0, pi = 0, star = std::string_view::npos, mark = 0;
  while (si < s.size()) {
    if (pi < p.size() && (p[pi] == '?' || p[pi] == s[si])) {
      ++si;
      ++pi;
    } else if (pi < p.size() && p[pi] == '*') {
      star = pi++;
      mark = si;
    } else if (star != std::string_view::npos) {
      pi = star + 1;
      si = ++mark;
    } else {
      return false;
    }
  }
  // Stars left over at the end match the empty run.
  while (pi < p.size() && p[pi] == '*')
    ++pi;
  return pi == p.size();
}

}  // namespace

bool stringOperator(Predicate::Operator op,
                    unsigned options,
                    const std::string& lhs,
                    const std::string& rhs) {
  using Op = Predicate::Operator;
  // Handled before the general folding because folding a pattern would change its meaning, for
  // instance \S into \s. Case is left to the regex flag, and diacritics are stripped from the
  // subject alone.
  if (op == Op::Matches) {
    UErrorCode status = U_ZERO_ERROR;
    uint32_t flags = (options & Predicate::kCaseInsensitive) ? UREGEX_CASE_INSENSITIVE : 0;
    std::unique_ptr<icu::RegexPattern> pattern(
        icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(rhs), flags, status));
    if (U_FAILURE(status) || !pattern)
      return false;
    icu::UnicodeString subject =
        icu::UnicodeString::fromUTF8(foldString(lhs, options & Predicate::kDiacriticInsensitive));
    // The matcher refers to both the pattern and the subject, so these must outlive it; the
    // declaration order ensures that.
    std::unique_ptr<icu::RegexMatcher> m(pattern->matcher(subject, status));
    if (U_FAILURE(status) || !m)
      return false;
    // The whole subject has to match, not just a part of it.
    bool r = m->matches(status);
    return U_SUCCESS(status) && r;
  }
  std::string a = foldString(lhs, options);
  std::string b = foldString(rhs, options);
  switch (op) {
    case Op::Equal:
      return a == b;
    case Op::NotEqual:
      return a != b;
    case Op::Less:
      return a < b;
    case Op::LessOrEqual:
      return a <= b;
    case Op::Greater:
      return a > b;
    case Op::GreaterOrEqual:
      return a >= b;
    case Op::BeginsWith:
      return a.compare(0, b.size(), b) == 0 && a.size() >= b.size();
    case Op::EndsWith:
      // The size test comes first: with a longer suffix the unsigned subtraction would wrap and
      // compare would throw.
      return a.size() >= b.size() && a.compare(a.size() - b.size(), b.size(), b) == 0;
    case Op::Contains:
      return a.find(b) != std::string::npos;
    case Op::In:
      // Operands are reversed from Contains: the left string is sought inside the right one.
      return b.find(a) != std::string::npos;
    case Op::Like:
      return likeMatch(a, b);
    default:
      return false;
  }
}

// ---- evaluation ------------------------------------------------------------------------

Value Expression::evaluate(const Value& object) const {
  switch (kind_) {
    case Kind::Constant:
      return constant_;
    case Kind::KeyPath:
      return valueForKeyPath(object, keyPath_);
    case Kind::Self:
      return object;
    case Kind::Aggregate: {
      // Yields an ordinary array, the form In and Between expect on their right side.
      platform::Array a;
      for (const auto& e : elements_)
        a.push_back(e.evaluate(object));
      return Value(std::move(a));
    }
  }
  return {};
}

namespace {

bool compareOne(Predicate::Operator op, unsigned options, const Value& l, const Value& r) {
  using Op = Predicate::Operator;
  switch (op) {
    case Op::Equal:
    case Op::NotEqual: {
      // Options matter for string pairs only; other pairs, and strings without options, use plain
      // value equality.
      bool eq = (l.isString() && r.isString() && options)
                    ? stringOperator(Op::Equal, options, l.asString(), r.asString())
                    : valuesEqual(l, r);
      return op == Op::Equal ? eq : !eq;
    }
    case Op::Less:
    case Op::LessOrEqual:
    case Op::Greater:
    case Op::GreaterOrEqual: {
      // compareValues would rank null first, which suits sorting; in a predicate, null is neither
      // less nor greater than anything, and even <= between two nulls is false.
      if (l.isNull() || r.isNull())
        return false;
      if (l.isString() && r.isString())
        return stringOperator(op, options, l.asString(), r.asString());
      auto c = compareValues(l, r);
      if (!c)
        return false;
      if (op == Op::Less)
        return *c < 0;
      if (op == Op::LessOrEqual)
        return *c <= 0;
      if (op == Op::Greater)
        return *c > 0;
      return *c >= 0;
    }
    case Op::In: {
      if (r.isArray()) {
        for (const auto& e : r.asArray()) {
          if (compareOne(Op::Equal, options, l, e))
            return true;
        }
        return false;
      }
      if (r.isDictionary()) {
        // Membership in a dictionary tests its values, not its keys.
        for (const auto& [k, e] : r.asDictionary()) {
          if (compareOne(Op::Equal, options, l, e))
            return true;
        }
        return false;
      }
      if (l.isString() && r.isString())
        return stringOperator(op, options, l.asString(), r.asString());
      return false;
    }
    case Op::Contains:
      // An array containing a value is the same test as the value being in the array, so the
      // operands swap and options still apply.
      if (l.isArray())
        return compareOne(Op::In, options, r, l);
      if (l.isString() && r.isString())
        return stringOperator(op, options, l.asString(), r.asString());
      return false;
    case Op::BeginsWith:
    case Op::EndsWith:
    case Op::Like:
    case Op::Matches:
      if (l.isString() && r.isString())
        return stringOperator(op, options, l.asString(), r.asString());
      return false;
    case Op::Between: {
      if (!r.isArray() || r.asArray().size() != 2)
        return false;
      // Both bounds are inclusive: 5 lies between 1 and 5. A null value or bound fails through the
      // ordering rule above.
      return compareOne(Op::GreaterOrEqual, options, l, r.asArray()[0]) &&
             compareOne(Op::LessOrEqual, options, l, r.asArray()[1]);
    }
  }
  return false;
}

}  // namespace

bool evaluateComparison(Predicate::Operator op,
                        unsigned options,
                        const Value& lhs,
                        const Value& rhs) {
  return compareOne(op, options, lhs, rhs);
}

bool Predicate::evaluate(const Value& object) const {
  switch (kind()) {
    case Kind::True:
      return true;
    case Kind::False:
      return false;
    case Kind::And:
      // Stops at the first false child; Or likewise stops at the first true one.
      for (const auto& c : subpredicates()) {
        if (!c.evaluate(object))
          return false;
      }
      return true;
    case Kind::Or:
      for (const auto& c : subpredicates()) {
        if (c.evaluate(object))
          return true;
      }
      return false;
    case Kind::Not:
      return !subpredicates().front().evaluate(object);
    case Kind::Comparison: {
      Value l = lhs().evaluate(object);
      Value r = rhs().evaluate(object);
      if (modifier() == Modifier::Direct)
        return compareOne(op(), options(), l, r);
      // A left side that is no array, null included, is treated like an empty one: ALL holds and
      // ANY does not.
      if (!l.isArray())
        return modifier() == Modifier::All;
      // Just the left side is spread out; the right value is used whole for each element. For [1,
      // 5] > 3 the results are false and true, so ANY is true and ALL false.
      bool any = false, all = true;
      for (const auto& e : l.asArray()) {
        bool m = compareOne(op(), options(), e, r);
        any = any || m;
        all = all && m;
      }
      return modifier() == Modifier::Any ? any : all;
    }
  }
  return false;
}

}  // namespace platform::coredata
