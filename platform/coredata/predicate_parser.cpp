/*
 * Turns a format string and its argument list into a Predicate tree by recursive descent. The
 * lexer cuts one token at a time into tok_, drawing values for % specifiers from the arguments in
 * order, and the parse methods decide by looking at that single token. Each parse method expects
 * tok_ to hold the first token of its construct and, on success, leaves it on the token that
 * follows. OR binds loosest, then AND, then NOT, then comparisons and parenthesised groups. A
 * lexing failure is stored in error_ and signalled by false, while a grammar failure is returned
 * directly.
 */
#include "platform/coredata/predicate.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/coredata/model.h"

namespace platform::coredata {

// ---- parser ----------------------------------------------------------------------------

namespace {

// Text holds the spelling used for matching and error messages; value is filled for numbers,
// strings and non-key arguments. pos is the offset where the token starts, after any whitespace.
struct Token {
  enum Type { End, Ident, Number, String, Op, Arg, LParen, RParen, LBrace, RBrace, Comma, Options };
  Type type = End;
  std::string text;
  Value value;
  size_t pos = 0;
};

// Single use: the read position and argument index only move forward and are not reset, so a
// second run would start where the first stopped. The text and the arguments are referenced, not
// copied, and must outlive the parser.
class Parser {
 public:
  Parser(std::string_view s, const std::vector<Value>& args) : s_(s), args_(args) {}

  Result<Predicate> run() {
    // Loads the first token, which parseOr needs in place before it starts.
    if (!next())
      return error_;
    auto p = parseOr();
    if (!p)
      return p;
    // A complete predicate must use up the whole text. In "a == 1)" the comparison parses, but the
    // leftover ')' is an error.
    if (tok_.type != Token::End)
      return fail("unexpected '" + tok_.text + "'");
    return p;
  }

 private:
  Error fail(const std::string& what) {
    return coreDataError(kPredicateParseError,
                         "Unable to parse the format string \"" + std::string(s_) + "\": " + what);
  }

