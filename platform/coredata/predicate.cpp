#include "platform/coredata/predicate.h"

#include <unicode/normalizer2.h>
#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/coredata/model.h"

namespace platform::coredata {

struct Predicate::Node {
  Kind kind = Kind::True;
  Operator op = Operator::Equal;
  unsigned options = 0;
  Modifier modifier = Modifier::Direct;
  Expression lhs;
  Expression rhs;
  std::vector<Predicate> children;
};

// ---- key paths -------------------------------------------------------------------------

namespace {

bool isSelfWord(std::string_view s) {
  return s == "self" || s == "SELF";
}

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
    return allInt ? Value(static_cast<long long>(sum)) : Value(sum);
  }
  Value best;
  for (const auto& e : a) {
    if (e.isNull())
      continue;
    auto c = best.isNull() ? std::optional<int>(op == "@max" ? 1 : -1) : compareValues(e, best);
    if (c && ((op == "@max" && *c > 0) || (op == "@min" && *c < 0)))
      best = e;
  }
  return best;
}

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

namespace {

std::string identityOf(const Value& v) {
  auto o = v.asObject();
  if (auto* kvc = dynamic_cast<const KeyValueCoding*>(o.get()))
    return kvc->identityKey();
  return {};
}

}  // namespace

bool valuesEqual(const Value& a, const Value& b) {
  if (a.isNumber() && b.isNumber()) {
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
    std::string ia = identityOf(a);
    return !ia.empty() && ia == identityOf(b);
  }
  if (a.isDate() && b.isDate())
    return a.asDate() == b.asDate();
  if (a.type() != b.type())
    return false;
  return a == b;
}

std::optional<int> compareValues(const Value& a, const Value& b) {
  auto sign = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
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
  return std::nullopt;
}

std::string foldString(const std::string& s, unsigned options) {
  if (!(options & (Predicate::kCaseInsensitive | Predicate::kDiacriticInsensitive)))
    return s;
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(s);
  UErrorCode status = U_ZERO_ERROR;
  if (options & Predicate::kDiacriticInsensitive) {
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    if (U_SUCCESS(status)) {
      icu::UnicodeString d = nfd->normalize(u, status);
      if (U_SUCCESS(status)) {
        icu::UnicodeString stripped;
        for (int32_t i = 0; i < d.length();) {
          UChar32 c = d.char32At(i);
          if (u_charType(c) != U_NON_SPACING_MARK)
            stripped.append(c);
          i += U16_LENGTH(c);
        }
        u = stripped;
      }
    }
  }
  if (options & Predicate::kCaseInsensitive)
    u.foldCase();
  std::string out;
  u.toUTF8String(out);
  return out;
}

namespace {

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
  if (op == Op::Matches) {
    UErrorCode status = U_ZERO_ERROR;
    uint32_t flags = (options & Predicate::kCaseInsensitive) ? UREGEX_CASE_INSENSITIVE : 0;
    std::unique_ptr<icu::RegexPattern> pattern(
        icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(rhs), flags, status));
    if (U_FAILURE(status) || !pattern)
      return false;
    icu::UnicodeString subject =
        icu::UnicodeString::fromUTF8(foldString(lhs, options & Predicate::kDiacriticInsensitive));
    std::unique_ptr<icu::RegexMatcher> m(pattern->matcher(subject, status));
    if (U_FAILURE(status) || !m)
      return false;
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
      return a.size() >= b.size() && a.compare(a.size() - b.size(), b.size(), b) == 0;
    case Op::Contains:
      return a.find(b) != std::string::npos;
    case Op::In:
      return b.find(a) != std::string::npos;
    case Op::Like:
      return likeMatch(a, b);
    default:
      return false;
  }
}

// ---- expressions -----------------------------------------------------------------------

Expression Expression::constant(Value v) {
  Expression e;
  e.kind_ = Kind::Constant;
  e.constant_ = std::move(v);
  return e;
}

Expression Expression::keyPath(std::string path) {
  Expression e;
  e.kind_ = Kind::KeyPath;
  e.keyPath_ = std::move(path);
  return e;
}

Expression Expression::self() {
  Expression e;
  e.kind_ = Kind::Self;
  return e;
}

Expression Expression::aggregate(std::vector<Expression> elements) {
  Expression e;
  e.kind_ = Kind::Aggregate;
  e.elements_ = std::move(elements);
  return e;
}

Value Expression::evaluate(const Value& object) const {
  switch (kind_) {
    case Kind::Constant:
      return constant_;
    case Kind::KeyPath:
      return valueForKeyPath(object, keyPath_);
    case Kind::Self:
      return object;
    case Kind::Aggregate: {
      platform::Array a;
      for (const auto& e : elements_)
        a.push_back(e.evaluate(object));
      return Value(std::move(a));
    }
  }
  return {};
}

namespace {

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
      std::string id = identityOf(v);
      return id.empty() ? "<object>" : id;
    }
    case Value::Type::Data:
      return "<data " + std::to_string(v.asData().size()) + " bytes>";
    case Value::Type::Dictionary:
      return "<dictionary>";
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

// ---- predicate -------------------------------------------------------------------------

Predicate::Predicate() : node_(std::make_shared<Node>()) {}

Predicate Predicate::truePredicate() {
  return Predicate();
}

Predicate Predicate::falsePredicate() {
  auto n = std::make_shared<Node>();
  n->kind = Kind::False;
  return Predicate(n);
}

Predicate Predicate::comparison(Expression lhs,
                                Operator op,
                                Expression rhs,
                                unsigned options,
                                Modifier modifier) {
  auto n = std::make_shared<Node>();
  n->kind = Kind::Comparison;
  n->op = op;
  n->options = options;
  n->modifier = modifier;
  n->lhs = std::move(lhs);
  n->rhs = std::move(rhs);
  return Predicate(n);
}

Predicate Predicate::andPredicate(std::vector<Predicate> subpredicates) {
  auto n = std::make_shared<Node>();
  n->kind = Kind::And;
  n->children = std::move(subpredicates);
  return Predicate(n);
}

Predicate Predicate::orPredicate(std::vector<Predicate> subpredicates) {
  auto n = std::make_shared<Node>();
  n->kind = Kind::Or;
  n->children = std::move(subpredicates);
  return Predicate(n);
}

Predicate Predicate::notPredicate(Predicate p) {
  auto n = std::make_shared<Node>();
  n->kind = Kind::Not;
  n->children.push_back(std::move(p));
  return Predicate(n);
}

Predicate::Kind Predicate::kind() const {
  return node_->kind;
}
Predicate::Operator Predicate::op() const {
  return node_->op;
}
unsigned Predicate::options() const {
  return node_->options;
}
Predicate::Modifier Predicate::modifier() const {
  return node_->modifier;
}
const Expression& Predicate::lhs() const {
  return node_->lhs;
}
const Expression& Predicate::rhs() const {
  return node_->rhs;
}
const std::vector<Predicate>& Predicate::subpredicates() const {
  return node_->children;
}