  // Reads one token at i_ and moves past it. Reaching the end of the text is a success that leaves
  // the default End token; false means error_ has been set.
  bool lex() {
    while (i_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[i_])))
      ++i_;
    tok_ = Token();
    tok_.pos = i_;
    if (i_ >= s_.size())
      return true;
    char c = s_[i_];
    // Near the end of the text compare sees only the characters that remain, so a lone last
    // character cannot match a two-character operator.
    auto two = [&](const char* t) { return s_.compare(i_, 2, t) == 0; };
    // Dots are taken inside a word but not at its start, so "address.city" is one identifier
    // token. Keywords are lexed the same way and told apart later by isWord.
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
      // A sign belongs to the number only straight after an exponent letter: "1e-5" is one token,
      // while "1-5" stops after the 1. The look back at i_ - 1 stays in range because the first
      // character is already known to be a digit or a dot.
      while (i_ < s_.size() &&
             (std::isdigit(static_cast<unsigned char>(s_[i_])) || s_[i_] == '.' || s_[i_] == 'e' ||
              s_[i_] == 'E' ||
              ((s_[i_] == '-' || s_[i_] == '+') && (s_[i_ - 1] == 'e' || s_[i_ - 1] == 'E')))) {
        real = real || s_[i_] == '.' || s_[i_] == 'e' || s_[i_] == 'E';
        ++i_;
      }
      tok_.type = Token::Number;
      tok_.text = std::string(s_.substr(b, i_ - b));
      // A dot or an exponent makes the value a double, so 3 is an integer and 3.0 is real.
      tok_.value =
          real ? Value(parseLeadingDouble(tok_.text)) : Value(parseLeadingInteger(tok_.text));
      return true;
    }
    // Either quote character opens a string and only the same one closes it, so the other may
    // appear inside unescaped.
    if (c == '"' || c == '\'') {
      std::string out;
      ++i_;
      while (i_ < s_.size() && s_[i_] != c) {
        if (s_[i_] == '\\' && i_ + 1 < s_.size()) {
          // Skips the backslash and takes the next character literally, except for \n and \t. An
          // escaped quote therefore does not end the loop.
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
      // The text between the brackets is kept raw; parsePrimary checks the letters.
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
    // Must run before the single-character table, or "<=" would be split into "<" and "=", and
    // "!=" would start with a negation.
    for (const char* o : ops2) {
      if (two(o)) {
        tok_.type = Token::Op;
        tok_.text = o;
        i_ += 2;
        return true;
      }
    }
    static constexpr std::pair<char, Token::Type> kSingles[] = {
        {'(', Token::LParen}, {')', Token::RParen}, {'{', Token::LBrace}, {'}', Token::RBrace},
        {',', Token::Comma},  {'=', Token::Op},     {'<', Token::Op},     {'>', Token::Op},
        {'!', Token::Op},     {'-', Token::Op}};
    for (auto [ch, type] : kSingles) {
      if (c == ch) {
        ++i_;
        tok_.type = type;
        tok_.text = std::string(1, c);
        return true;
      }
    }
    error_ = fail(std::string("unexpected character '") + c + "'");
    return false;
  }

  // Handles a % specifier at i_ and uses up one argument. The conversion letter decides how the
  // argument is converted, and the result then acts as a value token or, for %K, as an identifier.
  bool lexArgument() {
    size_t b = i_++;
    std::string lengthModifier;
    // Length letters are stepped over, so %lld is handled like %d.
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
    // Checked before indexing. Arguments are matched purely by position, with next_ counting those
    // already taken.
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
        // Rejecting an empty string here lets parseExpression call front() and back() on the path
        // without a check of its own.
        if (!a.isString() || a.asString().empty()) {
          error_ = fail("%K needs a key path string");
          return false;
        }
        tok_.type = Token::Ident;
        tok_.text = a.asString();
        // Limits the argument to key path characters, so a space, quote or operator in it is an
        // error and cannot become part of the path.
        for (char ch : tok_.text) {
          if (!(std::isalnum(static_cast<unsigned char>(ch)) || ch == '_' || ch == '.' ||
                ch == '@')) {
            error_ = fail("%K argument is not a key path");
            return false;
          }
        }
        // Marks the identifier as data, not syntax: an attribute called "in" or "nil" passed
        // through %K stays a key path and does not match a keyword.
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

  // Advances to the next token. The flag is cleared first because lexArgument may set it again for
  // the new token.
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
  // Matches a keyword without regard to case, so w must be given in upper case. Quoted strings and
  // %K arguments do not match, whatever their text.
  bool isWord(const char* w) const {
    return tok_.type == Token::Ident && !keyArg_ && upper(tok_.text) == w;
  }

  // Operands joined by one connective, as its word or its symbol.
  Result<Predicate> parseJoined(const char* word,
                                const char* symbol,
                                Result<Predicate> (Parser::*operand)(),
                                Predicate (*join)(std::vector<Predicate>)) {
    // Collects operands of one precedence level into a flat list: "a == 1 OR b == 2 OR c == 3"
    // gives one OR with three parts. A lone operand is returned as it is, with no compound node
    // around it.
    auto first = (this->*operand)();
    if (!first)
      return first;
    std::vector<Predicate> parts{*first};
    while (isWord(word) || (tok_.type == Token::Op && tok_.text == symbol)) {
      if (!next())
        return error_;
      auto p = (this->*operand)();
      if (!p)
        return p;
      parts.push_back(*p);
    }
    return parts.size() == 1 ? parts[0] : join(std::move(parts));
  }

  Result<Predicate> parseOr() {
    return parseJoined("OR", "||", &Parser::parseAnd, &Predicate::orPredicate);
  }

  Result<Predicate> parseAnd() {
    return parseJoined("AND", "&&", &Parser::parseNot, &Predicate::andPredicate);
  }

  // Recurses on itself so that negations can be stacked, and stops at a primary. In "NOT a == 1
  // AND b == 2" only the first comparison is negated.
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
    // Parentheses group predicates, not values, so "(a) == 1" fails inside the group for lack of
    // an operator.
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
    // Advances only if a quantifier was read; otherwise tok_ is already the start of the left-hand
    // side.
    if (mod != Predicate::Modifier::Direct && !next())
      return error_;
    auto lhs = parseExpression();
    if (!lhs)
      return lhs.error();
    using Op = Predicate::Operator;
    static constexpr std::pair<std::string_view, Op> kSymbols[] = {
        {"==", Op::Equal},         {"=", Op::Equal},   {"!=", Op::NotEqual},
        {"<>", Op::NotEqual},      {"<", Op::Less},    {"<=", Op::LessOrEqual},
        {"=<", Op::LessOrEqual},   {">", Op::Greater}, {">=", Op::GreaterOrEqual},
        {"=>", Op::GreaterOrEqual}};
    static constexpr std::pair<const char*, Op> kWords[] = {{"IN", Op::In},
                                                            {"CONTAINS", Op::Contains},
                                                            {"BEGINSWITH", Op::BeginsWith},
                                                            {"ENDSWITH", Op::EndsWith},
                                                            {"LIKE", Op::Like},
                                                            {"MATCHES", Op::Matches},
                                                            {"BETWEEN", Op::Between}};
    std::optional<Op> found;
    // Symbols and words come from separate tables because the lexer gives them different token
    // types. Connectives and "-" are also Op tokens, so a symbol missing from the table is
    // reported as unexpected.
    if (tok_.type == Token::Op) {
      for (auto [symbol, o] : kSymbols) {
        if (tok_.text == symbol)
          found = o;
      }
      if (!found)
        return fail("unexpected operator '" + tok_.text + "'");
    } else {
      for (auto [word, o] : kWords) {
        if (isWord(word))
          found = o;
      }
      if (!found) {
        return fail(tok_.type == Token::End ? "missing operator"
                                            : "expected an operator at '" + tok_.text + "'");
      }
    }
    Op op = *found;
    bool negate = false;
    if (!next())
      return error_;
    unsigned options = 0;
    // Options are accepted after whichever operator was found, so both "==[c]" and "CONTAINS[cd]"
    // parse. The letters n and l are allowed but set no flag.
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
    // Copies the token and its %K flag, since next() overwrites both before they are used.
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
          // Folds the sign into the constant and keeps the number's kind: "-5" stays an integer
          // and "-5.0" stays real.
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
        // The check at the top of the loop accepts both "{}" and a comma before the closing brace,
        // as in "{1, 2,}".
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
        // A list made only of constants becomes one array constant: {1, 2} is folded, while
        // {price, 2} stays an aggregate because price is a key path. The empty list also folds, as
        // all_of is true for no elements.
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
        // Literal words are recognised only when typed in the format itself; a %K argument skips
        // this and is treated as a path.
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
        // Each dot must separate two non-empty names, so ".a", "a." and "a..b" are rejected.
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

// The parser lives only for this call, so the references it keeps to the format and arguments stay
// valid while it runs.
Result<Predicate> Predicate::parse(std::string_view format, const std::vector<Value>& args) {
  return Parser(format, args).run();
}

}  // namespace platform::coredata