namespace {

bool compareOne(Predicate::Operator op, unsigned options, const Value& l, const Value& r) {
  using Op = Predicate::Operator;
  switch (op) {
    case Op::Equal:
    case Op::NotEqual: {
      bool eq = (l.isString() && r.isString() && options)
                    ? stringOperator(Op::Equal, options, l.asString(), r.asString())
                    : valuesEqual(l, r);
      return op == Op::Equal ? eq : !eq;
    }
    case Op::Less:
    case Op::LessOrEqual:
    case Op::Greater:
    case Op::GreaterOrEqual: {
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
  switch (node_->kind) {
    case Kind::True:
      return true;
    case Kind::False:
      return false;
    case Kind::And:
      for (const auto& c : node_->children) {
        if (!c.evaluate(object))
          return false;
      }
      return true;
    case Kind::Or:
      for (const auto& c : node_->children) {
        if (c.evaluate(object))
          return true;
      }
      return false;
    case Kind::Not:
      return !node_->children.front().evaluate(object);
    case Kind::Comparison: {
      Value l = node_->lhs.evaluate(object);
      Value r = node_->rhs.evaluate(object);
      if (node_->modifier == Modifier::Direct)
        return compareOne(node_->op, node_->options, l, r);
      if (!l.isArray())
        return node_->modifier == Modifier::All;
      bool any = false, all = true;
      for (const auto& e : l.asArray()) {
        bool m = compareOne(node_->op, node_->options, e, r);
        any = any || m;
        all = all && m;
      }
      return node_->modifier == Modifier::Any ? any : all;
    }
  }
  return false;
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
  switch (node_->kind) {
    case Kind::True:
      return "TRUEPREDICATE";
    case Kind::False:
      return "FALSEPREDICATE";
    case Kind::Not:
      return "NOT " + node_->children.front().format();
    case Kind::And:
    case Kind::Or: {
      std::string out;
      for (size_t i = 0; i < node_->children.size(); ++i) {
        if (i)
          out += node_->kind == Kind::And ? " AND " : " OR ";
        const auto& c = node_->children[i];
        bool paren = c.kind() == Kind::And || c.kind() == Kind::Or;
        out += paren ? "(" + c.format() + ")" : c.format();
      }
      return out;
    }
    case Kind::Comparison: {
      std::string out;
      if (node_->modifier == Modifier::Any)
        out = "ANY ";
      if (node_->modifier == Modifier::All)
        out = "ALL ";
      out += node_->lhs.format() + " " + opText(node_->op);
      if (node_->options) {
        out += "[";
        if (node_->options & kCaseInsensitive)
          out += "c";
        if (node_->options & kDiacriticInsensitive)
          out += "d";
        out += "]";
      }
      return out + " " + node_->rhs.format();
    }
  }
  return {};
}

namespace {

Expression mapExpression(const Expression& e,
                         const std::function<std::string(const std::string&)>& fn) {
  switch (e.kind()) {
    case Expression::Kind::KeyPath:
      return Expression::keyPath(fn(e.keyPathString()));
    case Expression::Kind::Aggregate: {
      std::vector<Expression> els;
      for (const auto& x : e.elements())
        els.push_back(mapExpression(x, fn));
      return Expression::aggregate(std::move(els));
    }
    default:
      return e;
  }
}

void visitExpression(const Expression& e, const std::function<void(const std::string&)>& fn) {
  if (e.kind() == Expression::Kind::KeyPath)
    fn(e.keyPathString());
  for (const auto& x : e.elements())
    visitExpression(x, fn);
}

}  // namespace

Predicate Predicate::mapKeyPaths(const std::function<std::string(const std::string&)>& fn) const {
  auto n = std::make_shared<Node>(*node_);
  n->lhs = mapExpression(node_->lhs, fn);
  n->rhs = mapExpression(node_->rhs, fn);
  for (auto& c : n->children)
    c = c.mapKeyPaths(fn);
  return Predicate(n);
}

void Predicate::visitKeyPaths(const std::function<void(const std::string&)>& fn) const {
  if (node_->kind == Kind::Comparison) {
    visitExpression(node_->lhs, fn);
    visitExpression(node_->rhs, fn);
  }
  for (const auto& c : node_->children)
    c.visitKeyPaths(fn);
}

// ---- parser ----------------------------------------------------------------------------

namespace {

struct Token {
  enum Type { End, Ident, Number, String, Op, Arg, LParen, RParen, LBrace, RBrace, Comma, Options };
  Type type = End;
  std::string text;
  Value value;
  size_t pos = 0;
};

class Parser {
 public:
  Parser(std::string_view s, const std::vector<Value>& args) : s_(s), args_(args) {}

  Result<Predicate> run() {
    if (!next())
      return error_;
    auto p = parseOr();
    if (!p)
      return p;
    if (tok_.type != Token::End)
      return fail("unexpected '" + tok_.text + "'");
    return p;
  }

 private:
  Error fail(const std::string& what) {
    return coreDataError(kPredicateParseError,
                         "Unable to parse the format string \"" + std::string(s_) + "\": " + what);
  }

  bool lex() {
    while (i_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[i_])))
      ++i_;
    tok_ = Token();
    tok_.pos = i_;
    if (i_ >= s_.size())
      return true;
    char c = s_[i_];
    auto two = [&](const char* t) { return s_.compare(i_, 2, t) == 0; };
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '@' || c == '$') {
      size_t b = i_;
      while (i_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[i_])) || s_[i_] == '_' ||
                                s_[i_] == '.' || s_[i_] == '@' || s_[i_] == '$')) {
        ++i_;
      }
      tok_.type = Token::Ident;
      tok_.text = std::string(s_.substr(b, i_ - b));
      return true;
    }
    if (std::isdigit(static_cast<unsigned char>(c)) ||
        (c == '.' && i_ + 1 < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_ + 1])))) {
      size_t b = i_;
      bool real = false;
      while (i_ < s_.size() &&
             (std::isdigit(static_cast<unsigned char>(s_[i_])) || s_[i_] == '.' || s_[i_] == 'e' ||
              s_[i_] == 'E' ||
              ((s_[i_] == '-' || s_[i_] == '+') && (s_[i_ - 1] == 'e' || s_[i_ - 1] == 'E')))) {
        real = real || s_[i_] == '.' || s_[i_] == 'e' || s_[i_] == 'E';
        ++i_;
      }
      tok_.type = Token::Number;
      tok_.text = std::string(s_.substr(b, i_ - b));
      tok_.value =
          real ? Value(parseLeadingDouble(tok_.text)) : Value(parseLeadingInteger(tok_.text));
      return true;
    }
    if (c == '"' || c == '\'') {
      std::string out;
      ++i_;
      while (i_ < s_.size() && s_[i_] != c) {
        if (s_[i_] == '\\' && i_ + 1 < s_.size()) {
          char e = s_[++i_];
          out += e == 'n' ? '\n' : e == 't' ? '\t' : e;
        } else {
          out += s_[i_];
        }
        ++i_;
      }
      if (i_ >= s_.size()) {
        error_ = fail("unterminated string");
        return false;
      }
      ++i_;
      tok_.type = Token::String;
      tok_.value = Value(out);
      tok_.text = out;
      return true;
    }
    if (c == '%') {
      return lexArgument();
    }
    if (c == '[') {
      size_t e = s_.find(']', i_);
      if (e == std::string_view::npos) {
        error_ = fail("unterminated options");
        return false;
      }
      tok_.type = Token::Options;
      tok_.text = std::string(s_.substr(i_ + 1, e - i_ - 1));
      i_ = e + 1;
      return true;
    }
    const char* ops2[] = {"==", "!=", "<>", "<=", ">=", "=<", "=>", "&&", "||"};
    for (const char* o : ops2) {
      if (two(o)) {
        tok_.type = Token::Op;
        tok_.text = o;
        i_ += 2;
        return true;
      }
    }
    ++i_;
    tok_.text = std::string(1, c);
    switch (c) {
      case '(':
        tok_.type = Token::LParen;
        return true;
      case ')':
        tok_.type = Token::RParen;
        return true;
      case '{':
        tok_.type = Token::LBrace;
        return true;
      case '}':
        tok_.type = Token::RBrace;
        return true;
      case ',':
        tok_.type = Token::Comma;
        return true;
      case '=':
      case '<':
      case '>':
      case '!':
      case '-':
        tok_.type = Token::Op;
        return true;
      default:
        error_ = fail(std::string("unexpected character '") + c + "'");
        return false;
    }
  }

  bool lexArgument() {
    size_t b = i_++;
    std::string lengthModifier;
    while (i_ < s_.size() && std::string_view("lhqzjt").find(s_[i_]) != std::string_view::npos) {
      lengthModifier += s_[i_++];
    }
    if (i_ >= s_.size()) {
      error_ = fail("incomplete format specifier");
      return false;
    }
    char conv = s_[i_++];
    tok_.text = std::string(s_.substr(b, i_ - b));
    if (conv == '%') {
      error_ = fail("'%%' is not a value");
      return false;
    }
    if (next_ >= args_.size()) {
      error_ = fail("too few arguments for " + tok_.text);
      return false;
    }
    const Value& a = args_[next_++];
    tok_.type = Token::Arg;
    switch (conv) {
      case '@':
        tok_.value = a;
        break;
      case 'K':
        if (!a.isString() || a.asString().empty()) {
          error_ = fail("%K needs a key path string");
          return false;
        }
        tok_.type = Token::Ident;
        tok_.text = a.asString();
        for (char ch : tok_.text) {
          if (!(std::isalnum(static_cast<unsigned char>(ch)) || ch == '_' || ch == '.' ||
                ch == '@')) {
            error_ = fail("%K argument is not a key path");
            return false;
          }
        }
        keyArg_ = true;
        break;
      case 'd':
      case 'i':
      case 'D':
      case 'c':
        tok_.value = Value(static_cast<long long>(a.integerValue()));
        break;
      case 'u':
      case 'U':
      case 'x':
      case 'X':
      case 'o':
        tok_.value = Value(static_cast<unsigned long long>(a.unsignedLongLongValue()));
        break;
      case 'f':
      case 'g':
      case 'e':
      case 'F':
      case 'G':
      case 'E':
        tok_.value = Value(a.doubleValue());
        break;
      case 's':
        tok_.value = Value(a.stringValue());
        break;
      default:
        error_ = fail("unsupported format specifier " + tok_.text);
        return false;
    }
    return true;
  }

  bool next() {
    keyArg_ = false;
    return lex();
  }

  static std::string upper(const std::string& s) {
    std::string u = s;
    for (auto& ch : u)
      ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return u;
  }
  bool isWord(const char* w) const {
    return tok_.type == Token::Ident && !keyArg_ && upper(tok_.text) == w;
  }

  Result<Predicate> parseOr() {
    auto first = parseAnd();
    if (!first)
      return first;
    std::vector<Predicate> parts{*first};
    while (isWord("OR") || (tok_.type == Token::Op && tok_.text == "||")) {
      if (!next())
        return error_;
      auto p = parseAnd();
      if (!p)
        return p;
      parts.push_back(*p);
    }
    return parts.size() == 1 ? parts[0] : Predicate::orPredicate(std::move(parts));
  }

  Result<Predicate> parseAnd() {
    auto first = parseNot();
    if (!first)
      return first;
    std::vector<Predicate> parts{*first};
    while (isWord("AND") || (tok_.type == Token::Op && tok_.text == "&&")) {
      if (!next())
        return error_;
      auto p = parseNot();
      if (!p)
        return p;
      parts.push_back(*p);
    }
    return parts.size() == 1 ? parts[0] : Predicate::andPredicate(std::move(parts));
  }

  Result<Predicate> parseNot() {
    if (isWord("NOT") || (tok_.type == Token::Op && tok_.text == "!")) {
      if (!next())
        return error_;
      auto p = parseNot();
      if (!p)
        return p;
      return Predicate::notPredicate(*p);
    }
    return parsePrimary();
  }

  Result<Predicate> parsePrimary() {
    if (tok_.type == Token::LParen) {
      if (!next())
        return error_;
      auto p = parseOr();
      if (!p)
        return p;
      if (tok_.type != Token::RParen)
        return fail("missing ')'");
      if (!next())
        return error_;
      return p;
    }
    if (isWord("TRUEPREDICATE")) {
      if (!next())
        return error_;
      return Predicate::truePredicate();
    }
    if (isWord("FALSEPREDICATE")) {
      if (!next())
        return error_;
      return Predicate::falsePredicate();
    }
    Predicate::Modifier mod = Predicate::Modifier::Direct;
    if (isWord("ANY") || isWord("SOME"))
      mod = Predicate::Modifier::Any;
    if (isWord("ALL"))
      mod = Predicate::Modifier::All;
    if (mod != Predicate::Modifier::Direct && !next())
      return error_;
    auto lhs = parseExpression();
    if (!lhs)
      return lhs.error();
    Predicate::Operator op;
    bool negate = false;
    if (tok_.type == Token::Op) {
      const std::string& t = tok_.text;
      if (t == "==" || t == "=")
        op = Predicate::Operator::Equal;
      else if (t == "!=" || t == "<>")
        op = Predicate::Operator::NotEqual;
      else if (t == "<")
        op = Predicate::Operator::Less;
      else if (t == "<=" || t == "=<")
        op = Predicate::Operator::LessOrEqual;
      else if (t == ">")
        op = Predicate::Operator::Greater;
      else if (t == ">=" || t == "=>")
        op = Predicate::Operator::GreaterOrEqual;
      else
        return fail("unexpected operator '" + t + "'");
    } else if (isWord("IN"))
      op = Predicate::Operator::In;
    else if (isWord("CONTAINS"))
      op = Predicate::Operator::Contains;
    else if (isWord("BEGINSWITH"))
      op = Predicate::Operator::BeginsWith;
    else if (isWord("ENDSWITH"))
      op = Predicate::Operator::EndsWith;
    else if (isWord("LIKE"))
      op = Predicate::Operator::Like;
    else if (isWord("MATCHES"))
      op = Predicate::Operator::Matches;
    else if (isWord("BETWEEN"))
      op = Predicate::Operator::Between;
    else
      return fail(tok_.type == Token::End ? "missing operator"
                                          : "expected an operator at '" + tok_.text + "'");
    if (!next())
      return error_;
    unsigned options = 0;
    if (tok_.type == Token::Options) {
      for (char ch : tok_.text) {
        if (ch == 'c' || ch == 'C')
          options |= Predicate::kCaseInsensitive;
        else if (ch == 'd' || ch == 'D')
          options |= Predicate::kDiacriticInsensitive;
        else if (ch == 'n' || ch == 'l')
          continue;
        else
          return fail("unknown option '" + std::string(1, ch) + "'");
      }
      if (!next())
        return error_;
    }
    auto rhs = parseExpression();
    if (!rhs)
      return rhs.error();
    Predicate p = Predicate::comparison(std::move(*lhs), op, std::move(*rhs), options, mod);
    return negate ? Predicate::notPredicate(p) : p;
  }

  Result<Expression> parseExpression() {
    Token t = tok_;
    bool key = keyArg_;
    switch (t.type) {
      case Token::Arg:
      case Token::Number:
      case Token::String:
        if (!next())
          return error_;
        return Expression::constant(t.value);
      case Token::Op:
        if (t.text == "-") {
          if (!next())
            return error_;
          if (tok_.type != Token::Number)
            return fail("expected a number after '-'");
          Value v = tok_.value.isReal() ? Value(-tok_.value.doubleValue())
                                        : Value(-tok_.value.integerValue());
          if (!next())
            return error_;
          return Expression::constant(v);
        }
        return fail("expected a value at '" + t.text + "'");
      case Token::LBrace: {
        if (!next())
          return error_;
        std::vector<Expression> els;
        while (tok_.type != Token::RBrace) {
          auto e = parseExpression();
          if (!e)
            return e;
          els.push_back(std::move(*e));
          if (tok_.type == Token::Comma) {
            if (!next())
              return error_;
          } else if (tok_.type != Token::RBrace) {
            return fail("expected ',' or '}'");
          }
        }
        if (!next())
          return error_;
        bool allConst = std::all_of(els.begin(), els.end(), [](const Expression& e) {
          return e.kind() == Expression::Kind::Constant;
        });
        if (allConst) {
          platform::Array a;
          for (auto& e : els)
            a.push_back(e.constantValue());
          return Expression::constant(Value(std::move(a)));
        }
        return Expression::aggregate(std::move(els));
      }
      case Token::Ident: {
        if (!next())
          return error_;
        if (!key) {
          std::string u = upper(t.text);
          if (u == "NIL" || u == "NULL")
            return Expression::constant(Value());
          if (u == "YES" || u == "TRUE")
            return Expression::constant(Value(true));
          if (u == "NO" || u == "FALSE")
            return Expression::constant(Value(false));
          if (u == "SELF")
            return Expression::self();
        }
        std::string path = t.text;
        if (path.front() == '.' || path.back() == '.' || path.find("..") != std::string::npos) {
          return fail("malformed key path '" + path + "'");
        }
        // "self.a.b" is the key path "a.b".
        while (path.size() > 5 && upper(path.substr(0, 5)) == "SELF.")
          path = path.substr(5);
        return Expression::keyPath(path);
      }
      case Token::End:
        return fail("missing value");
      default:
        return fail("expected a value at '" + t.text + "'");
    }
  }

  std::string_view s_;
  const std::vector<Value>& args_;
  size_t i_ = 0;
  size_t next_ = 0;
  Token tok_;
  bool keyArg_ = false;
  Error error_;
};

}  // namespace

Result<Predicate> Predicate::parse(std::string_view format, const std::vector<Value>& args) {
  return Parser(format, args).run();
}

}  // namespace platform::coredata
